// The shop clicks: buying, stealing, selling, identifying and repairing, with their prices,
// refusals and penalties; the goods places and the pack cells; the farewell.
#include <gtest/gtest.h>

#include "frame565_fixture.h"
#include "icons_fixture.h"

#include <map>

#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/ShopScreens.h"
#include "interface/UiWindow.h"
#include "party/HouseState.h"
#include "party/LevelLoad.h"
#include "party/Houses.h"
#include "party/ShopGoods.h"
#include "party/character_fixture.h"
#include "plat/cp1251.h"
#include "plat/keys.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "datagen/interface_art.h"
#include "datagen/font_entries.h"
#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/data/PCXImage.h"
#include "support/png_writer.h"
#include <cstdlib>
#include <filesystem>

namespace {

// Drives the shop's click handler, option menus, step-back, farewell and lessons against one
// weapon shop, and checks the gold, flags, goods and `trace` entries they leave. The fixture first
// brings the shared globals to a known state: house 1, an open house window, 1000 gold and item
// kind 1 worth 100. A click test then sets the dialogue state, places an item under the test
// pointer through `offer` or `pack`, and calls `handle_shop_click`. Menu tests move
// `house_dialog_state` with `handle_house_option` and `house_dialog_back`. As all this state is
// global, TearDown puts back the house entry and clears windows and pointers.
class ShopScreensTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // The icons archive with the item pictures and the interface art (backgrounds, frames).
    ASSERT_TRUE(icons_test::open_icons(dir_, icons_test::item_pictures(true, true)));
    // House numbers count from 1: house 1 is entry 0 here, while its goods, restock time and ban
    // time are reached below with the number 1 itself.
    saved_ = houses[0];
    houses[0].type = SHOP_WEAPONS;
    // The price factor behind the figures in the tests: an item worth 100 is bought for 100 x 1.5
    // = 150.
    houses[0].val = 1.5f;
    houses[0].picture = 0;
    // The days between restocks: the menu test expects the next one at the present time plus 2
    // days.
    houses[0].c = 2;
    reset_ui_windows();
    screen.AllocZBuffer();
    screen.ClearZBuffer();
    mouse = &test_mouse_;
    dialogue_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 1);
    house_screen = HouseScreen{};
    house_state = HouseState{};
    pending_party_reaction = {};
    house_screen.current_house_kind = HOUSE_WEAPON_SHOP;
    house_screen.option_count = 4;
    house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
    ui_state = UI_HOUSE;
    active_player = 1;
    party.gold = 1000;
    // Ten days into the game, a restock time of 0 is already past and `game_time + 1` still lies
    // ahead, so tests can choose either side.
    party.game_time = 10 * kTicksPerDay;
    map_kind = MAP_KIND_OUTDOOR;
    outdoor_map.state_header.standing = 0;
    make_kind(1, 0, SKILL_SWORD);
    // Set after `make_kind`, so the value of 100 stands whatever that call wrote into the entry.
    item_table.items[1].value = 100;
    for (Player& p : party.players) make_plain(p);
  }
  void TearDown() override {
    houses[0] = saved_;
    reset_ui_windows();
    dialogue_window = house_window = nullptr;
    house_screen = HouseScreen{};
    house_state = HouseState{};
    pending_party_reaction = {};
    // The pointer leads into this fixture object, which is destroyed after the test, so the global
    // must not keep it.
    mouse = nullptr;
    map_kind = MAP_KIND_NONE;
    ui_state = UI_TITLE;
    CharacterTest::TearDown();
  }
  // A goods item in slot 0 under the pointer.
  void offer(int id) {
    Item* goods = shop_goods(1, false);
    goods[0] = Item();
    goods[0].id = id;
    goods[0].flags = ITEM_IDENTIFIED;
    house_screen.house_dialog_state = HOUSE_OPTION_BUY_STANDARD;
    point_at(100, 100);
    screen.zbuffer[100 * screen.width + 100] = 1;
  }
  void point_at(int x, int y) {
    test_mouse_.x = x;
    test_mouse_.y = y;
  }
  // An item in the first member's pack at cell 0, under the pointer.
  Item& pack(int id, uint32_t flags) {
    Player& p = party.players[0];
    const int slot = p.add_item_by_id(0, id);
    EXPECT_GT(slot, 0);
    Item& item = p.items[slot - 1];
    item.flags = flags;
    point_at(20, 20);
    return item;
  }
  // A copy of the global entry, taken in SetUp before it is altered and written back in TearDown.
  House saved_;
  // Must stay declared before `test_mouse_`: members are constructed in order of declaration, and
  // the mouse is built from this lock set.
  CLockSet locks_;
  CMouse test_mouse_{locks_};
};

