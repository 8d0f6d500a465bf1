/*
 * Draws the mouse cursors pixel by pixel. Each drawing begins with blank(), which clears the
 * square to index 0 and sets the shared palette, then lays shapes over one another with put(), so
 * later strokes cover earlier ones. The finished textures are returned under their names.
 */
#include "datagen/cursor_art.h"

#include <cstdlib>

namespace datagen {

namespace {

constexpr int kSide = 32;
constexpr uint8_t kClear = 0, kWhite = 1, kOutline = 2, kRed = 3, kGold = 4;

Texture8 blank() {
  Texture8 t;
  t.width = kSide;
  t.height = kSide;
  t.pixels.assign(kSide * kSide, kClear);
  t.palette[kClear] = {0, 0, 0};
  t.palette[kWhite] = {250, 250, 250};
  t.palette[kOutline] = {24, 24, 32};
  t.palette[kRed] = {220, 40, 30};
  t.palette[kGold] = {230, 190, 60};
  for (int i = 5; i < 256; ++i) t.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  return t;
}

void put(Texture8& t, int x, int y, uint8_t c) {
  if (x >= 0 && y >= 0 && x < kSide && y < kSide) t.pixels[static_cast<size_t>(y * kSide + x)] = c;
}

// An arrow: a white wedge with a dark outline, its tip at (0, 0), and a short tail.
Texture8 arrow() {
  Texture8 t = blank();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x <= y * 2 / 3; ++x) put(t, x, y, (x == 0 || x == y * 2 / 3 || y == 17) ? kOutline : kWhite);
  // The tail moves right one pixel every two rows: row 14 covers 4 to 7, row 23 covers 8 to 11.
  // The outline test uses x before the shift, so the dark edges follow the slant.
  for (int y = 14; y < 24; ++y)
    for (int x = 4; x < 8; ++x) put(t, x + (y - 14) / 2, y, (x == 4 || x == 7 || y == 23) ? kOutline : kWhite);
  return t;
}

// A target: a red ring of radius 10 and a cross, centred on (14, 14).
Texture8 target() {
  Texture8 t = blank();
  constexpr int c = 14;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - c, dy = y - c, d2 = dx * dx + dy * dy;
      if (d2 >= 81 && d2 <= 121) put(t, x, y, kRed);
      else if (d2 > 121 && d2 <= 144) put(t, x, y, kOutline);
    }
  for (int i = 2; i <= 26; ++i) {
    // Leaves 12 to 16 empty on both arms, so the red centre pixel stands alone.
    if (std::abs(i - c) < 3) continue;
    put(t, i, c, kWhite);
    put(t, c, i, kWhite);
  }
  put(t, c, c, kRed);
  return t;
}

// An hourglass: two gold triangles in a dark frame.
Texture8 hourglass() {
  Texture8 t = blank();
  for (int x = 6; x < 24; ++x) {
    put(t, x, 2, kOutline);
    put(t, x, 3, kOutline);
    put(t, x, 27, kOutline);
    put(t, x, 28, kOutline);
  }
  for (int y = 4; y < 27; ++y) {
    const int half = y < 15 ? 15 - y : y - 15;
    // Runs from 8 at both ends down to 1 at row 15; without the minimum of 1 the waist would have
    // no pixels.
    const int w = std::max(1, half * 8 / 11);
    for (int x = 15 - w; x <= 14 + w; ++x) put(t, x, y, (x == 15 - w || x == 14 + w) ? kOutline : kGold);
  }
  return t;
}

}  // namespace

std::vector<NamedTexture> make_cursor_pictures() {
  return {{"MICON1", arrow()}, {"MICON2", target()}, {"MICON3", hourglass()}};
}

}  // namespace datagen
