// The character screen's pack: taking, dropping and swapping the held item on the 14 x 9 grid,
// the spell that waits for an item, the portrait clicks in each mode, putting the held item away,
// and the cell span of a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "creatures/SpellQueue.h"
#include "datagen/files.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Timer.h"
#include "interface/CharacterScreen.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/character_fixture.h"

namespace {

constexpr int kShield = 30;  // 70 x 70: 2 x 2 cells
constexpr int kWand = 135;   // 20 x 90: 1 x 3
constexpr int kArmour = 20;  // 90 x 120: 3 x 4
constexpr int kRing = 70;    // 24 x 24: 1 x 1

class CharacterScreenTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    std::vector<datagen::LodItem> icons;
    for (const datagen::NamedTexture& t : datagen::make_item_pictures())
      icons.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_interface_art()) icons.push_back({e.name, std::move(e.entry), 0, 0});
    icons.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture()), 0, 0});
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    datagen::write_file(dir_ / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    reset_ui_windows();
    screen.AllocZBuffer();
    mouse = &test_mouse_;
    test_mouse_.initialised = true;
    register_ui_dispatcher();
    register_character_screen();
    ui_state = UI_GAME;
    active_player = 1;
    character_panel = UI_CHARACTER_INVENTORY;
    party.cursor_item = Item();
    spell_queue = SpellQueue{};
    spell_targets_item = 0;
    target_item = nullptr;
    item_glow_time = 0;
    ui_action_queue.clear();
    delayed_ui_action = {};
    game_timer.paused = 0;
  }
  void TearDown() override {
    reset_ui_windows();
    current_window = nullptr;
    character_window = nullptr;
    mouse = nullptr;
    party.cursor_item = Item();
    spell_queue = SpellQueue{};
    spell_targets_item = 0;
    spell_item_target_member = 0;
    target_item = nullptr;
    delayed_ui_action = {};
    ui_action_queue.clear();
    ui_state = UI_TITLE;
    game_timer.paused = 0;
    CharacterTest::TearDown();
  }

  void click_cell(int cell) {
    test_mouse_.x = 14 + (cell % 14) * 32 + 16;
    test_mouse_.y = 17 + (cell / 14) * 32 + 16;
    inventory_click();
  }
  static Item held(int id) {
    Item item;
    item.id = id;
    item.flags = ITEM_IDENTIFIED;
    return item;
  }
  Player& first() { return party.players[0]; }

  CLockSet locks_;
  CMouse test_mouse_{locks_};
};

TEST_F(CharacterScreenTest, PictureCellSpan) {
  struct Case {
    int pixels, cells;
  };
  for (Case c : {Case{0, 1}, Case{14, 1}, Case{45, 1}, Case{46, 2}, Case{77, 2}, Case{78, 3}, Case{109, 3}, Case{110, 4}})
    EXPECT_EQ(picture_cell_span(c.pixels), c.cells) << c.pixels;
}

TEST_F(CharacterScreenTest, ATwoByTwoItemIsTakenWholeFromEachOfItsCells) {
  const int top_left = 14 + 1;
  for (int cell : {top_left, top_left + 1, top_left + 14, top_left + 15}) {
    const int slot = first().add_item_by_id(top_left, kShield);
    ASSERT_GT(slot, 0);
    click_cell(cell);
    EXPECT_EQ(party.cursor_item.id, kShield) << cell;
    for (int c : {top_left, top_left + 1, top_left + 14, top_left + 15}) EXPECT_EQ(first().inventory_grid[c], 0) << c;
    EXPECT_EQ(first().items[slot - 1].id, 0);
    party.cursor_item = Item();
  }
  // Outside the grid (x beyond 461, below the last row) and on an empty cell nothing happens.
  first().add_item_by_id(0, kRing);
  test_mouse_.x = 470;
  test_mouse_.y = 20;
  inventory_click();
  test_mouse_.x = 20;
  test_mouse_.y = 17 + 9 * 32;
  inventory_click();
  click_cell(50);
  EXPECT_TRUE(party.cursor_item.is_empty());
  // Only on the inventory panel.
  character_panel = UI_CHARACTER_STATS;
  click_cell(0);
  EXPECT_TRUE(party.cursor_item.is_empty());
}

TEST_F(CharacterScreenTest, DroppingOnTheLastRowFallsBackToTheFirstPlaceThatFits) {
  first().add_item_by_id(0, kRing);
  party.cursor_item = held(kWand);
  party.cursor_item.charges = 17;
  click_cell(8 * 14 + 5);  // three rows do not fit below row 8
  EXPECT_TRUE(party.cursor_item.is_empty());
  const int k = first().item_at_cell(1 * 14);  // column 0, below the ring
  ASSERT_GT(k, 0);
  EXPECT_EQ(first().items[k - 1].id, kWand);
  EXPECT_EQ(first().items[k - 1].charges, 17);  // the whole record
  EXPECT_EQ(first().item_at_cell(8 * 14 + 5), 0);
  // A drop that fits lands where it was made.
  party.cursor_item = held(kRing);
  click_cell(100);
  EXPECT_EQ(first().items[first().item_at_cell(100) - 1].id, kRing);
}

