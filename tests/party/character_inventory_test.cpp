// Inventory and equipment: item sizes from the demo icons, the 14 x 9 grid and its edges, column-
// first placement, removal of a whole rectangle, the 126 inventory slots, equipping, giving an
// item to the party, and the equipping restrictions of special items.
#include <cstdint>
#include <string>
#include <vector>

#include "party/character_fixture.h"

namespace {

using character_test::CharacterTest;

// Demo kinds by their icon size in cells: a ring 1 x 1, a dagger 1 x 2, a shield 2 x 2, a battle
// axe 2 x 3, leather armour 3 x 4.
constexpr int kRing = 70, kDagger = 2, kShield = 30, kAxe = 3, kLeather = 20;
constexpr int kHerb = 200;     // identify difficulty 0
constexpr int kNoPicture = 9;  // no row in the demo table

class InventoryTest : public CharacterTest {
 protected:
  Player& p = party.players[0];

  // The cells of the grid that name `value`.
  std::vector<int> cells_with(const Player& m, int value) const {
    std::vector<int> out;
    for (int c = 0; c < Player::kInventorySlots; ++c)
      if (m.inventory_grid[c] == value) out.push_back(c);
    return out;
  }
  // Uses every inventory slot (1-126) without touching the grid.
  static void use_every_slot(Player& m) {
    for (int i = 0; i < Player::kInventorySlots; ++i) m.items[i].id = kRing;
  }
};

TEST_F(InventoryTest, ItemSizesComeFromTheIcons) {
  struct Row {
    int id, width, height;
  };
  for (const Row& r : {Row{kRing, 1, 1}, Row{kDagger, 1, 2}, Row{kShield, 2, 2}, Row{kAxe, 2, 3},
                       Row{kLeather, 3, 4}, Row{kNoPicture, 1, 1}, Row{0, 1, 1}, Row{-4, 1, 1}, Row{5000, 1, 1}}) {
    int w = 0, h = 0;
    item_cell_size(r.id, &w, &h);
    EXPECT_EQ(w, r.width) << r.id;
    EXPECT_EQ(h, r.height) << r.id;
  }
}

TEST_F(InventoryTest, ItemsFitOnlyInsideTheGridOnFreeCells) {
  struct Row {
    int cell, id;
    bool fits;
  };
  const Row rows[] = {
      {12, kShield, true},  {13, kShield, false},             // two cells wide at columns 12 and 13
      {7 * 14, kShield, true}, {8 * 14, kShield, false},      // two rows high at rows 7 and 8
      {6 * 14 + 12, kAxe, true}, {7 * 14 + 12, kAxe, false},  // three rows high
      {13, kRing, true},    {125, kRing, true},   {126, kRing, false}, {-1, kRing, false},
      {11 * 14, kLeather, false}, {5 * 14 + 11, kLeather, true}, {5 * 14 + 12, kLeather, false},
  };
  for (const Row& r : rows) EXPECT_EQ(p.item_fits_at_cell(r.cell, r.id), r.fits) << r.cell << " " << r.id;

  // One occupied cell under the rectangle blocks it.
  p.inventory_grid[2 * 14 + 3] = -1;
  EXPECT_FALSE(p.item_fits_at_cell(1 * 14 + 2, kAxe));  // covers columns 2-3, rows 1-3
  EXPECT_TRUE(p.item_fits_at_cell(1 * 14 + 1, kShield));
  EXPECT_FALSE(p.item_fits_at_cell(2 * 14 + 2, kShield));
}

TEST_F(InventoryTest, PlacingMarksTheRectangleAndRemovingFreesIt) {
  const int slot = p.add_item_by_id(1 * 14 + 1, kAxe);  // columns 1-2, rows 1-3
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(p.items[0].id, kAxe);
  EXPECT_EQ(cells_with(p, 1), std::vector<int>{15});
  EXPECT_EQ(cells_with(p, -16), (std::vector<int>{16, 29, 30, 43, 44}));
  for (int c : {16, 29, 30, 43, 44, 15}) EXPECT_EQ(p.item_at_cell(c), 1) << c;
  EXPECT_EQ(p.item_at_cell(17), 0);

  // A second item beside it takes the next slot.
  EXPECT_EQ(p.add_item_by_id(3, kRing), 2);
  EXPECT_EQ(p.inventory_grid[3], 2);

  p.remove_item_at_cell(15);
  EXPECT_EQ(p.items[0].id, 0);
  EXPECT_TRUE(cells_with(p, 1).empty());
  EXPECT_TRUE(cells_with(p, -16).empty());
  EXPECT_EQ(p.inventory_grid[3], 2);  // the ring stays
  EXPECT_EQ(p.items[1].id, kRing);
  EXPECT_TRUE(p.item_fits_at_cell(1 * 14 + 1, kLeather));

  // Removing through a cell inside an item removes the whole item.
  ASSERT_EQ(p.add_item_by_id(1 * 14 + 1, kAxe), 1);
  p.remove_item_at_cell(3 * 14 + 2);
  EXPECT_EQ(p.items[0].id, 0);
  EXPECT_TRUE(cells_with(p, -16).empty());
  EXPECT_TRUE(cells_with(p, 1).empty());

  // A free cell and cells outside the grid change nothing.
  p.remove_item_at_cell(100);
  p.remove_item_at_cell(-1);
  p.remove_item_at_cell(126);
  EXPECT_EQ(p.inventory_grid[3], 2);
  EXPECT_EQ(p.items[1].id, kRing);
}

TEST_F(InventoryTest, GridEntriesOfASavedGameAreChecked) {
  // A slot number past the inventory, cells that point outside the grid or at themselves, and the
  // extreme values: no item there, and removing clears only the entry.
  struct Row {
    int cell;
    int32_t value;
  };
  for (const Row& r : {Row{0, 127}, Row{1, 139}, Row{2, INT32_MAX}, Row{3, INT32_MIN}, Row{4, -127},
                       Row{5, -6}, Row{6, -1000}}) {
    p.items[0].id = kRing;
    p.inventory_grid[r.cell] = r.value;
    EXPECT_EQ(p.item_at_cell(r.cell), 0) << r.value;
    p.remove_item_at_cell(r.cell);
    EXPECT_EQ(p.items[0].id, kRing) << r.value;
  }
  // A cell pointing at a top-left cell that names slot 1 belongs to that item.
  p.inventory_grid[20] = 1;
  p.inventory_grid[21] = -21;
  EXPECT_EQ(p.item_at_cell(21), 1);
  EXPECT_EQ(p.item_at_cell(22), 0);
}

TEST_F(InventoryTest, FreePlacementGoesDownEachColumnFirst) {
  // Nine rings fill column 0 from the top; the tenth starts column 1.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.add_item_by_id(-1, kRing), i + 1);
  for (int row = 0; row < 9; ++row) EXPECT_EQ(p.inventory_grid[row * 14], row + 1) << row;
  EXPECT_EQ(p.add_item_by_id(-1, kRing), 10);
  EXPECT_EQ(p.inventory_grid[1], 10);

  // An axe (2 x 3) goes below the ring in column 1, at row 1.
  EXPECT_EQ(p.add_item_by_id(-1, kAxe), 11);
  EXPECT_EQ(p.inventory_grid[1 * 14 + 1], 11);

  // add_item searches the same way and copies the whole record.
  Item copy;
  copy.id = kDagger;
  copy.flags = ITEM_IDENTIFIED;
  copy.charges = 7;
  EXPECT_EQ(p.add_item(-1, copy), 12);
  EXPECT_EQ(p.inventory_grid[4 * 14 + 1], 12);  // rows 4-5 of column 1
  EXPECT_EQ(p.items[11].flags, ITEM_IDENTIFIED);
  EXPECT_EQ(p.items[11].charges, 7);
  EXPECT_TRUE(trace.empty());
}

TEST_F(InventoryTest, AddItemAppliesTheKindsFixedEnchantment) {
  const ItemDescription& d = item_table.kind(81);
  ASSERT_EQ(d.material, MATERIAL_SPECIAL);
  Item ring;
  ring.id = 81;
  const int slot = p.add_item(5, ring);
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(p.inventory_grid[5], 1);
  EXPECT_EQ(p.items[0].special_enchantment, d.fixed_special);
  EXPECT_EQ(p.items[0].standard_enchantment, d.fixed_standard);
  EXPECT_EQ(p.items[0].enchantment_strength, d.fixed_strength);
}

TEST_F(InventoryTest, APlaceThatDoesNotFitFails) {
  ASSERT_EQ(p.add_item_by_id(0, kShield), 1);
  trace.clear();
  // At a cell: only add_item_by_id sounds the failure.
  EXPECT_EQ(p.add_item_by_id(1, kRing), 0);
  EXPECT_EQ(p.add_item_by_id(13, kShield), 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"sound 27", "sound 27"}));
  trace.clear();
  Item axe;
  axe.id = kAxe;
  EXPECT_EQ(p.add_item(1, axe), 0);
  EXPECT_EQ(p.add_item(12 * 14, axe), 0);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(p.find_free_item_slot(), 1);

  // A full grid: the search finds no place, silently.
  for (int c = 0; c < Player::kInventorySlots; ++c)
    if (p.inventory_grid[c] == 0) p.inventory_grid[c] = -1;
  EXPECT_EQ(p.add_item_by_id(-1, kRing), 0);
  EXPECT_EQ(p.add_item(-1, axe), 0);
  EXPECT_TRUE(trace.empty());
}

