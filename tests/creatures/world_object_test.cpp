// The world object pool: the record as a file format, creation and its launch offsets and
// velocities, spawning, removal and compaction, the splash, the level-load steps and the direction
// helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "creatures/ActorAI.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "datagen/frame_tables.h"
#include "engine/data/FrameTables.h"
#include "engine/engine_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/system/MemoryManager.h"
#include "party/DescriptionLists.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/MobileLightStack.h"
#include "world/Terrain.h"
#include "world/world_fixture.h"

namespace {

void clear_pool() {
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  turn_based_combat.pending_effects = 0;
}

class WorldObjectTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    const datagen::Bytes frames = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    ASSERT_TRUE(sprite_frame_table.load_binary(frames.data(), frames.size()));
    const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
    ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
    clear_pool();
    party.turn_based = 0;
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") sounds.push_back(value);
    };
  }
  void TearDown() override {
    sound_trace = nullptr;
    clear_pool();
    party.turn_based = 0;
    item_table.count = 0;
    for (ItemDescription& d : item_table.items) d = ItemDescription{};
    object_descriptions.release();
    sprite_frame_table.release();
    ShellTest::TearDown();
  }

  static WorldObject templ(int kind, int32_t x = 1000, int32_t y = 2000, int32_t z = 300) {
    WorldObject t;
    t.kind = static_cast<int16_t>(kind);
    t.description_index = static_cast<int16_t>(object_description_row(kind));
    t.x = x, t.y = y, t.z = z;
    return t;
  }
  std::vector<int32_t> sounds;
};

