/*
 * Keeps one level's archive bytes in a global buffer, emptied before any check so that a failed
 * load never leaves the previous level's data.
 */
#include "party/LevelImage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/HostFile.h"
#include "plat/files.h"

std::vector<uint8_t> level_lod_image;

// Swapping with an empty temporary releases the memory; clear() would keep the capacity.
void free_level_lod() { std::vector<uint8_t>().swap(level_lod_image); }

bool load_level_lod(const char* map_name) {
  free_level_lod();
  if (!map_name || !map_name[0]) return false;
  const char* dot = std::strrchr(map_name, '.');
  // Cuts at the last dot: "out01.odm" gives "levels\out01.lod".
  const std::string stem = dot ? std::string(map_name, size_t(dot - map_name)) : std::string(map_name);
  const std::string path = "levels\\" + stem + ".lod";
  if (!plat::file_exists(path.c_str())) return false;
  std::vector<uint8_t> bytes;
  if (read_host_file(path.c_str(), kMaxLevelLodBytes, bytes) != HostFileRead::ok) return false;
  level_lod_image = std::move(bytes);
  return true;
}
