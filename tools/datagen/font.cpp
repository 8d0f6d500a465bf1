#include "datagen/font.h"

#include <stdexcept>

namespace datagen {

Bytes make_font_data(const FontImage& font) {
  if (font.first < 0 || font.last > 255 || font.line_height < 0 || font.line_height > 255)
    throw std::invalid_argument("font: bad character range or line height");
  ByteWriter w;
  w.u8(uint32_t(font.first));
  w.u8(uint32_t(font.last));
  w.zeros(3);
  w.u8(uint32_t(font.line_height));
  w.zeros(2);
  w.zeros(4 + 20);  // palette count and references: filled by the game at load
  auto drawn = [&](int c) { return c >= font.first && c <= font.last; };
  for (int c = 0; c < 256; ++c) {
    const FontGlyph& g = font.glyphs[size_t(c)];
    w.s32(drawn(c) ? g.left : 0);
    w.s32(drawn(c) ? g.width : 0);
    w.s32(drawn(c) ? g.right : 0);
  }
  int32_t offset = 0;
  for (int c = 0; c < 256; ++c) {
    const FontGlyph& g = font.glyphs[size_t(c)];
    w.s32(drawn(c) ? offset : 0);
    if (drawn(c)) {
      if (g.width < 0 || g.pixels.size() != size_t(g.width) * size_t(font.line_height))
        throw std::invalid_argument("font: glyph pixels do not match its size");
      offset += int32_t(g.pixels.size());
    }
  }
  for (int c = font.first; c <= font.last; ++c) w.bytes(font.glyphs[size_t(c)].pixels);
  return w.take();
}

std::array<Rgb, 256> make_font_palette() {
  std::array<Rgb, 256> p{};
  p[kFontShadow] = {0, 0, 0};
  const Rgb top{255, 250, 225}, bottom{225, 170, 60};
  for (int i = 0; i < kFontBodyLevels; ++i) {
    auto m = [&](int a, int b) { return uint8_t(a + (b - a) * i / (kFontBodyLevels - 1)); };
    p[size_t(kFontBodyFirst + i)] = {m(top.r, bottom.r), m(top.g, bottom.g), m(top.b, bottom.b)};
  }
  for (int i = kFontBodyFirst + kFontBodyLevels; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return p;
}

}  // namespace datagen
