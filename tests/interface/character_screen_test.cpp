// The character screen's pack: taking, dropping and swapping the held item on the 14 x 9 grid,
// the spell that waits for an item, the portrait clicks in each mode, putting the held item away,
// and the cell span of a picture.
#include <gtest/gtest.h>

#include "frame565_fixture.h"
#include "icons_fixture.h"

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
#include "interface/DollOffsets.h"
#include "interface/HeldItemUse.h"
#include "interface/PaperDoll.h"
#include "engine/display/PixelFormat.h"
#include "engine/data/PCXImage.h"
#include "support/png_writer.h"
#include <cstdlib>
#include <filesystem>
#include <string>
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
    std::vector<datagen::LodItem> icons = icons_test::item_pictures(true, false);
    icons.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture()), 0, 0});
    ASSERT_TRUE(icons_test::open_icons(dir_, icons));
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
  const int scope_depth = icons_archive.scope_depth();
  current_window = open_item_target_window(0);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(ui_state, UI_ITEM_TARGETING);
  EXPECT_EQ(icons_archive.scope_depth(), scope_depth + 1);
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
  EXPECT_EQ(icons_archive.scope_depth(), scope_depth);  // the window's loading scope ended with it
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

// ---- the paper doll ----

class PaperDollTest : public CharacterScreenTest {
 protected:
  void SetUp() override {
    CharacterScreenTest::SetUp();
    ui_test::attach_frame_565(frame, 0x0841);
    screen.ClearZBuffer();
    for (Player& p : party.players) make_plain(p);
  }
  void TearDown() override {
    ui_test::detach_frame();
    CharacterScreenTest::TearDown();
  }
  uint32_t id_at(int x, int y) const { return screen.zbuffer[size_t(y) * size_t(screen.width) + size_t(x)] & 0xFFFF; }
  // How many pixels of a rectangle carry the id.
  int ids_in(int x, int y, int w, int h, uint32_t id) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += id_at(i, j) == id;
    return n;
  }
  void shot(const char* name) {
    if (const char* dir = std::getenv("ORV_DOLL_SHOTS"))
      test_png::write_png_565((std::filesystem::path(dir) / (std::string(name) + ".png")).string(), frame.data(), 640,
                              480, 640);
  }
  std::vector<uint16_t> frame;
};

// ORV_DOLL_SHOTS=DIR writes the dolls drawn here as PNG pictures.
TEST_F(PaperDollTest, ADwarfWomansArmourIsDrawnAtHerRowOfTheTableAndStampsItsSlot) {
  Player& p = party.players[0];
  p.face = 13;  // a dwarf face
  p.voice = 14;  // a woman's voice
  ASSERT_EQ(doll_body_type(p), 3);
  char name[32] = {};
  ASSERT_TRUE(item_doll_picture_name(name, sizeof name, 71, 4, 0));
  EXPECT_STREQ(name, "item071v4");
  ASSERT_TRUE(item_doll_picture_name(name, sizeof name, 504, 2, 1));
  EXPECT_STREQ(name, "item235v2a1");
  EXPECT_FALSE(item_doll_picture_name(name, sizeof name, 637, 1, 0));
  Item& mail = wear(p, EQUIP_ARMOR, 71);
  mail.flags = ITEM_IDENTIFIED;
  wear(p, EQUIP_BOOTS, 637);
  const int mail_slot = p.equipment[EQUIP_ARMOR], boots_slot = p.equipment[EQUIP_BOOTS];
  load_character_screen_art();
  draw_paper_doll(1);
  shot("doll-dwarf-woman");
  const doll::Point at{doll::kOrigin.x + doll::kArmour[3][5].x, doll::kOrigin.y + doll::kArmour[3][5].y};
  const int slot = icons_archive.find("item071v4");
  ASSERT_GE(slot, 0);
  const LODTexture& t = icons_archive.texture(slot);
  // Its whole picture, and nothing of it outside.
  EXPECT_GT(ids_in(at.x, at.y, t.width, t.height, uint32_t(mail_slot)), t.width * t.height / 2);
  EXPECT_EQ(ids_in(0, 0, 640, 480, uint32_t(mail_slot)) - ids_in(at.x, at.y, t.width, t.height, uint32_t(mail_slot)),
            ids_in(doll::kOrigin.x + doll::kArmourArmDown[3][5].x, doll::kOrigin.y + doll::kArmourArmDown[3][5].y, 22,
                   62, uint32_t(mail_slot)));  // the a1 sleeve
  // Boots 637 have no doll picture: nothing carries their slot.
  EXPECT_EQ(ids_in(0, 0, 640, 480, uint32_t(boots_slot)), 0);
  // In the rings view the doll stamps nothing.
  screen.ClearZBuffer();
  draw_jewellery_view(1);
  EXPECT_EQ(ids_in(0, 0, 640, 480, uint32_t(mail_slot)), 0);
}