TEST_F(InventoryTest, TheInventoryHas126Slots) {
  // The last inventory slot loads; slots 127-138 are not inventory slots.
  for (int i = 0; i < Player::kInventorySlots - 1; ++i) p.items[i].id = kRing;
  EXPECT_EQ(p.find_free_item_slot(), 125);
  EXPECT_EQ(p.add_item_by_id(0, kRing), 126);
  EXPECT_EQ(p.inventory_grid[0], 126);
  EXPECT_EQ(p.find_free_item_slot(), -1);

  // One more is refused; the active member complains.
  active_player = 2;
  trace.clear();
  EXPECT_EQ(p.put_new_item_at_cell(1, kRing), 0);
  EXPECT_EQ(p.inventory_grid[1], 0);
  EXPECT_EQ(trace, std::vector<std::string>{"reaction 2 15"});
  active_player = 0;
  trace.clear();
  EXPECT_EQ(p.add_item_by_id(-1, kRing), 0);
  EXPECT_TRUE(trace.empty());  // no active member, no reaction
}

TEST_F(InventoryTest, EquippingANewItemWearsItInTheSlotOfItsKind) {
  struct Row {
    int id, equip_slot;
  };
  for (const Row& r : {Row{1, EQUIP_MAIN_HAND}, Row{kAxe, EQUIP_MAIN_HAND}, Row{135, EQUIP_MAIN_HAND},
                       Row{5, EQUIP_BOW}, Row{kLeather, EQUIP_ARMOR}, Row{kShield, EQUIP_OFF_HAND},
                       Row{40, EQUIP_HELM}, Row{45, EQUIP_BELT}, Row{52, EQUIP_CLOAK}, Row{55, EQUIP_GAUNTLETS},
                       Row{60, EQUIP_BOOTS}, Row{kRing, EQUIP_RING_1}, Row{75, EQUIP_AMULET}}) {
    p = Player();
    p.items[0].id = kRing;  // slot 1 is taken
    p.equip_new_item(r.id);
    EXPECT_EQ(p.items[1].id, r.id) << r.id;
    EXPECT_EQ(p.items[1].equipped_slot, r.equip_slot + 1) << r.id;
    EXPECT_EQ(p.equipment[r.equip_slot], 2) << r.id;
    EXPECT_TRUE(cells_with(p, 2).empty()) << r.id;  // worn items are not on the grid
  }
  // Kinds that are not worn, ids outside the table and a full inventory: nothing.
  for (int id : {kHerb, 300, 0, -3, 900}) {
    p = Player();
    p.equip_new_item(id);
    EXPECT_EQ(p.items[0].id, 0) << id;
    for (int s = 0; s < kEquipSlots; ++s) EXPECT_EQ(p.equipment[s], 0) << id;
  }
  p = Player();
  use_every_slot(p);
  p.equip_new_item(kLeather);
  EXPECT_EQ(p.equipment[EQUIP_ARMOR], 0);
}

