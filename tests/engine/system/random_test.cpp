/*
 * Pins the game's random number class to recorded output and checks the dice roller against the
 * runtime generator. The class tests work on their own instance or on a copy of the shared one,
 * while the dice test uses the runtime generator's shared state and reseeds it before the draws it
 * compares. Doubles are compared as raw bits, so even a last-bit change in the arithmetic fails.
 */
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "engine/system/Random.h"
#include "plat/random.h"

namespace {

std::vector<uint64_t> draw_bits(CRandom& r, int n) {
  std::vector<uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(std::bit_cast<uint64_t>(r.next_double()));
  return out;
}

std::vector<uint64_t> bits_of(std::initializer_list<double> values) {
  std::vector<uint64_t> out;
  for (double v : values) out.push_back(std::bit_cast<uint64_t>(v));
  return out;
}

TEST(CRandom, GoldenSequences) {
  struct { uint32_t seed; std::vector<uint64_t> expected; } cases[] = {
      {1557012039u, bits_of({0x1.e8672cp-2, 0x1.cde74p-3, 0x1.e6fbdep-1, 0x1.cf12cp-5})},
      {1u, bits_of({0x1.a2f218p-1, 0x1.b606ap-3, 0x1.44575p-1})},
      {0u, bits_of({0x1.125cf4p-1, 0x1.a74ap-5})},
      {0xFFFFFFFFu, bits_of({0x1.125cf4p-1, 0x1.a74ap-5})},  // seed 0 stands for this one
  };
  for (auto& c : cases) {
    volatile uint32_t seed = c.seed;  // seeded at run time, not folded
    CRandom r(seed);
    EXPECT_EQ(draw_bits(r, static_cast<int>(c.expected.size())), c.expected) << c.seed;
  }
}

TEST(CRandom, StaticInstanceStartsSeeded) {
  volatile uint32_t seed = 1557012039u;
  CRandom fresh(seed);
  CRandom copy = random_generator;  // the shared one stays untouched
  EXPECT_EQ(copy.minimum, 0);
  EXPECT_EQ(copy.range, 99);
  EXPECT_EQ(draw_bits(copy, 50), draw_bits(fresh, 50));
}

TEST(CRandom, NextIntSequenceAndRange) {
  CRandom r(1557012039u);
  std::vector<int32_t> got;
  for (int i = 0; i < 12; ++i) got.push_back(r.next_int());
  // A draw is the double times range, rounded to the nearest integer: the fourth golden value
  // 0x1.cf12cp-5 is about 0.0565, times 99 is 5.6, which gives the 6 here.
  EXPECT_EQ(got, (std::vector<int32_t>{47, 22, 94, 6, 27, 90, 59, 14, 13, 91, 12, 68}));

  int counts[100] = {};
  for (int i = 0; i < 200000; ++i) {
    int32_t v = r.next_int();
    // These have to stop the test at once, because v is about to index counts.
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 99);
    ++counts[v];
  }
  // The two ends are half as likely as the values between.
  EXPECT_NEAR(counts[0], 1010, 200);
  EXPECT_NEAR(counts[99], 1010, 200);
  // 200000 draws over 99 rounding steps give about 2020 for an inner value; 0 and 99 catch only
  // half a step, about 1010.
  EXPECT_NEAR(counts[50], 2020, 300);

  r.set_range(-5, 5);
  EXPECT_EQ(r.minimum, -5);
  EXPECT_EQ(r.range, 10);
  for (int i = 0; i < 1000; ++i) {
    int32_t v = r.next_int();
    ASSERT_GE(v, -5);
    ASSERT_LE(v, 5);
  }
  r.set_range(INT32_MIN, INT32_MAX);  // wraps, draws stay defined
  for (int i = 0; i < 100; ++i) r.next_int();
}

TEST(RollDice, ThroughTheRuntimeGenerator) {
  // The runtime generator from seed 1 gives 41, 18467, 6334, 26500, ...
  struct { int32_t count, sides, expected; } cases[] = {
      {3, 6, 6 + 6 + 5},  // 41 % 6, 18467 % 6, 6334 % 6, each + 1
      {1, 1, 1},
      {2, -6, 6 + 6},     // the remainder keeps the sign of the draw
      {0, 6, 0},
      {-4, 6, 0},
  };
  for (auto c : cases) {
    // Restarts the sequence, so that a row's first die, if it has one, uses 41.
    plat::crt_srand(1);
    EXPECT_EQ(roll_dice(c.count, c.sides), c.expected) << c.count << "d" << c.sides;
  }
  plat::crt_srand(1);
  EXPECT_EQ(roll_dice(5, 0), 0);
  EXPECT_EQ(plat::crt_rand(), 41);  // no sides: nothing drawn
}

}  // namespace
