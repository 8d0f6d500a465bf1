// Windows and buttons: the pool and stack, button lists, keyboard navigation, hot keys, press
// feedback, the message box, the built-in window kinds and the view-cover rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine_fixture.h"
#include "engine/input/KeyBindings.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/video_fixture.h"
#include "interface/CharacterScreen.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "plat/keys.h"
#include "plat/movie.h"
#include "ui_fixture.h"

namespace {

using video_test::open_null_movie;

using ui_test::UiTest;

// The tests open windows on the shared stack, feed them keys, button presses or closes, and read
// the outcome from window fields, the drained action queue, and recorded sounds and calls. The
// windows, queue and mode are globals, which UiTest resets around each of its tests. Its TearDown
// closes leftover windows first and then compares the memory block count with the one at the
// start, so a test may end with windows open but not with blocks lost. The last test uses no
// fixture and has to put ui_state and the movie back itself.
class WindowStack : public UiTest {};

TEST_F(WindowStack, ClosingAMiddleWindowKeepsEveryPositionEqualToItsIndex) {
  UiWindow* w[6];
  for (int i = 0; i < 6; ++i) {
    w[i] = open_window(i, 0, 10, 10, WINDOW_PLAIN, i);
    ASSERT_NE(w[i], nullptr);
    EXPECT_EQ(w[i]->stack_position, i);
  }
  EXPECT_EQ(ui_window_top, 5);
  // Windows 3, 4 and 5 must each move down one place, and their stack_position must move with
  // them.
  close_window(w[2]);
  EXPECT_EQ(ui_window_top, 4);
  expect_consistent_stack();
  const int order[] = {0, 1, 3, 4, 5};
  // A stack entry holds the pool index plus one, with 0 for an empty place, hence the minus one.
  // Each window's param is its opening number, so it still identifies the window after the shift.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ui_windows[ui_window_stack[i] - 1].param, order[i]) << i;
  close_window(w[0]);  // the bottom
  // This window was opened at position 5 but sits at 3 by now, after the two closes below it. A
  // close that relied on the position from opening time would take out the wrong entry.
  close_window(w[5]);  // the top
  expect_consistent_stack();
  EXPECT_EQ(ui_window_top, 2);
  // The freed slots are reused first-free, and a new window goes on top.
  UiWindow* again = open_window(0, 0, 1, 1, WINDOW_PLAIN, 99);
  // Pool slots 0, 2 and 5 are free here and the lowest is taken. The slot says nothing about
  // depth: this window is in slot 0 but at stack position 3, above the three that remain.
  EXPECT_EQ(again, &ui_windows[0]);
  EXPECT_EQ(again->stack_position, 3);
  expect_consistent_stack();
}

TEST_F(WindowStack, ClosingNullOrAClosedWindowDoesNothing) {
  UiWindow* a = open_window(0, 0, 1, 1, WINDOW_PLAIN, 0);
  UiWindow* b = open_window(0, 0, 1, 1, WINDOW_PLAIN, 0);
  close_window(a);
  // Window b has dropped to position 0, the place a held. A second close that went by a's old
  // position would take b off the stack.
  close_window(a);
  close_window(nullptr);
  EXPECT_EQ(ui_window_top, 0);
  EXPECT_EQ(b->stack_position, 0);
  expect_consistent_stack();
}

TEST_F(WindowStack, RectangleAndFields) {
  UiWindow* w = open_window(100, 50, 200, 80, WINDOW_GAME_MENU, 7, 3, "caption");
  ASSERT_NE(w, nullptr);
  // The right and bottom edges are inclusive: 100 + 200 - 1 = 299 and 50 + 80 - 1 = 129.
  EXPECT_EQ(w->right, 299);
  EXPECT_EQ(w->bottom, 129);
  EXPECT_EQ(w->kind, WINDOW_GAME_MENU);
  EXPECT_EQ(w->param, 7);
  EXPECT_EQ(w->param2, 3);
  EXPECT_EQ(w->text, "caption");
  // A new window takes no part in keyboard navigation until set_navigation is called with a count
  // above zero.
  EXPECT_EQ(w->nav_enabled, 0);
}

TEST_F(WindowStack, TwentyFirstWindowIsRefusedAndReported) {
  for (int i = 0; i < kMaxUiWindows; ++i) ASSERT_NE(open_window(0, 0, 1, 1, WINDOW_PLAIN, i), nullptr);
  // The refused window has a different kind from those that fill the pool, so the kind in the log
  // can only be that of the failed open. The stack must stay as it was, with its top at 19.
  EXPECT_EQ(open_window(0, 0, 1, 1, WINDOW_BOOK, 200), nullptr);
  EXPECT_EQ(ui_window_top, kMaxUiWindows - 1);
  expect_consistent_stack();
  const std::string log = engine_test::read_file("errorlog.txt");
  EXPECT_NE(log.find("kind 9"), std::string::npos) << log;
  EXPECT_NE(log.find("20 windows"), std::string::npos) << log;
  // Kind 0 would mark the slot free while it sits on the stack: refused too.
  close_window(&ui_windows[3]);
  // A slot is free after the close above, so the null result comes from the kind and not from a
  // full pool.
  EXPECT_EQ(open_window(0, 0, 1, 1, WINDOW_FREE, 0), nullptr);
  EXPECT_EQ(ui_window_top, kMaxUiWindows - 2);
}

class Buttons : public UiTest {};

TEST_F(Buttons, PlacementShapesLabelsAndTextures) {
  UiWindow* w = open_window(100, 40, 300, 300, WINDOW_PLAIN, 0);
  LODTexture a, b;
  UiButton* rect = add_button(w, 10, 20, 30, 40, BUTTON_RECTANGLE, 93, 110, 2, 'x', "hint", {&a, &b});
  ASSERT_NE(rect, nullptr);
  // Button positions are given relative to the window and stored as screen positions: 100 + 10 =
  // 110 and 40 + 20 = 60. The far edges are inclusive again, so the right edge is 110 + 30 - 1 =
  // 139.
  EXPECT_EQ(rect->x, 110);
  EXPECT_EQ(rect->y, 60);
  EXPECT_EQ(rect->right, 139);
  EXPECT_EQ(rect->bottom, 99);
  EXPECT_EQ(rect->hover_action, 93);
  EXPECT_EQ(rect->click_action, 110);
  EXPECT_EQ(rect->action_param, 2);
  EXPECT_EQ(rect->hot_key, 'x');
  EXPECT_STREQ(rect->label, "hint");
  EXPECT_EQ(rect->texture_count, 2);
  EXPECT_EQ(rect->textures[1], &b);
  EXPECT_EQ(rect->window, w);
  EXPECT_EQ(rect->pressed, 0);

  // A height of 0 on an ellipse means a circle, and the width is used for both. A rectangle keeps
  // its height of 0, and an ellipse with a height of its own keeps that.
  UiButton* circle = add_button(w, 0, 0, 31, 0, BUTTON_ELLIPSE, 0, 1, 0, 0, nullptr);
  EXPECT_EQ(circle->height, 31);
  UiButton* flat = add_button(w, 0, 0, 31, 0, BUTTON_RECTANGLE, 0, 1, 0, 0, "");
  EXPECT_EQ(flat->height, 0);
  UiButton* ellipse = add_button(w, 0, 0, 31, 40, BUTTON_ELLIPSE, 0, 1, 0, 0, "");
  EXPECT_EQ(ellipse->height, 40);

  const std::string long_label(300, 'L');
  // Both inputs are too long on purpose. The label is cut to its first 102 characters and the
  // sixth texture is dropped, without the button being refused.
  UiButton* cut = add_button(w, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 0, 0, 0, long_label.c_str(),
                             {&a, &b, &a, &b, &a, &b});
  EXPECT_EQ(std::string(cut->label), long_label.substr(0, 102));
  EXPECT_EQ(cut->texture_count, 5);
  // A null texture ends the list, so &b behind it is not counted.
  UiButton* stop = add_button(w, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 0, 0, 0, "", {&a, nullptr, &b});
  EXPECT_EQ(stop->texture_count, 1);

  EXPECT_EQ(w->button_count, 6);
  // Buttons are indexed in the order they were added, and an index equal to the count gives null
  // instead of reading past the end.
  EXPECT_EQ(w->button_at(0), rect);
  EXPECT_EQ(w->button_at(3), ellipse);
  EXPECT_EQ(w->button_at(5), stop);
  EXPECT_EQ(w->button_at(6), nullptr);
  EXPECT_EQ(w->last_button, stop);
  EXPECT_EQ(add_button(nullptr, 0, 0, 1, 1, 1, 0, 0, 0, 0, ""), nullptr);
}

TEST_F(Buttons, RemoveHeadMiddleAndTailAndFreeWithTheWindow) {
  const int before = memory_manager.block_count();
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* b[4];
  for (int i = 0; i < 4; ++i) b[i] = add_button(w, i, 0, 1, 1, BUTTON_RECTANGLE, 0, i, 0, 0, "");
  // Each button is one block of the memory manager, while the window itself comes from the pool
  // and adds none. That makes the block count a direct check that buttons are freed.
  EXPECT_EQ(memory_manager.block_count(), before + 4);
  // The removals take a middle button, then the head, then the tail, so each way of relinking the
  // list is covered. Only b[2] remains, with null on both sides.
  remove_button(b[1]);
  EXPECT_EQ(w->button_count, 3);
  EXPECT_EQ(b[0]->next, b[2]);
  EXPECT_EQ(b[2]->prev, b[0]);
  remove_button(b[0]);
  EXPECT_EQ(w->first_button, b[2]);
  EXPECT_EQ(b[2]->prev, nullptr);
  remove_button(b[3]);
  EXPECT_EQ(w->last_button, b[2]);
  EXPECT_EQ(b[2]->next, nullptr);
  remove_button(nullptr);
  EXPECT_EQ(w->button_count, 1);
  // Appending after the removals shows that the tail pointer is still usable, and gives the close
  // two linked buttons to free.
  add_button(w, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 9, 0, 0, "");
  close_window(w);
  // Reading w after the close is valid because windows live in the ui_windows array and are not
  // freed, unlike their buttons.
  EXPECT_EQ(w->button_count, 0);
  EXPECT_EQ(w->first_button, nullptr);
  EXPECT_EQ(memory_manager.block_count(), before);
}

class Navigation : public UiTest {
 protected:
  // A window with `n` stacked buttons 20 high at y = 20 * i, click actions 200 + i.
  UiWindow* menu(int n, int mouse_select, int step = 1, int first = 0) {
    // Repeated calls put their windows at the same place, so with two menus one mouse position
    // lies over a button of both.
    UiWindow* w = open_window(0, 0, 100, 400, WINDOW_PLAIN, 0);
    for (int i = 0; i < n; ++i) add_button(w, 0, 20 * i, 100, 20, BUTTON_RECTANGLE, 0, 200 + i, i, 0, "");
    // The count covers the buttons from `first` to the end: menu(5, 0, 1, 1) makes 4 buttons
    // navigable, indices 1 to 4, and leaves button 0 out.
    w->set_navigation(n - first, mouse_select, step, first);
    return w;
  }
};

TEST_F(Navigation, SetNavigation) {
  UiWindow* w = open_window(0, 0, 1, 1, WINDOW_PLAIN, 0);
  w->set_navigation(4, 1, 2, 3);
  EXPECT_EQ(w->nav_count, 4);
  EXPECT_EQ(w->nav_current, 3);
  EXPECT_EQ(w->nav_first, 3);
  EXPECT_EQ(w->nav_enabled, 1);
  // A count of 0 switches navigation off and zeroes the current and first indices, even though 3
  // is passed as the first. The step and the mouse flag are still stored.
  w->set_navigation(0, 0, 5, 3);
  EXPECT_EQ(w->nav_count, 0);
  EXPECT_EQ(w->nav_current, 0);
  EXPECT_EQ(w->nav_first, 0);
  EXPECT_EQ(w->nav_enabled, 0);
  EXPECT_EQ(w->nav_page_step, 5);
  EXPECT_EQ(w->nav_mouse_select, 0);
}

TEST_F(Navigation, UpAndDownWrapAndPost) {
  UiWindow* w = menu(5, 0, 1, 1);  // navigable buttons 1-4
  EXPECT_TRUE(navigate_buttons(plat::VK_UP));
  EXPECT_EQ(w->nav_current, 4);  // up on the first selects the last
  EXPECT_TRUE(navigate_buttons(plat::VK_DOWN));
  EXPECT_EQ(w->nav_current, 1);  // down on the last selects the first
  EXPECT_TRUE(navigate_buttons(plat::VK_DOWN));
  EXPECT_EQ(w->nav_current, 2);
  const auto posted = drain();
  // Each move posts the click action and parameter of the button it lands on, so landing on 4, 1
  // and 2 gives 204, 201 and 202 in that order.
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].id, 204);
  EXPECT_EQ(posted[0].param1, 4);
  EXPECT_EQ(posted[1].id, 201);
  EXPECT_EQ(posted[2].id, 202);
  EXPECT_EQ(posted[2].param2, 0);
}

