// The character sheet's panels: the skill lines' colours, the skill buttons' places (a group
// without skills shows "none" and pushes the next heading down), raising a skill with skill
// points, the award list's sorting and scrolling, the experience label, and the quick reference
// opened and closed through the dispatcher.
#include <gtest/gtest.h>

#include <string>

#include "engine/display/PixelFormat.h"
#include "engine/system/GameText.h"
#include "interface/CharacterPanels.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "party/Events.h"
#include "party/NPCTable.h"
#include "plat/cp1251.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::SheetTest;

class CharacterPanelsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    Player& p = *player_slots[1];
    for (uint16_t& s : p.skills) s = 0;
    p.skill_points = 0;
  }
  void TearDown() override {
    award_list = AwardList{};
    SheetTest::TearDown();
  }
  void open_sheet(int panel) {
    current_window = open_character_window(UI_CHARACTER);
    ASSERT_NE(current_window, nullptr);
    set_character_panel(panel);
  }
  void press(int id, int param1 = 0) {
    ui_action_queue.push(id, param1, 0);
    process_ui_actions();
  }
};

TEST_F(CharacterPanelsTest, SkillLineColoursFollowTheSkillPoints) {
  const uint16_t blue = rgb_to_pixel16(0, 175, 255), green = rgb_to_pixel16(0, 255, 0), red = rgb_to_pixel16(255, 0, 0);
  struct Case {
    int level, points;
    bool highlighted;
    uint16_t colour;
  };
  const Case cases[] = {
      {5, 5, false, 0},     // the points pay only for level 5: the next level costs 6
      {4, 5, false, blue},  // 5 points buy level 5
      {4, 5, true, green},  // highlighted: level below the points
      {5, 5, true, red},    // highlighted: level not below the points
      {0, 0, false, 0},
      {0, 1, false, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.points) + " " + std::to_string(c.highlighted));
    EXPECT_EQ(skill_line_colour(c.level, c.points, c.highlighted), c.colour);
  }
}

TEST_F(CharacterPanelsTest, AGroupWithoutSkillsShowsNoneAndPushesTheNextHeadingDown) {
  Player& p = *player_slots[1];
  p.skills[SKILL_SWORD] = 3;
  p.skills[SKILL_IDENTIFY_ITEM] = 2;  // miscellaneous; no armour skill
  open_sheet(UI_CHARACTER_SKILLS);
  ASSERT_TRUE(skill_buttons_present());
  const int L = font_lucida->line_height();
  EXPECT_EQ(skill_button_y(SKILL_SWORD), 2 * L + 13 + (L - 3));
  // The armour group takes the line of its "none"; the miscellaneous heading follows it.
  EXPECT_EQ(skill_button_y(SKILL_IDENTIFY_ITEM), 2 * L + 13 + (L - 3) + (2 * L - 6) + (L - 3));
  EXPECT_EQ(skill_button_y(SKILL_LEATHER), -1);
  // With an armour skill the group takes that line instead, so the heading stays.
  p.skills[SKILL_LEATHER] = 1;
  add_skill_buttons();
  EXPECT_EQ(skill_button_y(SKILL_LEATHER), 2 * L + 13 + (L - 3));
  EXPECT_EQ(skill_button_y(SKILL_IDENTIFY_ITEM), 2 * L + 13 + (L - 3) + (2 * L - 6) + (L - 3));

  // "Нет" is drawn on the armour group's first line (and nowhere else differs).
  p.skills[SKILL_LEATHER] = 0;
  add_skill_buttons();
  ASSERT_STREQ(global_text[153], plat::cp1251<"Нет">());
  draw_skills_panel(1);
  const std::vector<uint16_t> with_none = frame;
  const char* none = global_text[153];
  global_text[153] = "";
  clear();
  draw_skills_panel(1);
  global_text[153] = none;
  // The rows that differ in each column: the right column's under the armour heading, the left
  // column's under the magic heading (the member has no magic skill either).
  const auto rows = [&](int x0, int x1, int& top, int& bottom) {
    top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = x0; x < x1; ++x)
        if (frame[size_t(y) * 640 + size_t(x)] != with_none[size_t(y) * 640 + size_t(x)])
          top = std::min(top, y), bottom = std::max(bottom, y);
  };
  int top, bottom;
  rows(240, 640, top, bottom);
  const int armour_none = 2 * L + 13 + (L - 3);
  EXPECT_GE(top, armour_none);
  EXPECT_LT(bottom, armour_none + L);
  rows(0, 240, top, bottom);
  const int magic_none = 2 * L + 13 + (L - 3) + (2 * L - 6) + (L - 3);
  EXPECT_GE(top, magic_none);
  EXPECT_LT(bottom, magic_none + L);
}

