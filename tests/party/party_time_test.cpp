// Party time: the conversions and the calendar, the daily change at 3:00, drowning and burning,
// the five-minute step, recovery, the party's defeat and the choice of who acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/system/GameText.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/UiState.h"
#include "party/Events.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/character_fixture.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

using character_test::CharacterTest;

constexpr int64_t at(int day, int hour, int minute = 0) {
  return day * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute;
}

class PartyTimeTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    party.days_without_rest = 0;
    party_clock_time = 0;
    set_clock(at(0, 10));
    party.days_without_rest = 0;
    for (Player& p : party.players) living(p);
    std::fill(std::begin(player_chosen_this_cycle), std::end(player_chosen_this_cycle), false);
    active_player = 0;
    loop_request = LOOP_NONE;
  }
  void TearDown() override {
    loop_request = LOOP_NONE;
    party_clock_fields = {};
    party_clock_time = 0;
    CharacterTest::TearDown();
  }
  static void living(Player& p) {
    p = Player();
    make_plain(p);
    p.hit_points = 40;
  }
  // The clock as a loaded game leaves it: game time and the calendar of the same moment.
  static void set_clock(int64_t ticks) {
    party.game_time = ticks;
    party.last_regeneration_time = ticks;
    update_game_time(0);
  }
};

TEST(PartyTimeConversions, SecondsAndTicks) {
  const struct { int64_t seconds, ticks; } table[] = {
      {1, 4}, {59, 251}, {3600, 15360}, {86400, 368640}, {604800, 2580480}, {2419200, 10321920},
      {29030400, 123863040}, {159161, 679086}};
  for (const auto& row : table) EXPECT_EQ(game_seconds_to_ticks(row.seconds), row.ticks) << row.seconds;
  // Ticks to seconds is exact for whole minutes, truncated between.
  EXPECT_EQ(ticks_to_game_seconds(256), 60);
  EXPECT_EQ(ticks_to_game_seconds(15360), 3600);
  EXPECT_EQ(ticks_to_game_seconds(4), 0);
  EXPECT_EQ(ticks_to_game_seconds(5), 1);
  EXPECT_EQ(ticks_to_game_seconds(int64_t{1} << 40), (int64_t{1} << 40) * 15 / 64);
}

TEST(PartyTimeConversions, CalendarFromTicks) {
  const GameDate start = GameDate::from_ticks(kNewGameTime);
  EXPECT_EQ(start.hour, 9);
  EXPECT_EQ(start.day, 0);
  EXPECT_EQ(start.year, 1168);
  // The last second of the first year, then the first of the next.
  const int64_t year = 12 * 28 * kTicksPerDay;
  const GameDate last = GameDate::from_ticks(year - 1);
  EXPECT_EQ((std::array<int, 7>{last.second, last.minute, last.hour, last.day, last.week, last.month, last.year}),
            (std::array<int, 7>{59, 59, 23, 27, 3, 11, 1168}));
  const GameDate next = GameDate::from_ticks(year);
  EXPECT_EQ((std::array<int, 7>{next.second, next.minute, next.hour, next.day, next.week, next.month, next.year}),
            (std::array<int, 7>{0, 0, 0, 0, 0, 0, 1169}));
  // Day 9 is in the second week.
  EXPECT_EQ(GameDate::from_ticks(at(9, 12)).week, 1);
}

TEST(PartyTimeConversions, HoursUntilDawn) {
  const int table[][2] = {{4, 1}, {5, 24}, {0, 5}, {6, 23}, {23, 6}, {28, 1}, {29, 24}};
  for (const auto& row : table) EXPECT_EQ(hours_until_dawn(row[0]), row[1]) << row[0];
}

