// Fuzz target: the PCX decoder over arbitrary bytes, from memory in every allocation mode and
// into a caller's buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/data/PCXImage.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  {
    PCXImage image;
    if (image.load_memory(data, size, PCXImage::kModeManager) == 0) {
      // Decode again into the picture's own buffer, then into the general heap.
      image.load_memory(data, size, PCXImage::kModeExisting);
      image.load_memory(data, size, PCXImage::kModeHeap);
    }
  }
  std::vector<uint16_t> screen(64 * 48);
  PCXImage image;
  image.decode(data, size, screen.data(), 64, screen.size());
  return 0;
}
