/*
 * Encodes a picture as PCX with three 8-bit planes: a 128-byte header, then for each row its red,
 * green and blue planes, run-length coded one by one so no run crosses a plane.
 */
#include "datagen/pcx.h"

namespace datagen {

namespace {

// One plane of one row: runs of up to 63 equal bytes; a lone byte below 192 stands for itself.
void encode_plane(ByteWriter& w, const std::vector<uint8_t>& plane) {
  size_t i = 0;
  while (i < plane.size()) {
    size_t run = 1;
    while (i + run < plane.size() && run < 63 && plane[i + run] == plane[i]) ++run;
    // Five bytes of 7 become C5 07; a lone 200 becomes C1 C8, since bare it would read as a count.
    if (run > 1 || plane[i] >= 192) w.u8(0xC0 | run);
    w.u8(plane[i]);
    i += run;
  }
}

}  // namespace

Bytes make_pcx(const Image& picture) {
  const int width = picture.width(), height = picture.height();
  // Rounded up to even: width 5 gives 6 bytes, the last one padding.
  const int line = (width + 1) & ~1;
  ByteWriter w;
  w.u8(10);
  w.u8(5);
  w.u8(1);
  w.u8(8);
  w.u16(0);
  w.u16(0);
  w.u16(width - 1);
  w.u16(height - 1);
  w.u16(75);
  w.u16(75);
  w.zeros(48);
  w.u8(0);
  w.u8(3);
  w.u16(line);
  w.u16(1);
  w.zeros(58);
  std::vector<uint8_t> plane(line);
  for (int y = 0; y < height; ++y) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int x = 0; x < line; ++x) {
        Rgb c = x < width ? picture.at(x, y) : Rgb{};
        plane[x] = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
      }
      encode_plane(w, plane);
    }
  }
  return w.take();
}

}  // namespace datagen
