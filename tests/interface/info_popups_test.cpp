// The info popups: the spell cost at the member's mastery, the statistic areas (the class line
// shows the class description), the item popup's identification reaction, the monster popup's
// identification and reaction, the monster health gauge's width and fill, and the titled text
// popup's layout by pixel (the title centred in "create" in light yellow, the text a "lucida"
// line below, the box cut above the last row).
#include <gtest/gtest.h>

#include <string>

#include "creatures/Actor.h"
#include "creatures/SpellQueue.h"
#include "engine/display/PixelFormat.h"
#include "engine/system/GameText.h"
#include "interface/CharacterPanels.h"
#include "interface/InfoPopups.h"
#include "interface/RightClickPopup.h"
#include "interface/UiDraw.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::SheetTest;

class InfoPopupsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    reset_info_popup_reaction();
    actor_count = 0;
  }
  void TearDown() override {
    actors[0] = Actor();
    actor_count = 0;
    SheetTest::TearDown();
  }
  int reactions(int reaction) const {
    return int(std::count(trace.begin(), trace.end(), "reaction 1 " + std::to_string(reaction)));
  }
};

TEST_F(InfoPopupsTest, TheSpellCostIsTheMembersMasteryColumn) {
  Player& p = *player_slots[1];
  const SpellInfo saved = spell_info[5];
  spell_info[5].cost[0] = 3, spell_info[5].cost[1] = 4, spell_info[5].cost[2] = 5, spell_info[5].cost[3] = 6;
  struct Case {
    uint16_t fire;
    int cost;
  };
  const Case cases[] = {{uint16_t(10 | SKILL_GRAND_MASTER), 6}, {uint16_t(10 | SKILL_MASTER), 5},
                        {uint16_t(10 | SKILL_EXPERT), 4}, {10, 3}, {0, 3}};
  for (const Case& c : cases) {
    p.skills[SKILL_FIRE] = c.fire;
    EXPECT_EQ(spell_popup_cost(p, 5), c.cost) << c.fire;
  }
  spell_info[5] = saved;
}

TEST_F(InfoPopupsTest, TheStatisticAreasGiveTheirTitlesAndTexts) {
  Player& p = *player_slots[1];
  p.player_class = 5;
  const char* saved = class_descriptions[5];
  class_descriptions[5] = "A class of the test.";
  std::string title, text;
  // The class line: the class name and its description (inclusive edges: x 24-264, y 18-36).
  for (const auto& [x, y] : {std::pair{24, 18}, std::pair{264, 36}, std::pair{100, 20}}) {
    point(x, y);
    show_stat_info(&title, &text);
    EXPECT_EQ(title, class_names[5]) << x << " " << y;
    EXPECT_EQ(text, "A class of the test.");
  }
  point(23, 18);
  show_stat_info(&title, &text);
  EXPECT_TRUE(title.empty());
  // Strength's row and the armour class's row.
  point(30, 60);
  show_stat_info(&title, &text);
  EXPECT_EQ(title, stat_names[0]);
  EXPECT_EQ(stat_area_at(30, 240), 9);
  EXPECT_EQ(stat_area_at(300, 90), 14);
  EXPECT_EQ(stat_area_at(330, 20), 25);
  class_descriptions[5] = saved;
}

TEST_F(InfoPopupsTest, IdentifyingAnItemBelowTheMembersLevelWorthDrawsReaction7) {
  // An item worth 600: a level-2 member ((2 + 5) x 100 = 700) finds it below her level's worth
  // (reaction 7); a level-1 member (600) does not (reaction 8). Each opening reacts once.
  int id = 0;
  for (int k = 1; k < item_table.count && !id; ++k)
    if (item_table.items[k].equip_kind == 3 && item_table.items[k].identify_difficulty > 0) id = k;
  ASSERT_NE(id, 0);
  ItemDescription& kind = item_table.items[id];
  const int saved_value = kind.value;
  kind.value = 600;
  Player& p = *player_slots[1];
  p.skills[SKILL_IDENTIFY_ITEM] = 1 | SKILL_GRAND_MASTER;
  for (const auto& [level, reaction] : {std::pair{2, 7}, std::pair{1, 8}}) {
    SCOPED_TRACE(level);
    p.level = int16_t(level);
    Item item;
    item.id = id;
    ASSERT_EQ(item.get_value(), 600);
    trace.clear();
    reset_info_popup_reaction();
    point(100, 100);
    show_item_info(item);
    show_item_info(item);  // the next frame of the same opening
    EXPECT_TRUE(item.flags & ITEM_IDENTIFIED);
    EXPECT_EQ(reactions(reaction), 1);
  }
  // Without the skill: a failure message and reaction 9, once.
  p.skills[SKILL_IDENTIFY_ITEM] = 0;
  Item item;
  item.id = id;
  trace.clear();
  reset_info_popup_reaction();
  show_item_info(item);
  show_item_info(item);
  EXPECT_FALSE(item.flags & ITEM_IDENTIFIED);
  EXPECT_EQ(reactions(9), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string("status ") + global_text[446] + " 2"), 1);
  kind.value = saved_value;
}

