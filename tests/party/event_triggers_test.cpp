// The events that start by themselves: map-load events, timers (interval and calendar, their
// catch-up and their period), the hint-only facet test and the interactive decorations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datagen/events.h"
#include "engine/engine_fixture.h"
#include "engine/system/Timer.h"
#include "party/Events.h"
#include "party/Party.h"
#include "party/PartyTime.h"

namespace {

// Runs small event scripts against game time that the tests move by hand. A script is assembled,
// installed as the map's events and indexed; init_map_events then runs the map-load events and
// sets up the timers, and update_event_timers runs those that are due. Indexing clears the timers,
// so it has to come before init_map_events. Timer events report back by adding to a map variable.
// Party, variables, timers and the last update time are globals, which is why the fixture resets
// them around the tests.
constexpr int64_t at(int day, int hour, int minute = 0) {
  return day * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute;
}

class EventTriggersTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    party = Party{};
    event_dialog_request = {};
    global_event_source = EVENT_SOURCE_MAP;
    event_start_step = 0;
    std::memset(map_variables, 0, sizeof map_variables);
    // A paused game timer stops the event timers, so a leftover pause would keep them from firing.
    game_timer.paused = 0;
  }
  void TearDown() override {
    event_dialog_request = {};
    // Installs an empty script and indexes it, which also drops the timers left by the test.
    set_map_event_bytes(nullptr, 0, nullptr, 0, "none");
    index_map_events();
    // Otherwise the next test would measure its elapsed time from this test's clock.
    event_timers_last_update = 0;
    ShellTest::TearDown();
  }
  void load_map(const std::string& source) {
    const datagen::EventScript s = datagen::assemble_events(source, datagen::EventFileKind::map);
    set_map_event_bytes(s.evt.data(), s.evt.size(), s.str.data(), s.str.size(), "t01");
    index_map_events();
  }
  // Advances game time and runs the frame's timer update.
  void advance(int64_t ticks) {
    party.game_time += ticks;
    update_event_timers(false);
  }
  // Runs of the timers' events: each adds 1 to map variable 0 (123).
  static size_t fired() { return map_variables[0]; }
};

TEST_F(EventTriggersTest, MapLoadRunsFromItsStep) {
  load_map(
      "event 7\n"
      "0 set_variable 123 1\n"
      "5 on_map_load\n"
      "6 set_variable 124 1\n"
      "7 stop\n"
      "event 8\n"
      "0 set_variable 125 1\n");
  // The argument is the time the map was last left, 0 meaning never.
  init_map_events(0);
  // Event 7 starts at its on_map_load record, step 5, so step 0 is skipped and only step 6 sets a
  // variable. Event 8 has no such record and does not run.
  EXPECT_EQ(map_variables[0], 0);
  EXPECT_EQ(map_variables[1], 1);
  EXPECT_EQ(map_variables[2], 0);
  // The start step is a global, and it has to be back at 0 so that later events begin at their
  // first record.
  EXPECT_EQ(event_start_step, 0);
  EXPECT_EQ(event_timer_count, 0);
}

TEST_F(EventTriggersTest, IntervalTimerFiresOncePerUpdateAndRestarts) {
  load_map(
      "event 1\n"
      "0 interval_timer 0 0 0 0 0 0 4\n"
      "1 add_to_variable 123 1\n");
  party.game_time = at(0, 10);
  // Passing true takes the current time as the last update, so the ten hours already on the clock
  // are not counted.
  update_event_timers(true);
  init_map_events(0);
  ASSERT_EQ(event_timer_count, 1);
  EXPECT_EQ(event_timers[0].countdown, 4);
  // Less than half a minute: nothing counts.
  advance(127);
  EXPECT_EQ(event_timers[0].countdown, 4);
  // The earlier 127 ticks were not lost: 127 + 1 = 128 makes the half-minute, so an update that
  // counts nothing must leave the last update time alone.
  advance(1);  // one half-minute
  EXPECT_EQ(event_timers[0].countdown, 3);
  EXPECT_TRUE(fired() == 0);
  // A frame of 10 half-minutes: one run, the countdown restarts at 4 (no surplus kept).
  advance(10 * 128);
  EXPECT_EQ(fired(), 1u);
  EXPECT_EQ(event_timers[0].countdown, 4);
  // Three half-minutes bring the countdown from 4 to 1, so the run comes only with the fourth.
  advance(3 * 128);
  EXPECT_EQ(fired(), 1u);
  advance(128);
  EXPECT_EQ(fired(), 2u);
  // A paused game timer stops them.
  game_timer.paused = 1;
  advance(100 * 128);
  game_timer.paused = 0;
  EXPECT_EQ(fired(), 2u);
}

