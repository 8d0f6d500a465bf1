// The spell queue and the spells' effects in the generated level "d01": the spell table, the
// target each spell waits for, queueing and its targeting state, the cost rules of the clock and of
// scrolls, the failures, and a table of spells with their effects at the masteries that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "creatures/ActorAI.h"
#include "creatures/ObjectFlight.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/LockSet.h"
#include "engine/system/Viewport.h"
#include "engine/system/Shell.h"
#include "party/ItemTable.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/cp1251.h"
#include "plat/random.h"
#include "spell_fixture.h"

namespace {

using spell_test::SpellQueueTest;
using spell_test::kTicksPerHour;

TEST_F(SpellQueueTest, TablesOfCostsKindsAndSounds) {
  static_assert(sizeof(QueuedSpell) == 20 && sizeof(SpellInfo) == 20);
  EXPECT_EQ(spell_info[0].cost[0], 0);
  EXPECT_EQ(spell_info[2].recovery[3], 90);
  EXPECT_EQ(spell_info[2].damage_dice, 3);
  EXPECT_EQ(spell_info[12].cost[3], 0);
  EXPECT_EQ(spell_info[12].cost[2], 1);
  EXPECT_EQ(spell_info[91].recovery[3], 120);
  EXPECT_EQ(spell_info[99].cost[0], 60);
  EXPECT_EQ(spell_info[99].damage_base, 25);
  EXPECT_EQ(spell_object_kinds[2], 1010);
  EXPECT_EQ(spell_object_kinds[33], 3100);
  EXPECT_EQ(spell_object_kinds[97], 9080);
  EXPECT_EQ(spell_object_kinds[100], 545);
  EXPECT_EQ(spell_object_kinds[102], 555);
  EXPECT_EQ(spell_sound_ids[0], 0);
  EXPECT_EQ(spell_sound_ids[2], 10010);
  EXPECT_EQ(spell_sound_ids[97], 18080);
  EXPECT_TRUE(spell_needs_target(2));
  EXPECT_FALSE(spell_needs_target(1));
}

TEST_F(SpellQueueTest, TheTargetEachSpellWaitsFor) {
  struct Case {
    int spell, mastery;
    int32_t sound_slot;
    uint16_t flag;
  };
  const Case cases[] = {
      {2, 1, 0, SPELL_FLAG_WAIT_MONSTER}, {2, 1, 9, 0},  // a wand fires at the automatic target
      {59, 1, 9, SPELL_FLAG_WAIT_MONSTER}, {4, 1, 0, SPELL_FLAG_WAIT_ITEM},    {40, 4, 0, SPELL_FLAG_WAIT_MEMBER},
      {46, 1, 0, SPELL_FLAG_WAIT_MEMBER},  {46, 2, 0, 0},                      {50, 2, 0, SPELL_FLAG_WAIT_MEMBER},
      {50, 3, 0, 0},                       {95, 2, 0, SPELL_FLAG_WAIT_MEMBER}, {73, 3, 0, SPELL_FLAG_WAIT_MEMBER},
      {73, 4, 0, 0},                       {42, 1, 0, SPELL_FLAG_WAIT_OBJECT}, {47, 1, 0, SPELL_FLAG_WAIT_ANY},
      {96, 1, 0, SPELL_FLAG_WAIT_HIRED},   {1, 1, 0, 0},                       {100, 1, 0, 0},
  };
  for (const Case& k : cases) {
    learn(1, k.spell <= 99 ? k.spell : 1, 5, k.mastery);
    EXPECT_EQ(spell_target_flag(k.spell, 1, 0, k.sound_slot), k.flag) << k.spell << " " << k.mastery;
  }
  // The skill word given with the cast decides over the caster's own.
  learn(1, 46, 5, 1);
  EXPECT_EQ(spell_target_flag(46, 1, 5 | SKILL_EXPERT, 0), 0);
}

TEST_F(SpellQueueTest, QueueingWaitsAndANewCastForgetsTheOld) {
  // The queue asks the interface for the window of the entry's first waiting flag.
  learn(0, 2, 5, 1);
  queue_spell(2, 0, 0, 0, 0);
  EXPECT_EQ(spell_targeting_request.entry, 0);
  EXPECT_EQ(spell_targeting_request.flag, SPELL_FLAG_WAIT_MONSTER);
  EXPECT_FALSE(spell_targeting_request.close);
  EXPECT_TRUE(spell_queue.awaiting_target());
  spell_targeting_request = {};  // the interface took the request and shows the window
  spell_targeting_shown = true;
  spell_queue.execute();  // waiting: nothing runs
  EXPECT_EQ(party.players[0].spell_points, 100);
  // Torch light replaces it; the old target window closes.
  learn(0, 1, 5, 1);
  queue_spell(1, 0, 0, 0, 0);
  EXPECT_TRUE(spell_targeting_request.close);
  EXPECT_EQ(spell_targeting_request.entry, -1);  // torch light waits for nothing
  EXPECT_EQ(spell_queue.entries[0].spell_id, 1);
  EXPECT_FALSE(spell_queue.awaiting_target());
  EXPECT_EQ(spell_queue.entries[1].spell_id, 0);
  // A new waiting cast behind the close that still waits: the close, then its own window.
  queue_spell(2, 0, 0, 0, 0);
  EXPECT_TRUE(spell_targeting_request.close);
  EXPECT_EQ(spell_targeting_request.entry, 0);
  // While a window is shown and no close waits, a cast asks for no second one.
  spell_targeting_request = {};
  spell_targeting_shown = true;
  spell_queue = SpellQueue{};
  queue_spell(2, 0, 0, 0, 0);
  EXPECT_EQ(spell_targeting_request.entry, -1);
  EXPECT_FALSE(spell_targeting_request.close);
  spell_targeting_shown = false;
  // A caster who can no longer act drops the waiting entry.
  spell_queue = SpellQueue{};
  queue_spell(2, 0, 0, 0, 0);
  party.players[0].conditions[CONDITION_ASLEEP] = party.game_time;
  spell_queue.execute();
  EXPECT_FALSE(spell_queue.awaiting_target());
  EXPECT_EQ(spell_queue.entries[0].spell_id, 0);
  // The queue holds ten.
  spell_queue = SpellQueue{};
  for (int i = 0; i < SpellQueue::kCapacity; ++i) EXPECT_EQ(spell_queue.add(1, 0, 0, 0, 0), i);
  EXPECT_EQ(spell_queue.add(1, 0, 0, 0, 0), -1);
}

TEST_F(SpellQueueTest, CostsByTheClockScrollsAndExactPoints) {
  struct Case {
    int spell;
    int64_t time;  // ticks
    uint16_t skill;
    int points, left;
  };
  const int64_t h = kTicksPerHour;
  const Case cases[] = {
      {90, 0 * h + 255, 0, 100, 100},   // dark at 0:00 and some seconds: free
      {90, 0 * h + 256, 0, 100, 85},    // at 0:01 it costs its 15
      {90, 24 * h, 0, 100, 100},        // the next midnight
      {78, 12 * h + 100, 0, 100, 100},  // light at 12:00
      {78, 12 * h + 256, 0, 100, 95},
      {2, 9 * h, 5, 100, 100},          // a scroll's cast
      {2, 9 * h, 0, 2, 0},              // exactly the cost
  };
  const int goblin = add_actor(1, 800, 200);
  for (const Case& k : cases) {
    clear_pool();
    party.game_time = k.time;
    party.players[0].spell_points = k.points;
    party.players[0].recovery = 0;
    learn(0, k.spell, 5, 1);
    cast(k.spell, 0, actor_object_id(goblin), 0, k.skill);
    EXPECT_EQ(party.players[0].spell_points, k.left) << k.spell << " " << k.time;
    EXPECT_GT(party.players[0].recovery, 0) << k.spell << " " << k.time;
    EXPECT_EQ(count_objects(spell_object_kinds[k.spell]), 1) << k.spell << " " << k.time;
  }
}

TEST_F(SpellQueueTest, TooFewPointsAndTheCurse) {
  learn(0, 2, 5, 1);
  party.players[0].spell_points = 1;
  cast(2, 0, 0);
  EXPECT_TRUE(said(586));
  EXPECT_EQ(party.players[0].recovery, 0);
  EXPECT_EQ(party.players[0].spell_points, 1);
  // A cursed caster fails about half the time, spending the points and taking recovery.
  party.players[0].conditions[CONDITION_CURSED] = 1;
  int failures = 0;
  for (int i = 0; i < 40; ++i) {
    texts.clear();
    party.players[0].spell_points = 50;
    party.players[0].recovery = 0;
    cast(1, 0);
    if (said(428)) {
      ++failures;
      EXPECT_EQ(party.players[0].spell_points, 49);
      EXPECT_GT(party.players[0].recovery, 0);
    }
  }
  EXPECT_GT(failures, 5);
  EXPECT_LT(failures, 35);
}

TEST_F(SpellQueueTest, TurnBasedCastsWaitForTheTurnsAndEndTheMembersTurn) {
  const int goblin = add_actor(1, 800, 200);
  learn(0, 2, 5, 1);
  party.turn_based = 1;
  turn_based_combat = {};
  turn_based_combat.entries[0] = {4, 0, 0, 2};
  turn_based_combat.entries[1] = {actor_object_id(goblin), 80, 0, 0};
  turn_based_combat.entry_count = 2;
  turn_based_combat.round_time = 100;
  // While the actors or the party move nothing is queued.
  for (int phase : {1, 3}) {
    turn_based_combat.phase = phase;
    party.players[0].spell_points = 50;
    queue_spell(2, 0, 0, 0, 0);
    EXPECT_EQ(spell_queue.entries[0].spell_id, 0) << phase;
  }
  // In the turns the bolt flies counted in flight, the spell's recovery is the member's next
  // turn's, and the turn passes on.
  turn_based_combat.phase = 2;
  cast(2, 0, actor_object_id(goblin));
  EXPECT_EQ(count_objects(spell_object_kinds[2]), 1);
  EXPECT_EQ(turn_based_combat.pending_effects, 1);
  for (int i = 0; i < world_object_count; ++i)
    if (!world_objects[i].is_free()) {
      EXPECT_TRUE(world_objects[i].flags & OBJECT_IN_FLIGHT_TURN);
    }
  const int32_t r = spell_info[2].recovery[0];
  EXPECT_EQ(party.turn_recovery[0], 0);  // used up by the member's new entry
  // The member's entry took max(r, 30); the order then counted down until one of the two was ready.
  const int32_t taken = std::max(r, 30);
  for (int n = 0; n < turn_based_combat.entry_count; ++n) {
    const TurnEntry& e = turn_based_combat.entries[n];
    if (e.id == 4) {
      EXPECT_EQ(e.recovery, std::max(taken - 80, 0));
    } else if (e.id == actor_object_id(goblin)) {
      EXPECT_EQ(e.recovery, std::max(80 - taken, 0));
    }
  }
  EXPECT_EQ(turn_based_combat.round_time, 100 - std::min(taken, 80));
  party.turn_based = 0;
  turn_based_combat = {};
}

TEST_F(SpellQueueTest, FireBoltFliesAndHurtsTheGoblin) {
  const int goblin = add_actor(1, 800, 200);
  learn(0, 2, 7, 1);
  cast(2, 0, actor_object_id(goblin));
  ASSERT_EQ(count_objects(1010), 1);
  const WorldObject& bolt = world_objects[0];
  EXPECT_EQ(bolt.launcher_id, 4);  // member 1
  EXPECT_EQ(bolt.spell_level, 7);
  EXPECT_EQ(bolt.spell_mastery, 1);
  EXPECT_EQ(bolt.z, party.z + party.height / 3);
  EXPECT_EQ(party.players[0].spell_points, 98);
  EXPECT_TRUE(played(10010));
  for (int i = 0; i < 60 && world_objects[0].kind == 1010; ++i) update_world_objects();
  EXPECT_EQ(world_objects[0].kind, 1011);
  EXPECT_LT(actors[goblin].hit_points, 30);
}

TEST_F(SpellQueueTest, WithoutAChosenTargetTheMonsterUnderThePointerGoesBeforeTheNearest) {
  // The renderer left two goblins in the depth and object-id buffer: the near one off the pointer,
  // the far one under it.
  const int near = add_actor(1, 600, 0);
  const int far = add_actor(1, 1800, 100);
  std::vector<uint32_t> buffer(static_cast<size_t>(screen.width) * screen.height, 0xFFFF0000u);
  const auto paint = [&](int x, int y, int actor, int depth) {
    buffer[static_cast<size_t>(y) * screen.width + x] =
        actor < 0 ? 0xFFFF0000u : (static_cast<uint32_t>(depth) << 16) | static_cast<uint32_t>(actor_object_id(actor));
  };
  paint(100, 100, near, 600);
  uint32_t* kept = screen.zbuffer;
  screen.zbuffer = buffer.data();
  const CViewport kept_viewport = viewport;
  viewport.set_rect(0, 0, 639, 479);
  CLockSet locks;
  CMouse pointer{locks};
  mouse = &pointer;
  pointer.set_position(320, 240);
  learn(0, 2, 7, 1);
  const auto bolt_target = [&] {
    party.players[0].recovery = 0;
    party.players[0].spell_points = 100;
    cast(2, 0);
    int32_t target = -1;
    for (int i = 0; i < world_object_count; ++i)
      if (world_objects[i].kind == 1010) target = world_objects[i].target_id;
    clear_pool();
    return target;
  };
  paint(320, 240, far, 1800);
  EXPECT_EQ(bolt_target(), actor_object_id(far));
  // A monster under the pointer that cannot act is passed over, as is nothing there.
  actors[far].ai_state = ACTOR_DEAD;
  EXPECT_EQ(bolt_target(), actor_object_id(near));
  actors[far].ai_state = ACTOR_STANDING;
  paint(320, 240, -1, 0);
  EXPECT_EQ(bolt_target(), actor_object_id(near));
  // A chosen target stays.
  paint(320, 240, far, 1800);
  party.players[0].recovery = 0;
  cast(2, 0, actor_object_id(near));
  EXPECT_EQ(world_objects[0].target_id, actor_object_id(near));
  mouse = nullptr;
  screen.zbuffer = kept;
  viewport = kept_viewport;
}

TEST_F(SpellQueueTest, EdgeCasesOfTheFireAirAndWaterSpells) {
  const int goblin = add_actor(1, 800, 200);
  const int32_t target = actor_object_id(goblin);
  // Fire spike at expert: with 5 spikes out a sixth goes, with 6 the cast fails.
  learn(0, 7, 5, 2);
  for (int i = 0; i < 6; ++i) cast(7, 0, target);
  EXPECT_EQ(count_objects(1060), 6);
  texts.clear();
  cast(7, 0, target);
  EXPECT_EQ(count_objects(1060), 6);
  EXPECT_TRUE(said(428));
  // Meteors in a dungeon: text 428, no recovery, no points spent.
  learn(0, 9, 5, 1);
  party.players[0].recovery = 0;
  party.players[0].spell_points = 100;
  texts.clear();
  cast(9, 0, target);
  EXPECT_TRUE(said(428));
  EXPECT_EQ(party.players[0].recovery, 0);
  EXPECT_EQ(party.players[0].spell_points, 100);
  // Jump while airborne: text 428, the recovery still applies.
  learn(0, 16, 5, 1);
  party.flags |= PARTY_FLAG_AIRBORNE;
  texts.clear();
  cast(16, 0);
  EXPECT_TRUE(said(428));
  EXPECT_GT(party.players[0].recovery, 0);
  party.flags &= ~PARTY_FLAG_AIRBORNE;
  party.players[0].recovery = 0;
  cast(16, 0);
  EXPECT_EQ(party.speed_z, 1000);
  // Haste with a weak member: the points go, nothing else happens.
  learn(0, 5, 5, 1);
  party.players[2].conditions[CONDITION_WEAK] = 1;
  party.players[0].spell_points = 100;
  cast(5, 0);
  EXPECT_EQ(party.players[0].spell_points, 95);
  EXPECT_FALSE(party.effects[PARTY_BUFF_HASTE].is_active());
  party.players[2].conditions[CONDITION_WEAK] = 0;
  cast(5, 0);
  const int64_t expiry = party.effects[PARTY_BUFF_HASTE].expiry;
  EXPECT_EQ(expiry, party.game_time + game_seconds_to_ticks((5 + 60) * 60));
}

TEST_F(SpellQueueTest, BowShotsAndFans) {
  const int goblin = add_actor(1, 800, 200);
  party.players[1].skills[SKILL_BOW] = 4 | SKILL_MASTER;
  cast(100, 1, actor_object_id(goblin));
  ASSERT_EQ(count_objects(545), 2);
  EXPECT_EQ(world_objects[1].z - world_objects[0].z, 32);
  EXPECT_EQ(world_objects[0].launcher_id, member_source_id(2));
  EXPECT_TRUE(world_objects[0].flags & OBJECT_WEAPON_SHOT);
  clear_pool();
  party.players[1].skills[SKILL_BOW] = 4 | SKILL_EXPERT;
  cast(100, 1, actor_object_id(goblin));
  EXPECT_EQ(count_objects(545), 1);
  // Fans: 3, 5, 7, 9 missiles over 341 angle units.
  for (int mastery = 1; mastery <= 4; ++mastery) {
    clear_pool();
    learn(0, 15, 5, mastery);
    cast(15, 0, actor_object_id(goblin));
    EXPECT_EQ(count_objects(spell_object_kinds[15]), 2 * mastery + 1) << mastery;
  }
}

TEST_F(SpellQueueTest, MembersSpells) {
  // Bless: normal mastery blesses the chosen member only, expert all four.
  learn(0, 46, 5, 1);
  cast(46, 0, 0, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(party.players[i].effects[PLAYER_BUFF_BLESS].is_active(), i == 2) << i;
  for (Player& p : party.players) p.effects[PLAYER_BUFF_BLESS].reset();
  learn(0, 46, 5, 2);
  cast(46, 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(party.players[i].effects[PLAYER_BUFF_BLESS].is_active()) << i;
  EXPECT_EQ(party.players[0].effects[PLAYER_BUFF_BLESS].power, 10);
  // Raise dead on the living costs the points and changes nothing.
  learn(0, 53, 5, 1);
  party.players[0].spell_points = 100;
  cast(53, 0, 0, 3);
  EXPECT_EQ(party.players[0].spell_points, 80);
  EXPECT_EQ(party.players[3].hit_points, 50);
  EXPECT_FALSE(party.players[3].has_condition(CONDITION_WEAK));
  // Shared life at grand master, level 5 (power 20), two living members at 10 and 30.
  for (int i = 0; i < 4; ++i) party.players[i].conditions[CONDITION_DEAD] = i < 2 ? 0 : 1;
  party.players[0].hit_points = 10;
  party.players[1].hit_points = 30;
  learn(0, 54, 5, 4);
  cast(54, 0);
  EXPECT_EQ(party.players[0].hit_points, std::min(30, party.players[0].get_max_health()));
  EXPECT_EQ(party.players[1].hit_points, std::min(30, party.players[1].get_max_health()));
  EXPECT_EQ(party.players[2].hit_points, 50);
}

TEST_F(SpellQueueTest, MonsterSpells) {
  const int goblin = add_actor(1, 800, 200);
  // Heal on a monster at full health: unchanged, points spent.
  learn(0, 68, 5, 1);
  cast(68, 0, actor_object_id(goblin));
  EXPECT_EQ(actors[goblin].hit_points, 30);
  EXPECT_EQ(party.players[0].spell_points, 98);
  actors[goblin].hit_points = 10;
  cast(68, 0, actor_object_id(goblin));
  EXPECT_EQ(actors[goblin].hit_points, 25);
  // Fate on a monster: the bonus and hostility.
  learn(0, 47, 5, 2);
  cast(47, 0, actor_object_id(goblin));
  EXPECT_EQ(actors[goblin].effects[11].power, 10);
  EXPECT_TRUE(actors[goblin].flags & ACTOR_HOSTILE);
  // Reanimate on a living monster fails.
  learn(0, 89, 5, 1);
  texts.clear();
  cast(89, 0, actor_object_id(goblin));
  EXPECT_TRUE(said(428));
}

TEST_F(SpellQueueTest, DailyLimitsAndTheSun) {
  // A fourth divine intervention on one day fails.
  learn(0, 88, 5, 4);
  party.players[0].daily_word = 3;
  party.players[0].spell_points = 100;
  cast(88, 0);
  EXPECT_TRUE(said(428));
  EXPECT_EQ(party.players[0].spell_points, 100);
  party.players[0].daily_word = 2;
  cast(88, 0);
  EXPECT_EQ(party.players[0].daily_word & 0xFF, 3);
  EXPECT_EQ(party.players[1].spell_points, party.players[1].get_max_magic());
  // Sunray outdoors at 20:59 works, at 21:00 it fails.
  map_kind = MAP_KIND_OUTDOOR;
  learn(0, 87, 5, 1);
  struct Case {
    int64_t minutes;
    bool works;
  };
  for (const Case& k : {Case{20 * 60 + 59, true}, Case{21 * 60, false}, Case{4 * 60 + 59, false}, Case{5 * 60, true}}) {
    clear_pool();
    party.game_time = k.minutes * 256;
    party.players[0].spell_points = 100;
    cast(87, 0, 0);
    EXPECT_EQ(count_objects(spell_object_kinds[87]), k.works ? 1 : 0) << k.minutes;
  }
  // Armageddon while one runs fails.
  learn(0, 98, 5, 1);
  party.armageddon_ticks = 10;
  party.players[0].spell_points = 100;
  texts.clear();
  cast(98, 0);
  EXPECT_TRUE(said(428));
  map_kind = MAP_KIND_INDOOR;
}

TEST_F(SpellQueueTest, RechargeAndMassFear) {
  // Recharge at normal mastery, skill 10: 10 maximum charges become 6, all loaded.
  item_table.count = 200;
  item_table.items[135].equip_kind = 12;
  Item& wand = party.players[1].items[0];
  wand.id = 135;
  wand.max_charges = 10;
  wand.charges = 2;
  learn(0, 28, 10, 1);
  cast(28, 0, 1, 1);
  EXPECT_EQ(wand.max_charges, 6);
  EXPECT_EQ(wand.charges, 6);
  // A broken wand is refused.
  wand.flags |= ITEM_BROKEN;
  texts.clear();
  cast(28, 0, 1, 1);
  EXPECT_TRUE(said(428));
  item_table.items[135] = ItemDescription{};
  item_table.count = 0;
  // Mass fear frightens in order and stops at the first undead: one object at the first actor.
  add_actor(1, 500, 300);
  const int skeleton = add_actor(70, 600, 300);
  const int third = add_actor(1, 700, 300);
  learn(0, 63, 5, 1);
  cast(63, 0);
  EXPECT_EQ(count_objects(spell_object_kinds[63] + 1), 1);
  EXPECT_FALSE(actors[skeleton].effects[ACTOR_BUFF_AFRAID].is_active());
  EXPECT_FALSE(actors[third].effects[ACTOR_BUFF_AFRAID].is_active());
}

TEST_F(SpellQueueTest, TelekinesisBringsGoldAndTelepathyReads) {
  item_table.count = 200;
  item_table.items[197].equip_kind = 18;
  WorldObject heap;
  heap.reset();
  heap.kind = 5;  // gold lying in the world
  heap.description_index = static_cast<int16_t>(object_description_row(5));
  heap.x = 600, heap.y = 200;
  heap.item.id = 197;
  heap.item.special_enchantment = 75;
  const int slot = create_world_object(heap, 0, 0, 0, 0);
  ASSERT_GE(slot, 0);
  party.gold = 10;
  learn(0, 42, 5, 1);
  cast(42, 0, world_object_id(slot));
  EXPECT_EQ(party.gold, 85);
  EXPECT_TRUE(world_objects[slot].is_free());
  // Telepathy on a goblin with a gold heap.
  const int goblin = add_actor(1, 800, 200);
  actors[goblin].flags |= ACTOR_LOOT_ROLLED;
  actors[goblin].items[3].id = 197;
  actors[goblin].items[3].special_enchantment = 12;
  learn(0, 59, 5, 1);
  texts.clear();
  cast(59, 0, actor_object_id(goblin));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), std::string(plat::cp1251<"12 Зол.">()));
  item_table.items[197] = ItemDescription{};
  item_table.count = 0;
}

}  // namespace
