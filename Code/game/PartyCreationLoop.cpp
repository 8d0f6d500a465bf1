/*
 * Runs the party creation screen as its own loop until the main state changes. Each pass handles
 * mouse events and hover actions, then draws a frame and carries out queued actions; a
 * loop_request found after the frame ends the loop as accepted or left. The background is loaded
 * before the loop and released after it, and the asynchronous mouse is resumed and suspended at
 * the same two points.
 */
#include "game/PartyCreationLoop.h"

#include "engine/data/PCXImage.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/input/MouseAsync.h"
#include "engine/input/UiActionQueue.h"
#include "engine/system/Shell.h"
#include "game/FrontEnd.h"
#include "game/WinMain.h"
#include "interface/PartyCreation.h"
#include "interface/UiDraw.h"
#include "interface/UiWindow.h"
#include "plat/messages.h"

namespace {

// Every button of the screen's window under the pointer posts its hover action.
void post_hover_actions() {
  int x = 0, y = 0;
  if (!current_window || !mouse_position(x, y)) return;
  // When the queue is full, hover actions are dropped; a later pass posts them again while the
  // pointer stays.
  for (UiButton* b = current_window->first_button; b; b = b->next)
    if (b->hover_action && b->contains(x, y) && !ui_action_queue.full())
      ui_action_queue.push(b->hover_action, b->action_param, 0);
}

}  // namespace

int run_party_creation() {
  // 1.
  reload_front_end_background("makeme.pcx");
  if (mouse_async) mouse_async->resume();
  if (current_window) current_window->entry_state = 0;
  set_main_state(MAIN_STATE_PARTY_CREATION);

  // 2.
  int result = kPartyCreationAccepted;
  while (main_state == MAIN_STATE_PARTY_CREATION) {
    if (mouse_async) mouse_async->process_events(true);
    post_hover_actions();
    // False skips the drawing, but the loop condition is still tested.
    if (!drain_front_end_messages()) continue;
    screen.Begin2D();
    draw_party_creation(&front_end_background());
    process_front_end_actions();
    draw_windows();
    screen.End2D();
    screen.Present();
    if (loop_request == LOOP_PARTY_ACCEPTED) {
      // Only acceptance is cleared here; LOOP_QUIT stays set on return.
      loop_request = LOOP_NONE;
      set_main_state(MAIN_STATE_NEW_GAME);
    } else if (loop_request == LOOP_QUIT) {
      result = kPartyCreationLeft;
      set_main_state(MAIN_STATE_TITLE);
    }
  }

  // 3.
  release_front_end_background();
  close_party_creation();
  if (mouse_async) mouse_async->suspend();
  return result;
}
