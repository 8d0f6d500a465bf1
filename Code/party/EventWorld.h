// The event commands' actions on the world: facet textures and attribute bits by facet group,
// decorations by group, the indoor lights, the doors' states, the map change with its start
// point, the party's placement at a start point and the move to "dqx.blv".
//
// Owned by the event code. The interpreter calls them for its commands; the level loaders call
// place_party_at_start with the pending start kind after a level load; the item-use code calls
// enter_dqx_map. Each works on the current level's records (indoor level or outdoor map) and sets
// the party's world-changed flag where the renderers must rebuild their lists. Main thread only.
#pragma once
#include <cstdint>

// The start point of the next level load (0 "Party Start", 1 "North Start", 2 "South Start",
// 3 "East Start", 4 "West Start"); the level load places the party there and clears it.
extern int32_t pending_start_kind;

// Group 0 does nothing. The texture (the archive's placeholder "pending" for an unknown name)
// becomes the bitmap of every facet of the group; an animated facet takes the animation of that
// name, or, for a name the frame table does not know, the plain texture (no longer animated).
void set_facet_texture(int32_t group, const char* name);
// Every decoration of the group: a given name other than "0" changes its kind (unknown: kind 0)
// and loads that kind's sprites; visible clears the hidden flag, else sets it.
void set_decoration_state(int32_t group, int visible, const char* kind_name);
// Indoors only, for a light of the level: on clears its off bit, off sets it.
void set_light_state(int32_t light, int on);
// Group 0 does nothing; every facet of the group gets the bits set (on) or cleared.
void set_facet_flags(int32_t group, uint32_t bits, int on);
// Action 0 towards the rest state 0, 1 towards 2, 2 toggles a door at rest. An id no door of the
// level has ends the program ("Unable to find Door ID: %i!"); a level without doors does nothing.
void set_door_state(int door_id, int action);
// Stops every sound, saves the running game (autosave, map state written) when the map is another
// one, then asks the game loop for the change to `map_name` with the start point `start_kind`; the
// loop's level change shows the loading screen in the kind set before.
void request_map_change(const char* map_name, int start_kind);
// Puts the party at the first decoration of the start kind's name, then applies the pending move
// (teleport_target) over it and clears it. An unknown kind, or a name the decoration list lacks,
// changes nothing (the pending move stays pending).
void place_party_at_start(int kind);
// The move to "dqx.blv": 0 when already there; else the pending move is cleared, the loading
// screen will be the full picture, the change is requested and 1 (the caller, the item-use code
// of the interface, then returns the interface to the game view, state 0).
int enter_dqx_map();
