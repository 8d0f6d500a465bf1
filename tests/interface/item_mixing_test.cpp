// The held item used on an inventory item: a reagent into a bottle, two potions mixed (with and
// without the alchemy skill, the explosions by failure level and the items they break), the
// recharge, harden and weapon potions, and a right click with nothing held showing the item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Shell.h"
#include "interface/CharacterScreen.h"
#include "interface/ItemMixing.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "popup_fixture.h"

namespace {

constexpr int kBottle = 220;

// The screen point inside pack cell `cell` (cell 0's corner at (14, 17), 32 pixels a cell).
int cell_x(int cell) { return 14 + (cell % 14) * 32 + 4; }
int cell_y(int cell) { return 17 + (cell / 14) * 32 + 4; }

class ItemMixingTest : public ui_test::PopupScreenTest {
 protected:
  void SetUp() override {
    PopupScreenTest::SetUp();
    screen.windowed = 0;
    ui_state = UI_CHARACTER;
    character_panel = UI_CHARACTER_INVENTORY;
    active_player = 1;
    party.cursor_item = Item();
    right_click_popup_state = 0;
    item_use_click_ended();
    ui_action_queue.clear();
    Player& p = member();
    for (int c = 0; c < Player::kInventorySlots; ++c)
      if (p.inventory_grid[c] > 0) p.remove_item_at_cell(c);
    for (Item& item : p.items) item = Item();
    for (size_t e = 0; e < sizeof p.equipment / sizeof p.equipment[0]; ++e) p.equipment[e] = 0;
    p.skills[SKILL_ALCHEMY] = 0;
    p.hit_points = 5000;
    for (size_t c = 0; c < sizeof p.conditions / sizeof p.conditions[0]; ++c) p.conditions[c] = 0;
  }
  void TearDown() override {
    current_window = nullptr;
    right_click_popup_state = 0;
    party.cursor_item = Item();
    ui_state = UI_TITLE;
    item_use_click_ended();
    PopupScreenTest::TearDown();
  }