TEST_F(CharacterPanelsTest, RaisingASkillSpendsItsNewLevelInPoints) {
  Player& p = *player_slots[1];
  p.skills[SKILL_AXE] = 4 | SKILL_EXPERT;
  p.skill_points = 5;
  open_sheet(UI_CHARACTER_SKILLS);
  trace.clear();
  press(ACTION_RAISE_SKILL, SKILL_AXE);
  EXPECT_EQ(p.skills[SKILL_AXE], 5 | SKILL_EXPERT);
  EXPECT_EQ(p.skill_points, 0);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "reaction 1 14"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "sound 20001"), trace.end());
  // Level 6 costs 6: five points are one short and nothing changes.
  p.skill_points = 5;
  trace.clear();
  press(ACTION_RAISE_SKILL, SKILL_AXE);
  EXPECT_EQ(p.skills[SKILL_AXE], 5 | SKILL_EXPERT);
  EXPECT_EQ(p.skill_points, 5);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0], std::string("status ") + global_text[488] + " 2");
  // A mastered skill stays, whatever the points.
  p.skills[SKILL_AXE] = 60;
  p.skill_points = 100;
  trace.clear();
  press(ACTION_RAISE_SKILL, SKILL_AXE);
  EXPECT_EQ(p.skills[SKILL_AXE], 60);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0], std::string("status ") + global_text[487] + " 2");
}

TEST_F(CharacterPanelsTest, ExperienceFromTenMillionUsesItsOwnLabel) {
  EXPECT_EQ(experience_label(9999999), 83);
  EXPECT_EQ(experience_label(10000000), 17);
  EXPECT_EQ(experience_label(int64_t(1) << 40), 17);
}

class AwardsTest : public CharacterPanelsTest {
 protected:
  static constexpr int kFirst = 10, kCount = 30;
  void SetUp() override {
    CharacterPanelsTest::SetUp();
    for (int k = 0; k < AwardList::kCapacity; ++k) saved_[k] = award_texts[k];
    Player& p = *player_slots[1];
    for (uint8_t& b : p.award_bits) b = 0;
    // Thirty one-line awards, sorted in reverse of their numbers.
    // Each takes two lines, so that a page holds fewer than half of them.
    for (int i = 0; i < kCount; ++i) {
      texts_[i] = "Award " + std::to_string(kFirst + i) + "\nfor a deed";
      award_texts[kFirst + i] = {texts_[i].c_str(), 100 - i};
      set_bit(p.award_bits, kFirst + i, true);
    }
    set_bit(p.award_bits, 50, true);  // a bit without a text is left out
    award_texts[50] = {nullptr, 0};
  }
  void TearDown() override {
    for (int k = 0; k < AwardList::kCapacity; ++k) award_texts[k] = saved_[k];
    CharacterPanelsTest::TearDown();
  }
  void step(int action) {
    request_award_scroll(action);
    draw_awards_panel(1);
  }
  AwardText saved_[AwardList::kCapacity];
  std::string texts_[kCount];
};

