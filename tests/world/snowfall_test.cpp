// The snowfall overlay: the pixel counts of the three flake sizes and their steps, no snow unless
// the kind is 1, a flake reaching the bottom restarting on the top row, shifts wrapping at the
// edges, the scatter, and flakes cut to the view rectangle whatever the view and the shifts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/display/Screen16.h"
#include "engine/system/Viewport.h"
#include "game/GameLoop.h"
#include "plat/random.h"
#include "world/Snowfall.h"
#include "world/world_fixture.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF;

class SnowfallTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    plat::crt_srand(1);
    frame.assign(640 * 480, 0);
    screen.pixels = frame.data();
    screen.pixels_pitch = 640;
    snowfall = CSnowfall{};
  }
  void TearDown() override {
    screen.pixels = nullptr;
    screen.pixels_pitch = 0;
    snowfall = CSnowfall{};
    view_settings = ViewSettings{};
    WorldTest::TearDown();
  }

  // The view in use and the viewport, as the view set-up leaves them.
  static void set_view(int l, int t, int r, int b) {
    view_settings = {l, t, r, b};
    viewport.set_rect(l, t, r, b);
  }

  int white_count() const { return int(std::count(frame.begin(), frame.end(), kWhite)); }
  bool white_outside(int l, int t, int r, int b) const {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (frame[size_t(y) * 640 + size_t(x)] == kWhite && (x < l || x > r || y < t || y > b)) return true;
    return false;
  }

  std::vector<uint16_t> frame;
};

TEST_F(SnowfallTest, EachSizeDrawsItsPixelsAndStepsInItsRanges) {
  set_view(0, 0, 639, 479);
  // A grid far enough apart that no two flakes meet after one step.
  for (int i = 0; i < CSnowfall::kFlakes; ++i)
    snowfall.flakes[i] = {int16_t(10 + 15 * (i % 40)), int16_t(10 + 18 * (i / 40))};
  const CSnowfall before = snowfall;
  snowfall.kind = 1;
  snowfall.update();
  EXPECT_EQ(white_count(), 700 * 1 + 250 * 4 + 50 * 16);
  struct Size {
    int first, end, side, dx_min, dx_max, dy_min, dy_max;
  };
  const Size sizes[] = {{0, 700, 1, 1, 3, 1, 2}, {700, 950, 2, -3, 1, 4, 4}, {950, 1000, 4, -5, 5, 8, 8}};
  for (const Size& s : sizes)
    for (int i = s.first; i < s.end; ++i) {
      const Snowflake a = before.flakes[i], b = snowfall.flakes[i];
      ASSERT_GE(b.x - a.x, s.dx_min) << i;
      ASSERT_LE(b.x - a.x, s.dx_max) << i;
      ASSERT_GE(b.y - a.y, s.dy_min) << i;
      ASSERT_LE(b.y - a.y, s.dy_max) << i;
      for (int y = 0; y < s.side; ++y)
        for (int x = 0; x < s.side; ++x) ASSERT_EQ(frame[size_t(b.y + y) * 640 + size_t(b.x + x)], kWhite) << i;
    }
}

TEST_F(SnowfallTest, NoSnowUnlessTheKindIsOne) {
  set_view(8, 8, 468, 351);
  snowfall.reset();
  for (int32_t kind : {0, 2, -1}) {
    snowfall.kind = kind;
    const CSnowfall before = snowfall;
    snowfall.update();
    EXPECT_EQ(snowfall.shift(10), 0);
    EXPECT_EQ(std::memcmp(snowfall.flakes, before.flakes, sizeof before.flakes), 0) << kind;
    EXPECT_EQ(white_count(), 0) << kind;
  }
}

