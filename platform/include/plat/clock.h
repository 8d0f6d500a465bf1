// Clocks: the millisecond tick, the performance counter, the time-stamp counter and sleeping,
// all behind one injectable Clock. Owned by the platform core; the timers, the processor probe,
// the game loop's waits and the input threads call it.
//
// The default is the real steady clock (tick: milliseconds since an arbitrary start, wrapping at
// 2^32; performance counter at 10 MHz). Headless scripted runs install a VirtualClock, whose time
// moves only when set, advanced or slept (and, optionally, by a fixed step on every reading, so
// busy waits on it end).
#pragma once
#include <atomic>
#include <cstdint>
#include "plat/types.h"

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t tick_ms() = 0;            // wraps at 2^32
  virtual int64_t perf_counter() = 0;
  virtual int64_t perf_frequency() = 0;      // counts per second
  virtual bool has_perf_counter() = 0;
  virtual void sleep(uint32_t ms) = 0;
  virtual uint64_t tsc() = 0;                // processor cycles
};

// Time is kept in microseconds (64 bits); the tick is that time in milliseconds truncated to 32
// bits, so set_ms(0xFFFFFF00) and an advance show the wrap. The performance counter counts
// microseconds (frequency 1000000); the time-stamp counter counts tsc_per_us per microsecond.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint64_t start_ms = 0) : us_(start_ms * 1000) {}
  void set_ms(uint64_t ms) { us_.store(ms * 1000); }
  void set_us(uint64_t us) { us_.store(us); }
  void advance_ms(uint64_t ms) { us_.fetch_add(ms * 1000); }
  void advance_us(uint64_t us) { us_.fetch_add(us); }
  uint64_t now_us() const { return us_.load(); }
  // Every reading of the tick, the performance counter or the time-stamp counter first advances
  // the time by this many microseconds (0, the default: readings never move time).
  void set_read_step_us(uint64_t us) { read_step_us_.store(us); }
  void set_has_perf_counter(bool has) { has_perf_.store(has); }
  void set_tsc_per_us(uint64_t cycles) { tsc_per_us_.store(cycles); }

  uint32_t tick_ms() override;
  int64_t perf_counter() override;
  int64_t perf_frequency() override;
  bool has_perf_counter() override { return has_perf_.load(); }
  void sleep(uint32_t ms) override { advance_ms(ms); }
  uint64_t tsc() override;

 private:
  uint64_t read();
  std::atomic<uint64_t> us_;
  std::atomic<uint64_t> read_step_us_{0};
  std::atomic<uint64_t> tsc_per_us_{1000};
  std::atomic<bool> has_perf_{true};
};

// Installs a clock (nullptr: the real clock again); returns the previous one. The caller keeps
// ownership and keeps the clock alive while installed.
Clock* set_clock(Clock* clock);
Clock& current_clock();

DWORD GetTickCount();
DWORD timeGetTime();  // the same millisecond tick
// FALSE (and *count 0) when the clock has no performance counter.
BOOL QueryPerformanceCounter(int64_t* count);
BOOL QueryPerformanceFrequency(int64_t* frequency);
void Sleep(DWORD ms);
// rdtsc on x86 (real clock), else a count derived from the steady clock; the clock's tsc().
uint64_t read_time_stamp_counter();

}  // namespace plat
