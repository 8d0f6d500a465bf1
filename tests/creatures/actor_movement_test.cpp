// Actors moving through "d01" and over a generated outdoor terrain: walking speeds, gravity,
// walls, the ledge and no-walking-monsters rules, actors meeting actors and the party, the party
// walking into actors, water cells, steep slopes and the fallen sinking in water.
#include <cmath>

#include "creatures/ActorAI.h"
#include "creatures/ActorMovement.h"
#include "creatures/WorldObject.h"
#include "creatures/movement_fixture.h"
#include "plat/random.h"
#include "world/OutdoorMap.h"
#include "world/Terrain.h"
#include "world/TileTable.h"

namespace movement_test {
namespace {

class ActorMovementTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    plat::crt_srand(1);
    active_actor_count = 0;
  }
  void TearDown() override {
    active_actor_count = 0;
    LevelTest::TearDown();
  }

  // A walker at (x, y, z) facing `yaw`, in the active list.
  static Actor& place(int slot, int32_t x, int32_t y, int32_t z, int yaw, int16_t state = ACTOR_WANDERING,
                      int16_t speed = 300) {
    Actor& a = actors[slot];
    a = Actor{};
    a.x = int16_t(x), a.y = int16_t(y), a.z = int16_t(z);
    a.yaw = uint16_t(yaw);
    a.radius = 32, a.height = 128;
    a.move_speed = speed;
    a.ai_state = state;
    a.animation = state == ACTOR_STANDING ? ANIM_STAND : ANIM_WALK;
    a.sector = -1;
    if (slot >= actor_count) actor_count = slot + 1;
    active_actors[active_actor_count++] = slot;
    return a;
  }
  static void moves(int n) {
    for (int i = 0; i < n; ++i) move_actors_indoor();
  }
};

TEST(ActorWalkSpeed, SlowedPursuingFleeingAndTheCap) {
  struct Case {
    int16_t speed;
    int16_t state;
    uint16_t slow_power;  // 0xFFFF: not slowed
    bool outdoors;
    int32_t walk;
  };
  const Case cases[] = {
      {300, ACTOR_WANDERING, 0xFFFF, false, 300},
      {300, ACTOR_PURSUING, 0xFFFF, false, 600},
      {300, ACTOR_FLEEING, 0xFFFF, false, 600},
      {500, ACTOR_FLEEING, 0xFFFF, false, 1000},  // doubled to the cap exactly
      {501, ACTOR_FLEEING, 0xFFFF, false, 1000},  // capped
      {700, ACTOR_WANDERING, 0xFFFF, false, 700},
      {1200, ACTOR_WANDERING, 0xFFFF, false, 1000},
      {300, ACTOR_WANDERING, 3, false, 100},  // slowed: divided by the power indoors
      {300, ACTOR_WANDERING, 3, true, 150},   // halved outdoors
      {300, ACTOR_WANDERING, 0, false, 150},  // power 0 halves
      {300, ACTOR_FLEEING, 2, false, 300},
  };
  for (const Case& c : cases) {
    Actor a;
    a.move_speed = c.speed;
    a.ai_state = c.state;
    if (c.slow_power != 0xFFFF) {
      a.effects[ACTOR_BUFF_SLOWED].expiry = 1000;
      a.effects[ACTOR_BUFF_SLOWED].power = c.slow_power;
    }
    EXPECT_EQ(actor_walk_speed(a, c.outdoors), c.walk) << c.speed << " " << c.state << " " << c.slow_power;
  }
}

