/*
 * Builds the eight chest pictures as palette images, one per kind, from a single drawing routine.
 * chest_picture picks the colours from kLooks and the grid's corner from the kind, then paints
 * walls, inside and lid in that order, each over the last. make_chest_pictures names the results
 * by kind number.
 */
#include "datagen/chest_art.h"

#include <cstdio>

namespace datagen {

namespace {

constexpr int kWidth = 460, kHeight = 344, kCell = 32, kGrid = 9;

struct ChestLook {
  Rgb wall, wall_dark, floor, seam, band;
};

// Wooden chests, a sack, a metal chest and their kin, in turn.
constexpr ChestLook kLooks[8] = {
    {{120, 78, 40}, {72, 44, 22}, {96, 62, 32}, {64, 40, 20}, {150, 150, 160}},
    {{150, 130, 90}, {100, 86, 58}, {132, 114, 78}, {90, 76, 52}, {110, 92, 60}},
    {{140, 140, 150}, {80, 80, 90}, {110, 110, 120}, {70, 70, 80}, {200, 170, 60}},
    {{100, 60, 30}, {60, 34, 16}, {84, 50, 26}, {54, 32, 14}, {200, 170, 60}},
    {{90, 96, 70}, {52, 58, 40}, {76, 82, 58}, {46, 50, 34}, {140, 140, 150}},
    {{130, 60, 50}, {80, 32, 26}, {110, 50, 42}, {70, 30, 24}, {200, 170, 60}},
    {{160, 120, 70}, {110, 80, 44}, {140, 104, 60}, {96, 70, 40}, {90, 60, 30}},
    {{70, 70, 110}, {40, 40, 70}, {60, 60, 96}, {36, 36, 60}, {200, 200, 210}},
};

Texture8 chest_picture(int kind) {
  // The kind indexes kLooks unchecked, so it must be 0 to 7.
  const ChestLook& l = kLooks[kind];
  const bool left = kind == 1 || kind == 2 || kind == 6;
  // The corner has to agree with where the game lays the items; moving it here shifts only the
  // picture.
  const int gx = left ? 10 : 34, gy = left ? 22 : 26;
  Texture8 t;
  t.width = kWidth;
  t.height = kHeight;
  t.palette[0] = {255, 0, 255};
  t.palette[1] = l.wall;
  t.palette[2] = l.wall_dark;
  t.palette[3] = l.floor;
  t.palette[4] = l.seam;
  t.palette[5] = l.band;
  t.palette[6] = {20, 16, 12};
  // Pixels use indexes 1 to 6 only; index 0 has a colour but is never drawn.
  t.pixels.assign(size_t(kWidth) * kHeight, 1);
  const auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) t.pixels[size_t(y) * kWidth + x] = c;
  };
  // The walls: planks across, a metal band at either end.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (y % 24 == 0) set(x, y, 2);
      // Set after the plank line, so the band runs unbroken from top to bottom.
      if (x < 12 || x >= kWidth - 12) set(x, y, 5);
    }
  // The inside: the floor under the grid with a dark rim, the seams between the cells.
  const int span = kGrid * kCell;
  // A dark square 4 pixels larger on each side goes down first; the floor then covers all but its
  // rim.
  for (int y = gy - 4; y < gy + span + 4; ++y)
    for (int x = gx - 4; x < gx + span + 4; ++x) set(x, y, 6);
  for (int y = gy; y < gy + span; ++y)
    for (int x = gx; x < gx + span; ++x) set(x, y, (x - gx) % kCell == 0 || (y - gy) % kCell == 0 ? 4 : 3);
  // The lid, open, to the right of the grid.
  const int lid_x = gx + span + 16;
  for (int y = gy; y < gy + span; ++y)
    for (int x = lid_x; x < kWidth - 20; ++x) set(x, y, (y - gy) % 24 == 0 ? 2 : (x - lid_x) < 4 ? 6 : 1);
  // The two-row band starts 144 rows down, which is also a plank line (6 x 24), so it must be
  // drawn after the planks.
  for (int x = lid_x; x < kWidth - 20; ++x) set(x, gy + span / 2, 5), set(x, gy + span / 2 + 1, 5);
  return t;
}

}  // namespace

std::vector<NamedTexture> make_chest_pictures() {
  std::vector<NamedTexture> out;
  for (int kind = 0; kind < 8; ++kind) {
    char name[16];
    std::snprintf(name, sizeof name, "chest%02d", kind);
    out.push_back({name, chest_picture(kind)});
  }
  return out;
}

}  // namespace datagen
