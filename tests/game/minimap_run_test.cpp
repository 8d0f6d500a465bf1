// The whole program draws the minimap: in the generated level "d01" the walls the party has seen,
// shaded by height, with the party's arrow in the middle; on the outdoor map "out01" the overview
// picture under the party, moving with it. New Game, a look, a walk forward, the zoom-in button;
// the same script gives the same frames twice.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/ini.h"
#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

// The minimap's rectangle and middle on the screen.
constexpr int kLeft = 488, kTop = 16, kRight = 625, kBottom = 133;
constexpr int kCx = 556, kCy = 74;

struct Rgb {
  int r, g, b;
};

Rgb pixel(const std::vector<uint8_t>& f, int x, int y) {
  const uint8_t* p = &f[15 + (size_t(y) * 640 + size_t(x)) * 3];
  return {p[0], p[1], p[2]};
}

class MinimapRunTest : public orv_run::OrvRunTest {
 protected:
  // New Game, then: the view at the start, a walk forward, the minimap zoomed in once.
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    return orv_run::new_game_steps() + "wait 60\n" + shot("start.ppm") +
           "keydown UP\nwait 80\nkeyup UP\nwait 4\n" + shot("walk.ppm") + "move 519 140\nwait 2\nclick 519 140\nwait 6\n" +
           shot("zoom.ppm") + "quit\n";
  }

  void run_twice() {
    ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
    ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
    ASSERT_TRUE(same_shots_twice(kShots, "ORV_MINIMAP_SHOTS"));
  }

  // The party's arrow (light yellow and white) about the middle.
  static int arrow_pixels(const std::vector<uint8_t>& f) {
    int n = 0;
    for (int y = kCy - 3; y <= kCy + 3; ++y)
      for (int x = kCx - 3; x <= kCx + 3; ++x) {
        const Rgb c = pixel(f, x, y);
        if (c.r > 240 && c.g > 220 && c.b > 100) ++n;
      }
    return n;
  }

  static constexpr std::array<const char*, 3> kShots = {"start.ppm", "walk.ppm", "zoom.ppm"};
};

// Indoors: on the minimap's dark blue ground, the grey lines of the walls in view (and marked
// seen), brighter at the party's height; the arrow in the middle. Zooming in spreads the lines.
TEST_F(MinimapRunTest, IndoorsTheSeenWallsAroundThePartysArrowTwiceAlike) {
  run_twice();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> start = read_bytes(root_ / "a_start.ppm");
  const std::vector<uint8_t> walk = read_bytes(root_ / "a_walk.ppm");
  const std::vector<uint8_t> zoom = read_bytes(root_ / "a_zoom.ppm");
  auto count = [](const std::vector<uint8_t>& f, auto test) {
    int n = 0;
    for (int y = kTop; y < kBottom; ++y)
      for (int x = kLeft; x < kRight; ++x)
        if (test(pixel(f, x, y))) ++n;
    return n;
  };
  const auto ground = [](Rgb c) { return c.r == 0 && c.g == 0 && c.b > 100 && c.b < 140; };
  const auto wall = [](Rgb c) { return std::abs(c.r - c.g) <= 8 && std::abs(c.g - c.b) <= 8 && c.r >= 90 && c.r <= 215; };
  for (const auto* f : {&start, &walk, &zoom}) {
    EXPECT_GT(count(*f, ground), 4000);
    EXPECT_GE(arrow_pixels(*f), 7);
  }
  EXPECT_GT(count(start, wall), 60);
  EXPECT_GT(count(walk, wall), count(start, wall) * 3 / 4) << "walls seen stay drawn (the lines shift and cut)";
  EXPECT_GT(orv_run::differing_pixels(start, walk, kLeft, kTop, kRight, kBottom), 40u) << "the lines move under the party";
  EXPECT_GT(orv_run::differing_pixels(walk, zoom, kLeft, kTop, kRight, kBottom), 40u) << "zoomed in";
  // Outside the rectangle's right the minimap leaves the frame alone.
  EXPECT_EQ(orv_run::differing_pixels(walk, zoom, 626, kTop, 640, kBottom), 0u);
}

// Outdoors: the overview picture fills the minimap and slides as the party walks; the arrow stays
// in the middle.
TEST_F(MinimapRunTest, OutdoorsTheOverviewUnderThePartyTwiceAlike) {
  std::ofstream(game_ / "teq.ini", std::ios::binary) << datagen::make_default_ini("out01.odm");
  run_twice();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> start = read_bytes(root_ / "a_start.ppm");
  const std::vector<uint8_t> walk = read_bytes(root_ / "a_walk.ppm");
  const std::vector<uint8_t> zoom = read_bytes(root_ / "a_zoom.ppm");
  auto coloured = [](const std::vector<uint8_t>& f) {
    int n = 0;
    for (int y = kTop + 20; y < kBottom - 20; ++y)
      for (int x = kLeft + 20; x < kRight - 20; ++x) {
        const Rgb c = pixel(f, x, y);
        if (c.r + c.g + c.b > 60) ++n;
      }
    return n;
  };
  const int inner = (kRight - kLeft - 40) * (kBottom - kTop - 40);
  for (const auto* f : {&start, &walk, &zoom}) {
    EXPECT_GT(coloured(*f), inner * 9 / 10);
    EXPECT_GE(arrow_pixels(*f), 7);
  }
  EXPECT_GT(orv_run::differing_pixels(start, walk, kLeft, kTop, kRight, kBottom), 200u) << "the picture slides";
  EXPECT_GT(orv_run::differing_pixels(walk, zoom, kLeft, kTop, kRight, kBottom), 200u) << "zoomed in";
}

}  // namespace
