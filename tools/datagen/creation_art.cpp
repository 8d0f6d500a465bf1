#include "datagen/creation_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace datagen {

namespace {

constexpr Rgb kKey{255, 0, 255};  // becomes the transparent index 0
constexpr Rgb kStone{46, 40, 52}, kStoneLight{78, 70, 86}, kStoneDark{22, 18, 26};
constexpr Rgb kPanel{28, 34, 58}, kPanelEdge{150, 128, 70}, kGold{209, 187, 97};

// A sunken panel: a dark edge, a gold line and the face.
void panel(Image& img, int x, int y, int w, int h, Rgb face) {
  img.fill_rect(x, y, w, h, kStoneDark);
  img.frame_rect(x + 1, y + 1, w - 2, h - 2, 1, kPanelEdge);
  img.fill_rect(x + 2, y + 2, w - 4, h - 4, face);
}

// A raised button with its label in the middle.
void button(Image& img, int x, int y, int w, int h, const char* label, Rgb face) {
  img.fill_rect(x, y, w, h, kStoneDark);
  img.fill_rect(x, y, w - 2, h - 2, mix(face, {255, 255, 255}, 2, 5));
  img.fill_rect(x + 2, y + 2, w - 4, h - 4, face);
  const int tw = Image::text_width(label, 2);
  img.text_shadowed(x + (w - tw) / 2, y + (h - Image::kGlyphHeight * 2) / 2, label, 2, kGold, kStoneDark);
}

Image class_icon(int base_class) {
  static constexpr const char* kLetters[9] = {"K", "T", "M", "P", "A", "R", "C", "D", "S"};
  static constexpr Rgb kColours[9] = {{150, 40, 40},  {60, 60, 70},   {170, 120, 40}, {220, 200, 120}, {40, 110, 50},
                                      {30, 90, 40},   {200, 200, 220}, {90, 140, 60},  {60, 60, 170}};
  Image img(56, 44, kKey);
  const Rgb c = kColours[base_class];
  // A shield: a rectangle over a point.
  for (int y = 2; y < 42; ++y) {
    const int half = y < 26 ? 20 : std::max(0, 20 - (y - 26) * 20 / 16);
    img.fill_rect(28 - half - 1, y, 2 * half + 2, 1, kStoneDark);
    img.fill_rect(28 - half + 1, y, std::max(0, 2 * half - 2), 1, y < 6 ? mix(c, {255, 255, 255}, 1, 2) : c);
  }
  img.text_shadowed(28 - Image::text_width(kLetters[base_class], 3) / 2, 10, kLetters[base_class], 3, kGold,
                    kStoneDark);
  return img;
}

// An arrow 12 x 16 pointing left (the one right of a line) or right, brighter on lower frames.
Image arrow(bool left, int frame) {
  Image img(12, 16, kKey);
  const int glow = 255 - (frame - 1) * 8;
  const Rgb c{uint8_t(glow), uint8_t(std::max(0, glow - 40)), uint8_t(60)};
  for (int x = 0; x < 10; ++x) {
    const int half = left ? x * 7 / 9 : (9 - x) * 7 / 9;
    img.fill_rect(x + 1, 8 - half, 1, 2 * half + 1, c);
  }
  return img;
}

Image small_arrow(bool left) {
  Image img(11, 13, kKey);
  for (int x = 0; x < 9; ++x) {
    const int half = left ? x * 5 / 8 : (8 - x) * 5 / 8;
    img.fill_rect(x + 1, 6 - half, 1, 2 * half + 1, kGold);
  }
  return img;
}

Image sign_button(bool plus) {
  Image img(20, 35, kStoneDark);
  img.fill_rect(0, 0, 19, 34, kStoneLight);
  img.fill_rect(2, 2, 16, 31, kPanel);
  img.fill_rect(4, 16, 12, 3, kGold);
  if (plus) img.fill_rect(8, 11, 3, 13, kGold);
  return img;
}

}  // namespace

Image make_creation_background() {
  Image img(640, 480, kStone);
  // Masonry: courses of blocks.
  for (int y = 0; y < 480; y += 12) {
    img.fill_rect(0, y, 640, 1, kStoneDark);
    for (int x = (y / 12) % 2 * 20; x < 640; x += 40) img.fill_rect(x, y, 1, 12, kStoneDark);
  }
  // The four member columns: portrait niche, name field, statistics and skills.
  for (int k = 0; k < 4; ++k) {
    const int x = 5 + 158 * k;
    panel(img, x, 21, 153, 365, kPanel);
    panel(img, 159 * k + 14, 32, 70, 80, {16, 20, 36});
    panel(img, 8 + 158 * k, 120, 145, 25, {20, 24, 44});
    panel(img, 20 + 158 * k, 166, 126, 122, {24, 30, 52});
    panel(img, 8 + 158 * k, 305, 150, 76, {24, 30, 52});
  }
  // The skills offered, the classes, the points, minus and plus, Clear and OK.
  panel(img, 8, 390, 310, 86, kPanel);
  panel(img, 320, 390, 200, 86, kPanel);
  panel(img, 523, 390, 113, 38, kPanel);
  button(img, 527, 431, 51, 39, "CLR", {70, 46, 40});
  button(img, 580, 431, 51, 39, "OK", {40, 70, 46});
  return img;
}

std::vector<NamedTexture> make_creation_pictures() {
  std::vector<NamedTexture> out;
  static constexpr const char* kIcons[9] = {"IC_KNIGHT", "IC_THIEF", "IC_MONK",  "IC_PALAD", "IC_ARCH",
                                            "IC_RANGER", "IC_CLER",  "IC_DRUID", "IC_SORC"};
  for (int c = 0; c < 9; ++c) out.push_back({kIcons[c], texture_from_image(class_icon(c), kKey)});

  // The frame: a border round the screen and a lintel whose band y 2-19 shows the sky.
  Image top(640, 480, kKey);
  top.fill_rect(0, 0, 640, 2, kStoneDark);
  top.fill_rect(0, 20, 640, 1, kStoneDark);
  top.fill_rect(0, 0, 3, 480, kStoneLight);
  top.fill_rect(637, 0, 3, 480, kStoneLight);
  top.fill_rect(0, 477, 640, 3, kStoneLight);
  out.push_back({"MAKETOP", texture_from_image(top, kKey)});

  // The sky: a dusk gradient with clouds that repeat across its width (it scrolls and wraps).
  Image sky(640, 18);
  sky.vertical_gradient({40, 60, 130}, {190, 120, 90});
  for (int x = 0; x < 640; ++x) {
    const double t = x / 640.0 * 2 * 3.14159265358979;
    const int h = int(5 + 3 * std::sin(3 * t) + 2 * std::sin(7 * t + 1));
    sky.fill_rect(x, 9 - h / 2, 1, h, {220, 200, 210});
  }
  out.push_back({"MAKESKY", texture_from_image(sky, kKey)});

  for (int f = 1; f <= 19; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "arrowl%d", f);
    out.push_back({name, texture_from_image(arrow(true, f), kKey)});
    std::snprintf(name, sizeof name, "arrowr%d", f);
    out.push_back({name, texture_from_image(arrow(false, f), kKey)});
  }
  out.push_back({"buttminu", texture_from_image(sign_button(false), kKey)});
  out.push_back({"buttplus", texture_from_image(sign_button(true), kKey)});
  out.push_back({"presleft", texture_from_image(small_arrow(true), kKey)});
  out.push_back({"presrigh", texture_from_image(small_arrow(false), kKey)});
  return out;
}

}  // namespace datagen
