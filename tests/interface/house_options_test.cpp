// The house option lists, the label layout, the text of the time until a later visit, and the
// passing of time with a rest.
#include <gtest/gtest.h>

#include <map>

#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/UiWindow.h"
#include "party/Houses.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/ShopGoods.h"
#include "plat/cp1251.h"

namespace {

using Options = std::vector<int>;

class HouseOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    party.init_static();
    reset_ui_windows();
  }
  void TearDown() override {
    party.init_static();
    reset_ui_windows();
    dialogue_window = house_window = nullptr;
    house_screen = HouseScreen{};
  }
};

TEST_F(HouseOptionsTest, EveryKindsMenu) {
  struct Case {
    int kind, house;
    Options options;
  } cases[] = {
      {HOUSE_WEAPON_SHOP, 1, {2, 95, 94, 96}},  {HOUSE_ALCHEMIST, 42, {2, 95, 94, 96}},
      {HOUSE_FIRE_GUILD, 139, {18, 48, 72}},    {HOUSE_EARTH_GUILD, 150, {18, 51, 72}},
      {HOUSE_SPIRIT_GUILD, 155, {18, 52, 61}},  {HOUSE_BODY_GUILD, 163, {18, 54, 61}},
      {HOUSE_LIGHT_GUILD, 167, {18, 55}},       {HOUSE_DARK_GUILD, 169, {18, 56}},
      {HOUSE_ELEMENTAL_GUILD, 171, {18, 48, 49, 50, 51}}, {HOUSE_SELF_GUILD, 172, {18, 52, 53, 54}},
      {HOUSE_TOWN_HALL, 102, {99}},             {HOUSE_TAVERN, 107, {15, 16, 96}},
      {HOUSE_TAVERN, 108, {15, 16, 96, 101}},   {HOUSE_TAVERN, 120, {15, 16, 96, 101}},
      {HOUSE_TAVERN, 121, {15, 16, 96}},        {HOUSE_BANK, 128, {7, 8}},
      {HOUSE_TEMPLE, 74, {10, 11, 96}},         {HOUSE_STABLES, 54, {105, 106, 107, 108}},
      {HOUSE_BOATS, 63, {105, 106, 107, 108}},  {HOUSE_TRAINING_GROUND, 89, {17, 96}},
      {HOUSE_MIRROR_GUILD, 173, {}},            {HOUSE_MERCENARY_GUILD, 174, {}},
      {HOUSE_THRONE_ROOM, 186, {}},             {HOUSE_DUNGEON_ENTRANCE, 190, {}},
      {HOUSE_HOME, 200, {}},                    {HOUSE_JAIL, 187, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(house_menu_options(c.kind, c.house), c.options) << c.kind << " " << c.house;
  party.fine = 1;
  EXPECT_EQ(house_menu_options(HOUSE_TOWN_HALL, 102), (Options{99, 100}));
}

TEST_F(HouseOptionsTest, SubLists) {
  EXPECT_EQ(shop_inventory_options(HOUSE_WEAPON_SHOP), (Options{3, 4, 5}));
  EXPECT_EQ(shop_inventory_options(HOUSE_MAGIC_SHOP), (Options{3, 4, 5}));
  EXPECT_EQ(shop_inventory_options(HOUSE_ALCHEMIST), (Options{3, 4}));
  EXPECT_EQ(card_game_options(), (Options{102, 103}));
  party.players[2].items[0].id = 651;
  EXPECT_EQ(card_game_options(), (Options{102, 103, 104}));
}

TEST_F(HouseOptionsTest, LearnSkillListsFollowTheGoodsTablesOnceEachAtMostFive) {
  struct Case {
    int kind, house;
    Options options;
  } cases[] = {
      // House 1: sword, bow, (20, 20); axe, staff: table order, each once.
      {HOUSE_WEAPON_SHOP, 1, {37, 41, 39, 36}},
      {HOUSE_WEAPON_SHOP, 8, {}},             // classes 20 only
      {HOUSE_WEAPON_SHOP, 14, {42, 39}},      // 28, 25, 28, 29 twice
      {HOUSE_WEAPON_SHOP, 5, {38, 36, 39, 41, 37}},  // the sixth (40, spear) would pass five
      {HOUSE_ARMOUR_SHOP, 15, {45, 44}},
      {HOUSE_ARMOUR_SHOP, 24, {46, 47, 44}},
      {HOUSE_MAGIC_SHOP, 29, {57, 59}},
      {HOUSE_ALCHEMIST, 42, {71, 68}},
      {HOUSE_TAVERN, 107, {70, 65, 62}},
      {HOUSE_TEMPLE, 74, {67, 66, 58}},
      {HOUSE_TRAINING_GROUND, 89, {69, 60}},
      {HOUSE_BANK, 128, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(learn_skill_options(c.kind, c.house), c.options) << c.house;
}

TEST_F(HouseOptionsTest, LabelTopsForOneToFiveLabels) {
  // Labels 20 high in the 174-pixel area from 138: gap = (174 - T) / n, first top
  // ((174 - T) mod n) / 2 - gap / 2 + 138, the next + height - 1 + gap.
  EXPECT_EQ(house_label_tops({20}, 174, 138, 0), (Options{61}));             // gap 154
  EXPECT_EQ(house_label_tops({20, 20}, 174, 138, 0), (Options{105, 191}));   // gap 67
  EXPECT_EQ(house_label_tops({20, 20, 20}, 174, 138, 0), (Options{119, 176, 233}));  // gap 38, rest 0
  EXPECT_EQ(house_label_tops({20, 20, 20, 20}, 174, 138, 0), (Options{128, 170, 212, 254}));  // gap 23, rest 2
  EXPECT_EQ(house_label_tops({20, 20, 20, 40, 20}, 174, 138, 0),
            (Options{135, 164, 193, 222, 271}));  // T 120: gap 10, rest 4
  // The capped gap of the skill lists.
  EXPECT_EQ(house_label_tops({20, 20}, 174, 138, 32), (Options{122, 173}));
  EXPECT_TRUE(house_label_tops({}, 174, 138, 0).empty());
}

TEST_F(HouseOptionsTest, TimeUntilText) {
  constexpr int64_t kSecond = 256 / 60 + 1;  // ticks of at least one game second
  struct Case {
    int64_t ticks;
    const char* text;
  } cases[] = {
      {kTicksPerDay, plat::cp1251<"Зайдите через 1 День ">()},
      {3 * kTicksPerDay + 2 * 60 * 256 + 5 * 256, plat::cp1251<"Зайдите через 3 дней 2 Часов ">()},
      {60 * 256, plat::cp1251<"Зайдите через 1 Час ">()},
      {5 * 60 * 256, plat::cp1251<"Зайдите через 5 Часов ">()},
      {5 * 60 * 256 + 7 * 256, plat::cp1251<"Зайдите через 5 Часов 7 Минут ">()},
      {256, plat::cp1251<"Зайдите через 1 Минута ">()},
      {256 + kSecond, plat::cp1251<"Зайдите через 1 Минута 1 Секунда ">()},
      {128, plat::cp1251<"Зайдите через 30 Секунд ">()},
      {0, plat::cp1251<"Зайдите через ">()},
  };
  for (const Case& c : cases) EXPECT_EQ(time_until_text(c.ticks), c.text) << c.ticks;
}

TEST_F(HouseOptionsTest, RestAcrossMidnightMonthEndAndYear) {
  party.game_time = 23 * 60 * 256;  // 23:00 of the first day
  party.players[0].recovery = 50;
  party.players[1].daily_word = 7;
  party.hired_npcs[0].used_today = 1;
  advance_time_with_rest(120);
  EXPECT_EQ(int64_t{party.game_time}, 25 * 60 * 256);
  EXPECT_EQ(party_clock_fields.hour, 1);
  EXPECT_EQ(party_clock_fields.day, 1);
  EXPECT_EQ(party.players[0].recovery, 0);
  EXPECT_EQ(party.players[1].daily_word, 0);
  EXPECT_EQ(party.hired_npcs[0].used_today, 0);
  // From the last hour of the month into the next.
  party.game_time = int64_t{672 - 1} * 60 * 256;
  advance_time_with_rest(60);
  EXPECT_EQ(party_clock_fields.month, 1);
  EXPECT_EQ(party_clock_fields.day, 0);
  EXPECT_EQ(party_clock_fields.year, 1168);
  // 8064 hours make a year.
  party.game_time = 0;
  advance_time_with_rest(int64_t{8064} * 60);
  EXPECT_EQ(party_clock_fields.year, 1169);
  EXPECT_EQ(party_clock_fields.month, 0);
  // The float constant a little above a thirtieth adds 6 ticks over such a span; below 73000
  // minutes the ticks are exact.
  EXPECT_EQ(int64_t{party.game_time}, int64_t{8064} * 60 * 256 + 6);
  party.game_time = 0;
  advance_time_with_rest(72999);
  EXPECT_EQ(int64_t{party.game_time}, int64_t{72999} * 256);
}

}  // namespace
