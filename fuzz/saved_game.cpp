// Fuzz target: a slot file as the saves folder may hold it. The input goes through the listing's
// checks (the header's names, the map, the party's size), the listing's reading of its picture,
// and, when the checks pass, through load_game: copied over the working archive and its entries
// read back into the party, the clock, the overlays and the NPC state. The slot's saved state of
// "d01" is then merged into the demo level, and every chest it brings is opened (its first
// layout, its trap) and drawn with its items, as the chest screen shows it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "datagen/blv.h"
#include "datagen/chest_art.h"
#include "datagen/files.h"
#include "datagen/game_tables.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "interface/ChestScreen.h"
#include "party/Chest.h"
#include "party/ItemTable.h"
#include "party/TextTable.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "world/ActiveOverlayList.h"

namespace {

// The demo item table and the item and chest pictures, loaded once.
void load_chest_data() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string items = datagen::items_table();
  item_table.load_items(table_text_copy(items.data(), items.size(), "items"));
  std::vector<datagen::LodItem> icons;
  for (const datagen::NamedTexture& t : datagen::make_item_pictures())
    icons.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});
  for (const datagen::NamedTexture& t : datagen::make_chest_pictures())
    icons.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});
  static const std::vector<uint8_t> archive = datagen::make_data_archive({{"icons", icons}});
  static fuzz_support::MemoryFile file("icons.lod", archive);
  if (!icons_archive.open_icons("icons.lod")) std::abort();
}

// The slot's saved state of "d01" merged into the demo level; each chest it brings opened by the
// first member and drawn.
void open_saved_chests() {
  std::vector<uint8_t> packed, state;
  if (!save_archive.read_whole("d01.dlv", packed) ||
      read_packed_entry(packed.data(), packed.size(), state) != PackedRead::ok || state.size() < sizeof(LevelStateHeader))
    return;
  static const datagen::Bytes body = datagen::make_blv_body(datagen::make_demo_level());
  fuzz_support::open_pending_bitmaps();
  CIndoorLevel& level = indoor_level;
  if (!level.parse_body(body.data(), body.size())) return;
  level.loaded = 1;
  if (level.apply_state(state.data() + sizeof(LevelStateHeader), state.size() - sizeof(LevelStateHeader), nullptr)) {
    load_chest_data();
    static std::vector<uint16_t> frame(640 * 480);
    screen.pixels = frame.data();
    screen.pixels_pitch = 640;
    screen.nest_2d = 1;
    screen.ResetClipRect();
    if (!screen.zbuffer) screen.AllocZBuffer();
    map_kind = MAP_KIND_INDOOR;
    active_player = 1;
    for (int chest = 0; chest < kMaxChests; ++chest) {
      if (open_chest(chest)) {
        screen.ClearZBuffer();
        draw_chest(chest);
        icons_archive.end_scope();
      }
      chest_window_request = -1;
    }
    screen.pixels = nullptr;
    screen.pixels_pitch = 0;
    screen.nest_2d = 0;
    map_kind = MAP_KIND_NONE;
  }
  level.loaded = 0;
  actor_count = 0;
  take_chests(0, nullptr);
}

}  // namespace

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
  if (load_game(0)) open_saved_chests();
  party = Party{};
  party.init_static();
  active_overlays.clear();
  app_flags = 0;
  return 0;
}
