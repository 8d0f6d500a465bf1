// The item table `item_table`: the 800 item kinds of "items.txt" with their random-treasure
// chances ("rnditems.txt"), the standard and special enchantments ("stditems.txt",
// "spcitems.txt"), the potion mixing and autonote tables ("potion.txt", "potnotes.txt"), and the
// figures of random generation. Also what an `Item` (Party.h) asks of its kind: its name, value and
// picture, and the held item's picture on the mouse pointer.
//
// Owned by the game rules. The start-up calls ItemTable::load once (after the description lists,
// so that the monster table finds its summoned races); it loads every game text table in its
// order; the shutdown calls ItemTable::release. Read by the character rules, shops, chests,
// treasure, spells and the interface. Main thread only.
#pragma once
#include <cstdint>

#include "party/Party.h"
#include "party/TextTable.h"

// Equip kinds (items.txt column 4).
enum EquipKind : uint8_t {
  EQUIP_KIND_WEAPON = 0,
  EQUIP_KIND_WEAPON2 = 1,
  EQUIP_KIND_MISSILE = 2,
  EQUIP_KIND_ARMOR = 3,
  EQUIP_KIND_SHIELD = 4,
  EQUIP_KIND_HELM = 5,
  EQUIP_KIND_BELT = 6,
  EQUIP_KIND_CLOAK = 7,
  EQUIP_KIND_GAUNTLETS = 8,
  EQUIP_KIND_BOOTS = 9,
  EQUIP_KIND_RING = 10,
  EQUIP_KIND_AMULET = 11,
  EQUIP_KIND_WAND = 12,
  EQUIP_KIND_REAGENT = 13,
  EQUIP_KIND_POTION = 14,
  EQUIP_KIND_SPELL_SCROLL = 15,
  EQUIP_KIND_BOOK = 16,
  EQUIP_KIND_MESSAGE_SCROLL = 17,
  EQUIP_KIND_GOLD = 18,
  EQUIP_KIND_GEM = 19,
  EQUIP_KIND_OTHER = 20,
};

// Materials (items.txt column 8).
constexpr uint8_t MATERIAL_NORMAL = 0;
constexpr uint8_t MATERIAL_ARTIFACT = 1;
constexpr uint8_t MATERIAL_RELIC = 2;
constexpr uint8_t MATERIAL_SPECIAL = 3;

// One item kind.
struct ItemDescription {
  const char* picture = nullptr;  // picture in the icons archive
  const char* name = nullptr;
  const char* unidentified_name = nullptr;
  const char* description = nullptr;
  int32_t value = 0;
  uint16_t sprite_index = 0;      // the world-object kind when it lies in the world
  uint16_t unset_u16 = 0;
  int16_t equip_x = 0, equip_y = 0;
  uint8_t equip_kind = 0;
  uint8_t skill = 0;              // a Skill, 37 club, 38 misc
  uint8_t dice_count = 0;
  uint8_t dice_sides = 0;
  uint8_t modifier = 0;           // a weapon's damage bonus, armour's bonus, a wand's base charges
  uint8_t material = 0;
  uint8_t fixed_special = 0;      // 1-based, material special only
  uint8_t fixed_standard = 0;     // 1-based
  uint8_t fixed_strength = 0;
  uint8_t unset_bytes[3] = {};
  uint8_t chances[6] = {};        // by treasure level 1-6
  uint8_t identify_difficulty = 0;
  uint8_t unset_byte = 0;
};

struct StdEnchantment {
  const char* suffix = nullptr;  // appended to the item name
  const char* bonus = nullptr;
  uint8_t chances[9] = {};       // equip kinds 3-11
};

struct SpecialEnchantment {
  const char* name = nullptr;
  const char* bonus = nullptr;
  uint8_t chances[12] = {};  // equip kinds 0-11
  int32_t value = 0;         // <= 10: a factor of the kind's value, else added
  uint8_t level = 0;         // the level letter: A 0, B 1, C 2, D 3
};

