/*
 * Loads the text tables behind the items and uses them to generate random items, work out values
 * and names, and show the item held at the cursor. The loaders fill arrays indexed by item id or
 * by enchantment number minus 1, and keep the text of those tables whose strings the arrays point
 * to. Random draws pick a row by weight from the chance columns, so the stored sums must match the
 * chances they were added from. Items store enchantments as numbers from 1, with 0 for none;
 * lookups by item id go through kind(), which accepts any id.
 */
#include "party/ItemTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/input/Mouse.h"
#include "party/HeldItem.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "orvtext/orvtext.h"
#include "party/NPCTable.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "plat/msgbox.h"
#include "plat/random.h"

ItemTable item_table;

namespace {

const ItemDescription kEmptyKind{};

const char* or_empty(const char* text) { return text ? text : ""; }

// The numbers are more than labels: generate_item derives them from item classes, and the chance
// columns of both enchantment tables are indexed by them, so they cannot be renumbered alone. A
// word not listed gives EQUIP_KIND_OTHER.
uint8_t equip_kind_of(const char* word) {
  static constexpr struct {
    const char* word;
    uint8_t kind;
  } kKinds[] = {{"weapon", 0},  {"weapon2", 1},   {"weapon1or2", 0}, {"missile", 2},  {"bow", 2},
                {"armor", 3},   {"shield", 4},    {"helm", 5},       {"belt", 6},     {"cloak", 7},
                {"gauntlets", 8}, {"boots", 9},   {"ring", 10},      {"amulet", 11},  {"weaponw", 12},
                {"herb", 13},   {"reagent", 13},  {"bottle", 14},    {"sscroll", 15}, {"book", 16},
                {"mscroll", 17}, {"gold", 18},    {"gem", 19}};
  for (const auto& k : kKinds)
    if (same_word(word, k.word)) return k.kind;
  return EQUIP_KIND_OTHER;
}

uint8_t item_skill_of(const char* word) {
  // The position in this list is the skill number that generate_item compares with (item class 25
  // asks for skill 3, "axe"), so the order has to stay.
  static constexpr const char* kSkills[12] = {"staff", "sword",  "dagger",  "axe",   "spear", "bow",
                                              "mace",  "blaster", "shield", "leather", "chain", "plate"};
  for (int i = 0; i < 12; ++i)
    if (same_word(word, kSkills[i])) return static_cast<uint8_t>(i);
  if (same_word(word, "club")) return SKILL_CLUB;
  return SKILL_MISC;
}

uint8_t material_of(const char* word) {
  if (same_word(word, "artifact")) return MATERIAL_ARTIFACT;
  if (same_word(word, "relic")) return MATERIAL_RELIC;
  if (same_word(word, "special")) return MATERIAL_SPECIAL;
  return MATERIAL_NORMAL;
}

// items.txt's dice cell: count "d" sides; without "d" and not beginning with "s", count and 1 side.
void item_dice(const char* cell, ItemDescription& d) {
  if (!cell) return;
  const char* at = cell;
  while (*at && *at != 'd' && *at != 'D') ++at;
  if (*at) {
    d.dice_count = static_cast<uint8_t>(table_number(cell));
    d.dice_sides = static_cast<uint8_t>(table_number(at + 1));
  } else if (cell[0] != 's' && cell[0] != 'S') {
    d.dice_count = static_cast<uint8_t>(table_number(cell));
    d.dice_sides = 1;
  }
}

// The row a line fills: its column-0 id, or the running one when it gives none; false (and a line
// in the error log) for an id outside 1 .. last.
bool row_id(const TableRow& row, int running, int last, const char* table, int* id) {
  int v = row.number(0);
  // The callers pass the last id plus 1 as the running one, so a line without an id after item 12
  // becomes item 13.
  if (v == 0) v = running;
  if (v < 1 || v > last) {
    char message[96];
    std::snprintf(message, sizeof message, "%s: item id %d outside 1-%d; the table ends here", table, v, last);
    write_error_log(message);
    return false;
  }
  *id = v;
  return true;
}

void potion_error(const char* format, int row, int column) {
  char text[96];
  std::snprintf(text, sizeof text, format, row, column);
  plat::MessageBox(nullptr, text, "Parsing Error", plat::MB_OK | plat::MB_ICONERROR);
}

// potion.txt and potnotes.txt: 50 rows of 50 cells after two "222" tokens.
void parse_potion_matrix(TableText text, uint16_t (&matrix)[ItemTable::kPotions][ItemTable::kPotions], const char* row_error) {
  // Cleared first, so a table that breaks off early leaves zeros in the cells not reached.
  std::memset(matrix, 0, sizeof matrix);
  TableTokens tokens(text);
  int found = 0;
  // Stops right after the second "222" without reading another token. That token stands where
  // later rows have their id, so every pass of the row loop begins just behind an id.
  for (char* t = tokens.next(); t; t = found < 2 ? tokens.next() : nullptr)
    if (std::strcmp(t, "222") == 0) ++found;
  if (found < 2) {
    plat::MessageBox(nullptr, "Error Pre-Parsing Potion Table", "Load Error", plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  for (int row = 0; row < ItemTable::kPotions; ++row) {
    for (int i = 0; i < 6; ++i)
      if (!tokens.next()) return potion_error(row_error, row, 0);
    for (int column = 0; column < ItemTable::kPotions; ++column) {
      const char* cell = tokens.next();
      if (!cell) return potion_error(row_error, row, column);
      int32_t v = table_number(cell);
      // A cell that gives no number but starts with "e" is read again from its second character,
      // so "E3" stores 3; other text stores 0.
      if (v == 0) v = cell[0] == 'e' || cell[0] == 'E' ? table_number(cell + 1) : 0;
      matrix[row][column] = static_cast<uint16_t>(v);
    }
    tokens.next();  // the next row's id
  }
}

// The letters a to d arrive as 0 to 3. Level 3 takes a and b, level 4 a to c, level 5 b to d and
// level 6 only d; levels 1 and 2 take none, so no special enchantment is drawn for them.
bool special_fits_level(uint8_t letter, int level) {
  switch (level) {
    case 3: return letter <= 1;
    case 4: return letter <= 2;
    case 5: return letter >= 1 && letter <= 3;
    case 6: return letter == 3;
    default: return false;
  }
}

// The first index whose running sum of weights exceeds x (x < total): a zero weight is never
// chosen. -1 when none.
template <typename Weight>
int weighted_pick(int count, int64_t x, Weight weight) {
  // With weights 5, 0, 3 an x of 0 to 4 gives index 0 and an x of 5 to 7 gives index 2.
  int64_t running = 0;
  for (int i = 0; i < count; ++i) {
    running += weight(i);
    if (weight(i) > 0 && running > x) return i;
  }
  return -1;
}

}  // namespace

// ---- loading ----

void ItemTable::load() {
  map_stats.load();
  monster_stats.load();
  monster_stats.load_placement_names();
  load_spells_table();
  load_potion_table();
  load_potion_notes();
  load_hostility_table();
  load_history_texts();
  // Both enchantment tables must come before items.txt, whose fixed enchantments are looked up in
  // them by name. rnditems.txt must follow items.txt, because load_items resets every item kind
  // and with it the chances.
  load_standard_enchantments(read_table_entry("stditems.txt"));
  load_special_enchantments(read_table_entry("spcitems.txt"));
  load_houses();
  load_items(read_table_entry("items.txt"));
  load_random_chances(read_table_entry("rnditems.txt"));
  load_description_texts();
}

void ItemTable::release() {
  // The rows hold pointers to strings of these texts, so they are reset together with the freeing.
  release_text_tables();
  for (char** kept : {&special_text, &standard_text, &random_text, &items_text, &potion_notes_text}) free_table_text(*kept);
  for (ItemDescription& d : items) d = ItemDescription();
  for (StdEnchantment& e : standard) e = StdEnchantment();
  for (SpecialEnchantment& e : special) e = SpecialEnchantment();
  count = 0;
}

void ItemTable::load_standard_enchantments(TableText text) {
  // The table owns the text from here on: the previous one is freed now, the new one at the next
  // load or in release().
  free_table_text(standard_text);
  standard_text = text.data;
  std::fill(std::begin(standard_sums), std::end(standard_sums), 0);
  for (auto& r : strength_range) r[0] = r[1] = 0;
  TableLines lines(text);
  lines.skip(4);
  for (StdEnchantment& e : standard) {
    e = StdEnchantment();
    const TableRow row(lines.next());
    e.bonus = row.text(0);
    e.suffix = row.text(1);
    for (int k = 0; k < 9; ++k) {
      e.chances[k] = static_cast<uint8_t>(row.number(2 + k));
      // Adds the stored byte rather than the number read, so the sum equals the weights that
      // weighted_pick runs through later.
      standard_sums[k] += e.chances[k];
    }
  }
  lines.skip(5);
  // One row for each item level, holding the lowest and highest strength that
  // draw_standard_enchantment may give.
  for (auto& range : strength_range) {
    const TableRow row(lines.next());
    range[0] = row.number(2);
    range[1] = row.number(3);
  }
}

void ItemTable::load_special_enchantments(TableText text) {
  free_table_text(special_text);
  special_text = text.data;
  TableLines lines(text);
  lines.skip(4);
  for (SpecialEnchantment& e : special) {
    e = SpecialEnchantment();
    const TableRow row(lines.next());
    e.bonus = row.text(0);
    e.name = row.text(1);
    // One column for each equipment kind from 0 to 11, as draw_special_enchantment expects.
    for (int k = 0; k < 12; ++k) e.chances[k] = static_cast<uint8_t>(row.number(2 + k));
    if (const char* v = row.raw(14)) {
      e.value = table_number(v);
      // When the cell gives no number, one leading character is skipped, so "x5" is read as 5.
      // get_value() decides by size whether the number multiplies or adds.
      if (e.value == 0 && v[0]) e.value = table_number(v + 1);
    }
    if (const char* letter = row.raw(15)) {
      // Upper and lower case count the same: "B" and "b" both give 1, the form special_fits_level
      // takes.
      const char c = letter[0] >= 'A' && letter[0] <= 'Z' ? char(letter[0] - 'A' + 'a') : letter[0];
      e.level = static_cast<uint8_t>(c - 'a');
    }
  }
  special_count = 71;
  std::fill(std::begin(special_sums), std::end(special_sums), 0);
  for (int i = 0; i < special_count; ++i)
    for (int k = 0; k < 12; ++k) special_sums[k] += special[i].chances[k];
}

void ItemTable::load_items(TableText text) {
  free_table_text(items_text);
  items_text = text.data;
  for (ItemDescription& d : items) d = ItemDescription();
  TableLines lines(text);
  lines.skip(2);
  int next = 1;
  while (next < kItems) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    // A blank line is passed over without using up an id.
    if (row.count() == 0) continue;
    int id = 0;
    if (!row_id(row, next, kItems - 1, "items.txt", &id)) break;
    ItemDescription& d = items[id];
    // A second line with the same id replaces the first completely.
    d = ItemDescription();
    d.picture = row.text(1);
    d.name = row.text(2);
    d.value = row.number(3);
    if (row.has(4)) d.equip_kind = equip_kind_of(row.raw(4));
    if (row.has(5)) d.skill = item_skill_of(row.raw(5));
    item_dice(row.raw(6), d);
    d.modifier = static_cast<uint8_t>(row.number(7));
    d.material = material_of(row.raw(8));
    d.identify_difficulty = static_cast<uint8_t>(row.number(9));
    d.unidentified_name = row.text(10);
    d.sprite_index = static_cast<uint16_t>(row.number(11));
    // The name in this cell is looked for among the standard suffixes first and among the special
    // names only if none matched, so at most one of the two numbers is set. Both are stored plus
    // 1, and a strength of 0 becomes 1.
    if (d.material == MATERIAL_SPECIAL && row.has(12)) {
      const char* fixed = row.text(12);
      bool found = false;
      for (int i = 0; i < kStdEnchantments && !found; ++i)
        if (standard[i].suffix && same_word(standard[i].suffix, fixed)) {
          d.fixed_standard = static_cast<uint8_t>(i + 1);
          const int32_t strength = row.number(13);
          d.fixed_strength = static_cast<uint8_t>(strength ? strength : 1);
          found = true;
        }
      for (int i = 0; i < kSpecialEnchantments && !found; ++i)
        if (special[i].name && same_word(special[i].name, fixed)) {
          d.fixed_special = static_cast<uint8_t>(i + 1);
          found = true;
        }
    }
    d.equip_x = static_cast<int16_t>(row.number(14));
    d.equip_y = static_cast<int16_t>(row.number(15));
    d.description = row.text(16);
    // Numbering goes on from the id just read, so a line that jumps to 500 makes the next line
    // without an id 501.
    next = id + 1;
  }
  // This is the size of the array, not the number of lines read; ids the table left out keep an
  // empty kind.
  count = kItems;
}

void ItemTable::load_random_chances(TableText text) {
  free_table_text(random_text);
  random_text = text.data;
  for (ItemDescription& d : items) std::fill(std::begin(d.chances), std::end(d.chances), 0);
  // Zeroed before reading, so that a table cut short by a bad id leaves no enchantment chances
  // from an earlier load.
  for (int32_t* table : {standard_chance, special_chance, weapon_special_chance}) std::fill(table, table + 6, 0);
  TableLines lines(text);
  lines.skip(4);
  constexpr int kLastRandomItem = 617;
  int next = 1;
  bool whole = true;
  while (next <= kLastRandomItem) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    if (row.count() == 0) continue;
    int id = 0;
    if (!row_id(row, next, kLastRandomItem, "rnditems.txt", &id)) {
      whole = false;
      break;
    }
    for (int level = 0; level < 6; ++level) items[id].chances[level] = static_cast<uint8_t>(row.number(2 + level));
    next = id + 1;
  }
  for (int level = 0; level < 6; ++level) {
    // Summed over the whole array after reading, so a repeated id counts once, with its last
    // chances.
    level_chance_sums[level] = 0;
    for (const ItemDescription& d : items) level_chance_sums[level] += d.chances[level];
  }
  // After a bad id the reader stands somewhere among the item rows, and skipping five lines would
  // not lead to the three chance rows.
  if (!whole) return;
  lines.skip(5);
  for (int32_t* table : {standard_chance, special_chance, weapon_special_chance}) {
    const TableRow row(lines.next());
    for (int level = 0; level < 6; ++level) table[level] = row.number(2 + level);
  }
}