TEST_F(InventoryTest, GivingAnItemToTheParty) {
  // The active member first, then the following ones with wrap-around.
  active_player = 3;
  use_every_slot(party.players[2]);
  use_every_slot(party.players[3]);
  Item herb;
  herb.id = kHerb;
  herb.charges = 4;
  EXPECT_TRUE(addItem(herb));
  EXPECT_EQ(herb.id, 0);  // the given record is reset
  const Player& first = party.players[0];
  EXPECT_EQ(first.items[0].id, kHerb);
  EXPECT_EQ(first.items[0].charges, 4);
  EXPECT_TRUE(first.items[0].flags & ITEM_IDENTIFIED);  // identify difficulty 0
  EXPECT_EQ(first.inventory_grid[0], 1);
  // The full members have room on the grid but no free slot: the active member says so for each.
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 3 15", "reaction 3 15", "sound 200", "reaction 1 60"}));

  // An item that needs identifying stays unidentified.
  Item ring;
  ring.id = kRing;
  EXPECT_TRUE(addItem(ring));
  EXPECT_FALSE(first.items[1].flags & ITEM_IDENTIFIED);

  // No active member: slot order from the first.
  active_player = 0;
  trace.clear();
  use_every_slot(party.players[0]);
  ring.id = kRing;
  EXPECT_TRUE(addItem(ring));
  EXPECT_EQ(party.players[1].items[0].id, kRing);
  EXPECT_EQ(trace, (std::vector<std::string>{"sound 200", "reaction 2 60"}));

  // With every slot of all four members used: false, no sound, the record unchanged.
  use_every_slot(party.players[1]);
  trace.clear();
  Item axe;
  axe.id = kAxe;
  axe.charges = 9;
  EXPECT_FALSE(addItem(axe));
  EXPECT_EQ(axe.id, kAxe);
  EXPECT_EQ(axe.charges, 9);
  EXPECT_EQ(count_prefix("sound"), 0);
  EXPECT_TRUE(trace.empty());

  // A kind without a picture cannot be placed.
  party.init_static();
  Item odd;
  odd.id = kNoPicture;
  EXPECT_FALSE(addItem(odd));
  EXPECT_EQ(odd.id, kNoPicture);
  EXPECT_EQ(party.players[0].items[0].id, 0);
}

