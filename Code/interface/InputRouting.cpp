#include "interface/InputRouting.h"

#include <cmath>

#include "interface/UiActionQueue.h"
#include "interface/UiWindow.h"

namespace {

bool button_hit(const UiButton& b, int x, int y) {
  if (b.shape == BUTTON_ELLIPSE) {
    const double dx = x - b.x, dy = y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy)) < b.width;
  }
  return b.contains(x, y);
}

bool window_holds(const UiWindow& w, int x, int y) { return x >= w.x && x <= w.right && y >= w.y && y <= w.bottom; }

}  // namespace

void handle_left_click(const plat::POINT* point) {
  if (ui_state == UI_TITLE) return;
  if (ui_hooks.info_popup_shown && ui_hooks.info_popup_shown()) return;
  int x = 0, y = 0;
  if (point) {
    x = point->x;
    y = point->y;
  } else {
    mouse_position(x, y);
  }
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
