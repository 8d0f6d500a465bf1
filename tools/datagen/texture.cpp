/*
 * Turns indexed pictures into the byte entries of a data archive, and draws the demo pictures
 * those entries hold. A picture starts as a Texture8, either painted from arithmetic and a seeded
 * generator or converted from an Image. make_texture_entry then checks it, appends smaller levels
 * on request, compresses the pixels and writes header, data and palette in that order. Pixels are
 * only indices, so a picture and its palette must travel together. Index 0 is kept apart
 * throughout: colour matching skips it by default, and converted pictures use it for the key
 * colour.
 */
#include "datagen/texture.h"

#include "datagen/lod.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace datagen {

namespace {

// A small generator of our own (the same pictures in every build).
struct Lcg {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator that wraps at 2^32 repeat with short periods, so the bottom
    // eight are dropped before callers take a small remainder.
    return state >> 8;
  }
};

// Returns the exponent for 1 to 16384, the largest power of two that fits a signed 16-bit side,
// and -1 for anything else, zero included.
int log2_exact(int v) {
  for (int i = 0; i < 15; ++i)
    if (v == 1 << i) return i;
  return -1;
}

// Integer HSV to RGB: hue 0-359, saturation and value 0-255.
Rgb hsv(int hue, int sat, int val) {
  // The double remainder brings negative hues into range too: -30 becomes 330. For hue 90, sector
  // is 1 and f is 30 * 255 / 60 = 127, about halfway through that sector.
  hue = ((hue % 360) + 360) % 360;
  const int sector = hue / 60, f = (hue % 60) * 255 / 60;
  const int p = val * (255 - sat) / 255;
  const int q = val * (255 - sat * f / 255) / 255;
  const int t = val * (255 - sat * (255 - f) / 255) / 255;
  auto c = [](int v) { return uint8_t(v); };
  switch (sector) {
    case 0: return {c(val), c(t), c(p)};
    case 1: return {c(q), c(val), c(p)};
    case 2: return {c(p), c(val), c(t)};
    case 3: return {c(p), c(q), c(val)};
    case 4: return {c(t), c(p), c(val)};
    default: return {c(val), c(p), c(q)};
  }
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

Rgb shade(Rgb c, int delta) {
  return {uint8_t(clamp255(c.r + delta)), uint8_t(clamp255(c.g + delta)), uint8_t(clamp255(c.b + delta))};
}

}  // namespace

uint8_t nearest_index(const Palette& palette, Rgb c, bool allow_zero) {
  // Starting at 1 when zero is barred means the result is a permitted index even before the first
  // comparison.
  int best = allow_zero ? 0 : 1;
  int best_distance = 1 << 30;
  for (int i = allow_zero ? 0 : 1; i < 256; ++i) {
    const int dr = palette[size_t(i)].r - c.r, dg = palette[size_t(i)].g - c.g, db = palette[size_t(i)].b - c.b;
    const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    // The strict comparison lets the lowest index win a tie, so the result is the same on each
    // run. Weighted distances reach at most 9 * 255 * 255 = 585225, far below the starting value.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return uint8_t(best);
}

Bytes make_texture_levels(const Texture8& texture) {
  Bytes out;
  std::vector<Rgb> level(texture.pixels.size());
  // Averaging is done on real colours, and each level is made from the unrounded colours of the
  // one before. Matching to the palette happens only on output, so its errors do not build up from
  // level to level.
  for (size_t i = 0; i < level.size(); ++i) level[i] = texture.palette[texture.pixels[i]];
  int w = texture.width, h = texture.height;
  const size_t d = size_t(w) * size_t(h);
  std::unordered_map<uint32_t, uint8_t> nearest;
  for (int k = 1; k <= 3; ++k) {
    const int nw = w / 2, nh = h / 2;
    std::vector<Rgb> next(size_t(nw) * size_t(nh));
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        int r = 0, g = 0, b = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const Rgb& c = level[size_t(2 * y + dy) * size_t(w) + size_t(2 * x + dx)];
            r += c.r, g += c.g, b += c.b;
          }
        // The division drops the remainder: channel values 10, 10, 10 and 13 sum to 43 and give
        // 10.
        next[size_t(y) * size_t(nw) + size_t(x)] = {uint8_t(r / 4), uint8_t(g / 4), uint8_t(b / 4)};
      }
    // The level holds d / 4^k bytes; sides that do not halve evenly leave a zero tail. Averages
    // repeat, so each colour's nearest index is looked up once.
    Bytes bytes(d >> (2 * k), 0);
    for (size_t i = 0; i < next.size() && i < bytes.size(); ++i) {
      const uint32_t key = uint32_t(next[i].r) << 16 | uint32_t(next[i].g) << 8 | next[i].b;
      auto [it, added] = nearest.try_emplace(key, uint8_t(0));
      // Index 0 is not allowed here, so an averaged pixel gets 1 or higher even where the
      // full-size pixels were 0.
      if (added) it->second = nearest_index(texture.palette, next[i]);
      bytes[i] = it->second;
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    level = std::move(next);
    w = nw, h = nh;
  }
  return out;
}

