/*
 * Turns the relative motion that DirectInput reports into an absolute pointer position and packs
 * the button bytes into one bit mask. Position and buttons change together, and only after a
 * successful read.
 */
#include "engine/input/DirectInputMouse.h"

#include <algorithm>

#include "engine/input/DirectInputDevice.h"

namespace {

constexpr const char* kFile = "DirectInputMouse";

bool failed(plat::HRESULT result, int line) { return direct_input_failed(result, kFile, line); }

// A position moved by a motion of any size, kept on the screen.
int32_t moved(int32_t at, plat::LONG motion, int32_t last) {
  // The sum is made in 64 bits so that a large motion cannot overflow before the clamp: 630 moved
  // by 20 with last 639 gives 639.
  int64_t v = static_cast<int64_t>(at) + motion;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, last));
}

}  // namespace

DI_Mouse::DI_Mouse() {
  try {
    if (!open_direct_input_device<0x2>(*this, kFile, plat::DIDEVTYPE_MOUSE, &plat::c_dfDIMouse, "Error: No mouse found"))
      return;
    x = 0;
    y = 0;
  } catch (...) {
    release();
    throw;
  }
}

DI_Mouse::~DI_Mouse() { release(); }

void DI_Mouse::release() { release_direct_input_device(*this); }

bool DI_Mouse::update_data() {
  if (!device) return false;
  plat::DIMOUSESTATE state{};
  plat::HRESULT result = device->GetDeviceState(sizeof state, &state);
  if (result == plat::DIERR_INPUTLOST && device->Acquire() >= 0) {
    result = device->GetDeviceState(sizeof state, &state);
    failed(result, __LINE__);
  }
  // After a failed read, state is still zeroed; applying it would release every held button.
  if (result != plat::DI_OK) return true;
  x = moved(x, state.lX, 639);
  y = moved(y, state.lY, 479);
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    if (state.rgbButtons[i] & 0x80) bits |= 1u << i;
  buttons = bits;
  return true;
}