TEST_F(PartyTimeTest, OneDailyChangeAtThreeOClock) {
  const int64_t month_end = at(27, 10), year_end = at(12 * 28 - 1, 10);
  const struct Case {
    int64_t from, step;
    int changes;
  } cases[] = {
      {at(0, 2, 59), 2 * kTicksPerMinute, 1},  // over 3:00
      {at(0, 3), 2 * kTicksPerHour, 0},         // already past it
      {at(0, 10), 2 * kTicksPerHour, 0},
      {at(0, 2, 59), kTicksPerMinute, 1},       // reaching 3:00 is enough
      {month_end, 20 * kTicksPerHour, 1},       // into the next month
      {year_end, 20 * kTicksPerHour, 1},        // into the next year
      {month_end, 42 * kTicksPerHour, 1},       // a long rest past 3:00 of the month's second day
      {at(0, 10), 3 * kTicksPerDay, 1},         // at most one a step
  };
  for (const Case& c : cases) {
    set_clock(c.from);
    party.days_without_rest = 0;
    update_game_time(c.step);
    EXPECT_EQ(party.days_without_rest, c.changes) << c.from << " + " << c.step;
  }
  // 3:00 crossed twice in a day (a game loaded from earlier that day) changes it once.
  set_clock(at(4, 2));
  party.days_without_rest = 0;
  update_game_time(2 * kTicksPerHour);
  party.game_time = at(4, 2, 30);
  update_game_time(kTicksPerHour);
  EXPECT_EQ(party.days_without_rest, 1);
}

TEST_F(PartyTimeTest, TheDailyChangeClearsDailyFields) {
  set_clock(at(2, 2));
  party.hired_npcs[1].used_today = 1;
  game_npcs[2].used_today = 1;
  game_npcs[500].used_today = 1;
  for (Player& p : party.players) p.daily_word = 7;
  // The day's fog is rolled for the outdoor map: "out15.odm" always gets its dense fog.
  map_kind = MAP_KIND_OUTDOOR;
  std::snprintf(outdoor_map.name, sizeof outdoor_map.name, "%s", "out15.odm");
  outdoor_map.location.fog_start = outdoor_map.location.fog_end = 0;
  update_game_time(2 * kTicksPerHour);
  event_dialog_request = {};
  map_kind = MAP_KIND_NONE;
  EXPECT_EQ(party.hired_npcs[1].used_today, 0);
  EXPECT_EQ(game_npcs[2].used_today, 0);
  EXPECT_EQ(game_npcs[500].used_today, 0);
  EXPECT_EQ(party.players[3].daily_word, 0);
  EXPECT_EQ(outdoor_map.location.fog_start, 50);
  EXPECT_EQ(outdoor_map.location.fog_end, 5000);
  outdoor_map.name[0] = 0;
  fog_start = fog_end = 0;
}

TEST_F(PartyTimeTest, DaysWithoutRestCostFoodThenHealth) {
  // The first day costs nothing; from the second, weakness and one food a day while there is food.
  party.food = 2;
  party.days_without_rest = 0;
  set_clock(at(0, 10));
  update_game_time(kTicksPerDay);
  EXPECT_EQ(party.food, 2);
  EXPECT_FALSE(party.players[0].has_condition(CONDITION_WEAK));
  update_game_time(kTicksPerDay);
  EXPECT_EQ(party.days_without_rest, 2);
  EXPECT_EQ(party.food, 1);
  for (const Player& p : party.players) EXPECT_TRUE(p.has_condition(CONDITION_WEAK));
  update_game_time(kTicksPerDay);
  EXPECT_EQ(party.food, 0);
  EXPECT_EQ(party.players[0].hit_points, 40);
  // Without food the hit points fall to hp / (days + 1) + 1: 40 / 5 + 1 after the fourth day.
  party.days_without_rest = 3;
  party.players[0].stats[STAT_SPEED].bonus = 5;
  update_game_time(kTicksPerDay);
  const int alive = 40 / 5 + 1;
  for (const Player& p : party.players)
    if (!p.has_condition(CONDITION_DEAD)) {
      EXPECT_EQ(p.hit_points, alive);
    }
  // The temporary bonuses are gone from the fourth day.
  EXPECT_EQ(party.players[0].stats[STAT_SPEED].bonus, 0);
}

