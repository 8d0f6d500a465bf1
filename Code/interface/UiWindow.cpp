/*
 * Runs the interface's windows and buttons. Windows live in a fixed pool and are ordered by a
 * separate stack of pool ids. Opening a window fills a slot, puts it on the stack and then runs
 * the set-up for its kind, built in or registered; closing runs the clean-up, frees the buttons
 * and closes the gap in the stack. Keyboard input searches the stack from the top down, and a
 * matched button posts its action to the action queue instead of acting directly. Several kinds
 * also switch the shared ui_state, so set-up and clean-up must stay paired. Message boxes and
 * press feedback are ordinary windows built on the same calls.
 */
#include "interface/UiWindow.h"

#include <cstdio>
#include <new>

#include "engine/data/TextureArchive.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "interface/CharacterScreen.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "party/StatusLine.h"
#include "plat/keys.h"

// A slot is free while its kind is WINDOW_FREE. Windows are never moved between slots, so a
// pointer to one holds until it is closed, after which the slot may be given to another window.
UiWindow ui_windows[kMaxUiWindows];
// Entries are pool index + 1, bottom window first, so that 0 can mean empty. ui_window_top is the
// index of the last entry, -1 with no window open.
int32_t ui_window_stack[kMaxUiWindows] = {};
int32_t ui_window_top = -1;
UiWindow* current_window = nullptr;
// These two point at buttons owned by a window; forget_button clears them when that button is
// freed.
UiButton* confirm_button = nullptr;
UiButton* cancel_button = nullptr;
UiWindow* message_box_window = nullptr;
int32_t message_box_saved_state = 0;
// The ui_state to return to after a map-exit or event question. It holds a single mode, so it
// serves one such window at a time; message boxes keep theirs separately.
int32_t window_saved_state = 0;

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kClickSound = 75;
constexpr int kNavigationSound = 66;

// Kinds whose set-up is built in here.
bool has_builtin_setup(int kind) {
  // These kinds skip registered set-up and clean-up handlers, even where run_cleanup has no case
  // for them. A registered draw handler still applies.
  switch (kind) {
    case WINDOW_MAP_EXIT:
    case WINDOW_EVENT_QUESTION:
    case WINDOW_CHEST:
    case WINDOW_MAP_EXIT_VIDEO:
    case WINDOW_SPELL_TARGETING:
    case WINDOW_ITEM_TEXT:
    case WINDOW_ITEM_TARGETING:
      return true;
    default:
      return false;
  }
}

// Registered handlers of kinds 0-255 (no kind goes higher).
constexpr int kKindTableSize = 256;
// The table is a local static, built on first use, so handlers can be registered from another
// file's static initialisers. There is no range check here; callers must keep kind within 0-255.
UiWindowKindHandlers& kind_handlers(int kind) {
  static UiWindowKindHandlers table[kKindTableSize];
  return table[kind];
}

// The two pictures of a map-exit question, per pool slot: the slot and whether this window loaded
// it (a picture that was already resident belongs to someone else and stays).
struct DialogPicture {
  int slot = -1;
  bool loaded_here = false;
};
DialogPicture dialog_pictures[kMaxUiWindows][2];

// The resident flag is read straight after the load because it describes that load. With `keep`
// the slot and ownership are recorded for release_dialog_pictures; without it nothing is recorded
// for release.
LODTexture* load_icon(const char* name, DialogPicture* keep = nullptr) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  if (keep) *keep = {slot, !texture_was_resident};
  return &icons_archive.texture(slot);
}

// Resetting each record after use means a second call releases nothing, and the next window in
// this pool slot starts with clean records.
void release_dialog_pictures(const UiWindow& window) {
  for (DialogPicture& picture : dialog_pictures[window.pool_index()]) {
    if (picture.loaded_here && picture.slot >= 0) icons_archive.texture(picture.slot).release();
    picture = {};
  }
}

// Interface sounds have no position: source -1, its own channel.
void play_sound(int id) {
  sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0);
}

void request_redraw() {
  redraw_all = true;
}

void show_status(int game_text, int seconds) {
  show_status_message(shell_game_text(game_text), seconds);
}

