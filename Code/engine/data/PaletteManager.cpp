/*
 * Expands 256-colour palettes into rows of ready 16-bit pixels: shaded, fogged and red rows per
 * level, and one grey row per slot. load_palette reads and adjusts a palette, add_palette gives it
 * a slot, and build_tables fills that slot's rows from the current pixel format, tint and fog.
 * Slot 0 holds a grey ramp and is the answer when a palette cannot be had; in the other slots an
 * id of 0 means free. Rows are not recomputed on lookup, so a changed pixel format shows only
 * after rebuild_all. The marks let later palettes be dropped while earlier ones stay.
 */
#include "engine/data/PaletteManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/data/TextureArchive.h"

CPaletteManager palette_manager;
const uint32_t* palette_game_options = nullptr;

namespace {

constexpr size_t kRow = 256;

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

// ---- colour conversions ----

void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v) {
  const float max = std::fmax(r, std::fmax(g, b));
  const float min = std::fmin(r, std::fmin(g, b));
  v = max;
  s = max != 0.0f ? (max - min) / max : 0.0f;
  // Greys and black have no hue, and delta would be 0 in the divisions below.
  if (s == 0.0f) {
    h = 0.0f;
    return;
  }
  const float delta = max - min;
  if (r == max)
    h = 60.0f * ((g - b) / delta);
  else if (g == max)
    h = 60.0f * (2.0f + (b - r) / delta);
  else
    h = 60.0f * (4.0f + (r - g) / delta);
  // Red as the largest channel with blue above green gives a negative angle: (1, 0, 0.5) yields
  // -30, stored as 330.
  if (h < 0.0f) h += 360.0f;
}

void hsv_to_rgb(float h, float s, float v, float& r, float& g, float& b) {
  if (s == 0.0f) {
    r = g = b = clamp01(v);
    return;
  }
  if (h == 360.0f) h = 0.0f;
  // The sector picks which channel is largest and f is the position within it. Hue 90 at full
  // saturation and value gives sector 1 and f 0.5, so the result is (0.5, 1, 0).
  const float sector = std::floor(h / 60.0f);
  const float f = h / 60.0f - sector;
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  int i = static_cast<int>(sector) % 6;
  // The remainder keeps the sign in C++, so a hue of -30 arrives as -1 and becomes sector 5, the
  // same colour as 330.
  if (i < 0) i += 6;
  switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  r = clamp01(r);
  g = clamp01(g);
  b = clamp01(b);
}

