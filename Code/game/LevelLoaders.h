// The level loaders of the game loop until the saved games exist: the shipped maps' archive
// ("data\games.lod") and the indoor level load with the party placed in it.
//
// Owned by the shell. Main thread only.
#pragma once
#include <cstdint>

// Opens "data\games.lod" (once) and hands it to the indoor level as its games archive.
void open_shipped_maps();
// Loads the indoor level named by current_map_name (a failure ends the program with the level
// loader's message), places the party in it when it stands outside every sector, and starts the
// map's music.
void load_indoor(bool from_saved_game);

// The start position used when the party stands outside every sector of the loaded indoor level:
// the middle of the first sector's box, on its lowest point, facing east. False when the level
// has no sector.
bool place_party_at_level_start();
