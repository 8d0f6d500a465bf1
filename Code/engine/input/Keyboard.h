// CKeyboard: the keyboard facade through which the game asks whether a key is down and whether
// it was pressed since it last asked.
//
// Owned by CGame (Game.h), created and deleted with it. Called on the main thread by the
// interface's key actions (begin_frame, the tests, end_frame), the game object's update, the
// key bindings and the shell.
//
// It answers from the system's asynchronous key state (plat/keys.h GetAsyncKeyState: bit 15 down
// now, bit 0 pressed since the last query, which the query clears) unless `use_async` is set and
// the asynchronous poller exists (KeyboardAsync.h). The constructor turns `use_async` off, on
// every platform, and nothing in the game turns it on; tests and experiments may set it.
#pragma once
#include <cstdint>

class CLockSet;

class CKeyboard {
 public:
  explicit CKeyboard(CLockSet& locks);
  virtual ~CKeyboard();
  CKeyboard(const CKeyboard&) = delete;
  CKeyboard& operator=(const CKeyboard&) = delete;

  // With the poller: hold the keyboard lock for the frame's key tests.
  void begin_frame();
  // With the poller: leave the lock taken by begin_frame, then forget every pressed event.
  void end_frame();

  bool is_shift_down();
  // Down now, or pressed since the last query (the system state's bit 15 or bit 0).
  bool is_key_down(uint32_t vk);
  // Pressed since the last query.
  bool was_key_pressed(uint32_t vk);

  // True while the poller is in use (the switch is on and the poller exists).
  bool uses_poller() const;

  bool use_async = false;

 private:
  CLockSet& locks_;
  int frame_locks_ = 0;  // begin_frame entries not yet left
};

// The facade the game object made (null while none exists): the engine and the interface reach
// the keyboard through it.
extern CKeyboard* keyboard_facade;
// True while the facade exists and uses the asynchronous poller.
bool keyboard_poller_in_use();
