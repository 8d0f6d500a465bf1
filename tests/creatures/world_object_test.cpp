#include <gtest/gtest.h>

#include <cstring>

#include "creatures/WorldObject.h"

namespace {

// The record is a file format: a record written byte for byte reads back equal.
TEST(WorldObjectRecord, ResetAndRoundTrip) {
  WorldObject o;
  EXPECT_EQ(o.reserved34, 1);
  o.kind = 510;
  o.description_index = 7;
  o.x = -70000;
  o.velocity_z = -12;
  o.item.id = 33;
  o.spell_mastery = 3;
  o.reserved84 = 9;
  o.launcher_id = 3 * 8 + 3;
  o.range_band = 2;
  o.start_z = 123456;
  uint8_t bytes[112];
  std::memcpy(bytes, &o, sizeof o);
  int16_t kind;
  std::memcpy(&kind, bytes, 2);
  EXPECT_EQ(kind, 510);
  int32_t item_id, start_z;
  std::memcpy(&item_id, bytes + 36, 4);
  std::memcpy(&start_z, bytes + 108, 4);
  EXPECT_EQ(item_id, 33);
  EXPECT_EQ(start_z, 123456);
  WorldObject back;
  std::memcpy(&back, bytes, sizeof back);
  EXPECT_EQ(std::memcmp(&back, &o, sizeof o), 0);

  o.reset();
  EXPECT_EQ(o.kind, 0);
  EXPECT_EQ(o.description_index, 0);
  EXPECT_EQ(o.velocity_z, 0);
  EXPECT_EQ(o.item.id, 0);
  EXPECT_EQ(o.spell_mastery, 0);
  EXPECT_EQ(o.reserved84, 0);
  EXPECT_EQ(o.reserved34, 1);
  EXPECT_EQ(o.range_band, 0);
  EXPECT_EQ(o.x, -70000);  // the position and ids stay
  EXPECT_EQ(o.launcher_id, 27);
}

}  // namespace
