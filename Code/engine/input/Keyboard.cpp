/*
 * Routes each key question either to the asynchronous poller or to the system key state, deciding
 * anew on every call. With the poller, a frame runs from begin_frame through the tests to
 * end_frame, and the held section keeps the answers consistent in between.
 */
#include "engine/input/Keyboard.h"

#include "engine/input/KeyboardAsync.h"
#include "engine/system/LockSet.h"
#include "engine/system/OSVersion.h"
#include "plat/input.h"
#include "plat/keys.h"

CKeyboard::CKeyboard(CLockSet& locks) : locks_(locks) {
  use_async = false;
  if (os_version.is_nt()) use_async = false;
}

CKeyboard::~CKeyboard() {
  // Each Enter needs its own Leave, so a frame that was never ended does not leave the section
  // locked.
  while (frame_locks_ > 0) {
    locks_.keyboard.Leave();
    --frame_locks_;
  }
}

CKeyboard* keyboard_facade = nullptr;

bool keyboard_poller_in_use() { return keyboard_facade && keyboard_facade->uses_poller(); }

bool CKeyboard::uses_poller() const { return use_async && keyboard_async != nullptr; }

void CKeyboard::begin_frame() {
  if (!uses_poller()) return;
  locks_.keyboard.Enter();
  ++frame_locks_;
}

void CKeyboard::end_frame() {
  if (!uses_poller()) return;
  if (frame_locks_ > 0) {
    locks_.keyboard.Leave();
    --frame_locks_;
  }
  // Pressed events last until this point, so several tests in one frame see the same press.
  keyboard_async->clear_pressed();
}

bool CKeyboard::is_shift_down() {
  if (uses_poller())
    return keyboard_async->is_scan_code_down(plat::DIK_LSHIFT) || keyboard_async->is_scan_code_down(plat::DIK_RSHIFT);
  return plat::GetAsyncKeyState(static_cast<int>(plat::VK_SHIFT)) != 0;
}

bool CKeyboard::is_key_down(uint32_t vk) {
  if (uses_poller()) return keyboard_async->is_key_down(vk);
  return (plat::GetAsyncKeyState(static_cast<int>(vk)) & 0x8001) != 0;
}

bool CKeyboard::was_key_pressed(uint32_t vk) {
  if (uses_poller()) return keyboard_async->was_key_pressed(vk);
  return (plat::GetAsyncKeyState(static_cast<int>(vk)) & 0x0001) != 0;
}