Bytes make_texture_entry(const std::string& name, const Texture8& texture, const TextureEntryOptions& options) {
  if (name.size() > 15) throw std::invalid_argument("texture name longer than 15 characters: " + name);
  // Negative sides are refused before the conversion to size_t could turn them into huge values.
  // The upper limit fits the 16-bit header fields and keeps width * height within 32 bits.
  if (texture.width < 0 || texture.height < 0 || texture.width > 0x7FFF || texture.height > 0x7FFF ||
      texture.pixels.size() != size_t(texture.width) * size_t(texture.height))
    throw std::invalid_argument("texture pixels do not match its size: " + name);
  Bytes data = texture.pixels;
  if (options.levels) {
    Bytes levels = make_texture_levels(texture);
    data.insert(data.end(), levels.begin(), levels.end());
  }
  Bytes stored = data;
  int32_t unpacked = 0;
  if (options.packing == Packing::zlib) {
    Bytes packed = zlib_compress(data);
    // The packed form is kept only if it is really shorter. Otherwise the raw bytes stay and
    // unpacked remains 0, which is how the header tells the two cases apart.
    if (packed.size() < data.size()) {
      stored = std::move(packed);
      unpacked = int32_t(data.size());
    }
  }
  const int wl = log2_exact(texture.width), hl = log2_exact(texture.height);
  ByteWriter w;
  w.text(name, 16);
  w.s32(texture.width * texture.height);
  // Counts the pixel data as stored, without the palette that may follow it.
  w.s32(int32_t(stored.size()));
  w.s16(texture.width);
  w.s16(texture.height);
  // A side of 128 gives logarithm 7 and mask 127. A side that is not a power of two gets 0 for
  // both, and each side is judged separately.
  w.s16(wl < 0 ? 0 : wl);
  w.s16(hl < 0 ? 0 : hl);
  w.s16(wl < 0 ? 0 : texture.width - 1);
  w.s16(hl < 0 ? 0 : texture.height - 1);
  w.s16(texture.palette_id);
  w.s16(0);  // palette slot: filled at run time
  w.s32(unpacked);
  w.s32(options.levels ? 2 : 0);
  w.bytes(stored);
  if (options.palette)
    for (const Rgb& c : texture.palette) w.u8(c.r), w.u8(c.g), w.u8(c.b);
  return w.take();
}

Palette make_palette(int id) {
  Palette p{};
  // Id 101 gives 4747 % 360 = 67 as its base hue. Nearby ids land 47 degrees apart.
  const int base = (id * 47) % 360;
  // Eight ramps of 32 shades (index 0 stays black): hues spread from the id's base hue.
  for (int i = 1; i < 256; ++i) {
    const int ramp = i / 32, k = i % 32;
    // The last ramp has no saturation and is pure grey, so neutral colours have close matches in
    // each palette.
    const int sat = ramp == 7 ? 0 : 110 + (ramp * 20) % 100;
    // Brightness runs from 24 at k = 0 to 255 at k = 31. Hues past 359 are wrapped inside hsv.
    p[size_t(i)] = hsv(base + ramp * 45, sat, 24 + k * 231 / 31);
  }
  return p;
}

