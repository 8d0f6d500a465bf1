// The chests of the current level: the 5324-byte `Chest` record (a file format: the level files
// and the saved level state carry it byte for byte) and the level's array `chests` of 20 with the
// count the level uses.
//
// Owned by the party layer so that the loaders, the treasure generator and the chest screen all
// reach it. The treasure generator replaces the random-item placeholders (negative item ids) when
// a level is entered fresh. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "party/Party.h"

constexpr uint16_t CHEST_TRAPPED = 0x1;
constexpr uint16_t CHEST_ITEMS_PLACED = 0x2;
constexpr uint16_t CHEST_IDENTIFY_ITEMS = 0x4;

struct Chest {
  static constexpr int kSlots = 140;

  int16_t kind = 0;    // row of the chest kinds (its picture and grid)
  uint16_t flags = 0;  // CHEST_*
  // An id of 0 is an empty slot; a negative id -L is a random item of treasure level L, until the
  // level is first entered.
  Item items[kSlots];
  // The grid, row by row: 0 empty, k > 0 the top-left cell of slot k - 1, -(c + 1) covered by the
  // item whose top-left cell is c.
  int16_t cells[kSlots] = {};
};

static_assert(sizeof(Chest) == 5324);
static_assert(offsetof(Chest, items) == 4 && offsetof(Chest, cells) == 5044);

constexpr int kMaxChests = 20;
extern Chest chests[kMaxChests];
extern int32_t chest_count;

// Takes the level's chests from a level file or saved state: `count` records of 5324 bytes (the
// caller has checked the count against the 20 slots; more are dropped); the slots past them are
// emptied.
void take_chests(int32_t count, const uint8_t* records);
