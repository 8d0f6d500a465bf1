/*
 * Drives the game timer with a virtual clock, so elapsed time is exact and no test really waits.
 * The timer turns milliseconds into 128 ticks per second, and update takes the step since
 * last_tick, limits it and adds it to the total unless a pause flag is set. Tests move the clock,
 * call update and compare ticks.
 */
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "engine/input/KeyBindings.h"
#include "engine/system/Timer.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/keys.h"

namespace {

class TimerTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    previous_ = plat::set_clock(&clock_);
    clock_.set_ms(1000);
    plat::reset_key_state();
    key_bindings.set_defaults();
    timer_.start();
    // Lines the timer up with the clock at 1000 ms, tick 128, so the first update measures only
    // the time a test adds.
    timer_.last_tick = timer_.current_ticks();
  }
  void TearDown() override {
    plat::reset_key_state();
    // The clock is a member of this fixture, so the global pointer must be put back before it is
    // destroyed.
    plat::set_clock(previous_);
    ShellTest::TearDown();
  }
  plat::VirtualClock clock_;
  plat::Clock* previous_ = nullptr;
  CTimer timer_;
  // Presses and releases the first bound key (the key bindings remember the press until a flush).
  static uint32_t press_bound_key() {
    const uint32_t key = key_bindings.key(0);
    plat::input_key(key, true);
    plat::input_key(key, false);
    return key;
  }
  // True when the key's earlier press was forgotten (the key bindings were flushed).
  static bool press_forgotten(uint32_t key) { return plat::GetAsyncKeyState(static_cast<int>(key)) == 0; }
};

TEST_F(TimerTest, TicksAre128PerSecond) {
  EXPECT_EQ(timer_.current_ticks(), 128u);
  clock_.set_ms(2500);
  EXPECT_EQ(timer_.current_ticks(), 320u);
  EXPECT_EQ(timer_.ready, 1);
  EXPECT_EQ(timer_.total, 0);
}

TEST_F(TimerTest, FrameStepIsCapped) {
  struct Case {
    uint64_t frame_ms;
    int32_t delta;
  };
  // Ticks are cut to whole numbers before subtracting: from 1008 ms to 1108 ms is tick 129 to 141,
  // a step of 12. Steps stop at 32, a quarter of a second, so a 2000 ms stall does not make the
  // game jump.
  for (Case c : {Case{8, 1}, Case{100, 12}, Case{250, 32}, Case{2000, 32}}) {
    int32_t before = timer_.total;
    clock_.advance_ms(c.frame_ms);
    timer_.update();
    EXPECT_EQ(timer_.frame_delta, c.delta) << c.frame_ms;
    // One second is 128 x 512 = 65536, so this is the step in seconds as 16.16 fixed point.
    EXPECT_EQ(timer_.frame_delta_fixed, c.delta * 512) << c.frame_ms;
    EXPECT_EQ(timer_.total - before, c.delta) << c.frame_ms;
  }
}

TEST_F(TimerTest, UpdateWithinOneTickWaitsForTheNext) {
  timer_.update();  // the clock has not moved since the last tick
  EXPECT_EQ(timer_.frame_delta, 1);
  EXPECT_EQ(timer_.total, 1);
  EXPECT_EQ(timer_.last_tick, 129u);
  // Tick 129 begins at 1007.8 ms, so the wait may not run past 1008 ms.
  EXPECT_LE(clock_.now_us(), 1008000u);
}

TEST_F(TimerTest, PausesStopTheTotalButNotTheFrameDelta) {
  for (int flag = 1; flag <= 2; ++flag) {
    flag == 1 ? timer_.pause() : timer_.pause2();
    int32_t before = timer_.total;
    clock_.advance_ms(125);
    timer_.update();
    EXPECT_EQ(timer_.total, before) << flag;
    EXPECT_EQ(timer_.frame_delta, 16) << flag;
    flag == 1 ? timer_.resume() : timer_.resume2();
  }
}

TEST_F(TimerTest, ResumeStartsCountingAfresh) {
  timer_.pause();
  EXPECT_EQ(timer_.pause_tick, 128u);
  clock_.advance_ms(60000);
  const uint32_t key = press_bound_key();
  timer_.resume();
  EXPECT_TRUE(press_forgotten(key));  // the bound keys' presses during the pause are forgotten
  clock_.advance_ms(100);
  timer_.update();
  // Only the 100 ms after the resume count; the minute spent paused is gone.
  EXPECT_EQ(timer_.frame_delta, 12);
  EXPECT_EQ(timer_.total, 12);
}

TEST_F(TimerTest, ResumeOfARunningTimerDoesNothing) {
  uint32_t last = timer_.last_tick;
  clock_.advance_ms(500);
  uint32_t key = press_bound_key();
  timer_.resume();
  timer_.resume2();
  EXPECT_FALSE(press_forgotten(key));
  EXPECT_EQ(timer_.last_tick, last);
  timer_.pause2();
  clock_.advance_ms(500);
  key = press_bound_key();
  timer_.resume2();
  EXPECT_FALSE(press_forgotten(key));  // only the first flag's resume forgets the keys
  EXPECT_EQ(timer_.last_tick, timer_.current_ticks());
  timer_.pause();
  timer_.pause();
  // Pausing is a flag and not a counter, so one resume undoes any number of pauses.
  EXPECT_EQ(timer_.paused, 1);
}

TEST_F(TimerTest, MillisecondProductWrap) {
  // ms x 128 passes 2^32 at 33554432 ms.
  struct Case {
    uint64_t advance_ms;
    int32_t delta;
  };
  // Ten ms later the wrapped product is 1152, so the tick falls from 4294967 to 1. The step must
  // come out as 1; plain unsigned subtraction would give a huge number and hit the limit of 32.
  for (Case c : {Case{10, 1}, Case{1000, 32}}) {
    clock_.set_ms(33554431);
    timer_.last_tick = timer_.current_ticks();
    EXPECT_EQ(timer_.last_tick, 4294967u);
    clock_.advance_ms(c.advance_ms);
    timer_.update();
    EXPECT_EQ(timer_.frame_delta, c.delta) << c.advance_ms;
    EXPECT_LT(timer_.last_tick, 200u);
  }
}

TEST(TimerGlobals, StartNotReady) {
  // The size of the structure is fixed, so adding or widening a field fails here.
  EXPECT_EQ(sizeof(CTimer), 36u);
  CTimer fresh;
  EXPECT_EQ(fresh.ready, 0);
  EXPECT_EQ(fresh.total, 0);
}

}  // namespace
