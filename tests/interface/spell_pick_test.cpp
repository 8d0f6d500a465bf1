// The dispatcher's pick actions for a spell that waits for its target: a portrait button names the
// member, a click in the view takes the monster the object-id buffer names under the pointer
// (within depth 5119, not at 5120), a hired follower's portrait names the follower; each closes
// the targeting window and lets the spell run in the same frame.
#include <gtest/gtest.h>

#include <vector>

#include "creatures/Actor.h"
#include "creatures/SpellQueue.h"
#include "engine/display/Screen16.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/SpellTargeting.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "ui_fixture.h"

namespace {

class SpellPickTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    spell_targeting_request = {};
    spell_targeting_shown = false;
    party = Party{};
    party.game_time = 100000;
    active_player = 1;
    spell_queue = SpellQueue{};
    for (Player& p : party.players) p.spell_points = 100;
    actor_count = 0;
    kept_buffer_ = screen.zbuffer;
    kept_view_ = viewport;
    buffer_.assign(static_cast<size_t>(screen.width) * screen.height, 0);
    screen.zbuffer = buffer_.data();
    viewport.set_rect(8, 8, 468, 352);
  }
  void TearDown() override {
    screen.zbuffer = kept_buffer_;
    viewport = kept_view_;
    spell_queue = SpellQueue{};
    spell_targeting_request = {};
    spell_targeting_shown = false;
    spell_targeting_window = nullptr;
    actor_count = 0;
    UiTest::TearDown();
  }
  // Queues the spell for member 0 and lets the interface look at the queue's request, as the
  // dispatcher does after the action that cast it.
  static void cast(int spell) {
    queue_spell(spell, 0, 0, 0, 0);
    open_requested_spell_targeting();
  }
  void press(int id, int param1 = 0) {
    ui_action_queue.push(id, param1, 0);
    process_ui_actions();
  }
  // A monster whose resistances never hold, stamped into the object-id buffer at (x, y).
  int add_monster(int x, int y, uint32_t depth) {
    const int slot = actor_count++;
    Actor& a = actors[slot];
    a = Actor{};
    a.monster.id = 1;
    a.monster.hit_points = a.hit_points = 30;
    a.x = 800, a.y = 0;
    buffer_[static_cast<size_t>(y) * screen.width + x] = (depth << 16) | static_cast<uint32_t>(actor_object_id(slot));
    return slot;
  }

  std::vector<uint32_t> buffer_;
  uint32_t* kept_buffer_ = nullptr;
  CViewport kept_view_;
};

TEST_F(SpellPickTest, APortraitNamesTheMember) {
  party.players[0].skills[SKILL_EARTH] = 5;
  party.players[2].conditions[CONDITION_STONED] = party.game_time - 10;
  cast(40);  // stone to flesh waits for a member
  ASSERT_NE(spell_targeting_window, nullptr);
  const int windows = ui_window_top;
  cast(40);  // cast again: the old window closes and the new entry's opens in its place
  ASSERT_NE(spell_targeting_window, nullptr);
  EXPECT_EQ(ui_window_top, windows);
  EXPECT_EQ(spell_queue.entries[0].spell_id, 40);
  EXPECT_EQ(spell_queue.entries[1].spell_id, 0);
  EXPECT_EQ(spell_targeting_window->button_count, 4);
  press(ACTION_TARGET_CHARACTER, 2);
  EXPECT_EQ(spell_targeting_window, nullptr);
  EXPECT_FALSE(party.players[2].has_condition(CONDITION_STONED));
  EXPECT_EQ(party.players[0].spell_points, 90);
  EXPECT_FALSE(game_timer.paused);
  // Without a waiting spell the portrait does nothing.
  press(ACTION_TARGET_CHARACTER, 1);
  EXPECT_EQ(party.players[0].spell_points, 90);
}

TEST_F(SpellPickTest, TheViewTakesTheMonsterUnderThePointerWithinItsDepth) {
  party.players[0].skills[SKILL_EARTH] = 5;
  const int goblin = add_monster(200, 150, 5120);
  mouse_x = 200, mouse_y = 150;
  cast(35);  // slow waits for a monster
  ASSERT_NE(spell_targeting_window, nullptr);
  press(ACTION_TARGET_ACTOR);
  EXPECT_NE(spell_targeting_window, nullptr);  // 5120 is too deep: the spell still waits
  EXPECT_TRUE(spell_queue.awaiting_target());
  buffer_[150 * static_cast<size_t>(screen.width) + 200] =
      (5119u << 16) | static_cast<uint32_t>(actor_object_id(goblin));
  mouse_x = 10, mouse_y = 10;  // nothing under the pointer
  press(ACTION_TARGET_ACTOR);
  EXPECT_TRUE(spell_queue.awaiting_target());
  mouse_x = 200, mouse_y = 150;
  press(ACTION_TARGET_ACTOR);
  EXPECT_EQ(spell_targeting_window, nullptr);
  EXPECT_FALSE(spell_queue.awaiting_target());
  EXPECT_TRUE(actors[goblin].effects[ACTOR_BUFF_SLOWED].is_active());
  EXPECT_EQ(party.players[0].spell_points, 98);
}

TEST_F(SpellPickTest, EitherSetOfButtonsAndTheHiredFollowers) {
  // Heal waits for a member or a monster: the view pick (140) takes the wounded goblin.
  party.players[0].skills[SKILL_BODY] = 5;
  const int goblin = add_monster(300, 200, 400);
  actors[goblin].hit_points = 5;
  mouse_x = 300, mouse_y = 200;
  cast(68);
  press(ACTION_TARGET_ACTOR_2);
  EXPECT_EQ(actors[goblin].hit_points, 5 + 2 * 5 + 5);
  // The portraits of that window (141) take a member instead.
  party.players[3].hit_points = 1;
  cast(68);
  press(ACTION_TARGET_CHARACTER_2, 3);
  EXPECT_GT(party.players[3].hit_points, 1);
  // Sacrifice waits for a hired follower; with nobody hired the first portrait fails the cast.
  party.players[0].skills[SKILL_DARK] = 5 | SKILL_GRAND_MASTER;
  cast(96);
  ASSERT_NE(spell_targeting_window, nullptr);
  press(ACTION_TARGET_HIRELING, 4);
  EXPECT_EQ(spell_targeting_window, nullptr);
  EXPECT_FALSE(spell_queue.awaiting_target());
}

}  // namespace

// An attack cancels the waiting spell and writes its own message at once; the window's close that
// the interface carries out later leaves that message on the status line.
TEST(SpellTargetingClose, TheMessageWrittenAfterTheCancelStays) {
  spell_queue = SpellQueue{};
  spell_targeting_request = {};
  spell_targeting_shown = true;
  status_text_expiry = 5000;
  spell_queue.cancel_targeting();
  EXPECT_EQ(status_text_expiry, 0);  // the old message goes with the cancel
  status_text_expiry = 7000;         // the attack's message
  open_requested_spell_targeting();
  EXPECT_FALSE(spell_targeting_shown);
  EXPECT_EQ(status_text_expiry, 7000);
  status_text_expiry = 0;
}
