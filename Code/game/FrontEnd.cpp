/*
 * Carries out the actions that the front-end screens queue, mostly by changing shared state.
 * process_front_end_actions pops until the queue is empty, handles the title, load-list and Escape
 * actions itself and passes the rest to party creation. The outcome is left in main_state,
 * ui_state or loop_request for the running loop to read. A loop such as run_credits calls
 * drain_front_end_messages before it draws a frame and the dispatcher after it. The background
 * picture is one shared image, reloaded by name.
 */
#include "game/FrontEnd.h"

#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/input/Mouse.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "game/CreditsScreen.h"
#include "game/GameLoop.h"
#include "game/TitleMenu.h"
#include "game/WinMain.h"
#include "interface/PartyCreation.h"
#include "interface/SaveLoadScreens.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/LoadSave.h"
#include "plat/messages.h"

namespace {

void request_redraw() { redraw_all = true; }

// The button that posted a title action: the first, from the top window down, with that click
// action.
UiButton* button_with_action(int32_t action) {
  // The stack holds window ids counted from 1, so id 1 is ui_windows[0]; an id outside 1 to
  // kMaxUiWindows is skipped before it can index the array.
  for (int position = ui_window_top; position >= 0; --position) {
    const int32_t id = ui_window_stack[position];
    if (id < 1 || id > kMaxUiWindows) continue;
    for (UiButton* b = ui_windows[id - 1].first_button; b; b = b->next)
      if (b->click_action == action) return b;
  }
  return nullptr;
}

UiWindow* open_window_of_kind(int kind) {
  for (int position = ui_window_top; position >= 0; --position) {
    const int32_t id = ui_window_stack[position];
    if (id >= 1 && id <= kMaxUiWindows && ui_windows[id - 1].kind == kind) return &ui_windows[id - 1];
  }
  return nullptr;
}

// The state changes even when no open window has the button; only the press feedback is lost.
void title_button(int32_t action, int32_t state) {
  if (UiButton* button = button_with_action(action)) open_press_feedback(WINDOW_FEEDBACK, button);
  set_main_state(state);
}

// Works from the innermost thing outward and stops at the first case that returns, so one Escape
// that closes a message box leaves the screen beneath it untouched.
void escape() {
  // 1.
  if (message_box_window && message_box_window->kind == WINDOW_MESSAGE_BOX) {
    close_message_box();
    return;
  }
  // 2.
  if (!(app_flags & APP_STARTED)) return;
  // 3.
  video_player.request_abort();
  request_redraw();
  render_view_once = true;
  // 4. The credits screen's own mode (9) counts as no screen open: Escape leaves the credits at
  // once, also on their first frame.
  const bool credits_without_screen =
      main_state == kMainStateCreditsRunning && (ui_state == UI_GAME || ui_state == UI_CREDITS);
  // These states return before the window closing below. From the credits, main_state goes from 8
  // to 11, which ends the loop in run_credits and makes it return 11 - 8 = 3.
  if (main_state == MAIN_STATE_TITLE || main_state == MAIN_STATE_PARTY_CREATION || main_state == 7 ||
      credits_without_screen) {
    if (ui_state == UI_TITLE) video_player.finish_at_frame(video_player.frame_count());
    if (main_state == 7)
      set_main_state(MAIN_STATE_PARTY_CREATION);
    else if (main_state == kMainStateCreditsRunning)
      set_main_state(kMainStateCreditsLeft);
    else
      ui_action_queue.push(ACTION_EXIT_LOOP, 0, 0);
    return;
  }
  // 5.
  if (ui_state == UI_LOAD) {
    // Unlike the two branches after it, this one does not return: it goes on to the shared closing
    // steps and ends with ui_state at UI_GAME.
    close_load_screen_scope();
    free_save_slot_thumbnails();
    close_save_load_window();
    reload_front_end_background("title.pcx");
    set_main_state(MAIN_STATE_TITLE);
  } else if (ui_state == UI_TITLE) {
    video_player.close();
    return;
  } else if (ui_state == 27) {
    video_player.reset();
    return;
  }
  // With another screen open over the credits, Escape gets here and closes it; ui_state is then
  // UI_GAME, so the next Escape leaves the credits.
  if (current_window) {
    close_window(current_window);
    current_window = nullptr;
  }
  if (UiWindow* question = open_window_of_kind(WINDOW_EVENT_QUESTION)) close_window(question);
  game_timer.resume();
  ui_state = UI_GAME;
  request_redraw();
}

// 107: a screen open is closed first; the game-menu button's press feedback; then Escape.
void game_menu_button() {
  // Setting UI_GAME first keeps the Escape pushed below from taking the load or title branch of
  // escape().
  if (ui_state != UI_GAME) {
    if (current_window) {
      close_window(current_window);
      current_window = nullptr;
    }
    game_timer.resume();
    ui_state = UI_GAME;
    request_redraw();
  }
  if (main_screen_buttons.game_menu) open_press_feedback(WINDOW_FEEDBACK_TRANSPARENT, main_screen_buttons.game_menu);
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
}

}  // namespace

