// Fuzz target: the sound archive "Sounds\Audio.snd". The input is the archive file; every entry is
// looked up by both searches and loaded (entries of at most 1 MB), its image checked as a WAV
// image, and released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/sound/SoundList.h"
#include "fuzz_support.h"
#include "plat/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  if (!fuzz_support::write_input("input.snd", data, size)) return 0;
  CSoundArchive archive;
  if (!archive.open("input.snd")) {
    if (archive.count != 0) std::abort();
    return 0;
  }
  for (int i = 0; i < archive.count && i < 64; ++i) {
    const SoundFileEntry entry = archive.directory[i];
    char name[41] = {};
    std::memcpy(name, entry.name, 40);
    const int found = archive.find(name), scanned = archive.find_linear(name);
    if (scanned < 0 || scanned > i) std::abort();  // the scan finds this entry or an equal earlier one
    if (found >= archive.count) std::abort();
    if (entry.size > 1024 * 1024) continue;
    uint8_t* block = archive.load(name);
    if (!block) continue;
    // A block comes from the entry the search finds, with that entry's size.
    uint32_t stored = 0;
    std::memcpy(&stored, block, 4);
    const int at = archive.find(name);
    if (at < 0 || stored != archive.directory[at].size) std::abort();
    plat::AIL_file_type(block + 4, stored);
    archive.release(block);
  }
  archive.find("");
  archive.find("absent name");
  archive.close();
  return 0;
}