TEST_F(Navigation, MouseSelectMovesWithoutPostingAndFollowsTheMouse) {
  UiWindow* w = menu(4, 1);
  EXPECT_TRUE(navigate_buttons(plat::VK_DOWN));
  EXPECT_EQ(w->nav_current, 1);
  EXPECT_TRUE(drain().empty());
  mouse_x = 50;
  // Button i covers y from 20 * i to 20 * i + 19, so 65 falls in button 3, which spans 60 to 79.
  mouse_y = 65;  // the fourth button
  EXPECT_TRUE(navigate_buttons(plat::VK_NEXT));
  EXPECT_EQ(w->nav_current, 3);
  // This point is still inside the window, which is 400 high, but under the last button. The key
  // then reports false and leaves the selection alone.
  mouse_y = 300;  // below every button
  EXPECT_FALSE(navigate_buttons(plat::VK_NEXT));
  EXPECT_EQ(w->nav_current, 3);
}

TEST_F(Navigation, PageDownSkipsWindowsWithoutMouseSelectAndSelectDoesNot) {
  UiWindow* lower = menu(3, 1);
  UiWindow* upper = menu(3, 0);
  mouse_x = 10;
  mouse_y = 25;
  // At y = 25 the mouse is over button 1 of both windows. The upper one has no mouse selection, so
  // this key passes it by and selects in the lower one.
  EXPECT_TRUE(navigate_buttons(plat::VK_NEXT));
  EXPECT_EQ(lower->nav_current, 1);
  EXPECT_EQ(upper->nav_current, 0);
  // This key takes the topmost navigable window whatever its mouse flag. It selects without
  // posting, although the arrow keys do post for a window of this sort.
  EXPECT_TRUE(navigate_buttons(kNavSelectKey));
  EXPECT_EQ(upper->nav_current, 1);
  EXPECT_TRUE(drain().empty());
}