PCXImage& front_end_background() {
  static PCXImage picture;
  return picture;
}

void reload_front_end_background(const char* name) {
  PCXImage& picture = front_end_background();
  // When the reload in place fails, the old pixels are released before the picture is loaded
  // afresh.
  if (picture.pixels && picture.reload_from_lod(icons_archive.file(), name) == PCXImage::kDone) return;
  picture.release();
  picture.load_from_lod(icons_archive.file(), name, PCXImage::kModeManager);
}

void release_front_end_background() { front_end_background().release(); }

void process_front_end_actions() {
  int32_t id = 0, param1 = 0, param2 = 0;
  // A handler may push further actions, as game_menu_button does, and this same loop pops them. A
  // change of main_state does not stop it either.
  while (ui_action_queue.pop(id, param1, param2)) {
    switch (id) {
      case ACTION_TITLE_NEW_GAME:
        title_button(id, MAIN_STATE_NEW_GAME);
        break;
      case ACTION_TITLE_LOAD:
        title_button(id, MAIN_STATE_LOAD_SCREEN);
        break;
      case ACTION_TITLE_CREDITS:
        title_button(id, MAIN_STATE_CREDITS);
        break;
      case ACTION_TITLE_EXIT:
        title_button(id, MAIN_STATE_EXIT);
        break;
      case ACTION_EXIT_LOOP:
        loop_request = LOOP_QUIT;
        break;
      case ACTION_TARGETING_CURSOR:
        if (mouse) mouse->set_cursor("MICON2");
        break;
      case ACTION_ESCAPE:
        escape();
        break;
      case ACTION_GAME_MENU_BUTTON:
        game_menu_button();
        break;
      // The load list shown from the title.
      case ACTION_SAVE_LIST_UP:
      case ACTION_SAVE_LIST_DOWN:
        save_list_scroll(id == ACTION_SAVE_LIST_UP ? -1 : 1, param1);
        break;
      case ACTION_SAVE_LOAD_BUTTON:
        save_load_button_feedback();
        break;
      case ACTION_SAVE_SLOT_ROW:
        save_list_click_row(param1);
        break;
      case ACTION_SAVE_LOAD_CANCEL:
        save_load_cancel_feedback(WINDOW_FEEDBACK_CLOSE_TRANSPARENT);
        break;
      case ACTION_LOAD_SLOT: {
        const int slot = save_slots.selected;
        // The range test comes before the slot is read: with a count of 5, only 0 to 4 pass, and
        // an empty or invalid slot does nothing.
        if (ui_state == UI_LOAD && slot >= 0 && slot < save_slots.count && save_slots.slots[slot].valid)
          set_main_state(MAIN_STATE_LOAD_SLOT);
        break;
      }
      default:
        party_creation_action(id, param1, param2);
        break;
    }
  }
}

bool drain_front_end_messages() {
  plat::MSG message{};
  while (plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
    if (message.message == plat::WM_QUIT) shutdown_and_exit(0);
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
  }
  if (app_flags & APP_INACTIVE) {
    // Sleeps until a message arrives but leaves it queued for the next call to take. The caller
    // must skip its frame on false, as run_credits does.
    plat::WaitMessage();
    return false;
  }
  return true;
}