// Kinds 17 and 26: the question's buttons, ending with the two picture buttons' targets.
void setup_map_exit(UiWindow& window, bool with_video) {
  // The mode must be saved before the next line replaces it, since cleanup_map_exit restores it
  // from here.
  window_saved_state = ui_state;
  ui_state = with_video ? UI_MAP_EXIT_VIDEO : UI_MAP_EXIT;
  DialogPicture* keep = dialog_pictures[window.pool_index()];
  LODTexture* escape = load_icon("BUTTESC2", &keep[0]);
  LODTexture* yes = load_icon("BUTTYES2", &keep[1]);
  const int go = with_video ? ACTION_MAP_EXIT_VIDEO_GO : ACTION_MAP_EXIT_GO;
  const int stay = with_video ? ACTION_MAP_EXIT_VIDEO_CANCEL : ACTION_MAP_EXIT_STAY;
  const char* line = window.text.c_str();
  cancel_button = add_button(&window, 566, 445, 75, 33, BUTTON_RECTANGLE, 0, stay, 0, 'N',
                             shell_game_text(with_video ? 34 : 156), {escape});
  confirm_button = add_button(&window, 486, 445, 75, 33, BUTTON_RECTANGLE, 0, go, 0, 'Y', line, {yes});
  // This button and the next have no picture and repeat the go action over larger areas. The space
  // bar is the hot key here; the next one has hot key 0, which press_button_by_hotkey never
  // matches, so it answers only to the mouse.
  add_button(&window, 521, 38, 63, 73, BUTTON_RECTANGLE, 0, go, 1, ' ', line);
  add_button(&window, 8, 8, 460, 344, BUTTON_RECTANGLE, 0, go, 1, 0, line);
}

void cleanup_map_exit(UiWindow& window) {
  release_dialog_pictures(window);
  // Trimming follows the release so that slots just freed at the end of the archive can go too.
  icons_archive.trim_free_tail();
  ui_state = window_saved_state;
}

// Kinds 20 and 30: the four portraits and the Tab key.
void setup_portrait_buttons(UiWindow& window) {
  static constexpr int kPortraitX[4] = {61, 177, 292, 407};
  for (int i = 0; i < 4; ++i) {
    // Height 0 makes add_button reuse the width, giving a 31 by 31 area. Portraits 1 to 4 get the
    // hot keys '1' to '4' and pass the same number as the action's parameter.
    add_button(&window, kPortraitX[i], 424, 31, 0, BUTTON_ELLIPSE, ACTION_HINT_PORTRAIT, ACTION_SELECT_CHARACTER,
               i + 1, '1' + i, "");
  }
  // A button of no size, there only to carry the Tab hot key.
  add_button(&window, 0, 0, 0, 0, BUTTON_RECTANGLE, 0, ACTION_NEXT_CHARACTER, 0, '\t', "");
}

// Called by open_window once the window is in use and on the stack, so a set-up can already add
// buttons to it.
void run_setup(UiWindow& window) {
  switch (window.kind) {
    case WINDOW_MAP_EXIT:
      setup_map_exit(window, false);
      return;
    case WINDOW_MAP_EXIT_VIDEO:
      setup_map_exit(window, true);
      return;
    case WINDOW_EVENT_QUESTION:
      window_saved_state = ui_state;
      // Text entry is given the address of a field inside this pool slot, so run_cleanup ends the
      // entry before the slot can be used again.
      key_bindings.begin_text_entry(false, 15, &window.entry_state);
      ui_state = UI_EVENT_QUESTION;
      return;
    case WINDOW_CHEST:
    case WINDOW_ITEM_TEXT:
      setup_portrait_buttons(window);
      return;
    case WINDOW_SPELL_TARGETING:
      // run_cleanup undoes none of this: closing the window neither resumes the timer nor restores
      // the cursor.
      game_timer.pause();
      sound_system.stop_all();
      if (mouse) mouse->set_cursor("MICON2");
      show_status(39, 2);
      return;
    case WINDOW_ITEM_TARGETING:
      if (mouse) mouse->set_cursor("MICON2");
      // The picture is loaded before begin_scope below, so it stays outside the new scope.
      cancel_button = add_button(&window, 392, 318, 75, 33, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0,
                                 shell_game_text(34), {load_icon("BUTTESC2")});
      show_status(39, 2);
      // One more loading scope of the interface pictures for the pictures the window loads while
      // it is up; closing the item-target screen ends it.
      icons_archive.begin_scope();
      character_panel = UI_CHARACTER_INVENTORY;
      ui_state = UI_ITEM_TARGETING;
      return;
    default:
      if (window.kind < kKindTableSize && kind_handlers(window.kind).setup) kind_handlers(window.kind).setup(window);
      return;
  }
}

