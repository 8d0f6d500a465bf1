// The held item: the party's item on the mouse pointer (`party.cursor_item`). Taking an item onto
// the pointer (set_cursor_item, ItemTable.h) first puts the one already held away; the character
// screen, the chests, the houses and the spells' targeting do the same through put_held_item_away.
//
// Owned by the party. Main thread only.
#pragma once
#include "party/ItemTable.h"

// Puts the party's item on the pointer into the active member's pack, else the first member's
// with room (party order 1-4), else throws it on the ground in front of the party (a world object
// at the party's eye point, thrown along its yaw). Nothing held: nothing happens. Returns 1.
int put_held_item_away();
