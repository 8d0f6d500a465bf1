// The shops' goods tables, restocks, what a shop takes, and the theft penalty.
#include <gtest/gtest.h>

#include <map>

#include "party/Houses.h"
#include "party/ShopGoods.h"
#include "party/character_fixture.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

// Checks how shops stock, restock and buy goods and how they punish theft, with results read back
// from the party's per-house arrays and the map's standing. The house table is global, so SetUp
// saves the records it overwrites and TearDown puts them back. Tests then pass house numbers whose
// type and day count are known, whatever data was loaded. Fine, award bits and standing start at 0
// so that the theft tests can read off exact changes.
class ShopGoodsTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // House numbers start at 1 and the table at 0, hence h - 1. A house newly set up below must be
    // added to this list too, or its changed record would leak into later tests.
    for (int h : {1, 8, 15, 29, 42, 52, 53}) saved_houses_[h] = houses[h - 1];
    set_house(1, SHOP_WEAPONS, 2);
    set_house(8, SHOP_WEAPONS, 1);
    set_house(15, SHOP_ARMOUR, 1);
    set_house(29, SHOP_MAGIC, 1);
    set_house(42, SHOP_ALCHEMIST, 1);
    set_house(52, SHOP_ALCHEMIST, 1);
    set_house(53, SHOP_ALCHEMIST, 1);
    party.fine = 0;
    for (int m = 1; m <= 4; ++m) player_slots[m]->award_bits[0] = 0;
    map_kind = MAP_KIND_OUTDOOR;
    outdoor_map.state_header.standing = 0;
  }
  void TearDown() override {
    for (auto& [h, record] : saved_houses_) houses[h - 1] = record;
    map_kind = MAP_KIND_NONE;
    CharacterTest::TearDown();
  }
  static void set_house(int house, int type, int days) {
    houses[house - 1].type = static_cast<uint16_t>(type);
    houses[house - 1].c = static_cast<uint16_t>(days);
  }
  // Counts over all the slots of an assortment, so a count of 6 also proves that the slots beyond
  // the shop's share stayed empty.
  static int filled(const Item* goods) {
    int n = 0;
    for (int i = 0; i < Party::kShopSlots; ++i) n += !goods[i].is_empty();
    return n;
  }
  std::map<int, House> saved_houses_;
};

TEST_F(ShopGoodsTest, RestockSpanIsTheDayCountTimesADayUpToThirtyDays) {
  // Thirty is the last count checked for an exact match.
  for (int days : {0, 1, 2, 7, 29, 30}) EXPECT_EQ(restock_span(days), int64_t{days} * kTicksPerDay) << days;
  // The float constant is slightly above a thirtieth: a large span gains a tick over the exact one.
  EXPECT_GT(restock_span(65535), int64_t{65535} * kTicksPerDay);
}

TEST_F(ShopGoodsTest, EachShopTypeFillsItsSlotCountOfBothAssortments) {
  struct Case {
    int house, count;
  } cases[] = {{1, 6}, {15, 8}, {29, 12}, {42, 12}};
  for (const Case& c : cases) {
    restock_shop_standard(c.house);
    restock_shop_special(c.house);
    EXPECT_EQ(filled(shop_goods(c.house, false)), c.count) << c.house;
    EXPECT_EQ(filled(shop_goods(c.house, true)), c.count) << c.house;
  }
  // Drawn goods are identified; the alchemist's fixed potions keep a reset record.
  const Item* weapons = shop_goods(1, false);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(weapons[i].flags & ITEM_IDENTIFIED) << i;
  const Item* standard = shop_goods(42, false);
  const Item* special = shop_goods(42, true);
  // The standard side repeats one fixed potion in these six slots, while the special side draws
  // from ids 740 to 771.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(standard[i].id, 220);
    EXPECT_EQ(standard[i].flags, 0u);
    EXPECT_GE(special[i].id, 740);
    EXPECT_LE(special[i].id, 771);
  }
}

TEST_F(ShopGoodsTest, RestockOnlyWhenDueClearsTheTheftMarkAndSetsTheNextTime) {
  party.game_time = 1000;
  party.theft_marks[1] = 1;
  party.restock_time[1] = 1001;
  // One tick early nothing may change: no goods appear and the theft mark stays.
  EXPECT_FALSE(restock_shop_if_due(1));
  EXPECT_EQ(filled(shop_goods(1, false)), 0);
  EXPECT_EQ(party.theft_marks[1], 1);
  party.restock_time[1] = 1000;  // due at exactly now
  EXPECT_TRUE(restock_shop_if_due(1));
  EXPECT_EQ(filled(shop_goods(1, false)), 6);
  EXPECT_EQ(filled(shop_goods(1, true)), 6);
  EXPECT_EQ(party.theft_marks[1], 0);
  // The span of two days comes from the day count SetUp gave house 1.
  EXPECT_EQ(int64_t{party.restock_time[1]}, 1000 + 2 * kTicksPerDay);
}