TEST_F(Navigation, LeftAndRightStepEveryWindowAndReturnFalse) {
  // The two windows have different steps, 2 and 4, so the indices show that each moves by its own.
  UiWindow* lower = menu(6, 0, 2);
  UiWindow* upper = menu(6, 1, 4);
  ui_state = UI_PARTY_CREATION;
  EXPECT_FALSE(navigate_buttons(plat::VK_RIGHT));
  EXPECT_EQ(upper->nav_current, 4);
  EXPECT_EQ(lower->nav_current, 2);
  // One sound is played for each window that moved, so two for a single key.
  EXPECT_EQ(sounds, (std::vector<int>{66, 66}));
  // The upper window would go from 4 to 8, past its 6 buttons, so it stays instead of wrapping as
  // up and down do. The lower one still moves, from 2 to 4.
  EXPECT_FALSE(navigate_buttons(plat::VK_RIGHT));
  EXPECT_EQ(upper->nav_current, 4);  // 8 would leave the buttons
  EXPECT_EQ(lower->nav_current, 4);
  EXPECT_FALSE(navigate_buttons(plat::VK_LEFT));
  EXPECT_EQ(upper->nav_current, 0);
  EXPECT_EQ(lower->nav_current, 2);
  // Only the window without mouse selection posts, and it posts even when it did not move.
  const auto posted = drain();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].id, 202);
  EXPECT_EQ(posted[1].id, 204);
  EXPECT_EQ(posted[2].id, 202);
  // The three keys moved two, one and two windows, which gives five sounds. The step refused to
  // the upper window made none.
  EXPECT_EQ(sounds.size(), 5u);
}

