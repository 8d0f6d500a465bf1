// Integer maths of the engine: 16.16 fixed-point products, quotients and conversions, the integer
// square root, the distance estimate that every light, sound and range test uses, a bit mask and
// the word fills. Pure functions with no state; called from everywhere.
#pragma once
#include <cstdint>

// 16.16 product, formed in 64 bits (the result keeps the low 32 bits of the shifted product).
constexpr int32_t fixed_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// 16.16 quotient (a << 16) / b in 64 bits. A zero divisor, or a quotient beyond 32 bits,
// gives the nearest representable value (0 for 0 / 0) instead of a fault.
int32_t fixed_div(int32_t a, int32_t b);

constexpr int32_t fixed_from_int(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
}
// Integer part, rounded towards minus infinity.
constexpr int32_t fixed_to_int(int32_t f) { return f >> 16; }
// Nearest 16.16 value (ties to even), saturated to the 32-bit range.
int32_t fixed_from_double(double v);

// Integer square root, rounded up once the remainder reaches r - 1 (so 5 -> 3); n <= 1 gives n.
int32_t int_sqrt(int32_t n);

// Distance estimate max + 11/32 mid + 1/4 min of three non-negative coordinate differences,
// saturated to the 32-bit range.
int32_t approx_distance(int32_t a, int32_t b, int32_t c);

// (1 << n) - 1: 0 for n <= 0, every bit for n >= 32.
uint32_t low_bits_mask(int32_t n);

// Store `count` copies of `value`; a count of 0 or less writes nothing.
void fill_words16(uint16_t value, uint16_t* destination, int32_t count);
void fill_words32(uint32_t value, uint32_t* destination, int32_t count);
