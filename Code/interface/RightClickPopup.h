// The right-click popup: while the right button is held, a framed popup explains what lies under
// the pointer in the current mode. A right click with an item on the pointer over a portrait uses
// the item on that member instead. The popup shows until the button is released
// (close_dialog_and_resume clears it); left clicks are not routed meanwhile.
//
// Owned by the interface. The window procedure calls show_right_click_popup on the right button;
// the window drawing calls draw_right_click_popup each frame. Main thread only.
//
// Built: the held item on a portrait, the character popup of a portrait and the hireling popup
// of a follower's portrait (CharacterPopups.h), the minimap hint, the map page's automap hint, the
// chest's item and its "cannot act" box, the house popups (HousePopups.h), and the information
// popups (InfoPopups.h): the item or monster in the game view, the party's spells, the character
// sheet's statistics and skills, the held item's use on the pack and doll, the spellbook's spells.
#pragma once
#include <cstdint>

#include "plat/messages.h"

struct Item;

// 1 while the right-click popup shows, else 0.
extern int32_t right_click_popup_state;
bool right_click_popup_shown();

// A right click at `point` (null: the mouse position). Nothing in mode 16; in windowed mode a
// point outside 1..638 x 1..478 only closes popups. With an item held over a portrait (x strictly
// inside 20-83, 131-198, 242-312 or 357-423; y strictly inside 375-466) the item is used on that
// member and nothing else happens. Otherwise the game timer pauses and the popup is marked shown.
// True when the mode has a popup to show at that point.
bool show_right_click_popup(const plat::POINT* point);

// Draws the shown popup again by the mode and the mouse position (each frame, by the window
// drawing); nothing while none shows.
void draw_right_click_popup();

// The portrait (member 1-4) under a point of the panel, 0 for none.
int portrait_under_point(int x, int y);