TEST_F(EventTriggersTest, AGameFromBeforeTheLastUpdateCountsFromItsOwnTime) {
  load_map(
      "event 1\n"
      "0 interval_timer 0 0 0 0 0 0 4\n"
      "1 add_to_variable 123 1\n");
  party.game_time = at(5, 10);
  update_event_timers(true);
  init_map_events(0);
  advance(2 * 128);
  // A game saved two days earlier is loaded: its timers are set up again and count from its time.
  party.game_time = at(3, 10);
  index_map_events();
  init_map_events(0);
  // The last update lies two days ahead of the clock, so the elapsed time is negative; this update
  // only moves the last update time back to now.
  update_event_timers(false);
  EXPECT_EQ(event_timers_last_update, at(3, 10));
  advance(3 * 128);
  // A full countdown of 4 less 3 half-minutes: nothing remains of the two counted before the load.
  EXPECT_EQ(event_timers[0].countdown, 1);
  advance(128);
  EXPECT_EQ(fired(), 1u);
}

TEST_F(EventTriggersTest, CalendarTimerCatchUp) {
  const std::string script =
      "event 1\n"
      "0 calendar_timer 0 0 0 9 0 0 0\n"
      "1 add_to_variable 123 1\n";
  const struct Case {
    const char* what;
    int64_t left_at;  // 0: never left
    bool at_once;
  } cases[] = {
      {"never left", 0, true},
      {"left 3 days ago", at(7, 12), true},
      {"left a day ago", at(9, 12), true},
      {"left 2 hours ago", at(10, 10), false},
  };
  for (const Case& c : cases) {
    map_variables[0] = 0;
    // Loading the script again for each case clears the timer of the case before.
    load_map(script);
    party.game_time = at(10, 12);
    update_event_timers(true);
    init_map_events(c.left_at);
    advance(128);
    EXPECT_EQ(fired(), c.at_once ? 1u : 0u) << c.what;
    if (!c.at_once) {
      // At 10:00 on day 10 the 9:00 run was already past, so the next is 9:00 on day 11. A map
      // left exactly one day ago does catch up at once.
      EXPECT_EQ(event_timers[0].next_time, at(11, 9)) << c.what;
    }
  }
}

TEST_F(EventTriggersTest, DailyTimerIsDueTheNextDay) {
  load_map(
      "event 1\n"
      "0 calendar_timer 0 0 0 6 0 0 0\n"
      "1 add_to_variable 123 1\n");
  party.game_time = at(3, 5);
  update_event_timers(true);
  init_map_events(at(3, 4));  // left an hour ago
  // It is 5:00 on day 3, yet the timer is set for 6:00 on day 4, not for 6:00 an hour ahead.
  EXPECT_EQ(event_timers[0].next_time, at(4, 6));
  advance(at(4, 5, 59) - party.game_time);
  EXPECT_TRUE(fired() == 0);
  // Reaches 6:00 exactly, and a timer is due at its time, not only after it.
  advance(kTicksPerMinute);
  EXPECT_EQ(fired(), 1u);
  EXPECT_EQ(event_timers[0].next_time, at(5, 6));
}

