// Objects in flight in the generated level "d01": a party bolt flies across the hall into a
// goblin, a monster's bolt passes its own side, a party arrow passes the party, falling and
// bouncing near the floor, the bursting bolt's pieces, and another mover's sweep touching an
// object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creatures/ActorAI.h"
#include "creatures/ObjectFlight.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "engine/sound/Sound.h"
#include "movement_fixture.h"
#include "plat/random.h"
#include "world/ParticleSystem.h"
#include "world/seffects.h"

namespace {

using movement_test::LevelTest;

void clear_pool() {
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  turn_based_combat.pending_effects = 0;
}

class ObjectFlightTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    load_kinds(datagen::demo_object_kinds());
    clear_pool();
    for (Actor& a : actors) a = Actor{};
    for (MonsterInfo& m : monster_stats.infos) m = MonsterInfo();
    std::memset(monster_hostility, 0, sizeof monster_hostility);
    attack_queue.count = 0;
    plat::crt_srand(1);
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") sounds.push_back(value);
    };
  }
  void TearDown() override {
    sound_trace = nullptr;
    clear_pool();
    object_descriptions.release();
    actor_count = 0;
    LevelTest::TearDown();
  }
  void load_kinds(const std::vector<datagen::ObjectKindRow>& rows) {
    const datagen::Bytes kinds = datagen::object_list_image(rows);
    ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
  }
  // A goblin (monster id 1, class 1) standing in the hall.
  int add_goblin(int x, int y, int monster_id = 1) {
    MonsterInfo& row = monster_stats.infos[monster_id];
    row.id = static_cast<uint16_t>(monster_id);
    row.hit_points = 30;
    const int slot = actor_count++;
    Actor& a = actors[slot];
    a = Actor{};
    a.monster = row;
    a.hit_points = 30;
    a.x = static_cast<int16_t>(x), a.y = static_cast<int16_t>(y), a.z = 0;
    a.radius = 40, a.height = 100;
    a.sector = movement_test::kHall;
    return slot;
  }
  // An object of a kind at a point, launched by `launcher`, flying along yaw 0 at `speed`.
  int launch(int kind, int x, int y, int z, int speed, int32_t launcher, int yaw = 0) {
    WorldObject t;
    t.reset();
    t.kind = static_cast<int16_t>(kind);
    t.description_index = static_cast<int16_t>(object_description_row(kind));
    t.x = x, t.y = y, t.z = z;
    t.sector = movement_test::kHall;
    t.launcher_id = launcher;
    t.spell_id = kind >= 1000 ? ((kind / 1000 - 1) * 11 + (kind % 1000) / 10 + 1) : 0;
    t.spell_level = 5;
    t.spell_mastery = 1;
    t.yaw = static_cast<int16_t>(yaw);
    return create_world_object(t, yaw, 0, speed, 0);
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) update_world_objects();
  }
  std::vector<int32_t> sounds;
};

TEST_F(ObjectFlightTest, PartyBoltFliesIntoTheGoblin) {
  const int goblin = add_goblin(700, 200);
  const int bolt = launch(1010, 200, 200, 40, 1200, member_source_id(1));
  ASSERT_GE(bolt, 0);
  EXPECT_EQ(world_objects[bolt].spell_id, 2);
  // 37.5 units a frame: half way after 6 frames, still a bolt in flight.
  run(6);
  EXPECT_EQ(world_objects[bolt].kind, 1010);
  EXPECT_GT(world_objects[bolt].x, 400);
  run(10);
  // It met the goblin's cylinder (700 - 40 - 8) and became its burst, standing still.
  const WorldObject& o = world_objects[bolt];
  EXPECT_EQ(o.kind, 1011);
  EXPECT_EQ(o.velocity_x, 0);
  EXPECT_NEAR(o.x, 700 - 40 - 8, 2);
  EXPECT_LT(actors[goblin].hit_points, 30);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 10011), sounds.end());
}

TEST_F(ObjectFlightTest, MonsterBoltPassesItsOwnSide) {
  const int shooter = add_goblin(150, 200);
  const int friend_in_the_way = add_goblin(400, 200);
  add_goblin(800, 200, 70);  // a skeleton, class 24
  monster_hostility[1][24] = 4;
  const int bolt = launch(510, 220, 200, 40, 800, actor_object_id(shooter));
  run(40);
  EXPECT_EQ(actors[friend_in_the_way].hit_points, 30);
  EXPECT_EQ(world_objects[bolt].kind, 511);
  // It flew on past the goblin to the skeleton's cylinder.
  EXPECT_NEAR(world_objects[bolt].x, 800 - 40 - 8, 2);
}

TEST_F(ObjectFlightTest, PartyArrowNeverHitsTheParty) {
  party.x = 400, party.y = 512, party.z = 0;
  const int arrow = launch(545, 150, 512, 120, 1000, member_source_id(2));
  // Through the party and on (it falls meanwhile, 49 units in 12 frames).
  run(12);
  ASSERT_FALSE(world_objects[arrow].is_free());
  EXPECT_GT(world_objects[arrow].x, 400 + 2 * party.radius);
}

TEST_F(ObjectFlightTest, GroundedBelowThreeAboveTheFloor) {
  // A lying weapon (gravity, bounces) at rest 3 and 2 above the hall's floor.
  struct Case {
    int z;
    bool grounded;
  };
  for (const Case& k : {Case{3, false}, Case{2, true}, Case{20, false}}) {
    clear_pool();
    const int item = launch(1, 200, 200, k.z, 0, 0);
    update_world_objects();
    const WorldObject& o = world_objects[item];
    if (k.grounded) {
      EXPECT_EQ(o.z, 1) << k.z;
      EXPECT_EQ(o.velocity_z, 0) << k.z;
    } else {
      EXPECT_EQ(o.velocity_z, -5 * movement_test::kFrameTicks) << k.z;
    }
  }
}

