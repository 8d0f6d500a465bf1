// The house and character-screen tests' icons archive: datagen's item pictures, with whatever else
// a test's screens load, written as "icons.lod" into the test's folder and opened as the game's
// icons archive.
#pragma once
#include <filesystem>
#include <utility>
#include <vector>

#include "datagen/files.h"
#include "datagen/font_entries.h"
#include "datagen/game_tables.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"

namespace icons_test {

inline datagen::LodItem texture_item(const datagen::NamedTexture& t) {
  return {t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0};
}

// The item pictures, then (when asked) the interface art and the fonts.
inline std::vector<datagen::LodItem> item_pictures(bool interface_art, bool fonts) {
  std::vector<datagen::LodItem> icons;
  for (const datagen::NamedTexture& t : datagen::make_item_pictures()) icons.push_back(texture_item(t));
  if (interface_art)
    for (datagen::NamedEntry& e : datagen::make_interface_art()) icons.push_back({e.name, std::move(e.entry), 0, 0});
  if (fonts)
    for (datagen::NamedEntry& e : datagen::make_font_entries()) icons.push_back({e.name, std::move(e.entry), 0, 0});
  return icons;
}

// Replaces the open icons archive by `icons`, written into `dir`.
inline bool open_icons(const std::filesystem::path& dir, const std::vector<datagen::LodItem>& icons) {
  icons_archive.release_all();
  icons_archive.file().close_and_free();
  datagen::write_file(dir / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
  return icons_archive.open_icons("icons.lod");
}

}  // namespace icons_test
