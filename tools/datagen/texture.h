// Texture entries of the data archives: the 48-byte entry header, 8-bit pixels (optionally with
// the three smaller levels of 1/4, 1/16 and 1/64 the size), raw or zlib-packed, and the 768-byte
// palette after the stored data. Also the palettes "pal%03i", the "pending" placeholder and the
// demo world textures.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/entry.h"
#include "datagen/image.h"

namespace datagen {

using Palette = std::array<Rgb, 256>;

// An 8-bit picture and its palette.
struct Texture8 {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height palette indices, rows top to bottom
  Palette palette{};
  int palette_id = 0;           // the "pal%03i" the game draws it with
};

// The three smaller levels of a picture: each level halves both sides, each pixel the palette
// colour nearest to the average of the 2x2 pixels above it. Returns d/4 + d/16 + d/64 bytes.
Bytes make_texture_levels(const Texture8& texture);

struct TextureEntryOptions {
  bool levels = false;             // store the three smaller levels (flag 2)
  Packing packing = Packing::zlib;
  bool palette = true;             // append the 768-byte palette
};

// A texture entry: header (sizes, logarithms and masks of power-of-two sides, palette id, flags),
// data, palette.
Bytes make_texture_entry(const std::string& name, const Texture8& texture, const TextureEntryOptions& options = {});

// The demo palette of an id: a smooth ramp of hues picked by the id (the same for every build);
// index 0 is black.
Palette make_palette(int id);
// "pal%03i": a 16x16 swatch of all 256 indices with the palette after it.
std::string palette_entry_name(int id);
Bytes make_palette_entry(int id, const Palette& palette);

// "pending": a 64 x 64 checker with a question mark, with levels; drawn where a picture is
// missing.
Texture8 make_pending_texture();
// A bitmaps archive holding only "pending": every texture a level names loads as that one.
Bytes make_pending_bitmaps_archive();

// Demo textures: a 128 x 128 pattern of the given kind drawn with palette `palette_id`.
enum class TexturePattern { stone, planks, grass, water, checker };
Texture8 make_pattern_texture(TexturePattern pattern, int palette_id, int size = 128);

// The nearest palette index to a colour (index 0 is skipped unless `allow_zero`).
uint8_t nearest_index(const Palette& palette, Rgb c, bool allow_zero = false);

// The world textures and palettes of the demo bitmaps archive.
struct NamedEntry {
  std::string name;
  Bytes entry;
};
std::vector<NamedEntry> make_demo_bitmaps();
// Its world textures (all with levels), as pictures.
struct NamedTexture {
  std::string name;
  Texture8 texture;
};
std::vector<NamedTexture> make_demo_world_textures();
// The palette ids the demo bitmaps archive holds.
std::vector<int> demo_palette_ids();

// An 8-bit texture of a drawn picture: index 0 is `key` (drawn as transparent), the other colours
// take the next indices in the order met; a picture of more than 255 colours has the low bits of
// each channel dropped until its colours fit.
Texture8 texture_from_image(const Image& img, Rgb key);

}  // namespace datagen
