// The counters every benchmark that measures against a floor reports: the floor's and the
// operation's microseconds per iteration and their ratio.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

inline void report_ratio(benchmark::State& state, std::chrono::steady_clock::duration floor_time,
                         std::chrono::steady_clock::duration op_time) {
  const double n = static_cast<double>(state.iterations());
  state.counters["memset_us"] = std::chrono::duration<double, std::micro>(floor_time).count() / n;
  state.counters["op_us"] = std::chrono::duration<double, std::micro>(op_time).count() / n;
  state.counters["ratio"] =
      std::chrono::duration<double>(op_time).count() / std::chrono::duration<double>(floor_time).count();
}
