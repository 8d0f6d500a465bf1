// The right-click popup (the held item on a portrait, the minimap hint, the chest's item and its
// "cannot act" box, the house popups), the hover's skill-cost lines and shop goods names, and the
// calendar gift of item 616.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/HeldItemUse.h"
#include "interface/HouseOptions.h"
#include "interface/HousePopups.h"
#include "interface/HouseScreen.h"
#include "interface/InputRouting.h"
#include "interface/MouseHover.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/PartyTime.h"
#include "party/ServiceRules.h"
#include "party/ShopGoods.h"
#include "popup_fixture.h"
#include "support/png_writer.h"

namespace {

constexpr int kFirstGuild = 139;

class RightClickPopupTest : public ui_test::PopupScreenTest {
 protected:
  void SetUp() override {
    PopupScreenTest::SetUp();
    screen.windowed = 0;
    ui_state = UI_GAME;
    saved_main_state_ = main_state;
    main_state = MAIN_STATE_IN_GAME;
    active_player = 1;
    party.cursor_item = Item();
    right_click_popup_state = 0;
    game_timer.paused = 0;
    ui_action_queue.clear();
    house_screen = HouseScreen{};
  }
  void TearDown() override {
    dialogue_window = house_window = nullptr;
    current_window = nullptr;
    house_screen = HouseScreen{};
    right_click_popup_state = 0;
    party.cursor_item = Item();
    ui_state = UI_TITLE;
    main_state = saved_main_state_;
    game_timer.paused = 0;
    hint_text[0] = 0;
    PopupScreenTest::TearDown();
  }

  bool right_click(int x, int y) {
    point(x, y);
    const plat::POINT p{x, y};
    return show_right_click_popup(&p);
  }
  // Redraws the shown popup over a clean frame; the count of pixels drawn inside the rectangle,
  // and (through `outside`) outside it.
  int drawn(int x0, int y0, int x1, int y1, int* outside = nullptr) {
    std::fill(frame.begin(), frame.end(), kUntouched);
    draw_right_click_popup();
    int in = 0, out = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (frame[size_t(y) * 640 + x] == kUntouched) continue;
        (x >= x0 && x < x1 && y >= y0 && y < y1 ? in : out) += 1;
      }
    if (outside) *outside = out;
    return in;
  }
  void shot(const char* name) {
    if (const char* dir = std::getenv("ORV_POPUP_SHOTS"))
      test_png::write_png_565((std::filesystem::path(dir) / (std::string(name) + ".png")).string(), frame.data(), 640,
                              480, 640);
  }
  static Item held(int id) {
    Item item;
    item.id = id;
    item.flags = ITEM_IDENTIFIED;
    return item;
  }
  void open_house(int house, int kind, int state) {
    dialogue_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, house);
    house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
    house_screen.current_house_kind = kind;
    house_screen.house_dialog_state = state;
    ui_state = UI_HOUSE;
  }
  void stamp(int x, int y, uint32_t v) { screen.zbuffer[size_t(y) * size_t(screen.width) + size_t(x)] = v; }

  int32_t saved_main_state_ = 0;
};

TEST_F(RightClickPopupTest, PortraitsAreFoundStrictlyInsideTheirSpans) {
  struct Case {
    int x, y, member;
  };
  const Case cases[] = {{20, 400, 0},  {21, 400, 1},  {82, 400, 1},  {83, 400, 0},  {131, 400, 0}, {132, 400, 2},
                        {197, 400, 2}, {242, 400, 0}, {243, 400, 3}, {311, 400, 3}, {312, 400, 0}, {357, 400, 0},
                        {358, 400, 4}, {422, 400, 4}, {423, 400, 0}, {50, 375, 0},  {50, 376, 1},  {50, 465, 1},
                        {50, 466, 0}};
  for (const Case& c : cases) EXPECT_EQ(portrait_under_point(c.x, c.y), c.member) << c.x << "," << c.y;
}

