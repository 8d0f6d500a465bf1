// The movement key actions: which party commands the bound keys queue, with Ctrl, Shift and
// always-run, in the game view, on a screen, in turn-based mode and while the game is paused.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "creatures/PartyMovement.h"
#include "creatures/TurnBased.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Keyboard.h"
#include "engine/system/LockSet.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "interface/KeyActions.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "plat/backend.h"
#include "plat/keys.h"

namespace {

class KeyActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_key_state();
    key_bindings.set_defaults();
    user_options.always_run = 0;
    keyboard_facade = &keyboard;
    ui_state = 0;
    game_timer.paused = 0;
    party.turn_based = 0;
    party_move_queue.clear();
  }
  void TearDown() override {
    plat::reset_key_state();
    keyboard_facade = nullptr;
    party_move_queue.clear();
    ui_state = UI_TITLE;
  }

  // One frame with the keys held (pressed this frame); the commands it queued.
  std::vector<int32_t> frame(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) plat::input_key(k, true);
    party_move_queue.clear();
    process_key_actions();
    for (uint32_t k : keys) plat::input_key(k, false);
    return std::vector<int32_t>(party_move_queue.commands, party_move_queue.commands + party_move_queue.count);
  }

  CLockSet locks;
  CKeyboard keyboard{locks};
};

using V = std::vector<int32_t>;

TEST_F(KeyActionsTest, MovementKeysInTheGameView) {
  struct Case {
    std::initializer_list<uint32_t> keys;
    bool always_run;
    V commands;
  };
  const uint32_t up = plat::VK_UP, down = plat::VK_DOWN, left = plat::VK_LEFT, right = plat::VK_RIGHT;
  const uint32_t shift = plat::VK_SHIFT, ctrl = plat::VK_CONTROL;
  const Case cases[] = {
      {{up}, false, {PARTY_WALK_FORWARD}},
      {{up, shift}, false, {PARTY_RUN_FORWARD}},
      {{up}, true, {PARTY_RUN_FORWARD}},
      {{up, shift}, true, {PARTY_WALK_FORWARD}},  // exactly one of the two runs
      {{down, shift}, false, {PARTY_RUN_BACK}},
      {{left}, false, {PARTY_TURN_LEFT}},
      {{right, shift}, false, {PARTY_FAST_TURN_RIGHT}},
      {{left, ctrl}, false, {PARTY_STRAFE_LEFT}},
      {{right, ctrl, shift}, false, {PARTY_STRAFE_RIGHT}},
      {{'X'}, false, {PARTY_JUMP}},
      {{0xDB}, false, {PARTY_STRAFE_LEFT}},
      {{0xDD}, false, {PARTY_STRAFE_RIGHT}},
      {{plat::VK_NEXT, plat::VK_DELETE, plat::VK_END}, false, {PARTY_LOOK_UP, PARTY_LOOK_DOWN, PARTY_CENTRE_VIEW}},
      {{plat::VK_PRIOR, plat::VK_INSERT, plat::VK_HOME}, false, {PARTY_FLY_UP, PARTY_FLY_DOWN, PARTY_LAND}},
      {{up, left}, false, {PARTY_WALK_FORWARD, PARTY_TURN_LEFT}},  // index order
  };
  for (const Case& c : cases) {
    user_options.always_run = c.always_run;
    EXPECT_EQ(frame(c.keys), c.commands) << c.keys.size() << " " << *c.keys.begin();
  }
}