TEST_F(InfoPopupsTest, AMonsterFarAboveTheSkillShowsNothingAndDrawsReaction106) {
  Player& p = *player_slots[1];
  p.level = 10;
  p.skills[SKILL_IDENTIFY_MONSTER] = 10;  // normal mastery: up to level 20
  actor_count = 1;
  actors[0] = Actor();
  actors[0].monster.id = 1;
  actors[0].monster.hit_points = 30;
  actors[0].hit_points = 30;
  UiWindow box;
  box.x = 40, box.y = 40, box.width = box.height = 320;
  struct Case {
    int monster_level, depth, reaction;
  };
  const Case cases[] = {{40, 0, 106}, {21, 0, 106}, {20, 1, 105}, {4, 1, 104}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monster_level);
    actors[0].monster.level = uint8_t(c.monster_level);
    EXPECT_EQ(monster_identify_depth(p.get_skill(SKILL_IDENTIFY_MONSTER), c.monster_level), c.depth);
    trace.clear();
    reset_info_popup_reaction();
    show_monster_info(0, box);
    show_monster_info(0, box);
    EXPECT_EQ(reactions(c.reaction), 1);
  }
  // Masteries widen the reach; grand master sees everything.
  EXPECT_EQ(monster_identify_depth(10 | SKILL_EXPERT, 30), 2);
  EXPECT_EQ(monster_identify_depth(10 | SKILL_EXPERT, 31), 0);
  EXPECT_EQ(monster_identify_depth(10 | SKILL_MASTER, 40), 3);
  EXPECT_EQ(monster_identify_depth(1 | SKILL_GRAND_MASTER, 200), 4);
  EXPECT_EQ(monster_identify_depth(0, 1), 0);
  // A dead monster draws no reaction.
  actors[0].ai_state = ACTOR_DEAD;
  trace.clear();
  reset_info_popup_reaction();
  show_monster_info(0, box);
  EXPECT_TRUE(trace.empty());
}

