// Monster spells: the bolts and their numbers, the rain from the sky (outdoors only), the fans by
// mastery, every self-buff's slot, duration and power by mastery, the capped heal and the dispel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/MonsterSpells.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "engine/engine_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/system/MemoryManager.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/OutdoorCamera.h"

namespace {

// The single-missile spells. SetUp builds an object row for each number here and the bolt test
// casts each, so a number added here is covered by both.
constexpr int kBolts[] = {2, 6, 11, 18, 26, 29, 39, 41, 57, 65, 70, 78, 90, 97};

// The fixture gives the tests two actors, a party and an object table whose missile rows are keyed
// by spell_object_kind. Actor 1 is the caster, while actor 0 stays default, so the slot number
// shows up in launcher_id.
class MonsterSpellsTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    // A row for every missile kind monsters cast, at speed 1000.
    std::vector<datagen::ObjectKindRow> rows = {{"null", "", 0, 0, 0, 0, 0, {"NoDraw"}, false, {}}};
    std::vector<int> spells(std::begin(kBolts), std::end(kBolts));
    // Spell 9 is the rain and 15 and 93 are the fans. They launch several objects per cast, so
    // they stay out of kBolts but still need rows.
    spells.insert(spells.end(), {9, 15, 93});
    for (int s : spells)
      rows.push_back({"m" + std::to_string(s), "", spell_object_kind(s), 8, 8, 256, 1000, {"NoGravity"}, false, {}});
    const datagen::Bytes image = datagen::object_list_image(rows);
    ASSERT_TRUE(object_descriptions.load_bin(image.data(), image.size()));
    clear_world();
    // The hook captures this fixture, so TearDown has to drop it before the object dies. Only
    // "play" operations are kept, which makes an empty list mean that no sound was started.
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") sounds.push_back(value);
    };
  }
  void TearDown() override {
    sound_trace = nullptr;
    // clear_world leaves two actors and an indoor map behind, so actor_count and map_kind are
    // reset after it, not before.
    clear_world();
    party = Party{};
    map_kind = MAP_KIND_NONE;
    actor_count = 0;
    object_descriptions.release();
    ShellTest::TearDown();
  }
  // Puts the world back to its starting state. The tests call it inside their loops too, because
  // objects, sounds, hit points and buffs would otherwise carry over from one case to the next.
  void clear_world() {
    for (WorldObject& o : world_objects) o = WorldObject{};
    world_object_count = 0;
    for (int i = 0; i < 2; ++i) actors[i] = Actor{};
    actor_count = 2;
    Actor& a = actors[1];
    // With z 100 and height 160 the actor's middle is at 180, the height the bolt test expects.
    a.x = 1000, a.y = 2000, a.z = 100, a.height = 160;
    a.hit_points = 10;
    a.monster.hit_points = 100;
    party = Party{};
    party.x = 5000, party.y = 6000, party.z = 300;
    // Buff expiries are checked as this time plus a duration in ticks.
    party.game_time = 1000000;
    map_kind = MAP_KIND_INDOOR;
    sounds.clear();
  }
  static DirectionInfo towards(int yaw, int pitch, int distance) {
    DirectionInfo d;
    d.yaw = yaw, d.pitch = pitch, d.distance = distance;
    return d;
  }
  std::vector<int32_t> sounds;
};

// The samples fit blocks of eleven spells: 1000 per block and 10 per place in it, counted from
// zero. Spell 97 is block 8, place 8, giving 9000 + 80; spell 80 is block 7, place 2, giving sound
// 17000 + 20.
TEST_F(MonsterSpellsTest, KindsAndSoundsFollowTheSpellNumber) {
  EXPECT_EQ(spell_object_kind(2), 1010);
  EXPECT_EQ(spell_object_kind(97), 9080);
  EXPECT_EQ(spell_object_kind(11), 1100);
  EXPECT_EQ(spell_sound_id(5), 10040);
  EXPECT_EQ(spell_sound_id(80), 17020);
}

