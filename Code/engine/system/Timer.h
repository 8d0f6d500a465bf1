// Pausable clocks in ticks of 1/128 second. Owned by the shell; the game loop advances
// `game_timer` and `action_timer` once per frame; the world, actors, animations, particles and
// sounds read what the last update left. No callbacks: all timing is polled.
#pragma once
#include <cstdint>

class CTimer {
 public:
  // Now in ticks: the millisecond tick x 128 (wrapping in 32 bits) / 1000. When the product has
  // wrapped below the last tick, the last tick restarts at 0.
  uint32_t current_ticks();
  void pause();
  void resume();   // also forgets the keys pressed during the pause
  void pause2();   // the second flag (turn-based combat)
  void resume2();
  // The per-frame step: waits for the next tick, then advances by at most 32 ticks.
  void update();
  void start();

  int32_t ready = 0;
  int32_t paused = 0;
  int32_t paused2 = 0;
  uint32_t last_tick = 0;
  uint32_t pause_tick = 0;
  uint32_t pause2_tick = 0;
  int32_t frame_delta = 0;        // 1 to 32
  int32_t frame_delta_fixed = 0;  // seconds, 16.16
  int32_t total = 0;              // ticks while neither pause flag was set
};
static_assert(sizeof(CTimer) == 36);

constexpr int32_t kTimerTicksPerSecond = 128;
constexpr int32_t kTimerMaxFrameDelta = 32;

extern CTimer game_timer;
extern CTimer action_timer;
