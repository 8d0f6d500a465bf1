// The level's own archive image: the file "levels\<map name without extension>.lod", read whole
// into memory each time a map is entered and freed when it is left. A level without such a file
// has an empty image. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of the current level's own archive (empty when it has none).
extern std::vector<uint8_t> level_lod_image;

// Frees the current level's image.
void free_level_lod();
// Reads the image of the level `map_name` (e.g. "out01.odm"), after freeing the old one. A missing
// file leaves the image empty; so does one larger than kMaxLevelLodBytes (outside input: the whole
// file is not taken on trust). True when an image was read.
bool load_level_lod(const char* map_name);
constexpr size_t kMaxLevelLodBytes = size_t{64} << 20;
