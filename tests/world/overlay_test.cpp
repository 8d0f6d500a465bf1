// The active-overlay list: the record layout, starting overlays in free records (expired ones
// count as free), a full list, the kind row and the duration taken from the kind's sprite group,
// the stub form and the reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/data/FrameTables.h"
#include "engine/system/MemoryManager.h"
#include "party/DescriptionLists.h"
#include "world/ActiveOverlayList.h"

namespace {

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    active_overlays.clear();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
  }
  void TearDown() override {
    active_overlays.clear();
    overlay_descriptions.release();
    sprite_frame_table.frame_count = 0;
    sprite_frame_table.frames = nullptr;
  }
};

TEST_F(OverlayTest, AddTakesTheFirstFreeRecord) {
  // Records 0 and 2 busy, 1 expired (remaining 0), 3 overdue (negative).
  active_overlays.overlays[0].remaining = 5;
  active_overlays.overlays[1].remaining = 0;
  active_overlays.overlays[2].remaining = 9;
  active_overlays.overlays[3].remaining = -3;
  active_overlays.overlays[1].target_code = 312;
  active_overlays.overlays[1].x = 40;
  active_overlays.overlays[1].elapsed = 17;
  ASSERT_EQ(active_overlays.add(7, 1234, 64, 0x8000, 3), 1);
  const ActiveOverlay& o = active_overlays.overlays[1];
  EXPECT_EQ(o.target_code, 0);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  EXPECT_EQ(o.elapsed, 0);
  EXPECT_EQ(o.target, 1234);
  EXPECT_EQ(o.remaining, 64);
  EXPECT_EQ(o.scale, 0x8000);
  EXPECT_EQ(o.flags, 3);
  EXPECT_EQ(o.kind_row, 0);  // no kind with that id
  EXPECT_EQ(active_overlays.changed, 1);
  ASSERT_EQ(active_overlays.add(7, 1, 10, 0x10000, 0), 1);
  EXPECT_EQ(active_overlays.overlays[3].remaining, 10);
}

TEST_F(OverlayTest, AFullListStartsNothing) {
  for (ActiveOverlay& o : active_overlays.overlays) o.remaining = 1;
  EXPECT_EQ(active_overlays.add(1, 0, 10, 0x10000, 0), 0);
  EXPECT_EQ(active_overlays.changed, 0);
  active_overlays.overlays[49].remaining = 0;  // the last one expires
  EXPECT_EQ(active_overlays.add(1, 0, 10, 0x10000, 0), 1);
  EXPECT_EQ(active_overlays.overlays[49].remaining, 10);
}

TEST_F(OverlayTest, KindRowAndTheSpriteGroupsRun) {
  SpriteFrame frames[3] = {};
  frames[1].total = 12;
  frames[2].total = 5000;
  sprite_frame_table.frames = frames;
  sprite_frame_table.frame_count = 3;
  // Overlay kinds by row: {id, type, sprite group}.
  const uint16_t kinds[4][4] = {{1, 1, 0, 0}, {41, 1, 7, 0}, {40, 1, 1, 0}, {42, 1, 2, 0}};
  std::vector<uint8_t> image(4 + sizeof kinds);
  image[0] = 4;
  std::memcpy(image.data() + 4, kinds, sizeof kinds);
  ASSERT_TRUE(overlay_descriptions.load_bin(image.data(), image.size()));
  struct Case {
    int kind_id, duration;
    int row, remaining;
  };
  const Case cases[] = {
      {40, 0, 2, 96},   // the group's run, 12 x 8
      {40, 33, 2, 33},  // an explicit duration wins
      {41, 0, 1, 0},    // a group outside the table: no run
      {99, 0, 0, 0},    // no such kind: row 0
      {42, 0, 3, 32767},  // 5000 x 8 does not fit the record: cut
      {42, 70000, 3, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind_id);
    active_overlays.clear();
    ASSERT_EQ(active_overlays.add(c.kind_id, 0, c.duration, 0x10000, 0), 1);
    EXPECT_EQ(active_overlays.overlays[0].kind_row, c.row);
    EXPECT_EQ(active_overlays.overlays[0].remaining, c.remaining);
  }
}

TEST_F(OverlayTest, StubStartsNothing) {
  EXPECT_EQ(active_overlays.add_stub(1, 0, 10, 0x10000), 0);
  EXPECT_EQ(active_overlays.overlays[0].remaining, 0);
  EXPECT_EQ(active_overlays.changed, 0);
}

TEST_F(OverlayTest, ResetClearsTheMiddleAndSetsTheScale) {
  ActiveOverlay o;
  uint8_t bytes[20];
  std::memset(static_cast<void*>(&o), 0x5A, sizeof o);
  o.reset();
  std::memcpy(bytes, &o, sizeof bytes);
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_EQ(bytes[1], 0x5A);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(o.scale, 0x10000);
}

}  // namespace
