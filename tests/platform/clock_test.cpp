/*
 * Checks the platform clock in two ways: against a VirtualClock that a fixture installs before
 * each virtual test and swaps back afterwards, and against the clock chosen by passing null. The
 * virtual tests set time on the clock object and read it back through the Windows-style calls, so
 * they need no real waiting.
 */
#include <gtest/gtest.h>

#include "plat/clock.h"

using namespace plat;

namespace {

class VirtualTime : public ::testing::Test {
 protected:
  void SetUp() override { previous = set_clock(&clock); }
  void TearDown() override { set_clock(previous); }
  VirtualClock clock;
  Clock* previous = nullptr;
};

TEST_F(VirtualTime, TickWrapsAt32Bits) {
  clock.set_ms(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  Sleep(0x20);  // sleeping moves virtual time
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - 0xFFFFFFF0u), 0x20u);  // differences survive the wrap
}

TEST_F(VirtualTime, PerformanceCounter) {
  int64_t frequency = 0, count = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 1000000);
  clock.set_ms(5);
  clock.advance_us(7);
  ASSERT_TRUE(QueryPerformanceCounter(&count));
  EXPECT_EQ(count, 5007);
  clock.set_tsc_per_us(200);
  EXPECT_EQ(read_time_stamp_counter(), 5007u * 200u);

  clock.set_has_perf_counter(false);
  EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
  EXPECT_FALSE(QueryPerformanceCounter(&count));
  EXPECT_EQ(frequency, 0);
}

TEST_F(VirtualTime, ReadStepEndsBusyWaits) {
  clock.set_read_step_us(250);
  DWORD start = GetTickCount();  // reads at 0.25, 0.5, 0.75 ms give 0; the fourth, at 1 ms, gives 1
  int reads = 1;
  while (GetTickCount() == start) ++reads;
  // The first read is counted before the loop, and the read that ends the loop is not counted.
  EXPECT_EQ(reads, 3);
}

TEST(RealClock, Advances) {
  set_clock(nullptr);
  int64_t a = 0, b = 0, frequency = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 10000000);
  QueryPerformanceCounter(&a);
  DWORD tick = GetTickCount();
  Sleep(2);
  QueryPerformanceCounter(&b);
  // Sleep(2) lasts 2 ms, which at 10,000,000 counts a second makes 20,000 counts.
  EXPECT_GE(b - a, 20000);
  EXPECT_GE(GetTickCount() - tick, 1u);
}

}  // namespace
