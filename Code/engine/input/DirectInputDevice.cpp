/*
 * Turns a DirectInput result into a failure flag, reporting anything but DI_OK.
 */
#include "engine/input/DirectInputDevice.h"

#include "engine/system/Errors.h"

bool direct_input_failed(plat::HRESULT result, const char* file, int line) {
  if (result == plat::DI_OK) return false;
  CFatalException::check(result, file, line, 1);
  return true;
}
