// What the benchmark programs share: their settings store in the temporary folder (never the
// user's), the game's 3D view rectangle (inclusive) and a cycle counter.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace bench {

// Points the settings store into the temporary folder (and the backend at the headless one when
// asked); called from a static initialiser, before anything opens the store.
inline bool settings_in_temp_folder(bool headless = false) {
  const auto path = std::filesystem::temp_directory_path() / "orv-bench-registry.txt";
  setenv("ORV_REGISTRY", path.c_str(), 0);
  if (headless) setenv("ORV_BACKEND", "headless", 1);
  return true;
}

constexpr int32_t kX1 = 8, kY1 = 8, kX2 = 468, kY2 = 351;
constexpr double kViewPixels = double(kX2 - kX1 + 1) * double(kY2 - kY1 + 1);

inline uint64_t cycles() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  // No cycle counter at hand: nanoseconds stand in for cycles.
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
#endif
}

}  // namespace bench
