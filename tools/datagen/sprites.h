// Sprite entries of the sprite archives ("data\sprites.lod", "data\spriteLO.lod", directory
// "sprites08"): the 32-byte header, one row record per row (first x, last x of the row's visible
// span, -1 for an empty row, and the offset of its pixels) and the spans' pixels, raw or
// zlib-packed. Also the demo sprites (every picture the demo sprite frame table names, "pending")
// and the loading screen's art (the full-screen bar "loadprog" and the small panels "bardata-b",
// "bardata", "bardata-c", 8-bit textures with index 0 transparent).
#pragma once
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/entry.h"
#include "datagen/image.h"
#include "datagen/texture.h"

namespace datagen {

// An 8-bit sprite picture: palette indices of the palette "pal%03i" of palette_id, 0 transparent.
struct Sprite8 {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height, rows top to bottom
  int palette_id = 0;
};

// One row record: the first and last non-zero column (-1, -1 for an empty row) and the offset of
// the row's pixels within the pixel data (for an empty row, where the next row's would start).
struct SpriteRow {
  int first_x = -1, last_x = -1;
  uint32_t offset = 0;
};
std::vector<SpriteRow> sprite_rows(const Sprite8& sprite);

// The entry: header (name cut to 11 characters, sizes, palette id), row records, pixel data.
// With Packing::zlib the data are compressed unless that does not make them smaller.
Bytes make_sprite_entry(const std::string& name, const Sprite8& sprite, Packing packing = Packing::zlib);

// A picture drawn in RGB turned into palette indices: `key` becomes 0 (transparent), every other
// colour the nearest index of the palette of palette_id.
Sprite8 sprite_from_image(const Image& picture, Rgb key, int palette_id);
// Half the width and height, each pixel the top-left one of its 2 x 2 block (low resolution).
Sprite8 half_size(const Sprite8& sprite);

struct NamedSprite {
  std::string name;
  Sprite8 sprite;
};
// The demo sprites: the sun and moons, a goblin standing and walking (five view directions), a
// torch, a tree, a spell burst (three views), the spell picture "sp57c", three vessels and a crate
// (the interactive decorations), a sack (an item on the ground) and "pending".
std::vector<NamedSprite> make_demo_sprites();
// The palette ids the demo sprites are drawn with (the bitmaps archive needs their "pal%03i").
std::vector<int> demo_sprite_palette_ids();

// The loading screen's textures: "loadprog" (300 x 12) and the panels of the three interface
// skins, "bardata-b", "bardata", "bardata-c" (240 x 84; the bar groove at (94, 42), the hourglass
// place at (20, 24)).
std::vector<NamedEntry> make_loading_art();

}  // namespace datagen
