// Windows and buttons: every screen, dialog, popup and press effect of the game is a `UiWindow`
// from the fixed pool `ui_windows` (20), pushed on the window stack `ui_window_stack`. A window
// owns a doubly linked list of `UiButton`s (blocks of the memory manager tagged "BUTTON") that post
// UI actions when clicked, hovered, chosen by keyboard navigation or by their hot key. The stack
// decides which window gets input (top down) and the drawing order (bottom up). `ui_state` names
// the interface's current mode.
//
// Owned by the interface. Used by the window procedure (hot keys, navigation, Escape), the
// dispatchers, every screen and popup, the event scripts, the house code and the fonts (which read
// a window's rectangle).
//
// A window kind selects what open_window sets up and what close_window releases. Kinds whose
// screens live elsewhere (books 9, conversation 10, spellbook 18, house 25, ...) register their
// set-up and clean-up with set_window_kind_handlers; a kind without either needs nothing.
//
// Text that the original windows kept as a pointer (message-box texts, captions, the map-exit
// question's line) is copied into the window; the button a feedback window presses is held as a
// pointer that close_window and remove_button clear when that button goes away.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/system/UiState.h"

struct LODTexture;
struct UiWindow;

// Window kinds.
enum UiWindowKind : int32_t {
  WINDOW_FREE = 0,
  WINDOW_PLAIN = 1,            // main game screen, title menu, house sub-screens, creation, credits
  WINDOW_GAME_MENU = 3,
  WINDOW_CHARACTER = 4,
  WINDOW_OPTIONS = 6,
  WINDOW_BOOK = 9,
  WINDOW_CONVERSATION = 10,
  WINDOW_QUICK_REFERENCE = 12,
  WINDOW_REST = 16,
  WINDOW_MAP_EXIT = 17,
  WINDOW_SPELLBOOK = 18,
  WINDOW_EVENT_QUESTION = 19,
  WINDOW_CHEST = 20,
  WINDOW_SAVE = 23,
  WINDOW_LOAD = 24,
  WINDOW_HOUSE = 25,
  WINDOW_MAP_EXIT_VIDEO = 26,
  WINDOW_SPELL_TARGETING = 27,
  WINDOW_ITEM_TEXT = 30,
  WINDOW_ITEM_TARGETING = 31,
  WINDOW_MESSAGE_BOX = 70,
  WINDOW_FEEDBACK = 90,              // first picture (when on screen)
  WINDOW_FEEDBACK_SECOND = 91,       // second picture
  WINDOW_FEEDBACK_TRANSPARENT = 92,  // first picture with transparency
  WINDOW_FEEDBACK_SAVE_LOAD = 94,    // first picture, then 83 in the save screen else 82
  WINDOW_FEEDBACK_CLOSE_TRANSPARENT = 95,  // first picture with transparency, then 113
  WINDOW_FEEDBACK_CLOSE = 96,        // first picture, then 113
  WINDOW_FEEDBACK_CLOSE_SECOND = 97, // second picture, then 113
  WINDOW_FEEDBACK_HOLD = 99,         // first picture, open until its owner closes it
  WINDOW_KEY_BINDINGS = 105,
  WINDOW_VIDEO_OPTIONS = 106,
};
constexpr bool is_feedback_kind(int kind) { return kind >= 90 && kind <= 99; }

enum UiButtonShape : int32_t {
  BUTTON_RECTANGLE = 1,
  BUTTON_ELLIPSE = 2,     // centred on (x, y), semi-axes width and height
  BUTTON_SKILL_LINE = 3,  // a rectangle whose hover shows the cost of raising the skill
};

struct UiButton {
  static constexpr int kLabelSize = 103;  // with the terminator
  static constexpr int kMaxTextures = 5;

  int32_t x = 0, y = 0;  // screen position: the window's position plus the offsets
  int32_t width = 0, height = 0;
  int32_t right = 0, bottom = 0;  // x + width - 1, y + height - 1
  int32_t shape = BUTTON_RECTANGLE;
  int32_t hover_action = 0;
  int32_t click_action = 0;
  int32_t action_param = 0;
  int32_t pressed = 0;  // set when clicked; the already-replaced mark of replace_button_hotkeys
  UiButton* prev = nullptr;
  UiButton* next = nullptr;
  UiWindow* window = nullptr;
  LODTexture* textures[kMaxTextures] = {};  // the normal picture first, the pressed one second
  int32_t texture_count = 0;
  uint8_t hot_key = 0;  // 0: none
  char label[kLabelSize] = {};

  // Inclusive rectangle test (x..right, y..bottom).
  bool contains(int px, int py) const { return px >= x && px <= right && py >= y && py <= bottom; }
};

struct UiWindow {
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t right = 0, bottom = 0;  // x + width - 1, y + height - 1
  int32_t kind = WINDOW_FREE;     // 0: a free pool slot
  int32_t param = 0;              // house id, chest index, book action, item number, reception,
                                  // queued-spell index, message-box action
  int32_t button_count = 0;
  int32_t nav_count = 0;          // buttons that keyboard navigation walks; 0 = navigation off
  int32_t nav_current = 0;        // list index of the highlighted button
  int32_t nav_mouse_select = 0;   // the highlight follows the mouse and moving posts nothing
  int32_t nav_page_step = 0;
  int32_t nav_first = 0;
  int32_t stack_position = 0;     // index in ui_window_stack
  int32_t entry_state = 0;        // text entry owned by the window: 1 editing, 2 accepted, 3 cancelled
  int32_t nav_enabled = 0;
  int32_t param2 = 0;             // feedback: 0 click sound, 1 silent, kFeedbackCaption; the caster
                                  // NPC id of the town-portal book
  UiButton* first_button = nullptr;
  UiButton* last_button = nullptr;
  UiButton* feedback_button = nullptr;  // feedback windows: the button shown pressed
  std::string text;                     // message-box text, feedback caption, map-exit line