TEST_F(Navigation, WindowsWithoutNavigationAreSkippedAndAFullQueueDropsThePost) {
  UiWindow* w = menu(3, 0);
  open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);  // above it, not navigable
  // Forty entries fill the queue. The key below must still move the selection and return true;
  // just the post is lost.
  for (int i = 0; i < 40; ++i) ui_action_queue.push(1, 0, 0);
  EXPECT_TRUE(navigate_buttons(plat::VK_DOWN));
  EXPECT_EQ(w->nav_current, 1);
  EXPECT_EQ(ui_action_queue.count, 40);
  EXPECT_FALSE(navigate_buttons(plat::VK_ESCAPE));
  reset_ui_windows();
  EXPECT_FALSE(navigate_buttons(plat::VK_DOWN));
}

class HotKeys : public UiTest {};

TEST_F(HotKeys, LowerCaseLetterPressesTheUpperCaseButtonFromTheTopDown) {
  UiWindow* low = open_window(0, 0, 100, 100, WINDOW_PLAIN, 0);
  UiButton* lower_a = add_button(low, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 300, 1, 'A', "");
  UiWindow* top = open_window(0, 0, 100, 100, WINDOW_PLAIN, 0);
  UiButton* upper_a = add_button(top, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 301, 2, 'A', "");
  // Both windows have an 'A' button and the search starts at the top of the stack, so the upper
  // one wins until its window is closed.
  EXPECT_EQ(press_button_by_hotkey('a'), upper_a);
  close_window(top);
  EXPECT_EQ(press_button_by_hotkey('A'), lower_a);
  EXPECT_EQ(press_button_by_hotkey('b'), nullptr);
  EXPECT_EQ(press_button_by_hotkey(0), nullptr);
  const auto posted = drain();
  // Two of the five calls found a button and posted. A key with no match posts nothing.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].id, 301);
  EXPECT_EQ(posted[0].param1, 2);
  EXPECT_EQ(posted[1].id, 300);
}

TEST_F(HotKeys, AFullScreenWindowHidesTheButtonsBelowIt) {
  UiWindow* game = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  add_button(game, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 105, 0, 'C', "");
  UiWindow* screen = open_window(0, 0, 640, 480, WINDOW_CHARACTER, 0);
  add_button(screen, 0, 0, 1, 1, BUTTON_RECTANGLE, 0, 115, 0, 'S', "");
  // The search goes down the stack and ends at the first full-screen window, so the 'C' button
  // beneath is not reached.
  EXPECT_EQ(press_button_by_hotkey('c'), nullptr);
  // The window that ends the search still has its own buttons tried.
  EXPECT_NE(press_button_by_hotkey('s'), nullptr);
  close_window(screen);
  open_window(10, 10, 100, 100, WINDOW_PLAIN, 0);  // not full screen
  EXPECT_NE(press_button_by_hotkey('c'), nullptr);
  // A full queue drops the post but still reports the button.
  while (!ui_action_queue.full()) ui_action_queue.push(1);
  EXPECT_NE(press_button_by_hotkey('c'), nullptr);
}