// Called by close_window while the buttons, text and kind are still in place, so clean-up handlers
// can read them.
void run_cleanup(UiWindow& window) {
  switch (window.kind) {
    case WINDOW_MAP_EXIT:
      cleanup_map_exit(window);
      return;
    case WINDOW_MAP_EXIT_VIDEO:
      // The player is closed first, before the mode goes back to the one saved at set-up.
      if (video_player.is_open()) video_player.close();
      cleanup_map_exit(window);
      return;
    case WINDOW_EVENT_QUESTION:
      icons_archive.trim_free_tail();
      ui_state = window_saved_state;
      key_bindings.end_text_entry(ENTRY_STATE_CANCELLED);
      return;
    default:
      if (!has_builtin_setup(window.kind) && window.kind < kKindTableSize && kind_handlers(window.kind).cleanup)
        kind_handlers(window.kind).cleanup(window);
      return;
  }
}

// Forgets every reference to a button that is about to be freed.
void forget_button(const UiButton* button) {
  // All windows are checked, since a press-feedback window points at a button that belongs to
  // another window.
  if (confirm_button == button) confirm_button = nullptr;
  if (cancel_button == button) cancel_button = nullptr;
  for (UiWindow& window : ui_windows) {
    if (window.feedback_button == button) window.feedback_button = nullptr;
  }
}

void free_button(UiButton* button) {
  forget_button(button);
  // The button was built by placement new in a memory_manager block, so its destructor is called
  // by hand before the block is returned; plain delete would not match.
  button->~UiButton();
  memory_manager.free(button);
}

void free_buttons(UiWindow& window) {
  UiButton* button = window.first_button;
  while (button) {
    // The link is read before the button holding it is freed.
    UiButton* next = button->next;
    free_button(button);
    button = next;
  }
  window.first_button = window.last_button = nullptr;
  window.button_count = 0;
}

void remove_from_stack(UiWindow& window) {
  const int32_t id = window.pool_index() + 1;
  int position = window.stack_position;
  // The stored position is only a shortcut. If it does not lead back to this window's id, the
  // stack is searched, and a window that is not on it is left alone.
  if (position < 0 || position > ui_window_top || ui_window_stack[position] != id) {
    position = -1;
    for (int i = 0; i <= ui_window_top; ++i) {
      if (ui_window_stack[i] == id) position = i;
    }
    if (position < 0) return;
  }
  // Windows above move down one place and their stored positions follow. With stack 3, 5, 2,
  // removing id 5 leaves 3, 2, 0, and the window with id 2 now has position 1.
  for (int i = position; i < ui_window_top; ++i) {
    ui_window_stack[i] = ui_window_stack[i + 1];
    ui_windows[ui_window_stack[i] - 1].stack_position = i;
  }
  ui_window_stack[ui_window_top] = 0;
  --ui_window_top;
}

// The position must be between 0 and ui_window_top; an empty entry would index before the pool.
UiWindow& window_at_stack(int position) { return ui_windows[ui_window_stack[position] - 1]; }

int upper_ascii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

void post_click(const UiButton* button) {
  if (button) ui_action_queue.push(button->click_action, button->action_param, 0);
}

// The navigable button of `window` under the mouse; -1 when none.
int navigable_button_under_mouse(const UiWindow& window) {
  int mx = 0, my = 0;
  if (!mouse_position(mx, my)) return -1;
  // Only the navigable range is tested. It may reach past the last button, in which case the scan
  // stops there.
  for (int i = window.nav_first; i < window.nav_first + window.nav_count; ++i) {
    const UiButton* button = window.button_at(i);
    if (!button) break;
    if (button->contains(mx, my)) return i;
  }
  return -1;
}

}  // namespace

// Counts from 0 in the order the buttons were added, so removing a button shifts the index of
// those after it. Null past either end.
UiButton* UiWindow::button_at(int n) const {
  if (n < 0) return nullptr;
  UiButton* button = first_button;
  for (int i = 0; i < n && button; ++i) button = button->next;
  return button;
}

// `first` is the index of the first navigable button in the window's list, and the selection
// starts on it. A count of 0 turns navigation off; navigate_buttons then passes the window over.
void UiWindow::set_navigation(int count, int mouse_select, int page_step, int first) {
  nav_mouse_select = mouse_select;
  nav_page_step = page_step;
  if (count != 0) {
    nav_count = count;
    nav_current = first;
    nav_first = first;
    nav_enabled = 1;
  } else {
    nav_count = 0;
    nav_current = 0;
    nav_first = 0;
    nav_enabled = 0;
  }
}

