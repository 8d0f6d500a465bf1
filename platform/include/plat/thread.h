// Threads and critical sections. Owned by the platform core; the asynchronous mouse and keyboard
// objects use them.
//
// Suspension is cooperative: the thread body calls checkpoint() in its loop; while the thread is
// suspended checkpoint() blocks. suspend() returns once the thread is parked in checkpoint() or
// has finished, so the caller knows the body is not between checkpoints. Suspensions count, as on
// Windows: n suspend() calls need n resume() calls. A stop request releases a parked thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include "plat/types.h"

namespace plat {

// Recursive, like the Windows critical section.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~ScopedLock() { cs_.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& cs_;
};

class Thread {
 public:
  Thread() = default;
  ~Thread();  // requests a stop, releases a suspension and joins
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the body on a new thread; false when this object already runs one.
  bool start(std::function<void(Thread&)> body);
  void suspend();
  void resume();
  void checkpoint();  // called by the body: blocks while suspended (and no stop is requested)
  void request_stop();
  bool stop_requested() const { return stop_.load(); }
  void join();
  bool running() const { return running_.load(); }  // started and not yet finished

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int suspend_count_ = 0;
  bool parked_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};

// Windows-like priorities: accepted and remembered per thread, no effect on scheduling.
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
HANDLE GetCurrentThread();
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);

}  // namespace plat
