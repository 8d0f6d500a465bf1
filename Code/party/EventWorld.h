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

// ---- chests, actors, summoned monsters and spells cast from a point ----

// Chest 0-19: its flag word gets the bits set (on) or cleared; other numbers do nothing.
void set_chest_flags(int chest, uint32_t bits, int on);
// An actor within the count: set ORs the bits in; clear removes them, and clearing the hidden bit
// (0x10000) from an actor in AI state 19 puts it back in state 0.
void set_actor_flags(int32_t actor, uint32_t bits, int on);
// Group 0 does nothing. Every actor of the group: set ORs the bits in, and setting the hidden bit
// also puts it in AI state 19 with the animation of that state; clear removes them, and clearing
// the hidden bit puts every such actor not dying, dead or removed back in state 0.
void set_actor_group_flags(int32_t group, uint32_t bits, int on);
// The first actor whose NPC id is `npc` (set_actor_item_by_npc), or the actor with that index
// (set_actor_item): give stores the item id in the carried-item field when empty, else in the
// first empty of its first two item slots, else nothing; take clears the carried item when it
// holds the id, else empties the first of the two slots that holds it.
void set_actor_item_by_npc(int32_t npc, int32_t item, int give);
void set_actor_item(int32_t actor, int32_t item, int give);
// `count` monsters of variant 0-2 of monster kind `kind` at the point (radius 32) with the group
// value; a map the statistics do not list summons nothing. The new actors face the party and show
// the placed-monster name `name_number` (0 keeps the monster's name).
void summon_monsters(int variant, int kind, int count, int32_t x, int32_t y, int32_t z, int32_t group,
                     int32_t name_number);
// A spell cast by the world from a point towards another (a zero point: the party's eyes): the
// missiles and fans of the missile spells, or a party buff with its portrait glow; its sound at
// the from-point. Mastery byte 0-3 (others count as 0); spells the world cannot cast do nothing.
void event_cast_spell(int spell, int mastery, int skill, int32_t from_x, int32_t from_y, int32_t from_z,
                      int32_t to_x, int32_t to_y, int32_t to_z);