TEST_F(ShopScreensTest, BuyingTakesTheListedPriceAndPutsTheGoodsInThePack) {
  offer(1);
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000 - 150);
  EXPECT_TRUE(party_carries_item(1));
  EXPECT_TRUE(shop_goods(1, false)[0].is_empty());
  // The mark that a trade took place, which `play_house_farewell` later reads to choose its line.
  EXPECT_EQ(house_screen.traded_this_visit, 1);
  EXPECT_TRUE(traced("reaction 1 75"));
}

TEST_F(ShopScreensTest, TooLittleGoldBuysNothing) {
  offer(1);
  party.gold = 149;
  handle_shop_click();
  EXPECT_EQ(party.gold, 149);
  EXPECT_FALSE(party_carries_item(1));
  EXPECT_FALSE(shop_goods(1, false)[0].is_empty());
  EXPECT_TRUE(traced(std::string("status ") + plat::cp1251<"У вас не хватает золота">() + " 2"));
  // The refused item still lies in slot 0 under the pointer, so the second click needs no new
  // offer. With 149 gold the price of 150 was one short; now the purchase leaves exactly 0.
  party.gold = 150;  // exactly the price buys
  handle_shop_click();
  EXPECT_EQ(party.gold, 0);
  EXPECT_TRUE(party_carries_item(1));
}

TEST_F(ShopScreensTest, AMemberWhoCannotActBuysNothingAndHearsRefusal) {
  offer(1);
  party.players[0].conditions[CONDITION_ASLEEP] = 1;
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000);
  EXPECT_TRUE(traced("sound 27"));
  // A `nav_count` of 0 is the state in which `handle_house_option` ignores options, as a later
  // test checks.
  EXPECT_EQ(house_window->nav_count, 0);
}

TEST_F(ShopScreensTest, SellingPaysTheSalePriceAndABrokenItemOne) {
  house_screen.house_dialog_state = HOUSE_OPTION_SELL;
  pack(1, ITEM_IDENTIFIED);
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000 + 28);  // trunc(100 / 3.5)
  EXPECT_FALSE(party_carries_item(1));
  EXPECT_TRUE(traced("reaction 1 77"));
  // The first sale freed cell 0, so the broken item lands under the unmoved pointer. It brings 1
  // gold where the whole one brought 28.
  pack(1, ITEM_IDENTIFIED | ITEM_BROKEN);
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000 + 28 + 1);
}

// The refusal must leave both sides as they were: the item stays in the pack and the gold at 1000,
// with reaction 79 in place of the 77 of a completed sale.
TEST_F(ShopScreensTest, AStolenItemIsNotBought) {
  house_screen.house_dialog_state = HOUSE_OPTION_SELL;
  pack(1, ITEM_IDENTIFIED | ITEM_REFUSED_BY_SHOPS);
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000);
  EXPECT_TRUE(party_carries_item(1));
  EXPECT_TRUE(traced("reaction 1 79"));
  EXPECT_TRUE(traced("sound 27"));
}

TEST_F(ShopScreensTest, IdentifyingAndRepairing) {
  house_screen.house_dialog_state = HOUSE_OPTION_IDENTIFY;
  Item& item = pack(1, 0);
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000 - 75);
  EXPECT_TRUE(item.flags & ITEM_IDENTIFIED);
  EXPECT_TRUE(traced(std::string("status ") + plat::cp1251<"Готово!">() + " 2"));
  handle_shop_click();  // already identified: nothing charged
  EXPECT_EQ(party.gold, 1000 - 75);
  EXPECT_TRUE(traced("reaction 1 76"));
  house_screen.house_dialog_state = HOUSE_OPTION_REPAIR;
  // The assignment also drops ITEM_IDENTIFIED, so the check for exactly that flag after the click
  // shows that a repair both clears the broken flag and identifies the item.
  item.flags = ITEM_BROKEN;
  handle_shop_click();
  EXPECT_EQ(party.gold, 1000 - 75 - 22);  // trunc(100 / 4.5)
  EXPECT_EQ(item.flags, ITEM_IDENTIFIED);
  EXPECT_TRUE(traced(std::string("status ") + plat::cp1251<"Как новенький!">() + " 2"));
}

