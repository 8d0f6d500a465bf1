// The demo game folder, as laid out for an installed game: "teq.ini", "Saves\" and the archives
// under "data\", holding everything generated so far. orv-mkdata and the tests call it.
#pragma once
#include <filesystem>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/hwl.h"
#include "datagen/lod.h"
#include "datagen/texture.h"

namespace datagen {

// The entries of "data\events.lod": the game text tables and the definition tables' images.
std::vector<LodItem> events_entries();
// The events archive holding `items` (in its "icons" directory).
Bytes make_events_archive(const std::vector<LodItem>& items);

// The seven water frames "HDWTR000" to "HDWTR006" of the bitmaps archive (with levels).
std::vector<NamedTexture> make_water_frames();
// The entries of "data\d3dbitmap.hwl" and "data\d3dsprite.hwl": every world texture with levels
// of the bitmaps archive (the indoor level's, the outdoor map's ground, skies and water, the water
// frames, the effects), and every sprite.
std::vector<HwlEntry> hardware_bitmap_entries();
std::vector<HwlEntry> hardware_sprite_entries();

// Writes (or rewrites) the folder's data files under `out`; throws std::runtime_error on failure.
void write_game_folder(const std::filesystem::path& out);

}  // namespace datagen
