/*
 * Gives the program's time calls one replaceable source. The free functions all ask the installed
 * clock, which is the steady clock until set_clock puts another in its place. The virtual clock
 * moves on by a set step at each reading, so code that polls the time sees it pass.
 */
#include "plat/clock.h"

#include <chrono>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {

namespace {

// The real clock: the steady clock; performance counter in units of 100 ns.
class SteadyClock : public Clock {
 public:
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned differences
  // stay right across the wrap.
  uint32_t tick_ms() override { return static_cast<uint32_t>(ns() / 1000000); }
  int64_t perf_counter() override { return ns() / 100; }
  int64_t perf_frequency() override { return 10000000; }
  bool has_perf_counter() override { return true; }
  void sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  uint64_t tsc() override {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(ns());
#endif
  }

 private:
  static int64_t ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

SteadyClock steady_clock;
std::atomic<Clock*> installed{&steady_clock};

}  // namespace

// fetch_add returns the old value, so the step is added once more: from 0 with a step of 10, the
// readings are 10, 20, 30.
uint64_t VirtualClock::read() { return us_.fetch_add(read_step_us_.load()) + read_step_us_.load(); }

uint32_t VirtualClock::tick_ms() { return static_cast<uint32_t>(read() / 1000); }

int64_t VirtualClock::perf_counter() { return has_perf_.load() ? static_cast<int64_t>(read()) : 0; }

int64_t VirtualClock::perf_frequency() { return has_perf_.load() ? 1000000 : 0; }

uint64_t VirtualClock::tsc() { return read() * tsc_per_us_.load(); }

// Returns the clock it replaces, so a caller can put it back. Only the pointer is kept: the clock
// must outlive its installation.
Clock* set_clock(Clock* clock) { return installed.exchange(clock ? clock : &steady_clock); }

Clock& current_clock() { return *installed.load(); }

DWORD GetTickCount() { return current_clock().tick_ms(); }

DWORD timeGetTime() { return current_clock().tick_ms(); }

BOOL QueryPerformanceCounter(int64_t* count) {
  Clock& clock = current_clock();
  if (!clock.has_perf_counter()) {
    if (count) *count = 0;
    return 0;
  }
  if (count) *count = clock.perf_counter();
  return 1;
}

BOOL QueryPerformanceFrequency(int64_t* frequency) {
  Clock& clock = current_clock();
  if (!clock.has_perf_counter()) {
    if (frequency) *frequency = 0;
    return 0;
  }
  if (frequency) *frequency = clock.perf_frequency();
  return 1;
}

void Sleep(DWORD ms) { current_clock().sleep(ms); }

uint64_t read_time_stamp_counter() { return current_clock().tsc(); }

}  // namespace plat