TEST_F(ShopScreensTest, GoodsPlacesAndPackCells) {
  // The arguments are the shop kind, the goods slot from 0, the picture's width and height, and a
  // vertical offset. Here slot 2 has its centre at 60 + 140 = 200, and half the width of 40 brings
  // the left edge to 180. The offset of 17 goes into the y of 47.
  EXPECT_EQ(goods_position(HOUSE_WEAPON_SHOP, 2, 40, 100, 17).x, 60 + 140 - 20);
  EXPECT_EQ(goods_position(HOUSE_WEAPON_SHOP, 2, 40, 100, 17).y, 47);
  EXPECT_EQ(goods_position(HOUSE_ARMOUR_SHOP, 1, 50, 60, 0).y, 38);
  EXPECT_EQ(goods_position(HOUSE_ARMOUR_SHOP, 5, 50, 60, 0).x, 90 - 25 + 105);
  EXPECT_EQ(goods_position(HOUSE_ARMOUR_SHOP, 5, 50, 60, 0).y, 126);
  // Both magic shop cases fit centres 75 apart starting at 40: slot 0 gives 40 - 30 = 10 and slot
  // 5 gives 415 - 60 = 355. Each is then moved to keep the picture inside the view's margins.
  EXPECT_EQ(goods_position(HOUSE_MAGIC_SHOP, 0, 60, 40, 0).x, 18);   // 10 raised to 18
  EXPECT_EQ(goods_position(HOUSE_MAGIC_SHOP, 5, 120, 40, 0).x, 337);  // 355 lowered to 457 - w
  EXPECT_EQ(goods_position(HOUSE_MAGIC_SHOP, 7, 30, 40, 0).y, 266);
  EXPECT_EQ(goods_position(HOUSE_ALCHEMIST, 3, 30, 160, 0).y, 0);
  // The grid is 14 cells wide and 32 pixels a cell from (14, 17), so x runs from 14 to 461: (461 -
  // 14) / 32 is 13, and 462 is outside. Cells are numbered row by row, so column 1 of row 1 is 14
  // + 1 = 15.
  EXPECT_EQ(inventory_cell_at(13, 17), -1);
  EXPECT_EQ(inventory_cell_at(14, 17), 0);
  EXPECT_EQ(inventory_cell_at(461, 17), 13);
  EXPECT_EQ(inventory_cell_at(462, 17), -1);
  EXPECT_EQ(inventory_cell_at(14 + 32, 17 + 32), 15);
}

