// Chests: fitting on the 9 x 9 grid, adding and removing, the first-opening layout kept on the
// second opening, the chest values a saved game may carry out of range, the trap and its
// reactions, and the found gold with the followers' share.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "party/Chest.h"
#include "party/Events.h"
#include "party/LevelLoad.h"
#include "party/character_fixture.h"

namespace {

// Demo kinds by their icon size in cells: a ring 1 x 1, a shield 2 x 2, a battle axe 2 x 3, leather
// armour 3 x 4, a fire wand 1 x 3.
constexpr int kRing = 70, kShield = 30, kAxe = 3, kLeather = 20, kWand = 135, kGold = 198;

class ChestTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    for (Chest& c : chests) c = Chest();
    chest_window_request = -1;
    remote_activation = 0;
    pending_party_reaction = {};
    saved_maps_ = map_stats;
    set_current_map_name("d01.blv");
  }
  void TearDown() override {
    for (Chest& c : chests) c = Chest();
    chest_window_request = -1;
    pending_party_reaction = {};
    map_stats = saved_maps_;
    game_timer.resume();
    CharacterTest::TearDown();
  }

  static Item item_of(int id) {
    Item item;
    item.id = id;
    return item;
  }
  // The cells of chest `c` that hold `value`.
  static std::vector<int> cells_with(int c, int value) {
    std::vector<int> out;
    for (int k = 0; k < Chest::kSlots; ++k)
      if (chests[c].cells[k] == value) out.push_back(k);
    return out;
  }
  // "d01.blv" listed as map 1 with the trap level.
  void list_map(int trap_level) {
    map_stats.count = 2;
    map_stats.maps[1].file_name = "d01.blv";
    map_stats.maps[1].trap_difficulty = static_cast<uint8_t>(trap_level);
  }

  MapStats saved_maps_;
};

TEST_F(ChestTest, ItemsFitOnlyInsideTheGridOnFreeCells) {
  struct Row {
    int cell, id;
    bool fits;
  };
  const Row rows[] = {
      {8, kAxe, false},      {7, kAxe, true},          // two cells wide: column 8 refused, column 7 placed
      {6 * 9, kAxe, true},   {7 * 9, kAxe, false},     // three rows high: rows 6 and 7
      {80, kRing, true},     {81, kRing, false},       // the grid stops at 81 cells, not at 140
      {-1, kRing, false},    {5 * 9 + 6, kLeather, true}, {5 * 9 + 7, kLeather, false},
  };
  for (const Row& r : rows) EXPECT_EQ(chest_item_fits_at_cell(r.cell, r.id, 0), r.fits) << r.cell << " " << r.id;
  // One taken cell under the block refuses it.
  chests[0].cells[9 + 8] = -1;
  EXPECT_FALSE(chest_item_fits_at_cell(7, kAxe, 0));
  EXPECT_TRUE(chest_item_fits_at_cell(6, kShield, 0));
}

TEST_F(ChestTest, AddingMarksTheBlockAndRemovingFreesIt) {
  EXPECT_EQ(chest_add_item(item_of(kRing), 0), 1);
  EXPECT_EQ(chest_add_item(item_of(kAxe), 0), 2);  // the first cell where it fits: cell 1
  EXPECT_EQ(chests[0].items[1].id, kAxe);
  EXPECT_EQ(chests[0].cells[1], 2);
  EXPECT_EQ(cells_with(0, -2), (std::vector<int>{2, 10, 11, 19, 20}));
  EXPECT_EQ(chest_slot_at_cell(0, 1), 1);
  EXPECT_EQ(chest_slot_at_cell(0, 2), -1);  // covered, not a top-left cell
  chest_remove_item(1, 1, 0);
  EXPECT_EQ(chests[0].items[1].id, 0);
  EXPECT_EQ(cells_with(0, 0).size(), size_t(Chest::kSlots - 1));
}

