#include "datagen/rest_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  const auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Rgb scale(Rgb c, double k) {
  const auto s = [k](uint8_t x) { return uint8_t(std::clamp(std::lround(x * k), 0L, 255L)); };
  return {s(c.r), s(c.g), s(c.b)};
}

// A flat picture of one colour, to draw on.
Texture8 blank(int width, int height) {
  Texture8 t;
  t.width = width;
  t.height = height;
  t.pixels.assign(size_t(width) * size_t(height), 1);
  return t;
}

void fill(Texture8& t, int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = std::max(0, y0); y < std::min(t.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(t.width, x1); ++x) t.pixels[size_t(y) * size_t(t.width) + size_t(x)] = c;
}

// A raised plate: light top and left edges, dark bottom and right, a face between.
Texture8 plate(int width, int height, Rgb face) {
  Texture8 t = blank(width, height);
  t.palette[0] = {255, 0, 255};
  t.palette[1] = face;
  t.palette[2] = mix(face, {255, 255, 255}, 0.45);
  t.palette[3] = scale(face, 0.45);
  t.palette[4] = {20, 14, 8};
  fill(t, 0, 0, width, height, 4);
  fill(t, 1, 1, width - 1, height - 1, 3);
  fill(t, 1, 1, width - 3, height - 3, 2);
  fill(t, 3, 3, width - 3, height - 3, 1);
  return t;
}

// The background: a wooden board with a dark frame where the landscape goes and panels for the
// calendar and the hourglass.
Texture8 rest_background() {
  Texture8 t = blank(460, 344);
  t.palette[0] = {255, 0, 255};
  t.palette[1] = {112, 78, 46};
  t.palette[2] = {92, 62, 36};
  t.palette[3] = {30, 20, 12};
  t.palette[4] = {70, 48, 28};
  t.palette[5] = {146, 108, 64};
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) t.pixels[size_t(y) * 460 + size_t(x)] = (y / 6 + (x / 97) * 3) % 5 == 0 ? 2 : 1;
  fill(t, 0, 0, 460, 3, 5);
  fill(t, 0, 341, 460, 344, 3);
  // Around the landscape (at (8, 18) of this picture).
  fill(t, 4, 14, 456, 146, 3);
  // The calendar's panel and the hourglass' niche.
  fill(t, 332, 150, 452, 276, 4);
  fill(t, 255, 147, 343, 287, 3);
  // The buttons, painted in (the screen draws a button's own picture only while it is pressed):
  // rest and heal, the three waits, the exit.
  const Texture8 heal = plate(225, 37, {150, 118, 74}), wait = plate(154, 33, {150, 118, 74}),
                 exit = plate(154, 37, {160, 100, 70});
  const auto paint = [&](const Texture8& b, int base, int x0, int y0) {
    for (int i = 1; i <= 4; ++i) t.palette[size_t(base + i)] = b.palette[size_t(i)];
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        t.pixels[size_t(y0 + y) * 460 + size_t(x0 + x)] = uint8_t(base + b.pixels[size_t(y) * size_t(b.width) + size_t(x)]);
  };
  paint(heal, 5, 16, 146);
  paint(wait, 5, 53, 224);
  paint(wait, 5, 53, 256);
  paint(wait, 5, 53, 288);
  paint(exit, 9, 272, 289);
  return t;
}

// The sky's colour at height v (0 top, 1 horizon) and sun elevation s (-1..1).
Rgb sky_colour(double v, double s) {
  const Rgb night_top{8, 10, 36}, night_low{24, 30, 70};
  const Rgb day_top{48, 110, 200}, day_low{150, 196, 236};
  const Rgb dawn_low{232, 120, 60};
  const double day = std::clamp((s + 0.15) / 0.45, 0.0, 1.0);
  const Rgb top = mix(night_top, day_top, day);
  Rgb low = mix(night_low, day_low, day);
  // Red at the horizon while the sun is near it.
  const double glow = std::max(0.0, 1.0 - std::abs(s) / 0.25);
  low = mix(low, dawn_low, glow * 0.8);
  return mix(top, low, v * v);
}

}  // namespace

