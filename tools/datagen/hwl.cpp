/*
 * Converts 8-bit palette pictures to 16-bit pixels and packs them into one archive. hwl_texture
 * and hwl_sprite each produce an entry: both adjust the palette once and then look up each pixel
 * in it, but only the sprite path crops and treats index 0 as transparent. make_hwl_archive sorts
 * the entries, writes them one after another while noting their offsets, and puts the index at the
 * end. The header's index offset can therefore only be filled in last.
 */
#include "datagen/hwl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/data/LODFile.h"

namespace datagen {

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The palette manager's HSV conversions, step for step.
void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v) {
  const float max = std::fmax(r, std::fmax(g, b));
  const float min = std::fmin(r, std::fmin(g, b));
  v = max;
  s = max != 0.0f ? (max - min) / max : 0.0f;
  // Greys and black leave here with hue 0, because the hue formula below would divide by a zero
  // delta.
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
  // Reds that lean to blue come out negative: (1, 0, 0.5) gives 60 x -0.5 = -30, which becomes
  // 330.
  if (h < 0.0f) h += 360.0f;
}

void hsv_to_rgb(float h, float s, float v, float& r, float& g, float& b) {
  if (s == 0.0f) {
    r = g = b = clamp01(v);
    return;
  }
  if (h == 360.0f) h = 0.0f;
  // The sector is one of six 60-degree parts of the hue circle and f the position within it. Hue
  // 330 with s = v = 1 gives sector 5, f = 0.5, p = 0 and q = 0.5, so the result is (1, 0, 0.5).
  const float sector = std::floor(h / 60.0f);
  const float f = h / 60.0f - sector;
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  int i = static_cast<int>(sector) % 6;
  // The remainder keeps the sign of the sector in C++, so a negative hue needs this step: sector
  // -1 becomes 5.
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

}  // namespace

Palette adjusted_palette(const Palette& palette) {
  Palette out{};
  for (size_t i = 0; i < 256; ++i) {
    float h, s, v;
    rgb_to_hsv(float(palette[i].r) / 255.0f, float(palette[i].g) / 255.0f, float(palette[i].b) / 255.0f, h, s, v);
    // The clamp stops bright colours at full value. For example (250, 125, 0) has hue 30, value
    // 0.98 and saturation 1; they become value 1 and saturation 0.65, and the result is (255, 172,
    // 89).
    v = clamp01(v * 1.1f);
    s = clamp01(s * 0.65f);
    float r, g, b;
    hsv_to_rgb(h, s, v, r, g, b);
    out[i] = Rgb{uint8_t(r * 255.0f), uint8_t(g * 255.0f), uint8_t(b * 255.0f)};
  }
  return out;
}

// Drops the low three bits of each channel and sets the top bit as alpha. (255, 172, 89) becomes
// 31, 21 and 11, packed as 0xFEAB.
uint16_t argb1555(Rgb c) { return uint16_t(0x8000 | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)); }

HwlEntry hwl_texture(const std::string& name, const Texture8& texture) {
  HwlEntry e;
  e.name = name;
  e.frame_width = e.content_width = e.texture_width = uint32_t(texture.width);
  e.frame_height = e.content_height = e.texture_height = uint32_t(texture.height);
  const Palette colours = adjusted_palette(texture.palette);
  e.pixels.resize(texture.pixels.size());
  for (size_t i = 0; i < texture.pixels.size(); ++i) e.pixels[i] = argb1555(colours[texture.pixels[i]]);
  return e;
}

