// The effects of the spells family by family, each case at the mastery or the moment where its
// numbers change: the party's and the members' timed effects (expiry and power), the cures' time
// windows (one tick inside and at the edge), states on one monster, the strikes on everything in
// sight, missiles and fans, and the spells that summon, enchant, sacrifice or open a book.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>

#include "creatures/Generate.h"
#include "datagen/description_lists.h"
#include "engine/data/FrameTables.h"
#include "engine/display/Screen16.h"
#include "engine/input/UiActionQueue.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "spell_fixture.h"

namespace {

using spell_test::kTicksPerHour;
using spell_test::SpellQueueTest;

constexpr int64_t kMin = 60, kHour = 3600, kDay = 86400;

class SpellEffectsTest : public SpellQueueTest {
 protected:
  void SetUp() override {
    SpellQueueTest::SetUp();
    party.game_time = 30 * 24 * kTicksPerHour + 9 * kTicksPerHour;
    for (Player& p : party.players) p.player_class = 16;  // a class with spell points
  }
  static int64_t after(int64_t seconds) { return party.game_time + game_seconds_to_ticks(seconds); }
  // A monster whose resistances never hold (level below 4, no resistance) or always hold (200).
  int add_monster(int monster_id, int x, int y, bool resists = false) {
    const int slot = add_actor(monster_id, x, y);
    actors[slot].monster.level = 3;
    std::memset(actors[slot].monster.resistances, resists ? 200 : 0, sizeof actors[slot].monster.resistances);
    return slot;
  }
  void reset_effects() {
    for (TimedEffect& e : party.effects) e = TimedEffect{};
    for (Player& p : party.players)
      for (TimedEffect& e : p.effects) e = TimedEffect{};
  }
};

TEST_F(SpellEffectsTest, PartyEffectsLastAndWeighByMastery) {
  struct Case {
    int spell, mastery, buff;
    int64_t seconds;
    int power;
  };
  const int L = 5;
  const Case cases[] = {
      {1, 1, PARTY_BUFF_TORCHLIGHT, L * kHour, 2},
      {1, 2, PARTY_BUFF_TORCHLIGHT, L * kHour, 3},
      {1, 4, PARTY_BUFF_TORCHLIGHT, L * kHour, 4},
      {3, 3, PARTY_BUFF_RESIST_FIRE, L * kHour, 3 * L},
      {14, 2, PARTY_BUFF_RESIST_AIR, L * kHour, 2 * L},
      {25, 1, PARTY_BUFF_RESIST_WATER, L * kHour, L},
      {36, 4, PARTY_BUFF_RESIST_EARTH, L * kHour, 4 * L},
      {58, 2, PARTY_BUFF_RESIST_MIND, L * kHour, 2 * L},
      {69, 3, PARTY_BUFF_RESIST_BODY, L * kHour, 3 * L},
      {5, 2, PARTY_BUFF_HASTE, (L + 60) * kMin, 0},
      {5, 3, PARTY_BUFF_HASTE, (L + 20) * 3 * kMin, 0},
      {5, 4, PARTY_BUFF_HASTE, (L + 15) * 4 * kMin, 0},
      {8, 3, PARTY_BUFF_IMMOLATION, L * kMin, L},
      {8, 4, PARTY_BUFF_IMMOLATION, 10 * L * kMin, L},
      {12, 1, PARTY_BUFF_WIZARD_EYE, L * kHour, 0},
      {13, 1, PARTY_BUFF_FEATHER_FALL, 5 * L * kMin, 0},
      {13, 2, PARTY_BUFF_FEATHER_FALL, 10 * L * kMin, 0},
      {13, 3, PARTY_BUFF_FEATHER_FALL, L * kHour, 0},
      {17, 2, PARTY_BUFF_SHIELD, (L + 12) * 5 * kMin, 0},
      {17, 3, PARTY_BUFF_SHIELD, (L + 4) * 15 * kMin, 0},
      {17, 4, PARTY_BUFF_SHIELD, (L + 1) * kHour, 0},
      {19, 3, PARTY_BUFF_INVISIBILITY, 10 * L * kMin, 3 * L},
      {19, 4, PARTY_BUFF_INVISIBILITY, L * kHour, 4 * L},
      {27, 2, PARTY_BUFF_WATER_WALK, 10 * L * kMin, 0},
      {27, 3, PARTY_BUFF_WATER_WALK, L * kHour, 0},
      {38, 2, PARTY_BUFF_STONESKIN, (L + 12) * 5 * kMin, L + 5},
      {51, 4, PARTY_BUFF_HEROISM, (L + 1) * kHour, L + 5},
      {45, 1, PARTY_BUFF_DETECT_LIFE, 10 * L * kMin, 0},
      {45, 2, PARTY_BUFF_DETECT_LIFE, 30 * L * kMin, 0},
      {45, 3, PARTY_BUFF_DETECT_LIFE, L * kHour, 0},
      {75, 2, PARTY_BUFF_PROTECTION_FROM_MAGIC, L * kHour, L},
      {83, 2, PARTY_BUFF_DAY_OF_GODS, 3 * L * kHour, 3 * L + 10},
      {83, 3, PARTY_BUFF_DAY_OF_GODS, 4 * L * kHour, 4 * L + 10},
      {83, 4, PARTY_BUFF_DAY_OF_GODS, 5 * L * kHour, 5 * L + 10},
  };
  for (const Case& k : cases) {
    reset_effects();
    party.players[0].spell_points = 100;
    learn(0, k.spell, L, k.mastery);
    cast(k.spell, 0);
    const TimedEffect e = party.effects[k.buff];
    EXPECT_EQ(int64_t{e.expiry}, after(k.seconds)) << k.spell << " at " << k.mastery;
    EXPECT_EQ(e.power, k.power) << k.spell << " at " << k.mastery;
    EXPECT_EQ(e.mastery, k.mastery) << k.spell << " at " << k.mastery;
  }
  // Water walking at grand master marks its effect; flight and water walking name their caster.
  reset_effects();
  learn(2, 27, L, 4);
  cast(27, 2);
  EXPECT_EQ(party.effects[PARTY_BUFF_WATER_WALK].flags, 1);
  EXPECT_EQ(party.effects[PARTY_BUFF_WATER_WALK].caster, 3);
  // Invisibility with monsters about fails and costs nothing.
  reset_effects();
  party.flags |= 0x10;
  party.players[0].spell_points = 100;
  learn(0, 19, L, 1);
  cast(19, 0);
  EXPECT_FALSE(party.effects[PARTY_BUFF_INVISIBILITY].is_active());
  EXPECT_TRUE(said(428));
  EXPECT_EQ(party.players[0].spell_points, 100);
  party.flags &= ~0x10u;
}

TEST_F(SpellEffectsTest, DayOfProtectionAndHourOfPower) {
  const int L = 4;
  learn(0, 85, L, 3);
  cast(85, 0);
  for (int b : {PARTY_BUFF_RESIST_BODY, PARTY_BUFF_RESIST_MIND, PARTY_BUFF_RESIST_FIRE, PARTY_BUFF_RESIST_WATER,
                PARTY_BUFF_RESIST_AIR, PARTY_BUFF_RESIST_EARTH}) {
    EXPECT_EQ(int64_t{party.effects[b].expiry}, after(4 * L * kHour)) << b;
    EXPECT_EQ(party.effects[b].power, 4 * L) << b;
  }
  EXPECT_EQ(party.effects[PARTY_BUFF_FEATHER_FALL].power, L + 5);
  EXPECT_EQ(party.effects[PARTY_BUFF_WIZARD_EYE].power, L + 5);
  reset_effects();
  learn(0, 85, L, 4);
  cast(85, 0);
  EXPECT_EQ(int64_t{party.effects[PARTY_BUFF_RESIST_FIRE].expiry}, after(5 * L * kHour));
  EXPECT_EQ(party.effects[PARTY_BUFF_RESIST_FIRE].power, 5 * L);
  // Hour of power at grand master: k1 15, k2 20.
  reset_effects();
  party.players[0].spell_points = 100;
  learn(0, 86, L, 4);
  cast(86, 0);
  const int64_t d = int64_t{L} * 15 * 300 + 60;
  for (const Player& p : party.players) EXPECT_EQ(int64_t{p.effects[PLAYER_BUFF_BLESS].expiry}, after(d));
  EXPECT_EQ(party.effects[PARTY_BUFF_HEROISM].power, L + 5);
  EXPECT_EQ(int64_t{party.effects[PARTY_BUFF_SHIELD].expiry}, after(d));
  EXPECT_EQ(party.effects[PARTY_BUFF_STONESKIN].power, L + 5);
  EXPECT_EQ(int64_t{party.effects[PARTY_BUFF_HASTE].expiry}, after((L * 20 + 60) * kMin));
  // With a weak member no haste; at master k1 12.
  reset_effects();
  party.players[3].conditions[CONDITION_WEAK] = 1;
  party.players[0].spell_points = 100;
  learn(0, 86, L, 3);
  cast(86, 0);
  EXPECT_EQ(int64_t{party.effects[PARTY_BUFF_HEROISM].expiry}, after(int64_t{L} * 12 * 300 + 60));
  EXPECT_FALSE(party.effects[PARTY_BUFF_HASTE].is_active());
}

TEST_F(SpellEffectsTest, MemberEffectsReachTheChosenOrAll) {
  struct Case {
    int spell, mastery, buff;
    bool all;
    int64_t seconds;
    int power;
  };
  const int L = 6;
  const Case cases[] = {
      {50, 2, PLAYER_BUFF_PRESERVATION, false, (L + 12) * 5 * kMin, 0},
      {50, 3, PLAYER_BUFF_PRESERVATION, true, (L + 12) * 5 * kMin, 0},
      {50, 4, PLAYER_BUFF_PRESERVATION, true, (L + 4) * 15 * kMin, 0},
      {95, 2, PLAYER_BUFF_PAIN_REFLECTION, false, (L + 12) * 5 * kMin, L + 5},
      {95, 3, PLAYER_BUFF_PAIN_REFLECTION, true, (L + 12) * 5 * kMin, L + 5},
      {95, 4, PLAYER_BUFF_PAIN_REFLECTION, true, (L + 4) * 15 * kMin, L + 5},
      {71, 2, PLAYER_BUFF_REGENERATION, false, L * kHour, 1},
      {71, 3, PLAYER_BUFF_REGENERATION, false, L * kHour, 3},
      {71, 4, PLAYER_BUFF_REGENERATION, false, L * kHour, 10},
      {73, 3, PLAYER_BUFF_HAMMERHANDS, false, L * kHour, L},
      {73, 4, PLAYER_BUFF_HAMMERHANDS, true, L * kHour, L},
      {46, 3, PLAYER_BUFF_BLESS, true, (L + 4) * 15 * kMin, L + 5},
      {46, 4, PLAYER_BUFF_BLESS, true, (L + 1) * kHour, L + 5},
  };
  for (const Case& k : cases) {
    reset_effects();
    party.players[0].spell_points = 100;
    learn(0, k.spell, L, k.mastery);
    cast(k.spell, 0, 0, 2);
    for (int i = 0; i < 4; ++i) {
      const TimedEffect e = party.players[i].effects[k.buff];
      if (!k.all && i != 2) {
        EXPECT_FALSE(e.is_active()) << k.spell << " at " << k.mastery << " member " << i;
        continue;
      }
      EXPECT_EQ(int64_t{e.expiry}, after(k.seconds)) << k.spell << " at " << k.mastery << " member " << i;
      EXPECT_EQ(e.power, k.power) << k.spell << " at " << k.mastery;
    }
  }
  // Fate on a member: five game minutes, power by mastery.
  reset_effects();
  learn(0, 47, L, 3);
  cast(47, 0, 0, 1);
  EXPECT_EQ(int64_t{party.players[1].effects[PLAYER_BUFF_FATE].expiry}, int64_t{party.game_time} + 1280);
  EXPECT_EQ(party.players[1].effects[PLAYER_BUFF_FATE].power, 4 * L);
}

TEST_F(SpellEffectsTest, CuresWorkWithinTheirWindows) {
  struct Case {
    int spell, condition, mastery;
    int64_t window;  // seconds; < 0 any time
  };
  const int L = 3;
  const Case cases[] = {
      {40, CONDITION_STONED, 2, L * kHour},          {40, CONDITION_STONED, 3, L * kDay},
      {40, CONDITION_STONED, 4, -1},                 {49, CONDITION_CURSED, 1, L * kHour},
      {56, CONDITION_AFRAID, 1, 3 * L * kMin},       {56, CONDITION_AFRAID, 2, L * kHour},
      {61, CONDITION_PARALYZED, 3, L * kDay},        {64, CONDITION_INSANE, 3, L * kDay},
      {67, CONDITION_WEAK, 1, 3 * L * kMin},         {72, CONDITION_POISONED_MEDIUM, 2, L * kHour},
      {72, CONDITION_POISONED_SEVERE, 4, -1},        {74, CONDITION_DISEASED_LIGHT, 3, L * kDay},
  };
  for (const Case& k : cases) {
    learn(0, k.spell, L, k.mastery);
    const int64_t edge = k.window < 0 ? 20 * 24 * kTicksPerHour : game_seconds_to_ticks(k.window);
    for (const int64_t ago : {edge - 1, edge}) {
      Player& q = party.players[1];
      q = party.players[2];
      q.conditions[k.condition] = party.game_time - ago;
      party.players[0].spell_points = 100;
      cast(k.spell, 0, 0, 1);
      const bool cured = k.window < 0 || ago < edge;
      EXPECT_EQ(q.has_condition(k.condition), !cured) << k.spell << " at " << k.mastery << ", " << ago << " ago";
      if (k.spell == 64) { EXPECT_EQ(q.has_condition(CONDITION_WEAK), cured); }
    }
  }
  // Awaken: every member asleep within the window wakes with reaction 103.
  learn(0, 23, L, 2);
  const int64_t edge = game_seconds_to_ticks(L * kHour);
  party.players[1].conditions[CONDITION_ASLEEP] = party.game_time - (edge - 1);
  party.players[2].conditions[CONDITION_ASLEEP] = party.game_time - edge;
  party.players[0].spell_points = 100;
  cast(23, 0);
  EXPECT_FALSE(party.players[1].has_condition(CONDITION_ASLEEP));
  EXPECT_TRUE(party.players[2].has_condition(CONDITION_ASLEEP));
}

TEST_F(SpellEffectsTest, LifeAndDeathOfMembers) {
  Player& q = party.players[3];
  // Raise dead at normal mastery within L days: 1 hit point, weak.
  learn(0, 53, 2, 1);
  q.conditions[CONDITION_DEAD] = party.game_time - (game_seconds_to_ticks(2 * kDay) - 1);
  cast(53, 0, 0, 3);
  EXPECT_FALSE(q.has_condition(CONDITION_DEAD));
  EXPECT_EQ(q.hit_points, 1);
  EXPECT_TRUE(q.has_condition(CONDITION_WEAK));
  // Resurrection at grand master lifts eradication whenever it came.
  q.conditions[CONDITION_WEAK] = 0;
  q.conditions[CONDITION_ERADICATED] = 1;
  q.hit_points = 0;
  party.players[0].spell_points = 100;
  learn(0, 55, 5, 4);
  cast(55, 0, 0, 3);
  EXPECT_FALSE(q.has_condition(CONDITION_ERADICATED));
  EXPECT_TRUE(q.has_condition(CONDITION_WEAK));
  EXPECT_EQ(q.hit_points, 1);
  // Reanimate on a dead member: a zombie.
  q.conditions[CONDITION_DEAD] = 5;
  party.players[0].spell_points = 100;
  learn(0, 89, 5, 1);
  cast(89, 0, 0, 3);
  EXPECT_EQ(int64_t{q.conditions[CONDITION_ZOMBIE]}, int64_t{party.game_time});
  // Power cure and heal: power 5 L + 10 for each.
  for (Player& p : party.players) p.hit_points = 1;
  learn(0, 77, 2, 1);
  party.players[0].spell_points = 100;
  cast(77, 0);
  EXPECT_EQ(party.players[1].hit_points, std::min(21, party.players[1].get_max_health()));
  learn(0, 68, 2, 3);
  party.players[2].hit_points = 1;
  cast(68, 0, 0, 2);
  EXPECT_EQ(party.players[2].hit_points, std::min(1 + 4 * 2 + 5, party.players[2].get_max_health()));
}

TEST_F(SpellEffectsTest, StatesOnOneMonster) {
  struct Case {
    int spell, mastery, slot;
    int64_t seconds;
    int power;
  };
  const int L = 4;
  const Case cases[] = {
      {35, 1, ACTOR_BUFF_SLOWED, 3 * L * kMin, 2},        {35, 2, ACTOR_BUFF_SLOWED, 5 * L * kMin, 2},
      {35, 3, ACTOR_BUFF_SLOWED, 5 * L * kMin, 4},        {35, 4, ACTOR_BUFF_SLOWED, 5 * L * kMin, 8},
      {60, 2, ACTOR_BUFF_CHARM, 10 * L * kMin, 0},        {60, 3, ACTOR_BUFF_CHARM, 29030400, 0},
      {60, 4, ACTOR_BUFF_CHARM, 5 * L * kMin, 0},         {62, 2, ACTOR_BUFF_BERSERK, 5 * L * kMin, 0},
      {62, 3, ACTOR_BUFF_BERSERK, 10 * L * kMin, 0},      {62, 4, ACTOR_BUFF_BERSERK, L * kHour, 0},
      {66, 1, ACTOR_BUFF_ENSLAVED, 10 * L * kMin, 0},     {81, 2, ACTOR_BUFF_PARALYZED, 3 * L * kMin, 0},
  };
  for (const Case& k : cases) {
    actor_count = 0;
    const int goblin = add_monster(1, 800, 300);
    if (k.spell == 60 || k.spell == 62) actors[goblin].effects[ACTOR_BUFF_ENSLAVED].expiry = 1 << 30;  // cleared
    actors[goblin].velocity_x = 50;
    party.players[0].spell_points = 100;
    learn(0, k.spell, L, k.mastery);
    cast(k.spell, 0, actor_object_id(goblin));
    const TimedEffect e = actors[goblin].effects[k.slot];
    EXPECT_EQ(int64_t{e.expiry}, after(k.seconds)) << k.spell << " at " << k.mastery;
    EXPECT_EQ(e.power, k.power) << k.spell << " at " << k.mastery;
    if (k.spell == 60 || k.spell == 62) { EXPECT_FALSE(actors[goblin].effects[ACTOR_BUFF_ENSLAVED].is_active()); }
    if (k.spell == 35 || k.spell == 81) { EXPECT_TRUE(actors[goblin].flags & ACTOR_HOSTILE) << k.spell; }
    if (k.spell == 81) { EXPECT_EQ(actors[goblin].velocity_x, 0); }
    if (k.spell == 62) { EXPECT_EQ(actors[goblin].monster.hostility, 4); }
  }
  // A monster that resists: charm does nothing, berserk still leaves its object on it.
  clear_pool();
  actor_count = 0;
  const int stubborn = add_monster(1, 800, 300, true);
  learn(0, 60, L, 2);
  cast(60, 0, actor_object_id(stubborn));
  EXPECT_FALSE(actors[stubborn].effects[ACTOR_BUFF_CHARM].is_active());
  EXPECT_EQ(count_objects(spell_object_kinds[60]), 0);
  learn(0, 62, L, 2);
  cast(62, 0, actor_object_id(stubborn));
  EXPECT_FALSE(actors[stubborn].effects[ACTOR_BUFF_BERSERK].is_active());
  EXPECT_EQ(count_objects(spell_object_kinds[62]), 1);
  // Enslave leaves the undead alone; control undead takes only them.
  const int skeleton = add_monster(70, 700, 300);
  const int goblin = add_monster(1, 600, 300);
  learn(0, 66, L, 1);
  cast(66, 0, actor_object_id(skeleton));
  EXPECT_FALSE(actors[skeleton].effects[ACTOR_BUFF_ENSLAVED].is_active());
  learn(0, 94, L, 4);
  party.players[0].spell_points = 100;
  cast(94, 0, actor_object_id(goblin));
  EXPECT_FALSE(actors[goblin].effects[ACTOR_BUFF_ENSLAVED].is_active());
  cast(94, 0, actor_object_id(skeleton));
  EXPECT_EQ(int64_t{actors[skeleton].effects[ACTOR_BUFF_ENSLAVED].expiry}, after(29030400));
  learn(0, 94, L, 3);
  actors[skeleton].effects[ACTOR_BUFF_ENSLAVED] = TimedEffect{};
  party.players[0].spell_points = 100;
  cast(94, 0, actor_object_id(skeleton));
  EXPECT_EQ(int64_t{actors[skeleton].effects[ACTOR_BUFF_ENSLAVED].expiry}, after(5 * L * kMin));
  // A resisting undead: control fails with text 428.
  const int old_bones = add_monster(70, 650, 350, true);
  texts.clear();
  cast(94, 0, actor_object_id(old_bones));
  EXPECT_TRUE(said(428));
  // The shrinking ray carries the size state, 300 L seconds, as its spell.
  clear_pool();
  learn(0, 92, L, 3);
  party.players[0].spell_points = 100;
  cast(92, 0, actor_object_id(goblin));
  ASSERT_EQ(count_objects(spell_object_kinds[92]), 1);
  EXPECT_EQ(world_objects[0].spell_id, ACTOR_BUFF_SIZE);
  EXPECT_EQ(world_objects[0].spell_level, 300 * L);
  EXPECT_EQ(world_objects[0].spell_mastery, 3);
}

TEST_F(SpellEffectsTest, StrikesOnOneMonster) {
  const int goblin = add_monster(1, 800, 300);
  const int skeleton = add_monster(70, 900, 300);
  actors[goblin].hit_points = actors[skeleton].hit_points = 1000;
  // Destroy undead: a skeleton is struck, a goblin is not and the cast fails.
  learn(0, 79, 5, 1);
  cast(79, 0, actor_object_id(skeleton));
  EXPECT_LT(actors[skeleton].hit_points, 1000);
  texts.clear();
  cast(79, 0, actor_object_id(goblin));
  EXPECT_EQ(actors[goblin].hit_points, 1000);
  EXPECT_TRUE(said(428));
  // Spirit lash reaches 307 units, not 308.
  learn(0, 52, 5, 1);
  actors[goblin].x = static_cast<int16_t>(party.x + 308);
  actors[goblin].y = static_cast<int16_t>(party.y);
  texts.clear();
  cast(52, 0, actor_object_id(goblin));
  EXPECT_TRUE(said(428));
  EXPECT_EQ(actors[goblin].hit_points, 1000);
  actors[goblin].x = static_cast<int16_t>(party.x + 307);
  party.players[0].spell_points = 100;
  cast(52, 0, actor_object_id(goblin));
  EXPECT_LT(actors[goblin].hit_points, 1000);
  // Reanimate on a dead monster: above the power nothing comes back, at the power it rises on the
  // party's side with at most 10 x power hit points.
  actors[goblin].ai_state = ACTOR_DEAD;
  actors[goblin].hit_points = 0;
  actors[goblin].monster.level = 11;
  learn(0, 89, 5, 1);  // power 10
  party.players[0].spell_points = 100;
  cast(89, 0, actor_object_id(goblin));
  EXPECT_EQ(actors[goblin].ai_state, ACTOR_DEAD);
  EXPECT_EQ(party.players[0].spell_points, 90);
  actors[goblin].monster.level = 10;
  cast(89, 0, actor_object_id(goblin));
  EXPECT_NE(actors[goblin].ai_state, ACTOR_DEAD);
  EXPECT_EQ(actors[goblin].ally_class, 9999u);
  EXPECT_LE(actors[goblin].hit_points, 100);
}

TEST_F(SpellEffectsTest, StrikesOnEverythingInSight) {
  // Three monsters the last frame drew and one behind the party it did not: the view strikes
  // reach the three.
  const int a = add_monster(1, 500, 300);
  const int skeleton = add_monster(70, 700, 300);
  const int c = add_monster(1, 900, 300);
  const int unseen = add_monster(1, 100, 300);
  actors[unseen].flags &= ~ACTOR_ON_SCREEN;
  for (int i = 0; i < actor_count; ++i) actors[i].hit_points = 1000;
  // Inferno indoors.
  learn(0, 10, 5, 1);
  cast(10, 0);
  EXPECT_EQ(count_objects(spell_object_kinds[10]), 3);
  for (int i : {a, skeleton, c}) EXPECT_LT(actors[i].hit_points, 1000) << i;
  EXPECT_EQ(actors[unseen].hit_points, 1000);
  // Turn undead frightens only the skeleton, (L + 3) minutes at expert, 5 L + 3 at master.
  learn(0, 48, 5, 2);
  cast(48, 0);
  EXPECT_EQ(int64_t{actors[skeleton].effects[ACTOR_BUFF_AFRAID].expiry}, after(8 * kMin));
  EXPECT_FALSE(actors[a].effects[ACTOR_BUFF_AFRAID].is_active());
  actors[skeleton].effects[ACTOR_BUFF_AFRAID] = TimedEffect{};
  learn(0, 48, 5, 3);
  cast(48, 0);
  EXPECT_EQ(int64_t{actors[skeleton].effects[ACTOR_BUFF_AFRAID].expiry}, after(28 * kMin));
  // Dispel magic clears every timed effect of those in sight and takes L off its recovery.
  actors[c].effects[ACTOR_BUFF_SLOWED].expiry = 1 << 30;
  actors[unseen].effects[ACTOR_BUFF_SLOWED].expiry = 1 << 30;
  learn(0, 80, 5, 1);
  party.players[0].spell_points = 100;
  party.players[0].recovery = 0;
  cast(80, 0);
  EXPECT_FALSE(actors[c].effects[ACTOR_BUFF_SLOWED].is_active());
  EXPECT_TRUE(actors[unseen].effects[ACTOR_BUFF_SLOWED].is_active());
  EXPECT_EQ(party.players[0].recovery,
            static_cast<int32_t>(ini_settings.party_recovery_factor * (spell_info[80].recovery[0] - 5) * 2.1333f));
  // Soul drinking: (7 L + 25) x 3 shared by the four who can drink, at most their maximum.
  for (Player& p : party.players) p.hit_points = 1;
  party.players[3].conditions[CONDITION_ASLEEP] = 1;
  learn(0, 99, 2, 1);
  party.players[0].spell_points = 100;
  cast(99, 0);
  const int share = (7 * 2 + 25) * 3 / 3;
  EXPECT_EQ(party.players[1].hit_points, std::min(1 + share, party.players[1].get_max_health()));
  EXPECT_EQ(party.players[3].hit_points, 1);
  // Nobody in sight: nobody healed, the points spent.
  for (int i = 0; i < actor_count; ++i) actors[i].flags &= ~ACTOR_ON_SCREEN;
  party.players[1].hit_points = 1;
  party.players[0].spell_points = 100;
  cast(99, 0);
  EXPECT_EQ(party.players[1].hit_points, 1);
  EXPECT_EQ(party.players[0].spell_points, 40);
}

TEST_F(SpellEffectsTest, TheObjectIdBufferDecidesWhatIsInSight) {
  // With a software depth and id buffer the monsters in sight are those it names within the depth,
  // nearest first; the on-screen marks no longer count.
  std::vector<uint32_t> buffer(static_cast<size_t>(screen.width) * screen.height, 0);
  uint32_t* kept = screen.zbuffer;
  const CViewport kept_view = viewport;
  screen.zbuffer = buffer.data();
  viewport.set_rect(8, 8, 468, 352);
  const int near = add_monster(1, 600, 300);
  const int far = add_monster(1, 900, 300);
  const int beyond = add_monster(1, 1000, 300);
  add_monster(1, 700, 300);  // marked on screen, absent from the buffer
  for (int i = 0; i < actor_count; ++i) actors[i].hit_points = 1000;
  auto stamp = [&](int x, int y, int actor, uint32_t depth) {
    buffer[static_cast<size_t>(y) * screen.width + x] = (depth << 16) | static_cast<uint32_t>(actor_object_id(actor));
  };
  stamp(100, 100, far, 4095);
  stamp(200, 200, near, 400);
  stamp(300, 300, beyond, 4096);  // the depth key with its id passes 4096 << 16
  learn(0, 10, 5, 1);
  cast(10, 0);
  EXPECT_EQ(count_objects(spell_object_kinds[10]), 2);
  EXPECT_LT(actors[near].hit_points, 1000);
  EXPECT_LT(actors[far].hit_points, 1000);
  EXPECT_EQ(actors[beyond].hit_points, 1000);
  EXPECT_EQ(actors[3].hit_points, 1000);
  // A wand's bolt flies at the nearest hostile monster in the buffer.
  clear_pool();
  learn(0, 2, 5, 1);
  queue_spell(2, 0, 5, 0, 9);
  spell_queue.execute();
  ASSERT_EQ(count_objects(spell_object_kinds[2]), 1);
  EXPECT_EQ(world_objects[0].target_id, actor_object_id(near));
  screen.zbuffer = kept;
  viewport = kept_view;
}

TEST_F(SpellEffectsTest, MissilesAndFans) {
  const int goblin = add_monster(1, 1200, 512);
  struct Case {
    int spell, mastery, count, height_divisor;
  };
  const Case cases[] = {
      {6, 1, 1, 3},  {11, 1, 1, 3}, {26, 1, 1, 3}, {32, 1, 1, 3}, {34, 1, 1, 3}, {37, 1, 1, 3}, {57, 1, 1, 3},
      {65, 1, 1, 3}, {70, 1, 1, 3}, {78, 1, 1, 3}, {97, 1, 1, 3}, {18, 1, 1, 3}, {29, 1, 1, 2}, {39, 1, 1, 2},
      {76, 1, 1, 2}, {90, 1, 1, 2}, {24, 1, 1, 3}, {24, 2, 3, 3}, {24, 4, 7, 3}, {93, 2, 5, 2}, {93, 3, 7, 2},
      {93, 4, 9, 2},
  };
  for (const Case& k : cases) {
    clear_pool();
    party.players[0].spell_points = 100;
    learn(0, k.spell, 5, k.mastery);
    cast(k.spell, 0, actor_object_id(goblin));
    ASSERT_EQ(count_objects(spell_object_kinds[k.spell]), k.count) << k.spell << " at " << k.mastery;
    EXPECT_EQ(world_objects[0].z, party.z + party.height / k.height_divisor) << k.spell;
    EXPECT_EQ(world_objects[0].target_id, actor_object_id(goblin)) << k.spell;
    EXPECT_EQ((world_objects[0].flags & OBJECT_SKIP_FLIGHT) != 0, k.spell == 18) << k.spell;
    if (k.count > 1) {
      // The fan's yaws step by 341 / (n - 1) angle units.
      const int step = 341 / (k.count - 1);
      for (int i = 1; i < k.count; ++i)
        EXPECT_EQ((world_objects[i].yaw - world_objects[i - 1].yaw) & 2047, step) << k.spell << " " << i;
    }
  }
  // Deadly swarm flies along the party's own facing, not at the target.
  clear_pool();
  party.yaw = 512;
  learn(0, 41, 5, 1);
  cast(41, 0, actor_object_id(goblin));
  ASSERT_EQ(count_objects(spell_object_kinds[41]), 1);
  EXPECT_EQ(world_objects[0].yaw, 512);
  party.yaw = 0;
  // The blaster: one shot from half the party's height carrying the gun.
  clear_pool();
  party.players[1].items[0].id = 64;
  party.players[1].equipment[EQUIP_MAIN_HAND] = 1;
  cast(102, 1, actor_object_id(goblin));
  ASSERT_EQ(count_objects(555), 1);
  EXPECT_EQ(world_objects[0].z, party.z + party.height / 2);
  EXPECT_EQ(world_objects[0].item.id, 64);
}

TEST_F(SpellEffectsTest, SpellsOfTheOpenSky) {
  map_kind = MAP_KIND_OUTDOOR;
  const int goblin = add_monster(1, 1200, 512);
  // Meteors: 16 at master, 20 at grand master, 2500 and more above the goblin.
  for (const auto& [mastery, count] : {std::pair{3, 16}, std::pair{4, 20}}) {
    clear_pool();
    party.players[0].spell_points = 100;
    learn(0, 9, 5, mastery);
    cast(9, 0, actor_object_id(goblin));
    ASSERT_EQ(count_objects(spell_object_kinds[9]), count) << mastery;
    EXPECT_GE(world_objects[0].z, actors[goblin].z + 2500);
    EXPECT_EQ(world_objects[0].x, actors[goblin].x);
  }
  // Stars: 20.
  clear_pool();
  learn(0, 22, 5, 1);
  cast(22, 0, actor_object_id(goblin));
  EXPECT_EQ(count_objects(spell_object_kinds[22]), 20);
  // The rock blast goes up at pitch 256 along the party's facing.
  clear_pool();
  party.players[0].spell_points = 100;
  learn(0, 43, 5, 1);
  cast(43, 0, actor_object_id(goblin));
  ASSERT_EQ(count_objects(4090), 1);
  EXPECT_EQ(world_objects[0].range_band, 0);
  EXPECT_GT(world_objects[0].velocity_z, 0);
  // Flight: power 1 below grand master, 0 at it, the caster recorded; indoors it fails.
  learn(1, 21, 5, 3);
  cast(21, 1);
  EXPECT_EQ(party.effects[PARTY_BUFF_FLY].power, 1);
  EXPECT_EQ(party.effects[PARTY_BUFF_FLY].caster, 2);
  // Armageddon: 50 objects of kind 4070; a fourth cast a day at grand master, not at master.
  clear_pool();
  learn(0, 98, 5, 3);
  party.players[0].spell_points = 200;
  party.players[0].daily_word = 2 << 8;
  cast(98, 0);
  EXPECT_EQ(count_objects(4070), 50);
  EXPECT_EQ(int{party.armageddon_ticks}, 256);
  EXPECT_EQ((party.players[0].daily_word >> 8) & 0xFF, 3);
  party.armageddon_ticks = 0;
  texts.clear();
  cast(98, 0);
  EXPECT_TRUE(said(428));
  learn(0, 98, 5, 4);
  cast(98, 0);
  EXPECT_EQ((party.players[0].daily_word >> 8) & 0xFF, 4);
  // Indoors flight fails and still takes the recovery.
  map_kind = MAP_KIND_INDOOR;
  party.effects[PARTY_BUFF_FLY] = TimedEffect{};
  party.players[1].recovery = 0;
  cast(21, 1);
  EXPECT_FALSE(party.effects[PARTY_BUFF_FLY].is_active());
  EXPECT_GT(party.players[1].recovery, 0);
}

TEST_F(SpellEffectsTest, WeaponAurasAndTheirLimits) {
  item_table.count = 200;
  item_table.items[20].equip_kind = EQUIP_KIND_WEAPON;
  item_table.items[80].equip_kind = EQUIP_KIND_ARMOR;
  Item& sword = party.players[1].items[0];
  struct Case {
    int spell, mastery, special;
    bool temporary;
  };
  for (const Case& k : {Case{4, 1, 10, true}, Case{4, 2, 11, true}, Case{4, 3, 12, true}, Case{4, 4, 12, false},
                        Case{91, 3, 16, true}, Case{91, 4, 16, false}}) {
    sword = Item{};
    sword.id = 20;
    party.players[0].spell_points = 100;
    learn(0, k.spell, 5, k.mastery);
    cast(k.spell, 0, 1, 1);
    EXPECT_EQ(sword.special_enchantment, k.special) << k.spell << " at " << k.mastery;
    EXPECT_EQ((sword.flags & ITEM_TEMPORARY_ENCHANTMENT) != 0, k.temporary) << k.spell << " at " << k.mastery;
    if (k.temporary) { EXPECT_EQ(int64_t{sword.expiry}, after(5 * kHour)); }
    EXPECT_TRUE(sword.flags & (k.spell == 4 ? 0x10u : 0x80u));
  }
  // Armour, and a sword already enchanted, are refused.
  sword = Item{};
  sword.id = 80;
  texts.clear();
  cast(4, 0, 1, 1);
  EXPECT_EQ(sword.special_enchantment, 0);
  EXPECT_TRUE(said(428));
  item_table.items[20] = ItemDescription{};
  item_table.items[80] = ItemDescription{};
  item_table.count = 0;
}

TEST_F(SpellEffectsTest, EnchantItem) {
  // Item table rows: a ring worth 449 and one worth 450, a sword worth 250; one standard
  // enchantment for rings, one special enchantment of level A for swords and rings.
  item_table.count = 200;
  item_table.items[30].equip_kind = EQUIP_KIND_RING;
  item_table.items[30].value = 449;
  item_table.items[31].equip_kind = EQUIP_KIND_RING;
  item_table.items[31].value = 450;
  item_table.items[32].equip_kind = EQUIP_KIND_WEAPON;
  item_table.items[32].value = 250;
  item_table.standard[3].chances[EQUIP_KIND_RING - EQUIP_KIND_ARMOR] = 10;
  item_table.standard_sums[EQUIP_KIND_RING - EQUIP_KIND_ARMOR] = 10;
  for (int level = 0; level < 6; ++level) item_table.strength_range[level][0] = item_table.strength_range[level][1] = level + 1;
  item_table.special_count = 71;
  item_table.special[5].chances[EQUIP_KIND_WEAPON] = 10;
  item_table.special[5].chances[EQUIP_KIND_RING] = 10;
  Item& item = party.players[1].items[0];
  auto cast_on = [&](int id, int mastery, uint32_t flags = 0) {
    item = Item{};
    item.id = id;
    item.flags = flags;
    party.players[0].spell_points = 100;
    texts.clear();
    learn(0, 30, 10, mastery);  // 100 percent
    cast(30, 0, 1, 1);
  };
  // Normal mastery: 449 breaks the ring and says text 585; protected, it stays whole.
  cast_on(30, 1);
  EXPECT_TRUE(item.flags & ITEM_BROKEN);
  EXPECT_TRUE(said(585));
  EXPECT_EQ(party.players[0].spell_points, 85);
  cast_on(30, 1, ITEM_UNBREAKABLE);
  EXPECT_FALSE(item.flags & ITEM_BROKEN);
  // 450 takes a standard enchantment with the strength of treasure level 3.
  cast_on(31, 1);
  EXPECT_EQ(item.standard_enchantment, 4);
  EXPECT_EQ(item.enchantment_strength, 3);
  EXPECT_TRUE(item.flags & 0x20);
  // Weapons only from master on; at expert a poor ring fails without breaking.
  cast_on(32, 2);
  EXPECT_EQ(item.special_enchantment, 0);
  EXPECT_TRUE(said(428));
  cast_on(30, 2);
  EXPECT_FALSE(item.flags & ITEM_BROKEN);
  EXPECT_TRUE(said(585));
  cast_on(32, 3);
  EXPECT_EQ(item.special_enchantment, 6);
  // Grand master: standard strength from the level 5 range, or a special.
  cast_on(31, 4);
  EXPECT_TRUE(item.enchantment_strength == 5 || item.special_enchantment == 6);
  // Nothing already enchanted.
  item = Item{};
  item.id = 31;
  item.standard_enchantment = 2;
  texts.clear();
  cast(30, 0, 1, 1);
  EXPECT_TRUE(said(428));
  EXPECT_EQ(item.standard_enchantment, 2);
  for (int id : {30, 31, 32}) item_table.items[id] = ItemDescription{};
  item_table.standard[3] = StdEnchantment{};
  item_table.standard_sums[EQUIP_KIND_RING - EQUIP_KIND_ARMOR] = 0;
  for (auto& range : item_table.strength_range) range[0] = range[1] = 0;
  item_table.special_count = 0;
  item_table.special[5] = SpecialEnchantment{};
  item_table.count = 0;
}

TEST_F(SpellEffectsTest, SummonedElementalsUpToTheLimit) {
  const std::string races = datagen::monster_race_list_text(datagen::demo_monster_races());
  ASSERT_TRUE(monster_races.load_text(races.data(), races.size()));
  learn(0, 82, 4, 3);
  for (int i = 0; i < 3; ++i) {
    party.players[0].spell_points = 100;
    cast(82, 0);
  }
  ASSERT_EQ(actor_count, 3);
  EXPECT_EQ(actors[0].summoner_id, 4u);
  EXPECT_EQ(int64_t{actors[0].effects[ACTOR_BUFF_SUMMONED].expiry}, after(15 * 4 * kMin));
  texts.clear();
  party.players[0].spell_points = 100;
  cast(82, 0);
  EXPECT_TRUE(said(428));
  EXPECT_EQ(actor_count, 3);
  EXPECT_EQ(party.players[0].spell_points, 100);
  // A dead one no longer counts.
  actors[1].ai_state = ACTOR_DEAD;
  cast(82, 0);
  EXPECT_EQ(actor_count, 4);
  // At expert one is the limit, and another caster's do not count.
  actor_count = 0;
  learn(1, 82, 4, 2);
  cast(82, 0);
  cast(82, 1);
  EXPECT_EQ(actor_count, 2);
  EXPECT_EQ(int64_t{actors[1].effects[ACTOR_BUFF_SUMMONED].expiry}, after(5 * 4 * kMin));
  cast(82, 1);
  EXPECT_EQ(actor_count, 2);
  monster_races.release();
}

TEST_F(SpellEffectsTest, TheBeaconContinuesInItsBook) {
  // What the cast posts for the interface: the actions on the UI action queue.
  std::vector<std::array<int, 3>> posted;
  auto drain = [&] {
    int32_t id = 0, p1 = 0, p2 = 0;
    while (ui_action_queue.pop(id, p1, p2)) posted.push_back({id, p1, p2});
  };
  ui_action_queue.clear();
  learn(2, 33, 3, 2);
  party.players[2].recovery = 0;
  game_timer.resume();
  cast(33, 2);
  drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0][0], 177);
  EXPECT_TRUE(game_timer.paused);
  EXPECT_EQ(spell_book_request.spell, 33);
  EXPECT_EQ(spell_book_request.caster, 2);
  EXPECT_EQ(spell_book_request.cost, 30);
  EXPECT_EQ(spell_book_request.duration_seconds, 3 * 604800);
  // The book spends the points and sets the recovery.
  EXPECT_EQ(party.players[2].spell_points, 100);
  EXPECT_EQ(party.players[2].recovery, 0);
  game_timer.resume();
  // Not in "d05.blv".
  const std::string map = current_map_name;
  set_current_map_name("d05.blv");
  posted.clear();
  cast(33, 2);
  drain();
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(said(428));
  set_current_map_name(map.c_str());
}

TEST_F(SpellEffectsTest, SacrificeTakesAHiredFollower) {
  NPCRecord follower{};
  follower.portrait = 7;
  party.set_hired_npc(1, follower, "Toma");
  icon_frame_table.release();
  learn(0, 96, 5, 4);
  for (Player& p : party.players) p.hit_points = 1;
  indoor_level.state_header.standing = 9990;
  // The first shown portrait is the hired follower in slot 2 (slot 1 is empty).
  cast(96, 0, 0, 4);
  EXPECT_EQ(party.hired_npcs[1].spare, 1);
  for (const Player& p : party.players) EXPECT_EQ(p.hit_points, p.get_max_health());
  EXPECT_EQ(indoor_level.state_header.standing, 10000);
  // The second shown portrait is nobody: the cast fails and costs nothing.
  texts.clear();
  party.players[0].spell_points = 100;
  cast(96, 0, 0, 5);
  EXPECT_TRUE(said(428));
  EXPECT_EQ(party.players[0].spell_points, 100);
  party.clear_hired_npc(1);
}

}  // namespace
