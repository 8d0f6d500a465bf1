// DI_Mouse: one DirectInput mouse device, the pointer position it accumulates (screen pixels,
// clamped to 0..639 and 0..479, starting at 0, 0) and its button bits (bit 0 left, bit 1 right,
// bit 2 middle, bit 3 the fourth button).
//
// Owned by the asynchronous mouse, which creates it on the main thread, reads it on its mouse
// thread under the device lock and deletes it. Takes no locks of its own.
//
// Construction throws the text "Error: No mouse found" (a const char*) when no mouse is
// attached; a failed DirectInput call goes to the DirectInput result check (Errors.h), which ends
// the game. The object is then not built.
#pragma once
#include <cstdint>

#include "plat/input.h"

class DI_Mouse {
 public:
  DI_Mouse();
  virtual ~DI_Mouse();
  DI_Mouse(const DI_Mouse&) = delete;
  DI_Mouse& operator=(const DI_Mouse&) = delete;

  // Reads the device and applies the motion and buttons of a state that could be read (a lost
  // device is acquired again first). False only without a device.
  bool update_data();

  plat::DirectInput* direct_input = nullptr;
  plat::DirectInputDevice* device = nullptr;
  plat::GUID instance_guid{};
  uint8_t found = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttons = 0;

 private:
  void release();
};
