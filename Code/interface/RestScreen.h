// The rest screen (window kind 16, ui_state 5): rest eight hours to heal for a food cost, or wait
// until dawn, one hour or five minutes. It shows a landscape for the time of day, a turning
// hourglass, the food cost and the calendar, and lets game time pass while a rest or wait runs.
//
// Owned by the interface. The rest button (action 104) and renting a room (409) open it; the
// buttons' actions (95, 96, 97, 109, 167) are the dispatcher's (TravelActions.cpp), which set the
// rest mode and the minutes to pass; Escape (113) closes it through close_rest_screen. The game
// timer stays paused while it is open. Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct LODTexture;
struct UiButton;
struct UiWindow;

enum RestMode : int32_t { REST_NONE = 0, REST_WAITING = 1, REST_RESTING = 2 };

struct RestState {
  int32_t mode = REST_NONE;
  int32_t minutes = 0;         // still to pass
  int32_t food_cost = 0;       // of a full rest
  int32_t hourglass_time = 0;  // ticks, 0-511
  bool closed = false;         // set when the screen has closed
  LODTexture* landscape = nullptr;
  LODTexture* hourglass = nullptr;
  UiWindow* window = nullptr;
  // exit, rest and heal, wait until dawn, wait 1 hour, wait 5 minutes
  UiButton* buttons[5] = {};
};
extern RestState rest_state;

enum RestButton { REST_BUTTON_EXIT = 0, REST_BUTTON_HEAL = 1, REST_BUTTON_DAWN = 2, REST_BUTTON_HOUR = 3,
                  REST_BUTTON_MINUTES = 4 };

// The landscape picture of a time of day: hour x 10 + minute / 6, held within 0-239.
int rest_landscape_number(int hour, int minute);
// The clock's line "%d:%02d %s": the hour on a 12-hour clock (0 shown as 12), the minute and the
// morning or afternoon word (afternoon for hours 12-23).
std::string rest_clock_text(int hour, int minute);
// The hourglass picture of its time (ticks): trunc(time / 512 x 120) + 1, and 1 past 119.
int hourglass_frame(int32_t time);
// The food a full rest costs here: 2, or outdoors the ground kind under the party; +1 with the
// familiar and a class-31 member, -1/-2/-1 for followers of professions 29/30/48; at least 1; 0
// in "d29.blv" with quest bit 98.
int rest_food_cost();

// Opens the screen: stops the sounds unless a rest runs, closes whatever window is current,
// pauses the game timer, presses the main screen's rest button unless resting, computes the food
// cost, loads the pictures and opens the window with its five buttons.
void open_rest_screen();
// Window kind 16's drawing; runs rest_step while a rest or wait runs.
void draw_rest_screen(UiWindow& window);
// One frame of passing time: 6 minutes while at least 6 remain, else the rest (the members wake)
// and, after a full rest, the screen closes.
void rest_step();
// Releases the landscape and hourglass pictures and loads "TERRA%03d" of the current time.
void load_rest_landscape();
// Escape's clean-up of the rest screen: a rest or wait still running lets its remaining minutes
// pass and the members wake; the pictures are released and the scope ends. The caller's common
// close then closes the window and resumes the game timer.
void close_rest_screen();

void register_rest_screen();