TEST_F(RightClickPopupTest, AHeldItemOnAPortraitIsUsedInsteadOfAPopup) {
  make_kind(222, EQUIP_KIND_POTION, 0);
  Player& second = party.players[1];
  second.hit_points = 1;
  party.cursor_item = held(222);
  party.cursor_item.standard_enchantment = 10;
  EXPECT_TRUE(right_click(140, 400));
  EXPECT_EQ(second.hit_points, std::min(21, second.get_max_health()));
  EXPECT_TRUE(party.cursor_item.is_empty());
  EXPECT_FALSE(right_click_popup_shown());
  EXPECT_EQ(game_timer.paused, 0);
  // Just off the portrait the item stays held and the popup state takes over (pausing the game).
  party.cursor_item = held(222);
  right_click(131, 400);
  EXPECT_EQ(party.cursor_item.id, 222);
  EXPECT_TRUE(right_click_popup_shown());
  EXPECT_NE(game_timer.paused, 0);
}

TEST_F(RightClickPopupTest, WhileThePopupShowsLeftClicksAreIgnoredUntilTheButtonIsReleased) {
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  add_button(w, 100, 100, 50, 50, BUTTON_RECTANGLE, 0, 42, 0, 0, "");
  right_click(560, 60);
  ASSERT_TRUE(right_click_popup_shown());
  const plat::POINT p{120, 120};
  handle_left_click(&p);
  EXPECT_EQ(ui_action_queue.count, 0);
  close_dialog_and_resume();
  EXPECT_FALSE(right_click_popup_shown());
  EXPECT_EQ(game_timer.paused, 0);
  handle_left_click(&p);
  EXPECT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);  // nothing is drawn once released
  // The title screen takes no right click; in a window, a point on the frame only closes popups.
  ui_state = UI_TITLE;
  EXPECT_FALSE(right_click(560, 60));
  EXPECT_FALSE(right_click_popup_shown());
  ui_state = UI_GAME;
  screen.windowed = 1;
  game_timer.pause();
  EXPECT_FALSE(right_click(639, 60));
  EXPECT_FALSE(right_click_popup_shown());
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_TRUE(right_click(638, 60));
  screen.windowed = 0;
}

TEST_F(RightClickPopupTest, TheMinimapHintShowsInItsBoxAboveRow130Only) {
  EXPECT_TRUE(right_click(560, 129));
  int outside = 0;
  EXPECT_GT(drawn(130, 140, 130 + 256, 140 + 64, &outside), 256 * 64 / 2);
  EXPECT_EQ(outside, 0);
  shot("minimap-hint");
  close_dialog_and_resume();
  // Row 130 and the view have no popup yet (the timer still pauses while the button is held).
  EXPECT_FALSE(right_click(560, 130));
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
  close_dialog_and_resume();
  EXPECT_FALSE(right_click(200, 100));
  EXPECT_NE(game_timer.paused, 0);
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
}

TEST_F(RightClickPopupTest, TheChestShowsWhoCannotActBesideThePointer) {
  ui_state = UI_CHEST;
  party.players[0].conditions[CONDITION_DEAD] = 1;
  ASSERT_FALSE(party.players[0].can_act());
  // Left of x 320 the box starts 30 right of the pointer, right of it 414 left of it (held on
  // screen: 400 - 414 < 0 puts it at 0, and 30 below the pointer).
  EXPECT_TRUE(right_click(100, 200));
  int outside = 0;
  EXPECT_GT(drawn(130, 40, 130 + 384, 40 + 64, &outside), 384 * 64 / 2);
  EXPECT_EQ(outside, 0);
  shot("chest-cannot-act");
  right_click(400, 200);
  EXPECT_GT(drawn(0, 230, 384, 230 + 64, &outside), 384 * 64 / 2);
  EXPECT_EQ(outside, 0);
  // An active member who can act: no chest item under the pointer, no popup.
  party.players[0].conditions[CONDITION_DEAD] = 0;
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
}

