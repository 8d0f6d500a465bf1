// The mobile and stationary light stacks: capacity, the stored fields and the derived ones.
#include <gtest/gtest.h>

#include "world/MobileLightStack.h"
#include "world/StationaryLightStack.h"

// Fills the stacks through add() and reads the entries back by index. The first test drives both
// to their limit of 400, where add() returns false, then clears them; the second covers values the
// mobile stack narrows or derives. Mobile add() takes a sector before the radius, stationary add()
// does not.
TEST(LightStackTest, The401stLightIsDroppedAndTheFirst400Stay) {
  MobileLightStack mobile;
  StationaryLightStack stationary;
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(mobile.add(i, 2 * i, 3, 1, 100, 1, 2, 3, 5));
    ASSERT_TRUE(stationary.add(i, 2 * i, 3, 100, 1, 2, 3, 5));
  }
  EXPECT_FALSE(mobile.add(9, 9, 9, 1, 100, 1, 2, 3, 5));
  EXPECT_FALSE(stationary.add(9, 9, 9, 100, 1, 2, 3, 5));
  EXPECT_EQ(mobile.count(), 400);
  EXPECT_EQ(stationary.count(), 400);
  // Would be 9 if the refused light had overwritten the last entry.
  EXPECT_EQ(mobile[399].x, 399);
  EXPECT_EQ(stationary[399].y, 798);
  mobile.clear();
  stationary.clear();
  EXPECT_EQ(mobile.count(), 0);
  EXPECT_EQ(stationary.count(), 0);
}

TEST(LightStackTest, MobileLightsKeepSignAndSquaredRadius) {
  MobileLightStack mobile;
  struct Case {
    int radius;
    int16_t sign, squared;
  };
  // The square is divided by 32: 800 gives 640000 / 32 = 20000. Zero counts as positive.
  const Case cases[] = {{0, 31, 0}, {800, 31, 20000}, {-64, -31, 128}};
  for (const Case& c : cases) ASSERT_TRUE(mobile.add(70000, -5, 7, 3, c.radius, 300, 255, 0, 266));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mobile[i].radius, cases[i].radius);
    EXPECT_EQ(mobile[i].radius_sign, cases[i].sign);
    EXPECT_EQ(mobile[i].radius_squared32, cases[i].squared);
    EXPECT_EQ(mobile[i].x, int16_t(70000 & 0xFFFF));  // truncated to 16 bits
    // The low byte, 44, is kept rather than clamping to 255.
    EXPECT_EQ(mobile[i].red, 300 & 0xFF);
    EXPECT_EQ(mobile[i].type, 266 & 0xFF);
    EXPECT_EQ(mobile[i].sector, 3);
  }
}
