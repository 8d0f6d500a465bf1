// The main window's procedure: activation and deactivation with the timers, keys, characters,
// menu commands, the screen saver, the mouse with and without the game object, the card game's
// input feed, and the full-screen toggle's refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cards/CardGame.h"
#include "cards/am_dq.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/LockSet.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/video_fixture.h"
#include "game/Game.h"
#include "game/GameLoop.h"
#include "game/WinMain.h"
#include "game/WindowProc.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "plat/keys.h"
#include "plat/messages.h"
#include "plat/registry.h"
#include "plat/window.h"

namespace {

class WindowProcTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::registry_use_memory();
    plat::reset_window_system();
    plat::clear_message_queue();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    reset_ui_windows();
    ui_action_queue.clear();
    ui_state = UI_GAME;
    main_state = MAIN_STATE_IN_GAME;
    card_game_active = 0;
    card_game_input = {};
    card_turn = CardTurnState{};
    window_has_focus = true;
    ctrl_held = false;
    game_timer = CTimer{};
    action_timer = CTimer{};
    key_bindings.mode = TEXT_ENTRY_NONE;
    capture_slot = -1;
    sound_trace = [this](const char* operation, int32_t) {
      if (std::strcmp(operation, "stop sounds") == 0) calls.push_back("stop sounds");
    };

    plat::WNDCLASS wc{};
    wc.style = plat::CS_DBLCLKS;
    wc.lpfnWndProc = MainWindowProc;
    wc.lpszClassName = "ORV";
    plat::RegisterClass(&wc);
    main_window = plat::CreateWindow("ORV", "", window_style, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    plat::ShowWindow(main_window, plat::SW_SHOW);
    plat::SetForegroundWindow(main_window);
    app_flags = 0;
  }
  void TearDown() override {
    mouse = nullptr;
    mouse_object.reset();
    locks.reset();
    reset_ui_windows();
    plat::reset_window_system();
    plat::clear_message_queue();
    main_window = nullptr;
    sound_trace = nullptr;
    card_game_active = 0;
    ShellTest::TearDown();
  }

  plat::LRESULT send(plat::UINT m, plat::WPARAM w = 0, plat::LPARAM l = 0) { return MainWindowProc(main_window, m, w, l); }

  void make_mouse() {
    locks = std::make_unique<CLockSet>();
    mouse_object = std::make_unique<CMouse>(*locks);
    mouse = mouse_object.get();
  }

  std::vector<std::string> calls;
  std::unique_ptr<CLockSet> locks;
  std::unique_ptr<CMouse> mouse_object;
};

TEST_F(WindowProcTest, DeactivationRemembersTheTimersThatWereAlreadyPaused) {
  game_timer.pause();  // a dialogue holds the game timer
  send(plat::WM_ACTIVATEAPP, 0);
  EXPECT_NE(app_flags & APP_INACTIVE, 0u);
  EXPECT_NE(app_flags & APP_GAME_TIMER_WAS_PAUSED, 0u);
  EXPECT_EQ(app_flags & APP_ACTION_TIMER_WAS_PAUSED, 0u);
  EXPECT_NE(action_timer.paused, 0);
  EXPECT_FALSE(window_has_focus);
  EXPECT_EQ(calls, std::vector<std::string>{"stop sounds"});

  // A second deactivation changes nothing.
  const uint32_t flags = app_flags;
  send(plat::WM_ACTIVATEAPP, 0);
  EXPECT_EQ(app_flags, flags);
  EXPECT_EQ(calls.size(), 1u);

  // Activation (the window is in front) resumes only the action timer.
  send(plat::WM_ACTIVATEAPP, 1);
  EXPECT_EQ(app_flags & (APP_INACTIVE | APP_GAME_TIMER_WAS_PAUSED | APP_ACTION_TIMER_WAS_PAUSED), 0u);
  EXPECT_NE(game_timer.paused, 0);
  EXPECT_EQ(action_timer.paused, 0);
  EXPECT_TRUE(window_has_focus);
  EXPECT_TRUE(redraw_all);
}

