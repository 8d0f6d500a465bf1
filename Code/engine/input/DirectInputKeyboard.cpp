/*
 * Opens one keyboard through the shared DirectInput helpers and copies its key bytes into
 * key_state on request. Only a lost device leads to a second read, and only that second read goes
 * to the result check.
 */
#include "engine/input/DirectInputKeyboard.h"

#include "engine/input/DirectInputDevice.h"
#include "engine/system/Errors.h"

namespace {

constexpr const char* kFile = "DirectInputKeyboard";

bool failed(plat::HRESULT result, int line) { return direct_input_failed(result, kFile, line); }

}  // namespace

DI_Keyboard::DI_Keyboard() {
  try {
    // Either of the keyboard type's two low bits.
    open_direct_input_device<0x3>(*this, kFile, plat::DIDEVTYPE_KEYBOARD, &plat::c_dfDIKeyboard,
                                  "Error: No keyboard found");
  } catch (...) {
    // A constructor that throws gets no destructor call, so a partly opened device has to be
    // released here before the exception goes on.
    release();
    throw;
  }
}

DI_Keyboard::~DI_Keyboard() { release(); }

void DI_Keyboard::release() { release_direct_input_device(*this); }

bool DI_Keyboard::update_data() {
  if (!device) {
    CDebugWarning::report("Invalid Device pointer, bailing out of update_data()", kFile, __LINE__);
    return false;
  }
  plat::HRESULT result = device->GetDeviceState(sizeof key_state, key_state);
  if (result != plat::DIERR_INPUTLOST) return true;
  // A negative HRESULT means the device could not be taken back; key_state is left alone.
  if (device->Acquire() < 0) return true;
  failed(device->GetDeviceState(sizeof key_state, key_state), __LINE__);
  return true;
}

bool DI_Keyboard::set_acquire(bool acquire) {
  if (!device) {
    CDebugWarning::report("Invalid Device pointer, bailing out of set_acquire()", kFile, __LINE__);
    return false;
  }
  if (acquire)
    device->Acquire();
  else
    device->Unacquire();
  return true;
}
