/*
 * Computes two tiling textures from mathematical patterns instead of drawn art. A field function
 * gives a brightness from 0 to 1 for each point, from_field turns it into a palette index, and
 * ramp supplies the colours from dark to bright. make_indoor_textures then packs each texture
 * together with its palette, under the same palette number that the texture carries.
 */
#include "datagen/indoor_textures.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr int kSkyPalette = 106;
constexpr int kLavaPalette = 107;
constexpr int kSize = 128;

// A palette ramping through the given colours (index 0 black).
Palette ramp(const std::vector<Rgb>& stops) {
  // Needs at least two stops, because size() - 2 is unsigned and would wrap.
  Palette p{};
  for (int i = 1; i < 256; ++i) {
    const double t = double(i - 1) / 254.0 * double(stops.size() - 1);
    // The cap keeps k + 1 inside the list at index 255. With three stops, t is 2 there, so k = 1
    // and f = 1 give exactly the last colour; index 128 gives t = 1, the middle one.
    const size_t k = std::min(size_t(t), stops.size() - 2);
    const double f = t - double(k);
    auto mix = [&](uint8_t a, uint8_t b) { return uint8_t(std::lrint(a + (b - a) * f)); };
    p[size_t(i)] = {mix(stops[k].r, stops[k + 1].r), mix(stops[k].g, stops[k + 1].g), mix(stops[k].b, stops[k + 1].b)};
  }
  return p;
}

// Smooth periodic value noise in 0..1 over the tile (sums of sines, so the tile wraps).
double clouds(int x, int y) {
  // x and y are multiplied by whole numbers only, so each wave completes whole periods over 128
  // pixels and opposite edges meet.
  const double tau = 6.283185307179586 / kSize;
  double v = 0.0;
  v += 0.50 * std::sin(tau * (x * 2 + y * 1)) * std::cos(tau * (y * 3 - x));
  v += 0.30 * std::sin(tau * (x * 5 - y * 3) + 1.3);
  v += 0.20 * std::cos(tau * (x * 7 + y * 9) + 0.4);
  return std::clamp(0.5 + 0.5 * v, 0.0, 1.0);
}

Texture8 from_field(int palette_id, const Palette& palette, double (*field)(int, int)) {
  Texture8 t;
  t.width = t.height = kSize;
  t.palette = palette;
  t.palette_id = palette_id;
  t.pixels.resize(size_t(kSize) * kSize);
  // Maps 0..1 to indices 1..255, so index 0, which ramp leaves black, is not used.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      t.pixels[size_t(y) * kSize + size_t(x)] = uint8_t(1 + std::lrint(field(x, y) * 254.0));
  return t;
}

double lava(int x, int y) {
  const double c = clouds((x * 3) % kSize, (y * 3 + x) % kSize);
  // Squaring darkens the middle tones so that bright spots stand out: 0.5 becomes 0.25 x 1.2 =
  // 0.3. Values above about 0.91 reach the clamp.
  return std::clamp(c * c * 1.2, 0.0, 1.0);
}

}  // namespace

Texture8 make_sky_texture() {
  return from_field(kSkyPalette, ramp({{40, 80, 170}, {90, 140, 220}, {230, 235, 245}}), clouds);
}

Texture8 make_lava_texture() {
  return from_field(kLavaPalette, ramp({{60, 0, 0}, {200, 40, 0}, {255, 170, 20}, {255, 250, 160}}), lava);
}

std::vector<NamedEntry> make_indoor_textures() {
  const Texture8 sky = make_sky_texture(), lava_texture = make_lava_texture();
  return {{palette_entry_name(kSkyPalette), make_palette_entry(kSkyPalette, sky.palette)},
          {palette_entry_name(kLavaPalette), make_palette_entry(kLavaPalette, lava_texture.palette)},
          {"sky01", make_texture_entry("sky01", sky, {true})},
          {"lava01", make_texture_entry("lava01", lava_texture, {true})}};
}

}  // namespace datagen