TEST_F(ShopScreensTest, TheMenuOpensTheGoodsRestockingWhenDueAndTheEquipmentList) {
  house_state.selected_portrait = 1;
  house_state.owner_portrait = 1;
  house_state.portrait_count = 2;
  // State 1 is the owner's menu and state 0 the choice of portraits, which exists here because the
  // house has two.
  house_screen.house_dialog_state = 1;
  build_house_menu(HOUSE_WEAPON_SHOP);
  party.restock_time[1] = party.game_time + 1;
  handle_house_option(HOUSE_OPTION_BUY_STANDARD);
  EXPECT_EQ(house_screen.house_dialog_state, HOUSE_OPTION_BUY_STANDARD);
  EXPECT_NE(house_screen.house_background, nullptr);
  EXPECT_TRUE(shop_goods(1, false)[0].is_empty());  // not yet due
  EXPECT_EQ(house_dialog_back(), 1);                // back to the owner's menu
  EXPECT_EQ(house_screen.house_dialog_state, 1);
  EXPECT_EQ(house_window->nav_count, 4);
  // A restock time equal to the present already counts as due. Opening the special goods then
  // fills the standard shelf as well, and the next restock moves on by `c` days.
  party.restock_time[1] = party.game_time;
  handle_house_option(HOUSE_OPTION_BUY_SPECIAL);
  EXPECT_FALSE(shop_goods(1, false)[0].is_empty());
  EXPECT_FALSE(shop_goods(1, true)[0].is_empty());
  EXPECT_EQ(int64_t{party.restock_time[1]}, party.game_time + kTicksPerDay * houses[0].c);
  for (int i = 0; i < 6; ++i) {
    // An assertion, because the lines after it read the texture's height through this pointer.
    ASSERT_NE(house_screen.goods_textures[i], nullptr) << i;
    EXPECT_GE(house_screen.goods_offsets[i], 0);
    EXPECT_LT(house_screen.goods_offsets[i] + house_screen.goods_textures[i]->height, 300) << i;
  }
  EXPECT_EQ(house_dialog_back(), 1);
  handle_house_option(HOUSE_OPTION_EQUIPMENT);
  EXPECT_EQ(house_screen.option_count, 3);
  EXPECT_EQ(house_window->nav_count, 3);
  handle_house_option(HOUSE_OPTION_SELL);
  EXPECT_EQ(house_screen.house_dialog_state, HOUSE_OPTION_SELL);
  // Sell, identify and repair step back to the equipment list, that to the menu, the menu to the
  // portraits, and the portraits out of the house.
  EXPECT_EQ(house_dialog_back(), 1);
  EXPECT_EQ(house_screen.house_dialog_state, HOUSE_OPTION_EQUIPMENT);
  EXPECT_EQ(house_screen.option_count, 3);
  EXPECT_EQ(house_dialog_back(), 1);
  EXPECT_EQ(house_screen.house_dialog_state, 1);
  EXPECT_EQ(house_dialog_back(), 1);
  EXPECT_EQ(house_state.selected_portrait, 0);
  EXPECT_EQ(house_screen.house_dialog_state, 0);
  // Stepping back to the portraits closes the option window, so code that runs after this step
  // can't rely on `house_window`.
  EXPECT_EQ(house_window, nullptr);
  EXPECT_EQ(house_dialog_back(), 0);
}

// With a single portrait there is no choice to return to, so the step that gives 1 in a house of
// two portraits gives 0 here, which means leaving.
TEST_F(ShopScreensTest, AOnePortraitHouseIsLeftByOneStepBackFromTheMenu) {
  house_state.selected_portrait = 1;
  house_state.owner_portrait = 1;
  house_state.portrait_count = 1;
  house_screen.house_dialog_state = 1;
  EXPECT_EQ(house_dialog_back(), 0);
}

TEST_F(ShopScreensTest, FarewellByGoldAndTrade) {
  struct Case {
    int32_t gold;
    int traded;
    int line;
    bool remark;
  } cases[] = {{10000, 0, 0, false}, {10001, 0, 3, true}, {10001, 1, 4, false}, {500, 1, 4, false}, {500, 0, 0, false}};
  for (const Case& c : cases) {
    party.gold = c.gold;
    house_screen.traded_this_visit = c.traded;
    pending_party_reaction = {};
    EXPECT_EQ(play_house_farewell(), c.line) << c.gold << " " << c.traded;
    EXPECT_EQ(pending_party_reaction.countdown, c.remark ? 256 : 0) << c.gold << " " << c.traded;
    if (c.remark) {
      EXPECT_EQ(pending_party_reaction.reaction, 80);
      // The speaker is checked as a range from 1 to 4, so no particular member is relied on.
      EXPECT_GE(pending_party_reaction.member, 1);
      EXPECT_LE(pending_party_reaction.member, 4);
    }
  }
  // Caught this visit: only the remark.
  party.gold = 50000;
  party.ban_time[1] = party.game_time + 1;
  pending_party_reaction = {};
  EXPECT_EQ(play_house_farewell(), 0);
  EXPECT_EQ(pending_party_reaction.countdown, 256);
  // A reaction already waiting is kept.
  pending_party_reaction = {40, 46, 2};
  EXPECT_EQ(play_house_farewell(), 0);
  EXPECT_EQ(pending_party_reaction.countdown, 40);
  EXPECT_EQ(pending_party_reaction.reaction, 46);
}

