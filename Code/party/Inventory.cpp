// Inventory and equipment: the 14 x 9 grid of each member, the item slots, placing and removing
// items, giving an item to the party, and the equipping restrictions of special items.
#include <algorithm>
#include <cstdint>

#include "engine/data/TextureArchive.h"
#include "engine/system/Errors.h"
#include "party/NPCTable.h"
#include "party/CharacterRules.h"

using namespace character_rules;

namespace {

constexpr int kColumns = Player::kGridColumns;
constexpr int kRows = Player::kGridRows;
constexpr int kCells = kColumns * kRows;

// The item kind's equipment slot; -1 for kinds that are not worn.
int equip_slot_of_kind(int equip_kind) {
  switch (equip_kind) {
    case EQUIP_KIND_WEAPON:
    case EQUIP_KIND_WEAPON2:
    case EQUIP_KIND_WAND: return EQUIP_MAIN_HAND;
    case EQUIP_KIND_MISSILE: return EQUIP_BOW;
    case EQUIP_KIND_ARMOR: return EQUIP_ARMOR;
    case EQUIP_KIND_SHIELD: return EQUIP_OFF_HAND;
    case EQUIP_KIND_HELM: return EQUIP_HELM;
    case EQUIP_KIND_BELT: return EQUIP_BELT;
    case EQUIP_KIND_CLOAK: return EQUIP_CLOAK;
    case EQUIP_KIND_GAUNTLETS: return EQUIP_GAUNTLETS;
    case EQUIP_KIND_BOOTS: return EQUIP_BOOTS;
    // A ring maps to this one slot whether or not it is already taken; no other ring slot is
    // tried.
    case EQUIP_KIND_RING: return EQUIP_RING_1;
    case EQUIP_KIND_AMULET: return EQUIP_AMULET;
    default: return -1;
  }
}

// The rectangle of an item kind at a cell, when it lies inside the grid.
bool rectangle_at(int cell, int item_id, int* column, int* row, int* width, int* height) {
  if (cell < 0 || cell >= kCells) return false;
  item_cell_size(item_id, width, height);
  *column = cell % kColumns;
  *row = cell / kColumns;
  // Only the grid's edges are tested, not whether the cells are free, so a caller that must not
  // overwrite another item asks item_fits_at_cell or first_free_cell beforehand.
  return *column + *width <= kColumns && *row + *height <= kRows;
}

// Whether a rectangle of the given size at a cell lies inside the grid on free cells.
bool fits(const Player& p, int cell, int width, int height) {
  if (cell < 0 || cell >= kCells) return false;
  const int column = cell % kColumns, row = cell / kColumns;
  // Cells are numbered row by row, so without the column test a wide item at the right edge would
  // run on into the next row: with 14 columns, the cell after 13 is the first of row 1.
  if (column + width > kColumns || row + height > kRows) return false;
  for (int y = row; y < row + height; ++y)
    for (int x = column; x < column + width; ++x)
      if (p.inventory_grid[y * kColumns + x] != 0) return false;
  return true;
}

// The first cell, column by column from the top left, where an item kind fits; -1 for none. The
// picture is measured once for the whole search.
int first_free_cell(const Player& p, int item_id) {
  int width, height;
  item_cell_size(item_id, &width, &height);
  for (int column = 0; column < kColumns; ++column)
    for (int row = 0; row < kRows; ++row)
      if (fits(p, row * kColumns + column, width, height)) return row * kColumns + column;
  return -1;
}

}  // namespace

// An item without a picture, or whose picture cannot be read, counts as 1 x 1. Otherwise each side
// takes (pixels - 14) / 32 + 1 cells, rounded down: 45 pixels span 1 cell, 46 span 2 and 78 span
// 3.
void item_cell_size(int item_id, int* width_cells, int* height_cells) {
  *width_cells = *height_cells = 1;
  const char* picture = item_table.picture_of(item_id);
  if (!picture[0]) return;
  int width = 0, height = 0;
  if (const int slot = icons_archive.find(picture); slot >= 0) {
    width = icons_archive.texture(slot).width;
    height = icons_archive.texture(slot).height;
  } else {
    // Measured without keeping the picture: the inventory screens load what they draw.
    LODTexture icon;
    if (icons_archive.read_texture(icon, picture, LODTextureArchive::kNoPalette) == -1) return;
    width = icon.width;
    height = icon.height;
  }
  *width_cells = picture_cell_span(width);
  *height_cells = picture_cell_span(height);
}

