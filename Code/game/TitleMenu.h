// The title menu: a full-screen window with the four buttons "title_new", "title_load",
// "title_cred" and "title_exit" over the picture "title.pcx", run until the front-end dispatcher
// leaves the states 0 (title) and 3 (the load screen shown from the title). The hovered button
// is drawn with its picture; a click posts its action (54 to 57), which the dispatcher turns into
// the next state after the button's press feedback.
//
// Owned by the shell; the entry runs it at the start of each front-end round. Main thread only.
#pragma once
#include <cstdint>

struct UiWindow;

// The title buttons: texture name, y (x is 495), action, parameter, hot key (0 none).
struct TitleButton {
  const char* texture;
  int32_t y;
  int32_t action;
  int32_t param;
  int32_t hot_key;
};
extern const TitleButton kTitleButtons[4];
constexpr int32_t kTitleButtonX = 495;

// Returns when main_state is neither 0 nor 3.
void run_title_menu();
// The title window while the title menu runs, else null.
extern UiWindow* title_window;

// Leaving the load screen shown from the title (a slot chosen, or Escape): closes the icons scope
// that the load screen opened above the title's own, and only that one. The title's scope stays
// open until the title menu ends (its buttons' pictures live in it); a load screen that opened no
// scope of its own closes nothing.
void close_load_screen_scope();