TEST(WorldObjectRecord, FieldsSitWhereTheSavedStateHasThem) {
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

TEST_F(WorldObjectTest, RowZeroAndUnlistedKindsAreRefused) {
  EXPECT_EQ(object_description_row(0), 0);   // the null row
  EXPECT_EQ(object_description_row(7), 0);   // not listed
  EXPECT_GT(object_description_row(510), 0);
  EXPECT_EQ(create_world_object(templ(7), 0, 0, 100, 0), -1);
  EXPECT_EQ(world_object_count, 0);
}

TEST_F(WorldObjectTest, AFullPoolRefusesAndStaysUnchanged) {
  for (int i = 0; i < kMaxWorldObjects; ++i) ASSERT_EQ(create_world_object(templ(510, i), 0, 0, 0, 0), i);
  EXPECT_EQ(world_object_count, kMaxWorldObjects);
  EXPECT_EQ(create_world_object(templ(800), 0, 0, 0, 0), -1);
  EXPECT_EQ(world_objects[999].x, 999);
  EXPECT_EQ(world_objects[999].kind, 510);
  EXPECT_EQ(create_water_splash(1, 2, 3), -1);
  EXPECT_TRUE(sounds.empty());  // no slot, no sound
  // A freed slot is the next one filled, wherever it is.
  remove_world_object(417);
  EXPECT_EQ(create_world_object(templ(800), 0, 0, 0, 0), 417);
}

TEST_F(WorldObjectTest, RemovalKeepsTheCountAndCompactionKeepsTheOrder) {
  for (int i = 0; i < 6; ++i) create_world_object(templ(510, i * 10), 0, 0, 0, 0);
  remove_world_object(5);
  remove_world_object(1);
  remove_world_object(3);
  EXPECT_EQ(world_object_count, 6);
  compact_world_objects();
  EXPECT_EQ(world_object_count, 3);
  const int32_t xs[3] = {0, 20, 40};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(world_objects[i].x, xs[i]) << i;
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(world_objects[i].is_free()) << i;
  // An object counted in flight by turn-based combat is counted down only in that mode.
  world_objects[0].flags = OBJECT_IN_FLIGHT_TURN;
  world_objects[1].flags = OBJECT_IN_FLIGHT_TURN;
  turn_based_combat.pending_effects = 1;
  remove_world_object(0);
  EXPECT_EQ(turn_based_combat.pending_effects, 1);
  party.turn_based = 1;
  remove_world_object(1);
  EXPECT_EQ(turn_based_combat.pending_effects, 0);
  EXPECT_EQ(world_objects[1].flags, 0);
  // The count never goes below 0.
  world_objects[2].flags = OBJECT_IN_FLIGHT_TURN;
  remove_world_object(2);
  EXPECT_EQ(turn_based_combat.pending_effects, 0);
}

TEST_F(WorldObjectTest, LaunchOffsetsPlaceEachMembersShotBesideTheParty) {
  // Facing east (yaw 0): +y is the party's left.
  struct Case {
    int member;
    int32_t dx, dy;
  } cases[] = {{0, 0, 0}, {1, 0, 24}, {2, 0, 8}, {3, 0, -8}, {4, 0, -24}, {5, 0, 0}};
  for (const Case& c : cases) {
    clear_pool();
    WorldObject t = templ(510);
    const int i = create_world_object(t, 0, 0, 0, c.member);
    ASSERT_EQ(i, 0);
    EXPECT_EQ(world_objects[i].x - t.x, c.dx) << c.member;
    EXPECT_EQ(world_objects[i].y - t.y, c.dy) << c.member;
    EXPECT_EQ(world_objects[i].start_y, t.y) << c.member;
  }
  // The side follows the template's yaw, not the flight's: facing north member 1 is to the west.
  clear_pool();
  WorldObject t = templ(510);
  t.yaw = 512;
  create_world_object(t, 0, 0, 0, 1);
  EXPECT_EQ(world_objects[0].x - t.x, -24);
  EXPECT_EQ(world_objects[0].y, t.y);
}

TEST_F(WorldObjectTest, VelocityFollowsSpeedYawAndPitch) {
  struct Case {
    int yaw, pitch, speed;
    int vx, vy, vz;
  } cases[] = {
      {0, 0, 1000, 1000, 0, 0},     {512, 0, 1000, 0, 1000, 0},  {1024, 0, 1000, -1000, 0, 0},
      {0, 512, 1000, 0, 0, 1000},   {256, 0, 1000, 707, 707, 0}, {0, 256, 1000, 707, 0, 707},
      {1536, 0, 800, 0, -800, 0},   {333, 171, 0, 0, 0, 0},      {1700, 1900, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    clear_pool();
    const int i = create_world_object(templ(510), c.yaw, c.pitch, c.speed, 0);
    const WorldObject& o = world_objects[i];
    EXPECT_NEAR(o.velocity_x, c.vx, 1) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(o.velocity_y, c.vy, 1) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(o.velocity_z, c.vz, 1) << c.yaw << " " << c.pitch;
  }
}

TEST_F(WorldObjectTest, SpawningThrowsCopiesUpwardOrStraightUp) {
  item_table.count = 10;
  item_table.items[6].sprite_index = 3;
  item_table.items[8].sprite_index = 3;
  plat::crt_srand(7);
  spawn_world_objects(3, 100, 200, 300, 500, 40, true, 0, nullptr);
  ASSERT_EQ(world_object_count, 40);
  for (int i = 0; i < 40; ++i) {
    const WorldObject& o = world_objects[i];
    EXPECT_EQ(o.kind, 3);
    EXPECT_EQ(o.item.id, 6);  // the first item kind lying as kind 3
    EXPECT_EQ(o.start_z, 300);
    // 45 to 90 degrees of pitch: rising at least as fast as it moves sideways.
    const double horizontal = std::sqrt(double(o.velocity_x) * o.velocity_x + double(o.velocity_y) * o.velocity_y);
    EXPECT_GT(o.velocity_z, 0) << i;
    EXPECT_GE(o.velocity_z + 2, horizontal) << i;
  }
  EXPECT_NE(world_objects[0].yaw, world_objects[1].yaw);  // random directions
  // Without spread every copy goes straight up; a supplied item is kept with OBJECT_OWN_ITEM.
  clear_pool();
  Item gem;
  gem.id = 9;
  gem.charges = 4;
  EXPECT_EQ(spawn_world_objects(3, 0, 0, 0, 500, 2, false, OBJECT_OWN_ITEM, &gem), 1);
  ASSERT_EQ(world_object_count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(world_objects[i].velocity_x, 0);
    EXPECT_EQ(world_objects[i].velocity_y, 0);
    EXPECT_EQ(world_objects[i].velocity_z, 500);
    EXPECT_EQ(world_objects[i].item.id, 9);
    EXPECT_EQ(world_objects[i].item.charges, 4);
    EXPECT_EQ(world_objects[i].flags, OBJECT_OWN_ITEM);
  }
  // Without OBJECT_OWN_ITEM the given item's kind follows the object kind.
  clear_pool();
  spawn_world_objects(3, 0, 0, 0, 0, 1, false, 0, &gem);
  EXPECT_EQ(world_objects[0].item.id, 6);
  EXPECT_EQ(world_objects[0].item.charges, 4);
}

TEST_F(WorldObjectTest, ASplashIsAStillObjectWithItsSound) {
  create_world_object(templ(510), 0, 0, 0, 0);
  EXPECT_EQ(create_water_splash(10, 20, 30), 0);
  ASSERT_EQ(world_object_count, 2);
  const WorldObject& s = world_objects[1];
  EXPECT_EQ(s.kind, OBJECT_KIND_SPLASH);
  EXPECT_EQ(s.z, 30);
  EXPECT_EQ(s.velocity_z, 0);
  EXPECT_EQ(s.launcher_id, 0);
  EXPECT_EQ(sounds, std::vector<int32_t>{220});
}

TEST_F(WorldObjectTest, ABlastQueuesItsAreaHit) {
  attack_queue.count = 0;
  create_world_object(templ(510), 0, 0, 0, 0);
  create_blast(100, 200, 300, 512, 3);
  ASSERT_EQ(world_object_count, 2);
  const WorldObject& b = world_objects[1];
  EXPECT_EQ(b.kind, OBJECT_KIND_BLAST);
  EXPECT_EQ(b.spell_id, 6);
  EXPECT_EQ(b.spell_level, 8);
  EXPECT_EQ(b.spell_mastery, 3);
  EXPECT_EQ(b.launcher_id, 2 * 8 + 4);  // member 3 as a source
  EXPECT_EQ(b.velocity_x, 0);
  ASSERT_EQ(attack_queue.count, 1);
  EXPECT_EQ(attack_queue.attacker_id[0], 1 * 8 + 2);
  EXPECT_EQ(attack_queue.reach[0], 512);
  EXPECT_EQ(attack_queue.z[0], 300);
  EXPECT_EQ(attack_queue.aimed[0], 0);
  // Member 1's blast carries the id the party has; a full pool queues nothing.
  create_blast(0, 0, 0, 512, 1);
  EXPECT_EQ(world_objects[2].launcher_id, 4);
  for (int i = 0; i < kMaxWorldObjects; ++i) world_objects[i].description_index = 1;
  create_blast(0, 0, 0, 512, 2);
  EXPECT_EQ(attack_queue.count, 2);
  attack_queue.count = 0;
}

TEST_F(WorldObjectTest, TakingALevelStateSetsKindsFromItems) {
  item_table.count = 10;
  item_table.items[4].sprite_index = 2;
  std::vector<WorldObject> state(4);
  for (WorldObject& o : state) {
    o.kind = 510;
    o.description_index = static_cast<int16_t>(object_description_row(510));
  }
  state[0].item.id = 4;                         // an item lying in the world: kind 2
  state[1].item.id = 4;                         // a weapon shot keeps its kind
  state[1].flags = OBJECT_WEAPON_SHOT;
  state[3].item.id = 4;
  take_world_objects(4, reinterpret_cast<const uint8_t*>(state.data()), false);
  EXPECT_EQ(world_object_count, 4);
  const int16_t kinds[4] = {2, 510, 510, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(world_objects[i].kind, kinds[i]) << i;
  EXPECT_EQ(world_objects[0].description_index, object_description_row(2));
  // The loose level file sets every object's kind; an empty item gives the empty kind's (no row).
  take_world_objects(4, reinterpret_cast<const uint8_t*>(state.data()), true);
  EXPECT_EQ(world_objects[1].kind, 2);
  EXPECT_EQ(world_objects[2].kind, 0);
  EXPECT_TRUE(world_objects[2].is_free());
  // A count out of range takes nothing.
  take_world_objects(1001, reinterpret_cast<const uint8_t*>(state.data()), false);
  EXPECT_EQ(world_object_count, 0);
  free_world_object_slots();
}

TEST_F(WorldObjectTest, LevelLoadStepsOnThePool) {
  for (int i = 0; i < 3; ++i) create_world_object(templ(1, 64 * i, 64 * i, 900), 0, 0, 0, 0);
  world_objects[1].flags = OBJECT_TEMPORARY;
  remove_temporary_objects();
  EXPECT_FALSE(world_objects[0].is_free());
  EXPECT_TRUE(world_objects[1].is_free());
  EXPECT_EQ(world_object_count, 3);

  // Outdoors: objects are put on the ground unless temporary or of a kind that cannot be picked
  // up; potions get a power, wands charges.
  item_table.count = 10;
  item_table.items[2].equip_kind = EQUIP_KIND_POTION;
  item_table.items[3].equip_kind = EQUIP_KIND_WAND;
  item_table.items[3].modifier = 4;
  world_objects[0].item.id = 2;
  world_objects[2].item.id = 3;
  create_world_object(templ(510, 0, 0, 900), 0, 0, 0, 0);  // slot 1: a missile stays in the air
  create_world_object(templ(1, 0, 0, 900), 0, 0, 0, 0);    // slot 3: held up by its flag
  world_objects[3].flags = OBJECT_TEMPORARY;
  world_objects[3].item.id = 3;
  fix_up_outdoor_objects();
  EXPECT_EQ(world_objects[0].z, terrain_height_at(0, 0, nullptr, 0));
  EXPECT_EQ(world_objects[1].z, 900);
  EXPECT_EQ(world_objects[3].z, 900);
  EXPECT_GE(world_objects[0].item.standard_enchantment, 5);
  EXPECT_LE(world_objects[0].item.standard_enchantment, 19);
  EXPECT_GE(world_objects[2].item.charges, 5);
  EXPECT_LE(world_objects[2].item.charges, 10);
  EXPECT_EQ(world_objects[2].item.max_charges, world_objects[2].item.charges);
  EXPECT_EQ(world_objects[3].item.charges, 0);  // temporary: no charges

  free_world_object_slots();
  for (const WorldObject& o : world_objects) ASSERT_TRUE(o.is_free());
}

TEST_F(WorldObjectTest, BillboardsOfTheObjectsInView) {
  world_test::reset_world_state();
  party.x = party.y = party.z = 0;  // outside every sector the eye is the party's
  IndoorViewParams view;            // the eye at the origin looking east
  indoor_camera.setup(view, false);
  billboards.count = 0;
  mobile_lights.clear();
  create_world_object(templ(1, 500, 0, 0), 0, 0, 0, 0);     // an item on the ground ahead
  create_world_object(templ(1, 500, 0, 0), 0, 0, 0, 0);     // freed below
  create_world_object(templ(1021, 600, 700, 0), 0, 0, 0, 0);  // far to the side, with light
  create_world_object(templ(1, -500, 0, 0), 0, 0, 0, 0);    // behind the eye
  create_world_object(templ(1, 800, 0, 0), 0, 0, 0, 0);     // dropped by an event
  world_objects[4].flags = OBJECT_DROPPED_BY_EVENT;
  world_objects[2].reserved34 = 2;  // its light reaches twice as far
  remove_world_object(1);
  collect_object_billboards();
  ASSERT_EQ(billboards.count, 3);
  EXPECT_EQ(billboards.entries[0].depth_key & 0xFFFF, 0 * 8 + 2);
  EXPECT_EQ(billboards.entries[1].depth_key & 0xFFFF, 2 * 8 + 2);
  EXPECT_EQ(billboards.entries[2].depth_key, 0);  // writes no id in the software path
  for (int i : {0, 2, 4}) EXPECT_TRUE(world_objects[i].flags & OBJECT_BILLBOARD_MADE) << i;
  EXPECT_FALSE(world_objects[3].flags & OBJECT_BILLBOARD_MADE);
  // The burst's frame carries a light: one light of twice its radius.
  ASSERT_EQ(mobile_lights.count(), 1);
  EXPECT_EQ(mobile_lights[0].radius, 512);
  EXPECT_EQ(mobile_lights[0].x, 600);
  billboards.count = 0;
  mobile_lights.clear();
  world_test::reset_world_state();
}

TEST(DirectionHelpers, PointsAlongADirectionAndNormalisedVectors) {
  struct Point {
    int32_t distance;
    int yaw, pitch;
    int32_t x, y, z;
  } points[] = {{100, 0, 0, 100, 0, 0},     {100, 512, 0, 0, 100, 0}, {100, 0, 512, 0, 0, 100},
                {100, 1024, 0, -100, 0, 0}, {-50, 0, 0, -50, 0, 0},   {1000, 256, 256, 499, 499, 707}};
  for (const Point& p : points) {
    int32_t x, y, z;
    point_along_direction(p.distance, p.yaw, p.pitch, 5, 6, 7, &x, &y, &z);
    EXPECT_NEAR(x - 5, p.x, 1) << p.yaw << " " << p.pitch;
    EXPECT_NEAR(y - 6, p.y, 1) << p.yaw << " " << p.pitch;
    EXPECT_NEAR(z - 7, p.z, 1) << p.yaw << " " << p.pitch;
  }
  struct Vector {
    int32_t x, y, z;
    int32_t factor;
  } vectors[] = {{3, 4, 0, 13107}, {0, 0, 0, 65536}, {1, 0, 0, 65536}, {0, 0, 2, 65536 / 3},
                 {30000, 40000, 0, 1},  // a long vector: its exact length, not a wrapped square
                 {300000, 0, 0, 0}};
  for (const Vector& v : vectors) {
    int32_t x = v.x, y = v.y, z = v.z;
    EXPECT_EQ(normalize_vector(&x, &y, &z), v.factor) << v.x;
    EXPECT_EQ(x, v.x * v.factor);
    EXPECT_EQ(z, v.z * v.factor);
  }
}

}  // namespace