uint32_t recolor_hsv(uint32_t colour, float hue, float saturation, float value) {
  float h, s, v;
  rgb_to_hsv(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f, float(colour & 0xFF) / 255.0f,
             h, s, v);
  // Exactly -1 keeps the colour's own component; the top byte of the colour passes through
  // unchanged.
  if (hue != -1.0f) h = hue;
  if (saturation != -1.0f) s = saturation;
  if (value != -1.0f) v = value;
  float r, g, b;
  hsv_to_rgb(h, s, v, r, g, b);
  auto channel = [](float c) { return static_cast<uint32_t>(std::lrint(c * 255.0f)) & 0xFF; };
  return (colour & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// ---- manager ----

CPaletteManager::CPaletteManager()
    : shade_(size_t(kSlots) * kLevels * kRow),
      fog_rows_(size_t(kSlots) * kLevels * kRow),
      red_(size_t(kSlots) * kLevels * kRow),
      grey_(size_t(kSlots) * kRow) {
  // The table vectors must already have their size, because reset builds slot 0 into them.
  reset();
}

void CPaletteManager::reset() {
  ids_.fill(0);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) colours_[0][size_t(3 * i + c)] = uint8_t(i);
  build_tables(0);
}

void CPaletteManager::set_pixel_format(int red_bits, int green_bits, int blue_bits) {
  auto ok = [](int bits) { return bits >= 1 && bits <= 8; };
  // One bad count rejects the whole format and leaves the old one; more than 16 bits would not fit
  // a pixel.
  if (!ok(red_bits) || !ok(green_bits) || !ok(blue_bits) || red_bits + green_bits + blue_bits > 16) return;
  red_bits_ = red_bits;
  green_bits_ = green_bits;
  blue_bits_ = blue_bits;
  red_mask_ = uint16_t(((1u << red_bits) - 1) << (green_bits + blue_bits));
  green_mask_ = uint16_t(((1u << green_bits) - 1) << blue_bits);
  blue_mask_ = uint16_t((1u << blue_bits) - 1);
}

int CPaletteManager::load_palette(int id) { return load_palette(id, bitmaps_archive); }

int CPaletteManager::load_palette(int id, LODTextureArchive& archive) {
  if (id <= 0) return 0;  // no palette has id 0: the grey identity answers
  // A palette already loaded is shared by its id. No use count is kept, so release_from drops it
  // for every holder of the slot.
  for (int slot = 1; slot < kSlots; ++slot)
    if (ids_[size_t(slot)] == id) return slot;
  char name[16];
  std::snprintf(name, sizeof name, "pal%03i", id);
  uint8_t rgb[LODTextureArchive::kPaletteBytes];
  if (!archive.read_palette(name, rgb)) return 0;
  uint8_t adjusted[768];
  for (int i = 0; i < 256; ++i) {
    float h, s, v;
    const uint8_t* c = rgb + 3 * i;
    rgb_to_hsv(float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, h, s, v);
    // Colours are brightened and made paler. Pure red stays at value 1 through the clamp and drops
    // to saturation 0.65, which gives 255, 89, 89 after truncation.
    v = clamp01(v * 1.1f);
    s = clamp01(s * 0.65f);
    float r, g, b;
    hsv_to_rgb(h, s, v, r, g, b);
    adjusted[3 * i] = uint8_t(r * 255.0f);
    adjusted[3 * i + 1] = uint8_t(g * 255.0f);
    adjusted[3 * i + 2] = uint8_t(b * 255.0f);
  }
  return add_palette(id, adjusted);
}

int CPaletteManager::add_palette(int id, const uint8_t* colours) {
  // For an id that is already present the given colours are ignored and its slot is returned.
  for (int slot = 1; slot < kSlots; ++slot)
    if (ids_[size_t(slot)] == id && id != 0) return slot;
  for (int slot = 1; slot < kSlots; ++slot) {
    // The lowest free slot is taken, so gaps are filled before higher slots.
    if (ids_[size_t(slot)] != 0) continue;
    std::copy(colours, colours + 768, colours_[size_t(slot)].begin());
    ids_[size_t(slot)] = id;
    build_tables(slot);
    return slot;
  }
  return 0;
}

void CPaletteManager::build_tables(int slot) {
  slot = clamp_slot(slot);
  const int rb = red_bits_, gb = green_bits_, bb = blue_bits_;
  const float red_scale = float((1 << rb) - 1);
  // Six-bit green is scaled to 62, twice the 31 of a five-bit channel, so white in 5-6-5 packs as
  // 31, 62, 31.
  const float green_scale = gb == 6 ? 62.0f : float((1 << gb) - 1);
  const float blue_scale = float((1 << bb) - 1);
  const int red_max = (1 << rb) - 1, green_max = (1 << gb) - 1, blue_max = (1 << bb) - 1;
  auto pack = [&](int r, int g, int b) { return uint16_t(r << (gb + bb) | g << bb | b); };
  auto pack_rgb = [&](float r, float g, float b) {
    return pack(int(r * red_scale), int(g * green_scale), int(b * blue_scale));
  };
  // An all-zero tint means none. Without this test each colour would be averaged with black and
  // come out at half brightness.
  const bool tinted = tint_[0] || tint_[1] || tint_[2];
  const bool fogged = fog_[0] || fog_[1] || fog_[2];
  const uint8_t* colours = colours_[size_t(slot)].data();
  uint16_t* shade = &shade_[size_t(slot) * kLevels * kRow];
  uint16_t* fog = &fog_rows_[size_t(slot) * kLevels * kRow];
  uint16_t* red = &red_[size_t(slot) * kLevels * kRow];
  uint16_t* grey = &grey_[size_t(slot) * kRow];
  for (size_t i = 0; i < kRow; ++i) {
    float c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = tinted ? (float(colours[3 * i + size_t(k)]) + float(tint_[size_t(k)])) / 510.0f
                    : float(colours[3 * i + size_t(k)]) / 255.0f;
    float h, s, v;
    rgb_to_hsv(c[0], c[1], c[2], h, s, v);
    float r, g, b;
    for (int level = 0; level < kLevels; ++level) {
      // Level 0 keeps the full value and level 31 reaches black.
      const float keep = 1.0f - float(level) / 31.0f;
      float lv = v * keep;
      if (lv < 0.0f) lv = 0.0f;
      hsv_to_rgb(h, s, lv, r, g, b);
      shade[size_t(level) * kRow + i] = pack_rgb(r, g, b);
      // The hue is in degrees, so 1 is practically pure red; only the brightness of the original
      // colour survives.
      hsv_to_rgb(1.0f, 1.0f, lv, r, g, b);
      red[size_t(level) * kRow + i] = pack_rgb(r, g, b);
    }
    // Grey: a little darker and less saturated, then averaged.
    float gv = (v - 0.8f) * 0.8387096774193549f + 0.8f;
    // The formula above pulls values towards 0.8: 1 becomes about 0.968, but 0 becomes about
    // 0.129, so black turns into a dark grey.
    if (gv < 0.0f) gv = 0.0f;
    hsv_to_rgb(h, s * 0.7034339229968783f, gv, r, g, b);
    const int sum = int(r * red_scale) + int(g * green_scale) + int(b * blue_scale);
    // The average is scaled as if from five bits to eight: a sum of 60 gives 160, which cut turns
    // into 20 for five bits and 40 for six.
    const int level_grey = int(float(sum) / 3.0f * 8.0f);
    auto cut = [&](int bits, int max) {
      const int value = bits <= 8 ? level_grey >> (8 - bits) : level_grey;
      // Green's larger scale can push the average too high: a sum of 120 gives 320, and 320 >> 3
      // is 40, which must be held at 31.
      return value > max ? max : value;
    };
    grey[i] = pack(cut(rb, red_max), cut(gb, green_max), cut(bb, blue_max));
    // Fog: the plain colour drawn towards the fog colour.
    hsv_to_rgb(h, s, v, r, g, b);
    const float plain[3] = {r * red_scale, g * green_scale, b * blue_scale};
    const int bits[3] = {rb, gb, bb};
    const int max[3] = {red_max, green_max, blue_max};
    for (int level = 0; level < kLevels; ++level) {
      int out[3];
      for (int k = 0; k < 3; ++k) {
        if (!fogged) {
          out[k] = int(plain[k]);
          continue;
        }
        const float t = float(level) / 31.0f;
        const float mixed = float(1 << bits[k]) * float(fog_[size_t(k)]) / 255.0f * t + plain[k] * (1.0f - t);
        const int value = int(mixed);
        // The fog part is scaled by 32 for five bits, so a component of 255 reaches 32 at level
        // 31. Uncapped, it would spill into the neighbouring channel.
        out[k] = value > max[k] ? max[k] : value;
      }
      fog[size_t(level) * kRow + i] = pack(out[0], out[1], out[2]);
    }
  }
}

void CPaletteManager::rebuild_all() {
  // Slot 0 is built separately because its id is 0 and the loop's test would treat it as free.
  build_tables(0);
  for (int slot = 1; slot < kSlots; ++slot)
    if (ids_[size_t(slot)] != 0) build_tables(slot);
}

int CPaletteManager::highest_used() const {
  for (int slot = kSlots - 1; slot >= 1; --slot)
    if (ids_[size_t(slot)] != 0) return slot;
  return 0;
}

void CPaletteManager::set_game_mark() {
  // The mark is the slot after the highest used one: with slots 1 to 3 taken it is 4. With no
  // palette loaded the old mark stays.
  if (int h = highest_used(); h > 0) game_mark_ = h + 1;
}

void CPaletteManager::set_level_mark() {
  if (int h = highest_used(); h > 0) level_mark_ = h + 1;
}

void CPaletteManager::release_from(int mark) {
  build_tables(0);
  // Only the ids are cleared; the rows keep their contents until the slot is reused. A palette
  // that filled a gap below the mark survives, and slot 0 is never released.
  for (int slot = mark < 1 ? 1 : mark; slot < kSlots; ++slot) ids_[size_t(slot)] = 0;
}

void CPaletteManager::release_to_game_mark() { release_from(game_mark_); }
void CPaletteManager::release_to_level_mark() { release_from(level_mark_); }

const uint16_t* CPaletteManager::shade_row(int slot, int level) const {
  return &shade_[(size_t(clamp_slot(slot)) * kLevels + size_t(clamp_level(level))) * kRow];
}

const uint16_t* CPaletteManager::fog_row(int slot, int level) const {
  return &fog_rows_[(size_t(clamp_slot(slot)) * kLevels + size_t(clamp_level(level))) * kRow];
}

const uint16_t* CPaletteManager::red_row(int slot, int level) const {
  return &red_[(size_t(clamp_slot(slot)) * kLevels + size_t(clamp_level(level))) * kRow];
}

const uint16_t* CPaletteManager::grey_row(int slot) const { return &grey_[size_t(clamp_slot(slot)) * kRow]; }

const uint16_t* palette_shade_row(int slot, int level, uint32_t flags) {
  // Flag bit 2 asks for red on a single call, the option bit for all calls; a null options pointer
  // leaves the choice to the flag.
  const bool red = (flags & 2) || (palette_game_options && (*palette_game_options & 0x40000));
  return red ? palette_manager.red_row(slot, level) : palette_manager.shade_row(slot, level);
}