struct ItemTable {
  static constexpr int kItems = 800;
  static constexpr int kStdEnchantments = 24;
  static constexpr int kSpecialEnchantments = 72;
  static constexpr int kPotions = 50;         // potion item ids 222-271
  static constexpr int kFirstPotion = 222;

  int32_t count = 0;
  ItemDescription items[kItems];
  StdEnchantment standard[kStdEnchantments];
  SpecialEnchantment special[kSpecialEnchantments];
  uint16_t potion_mix[kPotions][kPotions] = {};
  uint16_t potion_notes[kPotions][kPotions] = {};
  char* items_text = nullptr;
  char* random_text = nullptr;
  char* standard_text = nullptr;
  char* special_text = nullptr;
  char* potion_notes_text = nullptr;
  // Random generation.
  int32_t level_chance_sums[6] = {};
  int32_t standard_chance[6] = {};          // percent, by treasure level, non-weapons
  int32_t special_chance[6] = {};           // percent, non-weapons
  int32_t weapon_special_chance[6] = {};    // percent, weapons
  int32_t standard_sums[9] = {};            // by equip kind 3-11
  int32_t strength_range[6][2] = {};        // minimum, maximum by treasure level
  int32_t special_sums[12] = {};            // by equip kind 0-11, over the first 71 rows
  int32_t special_count = 0;                // the rows random generation draws from (71)

  // Every game text table, in this order: the map, monster and placed-monster tables, spells,
  // both potion tables, hostility, history, then the enchantments, the houses, the items, the
  // random chances, and the skill, statistic and class descriptions.
  void load();
  // Frees the kept buffers of the monster, placed-monster, description, enchantment, item, chance,
  // hostility, history and potion tables (those of the game texts, spells, maps, statistics and
  // classes stay to the end) and clears the pointers into them.
  void release();

  void load_standard_enchantments(TableText text);
  void load_special_enchantments(TableText text);
  void load_items(TableText text);
  void load_random_chances(TableText text);
  void load_potion_table();
  void load_potion_table(TableText text);
  void load_potion_notes();
  void load_potion_notes(TableText text);

  // A random item of treasure level 1-6 (clamped) and item class (0 any kind, 1-19 an equip kind
  // + 1, 20-46 a monster treasure class): fills `item`, or a new block of the memory manager
  // ("newItemGen") when null. Draws with the runtime's random generator.
  Item* generate_item(int level, int item_class, Item* item);
  // A material-special kind's fixed enchantments and strength, copied into the item.
  void apply_fixed_enchantment(Item& item) const;
  bool is_special_kind(const Item& item) const;
  bool is_artifact_kind(const Item& item) const;

  // The kind of an item id; ids outside 0-799 (saved games are outside input) give the empty kind.
  const ItemDescription& kind(int id) const;
  // The kind's picture, "" for none.
  const char* picture_of(int id) const;

  // The weighted draws of random generation (also the enchant-item spell's): a standard
  // enchantment for equip kinds 3-11 with a strength from the treasure level's range, and a special
  // enchantment among the rows that fit the treasure level.
  void draw_standard_enchantment(Item& item, int equip_kind, int level);
  void draw_special_enchantment(Item& item, int equip_kind, int level);
};
extern ItemTable item_table;

// Picture size in pixels -> inventory cells: ((max(p, 14) - 14) >> 5) + 1.
int picture_cell_span(int pixels);

// The held item: puts the item already held away (the character screen's put_held_item_away),
// copies the new one onto the mouse pointer (the party's cursor item) and shows its picture as the
// cursor (set_item_cursor).
void set_cursor_item(const Item& item);
// The cursor shows the picture of the item kind (a kind without one changes nothing).
void set_item_cursor(int item_id);
// The held item's picture at the pointer (after the 2D layer is drawn), and the background it
// covered given back (before the next frame draws).
void draw_held_item();
void restore_held_item_background();