// Valid only for windows inside ui_windows; on a copy the subtraction means nothing.
int UiWindow::pool_index() const { return static_cast<int>(this - ui_windows); }

// The result points into the handler table, so registering the kind again changes what it refers
// to.
const std::function<void(UiWindow& window)>* window_kind_draw(int kind) {
  if (kind <= 0 || kind >= kKindTableSize || !kind_handlers(kind).draw) return nullptr;
  return &kind_handlers(kind).draw;
}

// Replaces the kind's whole set of handlers; members left empty drop the earlier ones.
void set_window_kind_handlers(int kind, UiWindowKindHandlers handlers) {
  if (kind <= 0 || kind >= kKindTableSize) return;
  kind_handlers(kind) = std::move(handlers);
}

// No clean-up runs, so ui_state, the timer and text entry stay as they are. The picture records
// are dropped without releasing the textures.
void reset_ui_windows() {
  for (UiWindow& window : ui_windows) {
    free_buttons(window);
    window = UiWindow();
  }
  for (int32_t& entry : ui_window_stack) entry = 0;
  ui_window_top = -1;
  for (auto& pictures : dialog_pictures) pictures[0] = pictures[1] = {};
}

UiWindow* open_window(int x, int y, int width, int height, int kind, int32_t param, int32_t param2,
                      const char* text) {
  UiWindow* window = nullptr;
  for (UiWindow& candidate : ui_windows) {
    if (!candidate.in_use()) {
      window = &candidate;
      break;
    }
  }
  // Refuses kinds at or below WINDOW_FREE, a full pool and a full stack, logging the reason.
  // Callers must be ready for null.
  if (!window || kind <= WINDOW_FREE || ui_window_top + 1 >= kMaxUiWindows) {
    char note[96];
    std::snprintf(note, sizeof note, "Window of kind %d not opened: %s", kind,
                  kind <= WINDOW_FREE ? "no such kind" : "all 20 windows are open");
    write_error_log(note);
    return nullptr;
  }
  *window = UiWindow();
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  // Right and bottom are inclusive: x 0 and width 640 give 639.
  window->right = x + width - 1;
  window->bottom = y + height - 1;
  window->kind = kind;
  window->param = param;
  window->param2 = param2;
  if (text) window->text = text;
  window->nav_enabled = 0;
  ++ui_window_top;
  ui_window_stack[ui_window_top] = window->pool_index() + 1;
  window->stack_position = ui_window_top;
  // Set-up comes last because it needs the position, text, kind and stack entry filled in above.
  run_setup(*window);
  return window;
}

// Null or an already closed window is ignored. The order matters: clean-up sees the window whole,
// the buttons go next, and only then is the slot marked free.
void close_window(UiWindow* window) {
  if (!window || !window->in_use()) return;
  run_cleanup(*window);
  free_buttons(*window);
  if (message_box_window == window) message_box_window = nullptr;
  window->kind = WINDOW_FREE;
  window->feedback_button = nullptr;
  window->text.clear();
  remove_from_stack(*window);
}

// The offsets are relative to the window's corner and fixed when added; moving the window later
// does not move the button. The window owns the result, which is freed by remove_button or when
// the window closes.
UiButton* add_button(UiWindow* window, int dx, int dy, int width, int height, int shape, int hover_action,
                     int click_action, int action_param, int hot_key, const char* label,
                     std::initializer_list<LODTexture*> textures) {
  if (!window || !window->in_use()) return nullptr;
  void* block = memory_manager.alloc(nullptr, static_cast<int>(sizeof(UiButton)), "BUTTON");
  if (!block) return nullptr;
  UiButton* button = new (block) UiButton();
  button->x = window->x + dx;
  button->y = window->y + dy;
  button->width = width;
  button->height = (shape == BUTTON_ELLIPSE && height == 0) ? width : height;
  button->right = button->x + button->width - 1;
  button->bottom = button->y + button->height - 1;
  button->shape = shape;
  button->hover_action = hover_action;
  button->click_action = click_action;
  button->action_param = action_param;
  button->hot_key = static_cast<uint8_t>(hot_key);
  if (label) {
    // Longer labels are cut, keeping the last place for the terminator.
    for (int i = 0; i < UiButton::kLabelSize - 1 && label[i]; ++i) button->label[i] = label[i];
  }
  for (LODTexture* texture : textures) {
    // A null texture ends the list, so any given after it are dropped.
    if (!texture || button->texture_count >= UiButton::kMaxTextures) break;
    button->textures[button->texture_count++] = texture;
  }
  button->pressed = 0;
  button->window = window;
  button->prev = window->last_button;
  if (window->last_button) {
    window->last_button->next = button;
  } else {
    window->first_button = button;
  }
  window->last_button = button;
  ++window->button_count;
  return button;
}

