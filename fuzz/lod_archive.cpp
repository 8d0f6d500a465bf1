// Fuzz target: the archive container's readers over arbitrary file contents. The input is an
// in-memory file, opened both as a data archive (every directory selected, every entry found by
// binary and linear search) and as a working archive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/data/LODFile.h"
#include "engine/system/MemoryManager.h"
#include "fuzz_support.h"

namespace {

void read_entries(LODFile& lod) {
  for (int i = 0; i < lod.entry_count(); ++i) {
    const std::string name = lod.entry(i).name;
    for (bool linear : {false, true}) {
      int32_t size = 0;
      if (FILE* f = lod.find(name.c_str(), linear, &size)) {
        char buffer[64];
        std::fread(buffer, 1, size < 64 ? size_t(size) : 64, f);
      }
    }
  }
  lod.find("absent", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  const fuzz_support::MemoryFile file("fuzz.lod", data, size);
  {
    LODFile lod;
    if (lod.open_archive("fuzz.lod", true) == 0) {
      for (int d = 0; d < lod.header().directory_count; ++d) {
        const std::string name = lod.directory_entry(d).name;
        if (lod.select_directory(name.c_str()) == 0) read_entries(lod);
      }
      lod.select_directory("absent");
      lod.close_and_free();
    }
  }
  {
    LODFile lod;
    lod.allocate_buffers(300, 0);
    if (lod.open("fuzz.lod", true)) read_entries(lod);
  }
  return 0;
}
