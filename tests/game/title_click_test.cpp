// The left-click routing the title menu relies on: the top window under the point takes the
// click, its first button under the point posts its action (the queue cut to its head), a click
// on no button of that window is ignored; an ellipse takes a click only closer than its width.
#include <gtest/gtest.h>

#include "interface/InputRouting.h"
#include "windows_fixture.h"

namespace {

class ClickTest : public game_test::WindowsTest {
 protected:
  // The posted action id, 0 when none.
  static int32_t click(int x, int y) {
    ui_action_queue.clear();
    const plat::POINT p{x, y};
    handle_left_click(&p);
    int32_t id = 0, p1 = 0, p2 = 0;
    return ui_action_queue.pop(id, p1, p2) ? id : 0;
  }
};

TEST_F(ClickTest, TopWindowTakesTheClick) {
  UiWindow* title = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* exit = add_button(title, 495, 337, 128, 40, BUTTON_RECTANGLE, 0, 57, 3, 0, "");
  add_button(title, 495, 337, 128, 40, BUTTON_RECTANGLE, 0, 99, 0, 0, "");  // under the first
  EXPECT_EQ(click(495, 337), 57);
  EXPECT_EQ(exit->pressed, 1);
  EXPECT_EQ(click(622, 376), 57);  // inclusive corners
  EXPECT_EQ(click(623, 376), 0);
  EXPECT_EQ(click(10, 10), 0);

  // A window above without a button there hides the button below.
  open_window(400, 300, 200, 100, WINDOW_PLAIN, 0);
  EXPECT_EQ(click(500, 340), 0);
  EXPECT_EQ(click(610, 376), 57);  // outside the upper window

  // The queue is cut to its head before the post.
  ui_action_queue.push(10, 0, 1);
  ui_action_queue.push(11, 0, 0);
  const plat::POINT p{610, 376};
  handle_left_click(&p);
  EXPECT_EQ(ui_action_queue.count, 2);
  EXPECT_EQ(ui_action_queue.entries[0].id, 10);
  EXPECT_EQ(ui_action_queue.entries[1].id, 57);

  // Nothing while a full-screen movie owns the screen or the information popup shows.
  ui_state = UI_TITLE;
  EXPECT_EQ(click(610, 376), 0);
  ui_state = UI_GAME;
  right_click_popup_state = 1;
  EXPECT_EQ(click(610, 376), 0);
  right_click_popup_state = 0;
}

TEST_F(ClickTest, EllipseByWholeNumberDistance) {
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  add_button(w, 100, 100, 10, 0, BUTTON_ELLIPSE, 0, 42, 0, 0, "");
  EXPECT_EQ(click(110, 100), 0);   // exactly the width away
  EXPECT_EQ(click(109, 100), 42);
  EXPECT_EQ(click(107, 107), 42);  // 9.9 truncates to 9
  EXPECT_EQ(click(108, 107), 0);   // 10.6 truncates to 10
}

}  // namespace