TEST_F(ActorMovementTest, AFleeingActorCoversTwiceTheGround) {
  Actor& walker = place(0, 200, 250, 1, 0, ACTOR_WANDERING);  // clear of the hall's crates
  Actor& fleer = place(1, 200, 850, 1, 0, ACTOR_FLEEING);
  moves(32);  // one second of 4-tick frames (each frame's step is cut to whole units)
  EXPECT_GT(walker.x - 200, 250);
  EXPECT_LE(walker.x - 200, 300);
  EXPECT_NEAR(double(fleer.x - 200) / (walker.x - 200), 2.0, 0.15);
  EXPECT_EQ(walker.y, 250);
  EXPECT_EQ(walker.z, 1);
  EXPECT_EQ(walker.sector, kHall);
  EXPECT_EQ(walker.velocity_x, 300);
  // A standing actor coasts to a stop: 55000 / 65536 of its speed each frame.
  Actor& stander = place(2, 300, 400, 1, 0, ACTOR_STANDING);
  stander.velocity_x = 1000;
  moves(1);
  EXPECT_EQ(stander.velocity_x, 1000 * 55000 / 65536);
  EXPECT_GT(stander.x, 300);
}

TEST_F(ActorMovementTest, GravityAndTheWalls) {
  // Dropped 200 above the hall's floor: falls, lands 1 above it and stops falling.
  Actor& a = place(0, 300, 300, 200, 0, ACTOR_STANDING);
  moves(40);
  EXPECT_EQ(a.z, 1);
  EXPECT_EQ(a.velocity_z, 0);
  // Walking into the west wall: stopped at its radius, turned along the wall.
  Actor& b = place(1, 100, 500, 1, 1024 - 100);  // west, a little to the north
  moves(24);
  EXPECT_GE(b.x, 32);
  EXPECT_LE(b.x, 40);
  EXPECT_GT(b.y, 500);
  EXPECT_NE(b.yaw, 1024 - 100);
}

// The pit's floor moved to `depth` below the hall's floor.
void set_pit_depth(int32_t depth) {
  const BLVSector& s = indoor_level.sectors[kPit];
  const BLVSectorLists& lists = indoor_level.sector_lists(kPit);
  ASSERT_GE(s.floors.count, 1);
  const int floor = lists.floors[0];
  BLVFacet& f = indoor_level.facets[floor];
  for (int i = 0; i < f.vertex_count; ++i) indoor_level.vertices[indoor_level.facet_lists(floor).vertex_ids[i]].z = int16_t(-depth);
  f.distance_fixed = depth * 65536;
}

TEST_F(ActorMovementTest, AWalkerTurnsAwayFromALedgeDeeperThan100) {
  struct Case {
    int32_t depth;
    int32_t x;  // even turns right, odd left
    bool turns;
    int yaw_after;
  };
  const Case cases[] = {{32, 380, false, 0}, {100, 380, false, 0}, {101, 380, true, 2048 - 100}, {101, 381, true, 100},
                        {256, 380, true, 2048 - 100}};
  for (const Case& c : cases) {
    set_pit_depth(c.depth);
    active_actor_count = 0;
    Actor& a = place(0, c.x, 512, 1, 0);
    moves(1);
    if (c.turns) {
      EXPECT_EQ(a.x, c.x) << c.depth;
      EXPECT_EQ(a.yaw, c.yaw_after) << c.depth << " " << c.x;
    } else {
      EXPECT_GT(a.x, 384) << c.depth;
      EXPECT_EQ(a.yaw, 0) << c.depth;
    }
  }
  // A fleeing actor turns too; one already falling does not.
  set_pit_depth(256);
  active_actor_count = 0;
  Actor& fleer = place(0, 380, 512, 1, 0, ACTOR_FLEEING);
  moves(1);
  EXPECT_EQ(fleer.x, 380);
  active_actor_count = 0;
  Actor& faller = place(0, 380, 512, 60, 0);
  moves(1);
  EXPECT_GT(faller.x, 380);
}

