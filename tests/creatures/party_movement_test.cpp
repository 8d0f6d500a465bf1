// The party's movement in "d01" and at an outdoor map's edge: the command queue, turning,
// walking and running, jumps, falls and their damage, touch events, trigger decorations; outdoors
// the demo house's walls.
#include <cstdlib>
#include <string>
#include <vector>

#include "creatures/movement_fixture.h"
#include "datagen/outdoor_demo.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "world/OutdoorMap.h"

namespace movement_test {
namespace {

using PartyMovementTest = LevelTest;

TEST(PartyMoveQueue, HoldsThirtyCommandsOldestFirst) {
  PartyMoveQueue q;
  for (int i = 1; i <= 31; ++i) q.push(i);
  EXPECT_EQ(q.count, 30);
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(q.pop(), i);
  EXPECT_EQ(q.pop(), 0);  // the 31st was dropped
  EXPECT_EQ(q.count, 0);
}

TEST_F(PartyMovementTest, TurnSteps) {
  struct Case {
    int32_t step, command, yaw;
  };
  // Smooth turning: 1024 x 90 / 180 x 4/128 s = 16 a command, twice that for the fast turns.
  const Case cases[] = {{0, PARTY_TURN_LEFT, 16},        {0, PARTY_FAST_TURN_LEFT, 32}, {0, PARTY_TURN_RIGHT, 2032},
                        {64, PARTY_TURN_LEFT, 64},       {64, PARTY_FAST_TURN_RIGHT, 1984},
                        {128, PARTY_TURN_RIGHT, 1920},   {128, PARTY_FAST_TURN_LEFT, 128}};
  for (const Case& c : cases) {
    party.yaw = 0;
    party_turn_step = c.step;
    frames(1, c.command);
    EXPECT_EQ(party.yaw, c.yaw) << c.step << " " << c.command;
  }
}

TEST_F(PartyMovementTest, WalkingRunningAndRunningBack) {
  auto moved_by = [&](int32_t command) {
    party.x = 500, party.y = 200, party.z = 0, party.yaw = 0;
    frames(1, command);
    return party.x - 500;
  };
  const int32_t walk = moved_by(PARTY_WALK_FORWARD);
  EXPECT_GE(walk, 11);
  EXPECT_LE(walk, 12);
  EXPECT_NEAR(moved_by(PARTY_RUN_FORWARD), 2 * walk, 1);
  const int32_t back = moved_by(PARTY_WALK_BACK);
  EXPECT_NEAR(back, -walk, 1);
  EXPECT_EQ(moved_by(PARTY_RUN_BACK), back);  // running back is no faster
  party.x = 500, party.y = 200, party.yaw = 0;
  frames(1, PARTY_STRAFE_LEFT);
  EXPECT_EQ(party.x, 500);
  EXPECT_GT(party.y, 200);  // to the left of facing +x is +y
  EXPECT_EQ(party.z, 0);
}

TEST_F(PartyMovementTest, WalkingIntoTheHallsCornerStaysInside) {
  party.x = 100, party.y = 100, party.yaw = 1024 + 256;  // towards the south-west corner
  frames(200, PARTY_RUN_FORWARD);
  EXPECT_GE(party.x, 36);
  EXPECT_GE(party.y, 36);
  EXPECT_LE(party.x, 100);
  EXPECT_EQ(party.z, 0);
}

TEST_F(PartyMovementTest, JumpsNeedStrengthAndTheFloorWithinSix) {
  struct Case {
    int32_t strength, height, speed_z;
    bool jumps;
  };
  const Case cases[] = {{5, 0, 0, true}, {0, 0, 0, false}, {5, 6, 0, true}, {5, 7, 0, false}, {5, 6, 10, false}};
  for (const Case& c : cases) {
    party.x = 200, party.y = 200, party.z = c.height;
    party.speed_z = c.speed_z;
    party.jump_strength = c.strength;
    reset_party_movement();
    frames(1, PARTY_JUMP);
    EXPECT_EQ(party.speed_z > 100, c.jumps) << c.strength << " " << c.height << " " << c.speed_z;
  }
  // A jump rises and comes down on the floor again.
  party.z = 0;
  party.speed_z = 0;
  party.jump_strength = 5;
  frames(1, PARTY_JUMP);
  int32_t top = 0;
  for (int i = 0; i < 200; ++i) {
    frames(1);
    top = std::max(top, party.z);
  }
  EXPECT_GT(top, 40);
  EXPECT_GE(party.z, 0);  // landing puts the feet 1 above the floor
  EXPECT_LE(party.z, 1);
  EXPECT_EQ(party.speed_z, 0);
}

TEST_F(PartyMovementTest, FallDamageBeyond512) {
  EXPECT_EQ(party_fall_damage(200, 512), 40);
  EXPECT_EQ(party_fall_damage(209, 513), 40);  // trunc(20.9) x 513 / 256
  struct Case {
    const char* what;
    int32_t fall;
    bool feather, item, no_damage_flag;
    bool hurt;
  };
  const Case cases[] = {{"512", 512, false, false, false, false},   {"513", 513, false, false, false, true},
                        {"feather fall", 2000, true, false, false, false}, {"item 536", 2000, false, true, false, false},
                        {"flag 0x100", 2000, false, false, true, false}};
  for (const Case& c : cases) {
    for (Player& p : party.players) {
      p = Player{};
      p.hit_point_bonus = 100;
      p.hit_points = 500;
    }
    party.effects[PARTY_BUFF_FEATHER_FALL].expiry = c.feather ? party.game_time + 10000 : 0;
    if (c.item) {
      party.players[2].items[0].id = 536;
      party.players[2].items[0].equipped_slot = 1;
      party.players[2].equipment[0] = 1;
    }
    party.flags = c.no_damage_flag ? PARTY_FLAG_NO_FALL_DAMAGE : 0;
    party.x = 200, party.y = 200, party.z = 0;
    party.speed_z = -600;
    party.fall_start_z = c.fall;
    reset_party_movement();
    frames(2);  // the landing, then standing
    EXPECT_EQ(party.players[0].hit_points < 500, c.hurt) << c.what;
    EXPECT_EQ(party.flags & PARTY_FLAG_NO_FALL_DAMAGE, 0u) << c.what;
    EXPECT_EQ(party.fall_start_z, 0) << c.what;
  }
}

TEST_F(PartyMovementTest, IntoThePitAndOut) {
  // East from the hall's west side over the pit: the party drops 32 and climbs out beyond it.
  party.x = 300, party.y = 512, party.yaw = 0;
  int32_t lowest = 0;
  while (party.x < 700) {
    frames(1, PARTY_WALK_FORWARD);
    lowest = std::min(lowest, party.z);
    ASSERT_LT(party.z, 10);
  }
  EXPECT_GE(lowest, -32);
  EXPECT_LE(lowest, -31);
  EXPECT_EQ(party.z, 0);
}

TEST_F(PartyMovementTest, TouchingTheDoorStartsIt) {
  BLVDoor* door = nullptr;
  for (int i = 0; i < indoor_level.door_count; ++i)
    if (indoor_level.doors[i].door_id == 1) door = &indoor_level.doors[i];
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->state, 0);
  // Walking at the closed door, the party stops against it and its touch starts the door; once
  // the door has slid up, the party walks on through the doorway.
  party.x = 1400, party.y = 512, party.yaw = 0;
  int32_t touched_at = 0;
  for (int f = 0; f < 40 && door->state == 0; ++f) {
    frames(1, PARTY_WALK_FORWARD);
    touched_at = party.x;
  }
  EXPECT_NE(door->state, 0);
  EXPECT_LE(touched_at, 1536 - 37);
  EXPECT_GE(touched_at, 1536 - 40);
  frames(100, PARTY_WALK_FORWARD);
  EXPECT_GT(party.x, 1536 + 16);
}

TEST_F(PartyMovementTest, FootstepsLoopWhileThePartyRunsAndStopWhenItHalts) {
  std::vector<std::string> heard;
  struct Restore {
    ~Restore() {
      sound_trace = nullptr;
      user_options.walk_sound = 1;
    }
  } restore;
  sound_trace = [&](const char* operation, int32_t value) {
    const std::string what = operation;
    if (what == "play" || what == "stop source") heard.push_back(what + " " + std::to_string(value));
  };
  // Running on the hall's floor (south of the pit), checked every 64 ticks (16 frames of 4): the
  // running step, looping from the party's footstep source, asked again at each check.
  party.x = 200, party.y = 200;
  party_movement_flags |= PARTY_MOVE_RUNNING;
  frames(15, PARTY_RUN_FORWARD);
  EXPECT_TRUE(heard.empty());
  frames(1, PARTY_RUN_FORWARD);
  EXPECT_EQ(heard, (std::vector<std::string>{"play 64"}));
  frames(16, PARTY_RUN_FORWARD);
  EXPECT_EQ(heard, (std::vector<std::string>{"play 64", "play 64"}));
  // Walking: the walking step in place of the running one.
  party_movement_flags &= ~PARTY_MOVE_RUNNING;
  frames(16, PARTY_WALK_FORWARD);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2], "play 103");
  // Standing still: at the next check the source stops, once.
  frames(32);
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard.back(), "stop source 804");
  // Silenced by the options: nothing.
  user_options.walk_sound = 0;
  heard.clear();
  frames(32, PARTY_RUN_BACK);
  frames(32);
  EXPECT_TRUE(heard.empty());
}