Texture8 make_rest_landscape(int number) {
  const int w = kRestLandscapeWidth, h = kRestLandscapeHeight;
  const double hours = number / 10.0;
  // The sun rises at 6:00 and sets at 18:00; its elevation follows a sine over the day.
  const double s = std::sin((hours - 6.0) / 12.0 * kPi);
  const bool day = s > -0.05;
  Texture8 t = blank(w, h);
  // Palette: 0 key, 1-96 the sky from top to horizon, 100-131 the hills from light to dark,
  // 140-143 the sun or moon.
  t.palette[0] = {255, 0, 255};
  for (int i = 0; i < 96; ++i) t.palette[size_t(1 + i)] = sky_colour(i / 95.0, s);
  const double light = 0.25 + 0.75 * std::clamp((s + 0.1) / 0.5, 0.0, 1.0);
  for (int i = 0; i < 32; ++i)
    t.palette[size_t(100 + i)] = scale(mix(Rgb{96, 156, 64}, Rgb{40, 74, 30}, i / 31.0), light);
  t.palette[140] = day ? Rgb{255, 240, 170} : Rgb{230, 232, 240};
  t.palette[141] = day ? Rgb{255, 210, 110} : Rgb{180, 184, 200};
  const int horizon = 84;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(1 + std::min(95, y * 95 / horizon));
  // The sun by day, the moon by night, on an arc across the picture.
  const double phase = day ? (hours - 6.0) / 12.0 : std::fmod(hours + 6.0, 24.0) / 12.0;
  const int cx = int(std::lround(20 + phase * (w - 40)));
  const int cy = int(std::lround(horizon - std::sin(std::clamp(phase, 0.0, 1.0) * kPi) * (horizon - 14)));
  const int radius = day ? 10 : 8;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > radius * radius) continue;
      // The moon is a crescent: a disc with a bite out of it.
      if (!day && (x - cx - 4) * (x - cx - 4) + (y - cy + 2) * (y - cy + 2) < radius * radius - 8) continue;
      t.pixels[size_t(y) * size_t(w) + size_t(x)] = d2 > (radius - 3) * (radius - 3) ? 141 : 140;
    }
  // The hills in front.
  for (int x = 0; x < w; ++x) {
    const int top = int(std::lround(horizon - 10 + 9 * std::sin(x * 0.021) + 5 * std::sin(x * 0.063 + 1.0)));
    for (int y = std::max(0, top); y < h; ++y)
      t.pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(100 + std::min(31, (y - top) * 31 / std::max(1, h - top)));
  }
  return t;
}

Texture8 make_hourglass(int frame) {
  const int w = kHourglassWidth, h = kHourglassHeight;
  Texture8 t = blank(w, h);
  t.palette[0] = {255, 0, 255};
  t.palette[1] = {30, 20, 12};     // the niche behind
  t.palette[2] = {120, 84, 40};    // the wooden ends
  t.palette[3] = {176, 196, 210};  // the glass
  t.palette[4] = {222, 190, 110};  // the sand
  t.palette[5] = {80, 56, 26};
  fill(t, 0, 0, w, 10, 2);
  fill(t, 0, h - 10, w, h, 2);
  fill(t, 6, 10, 10, h - 10, 5);
  fill(t, w - 10, 10, w - 6, h - 10, 5);
  const int mid = h / 2, top = 12, bottom = h - 12;
  const double done = std::clamp((frame - 1) / 118.0, 0.0, 1.0);
  for (int y = top; y < bottom; ++y) {
    // The glass narrows to a waist in the middle.
    const double d = std::abs(y - mid) / double(mid - top);
    const int half = std::max(2, int(std::lround(4 + 18 * d)));
    for (int x = w / 2 - half; x < w / 2 + half; ++x) t.pixels[size_t(y) * size_t(w) + size_t(x)] = 3;
    // Sand: the upper bulb empties from its top down, the lower one fills from its bottom up.
    const bool upper = y < mid;
    const int upper_level = top + int(std::lround(done * (mid - top)));
    const int lower_level = bottom - int(std::lround(done * (bottom - mid)));
    if ((upper && y >= upper_level) || (!upper && y >= lower_level))
      for (int x = w / 2 - half + 1; x < w / 2 + half - 1; ++x) t.pixels[size_t(y) * size_t(w) + size_t(x)] = 4;
    // The falling thread of sand.
    if (!upper && y < lower_level && frame < 119) t.pixels[size_t(y) * size_t(w) + size_t(w / 2)] = 4;
  }
  return t;
}

std::vector<NamedTexture> make_rest_pictures() {
  std::vector<NamedTexture> out;
  out.push_back({"restmain", rest_background()});
  out.push_back({"restb4", plate(225, 37, {150, 118, 74})});
  out.push_back({"restb1", plate(154, 33, {150, 118, 74})});
  out.push_back({"restb2", plate(154, 33, {150, 118, 74})});
  out.push_back({"restb3", plate(154, 33, {150, 118, 74})});
  out.push_back({"restexit", plate(154, 37, {160, 100, 70})});
  char name[16];
  for (int n = 0; n < 240; ++n) {
    std::snprintf(name, sizeof name, "TERRA%03d", n);
    out.push_back({name, make_rest_landscape(n)});
  }
  for (int n = 1; n <= 119; ++n) {
    std::snprintf(name, sizeof name, "hglas%03d", n);
    out.push_back({name, make_hourglass(n)});
  }
  return out;
}

}  // namespace datagen