HwlEntry hwl_sprite(const std::string& name, const Sprite8& sprite, const Palette& palette) {
  HwlEntry e;
  e.name = name;
  e.frame_width = uint32_t(sprite.width);
  e.frame_height = uint32_t(sprite.height);
  // The box starts inside out, so the first visible pixel sets all four sides. If `right` is still
  // -1 after the scan, no pixel was visible.
  int left = sprite.width, top = sprite.height, right = -1, bottom = -1;
  for (int y = 0; y < sprite.height; ++y)
    for (int x = 0; x < sprite.width; ++x)
      if (sprite.pixels[size_t(y) * size_t(sprite.width) + size_t(x)]) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) {
    // One transparent pixel keeps the pixel count equal to width x height, which make_hwl_archive
    // demands. The content offsets stay 0.
    e.content_width = e.content_height = e.texture_width = e.texture_height = 1;
    e.pixels = {0};
    return e;
  }
  e.content_left = uint32_t(left);
  e.content_top = uint32_t(top);
  // `right` and `bottom` are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
  e.content_width = e.texture_width = uint32_t(right - left + 1);
  e.content_height = e.texture_height = uint32_t(bottom - top + 1);
  const Palette colours = adjusted_palette(palette);
  e.pixels.resize(size_t(e.texture_width) * e.texture_height);
  for (uint32_t y = 0; y < e.texture_height; ++y)
    for (uint32_t x = 0; x < e.texture_width; ++x) {
      const uint8_t index = sprite.pixels[size_t(top + int(y)) * size_t(sprite.width) + size_t(left + int(x))];
      // Transparency depends on the index, not the colour, so a black pixel with another index
      // stays opaque.
      e.pixels[size_t(y) * e.texture_width + x] = index ? argb1555(colours[index]) : 0;
    }
  return e;
}

Bytes make_hwl_archive(std::vector<HwlEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const HwlEntry& a, const HwlEntry& b) { return lod_name_compare(a.name.c_str(), b.name.c_str()) < 0; });
  // After the sort equal names are neighbours, so comparing adjacent pairs finds every duplicate.
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    if (lod_name_compare(entries[i].name.c_str(), entries[i + 1].name.c_str()) == 0)
      throw std::runtime_error("two hardware textures named " + entries[i].name);
  ByteWriter w;
  w.bytes(reinterpret_cast<const uint8_t*>("D3DT"), 4);
  w.u32(0);  // the index offset, filled below
  std::vector<uint32_t> offsets;
  for (const HwlEntry& e : entries) {
    // The index gives a name 20 bytes, so 19 characters leave one byte over.
    if (e.name.empty() || e.name.size() > 19) throw std::runtime_error("a hardware texture name of 1 to 19 characters");
    if (e.pixels.size() != size_t(e.texture_width) * e.texture_height)
      throw std::runtime_error("hardware texture " + e.name + ": pixels do not fill the texture");
    // Counted from the start of the archive, so the first entry is at 8, after the mark and the
    // index offset. Offsets and names are both written in sorted order, which pairs them by
    // position.
    offsets.push_back(uint32_t(w.size()));
    Bytes raw;
    raw.reserve(e.pixels.size() * 2);
    for (uint16_t p : e.pixels) raw.push_back(uint8_t(p)), raw.push_back(uint8_t(p >> 8));
    Bytes body = raw;
    uint32_t stored = 0;
    if (e.packing == Packing::zlib) {
      Bytes packed = zlib_compress(raw);
      // Compressed bytes are used only when they are smaller. Otherwise `stored` stays 0 and the
      // raw pixels follow, whose length is texture width x height x 2 bytes.
      if (packed.size() < raw.size()) {
        body = std::move(packed);
        stored = uint32_t(body.size());
      }
    }
    w.u32(stored);
    for (uint32_t v : {e.frame_width, e.frame_height, e.content_width, e.content_height, e.texture_width,
                       e.texture_height, e.content_left, e.content_top})
      w.u32(v);
    w.bytes(body);
  }
  const uint32_t index = uint32_t(w.size());
  w.u32(uint32_t(entries.size()));
  for (const HwlEntry& e : entries) w.text(e.name, 20);
  for (uint32_t o : offsets) w.u32(o);
  Bytes out = w.take();
  // Overwrites the placeholder in bytes 4 to 7, low byte first: an index at 0x1234 is stored as 34
  // 12 00 00.
  for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = uint8_t(index >> (8 * i));
  return out;
}

}  // namespace datagen
