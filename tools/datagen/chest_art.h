// The chest screen's pictures "chest00"-"chest07", one per chest kind: the open chest seen from
// above (460 x 344, drawn at (8, 8)) with its 9 x 9 grid of 32-pixel cells where the game lays
// the items out (cell 0 at (34, 26) for kinds 0, 3, 4, 5 and 7, at (10, 22) for kinds 1, 2 and 6).
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

std::vector<NamedTexture> make_chest_pictures();

}  // namespace datagen
