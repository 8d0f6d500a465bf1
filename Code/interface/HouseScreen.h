// The house screen: while the party is inside a building the right panel shows its name and the
// people in it, then the chosen person's menu, goods or conversation; the house movie runs in the
// view. This holds the screen's two windows (`dialogue_window`, the whole
// house window opened on entry with the house id as its parameter, and `house_window`, the option
// window on top that every sub-screen replaces), the way back out of the dialog levels, the
// owner's farewell, and what every service panel shares: the line shown when the active member
// cannot act, the text of the time until a later visit, the bottom instruction bar, and the
// passing of time with a full rest.
//
// Owned by the interface. Entering (opening hours, bans, residents, greeting) is the house entry's
// (party/HouseEntry.h), which also resets the screen state `house_screen` and the visit
// state `house_state` (party/HouseState.h); the option lists are HouseOptions.h, the shops
// ShopScreens.h.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "party/HouseState.h"

struct LODTexture;
struct UiWindow;

constexpr bool is_shop_kind(int kind) { return kind >= HOUSE_WEAPON_SHOP && kind <= HOUSE_ALCHEMIST; }

// The whole house window (kind 25; param: the house id) and the option window on top of it.
extern UiWindow* dialogue_window;
extern UiWindow* house_window;

// The house id of the open house window, 0 when none is open.
int current_house();

// The text of the time until a later visit: "Зайдите через " and the days, hours, minutes
// (without days) and seconds (without hours) that are not 0, each "%d %s ".
std::string time_until_text(int64_t span_ticks);
// Draws time_until_text in (255, 255, 155), centred in the panel 148..482.
void draw_time_until(int64_t span_ticks);

// Lets `minutes` pass with a full rest: game time, the hired NPCs' day marks, the calendar, the
// party's rest, every member's recovery and day word, the portraits.
void advance_time_with_rest(int64_t minutes);

// Whether the active member can act: sets the option window's navigation back to the option
// count and returns true; else turns navigation off, draws "%s не в состоянии %s" and returns
// false.
bool check_active_player_can_act();

// The conversation box: the text wrapped in arrus (create when it would not fit) in a box 458 wide
// ending at y 352; nothing for an empty text.
void draw_conversation_box(const char* text);

// The bottom bar picture at (0, 352) with the text centred within 450 pixels from x 11.
void draw_house_bottom_line(const char* text, uint16_t colour);

// Replaces `house_window` by a 640 x 345 window with the close button and the video-area button;
// returns the video-area button.
struct UiButton;
UiButton* reopen_house_subwindow();

// ---- the visit's flow (HouseVisit.cpp) ----

// Opens the house window (kind 25) for the house just entered, loading the panel's background
// first; its set-up builds the portrait list (or opens the single person's menu at once).
void open_house_dialogue(int house);
// UI action 410: portrait `index` (0-based) chosen: the exit's enter screen, or the person's menu
// (the owner's options; a resident's topics are the conversation's).
void select_house_person(int index);
// One dialog level back (Escape, or a service that finished): 0 when the house is to be left,
// 1 when a level was closed.
int house_dialog_back();
// The owner's farewell as the party leaves: a shop's line 4 after a trade, line 3 and a member's
// remark for a rich party that bought nothing; a bank's line 3 after a trade; a temple's line 3.
// Gives the line played (0 none).
int play_house_farewell();
// Draws the right panel each frame: the name, the portraits or the chosen person with the kind's
// panel, the bottom buttons' pictures.
void draw_house_window(UiWindow& window);
// Registers window kind 25.
void register_house_screens();
