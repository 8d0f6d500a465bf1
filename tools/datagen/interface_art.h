// Stand-ins for every picture of the game screen's interface, drawn by code in one style: the
// three skins' frame pictures (top, left, right and bottom borders, the status-line band) with the
// buttons, portrait places and counters painted where the game screen's buttons lie; the skins'
// textures (minimap frame and mask, compass strip, initiative gems, hireling arrows, zoom and
// bottom buttons in their pressed look, selection ring, panel tabs, close button, portrait and
// inventory frames, the popup tile with its corners, edges and end cap); the skin-independent
// pictures (compass directions, character bars, monster health bar, dialog buttons, book markers,
// the game menu's background "options" and its six lit plates)
// and the frames of the wizard-eye and torch animations. Index 0 of every texture palette is the
// transparent colour.
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

// The entries of the icons archive: textures as texture entries, the border pictures as PCX files
// ("ib-t-A.pcx" ...). Names are the ones the interface loads.
std::vector<NamedEntry> make_interface_art();

}  // namespace datagen