TEST_F(ShopScreensTest, LessonsInSkillsTheClassMayHaveAndLacks) {
  // The price: trunc(a x 500) less the trade value (none here).
  Player& knight = party.players[0];
  knight.player_class = 2;  // a knight's promotion: the knights' skill row
  std::fill(std::begin(knight.skills), std::end(knight.skills), uint16_t{0});
  EXPECT_EQ(skill_lesson_price(1.0f, knight), 500);
  EXPECT_EQ(skill_lesson_price(1.5f, knight), 750);
  // The fraction is cut, not rounded: 0.9999 x 500 is 499.95 and gives 499.
  EXPECT_EQ(skill_lesson_price(0.9999f, knight), 499);
  houses[0].a = 1.0f;
  struct Case {
    int skill;
    int32_t gold;
    bool learnt;
  } cases[] = {
      {SKILL_DAGGER, 1000, false},  // not a knight's skill
      {SKILL_SWORD, 499, false},    // one gold short
      {SKILL_SWORD, 500, true},     // exactly the price
      {SKILL_SWORD, 1000, false},   // already had
  };
  for (const Case& c : cases) {
    party.gold = c.gold;
    house_screen.traded_this_visit = 0;
    // Read before the call, so a refused lesson is compared with the level the knight already had:
    // 0 in the first two cases, 1 in the last.
    const uint16_t before = knight.skills[c.skill];
    learn_house_skill(c.skill);
    EXPECT_EQ(party.gold, c.learnt ? c.gold - 500 : c.gold) << c.skill << " " << c.gold;
    EXPECT_EQ(knight.skills[c.skill], c.learnt ? 1 : before) << c.skill << " " << c.gold;
    EXPECT_EQ(house_screen.traded_this_visit, c.learnt ? 1 : 0) << c.skill << " " << c.gold;
  }
  // A thief's family may take the dagger, not a knight's.
  knight.player_class = 4;
  EXPECT_TRUE(knight.class_may_have_skill(SKILL_DAGGER));
  knight.player_class = 3;
  EXPECT_FALSE(knight.class_may_have_skill(SKILL_DAGGER));
  EXPECT_FALSE(knight.class_may_have_skill(37));
}

TEST_F(ShopScreensTest, OptionsAreIgnoredWhileNavigationIsOff) {
  house_screen.house_dialog_state = 1;
  build_house_menu(HOUSE_WEAPON_SHOP);
  // Only the count is zeroed after the menu is built, so the option is refused because of it and
  // not for want of buttons.
  house_window->nav_count = 0;
  handle_house_option(HOUSE_OPTION_BUY_STANDARD);
  EXPECT_EQ(house_screen.house_dialog_state, 1);
}

