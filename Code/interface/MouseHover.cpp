#include "interface/MouseHover.h"

#include "interface/Interact.h"
#include "interface/UiActionQueue.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/StatusLine.h"

int32_t mouse_hovered_object = 0;

namespace {

constexpr int kViewRight = 467, kViewBottom = 351;  // the panel lies right of and below these

bool button_hit(const UiButton& b, int x, int y) {
  if (b.shape == BUTTON_ELLIPSE) {
    if (b.width <= 0 || b.height <= 0) return false;
    const double dx = double(x - b.x) / b.width, dy = double(y - b.y) / b.height;
    return dx * dx + dy * dy <= 1.0;
  }
  return b.contains(x, y);
}

// The main screen's buttons under (x, y): a button with a hover action posts it, one without
// shows its label; 1 on a hit. Off the buttons (or off the window) the thing in front is named.
int32_t hover_main_screen(int x, int y) {
  const UiWindow* w = main_screen_window;
  if (w && x >= w->x && x <= w->right && y >= w->y && y <= w->bottom) {
    for (const UiButton* b = w->first_button; b; b = b->next) {
      if (!button_hit(*b, x, y)) continue;
      if (b->hover_action != 0) {
        if (!ui_action_queue.full()) ui_action_queue.push(b->hover_action, b->action_param, 0);
      } else {
        set_status_text(b->label);
      }
      return 1;
    }
  }
  return name_of_object_in_front();
}

}  // namespace

void update_mouse_hover() {
  const int32_t previous = mouse_hovered_object;
  mouse_hovered_object = 0;
  int x = 0, y = 0;
  const bool on_screen = mouse_position(x, y) && x >= 0 && x <= 639 && y >= 0 && y <= 479;
  if (on_screen && ui_state == 0 && (x > kViewRight || y > kViewBottom)) mouse_hovered_object = hover_main_screen(x, y);
  if (mouse_hovered_object == 0 && previous != 0) {
    hint_text[0] = 0;
    status_redraw = true;
  }
}