void ItemTable::load_potion_table() { load_potion_table(read_table_entry("potion.txt")); }

void ItemTable::load_potion_table(TableText text) {
  parse_potion_matrix(text, potion_mix, "Error Parsing Potion Table at Row: %d Column: %d");
  // The matrix holds only numbers, so nothing points into this text and it can go at once.
  free_table_text(text.data);
}

void ItemTable::load_potion_notes() { load_potion_notes(read_table_entry("potnotes.txt")); }

void ItemTable::load_potion_notes(TableText text) {
  free_table_text(potion_notes_text);
  potion_notes_text = text.data;
  parse_potion_matrix(text, potion_notes, "Error Parsing Potion Autonote Table at Row: %d Column: %d");
}

// ---- kinds ----

const ItemDescription& ItemTable::kind(int id) const { return id >= 0 && id < kItems ? items[id] : kEmptyKind; }

// Gives an empty string rather than null, so callers test the first character.
const char* ItemTable::picture_of(int id) const { return or_empty(kind(id).picture); }

// Replaces all three enchantment fields, even with zeros, but only for kinds of special material;
// other items keep what they have.
void ItemTable::apply_fixed_enchantment(Item& item) const {
  const ItemDescription& d = kind(item.id);
  if (d.material != MATERIAL_SPECIAL) return;
  item.standard_enchantment = d.fixed_standard;
  item.special_enchantment = d.fixed_special;
  item.enchantment_strength = d.fixed_strength;
}

