/*
 * Runs the title menu as a loop of its own, which also hosts the load screen opened from it. A
 * pass reads the mouse, drains the messages, then draws the background, lets the dispatcher
 * process queued actions and draws the windows; the dispatcher's changes to main_state steer the
 * loop and end it. The button pictures live in an archive scope opened at the start, so the window
 * must be closed before that scope ends.
 */
#include "game/TitleMenu.h"

#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "game/FrontEnd.h"
#include "game/MouseAsyncShell.h"
#include "game/GameLoop.h"
#include "game/WinMain.h"
#include "interface/SaveLoadScreens.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiWindow.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "plat/messages.h"
#include "plat/window.h"

const TitleButton kTitleButtons[4] = {
    {"title_new", 172, ACTION_TITLE_NEW_GAME, 0, 'N'},
    {"title_load", 227, ACTION_TITLE_LOAD, 1, 'L'},
    {"title_cred", 282, ACTION_TITLE_CREDITS, 2, 'C'},
    {"title_exit", 337, ACTION_TITLE_EXIT, 3, 0},
};

UiWindow* title_window = nullptr;

namespace {

// The icons archive's scope depth with the title's own scope open (0 while no title menu runs).
int title_scope_depth = 0;

void draw_background() {
  const PCXImage& picture = front_end_background();
  if (picture.pixels) screen.DrawImage(0, 0, &picture);
}

}  // namespace

void close_load_screen_scope() {
  // With the title's scope at depth 2, a load screen's scope makes it 3 and is closed; a second
  // call finds 2 and does nothing.
  if (icons_archive.scope_depth() > title_scope_depth) icons_archive.end_scope();
}

void run_title_menu() {
  // 1.
  ui_state = UI_GAME;
  resume_mouse_async();
  if (keyboard_async) keyboard_async->resume();
  sound_system.stop_all();
  clear_held_item();
  icons_archive.begin_scope();
  // Recorded after the scope is opened, so the depth includes the title's own.
  title_scope_depth = icons_archive.scope_depth();

  // 2. Each button takes its picture's size.
  title_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  for (const TitleButton& b : kTitleButtons) {
    // If the texture cannot be loaded, the button gets no picture and a size of 0 by 0, but keeps
    // its action and hot key.
    const int slot = icons_archive.load_texture(b.texture, LODTextureArchive::kPalette16);
    LODTexture* picture = slot >= 0 ? &icons_archive.texture(slot) : nullptr;
    add_button(title_window, kTitleButtonX, b.y, picture ? picture->width : 0, picture ? picture->height : 0,
               BUTTON_RECTANGLE, 0, b.action, b.param, b.hot_key, "", {picture});
  }

  // 3.
  reload_front_end_background("title.pcx");
  set_main_state(MAIN_STATE_TITLE);
  plat::SetForegroundWindow(main_window);
  // Sent rather than posted, so the window procedure has handled the activation before the loop
  // starts.
  plat::SendMessage(main_window, plat::WM_ACTIVATEAPP, 1, 0);

  // 4.
  UiWindow* load_window = nullptr;
  while (main_state == MAIN_STATE_TITLE || main_state == MAIN_STATE_LOAD_SCREEN) {
    int32_t x = 0, y = 0;
    if (mouse) {
      mouse->update_position();
      mouse->get_xy(&x, &y);
    }
    UiWindow* hover = title_window;
    if (main_state == MAIN_STATE_LOAD_SCREEN) {
      // ui_state serves as the "already open" mark: the load screen is built on the first pass in
      // this state and not again.
      if (ui_state != UI_LOAD) {
        reload_front_end_background("lsave640.pcx");
        load_window = current_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
        ui_state = UI_LOAD;
        open_load_screen(0);
      }
      hover = current_window;
    }
    // Skips the drawing for this pass; the loop condition is checked again first.
    if (!drain_front_end_messages()) continue;

    screen.Begin2D();
    draw_background();
    if (mouse_async) mouse_async->process_events(true);
    process_front_end_actions();
    draw_windows();
    if (mouse_async) mouse_async->process_events(true);
    // An open message box suppresses the hover picture of the buttons beneath it.
    const bool box_open = message_box_window && message_box_window->kind == WINDOW_MESSAGE_BOX;
    if (main_state == MAIN_STATE_TITLE && !box_open && hover == title_window && title_window) {
      for (UiButton* b = title_window->first_button; b; b = b->next)
        if (b->contains(x, y) && b->textures[0]) screen.DrawTexture(kTitleButtonX, b->y, b->textures[0]);
    }
    // A chosen slot ends the loop after this pass, so the load screen is taken down here.
    if (main_state == MAIN_STATE_LOAD_SLOT) {
      close_load_screen_scope();
      free_save_slot_thumbnails();
      close_save_load_window();
      if (current_window) close_window(current_window);
      // Must come before current_window is cleared. It keeps step 5 from closing the same window
      // twice.
      if (current_window == load_window) load_window = nullptr;
      current_window = nullptr;
      ui_state = UI_GAME;
      redraw_all = true;
    }
    screen.End2D();
    screen.Present();
  }

  // 5.
  screen.Begin2D();
  process_front_end_actions();
  draw_windows();
  screen.End2D();
  screen.Present();
  release_front_end_background();
  // Still set only if the loop ended without the slot branch closing this window.
  if (load_window && current_window == load_window) {
    close_window(load_window);
    current_window = nullptr;
  }
  close_window(title_window);
  title_window = nullptr;
  title_scope_depth = 0;
  icons_archive.end_scope();
}
