// The events that start by themselves: the map's load and leave events and its timers, and the
// small queries about events that the level loaders ask (hint-only facets, interactive
// decorations).
#include <cstdint>
#include <cstdio>

#include "engine/sound/SoundList.h"
#include "engine/system/Errors.h"
#include "engine/system/Timer.h"
#include "party/Events.h"
#include "party/Party.h"
#include "party/PartyTime.h"

int64_t event_timers_last_update = 0;

namespace {

constexpr int64_t kSecondsPerDay = 86400, kSecondsPerWeek = 604800, kSecondsPerMonth = 2419200,
                  kSecondsPerYear = 29030400;

uint16_t u16(const uint8_t* r, int at) { return uint16_t(r[at] | (r[at + 1] << 8)); }
int32_t s32(const uint8_t* r, int at) {
  return int32_t(uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 | uint32_t(r[at + 3]) << 24);
}

// Runs a timer's or a marker's event of the map's file from the marker's step.
void run_from_step(int event_id, int step, int allow_ui) {
  const int32_t source = global_event_source;
  global_event_source = EVENT_SOURCE_MAP;
  event_start_step = step;
  run_event(event_id, 0, allow_ui);
  event_start_step = 0;
  global_event_source = source;
}

// The first due time of a calendar timer after `now`: the next year, month or week at the same
// position, or (daily) the next day at the timer's time of day.
int64_t next_calendar_time(const EventTimer& t, int64_t now) {
  const int64_t s = ticks_to_game_seconds(now);
  int64_t years = s / kSecondsPerYear;
  int64_t months = s % kSecondsPerYear / kSecondsPerMonth;
  int64_t weeks = s % kSecondsPerMonth / kSecondsPerWeek;
  int64_t days = s % kSecondsPerWeek / kSecondsPerDay;
  int64_t hours = s % kSecondsPerDay / 3600;
  int64_t minutes = s % 3600 / 60;
  int64_t seconds = s % 60;
  if (t.yearly) {
    ++years;
  } else if (t.monthly) {
    ++months;
  } else if (t.weekly) {
    ++weeks;
  } else {
    ++days;
    hours = t.hour;
    minutes = t.minute;
    seconds = t.second;
  }
  return game_seconds_to_ticks((years * 12 + months) * kSecondsPerMonth + days * kSecondsPerDay +
                               weeks * kSecondsPerWeek + hours * 3600 + minutes * 60 + seconds);
}

int64_t calendar_period(const EventTimer& t) {
  return game_seconds_to_ticks(t.yearly ? kSecondsPerYear : t.monthly ? kSecondsPerMonth
                                                         : t.weekly ? kSecondsPerWeek
                                                                    : kSecondsPerDay);
}

void add_timer(const uint8_t* r, const EventIndexEntry& entry, int64_t level_time_stamp) {
  if (event_timer_count >= kEventTimerCapacity) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: event %d step %d: more than %d timers, this one is left out",
                  map_events.name, int(entry.event_id), int(entry.step), kEventTimerCapacity);
    write_error_log(line);
    return;
  }
  EventTimer& t = event_timers[event_timer_count++];
  t = EventTimer{};
  t.opcode = r[4];
  t.event_id = static_cast<uint16_t>(entry.event_id);
  t.step = static_cast<uint16_t>(entry.step);
  t.yearly = r[5];
  t.monthly = r[6];
  t.weekly = r[7];
  t.hour = r[8];
  t.minute = r[9];
  t.second = r[10];
  t.countdown = t.interval = u16(r, 11);
  const int64_t now = party.game_time;
  if (t.opcode == EVENT_CALENDAR_TIMER && t.interval == 0) {
    // A level left a day or more ago, or never left, catches up at the first update.
    const int64_t elapsed = level_time_stamp != 0 ? now - level_time_stamp : 0;
    if (level_time_stamp == 0 || ticks_to_game_seconds(elapsed) / kSecondsPerDay >= 1) {
      t.next_time = 0;
      return;
    }
  }
  t.next_time = next_calendar_time(t, now);
}

}  // namespace

void init_map_events(int64_t level_time_stamp) {
  for (int32_t i = 0; i < map_events.count; ++i) {
    const uint8_t* r = event_record(map_events, i);
    const EventIndexEntry entry = map_events.index[i];
    switch (r[4]) {
      case EVENT_PLAY_SOUND:
        sound_list.load_sound(s32(r, 5), false);
        break;
      case EVENT_ON_MAP_LOAD:
        run_from_step(entry.event_id, entry.step, 0);
        break;
      case EVENT_INTERVAL_TIMER:
      case EVENT_CALENDAR_TIMER:
        add_timer(r, entry, level_time_stamp);
        break;
      default:
        break;
    }
  }
}

void update_event_timers(bool reset) {
  if (reset) {
    event_timers_last_update = party.game_time;
    return;
  }
  if (game_timer.paused) return;
  // Game time earlier than the last update (a game loaded from before it): count from now on,
  // or the timers would wait for the time they already saw.
  if (party.game_time < event_timers_last_update) {
    event_timers_last_update = party.game_time;
    return;
  }
  const int64_t elapsed = (party.game_time - event_timers_last_update) >> 7;
  if (elapsed <= 0) return;
  event_timers_last_update = party.game_time;
  for (int32_t i = 0; i < event_timer_count && i < kEventTimerCapacity; ++i) {
    EventTimer& t = event_timers[i];
    if (t.countdown != 0) {
      if (elapsed >= t.countdown) {
        t.countdown = t.interval;
        run_from_step(t.event_id, t.step, 1);
      } else {
        t.countdown = static_cast<uint16_t>(t.countdown - elapsed);
      }
    } else {
      const int64_t now = party.game_time;
      if (t.next_time > now) continue;
      t.next_time += calendar_period(t);
      if (t.next_time < now) t.next_time = now;
      run_from_step(t.event_id, t.step, 1);
    }
  }
}

bool event_is_hint_only(int event_id) {
  for (int32_t i = 0; i + 1 < map_events.count; ++i) {
    if (map_events.index[i].event_id != event_id) continue;
    return event_record(map_events, i)[4] == EVENT_HINT && event_record(map_events, i + 1)[4] == EVENT_STOP;
  }
  return false;
}

bool is_interactive_decoration(int kind) {
  switch (kind) {
    case 4: case 5: case 6: case 11: case 13: case 14: case 24: case 34: case 184: case 187: case 190:
      return true;
    default:
      return kind >= 206 && kind <= 221;
  }
}
