// The chest screen: the window of an open chest (kind 20, mode 10) with the chest's picture and its
// items on the grid, the hover name of the item under the pointer and the click that takes an
// item (or a gold heap) or puts the held item in.
//
// Owned by the interface. The chest rules (the grid, opening, the trap, the found gold) are the
// party layer's (party/Chest.h): event command 7 opens a chest there and leaves
// `chest_window_request`, which the dispatcher hands to open_requested_chest_window. The window
// drawing calls the registered drawing of kind 20 in mode 10; the hover calls
// show_chest_item_name in mode 10; the dispatcher calls chest_click for action 12 outside mode 15.
// Main thread only.
#pragma once
#include <cstdint>

struct UiWindow;
struct Item;

// The open chest's window, null while no chest is open.
extern UiWindow* chest_window;

// When a chest asked for its window: opens it (640 x 480, kind 20, param the chest) as
// current_window with the close button (113) and the item area (12), mode 10. Nothing otherwise.
void open_requested_chest_window();
// The chest screen: the kind's picture "chest%02d", every laid-out item centred on its block with
// its grid cell + 1 stamped into the object-id buffer, the close button.
void draw_chest(int chest);
// The name of the chest item under the pointer (above row 350) on the status line.
void show_chest_item_name();
// The chest whose window is open, -1 none.
int open_chest_index();
// A click on the item area: with nothing held the item under the pointer goes onto the cursor (a
// gold heap into the party's gold); with an item held, the item goes into the chest's first cell
// where it fits.
void chest_click();
// The item under the pointer in the chest screen (null when none): its slot and top-left cell.
const Item* chest_item_under_cursor(int* slot = nullptr, int* cell = nullptr);

// Registers the chest screen's drawing (window kind 20); the start-up calls it.
void register_chest_screen();
