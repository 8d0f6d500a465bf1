// Screenshots: "screen%0.2i.pcx" written from the screen and read back with PCXImage in both
// screen formats, the numbering (01 first, 00 after 99), the hardware path's readiness, refused
// file names, and the picture writers to a file and to memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/data/PCXImage.h"
#include "engine/display/display_fixture.h"

namespace {

using display_test::DisplayTest;
using display_test::machine_with;

uint16_t pattern(int x, int y, uint16_t all) { return uint16_t((x * 37 + y * 1000 + (x ^ y) * 3) & all); }

// Files in the current folder other than the runtime folder of the fixture.
int files_here() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) n += e.path().filename() != ".run";
  return n;
}

// Draws the pattern into the software display's back buffer and presents it.
void draw(HiScreen16& s, uint16_t all) {
  s.Begin2D();
  ASSERT_NE(s.pixels, nullptr);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) s.pixels[y * s.pixels_pitch + x] = pattern(x, y, all);
  s.End2D();
  s.Present();
}

// Reads a written screenshot back and counts the pixels that differ from the pattern.
int differences(const char* name, uint16_t all) {
  PCXImage picture;
  EXPECT_EQ(picture.load_file(name, PCXImage::kModeHeap), PCXImage::kDone) << name;
  if (!picture.pixels) return -1;
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) wrong += picture.pixels[y * 640 + x] != pattern(x, y, all);
  return wrong;
}

TEST_F(DisplayTest, ScreenshotRoundTrip) {
  for (bool use_555 : {false, true}) {
    plat::set_desktop_format_555(use_555);
    HiScreen16& s = make_display(0);
    ASSERT_TRUE(s.InitWindowed(make_window()));
    const uint16_t all = use_555 ? 0x7FFF : 0xFFFF;
    draw(s, all);
    EXPECT_EQ(s.next_screenshot_number(), 1);
    ASSERT_TRUE(s.SaveScreenshot());
    EXPECT_TRUE(std::filesystem::exists("screen01.pcx"));
    EXPECT_EQ(differences("screen01.pcx", all), 0);
    ASSERT_TRUE(s.SaveScreenshot());
    EXPECT_TRUE(std::filesystem::exists("screen02.pcx"));
    EXPECT_EQ(s.nest_2d, 0);
    EXPECT_EQ(s.pixels, nullptr);
    ASSERT_TRUE(s.SaveScreenAsPcx("end.pcx"));
    EXPECT_EQ(differences("end.pcx", all), 0);
    display.reset();
    plat::reset_window_system();
    std::filesystem::remove("screen01.pcx");
    std::filesystem::remove("screen02.pcx");
  }
}

TEST_F(DisplayTest, ScreenshotNumbers) {
  struct Case {
    int earlier;  // screenshots taken before the display had surfaces (nothing written)
    const char* name;
  };
  for (const Case& c : {Case{10, "screen11.pcx"}, Case{99, "screen00.pcx"}}) {
    HiScreen16& s = make_display(0);
    for (int i = 0; i < c.earlier; ++i) EXPECT_FALSE(s.SaveScreenshot());
    EXPECT_EQ(files_here(), 0);
    ASSERT_TRUE(s.InitWindowed(make_window()));
    draw(s, 0xFFFF);
    ASSERT_TRUE(s.SaveScreenshot());
    EXPECT_TRUE(std::filesystem::exists(c.name)) << c.name;
    EXPECT_EQ(differences(c.name, 0xFFFF), 0);
    EXPECT_EQ(s.next_screenshot_number(), c.earlier == 99 ? 1 : 12);
    display.reset();
    plat::reset_window_system();
    std::filesystem::remove(c.name);
  }
}

TEST_F(DisplayTest, HardwareScreenshotNeedsTheReadyDisplay) {
  install_machine(machine_with({true, true, true, true}));
  HiScreen16& s = make_display(1, 0);
  ASSERT_TRUE(s.InitFullscreen(make_window()));
  s.hw_ready = 0;
  EXPECT_FALSE(s.SaveScreenshot());
  EXPECT_FALSE(std::filesystem::exists("screen01.pcx"));
  s.hw_ready = 1;
  s.Begin3D();  // the renderer clears its back buffer to black
  s.End3D();
  ASSERT_TRUE(s.SaveScreenshot());
  PCXImage picture;
  ASSERT_EQ(picture.load_file("screen02.pcx", PCXImage::kModeHeap), PCXImage::kDone);
  EXPECT_EQ(std::count(picture.pixels, picture.pixels + 640 * 480, 0), 640 * 480);
  // The back buffer was unlocked again.
  uint16_t* p = nullptr;
  int pitch = 0;
  EXPECT_TRUE(s.LockBackBuffer(&p, &pitch));
  s.UnlockBackBuffer();
}

TEST_F(DisplayTest, RefusedScreenshotFileWritesNothing) {
  HiScreen16& s = make_display(0);
  ASSERT_TRUE(s.InitWindowed(make_window()));
  draw(s, 0xFFFF);
  EXPECT_FALSE(s.SaveScreenAsPcx("missing\\folder\\end.pcx"));
  EXPECT_FALSE(s.SaveScreenAsPcx("..\\end.pcx"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(s.nest_2d, 0);
  EXPECT_EQ(files_here(), 0);
}

TEST_F(DisplayTest, PictureWriters) {
  HiScreen16& s = make_display(0);
  const uint16_t pic[8] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0841, 0x8410, 0x1234};
  ASSERT_TRUE(s.SavePixelsAsPcx("view.pcx", pic, 4, 2));
  PCXImage picture;
  ASSERT_EQ(picture.load_file("view.pcx", PCXImage::kModeHeap), PCXImage::kDone);
  EXPECT_TRUE(std::equal(pic, pic + 8, picture.pixels));

  std::vector<uint8_t> out(2000);
  const size_t n = s.EncodePcxToMemory(pic, 4, 2, out.data(), out.size());
  ASSERT_GT(n, 128u);
  PCXImage memory;
  ASSERT_EQ(memory.load_memory(out.data(), n, PCXImage::kModeHeap), PCXImage::kDone);
  EXPECT_TRUE(std::equal(pic, pic + 8, memory.pixels));
  EXPECT_EQ(s.EncodePcxToMemory(pic, 4, 2, out.data(), 100), 0u);  // no room: nothing
}

}  // namespace