TEST_F(ShopGoodsTest, HouseFiftyThreeKeepsNoGoodsAndWritesNoPartyField) {
  EXPECT_EQ(shop_goods(53, false), nullptr);
  EXPECT_NE(shop_goods(52, false), nullptr);
  // Comparing the whole saved image before and after exposes a stray write to a neighbouring saved
  // field, which checking single fields could miss.
  std::vector<uint8_t> before(Party::kSize), after(Party::kSize);
  party.write_to(std::span<uint8_t, Party::kSize>(before.data(), Party::kSize));
  EXPECT_FALSE(restock_shop_if_due(53));
  restock_shop_standard(53);
  punish_theft(53, 0, 5000);
  EXPECT_FALSE(party_banned_from_house(53));
  party.write_to(std::span<uint8_t, Party::kSize>(after.data(), Party::kSize));
  EXPECT_EQ(before, after);
}

TEST_F(ShopGoodsTest, WeaponShopOfClassTwentyOnlyStillStocks) {
  int classes[4];
  ASSERT_TRUE(shop_goods_classes(8, false, classes));
  for (int c : classes) EXPECT_EQ(c, 20);
  // A magic shop has no class list, so the call reports false.
  EXPECT_FALSE(shop_goods_classes(29, false, classes));
}

TEST_F(ShopGoodsTest, WhatEachShopTakes) {
  make_kind(10, 0, SKILL_SWORD);    // a weapon
  make_kind(11, 3, SKILL_LEATHER);  // armour
  make_kind(12, 9, SKILL_MISC);     // boots: armour and a misc item
  make_kind(13, 16, SKILL_MISC);    // a book
  make_kind(14, 13, SKILL_MISC);    // a potion
  make_kind(15, 11, 0);    // a ring
  make_kind(745, 17, 0);   // a reagent
  // This has the same type and skill as item 10, which the weapon shop takes, so the refusal must
  // come from the id alone.
  make_kind(529, 0, SKILL_SWORD);   // past the tradeable ids
  struct Case {
    int id;
    uint32_t flags;
    bool weapons, armour, magic, alchemist;
  } cases[] = {
      {10, 0, true, false, false, false},  {11, 0, false, true, false, false},
      {12, 0, false, true, true, false},   {13, 0, false, false, true, false},
      {14, 0, false, false, true, true},   {15, 0, false, false, false, false},
      {745, 0, false, false, false, true}, {529, 0, false, false, false, false},
      {10, ITEM_REFUSED_BY_SHOPS, false, false, false, false},
      {14, ITEM_REFUSED_BY_SHOPS, false, false, false, false},
  };
  // Each item is offered to the four shop types in column order. A ring is taken by none of them,
  // and ITEM_REFUSED_BY_SHOPS overrides a kind that would otherwise be accepted.
  for (const Case& c : cases) {
    Item item;
    item.id = c.id;
    item.flags = c.flags;
    EXPECT_EQ(shop_accepts_item(item, 1), c.weapons) << c.id;
    EXPECT_EQ(shop_accepts_item(item, 15), c.armour) << c.id;
    EXPECT_EQ(shop_accepts_item(item, 29), c.magic) << c.id;
    EXPECT_EQ(shop_accepts_item(item, 42), c.alchemist) << c.id;
  }
}

TEST_F(ShopGoodsTest, CaughtStealingFinesBansForADayAndWorsensTheStanding) {
  party.game_time = 5000;
  // Adding 5000 would give 3999000 + 5000 = 4004000, so this start value forces the cap to act.
  party.fine = 3999000;
  punish_theft(1, 0, 5000);
  EXPECT_EQ(party.fine, kMaxFine);
  EXPECT_EQ(int64_t{party.ban_time[1]}, 5000 + kTicksPerDay);
  EXPECT_EQ(party.theft_marks[1], 1);
  EXPECT_EQ(outdoor_map.state_header.standing, 1);
  for (int m = 1; m <= 4; ++m) EXPECT_TRUE(player_slots[m]->award_bits[0] & 0x80) << m;
  EXPECT_TRUE(party_banned_from_house(1));
  // The ban covers its last tick and ends exactly when the game time reaches ban_time.
  party.game_time += kTicksPerDay - 1;
  EXPECT_TRUE(party_banned_from_house(1));
  party.game_time += 1;
  EXPECT_FALSE(party_banned_from_house(1));
  // At the maximum the fine no longer grows, whatever the amount.
  punish_theft(1, 1, 100);
  EXPECT_EQ(party.fine, kMaxFine);
}

TEST_F(ShopGoodsTest, ACleanStealMarksTheHouseAndRaisesTheStandingByTwoWithoutAFine) {
  party.game_time = 5000;
  // Two more would make 10001, so the result of 10000 also shows the upper limit of the standing.
  outdoor_map.state_header.standing = 9999;
  // The second argument is the outcome: 2 is a clean steal, which brings neither ban nor award
  // bit, while 0 and 1 go through the fine.
  punish_theft(15, 2, 5000);
  EXPECT_EQ(party.fine, 0);
  EXPECT_EQ(int64_t{party.ban_time[15]}, 0);
  EXPECT_EQ(party.theft_marks[15], 1);
  EXPECT_EQ(outdoor_map.state_header.standing, 10000);
  for (int m = 1; m <= 4; ++m) EXPECT_FALSE(player_slots[m]->award_bits[0] & 0x80) << m;
  // A negative amount never takes the fine below 0.
  punish_theft(15, 1, -50);
  EXPECT_EQ(party.fine, 0);
}

}  // namespace
