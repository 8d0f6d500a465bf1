// Set-up shared by the DirectInput keyboard and mouse: the result check, opening the first
// attached device of a type and letting it go.
#pragma once
#include "engine/system/OSVersion.h"
#include "engine/system/Shell.h"
#include "plat/input.h"

// True when the result failed. The check ends the game; should it return (the quit prompt has
// run already), the caller gives up on the device. `file` names the device's file in the report.
bool direct_input_failed(plat::HRESULT result, const char* file, int line);

// Creates DirectInput, finds the first attached device of `type` whose device-type bits meet
// `type_bits`, creates it with `format`, sets it non-exclusive foreground and acquires it. Throws
// `missing` (a const char*) when no such device is attached. False when a call failed: the owner
// keeps what was made so far, but no device when its format or level could not be set.
// Owner has the fields direct_input, device, instance_guid and found.
template <plat::DWORD type_bits, typename Owner>
bool open_direct_input_device(Owner& owner, const char* file, plat::DWORD type, const plat::DIDATAFORMAT* format,
                              const char* missing) {
  const plat::LPDIENUMDEVICESCALLBACK found_device = [](const plat::DIDEVICEINSTANCE* instance, void* ref) {
    if ((instance->dwDevType & type_bits) == 0) return plat::DIENUM_CONTINUE;
    auto* self = static_cast<Owner*>(ref);
    self->instance_guid = instance->guidInstance;
    self->found = 1;
    return plat::DIENUM_STOP;
  };
  plat::DWORD version = os_version.is_nt() ? plat::DIRECTINPUT_VERSION_0300 : plat::DIRECTINPUT_VERSION_0500;
  if (direct_input_failed(plat::DirectInputCreateA(nullptr, version, &owner.direct_input, nullptr), file, __LINE__))
    return false;
  if (direct_input_failed(owner.direct_input->EnumDevices(type, found_device, &owner, plat::DIEDFL_ATTACHEDONLY), file,
                          __LINE__))
    return false;
  if (!owner.found) throw missing;
  if (direct_input_failed(owner.direct_input->CreateDevice(owner.instance_guid, &owner.device, nullptr), file, __LINE__))
    return false;
  if (direct_input_failed(owner.device->SetDataFormat(format), file, __LINE__) ||
      direct_input_failed(
          owner.device->SetCooperativeLevel(main_window, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND), file,
          __LINE__)) {
    owner.device->Release();
    owner.device = nullptr;
    return false;
  }
  owner.device->Acquire();
  return true;
}

// Unacquires and releases the owner's device, then releases its DirectInput.
template <typename Owner>
void release_direct_input_device(Owner& owner) {
  if (owner.device) {
    owner.device->Unacquire();
    owner.device->Release();
    owner.device = nullptr;
  }
  if (owner.direct_input) {
    owner.direct_input->Release();
    owner.direct_input = nullptr;
  }
}
