// The game's random sources: `CRandom`, its own multiply-with-carry generator over doubles
// (one instance, `random_generator`, drawn from by the world simulation and the spell effects),
// and `roll_dice` over the runtime-compatible generator of the platform layer.
// Not thread-safe: only the main thread draws.
#pragma once
#include <cstdint>

class CRandom {
 public:
  explicit constexpr CRandom(uint32_t seed_value) { seed(seed_value); }

  // Seed 0 stands for 0xFFFFFFFF.
  constexpr void seed(uint32_t s);
  // Uniform in [0, 1).
  constexpr double next_double();
  // minimum .. minimum + range; the two ends are half as likely as the values between.
  int32_t next_int();
  void set_range(int32_t minimum_value, int32_t maximum_value);

  double x0 = 0, x1 = 0, x2 = 0, x3 = 0, carry = 0;
  int32_t minimum = 0;
  int32_t range = 99;
};

extern CRandom random_generator;

// Sum of `count` draws of 1..sides from the runtime-compatible generator; 0 when sides is 0.
// A negative side count rolls 1..|sides|, as the runtime's remainder gives.
int32_t roll_dice(int32_t count, int32_t sides);

constexpr void CRandom::seed(uint32_t s) {
  uint32_t b = s != 0 ? s : 0xFFFFFFFFu;
  double* state[] = {&x0, &x1, &x2, &x3, &carry};
  for (double* value : state) {
    b ^= b << 13;
    b ^= b >> 17;
    b ^= b << 5;
    *value = b / 4294967296.0;
  }
  for (int i = 0; i < 19; ++i) next_double();
}

constexpr double CRandom::next_double() {
  x3 = x2;
  x2 = x1;
  x1 = x0;
  // The history weights as the generator has always had them: 1492 and 2111111111 both weigh
  // the oldest kept value, the one before that drops out.
  double s = 1492.0 * x3 + 1776.0 * x2 + 2111111111.0 * x3 + 5115.0 * x1 + carry;
  // s is never negative and stays far below 2^63, so truncation is the floor.
  double whole = static_cast<double>(static_cast<int64_t>(s));
  carry = whole / 4294967296.0;
  x0 = s - whole;
  return x0;
}
