// Billboards: point light levels, the list's cap, luminous sprites, the side test of decorations
// and the puff ring.
#include <gtest/gtest.h>

#include "engine/data/FrameTables.h"
#include "plat/random.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/MobileLightStack.h"
#include "world/StationaryLightStack.h"
#include "world/world_fixture.h"

namespace {

// Checks how billboards enter their global list and get light levels, and how puffs fill their
// ring. The light lists, the billboard list and the camera outlive a single test, so SetUp empties
// the lists once the base fixture is ready, and TearDown empties them again before the base
// fixture goes. The camera must be set up before make_billboard, whose results depend on where the
// eye stands and looks. The tests then read back list entries, levels and ring records.
class BillboardTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    mobile_lights.clear();
    stationary_lights.clear();
    billboards.count = 0;
    IndoorViewParams p;  // eye at the origin looking east
    indoor_camera.setup(p, false);
  }
  void TearDown() override {
    mobile_lights.clear();
    stationary_lights.clear();
    billboards.count = 0;
    WorldTest::TearDown();
  }
  SpriteFrame frame_{};
};

TEST_F(BillboardTest, APointLightGivesItsFullLevelAtItsCentreAndNoneAtItsRadius) {
  mobile_lights.add(100, 0, 0, 1, 256, 255, 255, 255, 5);
  struct Case {
    float x, y, z;
    int level;
  };
  // The level changes linearly with the distance d from the light: 31 - 30 x (1 - d / 256), so d =
  // 128 gives 31 - 15 = 16.
  const Case cases[] = {{100, 0, 0, 1},       // centre: 31 - 30
                        {356, 0, 0, 31},      // exactly the radius on one axis
                        {100, -256, 0, 31},
                        {228, 0, 0, 16},      // half way: 15 darker than the centre
                        {100, 0, 257, 31}};   // out of reach
  for (const Case& c : cases) EXPECT_EQ(point_light_level(31, 0, c.x, c.y, c.z), c.level) << c.x << " " << c.z;
  // Levels are clamped to 0..31.
  stationary_lights.add(100, 0, 0, 256, 255, 255, 255, 5);
  // Both lights are centred on this point, so 10 goes far below 0 before the clamp. The next point
  // is 900 away, beyond both radii, so there the upper clamp alone turns 40 into 31.
  EXPECT_EQ(point_light_level(10, 0, 100, 0, 0), 0);
  EXPECT_EQ(point_light_level(40, 0, 1000, 0, 0), 31);
}

TEST_F(BillboardTest, The501stBillboardIsNotMade) {
  frame_.scale = 0x10000;
  for (int i = 0; i < BillboardList::kCapacity; ++i)
    ASSERT_NE(make_billboard(frame_, 500, 0, 0, 0, i, BILLBOARD_OBJECT, 1, false), nullptr) << i;
  EXPECT_EQ(make_billboard(frame_, 500, 0, 0, 0, 500, BILLBOARD_OBJECT, 1, false), nullptr);
  EXPECT_EQ(billboards.count, BillboardList::kCapacity);
  const Billboard& b = billboards.entries[7];
  // The distance fills the high 16 bits, above the index times 8 and the kind in the low three
  // bits: (500 << 16) + 56 + 2 = 32768058.
  EXPECT_EQ(b.depth_key, int32_t((500u << 16) + 7 * 8 + 2));
  // A 16.16 scale that shrinks with distance: 33554432 / 500 = 67108, about 1.02.
  EXPECT_EQ(b.x_scale, (512 << 16) / 500);
  EXPECT_EQ(b.screen_x, indoor_camera.centre_x);
}

TEST_F(BillboardTest, SideTestDropsDecorationsButNotWorldObjects) {
  frame_.scale = 0x10000;
  // 100 ahead, 300 to the left: outside a quarter turn around the view direction.
  EXPECT_EQ(make_billboard(frame_, 100, 300, 0, 0, 0, BILLBOARD_DECORATION, 1, true), nullptr);
  EXPECT_NE(make_billboard(frame_, 100, 300, 0, 0, 1, BILLBOARD_OBJECT, 1, false), nullptr);
  // Behind the eye: not visible at all.
  EXPECT_EQ(make_billboard(frame_, -100, 0, 0, 0, 2, BILLBOARD_OBJECT, 1, false), nullptr);
}

TEST_F(BillboardTest, LuminousSpritesGetLevelZero) {
  frame_.scale = 0x10000;
  frame_.flags = 0x2;
  Billboard* b = make_billboard(frame_, 500, 0, 0, 0, 0, BILLBOARD_OBJECT, 3, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->flags & BILLBOARD_LUMINOUS, BILLBOARD_LUMINOUS);
  // Start from a non-zero level, so that the 0 read below must come from the pass over the list.
  b->light_level = 25;
  billboard_light_levels();
  EXPECT_EQ(b->light_level, 0);
}

TEST_F(BillboardTest, PuffsRingAndBurstsAddFiveToTen) {
  plat::crt_srand(7);
  PuffList list;
  for (int i = 0; i < 101; ++i) list.add(i, 0, 0, 0, 5);
  EXPECT_EQ(list.write_index, 1);
  EXPECT_EQ(list.records[0].x, 100);  // the oldest was overwritten
  EXPECT_GE(list.records[1].life, 256);
  EXPECT_LT(list.records[1].life, 320);
  for (int round = 0; round < 20; ++round) {
    const int before = list.write_index;
    list.add_burst(0, 0, 0, 0, 1);
    // Adding the capacity before the modulo keeps the count right across the wrap: from 97 to 4 is
    // (4 - 97 + 100) % 100 = 7.
    const int added = (list.write_index - before + PuffList::kCapacity) % PuffList::kCapacity;
    EXPECT_GE(added, 5);
    EXPECT_LE(added, 10);
  }
  // Twenty bursts of at least five have replaced all 100 records by now, so the height is read
  // here, not assumed to be the 0 given to add.
  const int16_t z = list.records[3].z;
  list.update(1000);
  EXPECT_GE(list.records[3].z, z + 4);
  EXPECT_LE(list.records[3].z, z + 8);
  EXPECT_EQ(list.records[3].life, 0);
}

}  // namespace