TEST_F(InfoPopupsTest, HealthGaugesAre25To200PixelsAndFillByHitPoints) {
  struct Width {
    int maximum, width;
  };
  for (const Width& w : {Width{10, 25}, Width{25, 25}, Width{26, 26}, Width{200, 200}, Width{500, 200}})
    EXPECT_EQ(actor_health_bar_width(w.maximum), w.width) << w.maximum;
  UiWindow box;
  box.x = 100, box.y = 40, box.width = 320, box.height = 320;
  const uint16_t green = rgb_to_pixel16(40, 190, 60), yellow = rgb_to_pixel16(230, 200, 40);
  struct Case {
    int maximum, current, width, filled;
    uint16_t fill;
  };
  const Case cases[] = {{10, 10, 25, 25, green}, {500, 500, 200, 200, green}, {500, 250, 200, 100, yellow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    clear();
    Actor a;
    a.monster.hit_points = c.maximum;
    a.hit_points = int16_t(c.current);
    EXPECT_EQ(draw_actor_health_bar(a, box), c.width);
    const int x = box.x + (box.width - c.width) / 2;
    EXPECT_EQ(count(c.fill, 0, 40 + 35, 640, 40 + 36), c.filled);
    EXPECT_EQ(at(x, 40 + 35), c.fill);
    EXPECT_EQ(at(x + c.filled - 1, 40 + 35), c.fill);
    // The caps sit just outside the gauge.
    EXPECT_NE(at(x - 5, 40 + 33), kUntouched);
    EXPECT_EQ(at(x - 6, 40 + 33), kUntouched);
    EXPECT_NE(at(x + c.width, 40 + 33), kUntouched);
  }
}

TEST_F(InfoPopupsTest, TheTextPopupCentresItsTitleAndPutsTheTextALineBelow) {
  const uint16_t yellow = rgb_to_pixel16(255, 255, 155);
  point(300, 100);
  draw_text_popup("Title", "");
  const std::vector<uint16_t> title_only = frame;
  int left, top, right, bottom;
  ASSERT_TRUE(bounds(yellow, left, top, right, bottom));
  // The text area is the box (x 128, 384 wide) less 12 on each side: centre 320.
  EXPECT_NEAR((left + right) / 2.0, 128 + 12 + (384 - 24) / 2.0, 1.5);
  EXPECT_GE(top, 130 + 12);
  EXPECT_LT(bottom, 130 + 12 + font_create->line_height());
  clear();
  draw_text_popup("Title", "text");
  int first_text_row = 480;
  for (int y = 0; y < 480 && first_text_row == 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (frame[size_t(y) * 640 + size_t(x)] != title_only[size_t(y) * 640 + size_t(x)]) {
        first_text_row = y;
        break;
      }
  ASSERT_LT(first_text_row, 480);
  EXPECT_GE(first_text_row, 130 + 12 + font_lucida->line_height());
  EXPECT_LT(first_text_row, 130 + 12 + font_lucida->line_height() + font_smallnum->line_height());
}

TEST_F(InfoPopupsTest, ATextPopupReachingTheLastRowIsCutAboveIt) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line\n";
  point(300, 400);
  draw_text_popup("Title", text.c_str());
  EXPECT_NE(at(128, 478), kUntouched);
  EXPECT_EQ(at(128, 479), kUntouched);
  EXPECT_NE(at(128, 0), kUntouched);  // taller than the screen: it starts at the top
}

TEST_F(InfoPopupsTest, TheRightClickOnTheCharacterScreenShowsThePanelsPopups) {
  Player& p = *player_slots[1];
  current_window = open_character_window(UI_CHARACTER);
  ASSERT_NE(current_window, nullptr);
  struct Case {
    int panel, x, y;
    bool handled;
    int kind;
  };
  // Strength's row; a skill line (the member's first weapon skill); the ring in the first cell;
  // below the panels (row 345 on) nothing of these (right of them the held item's use takes over).
  p.skills[SKILL_SWORD] = 2;
  p.items[0] = Item();
  p.items[0].id = 70;  // a ring (1 x 1) placed at cell 0
  p.inventory_grid[0] = 1;
  const int L = font_lucida->line_height();
  const Case cases[] = {{UI_CHARACTER_STATS, 60, 64, true, INFO_POPUP_STATISTIC},
                        {UI_CHARACTER_SKILLS, 60, 2 * L + 13 + (L - 3) + 2, true, INFO_POPUP_SKILL},
                        {UI_CHARACTER_INVENTORY, 30, 33, true, INFO_POPUP_ITEM},
                        {UI_CHARACTER_STATS, 60, 400, false, INFO_POPUP_NONE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    set_character_panel(c.panel);
    point(c.x, c.y);
    EXPECT_EQ(show_right_click_popup(nullptr), c.handled);
    draw_right_click_popup();
    EXPECT_EQ(info_popup_shown, c.kind);
    close_dialog_and_resume();
  }
}

TEST_F(InfoPopupsTest, ThePartySpellsPopupListsTheActiveOnes) {
  UiWindow box;
  box.x = 140, box.y = 40, box.width = 320;
  draw_party_spells_popup(box);
  const int L = font_arrus->line_height();
  EXPECT_EQ(box.height, L + 72);  // one line: "none"
  party.effects[2].expiry = party.game_time + 256 * 60;
  party.effects[7].expiry = party.game_time + 256;
  clear();
  draw_party_spells_popup(box);
  EXPECT_EQ(box.height, L + 72 + L);
  // The first buff's line in its colour (slot 2: (255, 255, 155)) at (52, 40) of the box.
  EXPECT_GT(count(rgb_to_pixel16(255, 255, 155), 140 + 52, 40 + 40, 140 + 320, 40 + 40 + L), 0);
  party.effects[2] = TimedEffect();
  party.effects[7] = TimedEffect();
}

}  // namespace