TEST_F(ActorMovementTest, TheNoWalkingMonstersFloor) {
  // The hall's south strip (y below 384) refuses walking actors.
  const BLVSectorLists& lists = indoor_level.sector_lists(kHall);
  int strip = -1;
  for (int k = 0; k < indoor_level.sectors[kHall].floors.count; ++k) {
    const BLVFacet& f = indoor_level.facets[lists.floors[k]];
    if (f.min_y == 0 && f.max_y == 384) strip = lists.floors[k];
  }
  ASSERT_GE(strip, 0);
  struct Case {
    const char* what;
    bool marked;
    bool hostile;
    bool flies;
    bool moves;
    bool idles;
  };
  const Case cases[] = {
      {"unmarked", false, false, false, true, false},
      {"calm: idles", true, false, false, false, true},
      {"hostile: stays", true, true, false, false, false},
      {"a flyer crosses", true, false, true, true, false},
  };
  for (const Case& c : cases) {
    if (c.marked)
      indoor_level.facets[strip].attributes |= FACET_NO_WALKING_MONSTERS;
    else
      indoor_level.facets[strip].attributes &= ~FACET_NO_WALKING_MONSTERS;
    active_actor_count = 0;
    Actor& a = place(0, 200, 390, 1, 1536, ACTOR_WANDERING);  // south
    if (c.hostile) a.flags |= ACTOR_HOSTILE;
    a.monster.flies = c.flies ? 1 : 0;
    moves(1);
    EXPECT_EQ(a.y < 390, c.moves) << c.what;
    EXPECT_EQ(a.ai_state != ACTOR_WANDERING, c.idles) << c.what;
  }
}

TEST_F(ActorMovementTest, ActorsMeetingActors) {
  struct Case {
    const char* what;
    bool mover_hostile, other_hostile;
    int16_t state_after;
  };
  // Calm meets calm: it turns to face the other; otherwise it flees, and so near that means idling.
  const Case cases[] = {{"calm and calm", false, false, ACTOR_FACING_PARTY},
                        {"hostile mover", true, false, ACTOR_STANDING},
                        {"calm meets hostile", false, true, ACTOR_STANDING}};
  for (const Case& c : cases) {
    plat::crt_srand(7);
    active_actor_count = 0;
    Actor& a = place(0, 300, 200, 1, 0);
    Actor& b = place(1, 420, 200, 1, 1024, ACTOR_STANDING);
    if (c.mover_hostile) a.flags |= ACTOR_HOSTILE;
    if (c.other_hostile) b.flags |= ACTOR_HOSTILE;
    moves(16);
    EXPECT_EQ(a.ai_state, c.state_after) << c.what;
    EXPECT_EQ(a.yaw, 0) << c.what;  // faces the other actor
    EXPECT_LT(a.x, 420 - 64) << c.what;
    EXPECT_EQ(b.x, 420) << c.what;
  }
  // Two actors already overlapping do not hold each other.
  active_actor_count = 0;
  Actor& a = place(0, 300, 200, 1, 0);
  place(1, 320, 200, 1, 0, ACTOR_STANDING);
  moves(8);
  EXPECT_EQ(a.ai_state, ACTOR_WANDERING);
  EXPECT_GT(a.x, 360);
}

TEST_F(ActorMovementTest, ActorsWalkingIntoTheParty) {
  party.x = 500, party.y = 200, party.z = 0;
  // A calm actor faces the party.
  Actor& calm = place(0, 380, 200, 1, 0);
  moves(16);
  EXPECT_EQ(calm.ai_state, ACTOR_FACING_PARTY);
  EXPECT_EQ(calm.velocity_x, 0);
  EXPECT_LT(calm.x, 500 - 2 * party.radius);
  // A hostile one stops and ends the party's invisibility.
  active_actor_count = 0;
  actor_count = 0;
  Actor& hostile = place(0, 380, 200, 1, 0, ACTOR_PURSUING);
  hostile.flags |= ACTOR_HOSTILE;
  party.effects[PARTY_BUFF_INVISIBILITY].expiry = 100000;
  moves(16);
  EXPECT_EQ(hostile.ai_state, ACTOR_PURSUING);
  EXPECT_LT(hostile.x, 500 - 2 * party.radius);
  EXPECT_FALSE(party.effects[PARTY_BUFF_INVISIBILITY].is_active());
}