TEST_F(PartyMovementTest, TriggerDecorations) {
  use_script("event 7\n0 add_to_variable 123 1\n1 stop\n");
  find_event_trigger_decorations();
  // The pit's trigger first, then the two journal marks along the hall's south side.
  ASSERT_EQ(event_trigger_decoration_count, 3);
  Decoration* trigger = level_decoration(event_trigger_decorations[0]);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->event_id, 7);
  EXPECT_EQ(trigger->trigger_radius, 160);
  map_variables[0] = 0;
  party.x = 512, party.y = 400, party.z = 0;
  update_trigger_decorations();
  EXPECT_EQ(map_variables[0], 1);
  // Radius 0 never fires.
  trigger->trigger_radius = 0;
  party.x = trigger->x, party.y = trigger->y, party.z = trigger->z;
  update_trigger_decorations();
  EXPECT_EQ(map_variables[0], 1);
  // Two actors inside an actor trigger: twice in the frame; the party no longer counts.
  trigger->trigger_radius = 100;
  trigger->flags = DECORATION_TRIGGER_BY_ACTOR;
  actor_count = 3;
  for (int i = 0; i < 3; ++i) {
    actors[i] = Actor{};
    actors[i].x = static_cast<int16_t>(trigger->x + (i == 2 ? 500 : 10 * i));
    actors[i].y = static_cast<int16_t>(trigger->y);
  }
  update_trigger_decorations();
  EXPECT_EQ(map_variables[0], 3);
}

class OutdoorEdgeTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    ASSERT_TRUE(outdoor_map.terrain.allocate());
    outdoor_map.terrain.set_defaults();
    map_kind = MAP_KIND_OUTDOOR;
  }
  void TearDown() override {
    outdoor_map.reset();
    travel_dialog_requested = false;
    party_map_name = nullptr;
    LevelTest::TearDown();
  }
};

TEST_F(OutdoorEdgeTest, TheMapEdge) {
  struct Case {
    const char* map;
    int32_t x, y;
    uint32_t flags;
    int32_t x_after, y_after;
    bool travel;  // the travel dialog is asked for
  };
  const Case cases[] = {
      {"blank.odm", 22529, 0, 0, 22528, 0, 0},          // no neighbouring map: held at the edge
      {"out01.odm", 22529, 0, 0, 22528, 0, 0},          // a map without neighbours: held
      {"out02.odm", 22528, 0, 0, 22528, 0, 0},          // on the edge: inside
      {"out02.odm", 0, -22600, 0, 0, -22600, 1},        // a neighbour: the travel dialog
      {"out02.odm", 0, -22600, PARTY_FLAG_BURNING, 0, -22528, 0},  // on a hazard: held
  };
  for (const Case& c : cases) {
    travel_dialog_requested = false;
    party_map_name = c.map;
    party.x = c.x, party.y = c.y, party.z = 0;
    party.speed_z = 0;
    party.flags = c.flags;
    reset_party_movement();
    party.flags = c.flags;
    update_world();
    EXPECT_EQ(party.x, c.x_after) << c.map << " " << c.x << " " << c.y;
    EXPECT_EQ(party.y, c.y_after) << c.map << " " << c.x << " " << c.y;
    EXPECT_EQ(travel_dialog_requested, c.travel) << c.map << " " << c.x << " " << c.y;
  }
}


