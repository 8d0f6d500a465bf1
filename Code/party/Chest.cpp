#include "party/Chest.h"

Chest chests[kMaxChests];
int32_t chest_count = 0;