// Unlinks the button before freeing it, moving the window's first and last pointers when it stood
// at either end.
void remove_button(UiButton* button) {
  if (!button) return;
  UiWindow* window = button->window;
  if (button->prev) button->prev->next = button->next;
  if (button->next) button->next->prev = button->prev;
  if (window) {
    if (window->first_button == button) window->first_button = button->next;
    if (window->last_button == button) window->last_button = button->prev;
    --window->button_count;
  }
  free_button(button);
}

bool navigate_buttons(uint32_t virtual_key) {
  for (int position = ui_window_top; position >= 0; --position) {
    UiWindow& window = window_at_stack(position);
    if (!window.nav_enabled) continue;
    // With nav_first 2 and nav_count 4 the range is 2 to 5: Up from 2 wraps to 5, and Down from 5
    // wraps to 2.
    const int last = window.nav_first + window.nav_count - 1;
    switch (virtual_key) {
      case plat::VK_UP:
        window.nav_current = window.nav_current <= window.nav_first ? last : window.nav_current - 1;
        // Without nav_mouse_select, moving the selection also clicks the button; with it, only the
        // selection moves.
        if (!window.nav_mouse_select) post_click(window.button_at(window.nav_current));
        return true;
      case plat::VK_DOWN:
        window.nav_current = window.nav_current >= last ? window.nav_first : window.nav_current + 1;
        if (!window.nav_mouse_select) post_click(window.button_at(window.nav_current));
        return true;
      case plat::VK_NEXT:
        // Here `continue` goes on to the next window down the stack. Page Down works only in
        // windows with nav_mouse_select, then shares the select key's code, which picks the button
        // under the mouse.
        if (!window.nav_mouse_select) continue;
        [[fallthrough]];
      case kNavSelectKey: {
        const int index = navigable_button_under_mouse(window);
        if (index < 0) continue;
        window.nav_current = index;
        return true;
      }
      case plat::VK_LEFT:
      case plat::VK_RIGHT: {
        const int step = virtual_key == plat::VK_LEFT ? -window.nav_page_step : window.nav_page_step;
        const int target = window.nav_current + step;
        // A page step does not wrap. With range 2 to 5, current 4 and step 3, Left aims at 1,
        // below the range, so the selection stays on 4.
        const bool stays = virtual_key == plat::VK_LEFT ? target >= window.nav_first
                                                         : target < window.nav_first + window.nav_count;
        if (stays) {
          window.nav_current = target;
          if (ui_state == UI_PARTY_CREATION) play_sound(kNavigationSound);
        }
        // The click is posted even when the selection did not move. The key then goes on to the
        // windows below, so Left and Right end in a false result.
        if (!window.nav_mouse_select) post_click(window.button_at(window.nav_current));
        continue;
      }
      default:
        return false;
    }
  }
  return false;
}

UiButton* press_button_by_hotkey(int character) {
  // Only the typed character is raised to upper case, not the stored hot key, so letter hot keys
  // must be given to add_button in upper case.
  const int letter = upper_ascii(character & 0xFF);
  if (letter == 0) return nullptr;
  for (int position = ui_window_top; position >= 0; --position) {
    const UiWindow& window = window_at_stack(position);
    for (UiButton* button = window.first_button; button; button = button->next) {
      if (button->hot_key == letter) {
        post_click(button);
        return button;
      }
    }
    // A window covering the whole screen keeps keys from the windows beneath it; smaller windows
    // let unmatched keys through.
    if (window.x == 0 && window.y == 0 && window.width == kScreenWidth && window.height == kScreenHeight)
      return nullptr;
  }
  return nullptr;
}

