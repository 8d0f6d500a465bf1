// The system-version object. Owned by the shell; built before the entry runs and read by the
// display, DirectDraw, DirectInput and gamma code, which test dwPlatformId against
// VER_PLATFORM_WIN32_NT to choose their Windows NT or Windows 9x paths.
//
// This system reports the Windows 98 family (VER_PLATFORM_WIN32_WINDOWS, version 4.10).
#pragma once
#include <cstdint>

constexpr uint32_t VER_PLATFORM_WIN32s = 0;
constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

class COSVersion {
 public:
  static constexpr uint32_t kValid = 0x1;

  COSVersion();
  virtual ~COSVersion();

  bool valid() const { return (flags & kValid) != 0; }
  bool is_nt() const { return info.dwPlatformId == VER_PLATFORM_WIN32_NT; }

  OSVERSIONINFOA info;
  uint32_t flags = 0;
};

// Fills the record (its size field must be 148); true on success.
bool GetVersionExA(OSVERSIONINFOA* info);

extern COSVersion os_version;