TEST_F(HotKeys, SwappingTwoLettersWithTwoCalls) {
  UiWindow* w = open_window(0, 0, 10, 10, WINDOW_PLAIN, 0);
  UiButton* a1 = add_button(w, 0, 0, 1, 1, 1, 0, 1, 0, 'A', "");
  UiButton* b1 = add_button(w, 0, 0, 1, 1, 1, 0, 2, 0, 'B', "");
  UiWindow* v = open_window(0, 0, 10, 10, WINDOW_PLAIN, 0);
  UiButton* a2 = add_button(v, 0, 0, 1, 1, 1, 0, 3, 0, 'A', "");
  UiButton* none = add_button(v, 0, 0, 1, 1, 1, 0, 4, 0, 0, "");
  // The flag is true on the first call of a swap and false on the second. The second call must
  // pass over a1 and a2, which already read 'B' by then; otherwise they would be turned back to
  // 'A' and the swap would be lost.
  replace_button_hotkeys('a', 'b', true);
  replace_button_hotkeys('B', 'A', false);
  EXPECT_EQ(a1->hot_key, 'B');
  EXPECT_EQ(a2->hot_key, 'B');
  EXPECT_EQ(b1->hot_key, 'A');
  // Key 0 marks a button without a hot key. If it were accepted as a letter to replace, such
  // buttons would all gain 'Q'.
  replace_button_hotkeys(0, 'Q', true);
  EXPECT_EQ(none->hot_key, 0);
}

class Feedback : public UiTest {};

TEST_F(Feedback, KindsCloseAndPostWhatTheyAsk) {
  UiWindow* screen = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* button = add_button(screen, 241, 302, 106, 42, BUTTON_RECTANGLE, 0, 164, 0, 0, "");
  struct Case {
    int kind;
    int state;
    int posted;  // 0: nothing
  };
  for (Case c : {Case{90, 0, 0}, Case{91, 0, 0}, Case{92, 0, 0}, Case{94, UI_SAVE, ACTION_SAVE_SLOT},
                 Case{94, UI_LOAD, ACTION_LOAD_SLOT}, Case{95, 0, ACTION_ESCAPE}, Case{96, 0, ACTION_ESCAPE},
                 Case{97, 0, ACTION_ESCAPE}}) {
    // The mode has to be set before the feedback finishes, because kind 94 posts the save or the
    // load action according to it.
    ui_state = c.state;
    sounds.clear();
    UiWindow* f = open_press_feedback(c.kind, button);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->feedback_button, button);
    // The feedback window takes the screen corner of its button but not its size.
    EXPECT_EQ(f->x, 241);
    EXPECT_EQ(f->y, 302);
    EXPECT_EQ(f->width, 0);
    finish_press_feedback(f);
    EXPECT_FALSE(f->in_use()) << c.kind;
    EXPECT_EQ(sounds, std::vector<int>{75}) << c.kind;
    // Draining also empties the queue, so an action from one case cannot be counted in the next.
    const auto posted = drain();
    if (c.posted) {
      ASSERT_EQ(posted.size(), 1u) << c.kind;
      EXPECT_EQ(posted[0].id, c.posted);
    } else {
      EXPECT_TRUE(posted.empty()) << c.kind;
    }
  }
  EXPECT_EQ(ui_window_top, 0);
}

TEST_F(Feedback, SilentCaptionAndHold) {
  UiWindow* screen = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* button = add_button(screen, 10, 10, 20, 20, BUTTON_RECTANGLE, 0, 1, 0, 0, "");
  // Every kind marks the redraw.
  redraw_all = false;
  finish_press_feedback(open_press_feedback(WINDOW_FEEDBACK, button, 1));
  EXPECT_TRUE(redraw_all);
  EXPECT_TRUE(sounds.empty());  // param2 1: no sound
  UiWindow* captioned = open_press_feedback(WINDOW_FEEDBACK_SECOND, button, 0, "OK");
  // Zero was passed for param2, and giving a caption replaced it. Unlike the value 1, this one
  // does not silence the sound, as the count below shows.
  EXPECT_EQ(captioned->param2, kFeedbackCaption);
  EXPECT_EQ(captioned->text, "OK");
  redraw_all = false;
  finish_press_feedback(captioned);
  EXPECT_TRUE(redraw_all);
  EXPECT_EQ(sounds.size(), 1u);
  UiWindow* hold = open_press_feedback(WINDOW_FEEDBACK_HOLD, button);
  // This kind stays open when finished, so it can be finished repeatedly, and each time it must
  // mark the redraw again.
  for (int i = 0; i < 2; ++i) {
    redraw_all = false;
    finish_press_feedback(hold);
    EXPECT_TRUE(redraw_all);
  }
  EXPECT_TRUE(hold->in_use());
  EXPECT_EQ(sounds.size(), 1u);  // kind 99 makes no sound
  // Feedback needs a button to copy its position from, and a kind that belongs to press feedback.
  // Either one missing gives null and no window.
  EXPECT_EQ(open_press_feedback(WINDOW_FEEDBACK, nullptr), nullptr);
  EXPECT_EQ(open_press_feedback(WINDOW_BOOK, button), nullptr);
}

