// The display end to end: a small program loop draws through HiScreen16 and presents; a
// scripted run (the platform's script driver on its virtual clock) writes a PPM shot that must
// equal what was drawn; and the same display presents through the SDL2 backend (SDL's dummy
// video driver when no display is set, a real window under X).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "engine/display/display_fixture.h"
#include "engine/display/screen16blt.h"

namespace {

using display_test::DisplayTest;

// Frame n of the program: a gradient that moves with n, a box and a line.
void draw_frame(HiScreen16& s, int n) {
  s.Begin3D();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) s.pixels[y * s.pixels_pitch + x] = uint16_t((x + n * 8) * 3 + y * 0x40);
  s.End3D();
  s.Begin2D();
  s.FillRect(100 + n, 50, 40, 30, 0xF800);
  s.SetLineClip(0, 0, 639, 479);
  s.DrawLine(0, 479, 639, 0, 0xFFFF);
  s.End2D();
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(DisplayTest, ScriptedRunShotEqualsTheDrawnFrame) {
  const std::string shot = (dir_ / "shot.ppm").string();
  plat::ScriptParseResult parsed = plat::parse_script("wait 3\nshot " + shot + "\nwait 2\n");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  HiScreen16& s = make_display(0);
  plat::HWND w = make_window();
  ASSERT_TRUE(s.InitWindowed(w));
  plat::start_scripted_run(std::make_unique<plat::ScriptRunner>(parsed.commands), true);
  const uint64_t first = plat::presented_frame_count();
  std::map<uint64_t, plat::Frame> frames;
  bool quit = false;
  for (int n = 0; n < 100 && !quit; ++n) {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      if (m.message == plat::WM_QUIT) {
        quit = true;
        break;
      }
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    }
    if (quit) break;
    draw_frame(s, n);
    ASSERT_EQ(s.Present(), 1);
    plat::Frame f;
    ASSERT_TRUE(plat::last_presented_frame(&f));
    frames[plat::presented_frame_count()] = f;
    // What was presented is what was drawn.
    if (n == 0) {
      EXPECT_EQ(f.pixels[size_t(60) * 640 + 120], 0xF800);
      EXPECT_EQ(f.pixels[size_t(479) * 640 + 0], 0xFFFF);
      EXPECT_EQ(f.pixels[size_t(200) * 640 + 300], uint16_t(300 * 3 + 200 * 0x40));
    }
  }
  EXPECT_TRUE(quit);  // the script's end closed the window
  ASSERT_NE(plat::scripted_run(), nullptr);
  EXPECT_TRUE(plat::scripted_run()->finished());
  EXPECT_TRUE(plat::scripted_run()->failed_shots().empty());

  const std::vector<uint8_t> ppm = read_bytes(shot);
  const std::string header = "P6\n640 480\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3);
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + long(header.size())), header);
  ASSERT_TRUE(frames.count(first + 3));
  const std::vector<uint8_t> rgb = plat::frame_to_rgb(frames[first + 3]);
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), ppm.begin() + long(header.size())));
  // The frames differ, so the shot is that very frame.
  const std::vector<uint8_t> other = plat::frame_to_rgb(frames[first + 2]);
  EXPECT_FALSE(std::equal(other.begin(), other.end(), ppm.begin() + long(header.size())));
}

class SdlDisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ORV_SCALE", "1", 1);
    auto b = plat::make_sdl_backend();
    if (!b) GTEST_SKIP() << "the SDL2 backend is not available";
    plat::set_backend(std::move(b));
    plat::reset_window_system();
  }
  void TearDown() override {
    display.reset();
    plat::reset_window_system();
    plat::set_backend(plat::make_headless_backend());
    unsetenv("ORV_SCALE");
    DisplayTest::TearDown();
  }
};

TEST_F(SdlDisplayTest, TheWindowShowsWhatWasDrawn) {
  HiScreen16& s = make_display(0);
  ASSERT_TRUE(s.InitWindowed(make_window()));
  for (int n = 0; n < 3; ++n) {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
    draw_frame(s, n);
    ASSERT_EQ(s.Present(), 1);
  }
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::backend().read_screen(&rgb, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  plat::Frame f;
  ASSERT_TRUE(plat::last_presented_frame(&f));
  EXPECT_EQ(rgb, plat::frame_to_rgb(f));
  auto px = [&](int x, int y) { return &rgb[(size_t(y) * 640 + x) * 3]; };
  EXPECT_EQ(px(125, 60)[0], 255);  // the red box of frame 2
  EXPECT_EQ(px(125, 60)[1], 0);
  EXPECT_EQ(px(0, 479)[1], 255);   // the white line
}

}  // namespace