TEST_F(CharacterScreenTest, SwappingTakesTheItemUnderAndAFailedSwapLeavesThePackAsItWas) {
  Player& p = first();
  p.add_item_by_id(20, kRing);
  party.cursor_item = held(kShield);
  click_cell(20);
  EXPECT_EQ(party.cursor_item.id, kRing);
  EXPECT_EQ(p.items[p.item_at_cell(21) - 1].id, kShield);  // the shield took the ring's place
  EXPECT_EQ(p.item_at_cell(21), p.item_at_cell(20));

  // A pack full of rings: the armour fits nowhere, the ring goes back exactly.
  for (Item& item : p.items) item = Item();
  std::memset(p.inventory_grid, 0, sizeof p.inventory_grid);
  for (int cell = 0; cell < 126; ++cell) ASSERT_GT(p.add_item_by_id(cell, kRing), 0);
  p.items[60].charges = 3;  // tells the records apart
  std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof p);
  party.cursor_item = held(kArmour);
  click_cell(61);
  EXPECT_EQ(party.cursor_item.id, kArmour);
  std::vector<uint8_t> after(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof p);
  EXPECT_TRUE(before == after);
}

TEST_F(CharacterScreenTest, TheItemTargetEndsTheTargetingAndTheWindowClosesLater) {
  Player& p = first();
  const int slot = p.add_item_by_id(14 + 1, kShield);
  p.items[slot - 1].flags = ITEM_IDENTIFIED;
  spell_queue.entries[0].spell_id = 28;
  spell_queue.entries[0].caster = 2;
  spell_queue.entries[0].flags = SPELL_FLAG_WAIT_ITEM | SPELL_FLAG_FROM_SCROLL;
  active_player = 2;
  spell_item_target_member = 2;
  spell_targets_item = 1;
  current_window = open_item_target_window(0);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(ui_state, UI_ITEM_TARGETING);
  EXPECT_EQ(current_window->kind, WINDOW_ITEM_TARGETING);
  active_player = 1;
  click_cell(50);  // an empty cell: still waiting
  EXPECT_EQ(spell_targets_item, 1);
  click_cell(14 + 14 + 2);  // the shield's bottom-right cell
  const QueuedSpell& e = spell_queue.entries[0];
  EXPECT_EQ(e.flags, SPELL_FLAG_FROM_SCROLL);
  EXPECT_EQ(e.target_player, 0);
  EXPECT_EQ(e.target_id, slot);
  EXPECT_EQ(e.reserved, 15);  // the top-left cell
  EXPECT_EQ(target_item, &p.items[slot - 1]);
  EXPECT_EQ(spell_targets_item, 0);
  EXPECT_EQ(delayed_ui_action.id, ACTION_ESCAPE);
  EXPECT_EQ(delayed_ui_action.countdown, 256);
  EXPECT_TRUE(party.cursor_item.is_empty());
  // While the item glows clicks do nothing, not even taking it.
  p.items[slot - 1].flags |= 0x20;
  click_cell(15);
  EXPECT_TRUE(party.cursor_item.is_empty());
  // 113 in the item-target mode gives the caster back and drops the mark.
  ui_action_queue.push(ACTION_ESCAPE);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(active_player, 2);
  EXPECT_EQ(target_item, nullptr);
  EXPECT_EQ(p.items[slot - 1].flags, ITEM_IDENTIFIED);
  EXPECT_EQ(delayed_ui_action.id, 0);
}

TEST_F(CharacterScreenTest, PortraitClicksByMode) {
  // The active member's portrait in the game view opens the screen; Escape closes it.
  portrait_click(1);
  EXPECT_EQ(ui_state, UI_CHARACTER);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->kind, WINDOW_CHARACTER);
  EXPECT_EQ(game_timer.paused, 1);
  EXPECT_EQ(doll_jewellery_view, 0);
  ui_action_queue.push(ACTION_ESCAPE);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(current_window, nullptr);

  // Another member who is recovering: only the redraw.
  party.players[1].recovery = 50;
  redraw_all = false;
  portrait_click(2);
  EXPECT_EQ(active_player, 1);
  EXPECT_TRUE(redraw_all);
  party.players[1].recovery = 0;
  portrait_click(2);
  EXPECT_EQ(active_player, 2);

  // Holding an item: it goes to that member, the active one stays.
  party.cursor_item = held(kShield);
  portrait_click(3);
  EXPECT_TRUE(party.cursor_item.is_empty());
  EXPECT_EQ(party.players[2].items[party.players[2].item_at_cell(0) - 1].id, kShield);
  EXPECT_EQ(active_player, 2);
  EXPECT_EQ(ui_state, UI_GAME);

  // Over a chest the active member's portrait shows its pack; Escape goes back to the chest.
  ui_state = UI_CHEST;
  character_panel = UI_CHARACTER_STATS;
  portrait_click(2);
  EXPECT_EQ(ui_state, UI_CHEST_INVENTORY);
  EXPECT_EQ(character_panel, UI_CHARACTER_INVENTORY);
  ui_action_queue.push(ACTION_ESCAPE);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_CHEST);
  // On the open screen a portrait only switches the member.
  ui_state = UI_CHARACTER;
  portrait_click(4);
  EXPECT_EQ(active_player, 4);
}

TEST_F(CharacterScreenTest, TheHeldItemGoesToTheActiveMemberElseTheFirstWithRoom) {
  Player& active = party.players[2];
  active_player = 3;
  for (int cell = 0; cell < 126; ++cell) active.add_item_by_id(cell, kRing);
  for (int cell = 0; cell < 126; ++cell) party.players[0].add_item_by_id(cell, kRing);
  party.cursor_item = held(kShield);
  EXPECT_EQ(put_held_item_away(), 1);
  EXPECT_TRUE(party.cursor_item.is_empty());
  const Player& second = party.players[1];
  ASSERT_GT(second.item_at_cell(0), 0);
  EXPECT_EQ(second.items[second.item_at_cell(0) - 1].id, kShield);
  // Taking another item onto the pointer puts the one held away first.
  set_cursor_item(held(kWand));
  set_cursor_item(held(kRing));
  EXPECT_EQ(party.cursor_item.id, kRing);
  EXPECT_TRUE(party_carries_item(kWand));
}

}  // namespace
