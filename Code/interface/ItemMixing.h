// Using the held item on an item of the active member's inventory (a right click in the character
// screen): reagents poured into an empty bottle make potions, two potions mix by the potion table
// (failed mixes explode, hurt the member and break items), and the special potions recharge wands,
// harden items and give weapons a temporary enchantment. With nothing usable held the right click
// shows the item's information.
//
// The right-click routing calls use_held_item_on_inventory_item every frame while the popup shows;
// `item_use_done` makes one click use the item once. Owned by the interface. Main thread only.
#pragma once

struct Item;
struct Player;

// Set once a use was carried out for the current right click; cleared (with the reaction allowed
// again) when the popup closes (close_dialog_and_resume).
extern bool item_use_done;
extern bool item_use_reaction_allowed;
void item_use_click_ended();

// The held item used on the inventory item under the mouse (see the file comment). The routing
// calls it once when the right button goes down (show_popups false: the use only, no drawing) and
// then in every frame while the popup shows, which draws the item's information or the box
// saying the member cannot act.
void use_held_item_on_inventory_item(bool show_popups = true);

// Breaks `count` items chosen at random among the member's items of kinds 1-134 (a hardened one
// chosen survives); with count 0 every such item that is not hardened breaks.
void break_random_items(Player& p, int count);

// The failure level 0-4 of mixing a potion whose table result is `result` (1-4 failures, 222-271
// potions) with the alchemy skill word `alchemy` (0 none).
int potion_mix_failure(int result, int alchemy);
