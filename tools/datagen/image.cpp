/*
 * Draws simple shapes and lettering into a row-by-row array of RGB pixels. Shapes and text all end
 * in Image::set, directly or through fill_rect, and that is the one place where clipping happens.
 * Nothing is blended with what is already there: a later call covers an earlier one, so composite
 * shapes depend on their drawing order. Text is drawn from a table of glyph patterns, and the
 * width calculation uses the same fixed advance per character.
 */
#include "datagen/image.h"

#include <cctype>
#include <stdexcept>

namespace datagen {

namespace {

// Each row string must have at least five characters, since text() reads columns 0 to 4 of all
// seven rows without checking the length.
struct Glyph {
  char ch;
  const char* rows[7];  // '#' is ink
};

// 5x7 letters, digits and punctuation.
constexpr Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
};

// Letters are looked up as capitals. The cast to unsigned char matters because toupper is
// undefined for negative values other than EOF, which a signed char can hold.
const Glyph* find_glyph(char c) {
  char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kFont)
    if (g.ch == u) return &g;
  return nullptr;  // blank (space and anything the font lacks)
}

}  // namespace

// Gives the colour num/den of the way from a to b; den must not be 0, and num should lie between 0
// and den to stay within a byte. The division drops the fraction towards zero, so halfway from 0
// to 255 is 127, but halfway from 255 to 0 is 128.
Rgb mix(Rgb a, Rgb b, int num, int den) {
  auto m = [&](int x, int y) { return static_cast<uint8_t>(x + (y - x) * num / den); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// The size is checked before the pixels are allocated, so a zero or negative side throws and never
// becomes a huge unsigned count.
Image::Image(int width, int height, Rgb fill) : width_(width), height_(height) {
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF)
    throw std::invalid_argument("picture size out of range");
  pixels_.assign(size_t(width) * height, fill);
}

void Image::set(int x, int y, Rgb c) {
  // Without the check on x, a point past the right edge would land in the next row, because the
  // rows lie end to end.
  if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[size_t(y) * width_ + x] = c;
}

// A width or height of zero or less draws nothing.
void Image::fill_rect(int x, int y, int w, int h, Rgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) set(i, j, c);
}

// The bands grow inwards from the rectangle's edge and overlap at the corners, which does not show
// because they share one colour.
void Image::frame_rect(int x, int y, int w, int h, int t, Rgb c) {
  fill_rect(x, y, w, t, c);
  fill_rect(x, y + h - t, w, t, c);
  fill_rect(x, y, t, h, c);
  fill_rect(x + w - t, y, t, h, c);
}

void Image::bevel(int x, int y, int w, int h, Rgb face, Rgb light, Rgb dark, int depth) {
  fill_rect(x, y, w, h, face);
  // Each pass draws a ring one pixel further in: a plate 22 wide gets edges of 22 and then 20
  // pixels. The dark sides come after the light ones and so take the shared top-right and
  // bottom-left corners.
  for (int i = 0; i < depth; ++i) {
    fill_rect(x + i, y + i, w - 2 * i, 1, light);
    fill_rect(x + i, y + i, 1, h - 2 * i, light);
    fill_rect(x + i, y + h - 1 - i, w - 2 * i, 1, dark);
    fill_rect(x + w - 1 - i, y + i, 1, h - 2 * i, dark);
  }
}

// The centre pixel counts, so the disc is 2 x radius + 1 across; radius 1 gives a plus of five
// pixels.
void Image::fill_disc(int cx, int cy, int radius, Rgb c) {
  for (int j = -radius; j <= radius; ++j)
    for (int i = -radius; i <= radius; ++i)
      if (i * i + j * j <= radius * radius) set(cx + i, cy + j, c);
}

void Image::vertical_gradient(Rgb top, Rgb bottom) {
  // Dividing by height - 1 makes the last row exactly `bottom`. A picture one row high divides by
  // 1 instead of 0 and gets `top`.
  for (int y = 0; y < height_; ++y) fill_rect(0, y, width_, 1, mix(top, bottom, y, height_ > 1 ? height_ - 1 : 1));
}

void Image::horizontal_gradient(Rgb left, Rgb right) {
  for (int x = 0; x < width_; ++x) fill_rect(x, 0, 1, height_, mix(left, right, x, width_ > 1 ? width_ - 1 : 1));
}

int Image::text_width(std::string_view s, int scale) {
  // Each advance includes a blank column after the glyph, and the last one is taken off again:
  // "OK" at scale 2 is 2 x 6 x 2 - 2 = 22 pixels.
  return s.empty() ? 0 : int(s.size()) * kGlyphAdvance * scale - scale;
}

int Image::text(int x, int y, std::string_view s, int scale, Rgb c) {
  int pen = x;
  // Goes byte by byte, so a character of several UTF-8 bytes takes several cells.
  for (char ch : s) {
    if (const Glyph* g = find_glyph(ch)) {
      for (int row = 0; row < kGlyphHeight; ++row)
        for (int col = 0; col < kGlyphWidth; ++col)
          if (g->rows[row][col] == '#') fill_rect(pen + col * scale, y + row * scale, scale, scale, c);
    }
    // The pen moves on even when no glyph was found. That makes a space a gap and keeps the drawn
    // text in step with text_width.
    pen += kGlyphAdvance * scale;
  }
  return text_width(s, scale);
}

void Image::text_shadowed(int x, int y, std::string_view s, int scale, Rgb c, Rgb shadow) {
  // The shadow goes first so that the letters cover it where they overlap.
  text(x + scale, y + scale, s, scale, shadow);
  text(x, y, s, scale, c);
}

void Image::text_centred(int y, std::string_view s, int scale, Rgb c, Rgb shadow) {
  // The shadow is not counted in the width. "OK" at scale 2 on a picture 100 wide starts at (100 -
  // 22) / 2 = 39; text wider than the picture starts at a negative x and is clipped on both sides.
  text_shadowed((width_ - text_width(s, scale)) / 2, y, s, scale, c, shadow);
}

}  // namespace datagen
