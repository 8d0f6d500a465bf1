// Monster and treasure generation: a level's spawn points become groups of monsters or treasure
// lying on the ground, its chests' random-item placeholders become items, gold or artifacts, and
// its interactive decorations get their event bytes, when the level is entered fresh; during play
// the summoned light elemental, a summoner's minion, the monsters of a rest encounter and the
// developer console's actor.
//
// Owned by the creatures. The level loaders call the spawners and the decoration bytes, the spell
// effects the elemental, the combat rules the minion, the rest screen the encounter. Every draw is
// of the runtime-compatible generator (plat::crt_rand). Main thread only.
#pragma once
#include <cstdint>

struct Actor;
struct Item;
struct SpawnPoint;

// The three variants' chances in percent (A, B, C) by group difficulty 1-4 (row 0 unused).
extern const uint8_t group_difficulty_mix[5][3];
// The actual treasure level range {lowest, highest} by requested level 1-7 (row 0 unused) and the
// map's treasure level 0-6; 7 is an artifact.
extern const uint8_t treasure_level_ranges[8][7][2];

// 1: the next actor the developer console makes is appended (set by every level load).
extern int32_t dev_actor_append;

// The monster group of a spawn point on the map row `map_row` of the map table. `count` 0 takes
// the point's own count; `hostile` non-zero marks every actor hostile to the party. A group that
// would bring the actor count to 500 or more is skipped whole.
void spawn_actors_at_point(int map_row, const SpawnPoint& point, int count, int hostile);
// The treasure of a treasure spawn point (its index the treasure level 1-7) put into the world.
void spawn_treasure_at_point(int map_row, const SpawnPoint& point);
// Replaces the random-item placeholders of the level's 20 chests.
void generate_chest_items();
// A random item of the level and item class lying at the point: the world object's index, or -1.
int spawn_random_item_at_point(int level, int item_class, int32_t x, int32_t y, int32_t z, int yaw);
// One artifact (500-528) not found yet, marked found and put into the item: 1; 0 and the item
// emptied when none is left.
int generate_random_artifact(Item* item);
// The monsters of a rest encounter (group 1-3) near the party: the group, or 0 when no spot or no
// monster of the level could act.
int spawn_rest_encounter(int map_row, int group);
// The light elemental of the caster (party member index 0-3) at mastery 1-4, living `life` game
// seconds.
void summon_light_elemental(int caster, int mastery, int32_t life);
// One more minion of the summoner `summoner` (its slot `summoner_index`).
void actor_summon_minion(Actor& summoner, int summoner_index);
// Bytes 75-199 of the map variables: the event bytes of the level's interactive decorations.
void init_interactive_decorations();
// The developer console's actor of race row n in front of the party: 1, or 0 when refused.
int debug_create_actor(int n);