TEST_F(ActorMovementTest, ThePartyWalkingIntoAnActor) {
  // The party walks east into a calm townsperson, who turns to face it (west).
  Actor& calm = place(0, 330, 512, 1, 512, ACTOR_STANDING);
  frames(24, PARTY_WALK_FORWARD);
  EXPECT_LT(party.x, 330 - 32);
  EXPECT_EQ(calm.ai_state, ACTOR_FACING_PARTY);
  EXPECT_EQ(calm.yaw, 1024);
  // A hostile actor only stops.
  party.x = 200, party.y = 512, party.z = 0;
  reset_party_movement();
  active_actor_count = 0;
  Actor& hostile = place(0, 330, 512, 1, 512, ACTOR_STANDING);
  hostile.flags |= ACTOR_HOSTILE;
  hostile.velocity_x = 100, hostile.velocity_y = 100;
  actor_bumped_by_party(0);
  EXPECT_EQ(hostile.velocity_x, 0);
  EXPECT_EQ(hostile.velocity_y, 0);
  EXPECT_EQ(hostile.yaw, 512);
  EXPECT_EQ(hostile.ai_state, ACTOR_STANDING);
}

TEST_F(ActorMovementTest, RemovedArrivingAndDisabledActorsStay) {
  for (int16_t state : {ACTOR_REMOVED, ACTOR_SUMMONED, ACTOR_DISABLED}) {
    active_actor_count = 0;
    Actor& a = place(0, 300, 300, 1, 0, state);
    a.animation = ANIM_WALK;
    moves(4);
    EXPECT_EQ(a.x, 300) << state;
  }
  active_actor_count = 0;
  Actor& still = place(0, 300, 300, 1, 0, ACTOR_WANDERING, 0);
  moves(4);
  EXPECT_EQ(still.x, 300);
}

// ---- outdoors ----

// A tile table whose record 3 is water.
std::vector<uint8_t> tile_table_with_water() {
  std::vector<uint8_t> image(4 + 20 * 26, 0);
  const uint32_t count = 20;
  std::memcpy(image.data(), &count, 4);
  for (int i = 0; i < 20; ++i) {
    TileDescriptor d{};
    d.bitmap = int16_t(1000 + i);
    d.attributes = i == 3 ? TILE_WATER : 0;
    d.type = 4;
    std::memcpy(image.data() + 4 + size_t(i) * 26, &d, 26);
  }
  return image;
}

class OutdoorActorTest : public ActorMovementTest {
 protected:
  void SetUp() override {
    ActorMovementTest::SetUp();
    ASSERT_TRUE(outdoor_map.terrain.allocate());
    outdoor_map.terrain.set_defaults();
    for (OutdoorTileSet& set : outdoor_map.tile_sets) set = {};
    const std::vector<uint8_t> image = tile_table_with_water();
    tile_table.read_bin(image.data(), image.size());
    map_kind = MAP_KIND_OUTDOOR;
    party.x = 8000, party.y = 8000;
  }
  void TearDown() override {
    outdoor_map.reset();
    tile_table.release();
    free_world_object_slots();
    ActorMovementTest::TearDown();
  }
  // The cell whose south-west corner is (x, y) (both multiples of 512).
  static void set_tile_at(int32_t x, int32_t y, int byte) {
    const int column = COutdoorMap::world_to_cell_x(x), row = COutdoorMap::world_to_cell_y(y) - 1;
    outdoor_map.terrain.tile_map[row * 128 + column] = uint8_t(byte);
  }
  static void set_height(int column, int row, int byte) { outdoor_map.terrain.height_map[row * 128 + column] = uint8_t(byte); }
  static void outdoor_moves(int n) {
    for (int i = 0; i < n; ++i) move_actors_outdoor();
  }
};

