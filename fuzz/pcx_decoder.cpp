// Fuzz target: the PCX decoder over arbitrary bytes: from memory in every allocation mode, into a
// caller's buffer, and through the file and stream readers (an in-memory file; the stream also
// positioned after a few bytes, as a picture inside a saved game's entry is).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/data/PCXImage.h"
#include "fuzz_support.h"
#include "plat/files.h"
#include "plat/process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  // A one-plane picture through the file readers is fatal: the exit hook throws.
  plat::throw_on_exit();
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
  try {
    const fuzz_support::MemoryFile file("fuzz.pcx", data, size);
    PCXImage from_file;
    from_file.load_file("fuzz.pcx", PCXImage::kModeHeap);
    for (long at : {0L, 3L}) {
      FILE* f = plat::fopen("fuzz.pcx", "rb");
      if (!f) break;
      std::fseek(f, at, SEEK_SET);
      PCXImage from_stream;
      from_stream.load_stream(f, PCXImage::kModeManager, true);
    }
  } catch (const plat::ExitRequested&) {
  }
  return 0;
}
