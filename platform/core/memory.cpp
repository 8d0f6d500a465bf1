#include "plat/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

DWORD clamp32(uint64_t value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value); }

// Reads "Key:   1234 kB" lines of a /proc file; the value in bytes, 0 when the key is missing.
uint64_t proc_value(const char* path, const char* key) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  char line[256];
  const size_t key_length = std::strlen(key);
  uint64_t result = 0;
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, key, key_length) == 0 && line[key_length] == ':') {
      unsigned long long value = 0;
      if (std::sscanf(line + key_length + 1, "%llu", &value) == 1) result = value * 1024ull;
      break;
    }
  }
  std::fclose(file);
  return result;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  const uint64_t total = proc_value("/proc/meminfo", "MemTotal");
  const uint64_t avail = proc_value("/proc/meminfo", "MemAvailable");
  const uint64_t commit_limit = proc_value("/proc/meminfo", "CommitLimit");
  const uint64_t committed = proc_value("/proc/meminfo", "Committed_AS");
  const uint64_t used_virtual = proc_value("/proc/self/status", "VmSize");
  status->dwMemoryLoad = total ? static_cast<DWORD>(100 - std::min<uint64_t>(avail, total) * 100 / total) : 0;
  status->dwTotalPhys = clamp32(total);
  status->dwAvailPhys = clamp32(avail);
  status->dwTotalPageFile = clamp32(commit_limit);
  status->dwAvailPageFile = clamp32(commit_limit > committed ? commit_limit - committed : 0);
  // The address space of a 32-bit process: 2 GB less the 64 KB guard areas at both ends.
  constexpr DWORD kUserSpace = 0x7FFE0000u;
  status->dwTotalVirtual = kUserSpace;
  status->dwAvailVirtual = used_virtual < kUserSpace ? static_cast<DWORD>(kUserSpace - used_virtual) : 0;
}

}  // namespace plat
