/*
 * Lays out bitmap font data as one block of bytes and computes the palette its glyphs are painted
 * with. The font is checked in full and its pixels counted first. Metrics, offsets and pixels are
 * then written at fixed places in a zeroed block.
 */
#include "datagen/font.h"

#include <algorithm>
#include <stdexcept>

namespace datagen {

Bytes make_font_data(const FontImage& font) {
  // Keeps the glyph indexes within 0..255 and the line height within its byte.
  if (font.first < 0 || font.last > 255 || font.line_height < 0 || font.line_height > 255)
    throw std::invalid_argument("font: bad character range or line height");
  auto drawn = [&](int c) { return c >= font.first && c <= font.last; };
  size_t pixels = 0;
  for (int c = font.first; c <= font.last; ++c) {
    const FontGlyph& g = font.glyphs[size_t(c)];
    if (g.width < 0 || g.pixels.size() != size_t(g.width) * size_t(font.line_height))
      throw std::invalid_argument("font: glyph pixels do not match its size");
    pixels += g.pixels.size();
  }
  // The whole image is sized at once; the palette count and references (bytes 8-31) stay 0 for
  // the game to fill at load.
  Bytes out(kFontPixelsAt + pixels, 0);
  auto put32 = [&out](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
  };
  out[0] = uint8_t(font.first);
  out[1] = uint8_t(font.last);
  out[5] = uint8_t(font.line_height);
  size_t offset = 0;
  for (int c = 0; c < 256; ++c) {
    // Codes outside the range keep the zeros of the block.
    if (!drawn(c)) continue;
    const FontGlyph& g = font.glyphs[size_t(c)];
    put32(kFontMetricsAt + 12 * size_t(c), g.left);
    put32(kFontMetricsAt + 12 * size_t(c) + 4, g.width);
    put32(kFontMetricsAt + 12 * size_t(c) + 8, g.right);
    // Offsets run from the start of the pixels: at line height 10, widths 5 and 7 give 0, 50 and
    // then 120.
    put32(kFontOffsetsAt + 4 * size_t(c), int32_t(offset));
    std::copy(g.pixels.begin(), g.pixels.end(), out.begin() + ptrdiff_t(kFontPixelsAt + offset));
    offset += g.pixels.size();
  }
  return out;
}

std::array<Rgb, 256> make_font_palette() {
  std::array<Rgb, 256> p{};
  p[kFontShadow] = {0, 0, 0};
  const Rgb top{255, 250, 225}, bottom{225, 170, 60};
  for (int i = 0; i < kFontBodyLevels; ++i) {
    // Linear in whole numbers: level 0 gives top and level 31 exactly bottom, for red 255 and 225.
    auto m = [&](int a, int b) { return uint8_t(a + (b - a) * i / (kFontBodyLevels - 1)); };
    p[size_t(kFontBodyFirst + i)] = {m(top.r, bottom.r), m(top.g, bottom.g), m(top.b, bottom.b)};
  }
  for (int i = kFontBodyFirst + kFontBodyLevels; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return p;
}

}  // namespace datagen