TEST_F(AwardsTest, TheListIsSortedAndScrollsByLinesAndPages) {
  open_sheet(UI_CHARACTER_AWARDS);
  ASSERT_EQ(award_list.count, kCount);
  EXPECT_EQ(award_list.entries[0], kFirst + kCount - 1);  // the smallest sort value first
  EXPECT_EQ(award_list.entries[kCount - 1], kFirst);
  draw_awards_panel(1);
  EXPECT_TRUE(award_buttons_present());
  const int drawn = award_list.drawn;
  ASSERT_GT(drawn, 1);
  ASSERT_LT(2 * drawn, kCount);
  // Line by line down: one entry a step, until the last entry is on the page.
  step(ACTION_SKILLS_NEXT);
  EXPECT_EQ(award_list.first, 1);
  for (int i = 0; i < 2 * kCount; ++i) step(ACTION_SKILLS_NEXT);
  EXPECT_EQ(award_list.first, kCount - drawn);
  EXPECT_EQ(award_list.drawn, drawn);
  step(ACTION_SKILLS_PREVIOUS);
  EXPECT_EQ(award_list.first, kCount - drawn - 1);
  for (int i = 0; i < 2 * kCount; ++i) step(ACTION_SKILLS_PREVIOUS);
  EXPECT_EQ(award_list.first, 0);
  // Pages down (the pointer below row 178) stop where the last page is still full.
  point(448, 250);
  step(ACTION_BOOK_PAGE_DIRECTION);
  EXPECT_EQ(award_list.first, drawn);
  for (int i = 0; i < 10; ++i) step(ACTION_BOOK_PAGE_DIRECTION);
  EXPECT_EQ(award_list.first, kCount - drawn);
  EXPECT_EQ(award_list.first + award_list.drawn, kCount);
  point(448, 178);  // at row 178 and above: a page up
  step(ACTION_BOOK_PAGE_DIRECTION);
  EXPECT_EQ(award_list.first, kCount - 2 * drawn);
  for (int i = 0; i < 10; ++i) step(ACTION_BOOK_PAGE_DIRECTION);
  EXPECT_EQ(award_list.first, 0);
  // Leaving the panel takes its buttons away and gives the panel area its clicks back.
  set_character_panel(UI_CHARACTER_INVENTORY);
  EXPECT_FALSE(award_buttons_present());
  bool area = false;
  for (const UiButton* b = character_window->first_button; b; b = b->next)
    if (b->click_action == ACTION_INVENTORY_CLICK) area = b->width == 476 && b->height == 345;
  EXPECT_TRUE(area);
}

TEST_F(AwardsTest, CounterAwardsShowTheirNumbers) {
  party.fine = 1200;
  party.card_game_results[0] = 7;
  award_texts[1] = {"Fine: %d", 0};
  award_texts[103] = {"Won: %lu", 0};
  char buffer[64];
  EXPECT_STREQ(award_display_text(1, buffer, sizeof buffer), "Fine: 1200");
  EXPECT_STREQ(award_display_text(103, buffer, sizeof buffer), "Won: 7");
  EXPECT_STREQ(award_display_text(kFirst, buffer, sizeof buffer), "Award 10\nfor a deed");
}

TEST_F(CharacterPanelsTest, TheQuickReferenceOpensOverTheGameAndClosesWithEscape) {
  press(ACTION_OPEN_QUICK_REFERENCE);
  EXPECT_EQ(ui_state, UI_QUICK_REFERENCE);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->kind, WINDOW_QUICK_REFERENCE);
  EXPECT_EQ(game_timer.paused, 1);
  ASSERT_NE(cancel_button, nullptr);
  EXPECT_EQ(cancel_button->x, 391);
  // (The test has no main screen window below it, so the window is drawn directly.)
  draw_quick_reference();
  // The board is drawn at (8, 8) and the members' names are written over it.
  EXPECT_NE(at(8 + 2, 8 + 100), kUntouched);
  EXPECT_EQ(at(7, 100), kUntouched);
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  for (int i = 0; i <= ui_window_top; ++i) EXPECT_NE(ui_windows[ui_window_stack[i] - 1].kind, WINDOW_QUICK_REFERENCE);
}

}  // namespace
