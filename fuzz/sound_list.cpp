// Fuzz target: the sound list. The first byte picks the form (its low bit: 0 the binary image
// "dsounds.bin", 1 the text table "sounds.def"); the rest is the file. A list that loads is
// searched, written as its image and read back to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/sound/SoundList.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  if (size < 1) return 0;
  SoundListClass list;
  if (data[0] & 1) {
    if (!fuzz_support::write_input("sounds.def", data + 1, size - 1)) return 0;
    list.load("sounds.def");
  } else if (!list.from_file(data + 1, size - 1)) {
    if (list.count != 0) std::abort();
    return 0;
  }
  for (uint32_t i = 0; i < list.count && i < 256; ++i) {
    const int found = list.find(int32_t(list.records[i].sound_id));
    if (found < 0 || uint32_t(found) >= list.count) std::abort();
    if (std::memchr(list.records[i].name, 0, sizeof list.records[i].name) == nullptr) std::abort();
  }
  list.find(-1);
  const std::vector<uint8_t> image = list.binary_image();
  SoundListClass copy;
  if (!copy.from_file(image.data(), image.size())) std::abort();
  if (copy.count != list.count || copy.binary_image() != image) std::abort();
  copy.free();
  list.free();
  return 0;
}
