// Stand-ins for the pictures the game-view frame draws over the view and the interface: the 14
// party-buff icons "isn-01" to "isn-14" (their indices 1 to 63 form the colour ramp the frame
// cycles), the frames of the "spell21" and "spell27" buff animations, and the turn-based
// indicator's pictures ("turn0" to "turn4", "turnstop", "turnhour" and the frames of
// "turnstart"). Index 0 of every other texture palette is the transparent colour.
#pragma once
#include <vector>

#include "datagen/frame_tables.h"
#include "datagen/texture.h"

namespace datagen {

// The texture entries of the icons archive.
std::vector<NamedEntry> make_game_frame_art();
// The icon frame table's rows of the buff animations and the turn-based indicator.
std::vector<IconFrameRow> game_frame_icon_frames();

}  // namespace datagen