// ORV_SHOP_SHOTS=DIR writes the weapon shop's menu, goods, sell and learn-skill screens as PNG pictures.
TEST_F(ShopScreensTest, TheWeaponShopsScreensDrawTheirPanelsAndStampTheGoods) {
  std::vector<uint16_t> frame;
  // The fill colour 0x0841 marks pixels nobody has drawn. The frame is a local vector, so it has
  // to be detached before the test ends.
  ui_test::attach_frame_565(frame, 0x0841);
  ui_test::load_interface_fonts();
  houses[0].name = plat::cp1251<"Оружейная лавка">();
  houses[0].owner_name = plat::cp1251<"Гаррет">();
  houses[0].owner_title = plat::cp1251<"Кузнец">();
  house_state.panel_background = &icons_archive.texture(icons_archive.load_texture("evt02", 2));
  house_state.selected_portrait = 1;
  house_state.owner_portrait = 1;
  house_state.portrait_count = 2;
  const char* dir = std::getenv("ORV_SHOP_SHOTS");
  // Each shot starts from a freshly filled frame and an empty z-buffer, so pixels and item stamps
  // of the previous screen can't satisfy the next checks. The drawing always runs; only the
  // writing of the picture depends on the environment variable.
  auto shot = [&](const char* name) {
    std::fill(frame.begin(), frame.end(), 0x0841);
    screen.ClearZBuffer();
    draw_house_window(*dialogue_window);
    if (dir) test_png::write_png_565((std::filesystem::path(dir) / (std::string(name) + ".png")).string(), frame.data(), 640, 480, 640);
  };
  // Counts the pixels that differ from the fill colour, right and bottom exclusive. A drawn pixel
  // that happens to have that colour is missed, so the checks ask for a lower bound: over 60000 of
  // the panel's 163 x 480 = 78240.
  auto lit = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += frame[size_t(y) * 640 + x] != 0x0841;
    return n;
  };
  house_screen.house_dialog_state = 1;
  build_house_menu(HOUSE_WEAPON_SHOP);
  shot("shop-menu");
  EXPECT_GT(lit(477, 0, 640, 480), 150 * 400);  // the panel
  // The four option buttons lie over their labels in the column, top to bottom.
  std::vector<int> tops;
  for (UiButton* b = house_window->first_button; b; b = b->next)
    if (b->click_action == 405) tops.push_back(b->y);
  // Has to stop the test on failure, because `front()` and `back()` below are undefined on an
  // empty vector.
  ASSERT_EQ(tops.size(), 4u);
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  EXPECT_GE(tops.front(), 120);
  EXPECT_LE(tops.back(), 320);

  party.restock_time[1] = 0;
  handle_house_option(HOUSE_OPTION_BUY_STANDARD);
  shot("shop-goods");
  EXPECT_GT(lit(8, 8, 468, 352), 400 * 300);  // the table fills the view area
  // Indexed by the stamp itself, 1 to 6 for the six goods slots, so entry 0 stays unused.
  int stamped[7] = {};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t id = screen.zbuffer[size_t(y) * 640 + x];
      if (id >= 1 && id <= 6) {
        ++stamped[id];
        // Stamps must stay inside the view area, or a click outside the view could pick up goods.
        EXPECT_TRUE(x >= 8 && x < 468 && y >= 8 && y < 352) << x << " " << y;
      }
    }
  for (int i = 1; i <= 6; ++i) EXPECT_GT(stamped[i], 50) << i;

  // From the goods back to the menu, where the equipment option is offered.
  EXPECT_EQ(house_dialog_back(), 1);
  handle_house_option(HOUSE_OPTION_EQUIPMENT);
  handle_house_option(HOUSE_OPTION_SELL);
  pack(1, ITEM_IDENTIFIED);
  point_at(20, 20);
  shot("shop-sell");
  EXPECT_GT(lit(14, 17, 14 + 14 * 32, 17 + 9 * 32), 100);  // the pack grid
  EXPECT_EQ(screen.zbuffer[20 * 640 + 20 + 10], 1u);          // the item's slot stamped under it

  // The learn-skill screen: a button over a label for each skill the member's class may take (a
  // knight: sword, bow and axe of this shop's classes), an empty one for the others.
  EXPECT_EQ(house_dialog_back(), 1);
  // Two steps are needed: from selling to the equipment list, then from the list to the menu that
  // offers the lessons.
  EXPECT_EQ(house_dialog_back(), 1);
  ASSERT_EQ(house_screen.house_dialog_state, 1);
  handle_house_option(HOUSE_OPTION_LEARN_SKILLS);
  ASSERT_EQ(house_screen.house_dialog_state, HOUSE_OPTION_LEARN_SKILLS);
  Player& member = *player_slots[active_player];
  member.player_class = 0;
  std::fill(std::begin(member.skills), std::end(member.skills), uint16_t{0});
  shot("shop-learn");
  int shown = 0, hidden = 0;
  for (UiButton* b = house_window->first_button; b; b = b->next) {
    if (b->click_action != 405) continue;
    // Option numbers for lessons run on from HOUSE_OPTION_LEARN_FIRST, so the difference is the
    // skill number. A skill the class may not take keeps its button in the list, but with width 0.
    const bool may = member.class_may_have_skill(b->action_param - HOUSE_OPTION_LEARN_FIRST);
    EXPECT_EQ(b->width != 0, may) << b->action_param;
    if (may) {
      EXPECT_GE(b->y, 162 - 16) << b->action_param;  // the list's area, less half the largest gap
    }
    (may ? shown : hidden) += 1;
  }
  // Without this, the loop above would pass even if the learn screen had made no buttons.
  EXPECT_GT(shown + hidden, 0);
  EXPECT_GT(lit(483, 146, 631, 160), 20);  // the price line

  ui_test::release_interface_fonts();
  ui_test::detach_frame();
}

}  // namespace