TEST_F(PartyTimeTest, FourDaysWithoutRestKillOrMadden) {
  // Seeded runs: death 4 x 5 = 20 %, else insanity 40 % (32 % of all).
  int dead = 0, insane = 0, runs = 0;
  plat::crt_srand(12345);
  for (int round = 0; round < 250; ++round) {
    for (Player& p : party.players) living(p);
    party.food = 100;
    party.days_without_rest = 3;
    set_clock(at(round, 10));
    party.days_without_rest = 3;
    update_game_time(kTicksPerDay);
    ASSERT_EQ(party.days_without_rest, 4);
    for (const Player& p : party.players) {
      ++runs;
      dead += p.has_condition(CONDITION_DEAD);
      insane += !p.has_condition(CONDITION_DEAD) && p.has_condition(CONDITION_INSANE);
    }
  }
  EXPECT_NEAR(double(dead) / runs, 0.20, 0.04);
  EXPECT_NEAR(double(insane) / runs, 0.32, 0.04);
  // Three days: nobody dies.
  for (Player& p : party.players) living(p);
  party.days_without_rest = 2;
  set_clock(at(300, 10));
  party.days_without_rest = 2;
  update_game_time(kTicksPerDay);
  for (const Player& p : party.players) EXPECT_FALSE(p.has_condition(CONDITION_DEAD) || p.has_condition(CONDITION_INSANE));
}

TEST_F(PartyTimeTest, DrowningAndBurningEvery128Ticks) {
  party.players[0].player_class = 0;
  const int tenth = static_cast<int>(party.players[1].get_max_health() * 0.1);
  ASSERT_GT(tenth, 0);
  for (Player& p : party.players) p.hit_points = 1000;
  party.players[2].effects[PLAYER_BUFF_WATER_BREATHING].expiry = at(100, 0);
  party.flags |= PARTY_FLAG_UNDER_WATER;
  party.next_hazard_damage_time = static_cast<int32_t>(party.game_time);
  trace.clear();
  for (int frame = 0; frame < 8; ++frame) update_game_time(32);  // 256 ticks: two strikes
  EXPECT_EQ(party.players[0].hit_points, 1000 - 2 * tenth);
  EXPECT_EQ(party.players[2].hit_points, 1000);
  // The breathing member holds its breath (expression 37); the others wince.
  EXPECT_EQ(party.players[2].expression, 37);
  EXPECT_NE(party.players[0].expression, 37);
  ASSERT_NE(global_text[660], nullptr);
  EXPECT_EQ(count_prefix(std::string("status ") + global_text[660]), 2);
  // Burning alone, across 2^31 ticks: the pace survives the wrap of the stored moment.
  party.flags = PARTY_FLAG_BURNING;
  set_clock((int64_t{1} << 31) - 64);
  party.next_hazard_damage_time = static_cast<int32_t>(static_cast<uint32_t>(party.game_time));
  for (Player& p : party.players) p.hit_points = 1000;
  for (int frame = 0; frame < 8; ++frame) update_game_time(32);
  EXPECT_EQ(party.players[2].hit_points, 1000 - 2 * tenth);
  party.flags = 0;
}

TEST_F(PartyTimeTest, RegenerationEveryFiveMinutes) {
  Player& p = party.players[0];
  wear(p, EQUIP_RING_1, 535);  // hit points
  Player& q = party.players[1];
  Item& broken = wear(q, EQUIP_RING_1, 535);
  broken.flags |= ITEM_BROKEN;
  p.hit_points = 10;
  q.hit_points = 10;
  update_game_time(4 * kTicksPerMinute);
  EXPECT_EQ(p.hit_points, 10);
  update_game_time(kTicksPerMinute);  // five minutes: one step, whatever the count of steps
  EXPECT_EQ(p.hit_points, 11);
  EXPECT_EQ(q.hit_points, 10);
  EXPECT_EQ(int64_t{party.last_regeneration_time}, int64_t{party.game_time});
  update_game_time(20 * kTicksPerMinute);
  EXPECT_EQ(p.hit_points, 12);
  // At the maximum nothing is gained.
  p.hit_points = p.get_max_health();
  update_game_time(5 * kTicksPerMinute);
  EXPECT_EQ(p.hit_points, p.get_max_health());
  // Fly costs its caster n x power; running out ends the flight.
  party.flying = 1;
  TimedEffect& fly = party.effects[PARTY_BUFF_FLY];
  fly.expiry = party.game_time + 100 * kTicksPerHour;
  fly.power = 3;
  fly.caster = 3;
  party.players[2].spell_points = 10;
  update_game_time(10 * kTicksPerMinute);  // two steps' worth at once
  EXPECT_EQ(party.players[2].spell_points, 4);
  EXPECT_EQ(party.flying, 1);
  update_game_time(10 * kTicksPerMinute);
  EXPECT_EQ(party.players[2].spell_points, 0);
  EXPECT_EQ(party.flying, 0);
  EXPECT_FALSE(fly.is_active());
}