TEST_F(WindowProcTest, KeysReachTheInterface) {
  struct Case {
    uint32_t vk;
    int32_t state;       // ui_state
    int32_t action;      // posted, 0 none
    int32_t param1;
  };
  const Case cases[] = {
      {plat::VK_ESCAPE, UI_GAME, ACTION_ESCAPE, 0},
      {plat::VK_F1, UI_GAME, 0, 0},
  };
  for (const Case& c : cases) {
    ui_action_queue.clear();
    ui_state = c.state;
    send(plat::WM_KEYDOWN, c.vk);
    int32_t id = 0, p1 = -1, p2 = -1;
    if (c.action == 0) {
      EXPECT_TRUE(ui_action_queue.empty()) << c.vk;
      continue;
    }
    ASSERT_TRUE(ui_action_queue.pop(id, p1, p2)) << c.vk;
    EXPECT_EQ(id, c.action);
    EXPECT_EQ(p1, c.param1);
    EXPECT_EQ(p2, 0);
  }
  // Escape with a conversation open says so; with a full queue nothing is posted.
  UiWindow* talk = open_window(0, 0, 100, 100, WINDOW_CONVERSATION, 0);
  ui_action_queue.clear();
  send(plat::WM_KEYDOWN, plat::VK_ESCAPE);
  int32_t id = 0, p1 = 0, p2 = 0;
  ASSERT_TRUE(ui_action_queue.pop(id, p1, p2));
  EXPECT_EQ(p1, 1);
  close_window(talk);
  while (!ui_action_queue.full()) ui_action_queue.push(1, 0, 0);
  send(plat::WM_KEYDOWN, plat::VK_ESCAPE);
  EXPECT_EQ(ui_action_queue.count, UiActionQueue::kCapacity);
  ui_action_queue.clear();

  // Control is noted for the click routing.
  send(plat::WM_KEYDOWN, plat::VK_CONTROL);
  EXPECT_TRUE(ctrl_held);
  send(plat::WM_KEYUP, plat::VK_CONTROL);
  EXPECT_FALSE(ctrl_held);

  // A character is a hot key unless a text entry takes it.
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  add_button(w, 10, 10, 20, 20, BUTTON_RECTANGLE, 0, 200, 7, 'Q', "");
  send(plat::WM_CHAR, 'q');
  ASSERT_TRUE(ui_action_queue.pop(id, p1, p2));
  EXPECT_EQ(id, 200);
  EXPECT_EQ(p1, 7);
  key_bindings.begin_text_entry(false, 15, &w->entry_state);
  send(plat::WM_CHAR, 'q');
  EXPECT_TRUE(ui_action_queue.empty());
  EXPECT_STREQ(key_bindings.text, "q");
  // During a text entry a key does nothing else.
  send(plat::WM_KEYDOWN, plat::VK_ESCAPE);
  EXPECT_TRUE(ui_action_queue.empty());
  key_bindings.end_text_entry(ENTRY_STATE_CANCELLED);
}

TEST_F(WindowProcTest, F4DuringAMovieAndOnAFullScreenOnlyDesktop) {
  video_test::open_null_movie();
  send(plat::WM_KEYDOWN, plat::VK_F4);
  EXPECT_EQ(message_box_window, nullptr);

  video_player.close();
  engine_test::ScopedGameTexts texts{{62, "Full screen only"}};
  app_flags |= APP_FULLSCREEN_ONLY;
  screen.windowed = 0;
  send(plat::WM_KEYDOWN, plat::VK_F4);
  screen.windowed = 1;
  ASSERT_NE(message_box_window, nullptr);
  EXPECT_EQ(message_box_window->text, "Full screen only");
  EXPECT_EQ(game_timer.paused, 1);  // the game's message box holds the game timer
  close_message_box();
}

TEST_F(WindowProcTest, MenuCommandsScreenSaverAndSizing) {
  EXPECT_EQ(send(plat::WM_SYSCOMMAND, plat::SC_SCREENSAVE), 0);
  EXPECT_EQ(send(plat::WM_SYSCOMMAND, plat::SC_MONITORPOWER), 0);
  EXPECT_TRUE(plat::IsWindow(main_window));
  EXPECT_EQ(send(plat::WM_SIZING), 1);
  // The quit commands end in a quit message.
  send(plat::WM_COMMAND, COMMAND_QUIT_2);
  plat::MSG m{};
  bool quit = false;
  for (int n = 0; n < 100 && !quit && plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE); ++n) {
    if (m.message == plat::WM_QUIT)
      quit = true;
    else
      plat::DispatchMessage(&m);
  }
  EXPECT_TRUE(quit);
}

