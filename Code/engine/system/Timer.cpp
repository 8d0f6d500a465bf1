#include "engine/system/Timer.h"

#include <algorithm>

#include "engine/input/KeyBindings.h"
#include "plat/clock.h"

CTimer game_timer;
CTimer action_timer;

uint32_t CTimer::current_ticks() {
  uint32_t now = plat::timeGetTime() * 128u / 1000u;
  if (last_tick > now) last_tick = 0;
  return now;
}

void CTimer::pause() {
  if (paused) return;
  pause_tick = current_ticks();
  paused = 1;
}

void CTimer::resume() {
  if (!paused) return;
  key_bindings.flush();
  last_tick = current_ticks();
  paused = 0;
}

void CTimer::pause2() {
  if (paused2) return;
  pause2_tick = current_ticks();
  paused2 = 1;
}

void CTimer::resume2() {
  if (!paused2) return;
  last_tick = current_ticks();
  paused2 = 0;
}

void CTimer::update() {
  // Wait for the next tick (at most 1/128 s). Sleeping a millisecond between readings keeps the
  // wait short and lets a virtual clock move.
  uint32_t delta;
  for (;;) {
    uint32_t now = current_ticks();  // may restart last_tick after a wrap
    delta = now - last_tick;
    if (delta > 0) break;
    plat::Sleep(1);
  }
  last_tick = current_ticks();
  delta = std::min<uint32_t>(delta, kTimerMaxFrameDelta);
  if (!paused && !paused2) total += static_cast<int32_t>(delta);
  frame_delta = static_cast<int32_t>(delta);
  frame_delta_fixed = static_cast<int32_t>(delta) * 65536 / kTimerTicksPerSecond;
}

void CTimer::start() {
  total = 0;
  ready = 1;
}