std::string palette_entry_name(int id) {
  char name[16];
  std::snprintf(name, sizeof name, "pal%03i", id);
  return name;
}

Bytes make_palette_entry(int id, const Palette& palette) {
  Texture8 t;
  t.width = t.height = 16;
  // A 16 x 16 picture has exactly one pixel for each of the 256 indices.
  t.pixels.resize(256);
  for (int i = 0; i < 256; ++i) t.pixels[size_t(i)] = uint8_t(i);
  t.palette = palette;
  t.palette_id = id;
  return make_texture_entry(palette_entry_name(id), t, {false, Packing::zlib, true});
}

Texture8 make_pending_texture() {
  Texture8 t;
  t.width = t.height = 64;
  t.palette = {};
  t.palette[1] = {255, 0, 255};
  t.palette[2] = {40, 0, 40};
  t.palette[3] = {255, 255, 255};
  // Entries 4 and 5 are not drawn at full size, but nearest_index can choose them for blended
  // pixels in the smaller levels.
  t.palette[4] = {150, 0, 150};
  t.palette[5] = {90, 0, 90};
  for (int i = 6; i < 256; ++i) t.palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  t.pixels.resize(64 * 64);
  // A question mark, 5 x 7 cells of 6 pixels.
  static const char* mark[7] = {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t v = ((x / 8) + (y / 8)) % 2 ? 1 : 2;
      const int cx = (x - 17) / 6, cy = (y - 11) / 6;
      // The tests on x and y are needed because division rounds towards zero: x = 12 gives cx = 0
      // and would widen the mark's first column to the left. They also keep the indices into mark
      // from going negative.
      if (x >= 17 && y >= 11 && cx < 5 && cy < 7 && mark[cy][cx] == '#') v = 3;
      t.pixels[size_t(y) * 64 + size_t(x)] = v;
    }
  return t;
}

Texture8 make_pattern_texture(TexturePattern pattern, int palette_id, int size) {
  Texture8 t;
  t.width = t.height = size;
  t.palette = make_palette(palette_id);
  t.palette_id = palette_id;
  t.pixels.resize(size_t(size) * size_t(size));
  // The seed depends only on palette id and pattern, so the same arguments repeat the same
  // picture.
  Lcg rng{uint32_t(palette_id) * 7919u + uint32_t(pattern) * 104729u + 1u};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Ranges from -12 to 12. It is drawn for each pixel, even where the pattern ignores it, so
      // the sequence stays in step with pixel position.
      const int noise = int(rng.next() % 25) - 12;
      Rgb c{};
      switch (pattern) {
        case TexturePattern::stone: {
          // Bricks are 32 wide and 16 high, and odd rows shift by half a brick. The first two
          // pixels of each row and column are mortar.
          const int row = y / 16, bx = (x + (row % 2) * 16) % 32;
          const bool mortar = y % 16 < 2 || bx < 2;
          c = mortar ? Rgb{70, 66, 60} : shade(Rgb{140, 132, 120}, noise + (row * 13 % 20) - 10);
          break;
        }
        case TexturePattern::planks: {
          const int plank = y / 21;
          const bool gap = y % 21 == 0;
          const int grain = ((x + plank * 37) / 3 + (y % 21) * 2) % 9 < 2 ? -18 : 0;
          c = gap ? Rgb{50, 30, 15} : shade(Rgb{150, 100, 55}, noise / 2 + grain + (plank % 3) * 8);
          break;
        }
        case TexturePattern::grass:
          c = shade(Rgb{60, 130, 45}, noise * 2);
          break;
        case TexturePattern::water: {
          // A triangle wave along x + 2y, from 0 up to 45 and back over 32 steps: a sum of 20
          // gives (15 - 4) * 3 = 33.
          const int wave = ((x + 2 * y) % 32 < 16 ? (x + 2 * y) % 16 : 15 - (x + 2 * y) % 16) * 3;
          c = shade(Rgb{30, 70, 160}, wave - 20 + noise / 3);
          break;
        }
        case TexturePattern::checker:
          c = ((x / 16) + (y / 16)) % 2 ? Rgb{200, 200, 200} : Rgb{60, 60, 60};
          break;
      }
      t.pixels[size_t(y) * size_t(size) + size_t(x)] = nearest_index(t.palette, c);
    }
  return t;
}

