/*
 * Opens the first attached keyboard DirectInput lists and copies its key states into key_state on
 * request. The constructor works in a fixed order: interface, enumeration, device, data format,
 * cooperative level, acquire. A failed step before the acquire ends the set-up early, and
 * update_data and set_acquire answer a null device with a warning and false.
 */
#include "engine/DirectInputKeyboard.h"

#include "engine/Errors.h"
#include "engine/OSVersion.h"
#include "engine/Shell.h"

namespace {

constexpr const char* kFile = "DirectInputKeyboard";

plat::BOOL found_keyboard(const plat::DIDEVICEINSTANCE* instance, void* ref) {
  // Either of the keyboard type's two low bits.
  if ((instance->dwDevType & 0x3) == 0) return plat::DIENUM_CONTINUE;
  auto* self = static_cast<DI_Keyboard*>(ref);
  self->instance_guid = instance->guidInstance;
  self->found = 1;
  return plat::DIENUM_STOP;
}

// True when the result failed. The check ends the game; should it return (the quit prompt has
// run already), the caller gives up on the device.
bool failed(plat::HRESULT result, int line) {
  // Only DI_OK passes: a success code such as S_FALSE counts as failed here, unlike the sign test
  // on Acquire in update_data.
  if (result == plat::DI_OK) return false;
  CFatalException::check(result, kFile, line, 1);
  return true;
}

}  // namespace

DI_Keyboard::DI_Keyboard() {
  try {
    plat::DWORD version = os_version.is_nt() ? plat::DIRECTINPUT_VERSION_0300 : plat::DIRECTINPUT_VERSION_0500;
    if (failed(plat::DirectInputCreateA(nullptr, version, &direct_input, nullptr), __LINE__)) return;
    if (failed(direct_input->EnumDevices(plat::DIDEVTYPE_KEYBOARD, found_keyboard, this, plat::DIEDFL_ATTACHEDONLY),
               __LINE__))
      return;
    if (!found) throw "Error: No keyboard found";
    if (failed(direct_input->CreateDevice(instance_guid, &device, nullptr), __LINE__)) return;
    if (failed(device->SetDataFormat(&plat::c_dfDIKeyboard), __LINE__) ||
        failed(device->SetCooperativeLevel(main_window, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND), __LINE__)) {
      // The device isn't acquired yet, so a plain Release is enough; the null makes release() skip
      // it later.
      device->Release();
      device = nullptr;
      return;
    }
    device->Acquire();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the interface must be let go here
    // before the exception travels on.
    release();
    throw;
  }
}

DI_Keyboard::~DI_Keyboard() { release(); }

void DI_Keyboard::release() {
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

bool DI_Keyboard::update_data() {
  if (!device) {
    CDebugWarning::report("Invalid Device pointer, bailing out of update_data()", kFile, __LINE__);
    return false;
  }
  plat::HRESULT result = device->GetDeviceState(sizeof key_state, key_state);
  // Errors other than lost input also return true, so true says that a device exists, not that
  // key_state is fresh.
  if (result != plat::DIERR_INPUTLOST) return true;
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
