// What the shell does with the asynchronous mouse's events (game/MouseAsyncShell.h): a left click
// goes to the interface's routing at the event's own point, a right click opens the right-click
// popup there, a release closes it again and resumes the game timer; without a game object
// nothing is picked.
#include <gtest/gtest.h>

#include "engine/system/Timer.h"
#include "game/Game.h"
#include "game/MouseAsyncShell.h"
#include "windows_fixture.h"

namespace {

class MouseDispatchTest : public game_test::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    game = nullptr;
  }
};

}  // namespace

TEST_F(MouseDispatchTest, ClicksReachTheRoutingAtTheirOwnPoint) {
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  add_button(w, 495, 337, 128, 40, BUTTON_RECTANGLE, 0, 57, 3, 0, "");
  int32_t id = 0, p1 = 0, p2 = 0;

  dispatch_mouse_async(MouseAsyncCall::click, MouseEvent{500, 340, MOUSE_LEFT});
  ASSERT_TRUE(ui_action_queue.pop(id, p1, p2));
  EXPECT_EQ(id, 57);
  // Off the button, the middle button, and a double click post nothing.
  dispatch_mouse_async(MouseAsyncCall::click, MouseEvent{10, 10, MOUSE_LEFT});
  dispatch_mouse_async(MouseAsyncCall::click, MouseEvent{500, 340, MOUSE_MIDDLE});
  dispatch_mouse_async(MouseAsyncCall::double_click, MouseEvent{500, 340, MOUSE_LEFT});
  EXPECT_FALSE(ui_action_queue.pop(id, p1, p2));
  // Nothing to pick without a game object; the hover pick's clearing needs none either.
  dispatch_mouse_async(MouseAsyncCall::clear_pick, MouseEvent{});
}

TEST_F(MouseDispatchTest, ARightClickOpensThePopupAndTheReleaseClosesIt) {
  game_timer.resume();
  dispatch_mouse_async(MouseAsyncCall::click, MouseEvent{300, 200, MOUSE_RIGHT});
  EXPECT_EQ(right_click_popup_state, 1);
  EXPECT_TRUE(game_timer.paused);
  dispatch_mouse_async(MouseAsyncCall::close_popups, MouseEvent{});
  EXPECT_EQ(right_click_popup_state, 0);
  EXPECT_FALSE(game_timer.paused);
}
