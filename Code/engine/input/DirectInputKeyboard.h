// DI_Keyboard: one DirectInput keyboard device and its immediate state (256 bytes, one per DIK_
// code, bit 7 = down).
//
// Owned by the asynchronous keyboard poller (KeyboardAsync.h), which creates it on the main
// thread, reads it on its poll thread under the keyboard lock and deletes it. Takes no locks of
// its own.
//
// Construction throws the text "Error: No keyboard found" (a const char*) when no keyboard is
// attached; a failed DirectInput call goes to the DirectInput result check (Errors.h), which ends
// the game. The object is then not built.
#pragma once
#include <cstdint>

#include "plat/input.h"

class DI_Keyboard {
 public:
  DI_Keyboard();
  virtual ~DI_Keyboard();
  DI_Keyboard(const DI_Keyboard&) = delete;
  DI_Keyboard& operator=(const DI_Keyboard&) = delete;

  // Reads the device into key_state. A lost device is acquired again and read once more; when
  // it cannot be acquired the state stays as it was. False only without a device.
  bool update_data();
  // Acquire (true) or unacquire (false); false only without a device.
  bool set_acquire(bool acquire);

  plat::DirectInput* direct_input = nullptr;
  plat::DirectInputDevice* device = nullptr;
  plat::GUID instance_guid{};
  uint8_t found = 0;
  uint8_t key_state[256] = {};

 private:
  void release();
};
