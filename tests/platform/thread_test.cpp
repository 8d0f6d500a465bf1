/*
 * Checks the thread wrapper, the recursive critical section and the thread priority calls.
 * Suspension is cooperative: a worker parks when it reaches its own checkpoint, so a loop that is
 * to be suspended has to call it regularly.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "plat/thread.h"

using namespace plat;

namespace {

TEST(Thread, SuspendParksAtCheckpointAndResumeReleases) {
  std::atomic<int> count{0};
  Thread thread;
  ASSERT_TRUE(thread.start([&](Thread& self) {
    while (!self.stop_requested()) {
      self.checkpoint();
      ++count;
    }
  }));
  EXPECT_FALSE(thread.start([](Thread&) {}));  // already running
  while (count.load() < 10) std::this_thread::yield();
  thread.suspend();
  thread.suspend();  // counted, like Windows
  // Suspend returns once the worker is parked, so the count is stable from here on.
  int parked = count.load();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(count.load(), parked);
  thread.resume();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(count.load(), parked);  // still one suspension
  thread.resume();
  while (count.load() < parked + 10) std::this_thread::yield();
  thread.suspend();
  thread.request_stop();  // releases the parked thread
  thread.join();
  EXPECT_FALSE(thread.running());
}

TEST(Thread, SuspendReturnsForAFinishedThread) {
  Thread thread;
  ASSERT_TRUE(thread.start([](Thread&) {}));
  // A finished thread never reaches a checkpoint, so waiting for one here would hang.
  thread.suspend();
  thread.resume();
  thread.join();
  EXPECT_FALSE(thread.running());
}

TEST(Thread, CriticalSectionIsRecursive) {
  CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  std::atomic<bool> other{true};
  // A separate thread is needed, since the owner would simply enter again. Two Leave calls must
  // follow the two entries before others get in.
  std::thread([&] { other = cs.TryEnter(); }).join();
  EXPECT_FALSE(other.load());
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    ScopedLock lock(cs);
    other = true;
  }).join();
  EXPECT_TRUE(other.load());
}

TEST(Thread, PrioritiesAreAccepted) {
  HANDLE self = GetCurrentThread();
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
  // Puts the priority back, because later tests may run on this same thread.
  EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));
}

}  // namespace
