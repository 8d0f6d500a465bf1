// Pixel formats: the screen format and rgb_to_pixel16 in 5-6-5 and 5-5-5, the two fixed ARGB
// conversions, the converter's shifts, unpack and pack, and the box-filter resampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/data/PCXImage.h"
#include "engine/display/PixelFormat.h"

namespace {

class PixelFormatTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_screen_pixel_format(); }
};

TEST_F(PixelFormatTest, DefaultsTo565) {
  reset_screen_pixel_format();
  const ScreenPixelFormat& f = screen_pixel_format();
  EXPECT_EQ(f.red_mask, 0xF800u);
  EXPECT_EQ(f.green_bits, 6);
  EXPECT_EQ(f.red_shift, 11);
  EXPECT_EQ(f.green_shift, 5);
  EXPECT_EQ(f.blue_shift, 0);
}

TEST_F(PixelFormatTest, RgbToPixel16) {
  struct Case {
    bool use_555;
    uint32_t r, g, b;
    uint16_t want;
  };
  const Case cases[] = {
      {false, 255, 255, 255, 0xFFFF}, {false, 8, 4, 8, 0x0821}, {false, 255, 0, 0, 0xF800},
      {false, 0, 255, 0, 0x07E0},     {false, 0, 0, 255, 0x001F}, {false, 7, 3, 7, 0x0000},
      {true, 255, 255, 255, 0x7FFF},  {true, 255, 0, 0, 0x7C00},  {true, 0, 255, 0, 0x03E0},
      {true, 8, 8, 8, 0x0421},
      // Values above 255 never spill into a neighbouring channel.
      {false, 0, 0, 0x1FF, 0x001F},   {false, 0x100, 0x100, 0, 0x0000},
  };
  for (const Case& c : cases) {
    if (c.use_555)
      ASSERT_TRUE(set_screen_pixel_format(0x7C00, 0x3E0, 0x1F));
    else
      reset_screen_pixel_format();
    EXPECT_EQ(rgb_to_pixel16(c.r, c.g, c.b), c.want) << c.use_555 << " " << c.r << "," << c.g << "," << c.b;
  }
}

TEST_F(PixelFormatTest, SettingTheFormatReachesPictures) {
  ASSERT_TRUE(set_screen_pixel_format(0x7C00, 0x3E0, 0x1F));
  EXPECT_EQ(screen_pixel_format().green_bits, 5);
  EXPECT_EQ(PCXImage::pixel_layout().green_mask, 0x3E0);
  reset_screen_pixel_format();
  EXPECT_EQ(PCXImage::pixel_layout().green_mask, 0x7E0);
}

TEST_F(PixelFormatTest, RefusesFormatsItCannotServe) {
  struct Case {
    uint32_t r, g, b;
  };
  const Case bad[] = {
      {0, 0x7E0, 0x1F},            // empty mask
      {0xF800, 0x7E0, 0x3E},       // blue not at bit 0
      {0xF800, 0x5E0, 0x1F},       // green not one run
      {0x1F, 0x7E0, 0xF800},       // red below blue
      {0xF800, 0xFE0, 0x1F},       // overlap
      {0xFF0000, 0xFF00, 0xFF},    // outside 16 bits
      {0x7F80, 0x70, 0xF},         // green and blue under 8 bits together
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(set_screen_pixel_format(c.r, c.g, c.b)) << std::hex << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(screen_pixel_format().red_mask, 0xF800u);
  }
}

TEST(ArgbConversions, FixedFormats) {
  EXPECT_EQ(argb_to_1555(0x80FF0000), 0xFC00);
  EXPECT_EQ(argb_to_1555(0x7FFF0000), 0x7C00);
  EXPECT_EQ(argb_to_1555(0xFFFFFFFF), 0xFFFF);
  EXPECT_EQ(argb_to_1555(0x0000FF00), 0x03E0);
  EXPECT_EQ(argb_to_565(0xFFFFFFFF), 0xFFFF);
  EXPECT_EQ(argb_to_565(0x00FF0000), 0xF800);
  EXPECT_EQ(argb_to_565(0x0000FF00), 0x07E0);
  EXPECT_EQ(argb_to_565(0x00080408), 0x0821);
}

