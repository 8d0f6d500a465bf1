// The key-binding screen (window kind 105, ui_state 26): the first 28 key actions on two pages of
// 14 rows, each with its label and the name of its key. A click on a row waits for one key; a key
// used by two actions makes both rows pulse red and keeps the screen from closing; leaving it
// stores the keys, gives the buttons on screen their new hot keys and saves the bindings.
//
// Owned by the interface. The controls screen opens it (415); the dispatcher routes 416-419 here
// and calls close_key_binding_screen from its Escape (113 in mode 26). Main thread only.
#pragma once
#include <cstdint>

struct UiWindow;

constexpr int kBoundActionsShown = 28;

struct KeyBindingScreenState {
  uint32_t edited_keys[kBoundActionsShown] = {};
  bool duplicate[kBoundActionsShown] = {};
  int32_t edited_row = -1;  // the action being rebound, -1 none
  int32_t page = 1;
  int32_t pulse = 0;        // the red of the duplicate colour
  bool rising = true;
};
extern KeyBindingScreenState key_binding_screen;

// Action 415.
void open_key_binding_screen();
// 416 and 417.
void show_key_binding_page(int page);
// 419: a row of the shown page starts waiting for its key (sound 27 while another row waits).
void edit_key_binding_row(int row);
// 418: every binding back to its default.
void reset_key_bindings_to_defaults();
// 113 in mode 26: false (sound 27) while two actions share a key; otherwise the bindings are
// taken and saved, and true: the caller's common close follows.
bool close_key_binding_screen();
// Window kind 105.
void draw_key_binding_screen(UiWindow& window);
// The colour of row `row`'s key name: the edited row blinks yellow and near black, a duplicate
// pulses red, the others are white. `ticks` is the millisecond clock.
uint16_t key_row_colour(int row, uint32_t ticks);
// Marks every action whose edited key another action also uses.
void mark_duplicate_keys();
// The screen label of an action 0-27.
const char* key_action_label(int action);

void register_key_binding_screen();