TEST_F(ChestTest, TheEightyFirstSlotLoadsAndOneMoreIsRefused) {
  active_player = 1;
  for (int slot = 0; slot < 80; ++slot) chests[0].items[slot] = item_of(kRing);
  // 80 slots taken (off the grid), the 81st free: the ring goes in.
  EXPECT_EQ(chest_find_free_slot(0), 80);
  EXPECT_EQ(chest_add_item(item_of(kRing), 0), 1);
  EXPECT_EQ(chests[0].items[80].id, kRing);
  // Every slot of the grid's 81 taken: refused silently, although slots 81-139 are empty.
  EXPECT_EQ(chest_find_free_slot(0), -1);
  EXPECT_EQ(chest_add_item(item_of(kRing), 0), 0);
  EXPECT_TRUE(trace.empty());
  // A free slot but no room on the grid: the active member says so (reaction 15).
  chests[0].items[5].id = 0;
  for (int16_t& cell : chests[0].cells) cell = -1;
  EXPECT_EQ(chest_add_item(item_of(kRing), 0), 0);
  EXPECT_EQ(trace, std::vector<std::string>{"reaction 1 15"});
}

TEST_F(ChestTest, TheFirstOpeningLaysOutOnceAndReopeningKeepsTheCells) {
  active_player = 1;
  Chest& c = chests[2];
  c.flags = CHEST_IDENTIFY_ITEMS;
  const int ids[] = {kShield, kWand, kLeather, kAxe, kRing, kGold, kRing};
  for (size_t k = 0; k < std::size(ids); ++k) c.items[k] = item_of(ids[k]);
  ASSERT_EQ(open_chest(2), 1);
  EXPECT_EQ(chest_window_request, 2);
  EXPECT_TRUE(game_timer.paused);
  EXPECT_EQ(c.flags, CHEST_ITEMS_PLACED);
  int placed = 0;
  for (int cell = 0; cell < 81; ++cell)
    if (const int slot = chest_slot_at_cell(2, cell); slot >= 0) {
      ++placed;
      EXPECT_TRUE(c.items[slot].flags & ITEM_IDENTIFIED) << slot;
    }
  EXPECT_EQ(placed, 7);
  EXPECT_GE(c.items[1].charges, 10);
  EXPECT_LE(c.items[1].charges, 30);
  EXPECT_EQ(c.items[1].max_charges, c.items[1].charges);
  int16_t first[Chest::kSlots];
  std::memcpy(first, c.cells, sizeof first);
  chest_window_request = -1;
  ASSERT_EQ(open_chest(2), 1);
  EXPECT_EQ(std::memcmp(first, c.cells, sizeof first), 0);
}

TEST_F(ChestTest, ValuesOutOfRangeOpenNothingAndCountAsEmpty) {
  active_player = 1;
  chests[3].kind = 8;
  EXPECT_EQ(open_chest(3), 0);
  EXPECT_EQ(open_chest(20), 0);
  EXPECT_EQ(open_chest(-1), 0);
  EXPECT_EQ(chest_window_request, -1);
  EXPECT_NE(error_log().find("Chest 3 not opened: kind 8"), std::string::npos);
  EXPECT_EQ(chests[3].flags, 0);
  // Grid entries pointing past the slots or at an empty slot name nothing.
  chests[0].cells[0] = 200;
  chests[0].cells[1] = 3;
  EXPECT_EQ(chest_slot_at_cell(0, 0), -1);
  EXPECT_EQ(chest_slot_at_cell(0, 1), -1);
  EXPECT_EQ(chest_slot_at_cell(0, 81), -1);
  // Without an active member the chest is laid out but does not open.
  active_player = 0;
  chests[4].items[0] = item_of(kRing);
  EXPECT_EQ(open_chest(4), 0);
  EXPECT_TRUE(chests[4].flags & CHEST_ITEMS_PLACED);
}