TEST_F(PaperDollTest, PoseEmptiedCellsAndTheWornItems) {
  Player& p = party.players[1];
  p.face = 0;
  p.voice = 0;
  make_kind(3, EQUIP_KIND_WEAPON2, SKILL_AXE);
  make_kind(30, EQUIP_KIND_SHIELD, SKILL_SHIELD);
  make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD);
  wear(p, EQUIP_MAIN_HAND, 3);
  auto lit = [&](doll::Point at, int w, int h) {
    int n = 0;
    for (int y = at.y; y < at.y + h; ++y)
      for (int x = at.x; x < at.x + w; ++x) n += frame[size_t(y) * 640 + size_t(x)] != 0x0841;
    return n;
  };
  // A cell that points at an emptied slot is cleared by the drawing.
  p.inventory_grid[40] = 5;
  p.inventory_grid[41] = -41;
  load_character_screen_art();
  draw_paper_doll(2);
  shot("doll-two-handed");
  EXPECT_EQ(p.inventory_grid[40], 0);
  EXPECT_EQ(p.inventory_grid[41], 0);
  // Two-handed: the hand up is drawn where the arm up goes; the arm down's place shows no arm.
  const doll::Point hand_up{doll::kOrigin.x + doll::kLeftArmUp[0].x + 8, doll::kOrigin.y + doll::kLeftArmUp[0].y + 8};
  const uint16_t skin = frame[size_t(hand_up.y) * 640 + size_t(hand_up.x)];
  const doll::Point arm_down{doll::kOrigin.x + doll::kLeftArmDown[0].x + 10, doll::kOrigin.y + doll::kLeftArmDown[0].y + 40};
  EXPECT_NE(frame[size_t(arm_down.y) * 640 + size_t(arm_down.x)], skin);
  // Sword and shield: the arm is down.
  p.items[p.equipment[EQUIP_MAIN_HAND] - 1].id = 1;
  wear(p, EQUIP_OFF_HAND, 30);
  std::fill(frame.begin(), frame.end(), 0x0841);
  draw_paper_doll(2);
  shot("doll-sword-and-shield");
  EXPECT_EQ(frame[size_t(arm_down.y) * 640 + size_t(arm_down.x)], skin);
  EXPECT_GT(lit({467, 0}, 173, 345), 160 * 330);
  // What the member carries and wears.
  p.add_item_by_id(0, kRing);
  EXPECT_TRUE(player_has_item(kRing, 2, false));
  EXPECT_TRUE(player_has_item(30, 2, false));
  EXPECT_FALSE(player_has_item(kWand, 2, false));
  party.cursor_item = held(kWand);
  EXPECT_TRUE(player_has_item(kWand, 2, true));
  EXPECT_FALSE(player_has_item(kWand, 2, false));
}

// ORV_DOLL_SHOTS also gets the shield on the doll with and without its grip offsets.
TEST_F(PaperDollTest, TheShieldHangsFromTheOffHandWhollyOnTheDoll) {
  Player& p = party.players[1];
  p.face = 0;
  p.voice = 0;
  make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD);
  make_kind(30, EQUIP_KIND_SHIELD, SKILL_SHIELD);
  wear(p, EQUIP_MAIN_HAND, 1);
  wear(p, EQUIP_OFF_HAND, 30);
  const uint32_t slot = uint32_t(p.equipment[EQUIP_OFF_HAND]);
  load_character_screen_art();
  const ItemDescription table = item_table.kind(30);
  // The shield's picture: 70 x 70, a disc of about 3800 pixels.
  auto stamped = [&](const char* name) {
    std::fill(frame.begin(), frame.end(), 0x0841);
    screen.ClearZBuffer();
    draw_paper_doll(2);
    shot(name);
    return ids_in(476, 0, 164, 345, slot);
  };
  item_table.items[30].equip_x = 0;
  item_table.items[30].equip_y = 0;
  const int without = stamped("doll-shield-no-offsets");
  item_table.items[30].equip_x = table.equip_x;
  item_table.items[30].equip_y = table.equip_y;
  const int with = stamped("doll-shield");
  EXPECT_LT(without, 2500);  // half of it past the right edge
  EXPECT_GT(with, 3500);
}

TEST_F(PaperDollTest, BodyGroupsAndTypes) {
  for (Player& p : party.players) p.face = 0, p.voice = 0;  // four men
  EXPECT_TRUE(party_has_body_group(0));
  EXPECT_FALSE(party_has_body_group(1));
  EXPECT_TRUE(party_has_body_type(0));
  EXPECT_TRUE(party_has_body_type(1));
  EXPECT_FALSE(party_has_body_type(2));
  party.players[3].face = 12;
  party.players[3].voice = 14;  // a dwarf woman
  EXPECT_TRUE(party_has_body_group(1));
  EXPECT_FALSE(party_has_body_type(2));
  EXPECT_TRUE(party_has_body_type(3));
}

