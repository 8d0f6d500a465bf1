// CKeyboardAsync: the asynchronous keyboard poller. A thread of its own reads a DI_Keyboard every
// 33 ms into the current key state and turns keys that are down into pressed events, at most one
// per key every 200 ms; the main thread asks through the keyboard facade (Keyboard.h) and clears
// the pressed events at the end of each frame.
//
// At most one exists, reached through `keyboard_async` (null while none exists; the poll thread
// reads it, so it is set before the first resume and cleared only after the object is deleted,
// which the thread's suspension and resumption order). The start-up creates it when the facade
// uses it and resumes it; the main state change, the error boxes (Errors.cpp, when the keyboard
// facade uses the poller), activation changes, text entry and shutdown
// suspend and resume it; window destruction calls stop. All of that on the main thread.
//
// Locking: the keyboard section of the game's lock set (LockSet.h) guards the state arrays and
// the device; it is the only lock either thread takes here. The thread is suspended
// cooperatively: it parks between polls, never inside the keyboard section, and while it waits
// for the section (which the facade may hold for a whole frame) it still parks when asked to.
//
// Polling::manual builds the object without a thread: tests run poll() by hand on a manual clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "plat/thread.h"

class CLockSet;
class DI_Keyboard;

class CKeyboardAsync {
 public:
  enum class Polling { thread, manual };
  static constexpr uint32_t kPollPeriodMs = 33;
  static constexpr uint32_t kRepeatMs = 200;

  // Throws "Could not initialize asynchronos keyboard object" when the thread cannot be made or
  // the device is missing; a text thrown by the device ("Error: No keyboard found") passes
  // through unchanged. The thread starts suspended.
  explicit CKeyboardAsync(CLockSet& locks, Polling polling = Polling::thread);
  // Stops and joins the thread, then deletes the device.
  virtual ~CKeyboardAsync();
  CKeyboardAsync(const CKeyboardAsync&) = delete;
  CKeyboardAsync& operator=(const CKeyboardAsync&) = delete;

  // Under the lock: clear the state, acquire the device; then let the thread run.
  void resume();
  // Park the thread between polls; then under the lock unacquire the device.
  void suspend();
  // Sets the stop flag and sleeps 133 ms so the thread can see it and end.
  void stop();

  // One turn of the thread's loop, without its sleep: nothing until `keyboard_async` points to
  // this object; false once the stop flag is set (the thread ends); else update_keyboard_data.
  bool poll();
  void update_keyboard_data();

  // Under the lock: bit 7 of the current state / of the pressed events at the key of `vk`.
  bool is_key_down(uint32_t vk);
  bool was_key_pressed(uint32_t vk);
  bool is_scan_code_down(uint32_t code);
  // Under the lock: forget every pressed event (the facade's end of frame).
  void clear_pressed();

  // The DIK_ code of a virtual key; 255 for keys without one (a debug warning "Uknown key
  // detected!" for codes the table does not know).
  static uint8_t vk_to_scan_code(uint32_t vk);

  bool has_device() const { return keyboard_ != nullptr; }
  bool has_thread() const { return thread_ != nullptr; }

  std::atomic<uint8_t> stop_flag{0};
  uint8_t state[256] = {};
  uint8_t pressed[256] = {};
  uint32_t last_edge[256] = {};

 private:
  bool enter_lock(plat::Thread* from);
  void update_from(plat::Thread* from);

  CLockSet& locks_;
  std::unique_ptr<plat::Thread> thread_;
  DI_Keyboard* keyboard_ = nullptr;
};

extern CKeyboardAsync* keyboard_async;
