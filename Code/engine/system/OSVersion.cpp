#include "engine/system/OSVersion.h"

#include <cstring>

COSVersion os_version;

bool GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return false;
  info->dwMajorVersion = 4;
  info->dwMinorVersion = 10;
  // The 9x family keeps the version in the high word of the build number.
  info->dwBuildNumber = (4u << 24) | (10u << 16) | 1998u;
  info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return true;
}

COSVersion::COSVersion() {
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  if (GetVersionExA(&info)) flags |= kValid;
}

COSVersion::~COSVersion() { flags &= ~kValid; }
