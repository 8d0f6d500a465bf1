// The level loaders of the game loop until the saved games exist: the shipped maps' archive
// ("data\games.lod"), the indoor level load with the party placed in it, and the entry into an
// outdoor map with the party at its "Party Start".
//
// Owned by the shell. Main thread only.
#pragma once
#include <cstdint>

// Opens "data\games.lod" (once) and hands it to the level loaders as their games archive; the
// shell's outdoor entry becomes the outdoor level loader when none is registered.
void open_shipped_maps();
// Loads the indoor level named by current_map_name (a failure ends the program with the level
// loader's message), places the party in it when it stands outside every sector, and starts the
// map's music.
void load_indoor(bool from_saved_game);

// The start position used when the party stands outside every sector of the loaded indoor level:
// the middle of the first sector's box, on its lowest point, facing east. False when the level
// has no sector.
bool place_party_at_level_start();

// Enters the outdoor map named by current_map_name (map_kind outdoor); a new game's party goes to
// the map's "Party Start".
void load_outdoor(bool from_saved_game, int keep_span_buffers);
// The party at the map's first "Party Start" decoration, facing its yaw (or its direction in
// degrees when the yaw is 0). False when the map has none.
bool place_party_at_outdoor_start();