TEST_F(InventoryTest, PartyCarriesAnItemInAnyOfItsSlots) {
  EXPECT_FALSE(party_carries_item(kRing));
  party.players[3].items[Player::kItemSlots - 1].id = kRing;  // the last slot of the fourth member
  EXPECT_TRUE(party_carries_item(kRing));
  EXPECT_FALSE(party_carries_item(kAxe));
  EXPECT_FALSE(party_carries_item(0));  // empty slots are no item
}

TEST_F(InventoryTest, ArtifactsWithRestrictions) {
  // Quest bit n is bit (n - 1) % 8 of byte (n - 1) / 8, from the most significant bit.
  auto set_quest = [](int bit) { party.quest_bits[(bit - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((bit - 1) % 8)); };
  for (int id : {515, 517, 525, 521, 527}) EXPECT_FALSE(p.can_use_artifact(id)) << id;
  set_quest(100);
  for (int id : {515, 517, 525}) EXPECT_TRUE(p.can_use_artifact(id)) << id;
  for (int id : {521, 527}) EXPECT_FALSE(p.can_use_artifact(id)) << id;
  set_quest(99);
  for (int id : {521, 527}) EXPECT_TRUE(p.can_use_artifact(id)) << id;

  // Race by face: human 0-7, elf 8-11, dwarf 12-15, goblin 16-19.
  struct RaceRow {
    int face, allowed;
  };
  for (const RaceRow& r : {RaceRow{0, 532}, RaceRow{8, 533}, RaceRow{16, 531}, RaceRow{12, 534}}) {
    p.face = static_cast<int8_t>(r.face);
    for (int id = 531; id <= 534; ++id) EXPECT_EQ(p.can_use_artifact(id), id == r.allowed) << r.face << " " << id;
  }
  p.voice = 4;  // female
  EXPECT_FALSE(p.can_use_artifact(535));
  EXPECT_TRUE(p.can_use_artifact(536));
  p.voice = 3;
  EXPECT_TRUE(p.can_use_artifact(535));
  EXPECT_FALSE(p.can_use_artifact(536));
  for (int id : {500, 1, 0, 999}) EXPECT_TRUE(p.can_use_artifact(id)) << id;

  // Item 604 with nothing worn, with only blasters, then with anything else.
  EXPECT_TRUE(p.equips_only_blasters());
  EXPECT_TRUE(p.can_use_artifact(604));
  wear(p, EQUIP_MAIN_HAND, 64);
  wear(p, EQUIP_BOW, 65);
  EXPECT_TRUE(p.can_use_artifact(604));
  Item& ring = wear(p, EQUIP_RING_1, kRing);
  ring.flags |= ITEM_BROKEN;  // worn, even broken
  EXPECT_FALSE(p.equips_only_blasters());
  EXPECT_FALSE(p.can_use_artifact(604));
}

TEST_F(InventoryTest, Item604AsBodyArmour) {
  for (int n : {0, 1, 2, 3, 4, 5, -1}) EXPECT_FALSE(party_wears_item_604(n)) << n;
  for (int m = 0; m < 3; ++m) wear(party.players[m], EQUIP_ARMOR, 604);
  EXPECT_TRUE(party_wears_item_604(1));
  EXPECT_TRUE(party_wears_item_604(3));
  EXPECT_FALSE(party_wears_item_604(4));
  EXPECT_FALSE(party_wears_item_604(0));  // not every member
  wear(party.players[3], EQUIP_CLOAK, 604);
  EXPECT_FALSE(party_wears_item_604(0));  // as a cloak it does not count
  wear(party.players[3], EQUIP_ARMOR, 604);
  EXPECT_TRUE(party_wears_item_604(0));
  EXPECT_FALSE(party_wears_item_604(5));
}

}  // namespace