// One building of two facets over (0..512, 0..512): facet 0 a ceiling at 600, facet 1 a floor at
// 300 (facet 0 of model 0 would read as "no model").
TEST_F(OutdoorEdgeTest, ModelFloorsAndCeilings) {
  ODMVertex vertices[8];
  for (int i = 0; i < 8; ++i)
    vertices[i] = {(i % 4 == 1 || i % 4 == 2) ? 512 : 0, (i % 4 >= 2) ? 512 : 0, i < 4 ? 600 : 300};
  ODMFacet facets[2] = {};
  for (int f = 0; f < 2; ++f) {
    ODMFacet& x = facets[f];
    x.kind = f == 0 ? POLYGON_CEILING : POLYGON_FLOOR;
    x.attributes = FACET_PLANE_XY;
    x.vertex_count = 4;
    for (int k = 0; k < 4; ++k) x.vertex_ids[k] = uint16_t(f * 4 + k);
    x.normal_z = f == 0 ? -65536 : 65536;
    x.distance = f == 0 ? 600 * 65536 : -300 * 65536;
    x.min_x = 0, x.max_x = 512, x.min_y = 0, x.max_y = 512;
    x.min_z = x.max_z = int16_t(f == 0 ? 600 : 300);
  }
  ODMModel model{};
  model.facet_count = 2;
  model.min_x = 0, model.max_x = 512, model.min_y = 0, model.max_y = 512, model.min_z = 300, model.max_z = 600;
  outdoor_map.models = &model;
  outdoor_map.model_count = 1;
  outdoor_map.buffers(0).vertices = vertices;
  outdoor_map.buffers(0).facets = facets;
  struct Case {
    int32_t x, y, z;
    int32_t floor;
    int facet;
  };
  for (const Case& c : {Case{100, 100, 350, 300, 1}, Case{100, 100, 200, 0, 0}, Case{1000, 1000, 350, 0, 0}}) {
    int fluid = -1, facet = -1;
    EXPECT_EQ(get_outdoor_floor_z(c.x, c.y, c.z, 192, 0, &fluid, &facet), c.floor) << c.z;
    EXPECT_EQ(facet, c.facet) << c.z;
    EXPECT_EQ(fluid, 0);
  }
  facets[1].attributes |= FACET_FLUID;
  int fluid = 0;
  get_outdoor_floor_z(100, 100, 350, 192, 0, &fluid, nullptr);
  EXPECT_EQ(fluid, 1);
  int facet = -1;
  EXPECT_EQ(get_outdoor_ceiling_z(100, 100, 350, &facet), 600);
  EXPECT_EQ(get_outdoor_ceiling_z(1000, 100, 350, &facet), 10000);
  // On a building's floor the ground kind is 2.
  EXPECT_EQ(outdoor_map.terrain_kind_under_party(100, 100, 350), 2);
  // Standing on the floor, walking: the party stays on it.
  party.x = 100, party.y = 100, party.z = 300, party.yaw = 0;
  party_map_name = "out01.odm";
  reset_party_movement();
  frames(10, PARTY_WALK_FORWARD);
  EXPECT_EQ(party.z, 300);
  EXPECT_GT(party.x, 150);
  outdoor_map.models = nullptr;
  outdoor_map.model_count = 0;
  outdoor_map.buffers(0) = {};
}

// The demo town's house, as the generated map file carries it: walking into its walls from
// outside, the party stops at the wall on every side, the door included.
TEST_F(OutdoorEdgeTest, TheHousesWallsHoldThePartyOutside) {
  const datagen::Bytes body = datagen::make_odm_body(datagen::make_demo_map());
  OdmFile file;
  ASSERT_TRUE(parse_odm_body(body.data(), body.size(), file));
  outdoor_map.models = file.models.data();
  outdoor_map.model_count = int(file.models.size());
  for (size_t m = 0; m < file.models.size(); ++m) {
    outdoor_map.buffers(int(m)).vertices = file.model_data[m].vertices.data();
    outdoor_map.buffers(int(m)).facets = file.model_data[m].facets.data();
  }
  party_map_name = "out01.odm";
  // The house spans x 11264..12288, y 3584..4608; its door x 11648..11904 in the south wall.
  constexpr int32_t kSouth = 3584, kWest = 11264, kNorth = 4608;
  struct Case {
    const char* wall;
    int32_t x, y, yaw;
  };
  const Case cases[] = {
      {"door", 11776, 3200, 512},
      {"south wall west of the door", 11456, 3200, 512},
      {"south wall east of the door", 12096, 3200, 512},
      {"west wall", 10900, 4096, 0},
      {"north wall", 11776, 5000, 1536},
  };
  for (const Case& c : cases) {
    party.x = c.x, party.y = c.y, party.z = 0, party.yaw = c.yaw;
    party.speed_z = 0;
    reset_party_movement();
    frames(300, PARTY_WALK_FORWARD);
    const int32_t r = party.radius;
    if (c.yaw == 512) {
      EXPECT_LE(party.y, kSouth - r + 2) << c.wall;
      EXPECT_GT(party.y, kSouth - r - 32) << c.wall;  // it did reach the wall
      EXPECT_EQ(party.x, c.x) << c.wall;
    } else if (c.yaw == 0) {
      EXPECT_LE(party.x, kWest - r + 2) << c.wall;
      EXPECT_GT(party.x, kWest - r - 32) << c.wall;
    } else {
      EXPECT_GE(party.y, kNorth + r - 2) << c.wall;
      EXPECT_LT(party.y, kNorth + r + 32) << c.wall;
    }
  }
  outdoor_map.models = nullptr;
  outdoor_map.model_count = 0;
  for (size_t m = 0; m < file.models.size(); ++m) outdoor_map.buffers(int(m)) = {};
}

}  // namespace
}  // namespace movement_test
