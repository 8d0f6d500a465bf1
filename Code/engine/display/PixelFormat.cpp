/*
 * Keeps the one current 16-bit screen format, builds pixels for it, and converts and resamples
 * pictures between DirectDraw formats. A new screen format is derived from three masks, taken
 * whole or refused, and passed on to PCXImage so that both use the same layout. The converter
 * works out its channel shifts once in set_formats; unpack and pack use them to go to 32-bit ARGB
 * and back, and resample averages in that form. A change of screen format affects later colours,
 * not pixels already made.
 */
#include "engine/display/PixelFormat.h"

#include <cmath>

namespace {

constexpr ScreenPixelFormat kDefault565 = {0xF800, 0x07E0, 0x001F, 5, 6, 5, 11, 5, 0};

ScreenPixelFormat current_format = kDefault565;

int low_zero_bits(uint32_t mask) {
  // Without a set bit the loop below would never end.
  if (mask == 0) return 0;
  int n = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// Consecutive set bits from the lowest set bit.
int run_width(uint32_t mask) {
  // Green 0x7E0 moves down by 5 to 0x3F and gives 6. A mask with a gap, such as 0x5, gives 1, less
  // than its count of set bits; the format check uses that difference.
  mask >>= low_zero_bits(mask);
  int n = 0;
  while (mask & 1u) {
    mask >>= 1;
    ++n;
  }
  return n;
}

int popcount16(uint32_t mask) {
  int n = 0;
  // m &= m - 1 clears the lowest set bit, so the loop runs once per set bit.
  for (uint32_t m = mask & 0xFFFF; m; m &= m - 1) ++n;
  return n;
}

// Left for positive counts, right for negative ones.
inline uint32_t shift_left(uint32_t v, int count) {
  // C++ leaves shifts of a 32-bit value by 32 or more undefined, so they give 0 here.
  if (count >= 32 || count <= -32) return 0;
  return count >= 0 ? v << count : v >> -count;
}

inline uint32_t shift_right(uint32_t v, int count) { return shift_left(v, -count); }

// Box bound: round(size x index / count), ties to even, on single-precision values.
int box_bound(int size, int index, int count) {
  // Neighbouring boxes share a bound and so leave no gap. Shrinking 5 pixels to 2 gives the bounds
  // 0, 2 (from 2.5) and 5: boxes of two and three pixels. lrintf rounds ties to even in the
  // default rounding mode.
  const float product = static_cast<float>(size) * static_cast<float>(index);
  return static_cast<int>(std::lrintf(product / static_cast<float>(count)));
}

}  // namespace

const ScreenPixelFormat& screen_pixel_format() { return current_format; }

bool make_screen_pixel_format(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                              ScreenPixelFormat* out) {
  const uint32_t masks[3] = {blue_mask, green_mask, red_mask};
  int bits[3], shifts[3];
  int next = 0;  // channels sit blue, green, red from the bottom without overlap
  for (int i = 0; i < 3; ++i) {
    const uint32_t m = masks[i];
    if (m == 0 || (m & ~0xFFFFu)) return false;
    shifts[i] = low_zero_bits(m);
    bits[i] = popcount16(m);
    // A run as long as the count of set bits proves that the mask has no gap. For 5-6-5, next goes
    // 0, 5, 11, 16.
    if (run_width(m) != bits[i] || bits[i] > 8 || shifts[i] < next) return false;
    next = shifts[i] + bits[i];
  }
  // Blue must start at bit 0, because rgb_to_pixel16 places it by its bit count and never looks at
  // blue_shift.
  if (shifts[0] != 0 || bits[1] + bits[0] < 8) return false;
  *out = {red_mask, green_mask, blue_mask, bits[2], bits[1], bits[0], shifts[2], shifts[1], shifts[0]};
  return true;
}

bool set_screen_pixel_format(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask) {
  ScreenPixelFormat f;
  if (!make_screen_pixel_format(red_mask, green_mask, blue_mask, &f)) return false;
  // The format and PCXImage's layout change together, and only after the masks have passed;
  // otherwise pictures and run-time colours would disagree.
  current_format = f;
  PCXImage::set_pixel_layout(f.layout());
  return true;
}

void reset_screen_pixel_format() {
  current_format = kDefault565;
  PCXImage::set_pixel_layout(PixelLayout16::rgb565());
}

uint16_t rgb_to_pixel16(uint32_t red, uint32_t green, uint32_t blue) {
  const ScreenPixelFormat& f = current_format;
  red &= 0xFFFF;
  green &= 0xFFFF;
  blue &= 0xFFFF;
  // In 5-6-5 red moves left by 5 + 6 + 5 - 8 = 8, so 255 becomes 0xFF00 and the mask leaves
  // 0xF800. Green moves left by 3 and blue right by 3.
  const uint32_t r = shift_left(red, f.red_bits + f.green_bits + f.blue_bits - 8) & f.red_mask;
  const uint32_t g = shift_left(green, f.green_bits + f.blue_bits - 8) & f.green_mask;
  // The blue term is masked as well, so a value above 255 cannot spill into green.
  const uint32_t b = shift_right(blue, 8 - f.blue_bits) & f.blue_mask;
  return static_cast<uint16_t>(r | g | b);
}

// ---- converter ----

const plat::DDPIXELFORMAT pixel_format_argb8888 = {
    sizeof(plat::DDPIXELFORMAT), plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS, 0, 32,
    0xFF0000, 0xFF00, 0xFF, 0xFF000000};
const plat::DDPIXELFORMAT pixel_format_argb1555 = {
    sizeof(plat::DDPIXELFORMAT), plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS, 0, 16,
    0x7C00, 0x3E0, 0x1F, 0x8000};

PixelFormatConverter::PixelFormatConverter() {
  // Gives the shifts defined values (all 0), so an unset converter passes ARGB through unchanged.
  set_formats(pixel_format_argb8888, pixel_format_argb8888);
}

void PixelFormatConverter::set_formats(const plat::DDPIXELFORMAT& source,
                                       const plat::DDPIXELFORMAT& destination) {
  source_format = source;
  destination_format = destination;
  // Shift that puts a channel's top bit at bit `top` (alpha 31, red 23, green 15); blue is taken
  // to start at bit 0. An empty mask has no shift.
  auto shift_for = [](uint32_t mask, int top) {
    if (mask == 0) return 0;
    // Red 0x7C00 gives 23 + 1 - 5 - 10 = 9, which takes bit 14 to bit 23. A channel above its
    // target gets a negative count, and shift_left then shifts right.
    return top + 1 - run_width(mask) - low_zero_bits(mask);
  };
  auto blue_shift = [](uint32_t mask) { return mask == 0 ? 0 : 8 - run_width(mask); };
  const plat::DDPIXELFORMAT* formats[2] = {&source_format, &destination_format};
  // Source shifts go to the even places of the array and destination shifts to the odd ones;
  // unpack and pack depend on that.
  for (int i = 0; i < 2; ++i) {
    const plat::DDPIXELFORMAT& f = *formats[i];
    shifts[0 + i] = (f.dwFlags & plat::DDPF_ALPHAPIXELS) ? shift_for(f.dwRGBAlphaBitMask, 31) : 0;
    shifts[2 + i] = shift_for(f.dwRBitMask, 23);
    shifts[4 + i] = shift_for(f.dwGBitMask, 15);
    shifts[6 + i] = blue_shift(f.dwBBitMask);
  }
}

uint32_t PixelFormatConverter::unpack(uint32_t p) const {
  const plat::DDPIXELFORMAT& f = source_format;
  // Each channel is masked before it moves, so neighbours cannot leak in. The low bits stay 0: a
  // full five-bit red of 31 becomes 248, not 255.
  uint32_t c = shift_left(p & f.dwBBitMask, shifts[6]) | shift_left(p & f.dwGBitMask, shifts[4]) |
               shift_left(p & f.dwRBitMask, shifts[2]);
  if (f.dwFlags & plat::DDPF_ALPHAPIXELS) c |= shift_left(p & f.dwRGBAlphaBitMask, shifts[0]);
  return c;
}

uint32_t PixelFormatConverter::pack(uint32_t c) const {
  const plat::DDPIXELFORMAT& f = destination_format;
  // The mask after the shift cuts off what does not fit, without rounding: red 0xFF0000 moved
  // right by 9 is 0x7F80, and 0x7C00 remains.
  uint32_t p = (shift_right(c & 0xFF, shifts[7]) & f.dwBBitMask) |
               (shift_right(c & 0xFF00, shifts[5]) & f.dwGBitMask) |
               (shift_right(c & 0xFF0000, shifts[3]) & f.dwRBitMask);
  if (f.dwFlags & plat::DDPF_ALPHAPIXELS)
    p |= shift_right(c & 0xFF000000, shifts[1]) & f.dwRGBAlphaBitMask;
  return p;
}

void PixelFormatConverter::resample(const uint16_t* source, int source_width, int source_height,
                                    int source_pitch, uint16_t* destination,
                                    int destination_width, int destination_height,
                                    int destination_pitch) const {
  if (!source || !destination || source_width <= 0 || source_height <= 0 ||
      destination_width <= 0 || destination_height <= 0)
    return;
  // Box of destination index i over a source extent: never empty (an enlargement repeats the
  // nearest source pixel), never outside the source.
  auto box = [](int size, int index, int count, int& first, int& end) {
    // Enlarging 2 pixels to 4 gives the rounded bounds 0, 0, 1, 2, 2. Index 0 would be empty and
    // is widened to pixel 0; index 3 would start at 2, past the end, and is pulled back to pixel
    // 1.
    first = box_bound(size, index, count);
    end = box_bound(size, index + 1, count);
    if (first > size - 1) first = size - 1;
    if (end > size) end = size;
    if (end <= first) end = first + 1;
  };
  uint16_t* out_row = destination;
  for (int r = 0; r < destination_height; ++r, out_row += destination_pitch) {
    int y0, y1;
    box(source_height, r, destination_height, y0, y1);
    for (int i = 0; i < destination_width; ++i) {
      int x0, x1;
      box(source_width, i, destination_width, x0, x1);
      uint32_t a = 0, red = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y) {
        const uint16_t* row = source + static_cast<ptrdiff_t>(y) * source_pitch;
        for (int x = x0; x < x1; ++x) {
          const uint32_t c = unpack(row[x]);
          a += c >> 24;
          red += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
        }
      }
      // At least 1, since box never returns an empty range. The averages round down, so from
      // 1-5-5-5 to 1-5-5-5 the alpha bit survives only when each pixel in the box has it: one
      // clear pixel takes the mean below 128.
      const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      const uint32_t c = ((a / n) << 24) | ((red / n) << 16) | ((g / n) << 8) | (b / n);
      out_row[i] = static_cast<uint16_t>(pack(c));
    }
  }
}
