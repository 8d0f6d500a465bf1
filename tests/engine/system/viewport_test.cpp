/*
 * Checks how a viewport derives its size, centre and clip box from inclusive corners and a 16.16
 * horizon fraction, using a fresh CViewport for each case.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/system/Viewport.h"

namespace {

TEST(Viewport, StartsAsTheWholeScreen) {
  CViewport v;
  EXPECT_EQ(v.x1, 0);
  EXPECT_EQ(v.y1, 0);
  EXPECT_EQ(v.x2, 639);
  EXPECT_EQ(v.y2, 479);
  EXPECT_EQ(v.clip_x2, 639);
  EXPECT_EQ(v.clip_y2, 479);
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 480);
  EXPECT_EQ(v.centre_x, 319);
  EXPECT_EQ(v.centre_y, 239);
  EXPECT_EQ(v.horizon, 0x8000);
}

TEST(Viewport, CentreAndHorizonPerPath) {
  // The software centre_y fits y2 - (height * horizon >> 16): 344 * 36044 >> 16 is 189, and 351 -
  // 189 = 162. The hardware row ignores the horizon and expects the midpoint, (8 + 351) / 2 = 179.
  struct { bool hardware; int32_t x1, y1, x2, y2, horizon, cx, cy; } cases[] = {
      {false, 8, 8, 468, 351, 36044, 238, 162},
      {true, 8, 8, 468, 351, 36044, 238, 179},
      {false, 468, 351, 8, 8, 36044, 238, 162},  // corners given reversed
      {false, 0, 0, 639, 479, 0x8000, 319, 239},
      {false, 0, 0, 639, 479, 0, 319, 479},
  };
  for (auto c : cases) {
    CViewport v;
    v.hardware_path = c.hardware;
    v.set_horizon(c.horizon);
    v.set_rect(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(v.x1, std::min(c.x1, c.x2));
    EXPECT_EQ(v.y2, std::max(c.y1, c.y2));
    EXPECT_EQ(v.width, v.x2 - v.x1 + 1);
    EXPECT_EQ(v.height, v.y2 - v.y1 + 1);
    EXPECT_EQ(v.centre_x, c.cx);
    EXPECT_EQ(v.centre_y, c.cy);
    EXPECT_EQ(v.clip_x1, v.x1);
    EXPECT_EQ(v.clip_y1, v.y1);
    EXPECT_EQ(v.clip_x2, v.x2);
    EXPECT_EQ(v.clip_y2, v.y2);
  }
}

TEST(Viewport, SetHorizonKeepsTheRectangle) {
  CViewport v;
  v.set_rect(8, 8, 468, 351);
  // Set after the rectangle here, before it in the table above; both orders must give 162.
  v.set_horizon(36044);
  EXPECT_EQ(v.x2, 468);
  EXPECT_EQ(v.centre_y, 162);
  EXPECT_EQ(v.horizon, 36044);
}

TEST(Viewport, ClipIsTheIntersection) {
  CViewport v;
  v.set_rect(8, 8, 468, 351);
  v.set_clip(0, 100, 300, 1000);
  EXPECT_EQ(v.clip_x1, 8);
  EXPECT_EQ(v.clip_y1, 100);
  EXPECT_EQ(v.clip_x2, 300);
  EXPECT_EQ(v.clip_y2, 351);
}

TEST(Viewport, ExtremeCornersDoNotOverflow) {
  CViewport v;
  v.set_rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  // The corners sum to -1, and halving must round down: truncating division would give 0.
  EXPECT_EQ(v.centre_x, -1);
}

}  // namespace
