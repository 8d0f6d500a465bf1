// The door of "d01" in motion: offsets by state, speed and time, the moving geometry, the sounds
// by map row, the set-up after a load, and the overflow of a facet's floor constant.
#include <algorithm>
#include <string>
#include <vector>

#include "creatures/movement_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"

namespace movement_test {
namespace {

class DoorsTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    ASSERT_EQ(indoor_level.door_count, 1);
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") sounds.push_back(value);
    };
  }
  void TearDown() override {
    sound_trace = nullptr;
    LevelTest::TearDown();
  }
  BLVDoor& door() { return indoor_level.doors[0]; }
  // The top of the door's slab (its third vertex: offset-0 height 256).
  int top() { return indoor_level.vertices[indoor_level.door_lists(0).vertex_ids[2]].z; }

  std::vector<int32_t> sounds;
};

TEST_F(DoorsTest, OffsetsByStateSpeedAndTime) {
  struct Case {
    uint16_t state;
    int32_t time, speed_out, speed_back, offset;
  };
  const Case cases[] = {
      {DOOR_CLOSED, 500, 256, 256, 0},   {DOOR_OPEN, 0, 256, 256, 256},     {DOOR_OPENING, 64, 256, 256, 128},
      {DOOR_OPENING, 64, 256, 16, 128},  {DOOR_CLOSING, 64, 256, 16, 248},  {DOOR_CLOSING, 64, 16, 256, 128},
      {DOOR_OPENING, 1000, 256, 0, 256}, {DOOR_OPENING, 1, 0, 0, 256},      {DOOR_CLOSING, 1, 0, -5, 0},
      // time x speed beyond 32 bits still ends at the full length
      {DOOR_OPENING, 0x7FFFFFF0, 0x7FFF0000, 1, 256},
  };
  for (const Case& c : cases) {
    door().state = c.state;
    door().time = c.time;
    door().speed_out = c.speed_out;
    door().speed_back = c.speed_back;
    EXPECT_EQ(door_offset(0), c.offset) << c.state << " " << c.time << " " << c.speed_out << " " << c.speed_back;
  }
}

TEST_F(DoorsTest, OpeningReversedHalfWayReturnsFromWhereItIs) {
  prepare_doors(0);  // the level's door at rest at 0: set up closing, silently
  update_doors();
  EXPECT_EQ(door().state, DOOR_CLOSED);
  EXPECT_TRUE(sounds.empty());
  update_doors();
  EXPECT_EQ(door().flags & DOOR_MOVING, 0u);

  door().state = DOOR_OPENING;
  door().time = 0;
  for (int i = 0; i < 16; ++i) update_doors();  // 64 ticks at 256 units per 128
  EXPECT_EQ(top(), 256 + 128);
  EXPECT_EQ(sounds, std::vector<int32_t>(16, 300));  // the moving sound of map row 0
  // Reversed: the time that puts the way back at the same offset.
  door().state = DOOR_CLOSING;
  door().time = 64;
  sounds.clear();
  update_doors();
  EXPECT_EQ(top(), 256 + 128 - 8);
  for (int i = 0; i < 40; ++i) update_doors();
  EXPECT_EQ(door().state, DOOR_CLOSED);
  EXPECT_EQ(top(), 256);
  ASSERT_GE(sounds.size(), 2u);
  EXPECT_EQ(sounds.back(), 301);  // the stopping sound, once
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 301), 1);
}

TEST_F(DoorsTest, SoundsByMapRowAndTheSilentDoor) {
  struct Case {
    int row;
    int sound;
  };
  for (const Case& c : {Case{0, 300}, Case{15, 300}, Case{16, 404}, Case{41, 408}, Case{77, 300}, Case{76, 300},
                        Case{73, 404}, Case{78, 300}, Case{-1, 300}})
    EXPECT_EQ(door_sound_for_map_row(c.row), c.sound) << c.row;
  prepare_doors(34);
  update_doors();
  door().state = DOOR_OPENING;
  door().time = 0;
  door().flags = 0;
  sounds.clear();
  update_doors();
  EXPECT_EQ(sounds, std::vector<int32_t>{406});
  door().flags = DOOR_SILENT;
  sounds.clear();
  for (int i = 0; i < 40; ++i) update_doors();
  EXPECT_EQ(door().state, DOOR_OPEN);
  EXPECT_EQ(top(), 512);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(DoorsTest, SetUpAfterALoad) {
  struct Case {
    uint32_t flags;
    uint16_t state;
    uint16_t state_after;
    int top_after;
  };
  const Case cases[] = {{0, DOOR_CLOSED, DOOR_CLOSED, 256},
                        {0, DOOR_OPEN, DOOR_OPEN, 512},
                        {DOOR_START_OPENING, DOOR_CLOSED, DOOR_OPEN, 512},
                        {0, DOOR_OPENING, DOOR_OPEN, 512}};
  for (const Case& c : cases) {
    door().flags = c.flags;
    door().state = c.state;
    door().time = 1000;
    prepare_doors(0);
    update_doors();
    EXPECT_EQ(door().state, c.state_after) << c.flags << " " << c.state;
    EXPECT_EQ(top(), c.top_after) << c.flags << " " << c.state;
  }
}

TEST_F(DoorsTest, TheOpenDoorLetsThePartyThrough) {
  door().state = DOOR_OPENING;
  door().time = 0;
  for (int i = 0; i < 40; ++i) update_doors();
  ASSERT_EQ(door().state, DOOR_OPEN);
  party.x = 1400, party.y = 512, party.z = 0, party.yaw = 0;
  frames(100, PARTY_RUN_FORWARD);
  EXPECT_GT(party.x, 1700);
}

TEST_F(DoorsTest, AFacetPlaneTooFarForItsNormalsZEndsTheGame) {
  const int facet = indoor_level.door_lists(0).facet_ids[1];
  indoor_level.facets[facet].normal_z_fixed = 1;  // d / nz leaves 32 bits
  door().state = DOOR_OPENING;
  door().time = 0;
  EXPECT_EQ(engine_test::exit_code_of([] { update_doors(); }), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text.rfind("Door Error\ndoor id: 1\nfacet no: " + std::to_string(facet) +
                                    "\n\nOverflow dividing facet->d [",
                                0),
            0u);
  EXPECT_NE(boxes[0].text.find("] by facet->nz [1]"), std::string::npos);
}

}  // namespace
}  // namespace movement_test
