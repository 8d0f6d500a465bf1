// The asynchronous mouse's cursor pictures in the icons archive: "MICON1" the arrow (its tip at
// the top-left pixel, hot spot 0, 0), "MICON2" the target (centred on pixel 14, 14, its hot spot)
// and "MICON3" the wait cursor (an hourglass). 32 x 32, palette index 0 black: the game skips
// black pixels, so the rest of the square is see-through; outlines are a dark grey, not black.
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

std::vector<NamedTexture> make_cursor_pictures();

}  // namespace datagen
