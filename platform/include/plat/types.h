// Basic types of the platform layer: the fixed-width names the game code uses for the
// values it passes to and from the platform services, and the opaque window handle.
// Owned by the platform layer; included by every service header.
#pragma once
#include <cstdint>

namespace plat {

using DWORD = uint32_t;   // always 32 bits, never `long`
using WORD = uint16_t;
using BYTE = uint8_t;
using LONG = int32_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using UINT = uint32_t;
using HANDLE = void*;    // opaque handle (threads)

// Identifiers of devices and drivers.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

struct Window;            // defined by the window layer
using HWND = Window*;

}  // namespace plat