TEST_F(Feedback, ClosingTheOwnerForgetsTheButton) {
  UiWindow* screen = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* button = add_button(screen, 10, 10, 20, 20, BUTTON_RECTANGLE, 0, 1, 0, 0, "");
  cancel_button = button;
  UiWindow* f = open_press_feedback(WINDOW_FEEDBACK_HOLD, button);
  // The button is freed together with its window. The feedback window and cancel_button both point
  // at it, and those pointers must be cleared or they would refer to freed memory.
  close_window(screen);
  EXPECT_EQ(f->feedback_button, nullptr);
  EXPECT_EQ(cancel_button, nullptr);
  finish_press_feedback(f);  // draws nothing, and stays open (kind 99)
  EXPECT_TRUE(f->in_use());
  close_window(f);
  expect_consistent_stack();
}

class MessageBox : public UiTest {};

TEST_F(MessageBox, OpenPausesAndCloseRestoresAndPosts) {
  // This differs from the UI_GAME the fixture sets, so finding it again after the close proves
  // that it was saved and restored.
  ui_state = UI_HOUSE;
  UiWindow* box = open_message_box("Text", ACTION_END_GAME_MOVE);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box, message_box_window);
  EXPECT_EQ(box->kind, WINDOW_MESSAGE_BOX);
  EXPECT_EQ(box->width, 640);
  EXPECT_EQ(box->height, 480);
  EXPECT_EQ(box->param, ACTION_END_GAME_MOVE);
  EXPECT_EQ(box->text, "Text");
  EXPECT_EQ(ui_state, UI_MESSAGE_BOX);
  EXPECT_EQ(message_box_saved_state, UI_HOUSE);
  EXPECT_EQ(game_timer.paused, 1);
  // A second box replaces the first; the mode to return to stays.
  EXPECT_EQ(open_message_box("Other", ACTION_ESCAPE), box);
  // The same pool slot came back and the stack holds one window, so the first box was closed and
  // not merely covered.
  EXPECT_EQ(box->text, "Other");
  EXPECT_EQ(ui_window_top, 0);
  close_message_box();
  EXPECT_FALSE(box->in_use());
  EXPECT_EQ(message_box_window, nullptr);
  // If the second open had saved the mode it found, UI_MESSAGE_BOX, the close would end in that
  // mode with no box on screen.
  EXPECT_EQ(ui_state, UI_HOUSE);
  EXPECT_EQ(game_timer.paused, 0);
  const auto posted = drain();
  // Just the second box's action arrives. The action of the box it replaced, ACTION_END_GAME_MOVE,
  // is discarded.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, ACTION_ESCAPE);
  EXPECT_EQ(posted[0].param1, 0);
  close_message_box();  // nothing open: nothing happens
  EXPECT_EQ(ui_state, UI_HOUSE);
}

TEST_F(MessageBox, AFullQueueStillCloses) {
  open_message_box("x", ACTION_END_GAME_MOVE);
  while (!ui_action_queue.full()) ui_action_queue.push(1);
  close_message_box();
  EXPECT_EQ(ui_window_top, -1);
  // The last place of the full queue still holds the filler, so the box's action was dropped and
  // did not overwrite an entry.
  EXPECT_EQ(ui_action_queue.entries[39].id, 1);
}

class WindowKinds : public UiTest {};

TEST_F(WindowKinds, MapExitQuestion) {
  // Opening this kind of window loads BUTTESC2 and BUTTYES2, so the archive has to be open first.
  open_icons();
  ui_state = UI_GAME;
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_MAP_EXIT, 0, 0, "Enter the cave?");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ui_state, UI_MAP_EXIT);
  EXPECT_EQ(window_saved_state, UI_GAME);
  ASSERT_EQ(w->button_count, 4);
  struct Expect {
    int x, y, w, h, action, param, hot_key;
    const char* label;
    int textures;
  };
  // The rows follow the order in which the window adds its buttons, which matters because
  // cancel_button and confirm_button are checked against the first two. The last two are areas
  // without a picture that repeat the confirm action, told apart from the Y button by a parameter
  // of 1.
  const Expect expected[] = {{566, 445, 75, 33, 91, 0, 'N', "text 156", 1},
                             {486, 445, 75, 33, 90, 0, 'Y', "Enter the cave?", 1},
                             {521, 38, 63, 73, 90, 1, ' ', "Enter the cave?", 0},
                             {8, 8, 460, 344, 90, 1, 0, "Enter the cave?", 0}};
  for (int i = 0; i < 4; ++i) {
    const UiButton* b = w->button_at(i);
    EXPECT_EQ(b->x, expected[i].x) << i;
    EXPECT_EQ(b->y, expected[i].y) << i;
    EXPECT_EQ(b->width, expected[i].w) << i;
    EXPECT_EQ(b->height, expected[i].h) << i;
    EXPECT_EQ(b->click_action, expected[i].action) << i;
    EXPECT_EQ(b->action_param, expected[i].param) << i;
    EXPECT_EQ(b->hot_key, expected[i].hot_key) << i;
    EXPECT_STREQ(b->label, expected[i].label) << i;
    EXPECT_EQ(b->texture_count, expected[i].textures) << i;
  }
  EXPECT_EQ(cancel_button, w->button_at(0));
  EXPECT_EQ(confirm_button, w->button_at(1));
  EXPECT_STREQ(w->button_at(0)->textures[0]->name, "BUTTESC2");
  EXPECT_STREQ(w->button_at(1)->textures[0]->name, "BUTTYES2");
  EXPECT_EQ(icons_archive.count(), 2);
  close_window(w);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(icons_archive.count(), 0);  // both pictures released and the archive trimmed
  EXPECT_EQ(cancel_button, nullptr);
  EXPECT_EQ(confirm_button, nullptr);
}