TEST_F(PartyTimeTest, LowHitPointsAndTheDefeat) {
  // Unconscious at hit points below 1; dead when the endurance cannot hold them.
  party.players[0].hit_points = 0;
  party.players[1].hit_points = -20;
  party.players[1].stats[STAT_ENDURANCE].base = 13;
  update_game_time(1);
  EXPECT_TRUE(party.players[0].has_condition(CONDITION_UNCONSCIOUS));
  EXPECT_FALSE(party.players[0].has_condition(CONDITION_DEAD));
  EXPECT_TRUE(party.players[1].has_condition(CONDITION_DEAD));
  EXPECT_EQ(loop_request, LOOP_NONE);
  // Nobody can act: the first sleeper wakes; with none, the party is defeated, unless resting.
  party.players[2].conditions[CONDITION_PARALYZED] = 1;
  party.players[3].conditions[CONDITION_ASLEEP] = 1;
  update_game_time(1);
  EXPECT_FALSE(party.players[3].has_condition(CONDITION_ASLEEP));
  EXPECT_EQ(loop_request, LOOP_NONE);
  party.players[3].conditions[CONDITION_STONED] = 1;
  const int32_t saved_state = ui_state;
  ui_state = UI_REST;
  update_game_time(1);
  EXPECT_EQ(loop_request, LOOP_NONE);
  ui_state = UI_GAME;
  update_game_time(1);
  ui_state = saved_state;
  EXPECT_EQ(loop_request, LOOP_DEFEAT);
}

TEST_F(PartyTimeTest, WhoActsNext) {
  // Round robin among the ready members.
  int order[6];
  for (int& n : order) n = party.next_ready_player();
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{1, 2, 3, 4, 1, 2}));
  // One not ready is passed over; with none ready, 0.
  std::fill(std::begin(player_chosen_this_cycle), std::end(player_chosen_this_cycle), false);
  party.players[1].recovery = 50;
  for (int& n : order) n = party.next_ready_player();
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{1, 3, 4, 1, 3, 4}));
  for (Player& p : party.players) p.recovery = 10;
  EXPECT_EQ(party.next_ready_player(), 0);
  // Turn-based: the member whose turn it is, only in the turns phase with a member first.
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  turn_based_combat.entry_count = 2;
  turn_based_combat.entries[0] = {2 * 8 + 4, 0, 0, 2};
  turn_based_combat.entries[1] = {3, 0, 0, 0};
  EXPECT_EQ(party.next_ready_player(), 3);
  turn_based_combat.phase = 3;
  EXPECT_EQ(party.next_ready_player(), 0);
  turn_based_combat.phase = 2;
  std::swap(turn_based_combat.entries[0], turn_based_combat.entries[1]);
  EXPECT_EQ(party.next_ready_player(), 0);
  turn_based_combat = {};
  party.turn_based = 0;
  // Cycling the active member skips those still recovering, both ways.
  party.players[0].recovery = 0;
  party.players[2].recovery = 0;
  active_player = 1;
  EXPECT_EQ(cycle_active_player(false), 3);
  EXPECT_EQ(cycle_active_player(true), 3);
  active_player = 3;
  EXPECT_EQ(cycle_active_player(false), 1);
  party.players[0].recovery = 9;
  party.players[2].recovery = 9;
  EXPECT_EQ(cycle_active_player(false), 3);  // nobody ready: stays
}

