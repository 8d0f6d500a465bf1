// The status line's messages and the event hints: `show_status_message` (used by the whole game),
// the default "nothing here" message, the expiry of a timed message and the mouse-over hint of an
// event (`get_event_hint`).
//
// Owned by the event code. Every component that reports something calls show_status_message; the
// game loop calls expire_status_message once a frame (start-up forced); the interface draws the
// line (UiResources.h: the timed message while one shows, else the hover hint) and the hover code
// asks for the hints. `status_text` also carries the question of an ask_question command and, when
// the question window closes, the typed answer. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

constexpr int kStatusTextSize = 200;
constexpr int kStatusTextWidth = 450;  // pixels, in the "lucida" font
extern char status_text[kStatusTextSize];  // the timed message
// The system tick count (milliseconds) at which the timed message ends; 0 = none (the line then
// shows the hover hint).
extern int64_t status_text_expiry;

// Copies the text (at most 199 characters) into the line for `seconds`, then cuts characters from
// its end while it is wider than 450 pixels in the "lucida" font (when that font is loaded).
void show_status_message(const char* text, int seconds);
// Game text 521 for 2 seconds unless a timed message shows.
void show_default_status_message();
// Ends the timed message when forced, or when one shows and its time has come.
void expire_status_message(bool force);
bool status_message_showing();
// Tests watch the messages in order: called with each message as the line shows it.
extern std::function<void(const char* text, int seconds)> status_message_trace;
// Replaces the line's text (at most 199 characters) without changing its expiry: the question of
// a typed answer, the answer itself.
void set_status_line_text(const char* text);

// The hint of an event of the map's script: the name of the house its hint leads into (houses
// 1-525), else the map text the hint names; null when the event has no hint record.
const char* get_event_hint(int event_id);

// The hint under the mouse on the minimap (drawn into (488, 16)-(625, 133) at `zoom`, 16.16
// pixels per world unit): outdoors the point under the mouse (the minimap centred on the party)
// is searched for the building models whose centre lies within twice their radius; a model's
// last facet with an event (not a hint-only facet) that has a hint gives it. Without one, and
// always indoors, the current map's name from the map table, or "No Maze Info for this maze on
// file!" for a map the table does not list. Never null.
const char* minimap_hint_text(int mouse_x, int mouse_y, int32_t zoom);
// The hint under the mouse on the map book's automap (drawn into (97, 49)-(361, 313) at `zoom`
// centred on (centre_x, centre_y), the party's position at the smallest zoom 384): outdoors only,
// for a point within the map's walkable square (22528 units around the origin), the models whose
// centre lies within their radius are searched as on the minimap. Null when none gives a hint.
const char* automap_hint_text(int mouse_x, int mouse_y, int32_t zoom, int32_t centre_x, int32_t centre_y);
