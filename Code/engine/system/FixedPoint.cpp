// Integer maths helpers.
#include "engine/system/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

int32_t saturate32(int64_t v) { return static_cast<int32_t>(std::clamp(v, kMin32, kMax32)); }

}  // namespace

int32_t fixed_div(int32_t a, int32_t b) {
  if (b == 0) return a == 0 ? 0 : (a > 0 ? static_cast<int32_t>(kMax32) : static_cast<int32_t>(kMin32));
  return saturate32((static_cast<int64_t>(a) * 65536) / b);
}

int32_t fixed_from_double(double v) {
  double scaled = v * 65536.0;
  if (std::isnan(scaled)) return 0;
  if (scaled >= static_cast<double>(kMax32)) return static_cast<int32_t>(kMax32);
  if (scaled <= static_cast<double>(kMin32)) return static_cast<int32_t>(kMin32);
  return static_cast<int32_t>(std::lrint(scaled));
}

int32_t int_sqrt(int32_t n) {
  if (n <= 1) return n;
  // Bit-pair method: two bits of n at a time from the top, one bit of the root per step.
  uint32_t bits = static_cast<uint32_t>(n);
  uint32_t remainder = 0, root = 0;
  for (int step = 0; step < 16; ++step) {
    remainder = (remainder << 2) | (bits >> 30);
    bits <<= 2;
    uint32_t trial = (root << 2) + 1;  // 4r + 1 for the root so far
    root <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  uint32_t un = static_cast<uint32_t>(n);
  return static_cast<int32_t>(un - root * root >= root - 1 ? root + 1 : root);
}

int32_t approx_distance(int32_t a, int32_t b, int32_t c) {
  int32_t hi = std::max({a, b, c});
  int32_t lo = std::min({a, b, c});
  int64_t mid = static_cast<int64_t>(a) + b + c - hi - lo;
  return saturate32(hi + ((mid * 11) >> 5) + (static_cast<int64_t>(lo) >> 2));
}

uint32_t low_bits_mask(int32_t n) {
  if (n <= 0) return 0;
  if (n >= 32) return 0xFFFFFFFFu;
  return (1u << n) - 1;
}

// The stores fill with two values per 32-bit word once the destination is aligned; std::fill_n
// gives the same words and lets the compiler pick the widest stores.
void fill_words16(uint16_t value, uint16_t* destination, int32_t count) {
  if (count > 0) std::fill_n(destination, count, value);
}

void fill_words32(uint32_t value, uint32_t* destination, int32_t count) {
  if (count > 0) std::fill_n(destination, count, value);
}