TEST_F(MonsterSpellsTest, EveryBoltIsOneMissileFromTheActorsMiddle) {
  for (int spell : kBolts) {
    clear_world();
    // The skill word holds the level in its low bits and the mastery as a flag: 0x40 expert, 0x80
    // master, 0x100 grand master, none for normal. 0x85 is therefore master with level 5.
    actor_cast_spell(1, towards(300, 40, 2000), spell, 3, 0x85);  // master, level 5
    ASSERT_EQ(world_object_count, 1) << spell;
    const WorldObject& o = world_objects[0];
    EXPECT_EQ(o.kind, spell_object_kind(spell));
    EXPECT_EQ(o.x, 1000);
    EXPECT_EQ(o.z, 180);  // z + height / 2
    EXPECT_EQ(o.yaw, 300);
    EXPECT_EQ(o.spell_id, spell);
    EXPECT_EQ(o.spell_level, 0x85);  // the whole skill word
    // The mastery is not unpacked for a monster's missile: its flag stays inside spell_level and
    // this field remains 0.
    EXPECT_EQ(o.spell_mastery, 0);
    EXPECT_EQ(o.launcher_id, 1 * 8 + 3);
    EXPECT_EQ(o.target_id, 0);
    EXPECT_EQ(o.attack_kind, 2);
    EXPECT_EQ(o.range_band, 2);
    EXPECT_GT(o.velocity_x, 0);
    EXPECT_GT(o.velocity_z, 0);
    EXPECT_EQ(sounds, std::vector<int32_t>{spell_sound_id(spell)}) << spell;
  }
  // The range band by distance, both sides of each edge.
  const struct {
    int distance, band;
  } bands[] = {{307, 0}, {308, 1}, {1023, 1}, {1024, 2}, {2559, 2}, {2560, 3}};
  for (const auto& b : bands) {
    clear_world();
    actor_cast_spell(1, towards(0, 0, b.distance), 2, 2, 1);
    EXPECT_EQ(world_objects[0].range_band, b.band) << b.distance;
  }
  // No free slot: nothing, and no sound.
  clear_world();
  // Slots are marked as taken while world_object_count is still 0, so the refusal must come from
  // looking at the slots, not from the count.
  for (int i = 0; i < kMaxWorldObjects; ++i) world_objects[i].description_index = 1;
  actor_cast_spell(1, towards(0, 0, 500), 2, 2, 1);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(MonsterSpellsTest, TheRainFallsOnlyOutdoors) {
  // The map is still indoor from SetUp, so even a grand master's rain makes nothing.
  actor_cast_spell(1, towards(0, 0, 800), 9, 2, 0x100 | 3);
  EXPECT_EQ(world_object_count, 0);
  EXPECT_TRUE(sounds.empty());
  const struct {
    int skill, count;
  } cases[] = {{3, 8}, {0x40 | 3, 10}, {0x80 | 3, 12}, {0x100 | 3, 14}};
  for (const auto& c : cases) {
    clear_world();
    map_kind = MAP_KIND_OUTDOOR;
    actor_cast_spell(1, towards(0, 0, 800), 9, 2, c.skill);
    ASSERT_EQ(world_object_count, c.count) << c.skill;
    // Each falling object plays its own sound, unlike a fan, which plays one for the whole cast.
    EXPECT_EQ(sounds.size(), size_t(c.count));
    for (int i = 0; i < c.count; ++i) {
      const WorldObject& o = world_objects[i];
      // The rain starts above the party, not at the caster, which stands at 1000, 2000.
      EXPECT_EQ(o.start_x, 5000);
      EXPECT_EQ(o.start_y, 6000);
      EXPECT_GE(o.start_z, 300 + 2500);
      EXPECT_LT(o.start_z, 300 + 3500);
      EXPECT_LT(o.velocity_z, 0) << i;  // falling
      EXPECT_EQ(o.attack_kind, 2);
      EXPECT_EQ(o.range_band, 1);
    }
    // The first falls straight down.
    EXPECT_EQ(world_objects[0].velocity_x, 0);
    EXPECT_EQ(world_objects[0].velocity_y, 0);
  }
  map_kind = MAP_KIND_INDOOR;
}

TEST_F(MonsterSpellsTest, FansSpreadOverSixtyDegreesByMastery) {
  // The offsets start at -170 and step by 341 / (count - 1), cut to a whole number. Seven missiles
  // step by 341 / 6 = 56, so the middle one lands on -2 and the last on 166, not 170; three and
  // five come out symmetrical.
  const struct {
    int skill;
    std::vector<int> offsets;
  } cases[] = {{4, {-170, 0, 170}},
               {0x40 | 4, {-170, -85, 0, 85, 170}},
               {0x80 | 4, {-170, -114, -58, -2, 54, 110, 166}},
               {0x100 | 4, {-170, -128, -86, -44, -2, 40, 82, 124, 166}}};
  for (int spell : {15, 93})
    for (const auto& c : cases) {
      clear_world();
      actor_cast_spell(1, towards(100, 20, 400), spell, 2, c.skill);
      ASSERT_EQ(world_object_count, int(c.offsets.size())) << spell << " " << c.skill;
      for (size_t i = 0; i < c.offsets.size(); ++i) {
        // A full turn is 2048 units, so the mask wraps negative yaws: 100 - 170 = -70 becomes
        // 1978.
        EXPECT_EQ(world_objects[i].yaw, (100 + c.offsets[i]) & 2047) << i;
        // A fan's band is 3 whatever the distance; a bolt at 400 would get band 1.
        EXPECT_EQ(world_objects[i].range_band, 3);
      }
      EXPECT_EQ(sounds, std::vector<int32_t>{spell_sound_id(spell)});  // once, from the last
    }
}

TEST_F(MonsterSpellsTest, BuffsFillTheirSlotForTheirTimeAndPower) {
  // Level 10 at each mastery: slot, seconds and power for normal, expert, master, grand master.
  const struct {
    int spell, slot;
    // The level is fixed at 10, so the columns show how time and power change with mastery, not
    // with level.
    int seconds[4];
    int power[4];
    // 0 means the cast is silent, as for spell 17.
    int sound;
  } cases[] = {
      {5, 19, {4200, 4200, 5400, 6000}, {0, 0, 0, 0}, 10040},
      {17, 15, {6840, 6840, 12840, 266400}, {0, 0, 0, 0}, 0},
      {38, 16, {6840, 6840, 12840, 266400}, {15, 15, 15, 15}, 13040},
      {46, 17, {6840, 6840, 12840, 15840}, {15, 15, 15, 15}, 14010},
      {51, 18, {6840, 6840, 12840, 15840}, {15, 15, 15, 15}, 14060},
      {73, 21, {266400, 266400, 266400, 266400}, {10, 10, 10, 10}, 16060},
      {85, 13, {6840, 6840, 12840, 15840}, {10, 10, 30, 40}, 17070},
      {86, 14, {6840, 6840, 12840, 15840}, {15, 15, 15, 15}, 17080},
      {95, 20, {6840, 6840, 6840, 12840}, {0, 0, 0, 0}, 18060},
  };
  const int mastery_bits[4] = {0, 0x40, 0x80, 0x100};
  for (const auto& c : cases)
    for (int m = 0; m < 4; ++m) {
      clear_world();
      actor_cast_spell(1, towards(0, 0, 500), c.spell, 3, mastery_bits[m] | 10);
      const TimedEffect e = actors[1].effects[c.slot];
      // Seconds become ticks at 128 / 30, multiplying first because 128 / 30 alone would cut to 4:
      // 4200 s gives 17920 ticks. The braces make a copy, since EXPECT_EQ takes references and the
      // packed expiry field cannot be bound to one.
      EXPECT_EQ(int64_t{e.expiry}, 1000000 + int64_t{c.seconds[m]} * 128 / 30) << c.spell << " m" << m + 1;
      EXPECT_EQ(e.power, c.power[m]) << c.spell << " m" << m + 1;
      EXPECT_EQ(e.mastery, m + 1);
      EXPECT_EQ(world_object_count, 0);
      EXPECT_EQ(sounds, c.sound ? std::vector<int32_t>{c.sound} : std::vector<int32_t>{}) << c.spell;
    }
  // Spell 47 lasts 1280 ticks whatever the mastery; its power grows with it.
  const int powers47[4] = {60, 60, 90, 180};
  for (int m = 0; m < 4; ++m) {
    clear_world();
    actor_cast_spell(1, towards(0, 0, 500), 47, 2, mastery_bits[m] | 10);
    // 1280 ticks are 300 seconds at 128 / 30.
    EXPECT_EQ(int64_t{actors[1].effects[11].expiry}, 1000000 + 1280);
    EXPECT_EQ(actors[1].effects[11].power, powers47[m]);
  }
  // A buff that runs longer is kept.
  clear_world();
  // A new cast of spell 5 would end at 1017920, well before this, so neither the expiry nor the
  // power may change.
  actors[1].effects[19].expiry = 9000000;
  actors[1].effects[19].power = 7;
  actor_cast_spell(1, towards(0, 0, 500), 5, 2, 10);
  EXPECT_EQ(int64_t{actors[1].effects[19].expiry}, 9000000);
  EXPECT_EQ(actors[1].effects[19].power, 7);
  EXPECT_EQ(monster_buff_seconds(46, 10, 0), 0);  // mastery 0: no time
}

TEST_F(MonsterSpellsTest, TheHealStopsAtTheMaximum) {
  const struct {
    // Level 5 heals 35 points and the maximum is 100: 64 becomes 99, 65 lands exactly on 100 and
    // 66 is capped. An actor already above the maximum, at 120, is not lowered to it.
    int hit_points, level, after;
  } cases[] = {{10, 5, 45}, {66, 5, 100}, {65, 5, 100}, {64, 5, 99}, {100, 5, 100}, {120, 1, 120}};
  for (const auto& c : cases) {
    clear_world();
    actors[1].hit_points = static_cast<int16_t>(c.hit_points);
    actor_cast_spell(1, towards(0, 0, 500), 77, 2, c.level);
    EXPECT_EQ(actors[1].hit_points, c.after) << c.hit_points;
    // The heal has a fixed sound; the usual numbering would give 16100 for spell 77.
    EXPECT_EQ(sounds, std::vector<int32_t>{14020});
  }
}

TEST_F(MonsterSpellsTest, TheDispelEndsThePartysBuffs) {
  party.effects[3].expiry = 5000;
  // Any expiry other than 0 will do here, as the test looks for the field being zeroed.
  for (Player& p : party.players) p.effects[7].expiry = 5000;
  actor_cast_spell(1, towards(0, 0, 500), 80, 2, 0x80 | 5);
  EXPECT_EQ(int64_t{party.effects[3].expiry}, 0);
  // Members with no statistics roll below 18 and never resist.
  for (const Player& p : party.players) EXPECT_EQ(int64_t{p.effects[7].expiry}, 0);
  EXPECT_EQ(sounds, std::vector<int32_t>{spell_sound_id(80)});
  EXPECT_EQ(world_object_count, 0);
}

TEST_F(MonsterSpellsTest, OtherSpellsDoNothing) {
  // Covers zero, a negative number, one past the bolts' range and unhandled numbers between. The
  // unchanged hit points rule out a fall-through into the heal.
  for (int spell : {0, 1, 3, 99, 120, -4}) {
    clear_world();
    actor_cast_spell(1, towards(0, 0, 500), spell, 2, 0x100 | 9);
    EXPECT_EQ(world_object_count, 0) << spell;
    EXPECT_TRUE(sounds.empty()) << spell;
    EXPECT_EQ(actors[1].hit_points, 10);
  }
  // An actor slot outside the level does nothing either.
  actor_cast_spell(5, towards(0, 0, 500), 2, 2, 1);
  EXPECT_EQ(world_object_count, 0);
}

}  // namespace
