#include "datagen/game_folder.h"
#include "datagen/grammar.h"
#include "datagen/interface_art.h"

#include <stdexcept>

#include "datagen/blv.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/font_entries.h"
#include "datagen/ini.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"
#include "datagen/texture.h"

namespace datagen {

namespace {

LodHeaderText data_header(const char* what) {
  LodHeaderText h;
  h.version = "ORVEN";
  h.description = what;
  return h;
}

// "icons": interface pictures (later also fonts, cursors and interface textures).
LodDirectory icons_directory() {
  LodDirectory dir{"icons", {}};
  for (const NamedPicture& p : make_interface_pictures())
    dir.items.push_back({p.name, make_plain_entry(p.name, make_pcx(p.picture)), 0, 0});
  // Fonts, their palette picture "FONTPAL" and the placeholder of missing pictures.
  for (NamedEntry& e : make_font_entries()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  dir.items.push_back({"pending", make_texture_entry("pending", make_pending_texture(), {true}), 0, 0});
  // The interface's borders, buttons, bars and animation frames in their three skins.
  for (NamedEntry& e : make_interface_art()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  return dir;
}

// "bitmaps": world textures, the palettes "pal%03i" and "pending".
LodDirectory bitmaps_directory() {
  LodDirectory dir{"bitmaps", {}};
  for (NamedEntry& e : make_demo_bitmaps()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  return dir;
}

}  // namespace

void write_game_folder(const std::filesystem::path& out) {
  const std::filesystem::path data = out / "data";
  write_file(data / "icons.lod", make_data_archive({icons_directory()}, data_header("icons for ORVEN")));
  // The events archive keeps its entries (event scripts, text tables, binary tables) in "icons".
  LodDirectory events{"icons", {}};
  add_frame_table_entries(events.items);  // "dsft.bin", "dtft.bin", "dpft.bin", "dift.bin"
  write_file(data / "events.lod", make_data_archive({events}, data_header("events for ORVEN")));
  // The frame tables' text sources, which the game reads with "-usedefs".
  write_frame_table_texts(data);
  write_file(data / "bitmaps.lod", make_data_archive({bitmaps_directory()}, data_header("bitmaps for ORVEN")));
  write_file(data / "sprites.lod", make_data_archive({{"sprites08", {}}}, data_header("sprites for ORVEN")));
  // The maps as shipped: one directory, read like a working archive. Each indoor level has its
  // level file and its pristine state.
  const BlvLevel level = make_demo_level();
  std::vector<LodItem> maps = {{kDemoLevelName, make_packed_entry(make_blv_body(level)), 0, 0},
                               {kDemoStateName, make_packed_entry(make_dlv_body(level)), 0, 0}};
  write_file(data / "games.lod", make_working_archive(maps, "chapter", true, data_header("maps for ORVEN")));
  // The level's loose developer form under a name no map uses: a loose file named like a map
  // would be read in place of the archive entry, without its saved state.
  write_file(out / "levels" / "d01dev.blv", make_blv_loose(level));
  write_text_file(out / "teq.ini", make_default_ini());
  std::filesystem::create_directories(out / "Saves");
  // The text library reads its grammar files from the program's folder.
  if (!write_grammar_files(out.string())) throw std::runtime_error("the grammar files could not be written");
}

}  // namespace datagen