// ---- the grid ----

bool Player::item_fits_at_cell(int cell, int item_id) const {
  if (cell < 0 || cell >= kCells) return false;
  int width, height;
  item_cell_size(item_id, &width, &height);
  return fits(*this, cell, width, height);
}

// Id 0 marks a free slot. The index returned counts from 0, while the grid and the equipment store
// it plus 1 so that 0 can mean empty there.
int Player::find_free_item_slot() const {
  for (int i = 0; i < kInventorySlots; ++i)
    if (items[i].id == 0) return i;
  return -1;
}

int Player::item_at_cell(int cell) const {
  if (cell < 0 || cell >= kCells) return 0;
  int value = inventory_grid[cell];
  // A negative value is a link to the item's top-left cell, stored as -(cell + 1) so that cell 0
  // can be named too: -31 leads to cell 30. One step is enough, because links name the top-left
  // cell directly.
  if (value < 0) {
    const int top_left = -(value + 1);
    value = top_left >= 0 && top_left < kCells ? inventory_grid[top_left] : 0;
  }
  return value >= 1 && value <= kInventorySlots ? value : 0;
}

// The item must already be in its slot, because its id gives the size. Whatever the covered cells
// held is overwritten.
bool Player::place_slot_at_cell(int slot_index, int cell) {
  if (slot_index < 0 || slot_index >= kInventorySlots) return false;
  int column, row, width, height;
  if (!rectangle_at(cell, items[slot_index].id, &column, &row, &width, &height)) return false;
  // The loop also covers the top-left cell, so the slot number has to be written after it. Slot
  // index 4 with a 2 x 2 picture at cell 30 leaves 5 in cell 30 and -31 in cells 31, 44 and 45.
  for (int y = row; y < row + height; ++y)
    for (int x = column; x < column + width; ++x) inventory_grid[y * kColumns + x] = -(cell + 1);
  inventory_grid[cell] = slot_index + 1;
  return true;
}

int Player::put_new_item_at_cell(int cell, int item_id) {
  Item item;
  item.id = item_id;
  return put_item_at_cell(cell, item);
}

int Player::put_item_at_cell(int cell, const Item& item) {
  const int free_slot = find_free_item_slot();
  if (free_slot < 0) {
    // The reaction comes from the active member, who need not be the one whose slots are full.
    if (active_player >= 1 && active_player <= Party::kMembers) player_slots[active_player]->play_reaction(15);
    return 0;
  }
  int column, row, width, height;
  if (!rectangle_at(cell, item.id, &column, &row, &width, &height)) return 0;
  // The item is stored first because place_slot_at_cell reads its id. The rectangle was tested
  // above, so no slot is filled for an item that cannot be placed.
  items[free_slot] = item;
  place_slot_at_cell(free_slot, cell);
  return free_slot + 1;
}

void Player::remove_item_at_cell(int cell) {
  if (cell < 0 || cell >= kCells) return;
  // A cell inside an item names its top-left cell.
  if (inventory_grid[cell] < 0) cell = -(inventory_grid[cell] + 1);
  if (cell < 0 || cell >= kCells) return;
  const int slot = inventory_grid[cell];
  Item* item = slot >= 1 && slot <= kInventorySlots ? &items[slot - 1] : nullptr;
  int width = 1, height = 1;
  // Measured while the id is still there; the reset at the end clears the slot.
  if (item) item_cell_size(item->id, &width, &height);
  const int column = cell % kColumns, row = cell / kColumns;
  // Only links to this top-left cell are cleared, so neighbouring items keep their cells even if
  // the measured size reaches over them.
  for (int y = row; y < std::min(row + height, kRows); ++y)
    for (int x = column; x < std::min(column + width, kColumns); ++x)
      if (inventory_grid[y * kColumns + x] == -(cell + 1)) inventory_grid[y * kColumns + x] = 0;
  inventory_grid[cell] = 0;
  if (item) item->reset();
}

