// The UI action queue: posting up to 40, popping, the cut to the head, the next-pass queue and
// the delayed and pending slots at the end of a drain.
#include <gtest/gtest.h>

#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"

namespace {

// The two queues and the delayed and pending slots are globals, so the fixture clears them before
// and after each test to keep one test's leftovers out of the next. Tests of the queue's own rules
// work on a local UiActionQueue. Tests of the end of a drain fill the globals, call
// finish_ui_action_drain with a number of ticks, and then read what was posted through drain().
class ActionQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    ui_action_queue.clear();
    ui_action_queue_next.clear();
    delayed_ui_action = {};
    pending_ui_action = {};
  }
  // Pops until the queue reports empty, so reading the posts also removes them. Tests rely on that
  // to free the main queue between two calls of finish_ui_action_drain; the next-pass queue is not
  // touched.
  static std::vector<UiAction> drain() {
    std::vector<UiAction> out;
    UiAction a;
    while (ui_action_queue.pop(a.id, a.param1, a.param2)) out.push_back(a);
    return out;
  }
};

TEST_F(ActionQueueTest, FortyFirstPostLeavesTheQueueUnchanged) {
  UiActionQueue q;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(q.push(100 + i, i, 0));
  EXPECT_TRUE(q.full());
  EXPECT_FALSE(q.push(999, 1, 2));
  EXPECT_EQ(q.count, 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(q.entries[i].id, 100 + i);
  int32_t id = 0, p1 = 0, p2 = 0;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(q.pop(id, p1, p2));
    EXPECT_EQ(id, 100 + i);
    EXPECT_EQ(p1, i);
  }
  EXPECT_TRUE(q.empty());
}

TEST_F(ActionQueueTest, PopOfAnEmptyQueueLeavesTheOutputs) {
  UiActionQueue q;
  // Distinct non-zero values, so that a failed pop that zeroed or swapped its outputs would show.
  int32_t id = 7, p1 = 8, p2 = 9;
  EXPECT_FALSE(q.pop(id, p1, p2));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(p1, 8);
  EXPECT_EQ(p2, 9);
}

TEST_F(ActionQueueTest, PopTakesTheOldestAndShiftsTheRest) {
  UiActionQueue q;
  q.push(10, 1, 2);
  q.push(20, 3, 4);
  q.push(30, 5, 6);
  int32_t id, p1, p2;
  ASSERT_TRUE(q.pop(id, p1, p2));
  EXPECT_EQ(id, 10);
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(p2, 2);
  EXPECT_EQ(q.count, 2);
  // The head stays at index 0: the remaining entries move down rather than a read position moving
  // up.
  EXPECT_EQ(q.entries[0].id, 20);
  EXPECT_EQ(q.entries[1].id, 30);
}

