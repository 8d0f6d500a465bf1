// An RGB picture in memory and the drawing the picture makers use: fills, gradients, rectangles,
// discs, frames and lettering with a small built-in bitmap font (upper-case Latin letters, digits
// and some punctuation; lower-case letters are drawn as capitals).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace datagen {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

class Image {
 public:
  Image(int width, int height, Rgb fill = {});
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  const std::vector<Rgb>& pixels() const { return pixels_; }

  // Every drawing call clips to the picture.
  void set(int x, int y, Rgb c);
  void fill_rect(int x, int y, int w, int h, Rgb c);
  void frame_rect(int x, int y, int w, int h, int thickness, Rgb c);
  // A bevelled plate: filled with `face`, its upper-left edges `light` and its lower-right ones
  // `dark`, `depth` pixels deep.
  void bevel(int x, int y, int w, int h, Rgb face, Rgb light, Rgb dark, int depth = 2);
  void fill_disc(int cx, int cy, int radius, Rgb c);
  void vertical_gradient(Rgb top, Rgb bottom);
  void horizontal_gradient(Rgb left, Rgb right);
  // Lettering at (x, y), each font pixel drawn as a scale x scale block; a shadow colour offset by
  // `scale` pixels when `shadow` is set. Returns the width drawn.
  int text(int x, int y, std::string_view s, int scale, Rgb c);
  void text_shadowed(int x, int y, std::string_view s, int scale, Rgb c, Rgb shadow);
  // Lettering centred horizontally on the picture.
  void text_centred(int y, std::string_view s, int scale, Rgb c, Rgb shadow);
  static int text_width(std::string_view s, int scale);
  static constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

Rgb mix(Rgb a, Rgb b, int num, int den);

}  // namespace datagen