TEST_F(ObjectFlightTest, BounceStopsAboveMinusNineteen) {
  std::vector<datagen::ObjectKindRow> rows = datagen::demo_object_kinds();
  rows.push_back({"bouncer", "spell01", 7000 + 7, 8, 8, 0, 0, {"NoGravity", "Bounce"}, false, {}});
  load_kinds(rows);
  game_timer.frame_delta = 32;
  game_timer.frame_delta_fixed = 32 * 512;
  struct Case {
    int vz, after;
  };
  // Reversed and halved, then damped by 58500 / 65536 once.
  for (const Case& k : {Case{-18, 0}, Case{-19, 0}, Case{-20, 8}, Case{-40, 17}}) {
    clear_pool();
    const int o = launch(7007, 200, 200, 2, 0, 0);  // no gravity: not grounded
    ASSERT_GE(o, 0);
    world_objects[o].velocity_z = static_cast<int16_t>(k.vz);
    update_world_objects();
    EXPECT_EQ(world_objects[o].velocity_z, k.after) << k.vz;
  }
}

TEST_F(ObjectFlightTest, BurstingBoltThrowsSevenOrNinePieces) {
  for (int mastery : {3, 4}) {
    clear_pool();
    const int bolt = launch(3090, 300, 200, 60, 1000, member_source_id(1));
    world_objects[bolt].spell_mastery = mastery;
    EXPECT_EQ(object_impact(bolt, 0), 0);
    int pieces = 0, bolts = 0;
    for (int i = 0; i < world_object_count; ++i) {
      pieces += world_objects[i].kind == 3092 && !world_objects[i].is_free();
      bolts += world_objects[i].kind == 3090 && !world_objects[i].is_free();
    }
    EXPECT_EQ(pieces, mastery == 4 ? 9 : 7);
    EXPECT_EQ(bolts, 0);
  }
}

TEST_F(ObjectFlightTest, AnotherMoversSweepTouchesAnObject) {
  // A bolt hanging still in the party's way impacts when the party's sweep meets it; a lying
  // item does not (its kind does not impact on contact).
  const int bolt = launch(1010, 400, 512, 40, 0, actor_object_id(0));
  const int item = launch(1, 400, 600, 0, 0, 0);
  CollisionState& c = collision_state;
  c.two_spheres = 0;
  c.radius = 37;
  c.moved = 0;
  c.sector = movement_test::kHall;
  c.centre_x = 200, c.centre_y = 512, c.centre_z = 40;
  c.velocity_x = 2000, c.velocity_y = 0, c.velocity_z = 0;
  ASSERT_EQ(c.prepare(65536), 0);
  collide_world_objects(PARTY_OBJECT_ID);
  EXPECT_EQ(c.hit_id, 0);
  EXPECT_EQ(world_objects[bolt].kind, 1011);
  c.centre_y = 600, c.centre_z = 20;
  ASSERT_EQ(c.prepare(65536), 0);
  collide_world_objects(PARTY_OBJECT_ID);
  EXPECT_EQ(world_objects[item].kind, 1);
}

TEST_F(ObjectFlightTest, TrailsOfFireLinesAndSparks) {
  // Kinds marked for a trail leave one particle a frame in flight: a fire spark of the fire
  // colour, a line of a random colour, or a spark of a random colour; unmarked kinds leave none.
  std::vector<datagen::ObjectKindRow> rows = datagen::demo_object_kinds();
  rows.push_back({"fire trail", "spell01", 9501, 8, 8, 0, 0, {"NoGravity", "Fire"}, true, {255, 60, 30}});
  rows.push_back({"line trail", "spell01", 9502, 8, 8, 0, 0, {"NoGravity", "Lines"}, true, {0, 0, 255}});
  rows.push_back({"spark trail", "spell01", 9503, 8, 8, 0, 0, {"NoGravity"}, true, {0, 255, 0}});
  rows.push_back({"no trail", "spell01", 9504, 8, 8, 0, 0, {"NoGravity"}, false, {}});
  load_kinds(rows);
  CParticleSystem particles;
  particle_system = &particles;
  CSpellEffects effects;  // its spark bitmaps in slots of their own
  effects.effpar[0] = 11, effects.effpar[2] = 13;
  spell_effects = &effects;
  struct Case {
    int kind;
    uint32_t flags;
    bool fire_colour;
  };
  for (const Case& k : {Case{9501, PARTICLE_BITMAP | PARTICLE_DRIFT | PARTICLE_SPIN, true},
                        Case{9502, PARTICLE_TRAIL, false}, Case{9503, PARTICLE_BITMAP | PARTICLE_DRIFT, false},
                        Case{9504, 0, false}}) {
    clear_pool();
    particles.clear();
    const int o = launch(k.kind, 200, 300, 100, 400, 0);
    ASSERT_GE(o, 0);
    run(3);
    EXPECT_EQ(particles.live_count(), k.flags ? 3 : 0) << k.kind;
    if (!k.flags) continue;
    const Particle& p = particles.records[particles.first_used()];
    EXPECT_EQ(p.flags, k.flags) << k.kind;
    if (k.fire_colour) { EXPECT_EQ(p.colour, 0xFF3C1Eu); }
    if (k.flags & PARTICLE_BITMAP) { EXPECT_EQ(p.texture, k.fire_colour ? 11 : 13); }
    if (k.kind == 9502) { EXPECT_EQ(p.life, 64); }
    EXPECT_GT(p.x, 200.0f) << k.kind;  // left where the object was after its step
  }
  particle_system = nullptr;
  spell_effects = nullptr;
}

}  // namespace
