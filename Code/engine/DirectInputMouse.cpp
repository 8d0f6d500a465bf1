/*
 * Opens the first attached mouse DirectInput lists and turns its relative motion into a position
 * on a 640 x 480 screen. The constructor stores the GUID found by the enumeration callback,
 * creates and sets up the device, then starts the position at 0, 0. A successful update_data adds
 * one motion reading to x and y and rebuilds the button bits; release serves both the destructor
 * and a constructor that throws.
 */
#include "engine/DirectInputMouse.h"

#include <algorithm>

#include "engine/Errors.h"
#include "engine/OSVersion.h"
#include "engine/Shell.h"

namespace {

constexpr const char* kFile = "DirectInputMouse";

plat::BOOL found_mouse(const plat::DIDEVICEINSTANCE* instance, void* ref) {
  if ((instance->dwDevType & 0x2) == 0) return plat::DIENUM_CONTINUE;
  auto* self = static_cast<DI_Mouse*>(ref);
  self->instance_guid = instance->guidInstance;
  self->found = 1;
  return plat::DIENUM_STOP;
}

// True when the result failed. The check ends the game; should it return (the quit prompt has
// run already), the caller gives up on the device.
bool failed(plat::HRESULT result, int line) {
  if (result == plat::DI_OK) return false;
  CFatalException::check(result, kFile, line, 1);
  return true;
}

// A position moved by a motion of any size, kept on the screen.
int32_t moved(int32_t at, plat::LONG motion, int32_t last) {
  // The sum is made in 64 bits so that a huge motion can't overflow before the clamp: 630 moved by
  // 20 with last 639 gives 650, then 639.
  int64_t v = static_cast<int64_t>(at) + motion;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, last));
}

}  // namespace

DI_Mouse::DI_Mouse() {
  try {
    plat::DWORD version = os_version.is_nt() ? plat::DIRECTINPUT_VERSION_0300 : plat::DIRECTINPUT_VERSION_0500;
    if (failed(plat::DirectInputCreateA(nullptr, version, &direct_input, nullptr), __LINE__)) return;
    if (failed(direct_input->EnumDevices(plat::DIDEVTYPE_MOUSE, found_mouse, this, plat::DIEDFL_ATTACHEDONLY),
               __LINE__))
      return;
    if (!found) throw "Error: No mouse found";
    if (failed(direct_input->CreateDevice(instance_guid, &device, nullptr), __LINE__)) return;
    if (failed(device->SetDataFormat(&plat::c_dfDIMouse), __LINE__) ||
        failed(device->SetCooperativeLevel(main_window, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND), __LINE__)) {
      device->Release();
      device = nullptr;
      return;
    }
    device->Acquire();
    x = 0;
    y = 0;
  } catch (...) {
    release();
    throw;
  }
}

DI_Mouse::~DI_Mouse() { release(); }

void DI_Mouse::release() {
  if (device) {
    device->Unacquire();
    device->Release();
    device = nullptr;
  }
  if (direct_input) {
    direct_input->Release();
    direct_input = nullptr;
  }
}

bool DI_Mouse::update_data() {
  if (!device) return false;
  plat::DIMOUSESTATE state{};
  plat::HRESULT result = device->GetDeviceState(sizeof state, &state);
  if (result == plat::DIERR_INPUTLOST && device->Acquire() >= 0) {
    result = device->GetDeviceState(sizeof state, &state);
    failed(result, __LINE__);
  }
  // When input stays lost, position and buttons keep their last values and the call still reports
  // true.
  if (result != plat::DI_OK) return true;
  x = moved(x, state.lX, 639);
  y = moved(y, state.lY, 479);
  uint32_t bits = 0;
  // The high bit of a button byte means pressed: buttons 0 and 2 down give 1 | 4 = 5.
  for (int i = 0; i < 4; ++i)
    if (state.rgbButtons[i] & 0x80) bits |= 1u << i;
  buttons = bits;
  return true;
}
