// Textures of the indoor level's special facets: a cloudy sky ("sky01", drawn on sky facets) and a
// glowing lava ("lava01", drawn on fluid facets), each 128 x 128 with its three smaller levels and
// its own palette ("pal106", "pal107"), for the bitmaps archive.
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

Texture8 make_sky_texture();
Texture8 make_lava_texture();
// The two textures and their palettes as entries of the bitmaps archive.
std::vector<NamedEntry> make_indoor_textures();

}  // namespace datagen