TEST_F(KeyActionsTest, ScreensTurnBasedModeAndThePause) {
  // On a screen only the view's pitch keys act.
  ui_state = 4;
  EXPECT_EQ(frame({plat::VK_UP, plat::VK_NEXT, plat::VK_PRIOR, 'X'}), V{PARTY_LOOK_UP});
  // Turn-based: no jumping; steps only while the party moves, 26 points each; turning is free.
  ui_state = 0;
  party.turn_based = 1;
  turn_based_combat = {};
  for (int phase : {1, 2}) {
    turn_based_combat.phase = phase;
    turn_based_combat.move_points = 130;
    EXPECT_EQ(frame({'X', plat::VK_UP, plat::VK_LEFT, 0xDB}), V{}) << phase;
    EXPECT_EQ(turn_based_combat.move_points, 130);
  }
  turn_based_combat.phase = 3;
  EXPECT_EQ(frame({'X', plat::VK_UP}), V{PARTY_WALK_FORWARD});
  EXPECT_EQ(turn_based_combat.move_points, 104);
  EXPECT_EQ(frame({plat::VK_LEFT}), V{PARTY_TURN_LEFT});
  EXPECT_EQ(turn_based_combat.move_points, 104);
  EXPECT_EQ(frame({plat::VK_LEFT, plat::VK_CONTROL}), V{PARTY_STRAFE_LEFT});
  EXPECT_EQ(turn_based_combat.move_points, 78);
  turn_based_combat.move_points = 1;  // the last point still pays for a step
  EXPECT_EQ(frame({plat::VK_DOWN}), V{PARTY_WALK_BACK});
  EXPECT_EQ(frame({plat::VK_DOWN}), V{});
  EXPECT_EQ(frame({0xDD}), V{});
  EXPECT_EQ(frame({plat::VK_RIGHT}), V{PARTY_TURN_RIGHT});
  // A, S and B only end the party's movement.
  for (uint32_t key : {uint32_t('A'), uint32_t('S'), uint32_t('B')}) {
    turn_based_combat.flags = 0;
    frame({key});
    EXPECT_TRUE(turn_based_combat.flags & TURN_MOVES_ENDED) << key;
  }
  turn_based_combat = {};
  party.turn_based = 0;
  // Paused: nothing acts, and a press made meanwhile is consumed.
  game_timer.paused = 1;
  plat::input_key('X', true);
  plat::input_key('X', false);
  EXPECT_EQ(frame({}), V{});
  game_timer.paused = 0;
  EXPECT_EQ(frame({}), V{});
}

// U toggles always-run; keypad + and - zoom the minimap in the next pass; while paused only the
// event-trigger key acts: it interacts in the game view and closes the event question.
TEST_F(KeyActionsTest, AlwaysRunZoomAndTheTriggerWhilePaused) {
  auto ids = [](const UiActionQueue& q) {
    V out;
    for (int i = 0; i < q.count; ++i) out.push_back(q.entries[i].id);
    return out;
  };
  ui_action_queue.clear();
  ui_action_queue_next.clear();
  frame({'U'});
  EXPECT_TRUE(user_options.always_run);
  EXPECT_EQ(frame({plat::VK_UP}), V{PARTY_RUN_FORWARD});
  frame({'U'});
  EXPECT_FALSE(user_options.always_run);
  frame({0x6B});
  frame({0x6D});
  EXPECT_EQ(ids(ui_action_queue_next), (V{ACTION_MINIMAP_ZOOM_IN, ACTION_MINIMAP_ZOOM_OUT}));
  EXPECT_EQ(ids(ui_action_queue), V{});
  ui_action_queue_next.clear();

  game_timer.paused = 1;
  struct Case {
    int state;
    V posted;
  };
  for (const Case& c : {Case{UI_GAME, {ACTION_INTERACT}}, Case{UI_EVENT_QUESTION, {ACTION_ESCAPE}},
                        Case{UI_CONVERSATION, {ACTION_ESCAPE}}, Case{UI_CHARACTER, {}}}) {
    ui_action_queue.clear();
    ui_state = c.state;
    EXPECT_EQ(frame({plat::VK_SPACE, 'U', 0x6B}), V{}) << c.state;
    EXPECT_EQ(ids(ui_action_queue), c.posted) << c.state;
    EXPECT_FALSE(user_options.always_run);
  }
  EXPECT_EQ(ids(ui_action_queue_next), V{});
  ui_action_queue.clear();
}

}  // namespace
