/*
 * Runs one body at a time on a std::thread and lets another thread pause it cooperatively.
 * suspend() raises a count and waits until the body parks itself in checkpoint(); resume() lowers
 * the count, and a stop request also releases a parked body. Count, parked flag and wakeups all go
 * through one mutex.
 */
#include "plat/thread.h"

namespace plat {

Thread::~Thread() {
  // Must come before join(): a body parked in checkpoint() would otherwise never return.
  request_stop();
  join();
}

bool Thread::start(std::function<void(Thread&)> body) {
  if (!body || running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // a finished earlier body
  stop_.store(false);
  {
    std::lock_guard lock(mutex_);
    parked_ = false;
  }
  running_.store(true);
  thread_ = std::thread([this, body = std::move(body)] {
    body(*this);
    std::lock_guard lock(mutex_);
    // Cleared under the mutex so that a suspend() about to wait cannot miss the wakeup.
    running_.store(false);
    cv_.notify_all();
  });
  return true;
}

void Thread::suspend() {
  std::unique_lock lock(mutex_);
  ++suspend_count_;
  // From the body itself: it parks at its next checkpoint.
  if (thread_.get_id() == std::this_thread::get_id()) return;
  cv_.wait(lock, [&] { return parked_ || !running_.load() || suspend_count_ == 0; });
}

void Thread::resume() {
  std::lock_guard lock(mutex_);
  if (suspend_count_ > 0) --suspend_count_;
  cv_.notify_all();
}

void Thread::checkpoint() {
  std::unique_lock lock(mutex_);
  if (suspend_count_ == 0 || stop_.load()) return;
  parked_ = true;
  cv_.notify_all();
  // A new suspend() that arrives before this wakes keeps the body parked, because the count is
  // tested again.
  cv_.wait(lock, [&] { return suspend_count_ == 0 || stop_.load(); });
  parked_ = false;
}

void Thread::request_stop() {
  std::lock_guard lock(mutex_);
  stop_.store(true);
  cv_.notify_all();
}

void Thread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

namespace {
thread_local int thread_priority = THREAD_PRIORITY_NORMAL;
thread_local char thread_marker;
}  // namespace

// The address of a per-thread byte is the handle, so it matches only on the thread that asked for
// it.
HANDLE GetCurrentThread() { return &thread_marker; }

int GetThreadPriority(HANDLE thread) {
  return thread == &thread_marker ? thread_priority : THREAD_PRIORITY_NORMAL;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread == &thread_marker) thread_priority = priority;
  return 1;
}

}  // namespace plat