bool ItemTable::is_special_kind(const Item& item) const { return kind(item.id).material == MATERIAL_SPECIAL; }

bool ItemTable::is_artifact_kind(const Item& item) const {
  const uint8_t m = kind(item.id).material;
  return m == MATERIAL_ARTIFACT || m == MATERIAL_RELIC || m == MATERIAL_SPECIAL;
}

// ---- random items ----

Item* ItemTable::generate_item(int level, int item_class, Item* item) {
  // With a null item a new one is allocated and the result is null if that fails. Otherwise the
  // caller's item is cleared and refilled, and the same pointer comes back.
  if (!item) {
    void* block = memory_manager.alloc(nullptr, static_cast<int>(sizeof(Item)), "newItemGen");
    if (!block) return nullptr;
    item = new (block) Item();
  }
  *item = Item();
  const int L = std::clamp(level, 1, 6);
  const auto chance = [this, L](int id) { return int64_t{items[id].chances[L - 1]}; };

  int id = 1;
  if (item_class == 0) {
    if (L == 6) {
      const int r = plat::crt_rand() % 29;
      const bool lucky = plat::crt_rand() % 100 < 5;
      const int found = static_cast<int>(std::count_if(std::begin(party.artifacts_found), std::end(party.artifacts_found),
                                                       [](uint8_t f) { return f != 0; }));
      // A 5 in 100 chance at level 6, for one of the ids 500 to 528. It needs an artifact not
      // found before and fewer than 13 found so far; if any test fails, the ordinary draw follows.
      // The early return skips the enchantment rolls below.
      if (lucky && !party.artifacts_found[r] && found < 13) {
        party.artifacts_found[r] = 1;
        item->id = 500 + r;
        apply_fixed_enchantment(*item);
        return item;
      }
    }
    if (level_chance_sums[L - 1] > 0) {
      const int64_t x = plat::crt_rand() % level_chance_sums[L - 1];
      // Index 0 stands for item 1, hence the shift by one both ways. If nothing can be drawn, the
      // id stays 1.
      const int pick = weighted_pick(kItems - 1, x, [&](int i) { return chance(i + 1); });
      if (pick >= 0) id = pick + 1;
    }
  } else {
    // Classes map onto equipment kinds or skills by fixed offsets: class 40 asks for kind 10,
    // class 24 for skill 2, and a class up to 19 for the kind one below it.
    auto matches = [item_class](const ItemDescription& d) {
      switch (item_class) {
        case 20: return d.equip_kind == 0;
        case 21: return d.equip_kind == 3;
        case 22: return d.skill == SKILL_MISC;
        case 23: case 24: case 25: case 26: case 27: case 28: return d.skill == item_class - 22;
        case 29: return d.skill == SKILL_CLUB;
        case 30: return d.skill == SKILL_STAFF;
        case 31: case 32: case 33: return d.skill == item_class - 22;
        case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41: case 42:
          return d.equip_kind == item_class - 30;
        case 43: return d.equip_kind == 15;
        case 44: return d.equip_kind == 14;
        case 45: return d.equip_kind == 13;
        case 46: return d.equip_kind == 19;
        default: return d.equip_kind == item_class - 1;
      }
    };
    int candidates[500];
    int n = 0;
    int64_t sum = 0;
    // Only ids 1 to 499 take part, so the artifacts drawn from 500 up never come from a class
    // request, and the array cannot overflow.
    for (int i = 1; i < 500; ++i)
      if (matches(items[i])) {
        candidates[n++] = i;
        sum += chance(i);
      }
    if (n > 0) {
      // The first match serves when all matching items have a chance of 0 at this level.
      id = candidates[0];
      if (sum > 0) {
        const int64_t x = plat::crt_rand() % sum;
        const int pick = weighted_pick(n, x, [&](int i) { return chance(candidates[i]); });
        if (pick >= 0) id = candidates[pick];
      }
    }
  }
  item->id = id;

  const ItemDescription& d = items[id];
  if (d.equip_kind == EQUIP_KIND_POTION && id != 220) {
    const int a = plat::crt_rand() % 4 + 1;
    const int b = plat::crt_rand() % 4 + 1;
    // For a potion this field holds a number, not an enchantment: level times two rolls of 1 to 4,
    // so level 3 with rolls 2 and 4 gives 18. Names are unaffected, since get_identified_name
    // returns before reading it for potions.
    item->standard_enchantment = L * (a + b);
  }
  // Until quest bit 239 is set, item 487 is swapped for 486. Bits are numbered from 1 starting at
  // the high end of each byte, so 239 is mask 0x02 of byte 29.
  if (item->id == 487 && !(party.quest_bits[(239 - 1) / 8] & (0x80 >> ((239 - 1) % 8)))) item->id = 486;
  // Looked up again because the id may just have changed.
  const ItemDescription& kind_now = items[item->id];
  if (kind_now.identify_difficulty == 0) item->flags |= ITEM_IDENTIFIED;
  if (kind_now.equip_kind != EQUIP_KIND_POTION) {
    item->standard_enchantment = 0;
    item->special_enchantment = 0;
  }
  const int k = kind_now.equip_kind;
  if (k <= EQUIP_KIND_MISSILE) {
    // Weapons and missiles get a special enchantment or none; the standard table has no columns
    // for them.
    if (plat::crt_rand() % 100 < weapon_special_chance[L - 1]) draw_special_enchantment(*item, k, L);
  } else if (k <= EQUIP_KIND_AMULET) {
    if (standard_chance[L - 1] != 0) {
      // One roll decides between both sorts: with chances of 40 and 10, rolls 0 to 39 give a
      // standard enchantment, 40 to 49 a special one and the rest nothing. A standard chance of 0
      // rules out both.
      const int r = plat::crt_rand() % 100;
      if (r < standard_chance[L - 1])
        draw_standard_enchantment(*item, k, L);
      else if (r < standard_chance[L - 1] + special_chance[L - 1])
        draw_special_enchantment(*item, k, L);
    }
  } else if (k == EQUIP_KIND_WAND) {
    item->charges = std::max(1, plat::crt_rand() % 6 + 1 + kind_now.modifier);
    // Capped at 255 because the field is narrowed to one byte.
    item->max_charges = static_cast<uint8_t>(std::min(item->charges, 255));
  }
  return item;
}

