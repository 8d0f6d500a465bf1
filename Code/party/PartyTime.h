// Party time: the game clock in `Party::game_time` (ticks, 256 per game minute, 128 per second of
// the game timer), its calendar fields, and the per-frame step `update_game_time` that runs what
// depends on time for the party (the daily changes at 3:00, drowning and burning, regeneration,
// recovery, the members' countdowns and timed effects, unconsciousness and death, the party's
// defeat and the choice of who acts). Resting, waiting and travel let whole minutes pass through
// `advance_game_minutes`.
//
// Owned by the party rules. The game loop calls update_game_time once a frame while the game timer
// runs; the rest screen, travel and the event scripts call advance_game_minutes. Main thread only.
#pragma once
#include <cstdint>

// Game seconds and ticks, the one pair of conversions of the whole game: a game second is 128/30
// ticks (truncated, in 64-bit integers), a tick 15/64 of a game second.
constexpr int64_t game_seconds_to_ticks(int64_t seconds) { return seconds * 128 / 30; }
constexpr int64_t ticks_to_game_seconds(int64_t ticks) { return ticks * 15 / 64; }

constexpr int64_t kTicksPerMinute = 256;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// The daily changes happen at 3:00.
constexpr int64_t kNewDayHour = 3;
// The time a new game starts at: 9:00 of the first day.
constexpr int64_t kNewGameTime = 9 * kTicksPerHour;

// A calendar date: second 0-59, minute 0-59, hour 0-23, day of the month 0-27, week of the month
// 0-3, month 0-11, year (from 1168). Months are 4 weeks of 7 days.
struct GameDate {
  int second = 0, minute = 0, hour = 0, day = 0, week = 0, month = 0, year = 0;
  static GameDate from_ticks(int64_t ticks);
};

// The calendar of the current game time, refreshed by every update_game_time, and the time it was
// refreshed at (the daily changes compare against it).
extern GameDate party_clock_fields;
extern int64_t party_clock_time;

// The per-frame step with the game timer's ticks of this frame; returns the active member's slot.
int update_game_time();
// The same step with a given count of ticks (tests, and advance_game_minutes with 0).
int update_game_time(int64_t ticks);
// Lets minutes pass: above 240 the level's monsters first return to their start; then game time
// grows by 256 ticks a minute, every member's recovery falls by as many ticks and the step runs.
void advance_game_minutes(int minutes);
// The five-minute step: fly and water walk cost their casters spell points, immolation strikes,
// and the members' items, effects, class and condition change their hit and spell points.
void update_party_regeneration();
// Hours from the hour (taken mod 24) to the next 5:00 (24 at 5:00).
int hours_until_dawn(int hour);
// From the active slot, steps up to four times forward (backward when set) and gives the first
// slot whose member has recovery 0; the active slot when none has.
int cycle_active_player(bool backwards);
// The round robin of Party::next_ready_player: one flag a member, set when it was chosen (or was
// not ready) in this cycle.
extern bool player_chosen_this_cycle[4];
