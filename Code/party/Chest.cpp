#include "party/Chest.h"

#include <cstring>

Chest chests[kMaxChests];
int32_t chest_count = 0;

void take_chests(int32_t count, const uint8_t* records) {
  if (count < 0 || !records) count = 0;
  if (count > kMaxChests) count = kMaxChests;
  for (int i = 0; i < kMaxChests; ++i) {
    if (i < count)
      std::memcpy(static_cast<void*>(&chests[i]), records + size_t(i) * sizeof(Chest), sizeof(Chest));
    else
      chests[i] = Chest();
  }
  chest_count = count;
}