TEST_F(WindowKinds, MapExitKeepsPicturesItDidNotLoad) {
  open_icons();
  // The picture is loaded before the window opens, so the window finds it present and must not
  // count it as its own to release.
  const int slot = icons_archive.load_texture("BUTTESC2", 2);  // someone else's
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_MAP_EXIT_VIDEO, 0, 0, "Go?");
  open_null_movie();
  EXPECT_EQ(ui_state, UI_MAP_EXIT_VIDEO);
  EXPECT_EQ(w->button_at(0)->click_action, ACTION_MAP_EXIT_VIDEO_CANCEL);
  EXPECT_STREQ(w->button_at(0)->label, "text 34");
  // The three confirm buttons share this action, where the other map exit kind uses 90.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(w->button_at(i)->click_action, ACTION_MAP_EXIT_VIDEO_GO) << i;
  close_window(w);
  EXPECT_FALSE(video_player.is_open());  // the house movie closed with the window
  EXPECT_EQ(plat::movie_open_count(), 0);
  EXPECT_TRUE(icons_archive.texture(slot).in_use());
  // BUTTYES2, which the window loaded itself, is gone. The one texture left is the one that was
  // there beforehand.
  EXPECT_EQ(icons_archive.count(), 1);
}

TEST_F(WindowKinds, EventQuestionOwnsATextEntry) {
  ui_state = UI_GAME;
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_EVENT_QUESTION, 0);
  // The key bindings hold a pointer into the window. Closing must therefore end the text entry, or
  // later keys would change the state of a pool slot that may belong to another window.
  EXPECT_EQ(key_bindings.owner_state, &w->entry_state);
  EXPECT_EQ(w->entry_state, ENTRY_STATE_EDITING);
  EXPECT_EQ(key_bindings.mode, TEXT_ENTRY_TEXT);
  EXPECT_EQ(key_bindings.max_length, 15);
  EXPECT_EQ(ui_state, UI_EVENT_QUESTION);
  close_window(w);
  EXPECT_EQ(key_bindings.mode, TEXT_ENTRY_NONE);
  EXPECT_EQ(ui_state, UI_GAME);
}

TEST_F(WindowKinds, ChestAndItemTextPortraitButtons) {
  // Both kinds build the same five buttons, so one set of checks serves them.
  for (int kind : {WINDOW_CHEST, WINDOW_ITEM_TEXT}) {
    UiWindow* w = open_window(0, 0, 640, 480, kind, 3);
    ASSERT_EQ(w->button_count, 5);
    const int xs[] = {61, 177, 292, 407};
    for (int i = 0; i < 4; ++i) {
      const UiButton* b = w->button_at(i);
      EXPECT_EQ(b->x, xs[i]);
      EXPECT_EQ(b->y, 424);
      EXPECT_EQ(b->shape, BUTTON_ELLIPSE);
      EXPECT_EQ(b->width, 31);
      EXPECT_EQ(b->height, 31);
      EXPECT_EQ(b->hover_action, ACTION_HINT_PORTRAIT);
      EXPECT_EQ(b->click_action, ACTION_SELECT_CHARACTER);
      // Characters are numbered from 1, so the button at index 0 carries parameter 1 and hot key
      // '1'.
      EXPECT_EQ(b->action_param, i + 1);
      EXPECT_EQ(b->hot_key, '1' + i);
    }
    EXPECT_EQ(w->button_at(4)->click_action, ACTION_NEXT_CHARACTER);
    EXPECT_EQ(w->button_at(4)->hot_key, '\t');
    // With no width the button has no area to click, which leaves the Tab key as the way to use
    // it.
    EXPECT_EQ(w->button_at(4)->width, 0);
    close_window(w);
  }
}

