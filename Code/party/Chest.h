// The chests of the current level: the 5324-byte `Chest` record (a file format: the level files
// and the saved level state carry it byte for byte) and the level's array `chests` of 20 with the
// count the level uses; the chest grid (fitting, marking, the first-opening layout, adding and
// removing items), the opening with its trap, and the found-gold rule `party_gain_gold` that
// chests, the world, looting, stealing, the events and the houses share.
//
// Owned by the party layer so that the loaders, the treasure generator, the event script and the
// chest screen all reach it. The treasure generator replaces the random-item placeholders
// (negative item ids) when a level is entered fresh. Event command 7 calls open_chest directly;
// the window itself belongs to the interface (interface/ChestScreen.h), which opens it for
// `chest_window_request` in the dispatcher's next step. Main thread only.
//
// A chest is outside input (a level file or a saved game): a kind outside 0-7 or an index
// outside 0-19 opens nothing (logged), and cells, slots and grid entries pointing outside the
// grid count as empty.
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

// ---- the grid ----

// The grid of a chest kind: columns, rows and the screen position of cell 0's top-left pixel.
struct ChestLayout {
  int columns, rows, x, y;
};
constexpr int kChestKinds = 8;
// The layout of a kind 0-7; null for any other kind.
const ChestLayout* chest_layout(int kind);
// The layout of chest 0-19 by its kind; null when the index or the kind is out of range.
const ChestLayout* chest_layout_of(int chest);

// Whether an item of the kind fits with its top-left cell at `cell` (inside the grid, every cell of
// its block empty). False for a chest or cell out of range.
bool chest_item_fits_at_cell(int cell, int item_id, int chest);
// The first of the first columns x rows slots whose item id is 0, or -1.
int chest_find_free_slot(int chest);
// Puts a copy of the item into the chest at the first cell where it fits: cell + 1, or 0 when it
// was not put in (no free slot: silently; no room: the active member's reaction 15).
int chest_add_item(const Item& item, int chest);
// Completes a slot's item (its fixed enchantment, a wand's charges) and marks its block at `cell`.
void chest_place_slot_at_cell(int cell, int slot, int chest);
// The first-opening layout: every item in a random cell order; an item that fits nowhere stays in
// its slot off the grid. Sets CHEST_ITEMS_PLACED and clears CHEST_IDENTIFY_ITEMS.
void chest_place_items(int chest);
// Takes the item of `slot`, whose top-left cell is `cell`, out of chest `chest` (its block's cells
// and the slot cleared).
void chest_remove_item(int slot, int cell, int chest);
// The slot whose item a grid cell shows (its top-left cell's entry), or -1 for an empty cell, a
// cell outside the grid or an entry pointing outside the slots.
int chest_slot_at_cell(int chest, int cell);

// ---- opening ----

// Set by an activation that reaches the chest from afar (a spell): opening plays no reaction.
// Every opening clears it.
extern int32_t remote_activation;
// The chest whose window the interface opens next (-1 none): open_chest sets it when the chest
// opens; the dispatcher takes it.
extern int32_t chest_window_request;

// Opens chest 0-19 for the active member (event command 7): the icons loading scope, the first
// layout, the trap test (a listed map only; disarm value at least twice the map's trap level
// disarms it, otherwise the trap goes off and nothing opens), the opening sound and the request of
// the chest window with the game timer paused. 1 when the chest opens, 0 otherwise.
int open_chest(int chest);

// ---- gold ----

// Adds found gold to the party. Mode 0: the followers' professions 31, 32 and 45 raise it, their
// fees take a share ("you found ... (the followers take ...)"); mode 1: no share, the found
// message; mode 2: no share, no message. The sums run in 64 bits and the party's gold stops at
// 2^31 - 1. Sound 200.
void party_gain_gold(int32_t amount, int mode);
// The sum of the hire costs of the party's followers (the two hired slots that have a name, then
// the per-game records travelling with the party not named like either).
int64_t party_follower_fees();