// ---- using the held item ----

TEST_F(PaperDollTest, PotionsBooksAndTheOncePotions) {
  Player& p = party.players[0];
  make_kind(264, EQUIP_KIND_POTION, 0);
  const int luck = p.stats[STAT_LUCK].base;
  for (int drink = 0; drink < 2; ++drink) {
    party.cursor_item = held(264);
    use_held_item_on_character(1);
    EXPECT_TRUE(party.cursor_item.is_empty()) << drink;
  }
  EXPECT_EQ(p.stats[STAT_LUCK].base, luck + 50);
  // A healing potion of power 10 heals 20; a kind that is no potion is refused and stays held.
  make_kind(222, EQUIP_KIND_POTION, 0);
  p.hit_points = 1;
  party.cursor_item = held(222);
  party.cursor_item.standard_enchantment = 10;
  use_held_item_on_character(1);
  EXPECT_EQ(p.hit_points, std::min(21, p.get_max_health()));
  make_kind(233, EQUIP_KIND_POTION, 0);
  party.cursor_item = held(233);
  use_held_item_on_character(1);
  EXPECT_EQ(party.cursor_item.id, 233);
  // Books: level 5 of fire is beyond normal mastery (the book stays); level 4 is learnt.
  make_kind(404, EQUIP_KIND_BOOK, 0);
  make_kind(403, EQUIP_KIND_BOOK, 0);
  p.skills[SKILL_FIRE] = 3;
  party.cursor_item = held(404);
  use_held_item_on_character(1);
  EXPECT_EQ(party.cursor_item.id, 404);
  EXPECT_EQ(p.spells_known[4], 0);
  EXPECT_TRUE(traced("reaction 1 20"));
  party.cursor_item = held(403);
  use_held_item_on_character(1);
  EXPECT_TRUE(party.cursor_item.is_empty());
  EXPECT_EQ(p.spells_known[3], 1);
  EXPECT_TRUE(traced("reaction 1 21"));
}

TEST_F(PaperDollTest, DaggersGoToTheOffHandOnTheRightEdgeOnlyWithExpertSkill) {
  Player& p = party.players[0];
  make_kind(2, EQUIP_KIND_WEAPON, SKILL_DAGGER);
  make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD);
  p.skills[SKILL_SWORD] = 1;
  wear(p, EQUIP_MAIN_HAND, 1);
  struct Case {
    uint16_t dagger_skill;
    int x;
    int off_hand_id, main_hand_id;
    int held_after;
  };
  for (const Case& c : {Case{1 | SKILL_EXPERT, 560, 2, 1, 0}, Case{1 | SKILL_EXPERT, 559, 0, 2, 1},
                        Case{1, 600, 0, 2, 1}}) {
    Player fresh = p;
    party.players[0].skills[SKILL_DAGGER] = c.dagger_skill;
    test_mouse_.x = c.x;
    test_mouse_.y = 150;
    party.cursor_item = held(2);
    paper_doll_click();
    const Item* off = party.players[0].equipped_item(EQUIP_OFF_HAND);
    const Item* main = party.players[0].equipped_item(EQUIP_MAIN_HAND);
    EXPECT_EQ(off ? off->id : 0, c.off_hand_id) << c.x;
    EXPECT_EQ(main ? main->id : 0, c.main_hand_id) << c.x;
    EXPECT_EQ(party.cursor_item.id, c.held_after) << c.x;
    party.players[0] = fresh;
  }
}

TEST_F(PaperDollTest, RingsFillTheSlotsInOrderAndTheSeventhSwapsWithTheLast) {
  Player& p = party.players[0];
  for (int n = 0; n < 6; ++n) {
    party.cursor_item = held(kRing);
    party.cursor_item.charges = n + 1;
    paper_doll_click();
    ASSERT_TRUE(party.cursor_item.is_empty()) << n;
    EXPECT_EQ(p.equipped_item(EQUIP_RING_1 + n)->charges, n + 1);
  }
  party.cursor_item = held(81);
  paper_doll_click();
  EXPECT_EQ(p.equipped_item(EQUIP_RING_1 + 5)->id, 81);
  EXPECT_EQ(party.cursor_item.id, kRing);
  EXPECT_EQ(party.cursor_item.charges, 6);
  EXPECT_EQ(party.cursor_item.equipped_slot, 0);
  // With empty hands a click takes off what the doll stamped under the pointer.
  party.cursor_item = Item();
  load_character_screen_art();
  draw_jewellery_view(1);
  test_mouse_.x = doll::kRings[0].x + 4;
  test_mouse_.y = doll::kRings[0].y + 4;
  paper_doll_click();
  EXPECT_EQ(party.cursor_item.id, kRing);
  EXPECT_EQ(party.cursor_item.charges, 1);
  EXPECT_EQ(p.equipment[EQUIP_RING_1], 0);
}

}  // namespace