TEST_F(RightClickPopupTest, ShopGoodsAndPackItemsShowTheirPopupOnlyInTheirScreens) {
  open_house(1, HOUSE_WEAPON_SHOP, HOUSE_OPTION_BUY_STANDARD);
  Item* goods = shop_goods(1, false);
  goods[0] = held(1);
  stamp(100, 100, 1);
  EXPECT_TRUE(right_click(100, 100));
  EXPECT_GT(drawn(128, 130, 512, 200), 384 * 40);
  shot("shop-goods");
  // The special goods screen reads the special store (empty here); the menu shows none.
  house_screen.house_dialog_state = HOUSE_OPTION_BUY_SPECIAL;
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
  house_screen.house_dialog_state = 1;
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
  // The sell screen: the pack item in the cell under the pointer (cell 0 at 14..45).
  Player& p = party.players[0];
  ASSERT_GT(p.add_item_by_id(0, 1), 0);
  house_screen.house_dialog_state = HOUSE_OPTION_SELL;
  point(20, 20);
  EXPECT_GT(drawn(128, 50, 512, 110), 384 * 40);
  point(13, 20);
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
  // Below row 345 or right of x 468 the house has no popup; a town hall none at all.
  EXPECT_FALSE(right_click(100, 345));
  EXPECT_FALSE(right_click(469, 100));
  house_screen.current_house_kind = HOUSE_TOWN_HALL;
  house_screen.house_dialog_state = HOUSE_OPTION_BUY_STANDARD;
  stamp(100, 100, 1);
  EXPECT_TRUE(right_click(100, 100));
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
  goods[0] = Item();
}

TEST_F(RightClickPopupTest, AGuildsBookShowsItsSpellWithTheMasteryLinesAndCost) {
  // The mastery lines' tab stops sit at the widest label + 3 and + 10.
  const std::string text = spell_book_text(401, 50);
  EXPECT_NE(text.find(std::string(game_text(431)) + "\t053:\t060"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(game_text(96)) + "\t053:\t060"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("\t000\n"), text.find(game_text(96)) - 5);  // the last line has no reset
  EXPECT_TRUE(spell_book_text(399, 50).empty());
  EXPECT_TRUE(spell_book_text(499, 50).empty());
  EXPECT_FALSE(spell_book_text(498, 50).empty());

  open_house(kFirstGuild, HOUSE_FIRE_GUILD, HOUSE_OPTION_BUY_SPELLS);
  Item* books = guild_books_of(kFirstGuild);
  ASSERT_NE(books, nullptr);
  books[0] = held(401);
  stamp(100, 100, 1);
  EXPECT_TRUE(right_click(100, 100));
  int outside = 0;
  EXPECT_GT(drawn(90, 130, 550, 480, &outside), 460 * 150 / 2);
  EXPECT_EQ(outside, 0);
  shot("guild-book");
  // From row 321 down the box's top is at 30.
  point(100, 321);
  stamp(100, 321, 1);
  EXPECT_GT(drawn(90, 30, 550, 480, &outside), 460 * 150 / 2);
  EXPECT_EQ(outside, 0);
  // Outside the spell-book screen a guild shows no popup.
  house_screen.house_dialog_state = 1;
  EXPECT_EQ(drawn(0, 0, 640, 480), 0);
  books[0] = Item();
}

TEST_F(RightClickPopupTest, HoveringSkillLinesShowsTheCostOrThePointsMissing) {
  open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);  // the main screen, below the searched windows
  UiWindow* w = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
  add_button(w, 24, 50, 204, 13, BUTTON_SKILL_LINE, 0x8000 | SKILL_SWORD, 121, SKILL_SWORD, 0, "");
  ui_state = UI_CHARACTER;
  Player& p = party.players[0];
  p.skills[SKILL_SWORD] = 0x40 | 3;  // expert, level 3: raising it costs 4
  p.skill_points = 1;
  point(30, 55);
  update_mouse_hover();
  char expected[256];
  std::snprintf(expected, sizeof expected, game_text(469), 3);
  EXPECT_STREQ(hint_text, expected);
  EXPECT_EQ(ui_action_queue.count, 0);  // the line's tag is no action
  p.skill_points = 4;
  update_mouse_hover();
  std::snprintf(expected, sizeof expected, game_text(468), 4);
  EXPECT_STREQ(hint_text, expected);
  EXPECT_EQ(mouse_hovered_object, 1);
}