TEST_F(OutdoorActorTest, WalkersStopAtWaterCellsAndWalkOnLand) {
  set_tile_at(512, 0, 3);  // the cell east of (0..511, 0..511)
  Actor& walker = place(0, 400, 200, 0, 0);
  Actor& flyer = place(1, 400, 300, 0, 0);
  flyer.monster.flies = 1;
  outdoor_moves(32);
  EXPECT_LE(walker.x, 511);
  EXPECT_GE(walker.x, 400);
  EXPECT_GT(flyer.x, 600);
  // North, along the shore: nothing stops it.
  active_actor_count = 0;
  Actor& along = place(0, 400, 200, 0, 512);
  outdoor_moves(32);
  EXPECT_GT(along.y, 450);
  EXPECT_EQ(along.x, 400);
  // The party is held at the shore the same way.
  party.x = 400, party.y = 100, party.z = 0, party.yaw = 0;
  party_map_name = "out01.odm";
  reset_party_movement();
  actor_count = 0;
  frames(64, PARTY_WALK_FORWARD);
  EXPECT_LE(party.x, 511);
  EXPECT_GT(party.x, 450);
  party_map_name = nullptr;
}

TEST_F(OutdoorActorTest, SteepSlopes) {
  // Cell (0..511, 0..511): its north-west corner raised to 1024, a slope of 2 in 1 falling south-east.
  set_height(64, 63, 32);
  ASSERT_TRUE(terrain_is_steep(100, 400));
  ASSERT_FALSE(terrain_is_steep(1000, 1000));
  // A standing actor on the steep side slides down it; on level ground it stays.
  Actor& slider = place(0, 100, 400, int16_t(terrain_height_at(100, 400, nullptr, 0)), 0, ACTOR_STANDING);
  Actor& stayer = place(1, 1000, 1000, 0, 0, ACTOR_STANDING);
  const int32_t z0 = slider.z;
  outdoor_moves(16);
  EXPECT_LT(slider.z, z0);
  EXPECT_TRUE(slider.x != 100 || slider.y != 400);
  EXPECT_GE(slider.z, terrain_height_at(slider.x, slider.y, nullptr, 0));
  EXPECT_EQ(stayer.x, 1000);
  EXPECT_EQ(stayer.y, 1000);
  EXPECT_EQ(stayer.z, 0);
}

TEST_F(OutdoorActorTest, TheFallenSinkInWater) {
  set_tile_at(0, 0, 3);
  Actor& dead = place(0, 200, 200, -59, 0, ACTOR_DEAD);
  dead.animation = ANIM_DEAD;
  Actor& dying = place(1, 300, 300, -59, 0, ACTOR_DYING);
  dying.animation = ANIM_DYING;
  Actor& alive = place(2, 400, 400, -59, 0, ACTOR_STANDING);
  outdoor_moves(1);
  EXPECT_EQ(dead.ai_state, ACTOR_REMOVED);
  EXPECT_EQ(dying.ai_state, ACTOR_REMOVED);
  EXPECT_EQ(alive.ai_state, ACTOR_STANDING);
}

TEST_F(OutdoorActorTest, TheWorldShakingJoltsActorsThatCanAct) {
  party.armageddon_ticks = 100;
  Actor& a = place(0, 2000, 2000, 0, 0, ACTOR_STANDING);
  Actor& dead = place(1, 2400, 2400, 0, 0, ACTOR_DEAD);
  dead.animation = ANIM_DEAD;
  outdoor_moves(1);
  EXPECT_EQ(a.ai_state, ACTOR_FLINCHING);
  EXPECT_EQ(dead.ai_state, ACTOR_DEAD);
  EXPECT_EQ(dead.x, 2400);
  party.armageddon_ticks = 0;
}

}  // namespace
}  // namespace movement_test
