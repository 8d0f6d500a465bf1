// The arena "d05.blv": one walled hall whose floor lies under the arena's 20 monster places and
// the party's spot, entered through the arena's gate on the town's west street ("out01", event 94)
// and left through a door in its south wall. The arena master stands behind the south wall's
// middle section: touching or clicking it (or the event-trigger key before it) calls him to talk
// (event 2, "talk_to_npc"); he is a named NPC of the NPC table with the arena topic (399). No
// actor stands in the arena: the monsters a fight calls are the only ones, so that the fight is
// won when all of them are down.
#pragma once
#include <cstdint>

#include "datagen/blv.h"

namespace datagen {

// The hall: x kArenaX0..kArenaX1, y kArenaY0..kArenaY1, floor at 0, ceiling at kArenaHeight.
constexpr int32_t kArenaX0 = 768, kArenaX1 = 6912, kArenaY0 = 2816, kArenaY1 = 9984, kArenaHeight = 1024;
// Where the gate puts the party: before the master's stand, facing it (south).
constexpr int32_t kArenaEntryX = 3849, kArenaEntryY = 3072, kArenaEntryYaw = 1536;
// The south wall's sections: the way out (event 1) and the master's stand (event 2).
constexpr int32_t kArenaExitX0 = 1792, kArenaExitX1 = 2816, kArenaStandX0 = 3328, kArenaStandX1 = 4352;
// The arena master's record in the NPC table.
constexpr int kArenaMasterNpc = 30;

BlvLevel make_arena_level();

constexpr const char* kArenaLevelName = "d05.blv";
constexpr const char* kArenaStateName = "d05.dlv";

}  // namespace datagen
