// The rest screen's pictures of the icons archive: "restmain" (its background, 460 x 344, drawn
// at (8, 8)), the buttons "restb4" (rest and heal, 225 x 37), "restb1"-"restb3" (the waits,
// 154 x 33) and "restexit" (154 x 37); the landscapes "TERRA000"-"TERRA239" (444 x 124, drawn at
// (16, 26)), one sky over the day in six-minute steps, picture n showing hour n / 10: a gradient
// from night blue through dawn red to day blue with the sun on its arc by day and the moon by
// night, over hills lit as the sky; and the hourglass "hglas001"-"hglas119" (64 x 128), its sand
// running from the upper bulb to the lower one as the number grows.
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

constexpr int kRestLandscapeWidth = 444, kRestLandscapeHeight = 124;
constexpr int kHourglassWidth = 64, kHourglassHeight = 128;

// The landscape of picture number 0-239.
Texture8 make_rest_landscape(int number);
// The hourglass of frame 1-119.
Texture8 make_hourglass(int frame);
// Every picture of the rest screen, named.
std::vector<NamedTexture> make_rest_pictures();

}  // namespace datagen