void ItemTable::draw_standard_enchantment(Item& item, int k, int L) {
  // The nine standard columns begin at armor, so a ring, kind 10, reads column 7. The caller
  // passes only kinds from armor to amulet.
  const int column = k - EQUIP_KIND_ARMOR;
  if (standard_sums[column] <= 0) return;
  const int64_t x = plat::crt_rand() % standard_sums[column];
  const int row = weighted_pick(kStdEnchantments, x, [&](int i) { return int64_t{standard[i].chances[column]}; });
  if (row < 0) return;
  item.standard_enchantment = row + 1;
  const int32_t low = strength_range[L - 1][0], high = strength_range[L - 1][1];
  // Both ends of the range can come up; a range whose high end is below its low end gives the low
  // one.
  int32_t strength = high >= low ? low + plat::crt_rand() % (high - low + 1) : low;
  // Enchantments from number 22 on get half the strength, rounded down but at least 1: 7 becomes
  // 3, and 1 stays 1.
  if (row + 1 >= 22) strength /= 2;
  item.enchantment_strength = std::max(1, strength);
}

void ItemTable::draw_special_enchantment(Item& item, int k, int L) {
  if (k < 0 || k > 11) return;
  const int rows = std::clamp(special_count, 0, int(kSpecialEnchantments));
  // Specials that do not fit the level weigh 0, so the total is added up here for this level;
  // special_sums covers all levels and would not match the draw.
  auto weight = [&](int i) { return special_fits_level(special[i].level, L) ? int64_t{special[i].chances[k]} : 0; };
  int64_t total = 0;
  for (int i = 0; i < rows; ++i) total += weight(i);
  if (total <= 0) return;
  const int64_t x = plat::crt_rand() % total;  // the running sum reaches x + 1
  const int row = weighted_pick(rows, x, weight);
  if (row >= 0) item.special_enchantment = row + 1;
}

