// Random sources of the game.
#include "engine/system/Random.h"

#include <algorithm>
#include <cmath>

#include "plat/random.h"

// Seeded at compile time, so constructors of other static objects can already draw from it.
constinit CRandom random_generator{1557012039u};

int32_t CRandom::next_int() {
  float scaled = static_cast<float>(next_double() * range);
  // With range 99, only values up to 0.5 round to 0, while 1 takes everything between 0.5 and 1.5.
  int64_t v = std::lrint(scaled);  // ties to even
  // The float product can round above a large range: 2147483647 becomes 2147483648, which the
  // minimum brings back.
  return static_cast<int32_t>(minimum + std::min<int64_t>(range, v));
}

void CRandom::set_range(int32_t minimum_value, int32_t maximum_value) {
  minimum = minimum_value;
  // The difference wraps as 32-bit arithmetic does.
  range = static_cast<int32_t>(static_cast<uint32_t>(maximum_value) - static_cast<uint32_t>(minimum_value));
}

int32_t roll_dice(int32_t count, int32_t sides) {
  if (sides == 0) return 0;
  int64_t sum = 0;
  // With 6 sides a draw of 13 gives 13 % 6 + 1 = 2; a count of zero or less adds nothing.
  for (int32_t i = 0; i < count; ++i) sum += plat::crt_rand() % sides + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