TEST_F(PartyTimeTest, RecoveryFallsAndHandsOverTheTurn) {
  Player& p = party.players[1];
  p.recovery = 100;
  EXPECT_TRUE(p.reduce_recovery(60));
  EXPECT_EQ(p.recovery, 40);
  // The vampiric items speed it by half.
  wear(p, EQUIP_RING_1, 1, 17);
  EXPECT_TRUE(p.reduce_recovery(20));
  EXPECT_EQ(p.recovery, 10);
  active_player = 0;
  EXPECT_FALSE(p.reduce_recovery(10));
  EXPECT_EQ(p.recovery, 0);
  EXPECT_EQ(active_player, 1);  // the next ready one
  // set_recovery: at least the ticks; the active member passes the turn unless a spell waits.
  active_player = 2;
  p.set_recovery(-5);
  EXPECT_EQ(p.recovery, 0);
  EXPECT_EQ(active_player, 2);  // p (slot 2) is still the round robin's next
  p.set_recovery(80);
  EXPECT_EQ(p.recovery, 80);
  EXPECT_EQ(active_player, 3);
  p.set_recovery(30);
  EXPECT_EQ(p.recovery, 80);
  active_player = 2;
  spell_queue.add(2, 0, 0, SPELL_FLAG_WAIT_MONSTER, 0);  // a spell waits for its target
  p.set_recovery(90);
  EXPECT_EQ(active_player, 2);
  // The frame's step reduces it; halved while the mode bit is set.
  spell_queue = SpellQueue{};
  party.players[3].recovery = 100;
  update_game_time(32);
  EXPECT_EQ(party.players[3].recovery, 68);
  party.mode_bits |= 0x2;
  update_game_time(32);
  EXPECT_EQ(party.players[3].recovery, 52);
  party.mode_bits = 0;
}

TEST_F(PartyTimeTest, MinutesPass) {
  // An actor away from its start goes back only when more than four hours pass.
  actor_count = 1;
  actors[0] = Actor();
  actors[0].monster.hit_points = 5;
  actors[0].start_x = 10;
  actors[0].x = 700;
  party.players[0].recovery = 1000;
  const int64_t before = party.game_time;
  advance_game_minutes(240);
  EXPECT_EQ(int64_t{party.game_time}, before + 240 * kTicksPerMinute);
  EXPECT_EQ(party.players[0].recovery, 0);
  EXPECT_EQ(actors[0].x, 700);
  advance_game_minutes(241);
  EXPECT_EQ(actors[0].x, 10);
  actor_count = 0;
  // A rest through 3:00 is a new day.
  set_clock(at(5, 22));
  party.days_without_rest = 0;
  advance_game_minutes(8 * 60);
  EXPECT_EQ(party.days_without_rest, 1);
  EXPECT_EQ(party_clock_fields.hour, 6);
}

TEST_F(PartyTimeTest, TimedEffectsEndWithWeakness) {
  Player& p = party.players[0];
  p.effects[PLAYER_BUFF_HASTE].expiry = party.game_time + 20;
  party.effects[PARTY_BUFF_FLY].expiry = party.game_time + 100000;
  party.effects[PARTY_BUFF_FLY].caster = 2;
  party.flying = 1;
  party.players[1].conditions[CONDITION_ASLEEP] = 1;  // the caster cannot act: fly ends
  party.players[0].timers[4] = 20;
  update_game_time(16);
  EXPECT_EQ(party.players[0].timers[4], 4);
  EXPECT_FALSE(party.effects[PARTY_BUFF_FLY].is_active());
  EXPECT_EQ(party.flying, 0);
  EXPECT_FALSE(p.has_condition(CONDITION_WEAK));
  update_game_time(16);
  EXPECT_EQ(party.players[0].timers[4], 0);
  EXPECT_FALSE(p.effects[PLAYER_BUFF_HASTE].is_active());
  EXPECT_TRUE(p.has_condition(CONDITION_WEAK));
  EXPECT_FALSE(party.players[1].has_condition(CONDITION_WEAK));
}

TEST_F(PartyTimeTest, PerceptionAgainstTheMap) {
  EXPECT_FALSE(party.perception_beats_map(0));
  EXPECT_FALSE(party.perception_beats_map(77));
  EXPECT_FALSE(party.perception_beats_map(-1));
}

}  // namespace
