// Pixel formats and colour conversion shared by the whole program.
//
// Owned by the display layer. The display (HiScreen16) reads the primary surface's 16-bit format
// after every mode set and publishes it here with set_screen_pixel_format; until then the screen
// format is 5-6-5. Every colour built at run time goes through rgb_to_pixel16 (interface, texts,
// minimap, card game, screens); texture archives, palettes, fonts and sprites read the channel
// bit counts, masks and shifts of the current screen format from screen_pixel_format().
// Hardware textures always use ARGB 1-5-5-5; PixelFormatConverter converts between DirectDraw
// pixel formats and resamples 16-bit pictures with a box filter (mip levels).
#pragma once
#include <cstdint>
#include "engine/data/PCXImage.h"
#include "plat/surface.h"

// The screen's 16-bit format. Blue occupies the lowest bits, green the middle, red the top.
struct ScreenPixelFormat {
  uint32_t red_mask, green_mask, blue_mask;
  int red_bits, green_bits, blue_bits;      // set bits among the low 16 bits of each mask
  int red_shift, green_shift, blue_shift;   // position of each channel's lowest bit

  PixelLayout16 layout() const {
    return {red_bits, green_bits, blue_bits, static_cast<uint16_t>(red_mask),
            static_cast<uint16_t>(green_mask), static_cast<uint16_t>(blue_mask)};
  }
};

// The current screen format (5-6-5 until the display sets its mode).
const ScreenPixelFormat& screen_pixel_format();

// Works out bit counts and shifts from three masks. False (and `out` untouched) when a mask is
// empty, not one run of bits, outside the low 16 bits, or the channels are not blue-green-red
// from the bottom with 1-8 bits each.
bool make_screen_pixel_format(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                              ScreenPixelFormat* out);

// The display publishes its format (also the layout PCXImage converts pictures to). False, and
// nothing changes, for a format make_screen_pixel_format refuses.
bool set_screen_pixel_format(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);
// Back to 5-6-5 (display shutdown, tests).
void reset_screen_pixel_format();

// 8-bit red, green and blue (taken as 16-bit values) to a pixel in the screen format.
uint16_t rgb_to_pixel16(uint32_t red, uint32_t green, uint32_t blue);

// 32-bit ARGB (0xAARRGGBB) to 1-5-5-5 (alpha bit = top bit of the alpha byte) and to 5-6-5.
constexpr uint16_t argb_to_1555(uint32_t c) {
  return static_cast<uint16_t>(((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F) |
                               ((c >> 16) & 0x8000));
}
constexpr uint16_t argb_to_565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F));
}

// The two constant formats: ARGB 8-8-8-8 (32 bits) and ARGB 1-5-5-5 (16 bits).
extern const plat::DDPIXELFORMAT pixel_format_argb8888;
extern const plat::DDPIXELFORMAT pixel_format_argb1555;

// Converts pixels between two DirectDraw pixel formats through 32-bit ARGB.
class PixelFormatConverter {
 public:
  PixelFormatConverter();  // both formats ARGB 8-8-8-8

  // Copies both formats and works out the channel shifts.
  void set_formats(const plat::DDPIXELFORMAT& source, const plat::DDPIXELFORMAT& destination);
  // A pixel in the source format to ARGB (low bits of widened channels 0; alpha 0 without
  // source alpha).
  uint32_t unpack(uint32_t pixel) const;
  // ARGB to a pixel in the destination format.
  uint32_t pack(uint32_t argb) const;
  // Box-filter resampling of 16-bit pixels, source format to destination format; pitches in
  // pixels. Sizes of 0 or less do nothing.
  void resample(const uint16_t* source, int source_width, int source_height, int source_pitch,
                uint16_t* destination, int destination_width, int destination_height,
                int destination_pitch) const;

  plat::DDPIXELFORMAT source_format;
  plat::DDPIXELFORMAT destination_format;
  // Channel shifts: source alpha, destination alpha, source red, destination red, source green,
  // destination green, source blue, destination blue. Source shifts are left shifts, destination
  // shifts right shifts (a negative value shifts the other way).
  int32_t shifts[8];
};
static_assert(sizeof(plat::DDPIXELFORMAT) == 32);