TEST_F(WindowProcTest, RightClickWithoutAGameOnlyMovesTheCursor) {
  make_mouse();
  send(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, plat::MAKELPARAM(100, 200));
  EXPECT_EQ(mouse->x.load(), 100);
  EXPECT_EQ(mouse->y.load(), 200);
  EXPECT_TRUE(calls.empty());
  // The button's release ends a dialog: in the game view the game timer runs again, redrawn.
  const int32_t state = ui_state;
  ui_state = UI_GAME;
  game_timer.pause();
  redraw_all = false;
  send(plat::WM_RBUTTONUP, 0, plat::MAKELPARAM(100, 200));
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_TRUE(redraw_all);
  EXPECT_TRUE(calls.empty());
  ui_state = state;
}

TEST_F(WindowProcTest, LeftClickWithoutAGameReachesTheInterface) {
  // The title menu's window with a button; no game object (it could not be made): the click
  // moves the cursor and presses the button, and nothing is picked.
  ASSERT_EQ(game, nullptr);
  make_mouse();
  UiWindow* title = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* load = add_button(title, 495, 227, 128, 40, BUTTON_RECTANGLE, 0, ACTION_TITLE_LOAD, 1, 'L', "");
  send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MAKELPARAM(500, 230));
  EXPECT_EQ(mouse->x.load(), 500);
  EXPECT_EQ(mouse->y.load(), 230);
  EXPECT_TRUE(calls.empty());  // no pick
  int32_t id = 0, p1 = 0, p2 = 0;
  ASSERT_TRUE(ui_action_queue.pop(id, p1, p2));
  EXPECT_EQ(id, ACTION_TITLE_LOAD);
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(load->pressed, 1);
  // A double click is a click too.
  send(plat::WM_LBUTTONDBLCLK, plat::MK_LBUTTON, plat::MAKELPARAM(600, 260));
  ASSERT_TRUE(ui_action_queue.pop(id, p1, p2));
  EXPECT_EQ(id, ACTION_TITLE_LOAD);
}

TEST_F(WindowProcTest, CardGameTakesKeysAndMouse) {
  card_game_active = 1;
  card_turn = CardTurnState{};
  send(plat::WM_KEYDOWN, '1');
  EXPECT_EQ(card_game_input.event, CARD_EVENT_KEY);
  EXPECT_EQ(card_game_input.key_char, '1');
  EXPECT_FALSE(card_turn.game_over);
  send(plat::WM_KEYDOWN, plat::VK_ESCAPE);
  EXPECT_TRUE(card_turn.game_over);
  EXPECT_TRUE(card_turn.quit);
  EXPECT_EQ(card_turn.winner, CARD_WINNER_COMPUTER);
  EXPECT_EQ(card_turn.reason, CARD_REASON_ESCAPE);
  EXPECT_TRUE(ui_action_queue.empty());

  struct Case {
    plat::UINT message;
    int code;
  };
  const Case cases[] = {{plat::WM_LBUTTONDOWN, 7}, {plat::WM_LBUTTONUP, 3},   {plat::WM_LBUTTONDBLCLK, 7},
                        {plat::WM_RBUTTONDOWN, 8}, {plat::WM_RBUTTONUP, 4},   {plat::WM_RBUTTONDBLCLK, 8}};
  for (const Case& c : cases) {
    card_game_input.event = 0;
    send(c.message, 0, plat::MAKELPARAM(5, 6));
    EXPECT_EQ(card_game_input.event, c.code) << c.message;
    // A press or double click holds its button down, a release lets it go.
    const int button = c.message >= plat::WM_RBUTTONDOWN ? 1 : 0;
    EXPECT_EQ(card_game_input.button_down[button], c.code == 7 || c.code == 8 ? 1 : 0) << c.message;
  }
  send(plat::WM_MOUSEMOVE, plat::MK_RBUTTON, plat::MAKELPARAM(300, 200));
  EXPECT_EQ(card_game_input.mouse_x, 300);
  EXPECT_EQ(card_game_input.mouse_y, 200);
  EXPECT_EQ(card_game_input.button_down[0], 0);
  EXPECT_EQ(card_game_input.button_down[1], 1);
  EXPECT_TRUE(calls.empty());

  // Shifted symbols of the US layout.
  EXPECT_EQ(shifted_symbol('2'), '@');
  EXPECT_EQ(shifted_symbol('\''), '"');
  EXPECT_EQ(shifted_symbol('`'), '~');
  EXPECT_EQ(shifted_symbol('A'), 'A');
}

}  // namespace
