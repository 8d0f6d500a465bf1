/*
 * Reads a file in blocks of up to 64 KB into a vector, stopping before a block would pass the cap.
 */
#include "engine/data/HostFile.h"

#include <cstdio>

#include "plat/files.h"

HostFileRead read_host_file(const char* winpath, size_t max_bytes, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = plat::fopen(winpath, "rb");
  if (!f) return HostFileRead::failed;
  uint8_t buffer[65536];
  size_t n;
  bool too_large = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (out.size() + n > max_bytes) {
      too_large = true;
      break;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  // fread gives 0 both at the end and on an error, so ferror must decide before the close.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return HostFileRead::failed;
  return too_large ? HostFileRead::too_large : HostFileRead::ok;
}