  bool in_use() const { return kind != WINDOW_FREE; }
  // Places the window near the mouse within the screen (flag 0) or the 3D view (flag 1), draws its
  // framed box and its text centred in the "lucida" font (UiDraw.cpp).
  void draw_popup(int inside_view);
  // The n-th button in list order (0-based), null past the end.
  UiButton* button_at(int n) const;
  void set_navigation(int count, int mouse_select, int page_step, int first);
  // Index of this window in the pool (0-19).
  int pool_index() const;
};

// Feedback windows' param2: 0 click sound and close, 1 silent, this value: a caption in `text`.
constexpr int32_t kFeedbackCaption = 2;

constexpr int kMaxUiWindows = 20;
extern UiWindow ui_windows[kMaxUiWindows];
extern int32_t ui_window_stack[kMaxUiWindows];  // 1-based pool indices, bottom first
extern int32_t ui_window_top;                   // index of the top entry, -1 when empty
extern UiWindow* current_window;
extern UiButton* confirm_button;
extern UiButton* cancel_button;
extern UiWindow* message_box_window;
extern int32_t message_box_saved_state;
extern int32_t window_saved_state;

// The set-up, clean-up and drawing of a window kind whose screen lives in another component.
struct UiWindowKindHandlers {
  std::function<void(UiWindow& window)> setup;
  std::function<void(UiWindow& window)> cleanup;
  std::function<void(UiWindow& window)> draw;
};
// Registers (or, with empty handlers, removes) a kind's handlers. Kinds whose set-up is built in
// here (17, 19, 20, 26, 27, 30, 31) use only the registered drawing; the message box (70) and the
// press-feedback kinds are drawn here.
void set_window_kind_handlers(int kind, UiWindowKindHandlers handlers);
// The registered drawing of a kind, or null.
const std::function<void(UiWindow& window)>* window_kind_draw(int kind);

// The pointer's position in screen pixels; false (and 0, 0) while no mouse object exists.
bool mouse_position(int& x, int& y);

// Every kind 0 (buttons still held are freed), the stack cleared, top -1.
void reset_ui_windows();

// Takes the first free pool slot, fills it, pushes it on the stack and runs the kind's set-up.
// With all 20 slots in use (or kind 0) nothing opens: the refusal goes to the error log and the
// result is null.
UiWindow* open_window(int x, int y, int width, int height, int kind, int32_t param, int32_t param2 = 0,
                      const char* text = nullptr);
// Null or a free window: nothing. Otherwise runs the clean-up, frees the buttons, frees the slot
// and removes it from the stack, moving the windows above it down one place.
void close_window(UiWindow* window);

// Appends a button at (window x + dx, window y + dy). An ellipse given height 0 becomes a circle of
// radius `width`. The label is cut to 102 characters; textures stop at the first null (at most 5).
// Null when the window is null or free.
UiButton* add_button(UiWindow* window, int dx, int dy, int width, int height, int shape, int hover_action,
                     int click_action, int action_param, int hot_key, const char* label,
                     std::initializer_list<LODTexture*> textures = {});
void remove_button(UiButton* button);

// Keyboard navigation of the navigable windows, top down (VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT,
// VK_NEXT for "follow the mouse", kNavSelectKey for "select under the mouse"). True when a window
// took the key; always false after left and right.
constexpr uint32_t kNavSelectKey = 0x29;
bool navigate_buttons(uint32_t virtual_key);

// The first button, from the top window down, whose hot key is the character (upper-cased) posts
// its click action; a window covering the whole screen ends the search. Returns the button (also
// when the queue was full), or null.
UiButton* press_button_by_hotkey(int character);
// Gives every button of the open windows whose hot key is `old_letter` (and not yet marked) the
// new letter and marks it; with `reset_marks` the marks are cleared first.
void replace_button_hotkeys(int old_letter, int new_letter, bool reset_marks);

// Press feedback: a zero-size window of a feedback kind at the button's position. param2: 0 click
// sound, 1 silent; a caption makes it kFeedbackCaption (drawn on the button after the picture).
UiWindow* open_press_feedback(int kind, UiButton* button, int32_t param2 = 0, const char* caption = nullptr);
// A feedback window's frame: the click sound (unless silent or kind 99), its picture, the redraw
// mark; then, except for kind 99, it closes and posts what its kind asks for.
void finish_press_feedback(UiWindow* window);

// The game's modal message box (kind 70): pauses the game timer, remembers ui_state, opens a
// full-screen window with the action to post on closing and the text, mode 22.
UiWindow* open_message_box(const char* text, int32_t action);
// Posts the box's action (0, 0) when the queue has room, closes it, restores ui_state and resumes
// the game timer. Nothing without an open box.
void close_message_box();

// Whether the current mode hides the 3D view.
bool ui_covers_view();