TEST_F(ActionQueueTest, CutKeepsTheHeadOnlyWithANonZeroSecondParameter) {
  struct Case {
    std::vector<UiAction> queued;
    int kept;
  };
  // The last row shows that the test is for non-zero, not positive: a second parameter of -1 keeps
  // the head.
  const Case cases[] = {
      {{}, 0},
      {{{142, 5, 0}}, 0},                      // a cast for the first character (caster 0) is dropped
      {{{142, 5, 1}}, 1},
      {{{142, 5, 3}, {113, 0, 0}, {10, 0, 0}}, 1},
      {{{113, 0, 0}, {142, 5, 3}}, 0},          // only the head counts
      {{{146, 9, -1}, {113, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    UiActionQueue q;
    for (const UiAction& a : c.queued) q.push(a.id, a.param1, a.param2);
    q.cut();
    ASSERT_EQ(q.count, c.kept) << c.queued.size();
    if (c.kept) {
      EXPECT_EQ(q.entries[0].id, c.queued[0].id);
    }
    // Posts made afterwards go behind the kept head.
    q.push(500, 0, 0);
    EXPECT_EQ(q.entries[q.count - 1].id, 500);
  }
}

TEST_F(ActionQueueTest, NextPassQueueRunsAfterTheMainQueue) {
  ui_action_queue_next.push(ACTION_CAST_SPELL, 12, 2);
  ui_action_queue_next.push(ACTION_MINIMAP_ZOOM_IN, 0, 0);
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  EXPECT_EQ(drain().size(), 1u);  // the dispatcher empties the main queue first
  // With no delayed or pending action set, this call only moves the next-pass entries, in order
  // and with their parameters.
  finish_ui_action_drain(4);
  EXPECT_TRUE(ui_action_queue_next.empty());
  const auto moved = drain();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].id, ACTION_CAST_SPELL);
  EXPECT_EQ(moved[0].param1, 12);
  EXPECT_EQ(moved[0].param2, 2);
  EXPECT_EQ(moved[1].id, ACTION_MINIMAP_ZOOM_IN);
  // The next-pass queue has the same 40-entry limit.
  for (int i = 0; i < 40; ++i) ui_action_queue_next.push(1, i, 0);
  EXPECT_FALSE(ui_action_queue_next.push(2, 0, 0));
}

TEST_F(ActionQueueTest, PendingActionIsPostedAtTheEndOfTheDrainAndDelaysTheCountdown) {
  set_delayed_ui_action(ACTION_ESCAPE, 0, 256);
  set_pending_ui_action(ACTION_OPEN_TOWN_PORTAL_BOOK, 5017);
  ui_action_queue_next.push(ACTION_CAST_SCROLL, 3, 1);
  // The next-pass entry is posted before the pending one, though it was set last. The 32 ticks are
  // not subtracted here, otherwise the countdown would read 224.
  finish_ui_action_drain(32);
  auto posted = drain();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].id, ACTION_CAST_SCROLL);
  EXPECT_EQ(posted[1].id, ACTION_OPEN_TOWN_PORTAL_BOOK);
  EXPECT_EQ(posted[1].param1, 5017);
  EXPECT_EQ(posted[1].param2, 0);
  EXPECT_EQ(pending_ui_action.id, 0);
  EXPECT_EQ(delayed_ui_action.countdown, 256);  // not counted in a frame that posted the pending one
}

TEST_F(ActionQueueTest, DelayedActionCountsDownInGameTicks) {
  // 65 - 32 = 33, then 33 - 32 = 1, and the last single tick reaches 0 and posts. An id of 0
  // afterwards marks the slot as free.
  set_delayed_ui_action(ACTION_ESCAPE, 1, 65);
  finish_ui_action_drain(32);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(delayed_ui_action.countdown, 33);
  finish_ui_action_drain(32);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(delayed_ui_action.countdown, 1);
  finish_ui_action_drain(1);
  const auto posted = drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, ACTION_ESCAPE);
  EXPECT_EQ(posted[0].param1, 1);
  EXPECT_EQ(delayed_ui_action.id, 0);
}

TEST_F(ActionQueueTest, ASlotWhoseQueueIsFullWaitsForTheNextDrain) {
  set_pending_ui_action(ACTION_OPEN_TOWN_PORTAL_BOOK, 3);
  for (int i = 0; i < 40; ++i) ui_action_queue_next.push(ACTION_ATTACK, 0, 0);
  // The 40 moved entries fill the main queue first, so the pending action finds no room and must
  // keep its slot instead of being lost.
  finish_ui_action_drain(1);
  EXPECT_EQ(ui_action_queue.count, 40);
  EXPECT_EQ(pending_ui_action.id, ACTION_OPEN_TOWN_PORTAL_BOOK);
  drain();
  finish_ui_action_drain(1);
  const auto posted = drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, ACTION_OPEN_TOWN_PORTAL_BOOK);
}

TEST_F(ActionQueueTest, DispatchedRange) {
  // Both ends of the range are inclusive: 5 and 425 are dispatched, their outer neighbours 4 and
  // 426 are not.
  for (auto [id, dispatched] : {std::pair{4, false}, {5, true}, {113, true}, {425, true}, {426, false}, {-1, false}})
    EXPECT_EQ(is_dispatched_action(id), dispatched) << id;
}

}  // namespace
