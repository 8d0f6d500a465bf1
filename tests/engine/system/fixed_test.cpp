/*
 * Pins down the results of 16.16 fixed-point arithmetic, integer approximations, bit masks and
 * memory fills, mostly with tables of inputs and exact answers. The cases lean towards the edges:
 * division by zero, results too large for 32 bits, negative counts and unaligned starts. The
 * functions are called directly and the tests share no state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/system/FixedPoint.h"

namespace {

TEST(FixedPoint, ProductsQuotientsConversions) {
  EXPECT_EQ(fixed_mul(0x18000, 0x20000), 0x30000);
  EXPECT_EQ(fixed_mul(-0x10000, 0x8000), -0x8000);
  EXPECT_EQ(fixed_mul(-1, 1), -1);  // arithmetic shift: rounds towards minus infinity
  EXPECT_EQ(fixed_div(0x10000, 0x20000), 0x8000);
  EXPECT_EQ(fixed_div(-0x30000, 0x20000), -0x18000);
  // Division by zero gives the limit with the sign of the dividend, and 0 / 0 gives 0.
  EXPECT_EQ(fixed_div(5, 0), INT_MAX);
  EXPECT_EQ(fixed_div(-5, 0), INT_MIN);
  EXPECT_EQ(fixed_div(0, 0), 0);
  // -32768.0 / -1.0 would be 32768.0, one step beyond the largest value, so it is held at INT_MAX.
  EXPECT_EQ(fixed_div(INT_MIN, -0x10000), INT_MAX);
  EXPECT_EQ(fixed_div(0x7FFF0000, 1), INT_MAX);
  EXPECT_EQ(fixed_from_int(-3), -0x30000);
  EXPECT_EQ(fixed_to_int(-1), -1);
  EXPECT_EQ(fixed_to_int(0x28000), 2);
  EXPECT_EQ(fixed_from_double(0.55), 36045);
  EXPECT_EQ(fixed_from_double(0.5 / 65536), 0);  // ties to even
  EXPECT_EQ(fixed_from_double(1.5 / 65536), 2);
  EXPECT_EQ(fixed_from_double(-1.0), -0x10000);
  EXPECT_EQ(fixed_from_double(1e12), INT_MAX);
  EXPECT_EQ(fixed_from_double(-1e12), INT_MIN);
  EXPECT_EQ(fixed_from_double(NAN), 0);
}

TEST(FixedPoint, IntSqrt) {
  // Values below 2 come back unchanged, even negative ones. This is not ordinary rounding: the
  // root of 11 is about 3.32, yet the answer is 4.
  struct { int32_t n, expected; } cases[] = {
      {-5, -5}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {9, 3}, {10, 3}, {11, 4},
      {12, 4}, {16, 4}, {1 << 30, 32768}, {INT_MAX, 46341},
  };
  for (auto c : cases) EXPECT_EQ(int_sqrt(c.n), c.expected) << c.n;
  // Always the floor of the root or one more.
  for (int32_t n = 2; n < 2000000; n += 977) {
    int32_t r = int_sqrt(n);
    int32_t f = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
    EXPECT_TRUE(r == f || r == f + 1) << n;
  }
}

TEST(FixedPoint, ApproxDistance) {
  // The estimate does not depend on argument order and can err either way: {100, 100, 0} gives 134
  // for a true 141.4, {3, 100, 7} gives 102 for 100.3. Large inputs stop at INT_MAX instead of
  // wrapping.
  struct { int32_t a, b, c, expected; } cases[] = {
      {100, 0, 0, 100},   {0, 0, 100, 100},   {100, 100, 0, 134}, {0, 100, 100, 134},
      {100, 100, 100, 159}, {3, 100, 7, 102}, {0, 0, 0, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  };
  for (auto c : cases) EXPECT_EQ(approx_distance(c.a, c.b, c.c), c.expected) << c.a << "," << c.b << "," << c.c;
}

TEST(FixedPoint, LowBitsMask) {
  // A 32-bit shift by 32 or more is undefined in C++, so counts from 32 up need their own answer.
  struct { int32_t n; uint32_t expected; } cases[] = {
      {INT_MIN, 0}, {-1, 0}, {0, 0}, {1, 1}, {16, 0xFFFF}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF}, {40, 0xFFFFFFFF},
  };
  for (auto c : cases) EXPECT_EQ(low_bits_mask(c.n), c.expected) << c.n;
}

TEST(FixedPoint, FillWords) {
  // Start on an odd 16-bit slot so the fill begins unaligned; guards on both sides.
  struct { int32_t offset, count, written; } cases[] = {
      {1, 5, 5}, {0, 5, 5}, {1, 4, 4}, {1, 1, 1}, {1, 0, 0}, {1, -3, 0},
  };
  for (auto c : cases) {
    // The alignment makes slot 1 lie 2 bytes past a 4-byte boundary and slot 2 on one, so offsets
    // 0 and 1 cover both starts.
    alignas(4) uint16_t words[12];
    std::fill_n(words, 12, 0xAAAA);
    fill_words16(0x1234, words + 1 + c.offset, c.count);
    for (int i = 0; i < 12; ++i) {
      bool inside = i >= 1 + c.offset && i < 1 + c.offset + c.written;
      EXPECT_EQ(words[i], inside ? 0x1234 : 0xAAAA) << c.offset << "," << c.count << " @" << i;
    }
  }
  uint32_t dwords[6] = {7, 7, 7, 7, 7, 7};
  fill_words32(0xDEADBEEF, dwords + 1, 4);
  EXPECT_EQ(std::vector<uint32_t>(dwords, dwords + 6),
            (std::vector<uint32_t>{7, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 7}));
  fill_words32(1, dwords, 0);
  fill_words32(1, dwords, -1);
  EXPECT_EQ(dwords[0], 7u);
}

}  // namespace