// ---- Item ----

int32_t Item::get_value() const {
  const ItemDescription& d = item_table.kind(id);
  const int32_t value = d.value;
  // Temporary enchantments do not raise the price, and artifacts, relics and special items are
  // worth just the value in their table row.
  if ((flags & ITEM_TEMPORARY_ENCHANTMENT) || item_table.is_artifact_kind(*this)) return value;
  // A saved item's strength may be anything: the sums are taken in 64 bits and kept in range.
  auto in_range = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  if (standard_enchantment) return in_range(int64_t{value} + 100 * int64_t{enchantment_strength});
  if (special_enchantment >= 1 && special_enchantment <= ItemTable::kSpecialEnchantments) {
    const int64_t v = item_table.special[special_enchantment - 1].value;
    // Up to 10 the enchantment's value is a factor, above that an amount to add: for an item worth
    // 200, 5 gives 1000 and 500 gives 700.
    return in_range(v <= 10 ? value * v : value + v);
  }
  return value;
}

const char* Item::get_display_name() const {
  const ItemDescription& d = item_table.kind(id);
  return (flags & ITEM_IDENTIFIED) ? get_identified_name() : or_empty(d.unidentified_name);
}

const char* Item::get_identified_name() const {
  // Composed names share this one buffer, so a result has to be used or copied before the next
  // call. Plain kind names point into the table instead.
  static char name[256];
  const ItemDescription& d = item_table.kind(id);
  const char* kind_name = or_empty(d.name);
  if (d.equip_kind == EQUIP_KIND_REAGENT || d.equip_kind == EQUIP_KIND_POTION || d.equip_kind == EQUIP_KIND_GOLD) return kind_name;
  if (id == 601 && owner >= 1 && owner <= 4) {
    const char* player = player_slots[owner]->name;
    // One byte longer than the name field and zero-filled, so that a name filling the whole field
    // still ends in a zero.
    char owner_name[sizeof player_slots[owner]->name + 1] = {};
    size_t n = 0;
    while (n < sizeof player_slots[owner]->name && player[n]) ++n;
    std::memcpy(owner_name, player, n);
    const bool ends_in_s = n > 0 && owner_name[n - 1] == 's';
    _snprintfex(name, sizeof name, game_text(ends_in_s ? 655 : 654), owner_name);
    return name;
  }
  if (item_table.is_artifact_kind(*this)) return kind_name;
  if (standard_enchantment >= 1 && standard_enchantment <= ItemTable::kStdEnchantments) {
    _snprintfex(name, sizeof name, "%s %s", kind_name, or_empty(item_table.standard[standard_enchantment - 1].suffix));
    return name;
  }
  if (special_enchantment >= 1 && special_enchantment <= ItemTable::kSpecialEnchantments) {
    // Enchantment numbers, counted from 1, whose name goes before the item's name; all others
    // follow it.
    static constexpr int kNameFirst[] = {16, 39, 40, 45, 56, 57, 58, 59, 60, 61, 63, 64, 67, 68};
    const char* enchantment = or_empty(item_table.special[special_enchantment - 1].name);
    if (std::find(std::begin(kNameFirst), std::end(kNameFirst), special_enchantment) != std::end(kNameFirst))
      _snprintfex(name, sizeof name, "%s %s", enchantment, kind_name);
    else
      _snprintfex(name, sizeof name, "%s %s", kind_name, enchantment);
    return name;
  }
  return kind_name;
}

// ---- the held item ----

int picture_cell_span(int pixels) { return ((std::max(pixels, 14) - 14) >> 5) + 1; }

void set_item_cursor(int item_id) {
  const char* picture = item_table.picture_of(item_id);
  // An item without a picture leaves the current cursor as it is.
  if (mouse && picture[0]) mouse->set_cursor(picture);
}

void set_cursor_item(const Item& item) {
  // The item already held goes back into an inventory first (or is dropped).
  const Item copy = item;  // `item` may be the held item itself
  put_held_item_away();
  // Set only after the old item is put away; the other order would overwrite that item before it
  // could go back.
  party.cursor_item = copy;
  set_item_cursor(copy.id);
}

void draw_held_item() {
  if (!mouse) return;
  const Item& held = party.cursor_item;
  // Id 0 means nothing is held, and the mouse then gets a null picture instead of an empty name.
  mouse->draw_held_item(held.id ? item_table.picture_of(held.id) : nullptr, held.flags);
}

void restore_held_item_background() {
  if (mouse) mouse->restore_item_background();
}