TEST_F(EventTriggersTest, CalendarTimerBehindCatchesUpThenKeepsItsPeriod) {
  load_map(
      "event 1\n"
      "0 calendar_timer 0 0 0 6 0 0 0\n"
      "1 add_to_variable 123 1\n");
  party.game_time = at(20, 8);
  update_event_timers(true);
  init_map_events(at(20, 7));
  event_timers[0].next_time = at(18, 8);  // two days in the past
  advance(128);
  ASSERT_EQ(fired(), 1u);
  // One day added to 8:00 on day 18 is still in the past, so the next time is raised to now
  // instead of stepping through the missed days.
  EXPECT_EQ(event_timers[0].next_time, int64_t{party.game_time});  // raised to this update's time
  advance(128);
  EXPECT_EQ(fired(), 2u);
  const int64_t second = party.game_time;
  // Now the day is added to the due time, which was the first update, 128 ticks before this one.
  EXPECT_EQ(event_timers[0].next_time, second - 128 + kTicksPerDay);
  // Stops 128 ticks short of the due time; the next half-minute reaches it exactly.
  advance(kTicksPerDay - 256);
  EXPECT_EQ(fired(), 2u);
  advance(128);
  EXPECT_EQ(fired(), 3u);
}

TEST_F(EventTriggersTest, WeeklyMonthlyYearlyKeepTheirPosition) {
  load_map(
      "event 1\n0 calendar_timer 0 0 1 0 0 0 0\n"
      "event 2\n0 calendar_timer 0 1 0 0 0 0 0\n"
      "event 3\n0 calendar_timer 1 0 0 0 0 0 0\n");
  party.game_time = at(3, 13, 20);
  init_map_events(at(3, 13));
  ASSERT_EQ(event_timer_count, 3);
  // 604800 seconds are 7 days, 2419200 are 28 days and 29030400 are 336 days, or 12 months of 28.
  // The time is converted to whole seconds and back, so the expected value goes the same way.
  EXPECT_EQ(event_timers[0].next_time, game_seconds_to_ticks(ticks_to_game_seconds(party.game_time) + 604800));
  EXPECT_EQ(event_timers[1].next_time, game_seconds_to_ticks(ticks_to_game_seconds(party.game_time) + 2419200));
  EXPECT_EQ(event_timers[2].next_time, game_seconds_to_ticks(ticks_to_game_seconds(party.game_time) + 29030400));
}

TEST_F(EventTriggersTest, AtMostAHundredTimers) {
  std::string script;
  for (int i = 1; i <= 101; ++i) script += "event " + std::to_string(i) + "\n0 interval_timer 0 0 0 0 0 0 1\n";
  load_map(script);
  init_map_events(0);
  // The script asks for 101 timers; the last slot holds event 100, so the extra one is dropped,
  // not written past the array.
  EXPECT_EQ(event_timer_count, kEventTimerCapacity);
  EXPECT_EQ(event_timers[99].event_id, 100);
  // A new level's index clears them.
  index_map_events();
  EXPECT_EQ(event_timer_count, 0);
}

TEST_F(EventTriggersTest, HintOnlyFacets) {
  load_map(
      "str 0 \"Door\"\n"
      "event 1\n0 hint 0\n1 stop\n"
      "event 2\n0 hint 0\n1 add_to_variable 123 1\n2 stop\n"
      "event 3\n0 add_to_variable 123 1\n1 stop\n"
      "event 4\n0 hint 0\n");
  EXPECT_TRUE(event_is_hint_only(1));
  // A record that acts comes between the hint and the stop, so this event does more than show
  // text.
  EXPECT_FALSE(event_is_hint_only(2));
  EXPECT_FALSE(event_is_hint_only(3));
  EXPECT_FALSE(event_is_hint_only(4));  // the last record: nothing follows
  EXPECT_FALSE(event_is_hint_only(9));
}

TEST(EventTriggers, InteractiveDecorations) {
  // 206 and 221 are accepted while 205 and 222 below are not, which checks the limits on both
  // sides.
  for (int kind : {4, 5, 6, 11, 13, 14, 24, 34, 184, 187, 190, 206, 221}) EXPECT_TRUE(is_interactive_decoration(kind)) << kind;
  for (int kind : {0, 3, 7, 12, 205, 222, -1}) EXPECT_FALSE(is_interactive_decoration(kind)) << kind;
}

}  // namespace
