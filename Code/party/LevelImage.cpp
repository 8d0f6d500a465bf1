#include "party/LevelImage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "plat/files.h"

std::vector<uint8_t> level_lod_image;

void free_level_lod() { std::vector<uint8_t>().swap(level_lod_image); }

bool load_level_lod(const char* map_name) {
  free_level_lod();
  if (!map_name || !map_name[0]) return false;
  const char* dot = std::strrchr(map_name, '.');
  const std::string stem = dot ? std::string(map_name, size_t(dot - map_name)) : std::string(map_name);
  const std::string path = "levels\\" + stem + ".lod";
  if (!plat::file_exists(path.c_str())) return false;
  FILE* f = plat::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  bool fits = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (bytes.size() + n > kMaxLevelLodBytes) {
      fits = false;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || !fits) return false;
  level_lod_image = std::move(bytes);
  return true;
}