TEST_F(ChestTest, TheTrapIsDisarmedAtExactlyTwiceTheLevel) {
  list_map(4);
  decoration_count = 1;
  decorations[0] = Decoration();
  decorations[0].x = 100, decorations[0].y = 320;
  event_activator = decoration_object_id(0);
  Player& p = party.players[0];
  struct Row {
    int disarm;
    bool remote;
    bool listed;
    int opened;
    bool still_trapped;
    std::vector<std::string> reactions;
    int16_t pending;
  };
  const Row rows[] = {
      {8, false, true, 1, false, {"reaction 1 4"}, 0},  // 8 = 2 x 4: disarmed, with a word
      {7, false, true, 0, false, {}, 5},                // one short: the trap goes off, reaction 5 later
      {8, true, true, 1, false, {}, 0},                 // from afar: silent either way
      {7, true, true, 0, false, {}, 0},
      {7, false, false, 1, true, {}, 0},                // a map the table does not list: opens, stays trapped
  };
  for (const Row& r : rows) {
    chests[1] = Chest();
    chests[1].flags = CHEST_TRAPPED;
    p.skills[SKILL_DISARM_TRAPS] = static_cast<uint16_t>(r.disarm);
    active_player = 1;
    remote_activation = r.remote;
    pending_party_reaction = {};
    chest_window_request = -1;
    set_current_map_name(r.listed ? "d01.blv" : "d99.blv");
    trace.clear();
    EXPECT_EQ(open_chest(1), r.opened) << r.disarm << r.remote << r.listed;
    EXPECT_EQ((chests[1].flags & CHEST_TRAPPED) != 0, r.still_trapped) << r.disarm << r.remote << r.listed;
    std::vector<std::string> reactions;
    for (const std::string& t : trace)
      if (t.rfind("reaction", 0) == 0) reactions.push_back(t);
    EXPECT_EQ(reactions, r.reactions) << r.disarm << r.remote << r.listed;
    EXPECT_EQ(pending_party_reaction.countdown != 0 ? pending_party_reaction.reaction : 0, r.pending);
    EXPECT_EQ(chest_window_request, r.opened ? 1 : -1);
    EXPECT_EQ(remote_activation, 0);
  }
  // A trap whose activator is neither a decoration nor a facet cannot be placed: the chest opens
  // and keeps its flag.
  chests[1] = Chest();
  chests[1].flags = CHEST_TRAPPED;
  event_activator = 0;
  set_current_map_name("d01.blv");
  EXPECT_EQ(open_chest(1), 1);
  EXPECT_TRUE(chests[1].flags & CHEST_TRAPPED);
  decoration_count = 0;
  event_activator = 0;
}

TEST_F(ChestTest, FoundGoldPaysTheFollowersShare) {
  engine_test::ScopedGameTexts texts{{466, "found %lu (share %lu)"}, {467, "found %lu"}};
  struct Row {
    std::vector<int> costs;  // professions' hire costs of the followers
    int mode;
    int32_t found, gold_before, gold_after;
    std::string message;
  };
  const Row rows[] = {
      {{300, 400}, 0, 1000, 0, 930, "status found 1000 (share 70) 2"},  // fee 700: 7 x 1000 / 100
      {{50}, 0, 1000, 0, 999, "status found 1000 (share 1) 2"},         // 0 x ... raised to 1
      {{}, 0, 1000, 0, 1000, "status found 1000 2"},
      {{300, 400}, 1, 1000, 0, 1000, "status found 1000 2"},
      {{300, 400}, 2, 1000, 0, 1000, ""},
      {{}, 2, 2000000000, 2000000000, 2147483647, ""},  // the party's gold stops at 2^31 - 1
  };
  for (const Row& r : rows) {
    std::vector<int> professions;
    for (size_t k = 0; k < r.costs.size(); ++k) {
      npc_table.professions[k + 1].cost = r.costs[k];
      professions.push_back(int(k + 1));
    }
    npc_test::clear_npc_party_state();
    for (size_t k = 0; k < professions.size(); ++k) {
      game_npcs[400 + k].profession = professions[k];
      game_npcs[400 + k].flags = NPC_IN_PARTY;
    }
    party.gold = r.gold_before;
    trace.clear();
    party_gain_gold(r.found, r.mode);
    EXPECT_EQ(party.gold, r.gold_after) << r.mode << " " << r.costs.size();
    std::string message;
    for (const std::string& t : trace)
      if (t.rfind("status", 0) == 0) message = t;
    EXPECT_EQ(message, r.message);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "sound 200"), trace.end());
    for (size_t k = 0; k < r.costs.size(); ++k) npc_table.professions[k + 1].cost = 0;
  }
}

}  // namespace
