#include "datagen/panel_art.h"

#include <algorithm>

namespace datagen {

namespace {

// One palette for every panel picture; index 0 is the key colour of the transparent draws.
enum Ink : uint8_t {
  kKey = 0,
  kBoard,
  kBoardLight,
  kBoardDark,
  kWell,
  kWellEdge,
  kRule,
  kGold,
  kPlate,
  kPlateLight,
  kPlateDark,
  kMark,
};

Palette panel_palette() {
  Palette p{};
  p[kKey] = {0, 0, 0};
  p[kBoard] = {74, 70, 66};
  p[kBoardLight] = {120, 114, 104};
  p[kBoardDark] = {34, 32, 30};
  p[kWell] = {28, 30, 38};
  p[kWellEdge] = {92, 88, 80};
  p[kRule] = {44, 46, 56};
  p[kGold] = {196, 164, 80};
  p[kPlate] = {118, 84, 52};
  p[kPlateLight] = {170, 130, 86};
  p[kPlateDark] = {60, 40, 24};
  p[kMark] = {236, 220, 180};
  return p;
}

Texture8 blank(int w, int h, uint8_t ink) {
  Texture8 t;
  t.width = w;
  t.height = h;
  t.palette = panel_palette();
  t.pixels.assign(size_t(w) * size_t(h), ink);
  return t;
}

void fill(Texture8& t, int x, int y, int w, int h, uint8_t ink) {
  for (int j = std::max(0, y); j < std::min(t.height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(t.width, x + w); ++i) t.pixels[size_t(j) * size_t(t.width) + size_t(i)] = ink;
}

// The board: a grained stone face with a light top-left and dark bottom-right bevel.
Texture8 board(int w, int h) {
  Texture8 t = blank(w, h, kBoard);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 7 + y * 13) % 23 == 0) t.pixels[size_t(y) * size_t(w) + size_t(x)] = kBoardDark;
  fill(t, 0, 0, w, 2, kBoardLight);
  fill(t, 0, 0, 2, h, kBoardLight);
  fill(t, 0, h - 2, w, 2, kBoardDark);
  fill(t, w - 2, 0, 2, h, kBoardDark);
  return t;
}

// A sunken well for texts, with faint rules every `rule` rows (0: none).
void well(Texture8& t, int x, int y, int w, int h, int rule) {
  fill(t, x - 1, y - 1, w + 2, h + 2, kWellEdge);
  fill(t, x, y, w, h, kWell);
  if (rule > 0)
    for (int j = y + rule; j < y + h; j += rule) fill(t, x + 2, j, w - 4, 1, kRule);
}

// A gold rule under a heading band.
void heading_band(Texture8& t, int x, int y, int w) {
  fill(t, x, y, w, 22, kBoardDark);
  fill(t, x, y + 22, w, 1, kGold);
}

// Positions below are the screen's, less the picture's place (8, 8).
Texture8 stats_frame() {
  Texture8 t = board(kPanelWidth, kPanelHeight);
  heading_band(t, 8, 6, 444);
  well(t, 12, 40, 230, 296, 0);   // statistics, points, armour, condition, quick spell
  well(t, 258, 38, 194, 298, 0);  // age, level, experience, attack, resistances
  return t;
}

Texture8 skills_frame() {
  Texture8 t = board(kPanelWidth, kPanelHeight);
  heading_band(t, 8, 6, 444);
  well(t, 12, 40, 212, 288, 0);   // weapons and magic
  well(t, 234, 40, 212, 288, 0);  // armour and miscellaneous
  return t;
}

Texture8 awards_frame() {
  Texture8 t = board(kPanelWidth, kPanelHeight);
  heading_band(t, 8, 6, 444);
  well(t, 4, 40, 424, 290, 0);   // the text box (12, 48)-(435, 337)
  well(t, 430, 38, 20, 270, 0);  // the trough behind the arrows and the bar (438-456, 46-308)
  return t;
}

Texture8 quick_reference() {
  Texture8 t = board(kPanelWidth, kQuickReferenceHeight);
  well(t, 12, 6, 64, 300, 0);  // the labels (x 22 on the screen)
  for (int i = 0; i < 4; ++i) well(t, 79 + 94 * i, 6, 88, 300, 0);  // the members (x 89 + 94 i)
  fill(t, 12, 34, 440, 1, kGold);
  fill(t, 12, 312, 440, 24, kBoardDark);  // the reputation and fame footer (y 323)
  return t;
}

Texture8 exit_plate() {
  Texture8 t = blank(75, 33, kPlateDark);
  fill(t, 1, 1, 73, 31, kPlateLight);
  fill(t, 3, 3, 70, 28, kPlate);
  // A cross as the mark of leaving.
  for (int k = 0; k < 13; ++k) {
    fill(t, 31 + k, 10 + k, 2, 1, kMark);
    fill(t, 43 - k, 10 + k, 2, 1, kMark);
  }
  return t;
}

}  // namespace

std::vector<NamedTexture> make_panel_pictures() {
  return {{"fr_stats", stats_frame()},
          {"fr_skill", skills_frame()},
          {"fr_award", awards_frame()},
          {"quikref", quick_reference()},
          {"BUTTEXI1", exit_plate()}};
}

}  // namespace datagen