// `pressed` marks buttons already changed, so a series of replacements does not chain. After A to
// B, a following B to A without reset skips the button just changed and alters only those that had
// B before. Pass reset_marks on the first call of a series.
void replace_button_hotkeys(int old_letter, int new_letter, bool reset_marks) {
  const int from = upper_ascii(old_letter & 0xFF);
  const int to = upper_ascii(new_letter & 0xFF);
  if (reset_marks) {
    for (int position = ui_window_top; position >= 0; --position) {
      for (UiButton* b = window_at_stack(position).first_button; b; b = b->next) b->pressed = 0;
    }
  }
  // A button without a hot key never gains one.
  if (from == 0) return;
  for (int position = ui_window_top; position >= 0; --position) {
    for (UiButton* b = window_at_stack(position).first_button; b; b = b->next) {
      if (b->hot_key == from && !b->pressed) {
        b->pressed = 1;
        b->hot_key = static_cast<uint8_t>(to);
      }
    }
  }
}

UiWindow* open_press_feedback(int kind, UiButton* button, int32_t param2, const char* caption) {
  if (!button || !is_feedback_kind(kind)) return nullptr;
  const bool with_caption = caption != nullptr;
  // A caption takes over param2 with kFeedbackCaption, so the caller's own value is used only
  // without one.
  UiWindow* window = open_window(button->x, button->y, 0, 0, kind, 0, with_caption ? kFeedbackCaption : param2,
                                 with_caption ? caption : nullptr);
  if (window) window->feedback_button = button;
  return window;
}

void finish_press_feedback(UiWindow* window) {
  if (!window || !is_feedback_kind(window->kind)) return;
  // Copied because close_window resets the window's kind before the switch below needs it.
  const int kind = window->kind;
  // A param2 of 1 suppresses the click sound.
  if (kind != WINDOW_FEEDBACK_HOLD && window->param2 != 1) play_sound(kClickSound);
  draw_press_feedback_picture(*window);
  request_redraw();
  // The hold kind stays open after drawing; the others close and may post an action.
  if (kind == WINDOW_FEEDBACK_HOLD) return;
  close_window(window);
  switch (kind) {
    case WINDOW_FEEDBACK_SAVE_LOAD:
      ui_action_queue.push(ui_state == UI_SAVE ? ACTION_SAVE_SLOT : ACTION_LOAD_SLOT, 0, 0);
      break;
    case WINDOW_FEEDBACK_CLOSE_TRANSPARENT:
    case WINDOW_FEEDBACK_CLOSE:
    case WINDOW_FEEDBACK_CLOSE_SECOND:
      ui_action_queue.push(ACTION_ESCAPE, 0, 0);
      break;
    default:
      break;
  }
}

UiWindow* open_message_box(const char* text, int32_t action) {
  // A second box replaces the open one's text and action; the mode to return to stays the first.
  if (message_box_window && message_box_window->kind == WINDOW_MESSAGE_BOX) {
    message_box_window->param = action;
    message_box_window->text = text ? text : "";
    return message_box_window;
  }
  // The full-screen size also makes press_button_by_hotkey stop at this box.
  UiWindow* window = open_window(0, 0, kScreenWidth, kScreenHeight, WINDOW_MESSAGE_BOX, action, 0, text ? text : "");
  if (!window) return nullptr;
  game_timer.pause();
  message_box_saved_state = ui_state;
  message_box_window = window;
  ui_state = UI_MESSAGE_BOX;
  return window;
}

void close_message_box() {
  UiWindow* window = message_box_window;
  if (!window || window->kind != WINDOW_MESSAGE_BOX) {
    message_box_window = nullptr;
    return;
  }
  // The action is only queued here, so it is handled after the box is gone and the earlier mode is
  // back.
  ui_action_queue.push(window->param, 0, 0);
  close_window(window);
  message_box_window = nullptr;
  // Restored after close_window, so the saved mode prevails over any change made by a registered
  // clean-up.
  ui_state = message_box_saved_state;
  game_timer.resume();
}

// Modes not listed count as covering the view, so a new mode that leaves it visible must be added
// here. The video question covers it only while its video is open.
bool ui_covers_view() {
  switch (ui_state) {
    case UI_GAME:
    case UI_CONVERSATION:
    case UI_MAP_EXIT:
    case UI_EVENT_QUESTION:
      return false;
    case UI_MAP_EXIT_VIDEO:
      return video_player.is_open();
    default:
      return true;
  }
}

// Without a mouse object both coordinates become 0 and the result is false, so callers should test
// the result and not take 0, 0 as a position.
bool mouse_position(int& x, int& y) {
  x = y = 0;
  if (!mouse) return false;
  int32_t mx = 0, my = 0;
  mouse->get_xy(&mx, &my);
  x = mx;
  y = my;
  return true;
}
