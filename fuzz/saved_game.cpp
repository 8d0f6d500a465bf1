// Fuzz target: a slot file as the saves folder may hold it. The input goes through the listing's
// checks (the header's names, the map, the party's size), the listing's reading of its picture,
// and, when the checks pass, through load_game: copied over the working archive and its entries
// read back into the party, the clock, the overlays and the NPC state.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "datagen/files.h"
#include "datagen/lod.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "world/ActiveOverlayList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  static const bool ready = [] {
    std::filesystem::create_directories("saves");
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("levels");
    // The map a good slot names, as a loose level file.
    datagen::write_file("levels/d01.blv", datagen::Bytes{1});
    datagen::write_file("data/new.lod", datagen::make_working_archive({}, "chapter", false));
    save_archive.allocate_buffers(LODFile::kMaxChapterEntries, 100000);
    return save_archive.open("data\\new.lod", false);
  }();
  if (!ready) return 0;
  const char* name = "saves\\save000.orv";
  fuzz_support::MemoryFile slot(name, data, size);
  SaveHeader header;
  const bool valid = check_saved_game(name, &header);
  {
    LODFile archive;
    archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
    std::vector<uint8_t> picture;
    if (archive.open(name, true) && archive.read_whole("image.pcx", picture) && !picture.empty()) {
      PCXImage image;
      image.load_memory(picture.data(), picture.size(), PCXImage::kModeHeap);
    }
    archive.close_and_free();
  }
  save_slots = SaveSlotList{};
  save_slots.count = 1;
  std::snprintf(save_slots.slots[0].file_name, sizeof save_slots.slots[0].file_name, "save000.orv");
  save_slots.slots[0].valid = valid ? 1 : 0;
  load_game(0);
  party = Party{};
  party.init_static();
  active_overlays.clear();
  app_flags = 0;
  return 0;
}