plat::DDPIXELFORMAT rgb565_format() {
  return {sizeof(plat::DDPIXELFORMAT), plat::DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
}

TEST(PixelFormatConverter, ShiftsUnpackAndPack) {
  PixelFormatConverter c;
  // Identity on 8-8-8-8.
  EXPECT_EQ(c.unpack(0x12345678), 0x12345678u);
  EXPECT_EQ(c.pack(0x12345678), 0x12345678u);

  c.set_formats(pixel_format_argb1555, rgb565_format());
  const int32_t want[8] = {16, 0, 9, 8, 6, 5, 3, 3};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.shifts[i], want[i]) << i;
  EXPECT_EQ(c.unpack(0x8000), 0x80000000u);  // the alpha bit unpacks to 128
  EXPECT_EQ(c.unpack(0x7FFF), 0x00F8F8F8u);
  EXPECT_EQ(c.pack(0xFFFFFFFF), 0xFFFFu);    // no alpha in 5-6-5
  EXPECT_EQ(c.pack(0x00F8F8F8), 0xFFDFu);

  c.set_formats(rgb565_format(), pixel_format_argb1555);
  EXPECT_EQ(c.unpack(0xFFFF), 0x00F8FCF8u);  // no source alpha: alpha byte 0
  EXPECT_EQ(c.pack(0x80F8FCF8), 0xFFFFu);
  EXPECT_EQ(c.pack(0x7FF8FCF8), 0x7FFFu);
}

TEST(PixelFormatConverter, ResampleAveragesBoxes) {
  PixelFormatConverter c;
  c.set_formats(pixel_format_argb1555, pixel_format_argb1555);
  // 2x2 to 1x1: channels average; the alpha bit survives only when all four have it.
  struct Case {
    uint16_t p[4];
    uint16_t want;
  };
  const Case cases[] = {
      {{0x8000 | 0x7C00, 0x8000 | 0x7C00, 0x8000, 0x8000}, 0x8000 | (15 << 10)},
      {{0x8000 | 0x1F, 0x8000 | 0x1F, 0x8000 | 0x1F, 0x001F}, 0x001F},
      {{0x03E0, 0x0000, 0x0000, 0x0000}, 0x0000 | (7 << 5)},
  };
  for (const Case& k : cases) {
    uint16_t out = 0xDEAD;
    c.resample(k.p, 2, 2, 2, &out, 1, 1, 1);
    EXPECT_EQ(out, k.want);
  }
}

TEST(PixelFormatConverter, ResampleBoxesFollowTheRoundingRule) {
  PixelFormatConverter c;
  c.set_formats(pixel_format_argb1555, pixel_format_argb1555);
  // One row of 128 pixels whose blue value is the column (0..31 repeating is enough to count):
  // use pixels equal to 31 at one column only and see which destination column picks it up.
  const int sw = 128, dw = 42;
  std::vector<int> spans;
  for (int i = 0; i < dw; ++i) {
    const int first = int(std::lrintf(float(sw) * float(i) / float(dw)));
    const int end = int(std::lrintf(float(sw) * float(i + 1) / float(dw)));
    spans.push_back(end - first);
    ASSERT_TRUE(end - first == 3 || end - first == 4) << i;
    // A box of all 31 blue except its first pixel 0: average = 31 * (n-1) / n.
    std::vector<uint16_t> src(sw, 0x1F);
    src[first] = 0;
    std::vector<uint16_t> out(dw, 0);
    c.resample(src.data(), sw, 1, sw, out.data(), dw, 1, dw);
    const int n = end - first;
    EXPECT_EQ(out[i] & 0x1F, (248 * (n - 1) / n) >> 3) << i;
  }
  EXPECT_NE(std::count(spans.begin(), spans.end(), 4), 0);
}

TEST(PixelFormatConverter, ResampleUpscalesAndIgnoresEmptySizes) {
  PixelFormatConverter c;
  c.set_formats(pixel_format_argb1555, pixel_format_argb1555);
  const uint16_t src[2] = {0x001F, 0x7C00};
  uint16_t out[5] = {1, 1, 1, 1, 1};
  c.resample(src, 2, 1, 2, out, 4, 1, 4);  // boxes would be empty: each takes one pixel
  EXPECT_EQ(out[0], 0x001F);
  EXPECT_EQ(out[3], 0x7C00);
  EXPECT_EQ(out[4], 1);
  c.resample(src, 2, 1, 2, out, 0, 1, 0);
  c.resample(src, 0, 1, 0, out, 1, 1, 1);
  EXPECT_EQ(out[0], 0x001F);
}

}  // namespace
