/*
 * Computes grey glow, splat and band textures from formulas. Each formula gives a brightness for a
 * point of the square, from_field() samples it into palette indexes, and make_effect_entries()
 * packs the results. All of them use one grey palette, stored once ahead of the textures.
 */
#include "datagen/effect_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace datagen {

namespace {

constexpr int kSize = 64;

Palette grey_palette() {
  Palette p{};
  // An index is its own brightness, which lets from_field() store brightness directly; entry 0 is
  // black from the zero initialisation.
  for (int i = 1; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return p;
}

// A picture from a brightness field over (x, y) in -1..1 (pixel centres), 0 black .. 1 white.
Texture8 from_field(const std::function<double(double, double)>& field) {
  Texture8 t;
  t.width = t.height = kSize;
  t.palette = grey_palette();
  t.palette_id = kEffectPalette;
  t.pixels.resize(size_t(kSize) * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double fx = (x + 0.5) / kSize * 2.0 - 1.0, fy = (y + 0.5) / kSize * 2.0 - 1.0;
      // Fields may go below 0: 1 - radius is about -0.39 in the corners, which would not fit the
      // unsigned pixel.
      const double v = std::clamp(field(fx, fy), 0.0, 1.0);
      // Index 0 stays black too; brightness 1..255 for the rest.
      t.pixels[size_t(y) * kSize + size_t(x)] = uint8_t(std::lrint(v * 255.0));
    }
  return t;
}

double radius(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

std::vector<NamedTexture> make_effect_textures() {
  std::vector<NamedTexture> out;
  out.push_back({"effpar01", from_field([](double x, double y) {
                   const double f = std::max(0.0, 1.0 - radius(x, y));
                   return f * f;
                 })});
  out.push_back({"effpar02", from_field([](double x, double y) {
                   const double r = radius(x, y);
                   // The smaller of |x| and |y| is 0 along both axes, so light stays there as four
                   // rays and is gone 0.125 to the side. The round core added below ends at radius
                   // 0.5.
                   const double star = std::max(0.0, 1.0 - 8.0 * std::min(std::fabs(x), std::fabs(y)) - r);
                   return std::max(star, std::pow(std::max(0.0, 1.0 - 2.0 * r), 2.0));
                 })});
  // Linear falloff to the circle's edge, as the software path fades a light to its radius.
  out.push_back({"effpar03", from_field([](double x, double y) { return 1.0 - radius(x, y); })});
  out.push_back({"hwsplat04", from_field([](double x, double y) {
                   const double a = std::atan2(y, x);
                   // The edge stays between 0.62 and 0.98, so the blot never touches the border of
                   // the square.
                   const double edge = 0.8 + 0.12 * std::sin(5.0 * a) + 0.06 * std::cos(9.0 * a + 1.0);
                   return std::clamp((edge - radius(x, y)) * 6.0, 0.0, 1.0);
                 })});
  for (int i = 1; i <= 6; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "sp18h%d", i);
    // A bright band along u, wavering with the frame, fading across.
    out.push_back({name, from_field([i](double x, double y) {
                     // The factor 1 + i % 3 is whole, so one to three full waves fit the width and
                     // the left and right edges meet when tiled. The band fades out 0.4 from its
                     // centre.
                     const double centre = 0.25 * std::sin(3.14159265 * (x * (1 + i % 3) + i * 0.7));
                     const double d = std::fabs(y - centre);
                     return std::max(0.0, 1.0 - 2.5 * d);
                   })});
  }
  return out;
}

std::vector<NamedEntry> make_effect_entries() {
  std::vector<NamedEntry> out;
  out.push_back({palette_entry_name(kEffectPalette), make_palette_entry(kEffectPalette, grey_palette())});
  for (const NamedTexture& t : make_effect_textures())
    out.push_back({t.name, make_texture_entry(t.name, t.texture, {true})});
  return out;
}

}  // namespace datagen
