// The palette manager: up to 50 shared 256-colour palettes of the world's 8-bit textures and
// sprites, with the 16-bit colour rows the software renderers index per pixel.
//
// Owned by the engine shell; one instance, `palette_manager`. Users: the texture and sprite frame
// tables, the sprite archive, the tile table, the level loaders (fog colour, tint, marks) and the
// software renderers (palette_shade_row and the tables). Start-up sets the pixel format and the fog
// colour, rebuilds every slot and sets the game mark once the resident palettes are loaded; each
// level load may change fog and tint, rebuilds, loads its palettes and sets the level mark;
// unloading releases to the game mark.
//
// Per slot the manager keeps 32 shade rows (level 0 full brightness to 31 black), 32 fog rows
// (level 0 the plain colour to 31 the fog colour), 32 rows of a red ramp and one grey row, each
// row 256 colours in the screen's format. Slot 0 is the identity grey ramp and answers for every
// palette that is missing or does not fit.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

class LODTextureArchive;

class CPaletteManager {
 public:
  static constexpr int kSlots = 50;
  static constexpr int kLevels = 32;

  CPaletteManager();

  // Identity palette in slot 0 with its rows, every id cleared.
  void reset();
  // Slot of palette `id`: the slot holding it, else "pal%03i" read from the archive (the bitmaps
  // archive by default), adjusted and added. 0 when the entry is missing or no slot is free.
  int load_palette(int id);
  int load_palette(int id, LODTextureArchive& archive);
  // The slot of `id` when present, else the first free slot from 1 to 49 with the colours (768
  // bytes: red, green, blue) and its rows built; 0 when all are taken.
  int add_palette(int id, const uint8_t* colours);
  void build_tables(int slot);
  // Slot 0 and every used slot.
  void rebuild_all();
  void set_pixel_format(int red_bits, int green_bits, int blue_bits);

  void set_game_mark();
  void set_level_mark();
  void release_to_game_mark();
  void release_to_level_mark();

  // Fog colour (128, 128, 128 at start-up; all 0 = none) and tint (all 0 = none); rebuild_all
  // after changing either.
  void set_fog_colour(uint8_t red, uint8_t green, uint8_t blue) { fog_ = {red, green, blue}; }
  void set_tint(uint8_t red, uint8_t green, uint8_t blue) { tint_ = {red, green, blue}; }

  // Rows (256 colours each). Slot and level outside their ranges give slot 0 / level 0 and 31.
  const uint16_t* shade_row(int slot, int level) const;
  const uint16_t* fog_row(int slot, int level) const;
  const uint16_t* red_row(int slot, int level) const;
  const uint16_t* grey_row(int slot) const;

  // State.
  int palette_id(int slot) const { return ids_[clamp_slot(slot)]; }
  const uint8_t* colours(int slot) const { return colours_[clamp_slot(slot)].data(); }
  int game_mark() const { return game_mark_; }
  int level_mark() const { return level_mark_; }
  int red_bits() const { return red_bits_; }
  int green_bits() const { return green_bits_; }
  int blue_bits() const { return blue_bits_; }
  uint16_t red_mask() const { return red_mask_; }
  uint16_t green_mask() const { return green_mask_; }
  uint16_t blue_mask() const { return blue_mask_; }

 private:
  static int clamp_slot(int slot) { return slot >= 0 && slot < kSlots ? slot : 0; }
  static int clamp_level(int level) { return level < 0 ? 0 : level >= kLevels ? kLevels - 1 : level; }
  int highest_used() const;
  void release_from(int mark);

  std::array<std::array<uint8_t, 768>, kSlots> colours_{};
  std::array<int32_t, kSlots> ids_{};
  int game_mark_ = 0;
  int level_mark_ = 0;
  std::array<uint8_t, 3> fog_{};
  std::array<uint8_t, 3> tint_{};
  int red_bits_ = 5, green_bits_ = 6, blue_bits_ = 5;
  uint16_t red_mask_ = 0xF800, green_mask_ = 0x07E0, blue_mask_ = 0x001F;
  std::vector<uint16_t> shade_;  // kSlots x kLevels rows of 256
  std::vector<uint16_t> fog_rows_;
  std::vector<uint16_t> red_;
  std::vector<uint16_t> grey_;   // kSlots rows of 256
};

extern CPaletteManager palette_manager;

// The game object's option word as palette_shade_row reads it (bit 0x40000 selects the red rows);
// the game object registers it. Null: no bit set.
extern const uint32_t* palette_game_options;

// The shade row of slot and level, or the red row when flags has bit 2 set or the game object's
// option word has bit 0x40000.
const uint16_t* palette_shade_row(int slot, int level, uint32_t flags);

// Colour conversions on floats: hue in degrees 0-360, saturation and value 0-1.
void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v);
void hsv_to_rgb(float h, float s, float v, float& r, float& g, float& b);
// A 32-bit colour (alpha, red, green, blue from high to low) with its hue, saturation and value
// replaced by the given ones (-1 keeps one); alpha kept; channels rounded to nearest.
uint32_t recolor_hsv(uint32_t colour, float hue, float saturation, float value);
