// The indoor doors in motion: `update_doors` advances every moving door of the level each indoor
// frame, moves its vertices, rebuilds its facets' planes (so that collision and the floor queries
// follow the moving geometry), keeps its textures aligned and plays its sounds; `prepare_doors`
// readies a freshly loaded level's doors and their sounds.
//
// Owned by the world simulation. The door record `BLVDoor` and its lists belong to the indoor level
// (IndoorLevel.h); the event scripts start the doors (set_door_state). Main thread only.
#pragma once
#include <cstdint>

// BLVDoor::state values.
constexpr uint16_t DOOR_CLOSED = 0;   // at rest at offset 0
constexpr uint16_t DOOR_OPENING = 1;  // moving out to the full length
constexpr uint16_t DOOR_OPEN = 2;     // at rest at the full length
constexpr uint16_t DOOR_CLOSING = 3;  // moving back to offset 0
// BLVDoor::flags bits.
constexpr uint32_t DOOR_START_OPENING = 0x1;  // in the level file: starts moving out on load
constexpr uint32_t DOOR_MOVING = 0x2;         // cleared at rest; with it the door is silent too
constexpr uint32_t DOOR_SILENT = 0x4;

// The moving sound of the doors on the map of this row of the map table (the stopping sound is
// one more); rows outside the table use the first row's.
int door_sound_for_map_row(int row);
// The door's offset from its rest position 0 now (its state and time).
int32_t door_offset(int door);
// Every moving door one frame on.
void update_doors();
// After an indoor level loads: the door sounds of the map row are made resident and each door
// starts moving towards the position its saved state names (flag 0x1: out; at rest at 0: back;
// at rest at the full length: out; moving doors keep their state), so that its geometry is set up
// by the first update.
void prepare_doors(int map_row);