TEST_F(RightClickPopupTest, HoveringTheStandardGoodsNamesThem) {
  open_house(1, HOUSE_WEAPON_SHOP, HOUSE_OPTION_BUY_STANDARD);
  add_button(house_window, 8, 8, 450, 320, BUTTON_RECTANGLE, 0, 81, 0, 0, "");
  Item* goods = shop_goods(1, false);
  goods[0] = held(1);
  stamp(100, 100, 1);
  point(100, 100);
  update_mouse_hover();
  EXPECT_STREQ(hint_text, goods[0].get_display_name());
  EXPECT_EQ(mouse_hovered_object, 1);
  // Off the goods the name is cleared once; the special goods are not named.
  point(101, 100);
  update_mouse_hover();
  EXPECT_STREQ(hint_text, "");
  house_screen.house_dialog_state = HOUSE_OPTION_BUY_SPECIAL;
  shop_goods(1, true)[0] = held(1);
  point(100, 100);
  update_mouse_hover();
  EXPECT_STREQ(hint_text, "");
  goods[0] = Item();
  shop_goods(1, true)[0] = Item();
}

TEST_F(RightClickPopupTest, Item616GivesByTheMonthAndTheDayOfTheMonth) {
  make_kind(616, EQUIP_KIND_GEM, 0);
  Player& p = party.players[0];
  struct Case {
    int month, week, day;
    const char* what;
    int condition;  // -1 none
  };
  const Case cases[] = {
      {0, 2, 0, "strength", -1},     {4, 0, 3, "accuracy", -1},  {5, 1, 4, "speed", 15},
      {7, 3, 5, "gold", -1},         {8, 0, 6, "food", 16},      {9, 1, 12, "skill points", 14},
      {10, 2, 26, "experience", 14}, {11, 0, 25, "resistance", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    party_clock_fields.month = c.month;
    party_clock_fields.week = c.week;
    party_clock_fields.day = c.day;
    for (int i = 0; i < kConditionSlots; ++i) p.conditions[i] = 0;
    const Player before = p;
    const int gold = party.gold, food = party.food;
    const int amount = c.week + 1;
    trace.clear();
    effects->clear();
    party.cursor_item = held(616);
    use_held_item_on_character(1);
    EXPECT_TRUE(party.cursor_item.is_empty());
    EXPECT_EQ(effects->overlay(0), 151);
    EXPECT_TRUE(traced("reaction 1 93"));
    EXPECT_TRUE(traced("sound 219"));
    const std::string what = c.what;
    EXPECT_EQ(p.stats[STAT_STRENGTH].base - before.stats[STAT_STRENGTH].base, what == "strength" ? amount : 0);
    EXPECT_EQ(p.stats[STAT_ACCURACY].base - before.stats[STAT_ACCURACY].base, what == "accuracy" ? amount : 0);
    EXPECT_EQ(p.stats[STAT_SPEED].base - before.stats[STAT_SPEED].base, what == "speed" ? amount : 0);
    EXPECT_EQ(party.gold - gold, what == "gold" ? amount * 1000 : 0);
    EXPECT_EQ(party.food - food, what == "food" ? amount * 5 : 0);
    EXPECT_EQ(p.skill_points - before.skill_points, what == "skill points" ? amount * 2 : 0);
    EXPECT_EQ(p.experience - before.experience, what == "experience" ? amount * 2500 : 0);
    int resistances = 0;
    for (int slot : {0, 1, 2, 3, 7, 8}) resistances += p.base_resistances[slot] - before.base_resistances[slot];
    EXPECT_EQ(resistances, what == "resistance" ? amount : 0);
    for (int cond : {14, 15, 16}) EXPECT_EQ(p.conditions[cond] != 0, cond == c.condition) << cond;
    EXPECT_EQ(traced("sound 215"), c.condition >= 0);
    EXPECT_EQ(count_prefix("status +"), 1);
  }
}

}  // namespace