TEST_F(WindowKinds, SpellAndItemTargeting) {
  open_icons();
  std::vector<std::string> calls;
  sound_trace = [&](const char* operation, int32_t) {
    if (std::strcmp(operation, "stop sounds") == 0) calls.push_back("stop");
  };
  test_mouse_.initialised = true;  // shapes change without a window
  status_message_trace = [&](const char* text, int s) {
    calls.push_back(std::string(text) + " for " + std::to_string(s));
  };
  character_panel = UI_CHARACTER_STATS;
  UiWindow* spell = open_window(0, 0, 640, 480, WINDOW_SPELL_TARGETING, 4);
  EXPECT_EQ(game_timer.paused, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "text 39 for 2"}));
  EXPECT_TRUE(test_mouse_.targeting);
  test_mouse_.set_cursor("MICON1");
  EXPECT_EQ(spell->button_count, 0);
  calls.clear();
  // The depth is taken relative to what it was before the item window, so the check does not
  // depend on scopes that are already open.
  const int scope_depth = icons_archive.scope_depth();
  UiWindow* item = open_window(0, 0, 640, 480, WINDOW_ITEM_TARGETING, 0);
  // Opening the item window shows the same status text but, unlike the spell window, does not stop
  // the sounds.
  EXPECT_EQ(calls, (std::vector<std::string>{"text 39 for 2"}));
  EXPECT_EQ(icons_archive.scope_depth(), scope_depth + 1);  // one more loading scope
  // The panel was set to the statistics above, so this shows that the window switches it to the
  // inventory.
  EXPECT_EQ(character_panel, UI_CHARACTER_INVENTORY);
  EXPECT_TRUE(test_mouse_.targeting);
  EXPECT_EQ(ui_state, UI_ITEM_TARGETING);
  ASSERT_EQ(item->button_count, 1);
  const UiButton* b = item->button_at(0);
  EXPECT_EQ(b->x, 392);
  EXPECT_EQ(b->y, 318);
  EXPECT_EQ(b->click_action, ACTION_ESCAPE);
  EXPECT_STREQ(b->label, "text 34");
  EXPECT_STREQ(b->textures[0]->name, "BUTTESC2");
  EXPECT_EQ(cancel_button, b);
  // Balances the scope the item window opened, which is still open here because the test does not
  // close that window.
  icons_archive.end_scope();
}

TEST_F(WindowKinds, RegisteredKindsRunTheirHandlers) {
  std::vector<std::string> calls;
  set_window_kind_handlers(WINDOW_BOOK, {[&](UiWindow& w) { calls.push_back("setup " + std::to_string(w.param)); },
                                         [&](UiWindow& w) { calls.push_back("cleanup " + std::to_string(w.param)); },
                                         [&](UiWindow& w) { calls.push_back("draw " + std::to_string(w.param)); }});
  // The chest has a built-in setup, so the one registered here is not run, and "ignored" must not
  // appear in the calls. Its drawing handler is used all the same.
  set_window_kind_handlers(WINDOW_CHEST, {[&](UiWindow&) { calls.push_back("ignored"); }, {},
                                          [&](UiWindow& w) { calls.push_back("chest " + std::to_string(w.param)); }});
  open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);  // the main screen, never drawn here
  UiWindow* book = open_window(0, 0, 640, 480, WINDOW_BOOK, 201);
  UiWindow* chest = open_window(0, 0, 640, 480, WINDOW_CHEST, 1);
  EXPECT_EQ(chest->button_count, 5);  // built in
  ui_state = UI_CHEST;
  // Windows are drawn from the bottom up, so the book comes before the chest that lies over it.
  draw_windows();
  ui_state = UI_CHEST_INVENTORY;  // the chest's own drawing is not used in this mode
  draw_windows();
  close_window(chest);
  close_window(book);
  EXPECT_EQ(calls, (std::vector<std::string>{"setup 201", "draw 201", "chest 1", "draw 201", "cleanup 201"}));
  // An empty set unregisters the kind. Opening and closing it must then skip the absent handlers
  // instead of calling them.
  set_window_kind_handlers(WINDOW_BOOK, {});
  calls.clear();
  close_window(open_window(0, 0, 640, 480, WINDOW_BOOK, 200));
  EXPECT_TRUE(calls.empty());
}

TEST(UiCoversView, ByMode) {
  // There is no fixture here to restore the mode, so it is saved now and put back at the end.
  const int saved = ui_state;
  struct Case {
    int state;
    bool covers;
  };
  for (Case c : {Case{UI_GAME, false}, Case{UI_CONVERSATION, false}, Case{UI_MAP_EXIT, false},
                 Case{UI_EVENT_QUESTION, false}, Case{UI_MAP_EXIT_VIDEO, false}, Case{UI_GAME_MENU, true},
                 Case{UI_BOOK, true}, Case{UI_HOUSE, true}, Case{UI_MESSAGE_BOX, true}, Case{UI_TITLE, true},
                 Case{UI_QUICK_REFERENCE, true}}) {
    ui_state = c.state;
    EXPECT_EQ(ui_covers_view(), c.covers) << c.state;
  }
  // In the table UI_MAP_EXIT_VIDEO did not cover the view, as no movie was open. With one open,
  // the same mode does, so the answer depends on the player as well as the mode.
  open_null_movie();
  ui_state = UI_MAP_EXIT_VIDEO;
  EXPECT_TRUE(ui_covers_view());
  // The player is shared too, and a movie left open would change the answer for this mode in
  // whatever runs next.
  video_player.close();
  ui_state = saved;
}

}  // namespace