// Cell -1 asks for the first free place; a given cell is used exactly or refused with a sound. The
// result is the item slot counted from 1, or 0 on failure.
int Player::add_item_by_id(int cell, int item_id) {
  if (cell != -1) {
    if (item_fits_at_cell(cell, item_id)) return put_new_item_at_cell(cell, item_id);
    play_sound(27);
    return 0;
  }
  const int free_cell = first_free_cell(*this, item_id);
  return free_cell >= 0 ? put_new_item_at_cell(free_cell, item_id) : 0;
}

int Player::add_item(int cell, const Item& item) {
  // The fixed enchantment goes onto a copy, so the caller's item stays as it was.
  Item copy = item;
  item_table.apply_fixed_enchantment(copy);
  if (cell != -1) return item_fits_at_cell(cell, copy.id) ? put_item_at_cell(cell, copy) : 0;
  const int free_cell = first_free_cell(*this, copy.id);
  return free_cell >= 0 ? put_item_at_cell(free_cell, copy) : 0;
}

void Player::equip_new_item(int item_id) {
  const int equip_slot = equip_slot_of_kind(item_table.kind(item_id).equip_kind);
  const int free_slot = find_free_item_slot();
  if (free_slot < 0 || equip_slot < 0 || !valid_item_id(item_id)) return;
  items[free_slot].id = item_id;
  // Item and equipment point at each other, both counted from 1. The grid is not touched: an item
  // put on this way uses an item slot but no cells.
  items[free_slot].equipped_slot = static_cast<uint8_t>(equip_slot + 1);
  equipment[equip_slot] = free_slot + 1;
}

bool Player::can_use_artifact(int item_id) const {
  auto quest = [](int bit) { return bit_is_set(party.quest_bits, sizeof party.quest_bits, bit); };
  switch (item_id) {
    case 515: case 517: case 525: return quest(100);
    case 521: case 527: return quest(99);
    case 531: return get_race() == RACE_GOBLIN;
    case 532: return get_race() == RACE_HUMAN;
    case 533: return get_race() == RACE_ELF;
    case 534: return get_race() == RACE_DWARF;
    case 535: return !is_female();
    case 536: return is_female();
    case 604: return equips_only_blasters();
    default: return true;
  }
}

// Empty equipment slots pass, so a member who wears nothing qualifies.
bool Player::equips_only_blasters() const {
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    const Item* item = equipped_item(slot);
    if (item && item->id != 64 && item->id != 65) return false;
  }
  return true;
}

// ---- the party ----

bool addItem(Item& item) {
  const ItemDescription& kind = item_table.kind(item.id);
  // The flag is set on the caller's item and stays there even when nobody can take it.
  if (kind.identify_difficulty == 0) item.flags |= ITEM_IDENTIFIED;
  const int first = active_player >= 1 && active_player <= Party::kMembers ? active_player : 1;
  if (!kind.picture || !kind.picture[0]) {
    CDebugWarning::report("Invalid picture_name detected ::addItem()", "Party", __LINE__);
    return false;
  }
  for (int i = 0; i < Party::kMembers; ++i) {
    // Starts with the active member and wraps round: with four members and the third active, the
    // order is 3, 4, 1, 2.
    Player& member = *player_slots[(first - 1 + i) % Party::kMembers + 1];
    const int slot = member.add_item_by_id(-1, item.id);
    if (slot == 0) continue;
    // The call above reserved the cells with a bare item of the same id. The full item now
    // replaces it, keeping its flags and enchantments, and the caller's item is emptied so that it
    // does not exist twice.
    member.items[slot - 1] = item;
    item.reset();
    play_sound(200);
    member.play_reaction(60);
    return true;
  }
  return false;
}

bool party_carries_item(int item_id) {
  // Free slots have id 0, so without this test it would match them.
  if (item_id == 0) return false;
  for (const Player& member : party.players)
    for (const Item& item : member.items)
      if (item.id == item_id) return true;
  return false;
}

// From 1 up, n picks one member; 0 asks whether the whole party wears the item, and other values
// give false.
bool party_wears_item_604(int n) {
  auto wears = [](const Player& p) {
    const Item* armour = p.equipped_item(EQUIP_ARMOR);
    return armour && armour->id == 604;
  };
  if (n >= 1 && n <= Party::kMembers) return wears(*player_slots[n]);
  if (n != 0) return false;
  for (const Player& p : party.players)
    if (!wears(p)) return false;
  return true;
}