  Player& member() { return party.players[0]; }
  // An item of `id` (power in its standard enchantment) put at the pack cell; its slot.
  int put(int cell, int id, int power = 0, uint32_t flags = 0) {
    const int slot = member().add_item_by_id(cell, id);
    EXPECT_GT(slot, 0) << id;
    member().items[slot - 1].standard_enchantment = power;
    member().items[slot - 1].flags |= flags;
    return slot - 1;
  }
  void hold(int id, int power = 0) {
    Item item;
    item.id = id;
    item.standard_enchantment = power;
    party.cursor_item = item;
  }
  // A right click on the cell and the popup's first frame; then the button let go.
  void use_on(int cell) {
    point(cell_x(cell), cell_y(cell));
    const plat::POINT point{cell_x(cell), cell_y(cell)};
    show_right_click_popup(&point);
    draw_right_click_popup();
  }
  void release() { close_dialog_and_resume(); }
  int count(const std::string& line) const { return int(std::count(trace.begin(), trace.end(), line)); }
  int broken() {
    int n = 0;
    for (const Item& item : member().items) n += item.id && (item.flags & ITEM_BROKEN) ? 1 : 0;
    return n;
  }

};

TEST_F(ItemMixingTest, AReagentInAnEmptyBottleMakesAPotionOfTheReagentsStrengthWithoutTheSkill) {
  item_table.items[205].modifier = 7;
  item_table.items[215].modifier = 3;
  const int bottle = put(0, kBottle);
  hold(205);
  use_on(0);
  EXPECT_EQ(member().items[bottle].id, 223);  // reagents 205-209 make the magic potion
  EXPECT_EQ(member().items[bottle].standard_enchantment, 7);
  EXPECT_TRUE(party.cursor_item.is_empty());
  EXPECT_TRUE(item_use_done);
  EXPECT_EQ(count("reaction 1 16"), 1);
  // Held again in the same click: nothing more happens.
  hold(205);
  draw_right_click_popup();
  EXPECT_EQ(party.cursor_item.id, 205);
  release();
  // With alchemy 4 the skill's level is added; the fourth group makes the catalyst.
  member().skills[SKILL_ALCHEMY] = 4;
  const int second = put(28, kBottle);
  hold(215);
  use_on(28);
  EXPECT_EQ(member().items[second].id, 221);
  EXPECT_EQ(member().items[second].standard_enchantment, 7);
}

TEST_F(ItemMixingTest, FailureLevelsFollowTheResultAndTheAlchemyMastery) {
  const struct {
    int result, alchemy, failure;
  } cases[] = {
      {3, SKILL_GRAND_MASTER | 10, 3},  // a failure in the table fails whatever the skill
      {226, 0, 1},       {226, 1, 0},
      {230, 0, 2},       {230, 1, 2},    {230, SKILL_EXPERT | 4, 0},
      {245, 0, 3},       {245, SKILL_EXPERT | 4, 3}, {245, SKILL_MASTER | 7, 0},
      {262, 0, 4},       {262, SKILL_MASTER | 7, 4}, {262, SKILL_GRAND_MASTER | 10, 0},
      {224, 0, 0},       {0, 0, 0},      {5, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(potion_mix_failure(c.result, c.alchemy), c.failure) << c.result << " " << c.alchemy;
}

TEST_F(ItemMixingTest, AMixIn240To261WithoutTheSkillExplodesHurtsAndBreaksUpToFiveItems) {
  item_table.potion_mix[230 - 222][231 - 222] = 245;
  // Ten weapons and armour (kinds 1-134), one of them hardened.
  std::vector<int> slots;
  for (int i = 0; i < 10; ++i) slots.push_back(put(-1, 1 + i * 7, 0, i == 0 ? ITEM_UNBREAKABLE : 0));
  const int target = put(-1, 231, 20);
  const int target_cell = [&] {
    for (int c = 0; c < Player::kInventorySlots; ++c)
      if (member().inventory_grid[c] == target + 1) return c;
    return -1;
  }();
  ASSERT_GE(target_cell, 0);
  const Player before = member();
  auto mix = [&](uint32_t seed) {
    member() = before;
    plat::crt_srand(seed);
    trace.clear();
    ui_action_queue.clear();
    hold(230, 10);
    use_on(target_cell);
    release();
  };
  mix(7);
  EXPECT_EQ(member().items[target].id, 0);  // the target potion is gone
  EXPECT_EQ(member().inventory_grid[target_cell], 0);
  const int lost = before.hit_points - member().hit_points;
  EXPECT_GE(lost, 50);
  EXPECT_LE(lost, 250);
  const int first = broken();
  EXPECT_GE(first, 1);
  EXPECT_LE(first, 5);
  EXPECT_FALSE(member().items[slots[0]].flags & ITEM_BROKEN);  // hardened
  EXPECT_TRUE(party.cursor_item.is_empty());
  EXPECT_EQ(count("sound 8"), 1);
  EXPECT_EQ(count("reaction 1 17"), 1);
  UiAction a;
  ASSERT_TRUE(ui_action_queue.pop(a.id, a.param1, a.param2));
  EXPECT_EQ(a.id, ACTION_ESCAPE);
  // The same seed breaks the same items.
  std::vector<uint32_t> flags;
  for (const Item& item : member().items) flags.push_back(item.flags);
  mix(7);
  std::vector<uint32_t> again;
  for (const Item& item : member().items) again.push_back(item.flags);
  EXPECT_EQ(flags, again);
  // A master of alchemy makes the potion: the average power, an empty bottle back, the recipe's
  // note.
  member() = before;
  member().skills[SKILL_ALCHEMY] = SKILL_MASTER | 7;
  item_table.potion_notes[230 - 222][231 - 222] = 9;
  autonote_texts[9] = {"recipe", 0};
  hold(230, 10);
  use_on(target_cell);
  release();
  EXPECT_EQ(member().items[target].id, 245);
  EXPECT_EQ(member().items[target].standard_enchantment, 15);
  EXPECT_EQ(broken(), 0);
  EXPECT_TRUE(test_bit(party.autonote_bits, 9));
  int bottles = 0;
  for (const Item& item : member().items) bottles += item.id == kBottle && (item.flags & ITEM_IDENTIFIED) ? 1 : 0;
  EXPECT_EQ(bottles, 1);
  autonote_texts[9] = {};
}

TEST_F(ItemMixingTest, HardenedItemsSurviveTheWorstFailure) {
  item_table.potion_mix[240 - 222][241 - 222] = 4;
  const int hard = put(-1, 2, 0, ITEM_UNBREAKABLE);
  const int soft = put(-1, 9);
  const int other = put(-1, 16);
  const int target = put(-1, 241);
  int target_cell = 0;
  while (member().inventory_grid[target_cell] != target + 1) ++target_cell;
  member().skills[SKILL_ALCHEMY] = SKILL_GRAND_MASTER | 10;  // a table failure fails anyway
  hold(240, 5);
  use_on(target_cell);
  EXPECT_NE(int64_t{member().conditions[CONDITION_ERADICATED]}, 0);
  EXPECT_FALSE(member().items[hard].flags & ITEM_BROKEN);
  EXPECT_TRUE(member().items[soft].flags & ITEM_BROKEN);
  EXPECT_TRUE(member().items[other].flags & ITEM_BROKEN);
  // break_random_items with no item of kinds 1-134 does nothing.
  Player empty;
  break_random_items(empty, 3);
  for (const Item& item : empty.items) EXPECT_EQ(item.flags, 0u);
}

TEST_F(ItemMixingTest, RechargeHardenAndWeaponPotionsWorkOnTheirItemsOnly) {
  const int wand_id = 135;
  make_kind(wand_id, EQUIP_KIND_WAND, 0);
  const int wand = put(0, wand_id);
  member().items[wand].max_charges = 20;
  member().items[wand].charges = 3;
  // Power 70 restores the full maximum; 40 loses 30 percent of it.
  hold(233, 70);
  use_on(0);
  EXPECT_EQ(member().items[wand].charges, 20);
  EXPECT_EQ(member().items[wand].max_charges, 20);
  release();
  hold(233, 40);
  use_on(0);
  EXPECT_EQ(member().items[wand].charges, 14);
  EXPECT_EQ(member().items[wand].max_charges, 14);
  release();
  // On a sword: sound 27 and the potion stays held.
  const int sword = put(4, 2);
  trace.clear();
  hold(233, 70);
  use_on(4);
  EXPECT_EQ(party.cursor_item.id, 233);
  EXPECT_EQ(count("sound 27"), 1);
  draw_right_click_popup();
  EXPECT_EQ(count("sound 27"), 1);  // once a click
  release();
  // Harden: flags 0x210 and the glow.
  hold(236, 10);
  use_on(4);
  EXPECT_EQ(member().items[sword].flags & 0x210u, 0x210u);
  EXPECT_EQ(item_glow_time, 256);
  EXPECT_TRUE(party.cursor_item.is_empty());
  release();
  // A weapon potion of power 6: the enchantment for 6 half-hours; on an enchanted item nothing,
  // and the potion is used up all the same.
  party.game_time = 1000;
  hold(247, 6);
  use_on(4);
  EXPECT_EQ(member().items[sword].special_enchantment, 5);
  EXPECT_EQ(int64_t{member().items[sword].expiry}, 1000 + 6 * 7680);
  EXPECT_EQ(member().items[sword].flags & 0x18u, 0x18u);
  release();
  hold(263, 6);
  use_on(4);
  EXPECT_EQ(member().items[sword].special_enchantment, 5);
  EXPECT_TRUE(party.cursor_item.is_empty());
  release();
}

TEST_F(ItemMixingTest, WithNothingHeldARightClickShowsTheItemsInformation) {
  put(0, 2);
  use_on(0);
  int drawn = 0;
  for (uint16_t px : frame) drawn += px != kUntouched;
  EXPECT_GT(drawn, 1000);
  EXPECT_FALSE(item_use_done);
  release();
  // An empty cell: no popup.
  std::fill(frame.begin(), frame.end(), kUntouched);
  use_on(50);
  drawn = 0;
  for (uint16_t px : frame) drawn += px != kUntouched;
  EXPECT_EQ(drawn, 0);
}

}  // namespace
