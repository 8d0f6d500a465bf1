/*
 * Turns mouse clicks into interface actions. A left click runs through a fixed series of tests
 * (title state, shown popup, waiting question, Ctrl+click in the 3D view, then the window stack
 * from the top), and the first that applies ends the handling. Closing a question happens at once,
 * while button and stealing actions are posted to ui_action_queue. The window stack holds ids one
 * above the index in ui_windows, so every walk checks the id's range before indexing.
 */
#include "interface/InputRouting.h"

#include <algorithm>
#include <cmath>

#include "creatures/Actor.h"
#include "creatures/TurnBased.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "interface/EventDialogs.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/keys.h"
#include "world/Picking.h"

namespace {

bool button_hit(const UiButton& b, int x, int y) {
  // For an ellipse, x and y are the centre and width acts as the radius. The distance is cut to a
  // whole number first: with width 10, a distance of 9.9 becomes 9 and hits, while 10.0 misses.
  if (b.shape == BUTTON_ELLIPSE) {
    const double dx = x - b.x, dy = y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy)) < b.width;
  }
  return b.contains(x, y);
}

// The right and bottom edges belong to the window.
bool window_holds(const UiWindow& w, int x, int y) { return x >= w.x && x <= w.right && y >= w.y && y <= w.bottom; }

// The question window that waits for any key (a "press to go on" pause of an event), or null.
UiWindow* waiting_question_window() {
  for (int position = ui_window_top; position >= 0; --position) {
    const int32_t id = ui_window_stack[position];
    if (id < 1 || id > kMaxUiWindows) continue;
    UiWindow& w = ui_windows[id - 1];
    if (w.kind == WINDOW_EVENT_QUESTION && w.param == EVENT_WAIT_FOR_PLAYER) return &w;
  }
  return nullptr;
}

bool in_view(int x, int y) {
  // The corners of view_settings may come in either order, so they are sorted before the inclusive
  // test.
  const int x1 = std::min(view_settings.x1, view_settings.x2), x2 = std::max(view_settings.x1, view_settings.x2);
  const int y1 = std::min(view_settings.y1, view_settings.y2), y2 = std::max(view_settings.y1, view_settings.y2);
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// Ctrl+click in the 3D view: an actor near by is robbed by the active member who can act and has
// the stealing skill. True when the click was such a click (it then goes no further).
bool ctrl_click(int x, int y) {
  if (ui_state != UI_GAME || main_state != MAIN_STATE_IN_GAME || !in_view(x, y)) return false;
  if (!(plat::GetAsyncKeyState(plat::VK_CONTROL) & 0x8000)) return false;
  const int32_t pick = pick_value_under_cursor();
  // Nothing was picked, but the click is still used up and does not reach the windows.
  if (pick == -1) return true;
  // The picked value holds the depth in its upper 16 bits and the object id in its lower 16:
  // 0x01000000 plus an id means depth 256.
  const uint32_t value = static_cast<uint32_t>(pick);
  const int32_t id = static_cast<int32_t>(value & 0xFFFF);
  // active_player counts from 1. Outside the party's range p stays null, and no theft is queued.
  const Player* p = active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
  if (object_id_kind(id) == OBJECT_ID_ACTOR && (value >> 16) < 512 && p && p->can_act() && p->has_stealing()) {
    if (!ui_action_queue.full()) ui_action_queue.push(ACTION_LOOT_OR_STEAL, object_id_index(id), 0);
    if (turn_based_in_phase(3)) turn_based_combat.end_party_moves();
  }
  return true;
}

}  // namespace

void handle_left_click(const plat::POINT* point) {
  if (ui_state == UI_TITLE) return;
  if (right_click_popup_shown()) return;
  int x = 0, y = 0;
  if (point) {
    x = point->x;
    y = point->y;
  } else {
    mouse_position(x, y);
  }
  // This comes before the window search, so a click anywhere on the screen answers the question.
  if (UiWindow* question = waiting_question_window()) {
    (void)question;
    status_text[0] = '\0';
    close_event_question_window();
    return;
  }
  if (ctrl_click(x, y)) return;
  for (int position = ui_window_top; position >= 0; --position) {
    const int32_t id = ui_window_stack[position];
    if (id < 1 || id > kMaxUiWindows) continue;
    UiWindow& window = ui_windows[id - 1];
    if (!window.in_use() || !window_holds(window, x, y)) continue;
    for (UiButton* b = window.first_button; b; b = b->next) {
      if (!button_hit(*b, x, y)) continue;
      b->pressed = 1;
      ui_action_queue.cut();
      ui_action_queue.push(b->click_action, b->action_param, 0);
      return;
    }
    return;
  }
}

bool dialogue_window_open() {
  for (int position = 0; position <= ui_window_top; ++position) {
    const int32_t id = ui_window_stack[position];
    if (id >= 1 && id <= kMaxUiWindows && ui_windows[id - 1].kind == WINDOW_CONVERSATION) return true;
  }
  return false;
}