TEST_F(SnowfallTest, SinglePixelReachingTheBottomRestartsOnTheTopRow) {
  set_view(8, 8, 468, 351);
  snowfall.reset();
  snowfall.kind = 1;
  for (int i = 0; i < 20; ++i) snowfall.flakes[i] = {int16_t(100 + i), 350};
  snowfall.update();
  for (int i = 0; i < 20; ++i) {
    const Snowflake f = snowfall.flakes[i];
    EXPECT_EQ(f.y, 8) << i;
    EXPECT_GE(f.x, 8) << i;
    EXPECT_LE(f.x, 8 + 460 - 3) << i;
    EXPECT_EQ(frame[size_t(f.y) * 640 + size_t(f.x)], kWhite) << i;
  }
}

TEST_F(SnowfallTest, ShiftsWrapAtTheEdges) {
  set_view(8, 8, 468, 351);  // L 8, R 468: width 460
  snowfall.kind = 1;
  struct Case {
    int16_t x, delta, expected;
  };
  const Case cases[] = {
      {462, 10, 16},   // past R - 4: back by the width less 4
      {200, 10, 210},  {463, -10, 453},
      {12, -10, 462},  // left of L: forward by the width
      {8, 0, 8},       {465, 0, 9},
  };
  for (const Case& c : cases) {
    snowfall.flakes[0].x = c.x;
    EXPECT_EQ(snowfall.shift(c.delta), 1);
    EXPECT_EQ(snowfall.flakes[0].x, c.expected) << c.x << " " << c.delta;
  }
  // Repeated +10 shifts bring every flake round again, never beyond the right edge.
  snowfall.reset();
  bool wrapped = false;
  for (int n = 0; n < 60; ++n) {
    const CSnowfall before = snowfall;
    snowfall.shift(10);
    for (int i = 0; i < CSnowfall::kFlakes; ++i) {
      ASSERT_GE(snowfall.flakes[i].x, 8);
      ASSERT_LT(snowfall.flakes[i].x, 468 - 4);
      wrapped = wrapped || snowfall.flakes[i].x < before.flakes[i].x;
    }
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(SnowfallTest, ScatterFillsTheView) {
  set_view(8, 8, 468, 351);
  snowfall.reset();
  int16_t min_x = 32767, max_x = -32768, min_y = 32767, max_y = -32768;
  for (const Snowflake& f : snowfall.flakes) {
    min_x = std::min(min_x, f.x), max_x = std::max(max_x, f.x);
    min_y = std::min(min_y, f.y), max_y = std::max(max_y, f.y);
  }
  EXPECT_GE(min_x, 8);
  EXPECT_LE(max_x, 8 + 455);
  EXPECT_GE(min_y, 8);
  EXPECT_LE(max_y, 8 + 338);
  EXPECT_GT(max_x - min_x, 400);
  EXPECT_GT(max_y - min_y, 300);
}

TEST_F(SnowfallTest, FlakesStayInsideTheView) {
  struct View {
    int l, t, r, b;
  };
  // The default view, one at the screen's right edge, a narrow one, one too small for the steps,
  // and corners beyond the screen.
  const View views[] = {{8, 8, 468, 351}, {500, 300, 639, 479}, {100, 50, 180, 120}, {10, 10, 13, 12},
                        {-100, -100, 2000, 2000}};
  const int16_t shifts[] = {10, -10, 300, -300, 32767, -32768, 0};
  for (const View& v : views) {
    set_view(v.l, v.t, v.r, v.b);
    snowfall.reset();
    snowfall.kind = 1;
    const int l = std::max(v.l, 0), t = std::max(v.t, 0), r = std::min(v.r, 639), b = std::min(v.b, 479);
    for (int n = 0; n < 120; ++n) {
      std::fill(frame.begin(), frame.end(), 0);
      snowfall.shift(shifts[n % 7]);
      snowfall.update();
      ASSERT_FALSE(white_outside(l, t, r, b)) << v.l << "," << v.t << " frame " << n;
    }
    EXPECT_GT(white_count(), 0) << v.l;
  }
}

}  // namespace
