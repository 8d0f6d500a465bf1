// The character screen: the full-screen window (kind 4) that shows one party member, with the
// statistics, skills, awards and inventory panels on the left, the paper doll on the right
// (PaperDoll.h) and the four portraits along the bottom; its reduced form (kind 31) in which a
// waiting spell takes an inventory item as its target; the inventory grid on screen (drawing,
// clicks); the portrait clicks; and putting the held item (the party's item on the pointer) away.
//
// The grid is 14 x 9 cells of 32 pixels at (14, 17); an item covers picture_cell_span(width) x
// picture_cell_span(height) cells of its icon. The Player record's own placement rules (fitting,
// marking, removing) are the party's (Party.h); this module calls them.
//
// Owned by the interface. Called by the dispatcher (the panel tabs, the clicks, the portraits,
// the close), the window drawing (kinds 4 and 31), the house screens (the pack over a shop), the
// chest screen (the pack over a chest) and every component that takes an item onto the pointer
// (set_cursor_item puts the one already held away first). Main thread only.
#pragma once
#include <cstdint>

#include "party/HeldItem.h"  // put_held_item_away

struct Item;
struct UiWindow;

// ---- the screen's state ----

// The panel shown: UI_CHARACTER_STATS (100), UI_CHARACTER_SKILLS (101), UI_CHARACTER_AWARDS (102),
// UI_CHARACTER_INVENTORY (103).
extern int32_t character_panel;
// 0 the paper doll, 1 the rings-and-amulet view; every opening of the window resets it.
extern int32_t doll_jewellery_view;
// The item a spell chose as its target, which glows until item_glow_time runs out (null: none),
// and the ticks of glow left.
extern Item* target_item;
extern int32_t item_glow_time;
// The item glow bits of Item::flags (a spell's mark on its target item).
constexpr uint32_t ITEM_GLOW_BITS = 0xF0;

// The character window (its buttons are needed by the panel tabs and the doll toggle).
extern UiWindow* character_window;

// ---- opening ----

// Opens the character screen of the active member: state UI_CHARACTER (7) from the game view,
// UI_HOUSE_SUBSCREEN (14) from a house. Opens a loading scope of the icons archive, pauses the game
// timer, stops the sounds, loads the screen's pictures and the dolls. The window, or null.
UiWindow* open_character_window(int state);
// The reduced window in which a queued spell (its queue index) waits for an inventory item:
// state UI_ITEM_TARGETING (23), window kind 31.
UiWindow* open_item_target_window(int queued_spell);

// ---- drawing ----

// Window kind 4, every frame: the current panel, its tab pressed, the doll.
void draw_character_window(UiWindow& window);
// "LEATHER" at (8, 8): under the pack over a chest and the item-target window.
void draw_inventory_background();
// The pack of member 1-4: "fr_inven" at (8, 8) and every item (green when unidentified in a house,
// red when broken, glowing while a spell's mark is on it), each stamping its slot number into the
// object-id buffer; with `strip` also "fr_strip" at (8, 305).
void draw_inventory(int player_slot, bool strip = false);

// ---- clicks ----

// A click on the panel area (action 120, and 12 over a chest): take, drop or swap the held item at
// the cell under the pointer, or choose the waiting spell's target item.
void inventory_click();
// A click on portrait 1-4 (action 110): give it the held item, or open, switch or select.
void portrait_click(int member);
// The screen's panel tabs (actions 114-117): the panel 100-103 and the tab's press feedback.
void set_character_panel(int panel);
// Action 85: the doll's detail toggle between the doll and the rings-and-amulet view.
void toggle_doll_detail();
// Actions 113 and 168 closing the screen: the panels' buttons go, the loading scope ends (the
// dispatcher's common close resumes the game timer). Mode 23 also gives the active member back.
void close_character_screen_panels();
// Action 168: the close button's press feedback, which posts 113 once drawn.
void close_character_screen_by_button();
void close_item_target_screen();

// Registers the window drawing of kinds 4 and 31.
void register_character_screen();
