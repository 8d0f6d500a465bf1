// The level loaders the game loop reaches through game_hooks: the shipped maps' archive
// ("data\games.lod"), the indoor level load with the party placed in it, and, while no
// party-creation screen exists, a new game that starts at once with the default party.
//
// Owned by the 3D world. register_level_loaders fills only the seams that are still empty, so a
// component built later (the save code's loaders, the party-creation screen) takes precedence
// when it registers first. Main thread only.
#pragma once
#include <cstdint>

// Fills the empty seams of game_hooks named above.
void register_level_loaders();

// The start position used when the party stands outside every sector of the loaded indoor level:
// the middle of the first sector's box, on its lowest point, facing east. False when the level
// has no sector.
bool place_party_at_level_start();