// Must list the ids used in make_demo_world_textures, since make_demo_bitmaps writes palette
// entries from this list alone.
std::vector<int> demo_palette_ids() { return {101, 102, 103, 104, 105}; }

std::vector<NamedTexture> make_demo_world_textures() {
  std::vector<NamedTexture> out;
  struct Demo {
    const char* name;
    TexturePattern pattern;
    int palette_id;
  };
  const Demo demos[] = {{"stone01", TexturePattern::stone, 101},
                        {"wood01", TexturePattern::planks, 102},
                        {"grass01", TexturePattern::grass, 103},
                        {"WtrTyl", TexturePattern::water, 104},
                        {"checker", TexturePattern::checker, 105}};
  for (const Demo& d : demos) out.push_back({d.name, make_pattern_texture(d.pattern, d.palette_id)});
  out.push_back({"pending", make_pending_texture()});
  return out;
}

std::vector<NamedEntry> make_demo_bitmaps() {
  std::vector<NamedEntry> out;
  for (int id : demo_palette_ids()) out.push_back({palette_entry_name(id), make_palette_entry(id, make_palette(id))});
  for (const NamedTexture& t : make_demo_world_textures())
    out.push_back({t.name, make_texture_entry(t.name, t.texture, {true})});
  return out;
}

Texture8 texture_from_image(const Image& img, Rgb key) {
  Texture8 t;
  t.width = img.width();
  t.height = img.height();
  // Each pass starts afresh with one more low bit dropped per channel: at drop 3, 203 becomes 200.
  // At drop 8 the mask is 0, which folds the remaining colours into one.
  for (int drop = 0; drop <= 8; ++drop) {
    const uint8_t mask = uint8_t(0xFF << drop);
    std::map<uint32_t, uint8_t> index;
    bool fits = true;
    t.pixels.assign(size_t(t.width) * size_t(t.height), 0);
    t.palette = {};
    t.palette[0] = key;
    for (int y = 0; y < t.height && fits; ++y)
      for (int x = 0; x < t.width; ++x) {
        const Rgb c = img.at(x, y);
        // The key is compared before masking, so a colour that only becomes equal to it after
        // rounding still gets its own opaque index. Skipped pixels keep the 0 set by assign.
        if (c.r == key.r && c.g == key.g && c.b == key.b) continue;
        const Rgb q{uint8_t(c.r & mask), uint8_t(c.g & mask), uint8_t(c.b & mask)};
        const uint32_t k = uint32_t(q.r) << 16 | uint32_t(q.g) << 8 | q.b;
        auto it = index.find(k);
        if (it == index.end()) {
          // Indices 1 to 255 are available. The 256th colour ends this pass, and the cleared flag
          // stops the outer loop as well.
          if (index.size() >= 255) {
            fits = false;
            break;
          }
          const uint8_t i = uint8_t(index.size() + 1);
          t.palette[i] = q;
          it = index.emplace(k, i).first;
        }
        t.pixels[size_t(y) * size_t(t.width) + size_t(x)] = it->second;
      }
    if (fits) return t;
  }
  throw std::runtime_error("texture_from_image: too many colours");
}

}  // namespace datagen

namespace datagen {

Bytes make_pending_bitmaps_archive() {
  return make_data_archive({{"bitmaps", {{"pending", make_texture_entry("pending", make_pending_texture()), 0, 0}}}});
}

}  // namespace datagen
