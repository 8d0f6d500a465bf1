/*
 * Turns events queued by the asynchronous mouse into picks in the 3D view and interface actions,
 * and keeps that mouse suspended while a message box is open. dispatch_mouse_async sorts the
 * calls; left and right clicks go to helpers that pick first and then pass the event to the
 * interface or the card game. The message box hook is chained: the previous hook is kept and
 * called, and put back when the hold ends.
 */
#include "game/MouseAsyncShell.h"

#include "cards/am_dq.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "game/Game.h"
#include "interface/InputRouting.h"
#include "interface/RightClickPopup.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "plat/msgbox.h"
#include "world/Core3D.h"
#include "world/Picking.h"

namespace {

constexpr float kLeftPickDepth = 512.0f;

// Gives 0 until the game and its 3D core exist.
float far_clip_distance() { return game && game->core3d ? game->core3d->far_clip_distance() : 0.0f; }

void pick(float depth, const MouseEvent& e, const VisSelectionFilter& billboards, const VisSelectionFilter& facets,
          bool outline) {
  if (game) game->Pick(depth, e.x, e.y, outline, billboards, facets);
}

void dispatch_click(const MouseEvent& e) {
  plat::POINT point{e.x, e.y};
  switch (e.button) {
    case MOUSE_LEFT:
      pick(kLeftPickDepth, e, vis_filter_event_decorations, vis_filter_event_facets, false);
      // In party creation a click also works like the select key, and this happens before the
      // click itself is routed.
      if (main_state == MAIN_STATE_PARTY_CREATION) navigate_buttons(kNavSelectKey);
      handle_left_click(&point);
      break;
    case MOUSE_RIGHT:
      pick(far_clip_distance(), e, vis_filter_decorations, vis_filter_event_facets, false);
      show_right_click_popup(&point);
      break;
    case MOUSE_MIDDLE:
      pick(far_clip_distance(), e, vis_filter_event_decorations, vis_filter_all_facets, true);
      break;
    default:
      break;
  }
}

void dispatch_double_click(const MouseEvent& e) {
  switch (e.button) {
    case MOUSE_LEFT:
      pick(kLeftPickDepth, e, vis_filter_event_decorations, vis_filter_event_facets, false);
      card_game_note_left_double_click();
      break;
    case MOUSE_RIGHT:
      pick(far_clip_distance(), e, vis_filter_decorations, vis_filter_event_facets, false);
      card_game_note_right_double_click();
      break;
    default:
      break;
  }
}

plat::MessageBoxHook outer_box_hook;
bool holding_boxes = false;

}  // namespace

bool async_mouse_mode() { return screen.D3Drend != nullptr && screen.device_slot == 1; }

void dispatch_mouse_async(MouseAsyncCall call, const MouseEvent& event) {
  switch (call) {
    case MouseAsyncCall::click:
      dispatch_click(event);
      break;
    case MouseAsyncCall::double_click:
      dispatch_double_click(event);
      break;
    case MouseAsyncCall::close_popups:
      close_dialog_and_resume();
      break;
    case MouseAsyncCall::clear_pick:
      if (vis) vis->pick_list.clear();
      break;
  }
}

void suspend_mouse_async() {
  if (mouse_async) mouse_async->suspend();
}

void resume_mouse_async() {
  if (mouse_async) mouse_async->resume();
}

void hold_mouse_around_message_boxes(bool on) {
  // A second call with true would save this file's own hook as the outer one, and each box would
  // then call itself without end.
  if (on == holding_boxes) return;
  holding_boxes = on;
  if (!on) {
    plat::set_message_box_hook(std::move(outer_box_hook));
    outer_box_hook = nullptr;
    return;
  }
  outer_box_hook = plat::set_message_box_hook(
      [](plat::HWND owner, const std::string& text, const std::string& caption, uint32_t flags) {
        // A box inside an error report finds the mouse already suspended and leaves it so.
        const bool running = mouse_async && mouse_async->has_device();
        if (running) mouse_async->suspend();
        // Without an earlier hook the default box is shown, so the answer comes from one of the
        // two.
        const int answer = outer_box_hook ? outer_box_hook(owner, text, caption, flags)
                                          : plat::default_message_box(owner, text, caption, flags);
        // mouse_async is tested again because the mouse may have been deleted while the box was
        // open.
        if (running && mouse_async) mouse_async->resume();
        return answer;
      });
}
