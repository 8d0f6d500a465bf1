// The level loaders of the game loop until the saved games exist: the shipped maps' archive
// ("data\games.lod"), the indoor level load and the entry into an outdoor map, each with the
// party placed at the pending start point (EventWorld.h).
//
// Owned by the shell. Main thread only.
#pragma once
#include <cstdint>

// Opens "data\games.lod" (once) and hands it to the level loaders as their games archive; the
// shell's outdoor entry becomes the outdoor level loader when none is registered.
void open_shipped_maps();
// Loads the indoor level named by current_map_name (a failure ends the program with the level
// loader's message) and starts the map's music. Unless the game was loaded, the party's position,
// facing, pitch, fall height and vertical speed start at 0 and the party goes to the pending start
// point (place_party_at_start with pending_start_kind, then the pending move).
void load_indoor(bool from_saved_game);

// Enters the outdoor map named by current_map_name (map_kind outdoor); unless the game was
// loaded, the party goes to the pending start point.
void load_outdoor(bool from_saved_game, int keep_span_buffers);
