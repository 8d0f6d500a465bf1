// The system's memory figures, in the shape of the Windows memory status (32-bit values; byte
// counts above 4 GB read 0xFFFFFFFF). Owned by the platform core; the memory manager's dump
// prints them.
#pragma once
#include "plat/types.h"

namespace plat {

struct MEMORYSTATUS {
  DWORD dwLength = sizeof(MEMORYSTATUS);
  DWORD dwMemoryLoad = 0;     // percent of physical memory in use
  DWORD dwTotalPhys = 0;
  DWORD dwAvailPhys = 0;
  DWORD dwTotalPageFile = 0;  // the commit limit
  DWORD dwAvailPageFile = 0;  // what of it is not committed
  DWORD dwTotalVirtual = 0;   // the address space of a 32-bit process (2 GB less 128 KB)
  DWORD dwAvailVirtual = 0;   // that less what this process has mapped
};

// Fills `status` (its dwLength stays as the caller set it); figures the system does not report
// read 0.
void GlobalMemoryStatus(MEMORYSTATUS* status);

}  // namespace plat
