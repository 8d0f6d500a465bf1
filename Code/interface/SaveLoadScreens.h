// The load and save screens: the load list (the autosave first, then the numbered saves, each with
// its picture and the date of the selected one), opened in the game (full screen, window kind 24)
// or over the title picture; the save screen's forty slots in place (kind 23) with a typed name
// for the chosen one. Both fill save_slots and save_thumbnails (party/LoadSave.h) by opening each
// slot file read-only as an archive, and check each as outside input (check_saved_game).
//
// Owned by the interface. The UI dispatcher and the front end's dispatcher carry out the screens'
// actions (scrolling, choosing a row, loading, saving, cancelling) through the routines below.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Fills the file names of save_slots from the "saves" folder: when saving, "save%03d.orv" at entry
// i (missing slots keep an empty name); when loading, the autosave first (under the name the saves
// write it as), then the numbered files packed. Sets the listed count (40 when saving).
void build_save_slot_list(int for_saving);
// Opens the load screen: in the game (1) full screen, on the title (0) at (82, 60).
void open_load_screen(int in_game);
void open_save_screen();
// The date line of a save: "%s %d:%02d%s\n%d %s %d" (weekday, 12-hour clock, minute, am or pm,
// day of the month, month, year).
void format_save_date(int64_t ticks, char* out, size_t size);

// ---- the screens' actions ----
// 162, 163: the first visible row moves by -1 (at least 0) or +1 (at most limit - 1).
void save_list_scroll(int delta, int limit);
// 165: row `row` of the visible list clicked (see the dispatcher).
void save_list_click_row(int row);
// 164: the load or save button's press feedback (which posts 82 or 83 after drawing).
void save_load_button_feedback();
// 166: the cancel button's press feedback of that kind (which posts 113).
void save_load_cancel_feedback(int feedback_kind);
// 83 in the save screen: ends a running entry, then saves into the selected slot and closes the
// screen (the windows drawn once, the window closed, mode 0, the slot pictures and the screen's
// textures released, the game timer resumed). True when the slot was written.
bool save_into_selected_slot();
// 82 in the game: loads the selected slot and closes the screen; true when loaded (the caller asks
// the game loop to reload). A refused load keeps the screen and the running game.
bool load_selected_slot();
// Closing without a choice (Escape): the screen's texture scope ended and the slot pictures freed.
void close_save_load_screen_scope();
// The screen's window closed (when open).
void close_save_load_window();

// Tests: called with "open" once a load screen is up and "close" when its window goes.
extern std::function<void(const char* step)> save_load_screen_trace;
