// The item table: the demo tables through ItemTable::load, kinds and their cells, the enchantment
// and potion tables, values and names of items, random items by treasure level and class, and the
// houses table.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/system/MemoryManager.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/tables_fixture.h"
#include "plat/random.h"

namespace {

using tables_test::cp;
using tables_test::or_empty;
using tables_test::text_of;

// Every test here starts from a fresh load of the demo tables into the globals item_table, houses
// and party, so a test may overwrite values, chances or found artifacts without putting them back.
class ItemTableTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    open_demo_events();
    load_global_text();
    item_table.load();
    party.init_static();
  }
  void TearDown() override {
    item_table.release();
    // The global text and the party outlive the fixture, so the demo text is replaced by an empty
    // one and the party is set up again before the base fixture goes.
    load_global_text(text_of({}));
    party.init_static();
    TablesTest::TearDown();
  }

  // The first demo kind of an equip word.
  static int kind_of(const std::string& equip) {
    // The match is on the whole word and the first in demo order wins. A result of 0 means no
    // match, which is unambiguous because id 0 is the empty kind.
    for (const datagen::DemoItem& d : datagen::demo_items())
      if (d.equip == equip) return d.id;
    return 0;
  }
};

// Compares the loaded table with the demo data it was written from, then spot-checks cells whose
// text form differs from the stored number.
TEST_F(ItemTableTest, DemoKindsLoadWithTheirCells) {
  EXPECT_EQ(item_table.count, ItemTable::kItems);
  EXPECT_EQ(item_table.items[0].name, nullptr);
  struct Equip {
    const char* word;
    int kind;
  };
  // Different words can share a kind: "weapon" and "weapon1or2" both give 0, "herb" and "reagent"
  // both give 13. These numbers also index the chance columns of the special enchantments, and one
  // more than the number is the class for random items.
  const Equip equips[] = {{"weapon", 0},   {"weapon2", 1},  {"weapon1or2", 0}, {"bow", 2},      {"armor", 3},
                          {"shield", 4},   {"helm", 5},     {"belt", 6},       {"cloak", 7},    {"gauntlets", 8},
                          {"boots", 9},    {"ring", 10},    {"amulet", 11},    {"weaponw", 12}, {"herb", 13},
                          {"reagent", 13}, {"bottle", 14},  {"sscroll", 15},   {"book", 16},    {"mscroll", 17},
                          {"gold", 18},    {"gem", 19},     {"key", 20}};
  for (const Equip& e : equips) {
    const int id = kind_of(e.word);
    // Stops the test here, because id 0 would compare the empty kind instead of a loaded one.
    ASSERT_NE(id, 0) << e.word;
    EXPECT_EQ(item_table.items[id].equip_kind, e.kind) << e.word;
  }
  for (const datagen::DemoItem& d : datagen::demo_items()) {
    const ItemDescription& k = item_table.items[d.id];
    EXPECT_EQ(or_empty(k.picture), d.picture) << d.id;
    EXPECT_NE(k.name, nullptr) << d.id;
    EXPECT_EQ(k.identify_difficulty, d.identify_difficulty) << d.id;
    // The random chances cover ids 1 to 617 only, so a kind above that must keep 0 at all six
    // levels.
    for (int l = 0; l < 6; ++l) EXPECT_EQ(k.chances[l], d.id <= 617 ? d.chances[l] : 0) << d.id << " " << l;
  }
  // Cells of some kinds: skill words, dice forms, materials.
  EXPECT_EQ(item_table.items[1].skill, SKILL_SWORD);
  EXPECT_EQ(item_table.items[1].dice_count, 3);
  EXPECT_EQ(item_table.items[1].dice_sides, 3);
  EXPECT_EQ(item_table.items[8].skill, SKILL_CLUB);
  EXPECT_EQ(item_table.items[40].skill, SKILL_MISC);
  EXPECT_EQ(item_table.items[22].dice_count, 12);  // armour: a number gives 12 sides of 1
  EXPECT_EQ(item_table.items[22].dice_sides, 1);
  EXPECT_EQ(item_table.items[500].material, MATERIAL_ARTIFACT);
  EXPECT_EQ(item_table.items[502].material, MATERIAL_RELIC);
  EXPECT_EQ(item_table.items[135].modifier, 5);
  EXPECT_EQ(item_table.items[1].sprite_index, 1);
  EXPECT_EQ(item_table.items[1].equip_y, 20);
  EXPECT_EQ(or_empty(item_table.items[1].description), cp("Простой прямой клинок."));
  // The fixed enchantments of the special kinds: a special name, then a standard suffix.
  EXPECT_EQ(item_table.items[80].material, MATERIAL_SPECIAL);
  // Enchantment numbers are one above their table index, which leaves 0 for none: 1 here means
  // special[0]. A special one carries no strength, while the standard one of kind 81 comes with
  // strength 5.
  EXPECT_EQ(item_table.items[80].fixed_special, 1);
  EXPECT_EQ(item_table.items[80].fixed_strength, 0);
  EXPECT_EQ(item_table.items[81].fixed_standard, 1);
  EXPECT_EQ(item_table.items[81].fixed_strength, 5);
  // Every treasure level draws.
  for (int l = 0; l < 6; ++l) EXPECT_GT(item_table.level_chance_sums[l], 0) << l;
  // Ids past the table read as the empty kind.
  EXPECT_EQ(&item_table.kind(800), &item_table.kind(-1));
  // Reads through kind() accept any id: 800 and -1 give the same empty record, so callers see a
  // null name instead of memory outside the table.
  EXPECT_EQ(item_table.kind(800).name, nullptr);
  EXPECT_STREQ(item_table.picture_of(9999), "");
}

TEST_F(ItemTableTest, EnchantmentAndPotionTables) {
  EXPECT_EQ(or_empty(item_table.standard[0].suffix), cp("силы"));
  EXPECT_EQ(or_empty(item_table.standard[23].bonus), cp("Рукопашный бой"));
  int sum = 0;
  // The stored sum of a column is the total weight for a draw and must equal the sum of its rows.
  // Column 0 of the standard table is armour, as its columns start at that equip kind.
  for (const StdEnchantment& e : item_table.standard) sum += e.chances[0];
  EXPECT_EQ(item_table.standard_sums[0], sum);
  EXPECT_EQ(item_table.strength_range[0][0], 1);
  EXPECT_EQ(item_table.strength_range[5][1], 20);
  EXPECT_EQ(item_table.special_count, 71);
  // One field holds either a factor or an amount of gold. The size of the number tells them apart
  // when an item is valued, so 3 multiplies and 700 is added.
  EXPECT_EQ(item_table.special[0].value, 3);  // "x3"
  EXPECT_EQ(item_table.special[1].value, 700);
  EXPECT_EQ(item_table.special[0].level, 1);  // "B"
  EXPECT_EQ(item_table.special[2].level, 3);  // "D"
  EXPECT_EQ(or_empty(item_table.special[15].name), cp("Древний"));
  int special_sum = 0;
  // Unlike the standard table, the special table has a column for weapons too and is indexed by
  // the equip kind itself, so column 3 is armour.
  for (int i = 0; i < 71; ++i) special_sum += item_table.special[i].chances[3];
  EXPECT_EQ(item_table.special_sums[3], special_sum);
  EXPECT_EQ(item_table.standard_chance[5], 75);
  EXPECT_EQ(item_table.weapon_special_chance[5], 50);
  // Potion cells: a potion id, "E4" is 4, "no" is 0.
  EXPECT_EQ(item_table.potion_mix[0][1], 223);
  EXPECT_EQ(item_table.potion_mix[0][7], 4);
  EXPECT_EQ(item_table.potion_mix[3][3], 0);
  EXPECT_EQ(item_table.potion_notes[1][2], 13);
  EXPECT_TRUE(boxes.empty());
}

// Uses the base fixture without loading the demo tables, since the potion text is built in the
// test. It must therefore release item_table itself at the end.
class PotionTableTest : public tables_test::TablesTest {};

TEST_F(PotionTableTest, CellsAndBrokenTables) {
  std::string heading = "h\t1\t2\t3\t4\t5";
  for (int id = 222; id < 272; ++id) heading += "\t" + std::to_string(id);
  std::vector<std::string> lines = {heading};
  for (int r = 0; r < 50; ++r) {
    std::string row = std::to_string(222 + r) + "\tn\td\te\t1\t2\t3";
    // The first four columns hold one cell form each: "E1" gives 1, "no" gives 0, "222" stays 222
    // and a lower-case "e12" gives 12. From the fifth on, an empty cell stands before each 0, and
    // the load must still raise no box.
    for (int c = 0; c < 50; ++c) row += c == 0 ? "\tE1" : c == 1 ? "\tno" : c == 2 ? "\t222" : c == 3 ? "\te12" : "\t\t0";
    lines.push_back(row);
  }
  item_table.load_potion_table(text_of(lines));
  EXPECT_EQ(item_table.potion_mix[0][0], 1);
  EXPECT_EQ(item_table.potion_mix[0][1], 0);
  EXPECT_EQ(item_table.potion_mix[49][2], 222);
  EXPECT_EQ(item_table.potion_mix[7][3], 12);
  EXPECT_TRUE(boxes.empty());

  // A short table: the box names the row and column reached; what was read stays.
  lines.resize(5);
  // Five lines are the heading and four rows, so the cut falls in the row with index 3, the row
  // number the box has to show.
  lines.back() = lines.back().substr(0, 40);
  item_table.load_potion_table(text_of(lines));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Parsing Error");
  // Finding the text at position 0 tests for a prefix; the column number that follows is left
  // open.
  EXPECT_EQ(boxes[0].text.rfind("Error Parsing Potion Table at Row: 3 Column: ", 0), 0u) << boxes[0].text;
  EXPECT_EQ(item_table.potion_mix[2][0], 1);
  item_table.load_potion_notes(text_of({"no heading"}));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Load Error");
  EXPECT_EQ(boxes[1].text, "Error Pre-Parsing Potion Table");
  item_table.release();
}

// Sets round numbers on kind 75 and the first two special enchantments so that each rule of
// get_value can be followed by hand.
TEST_F(ItemTableTest, ItemValues) {
  item_table.items[75].value = 300;
  item_table.special[0].value = 2;
  item_table.special[1].value = 500;
  struct Case {
    const char* what;
    Item item;
    int value;
  };
  auto item = [](int id, int standard, int strength, int special, uint32_t flags) {
    Item i;
    i.id = id;
    i.standard_enchantment = standard;
    i.enchantment_strength = strength;
    i.special_enchantment = special;
    i.flags = flags;
    return i;
  };
  // The base value is 300. Strength 5 adds 5 * 100 and gives 800; special 1 has value 2 and
  // doubles to 600; special 2 has value 500 and adds up to 800. A temporary enchantment adds
  // nothing. Results outside 32 bits stop at the limits: the last case has strength 21474833 and
  // gives 2147483600, just under INT32_MAX, where one more would pass it.
  const Case cases[] = {
      {"plain", item(75, 0, 0, 0, 0), 300},
      {"standard, strength 5", item(75, 3, 5, 0, 0), 800},
      {"special worth x2", item(75, 0, 0, 1, 0), 600},
      {"special worth 500", item(75, 0, 0, 2, 0), 800},
      {"temporary", item(75, 3, 5, 0, ITEM_TEMPORARY_ENCHANTMENT), 300},
      {"artifact", item(500, 3, 5, 0, 0), 10000},
      {"special out of the table", item(75, 0, 0, 99, 0), 300},
      {"no kind", item(900, 0, 0, 0, 0), 0},
      {"a saved strength past the range", item(75, 3, -943208505, 0, 0), INT32_MIN},
      {"the largest saved strength", item(75, 3, INT32_MAX, 0, 0), INT32_MAX},
      {"strength just inside", item(75, 3, (INT32_MAX - 300) / 100, 0, 0), 300 + (INT32_MAX - 300) / 100 * 100},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item.get_value(), c.value) << c.what;
}

TEST_F(ItemTableTest, ItemNames) {
  auto named = [](int id, int standard, int special, uint32_t flags = ITEM_IDENTIFIED) {
    Item i;
    i.id = id;
    i.standard_enchantment = standard;
    i.special_enchantment = special;
    i.flags = flags;
    // Copies the text while the local item still exists, so the comparison does not depend on how
    // long the returned pointer stays valid.
    return std::string(i.get_display_name());
  };
  EXPECT_EQ(named(1, 0, 0), cp("Длинный меч"));
  EXPECT_EQ(named(1, 0, 0, 0), cp("Меч"));  // not identified
  EXPECT_EQ(named(1, 1, 0), cp("Длинный меч силы"));
  EXPECT_EQ(named(1, 0, 1), cp("Длинный меч пламени"));
  // Number 16 reads special[15], whose name is put before the item's name instead of after it.
  EXPECT_EQ(named(1, 0, 16), cp("Древний Длинный меч"));  // a name that goes first
  EXPECT_EQ(named(222, 5, 0), cp("Лечебное зелье"));      // a potion's power is no enchantment
  EXPECT_EQ(named(500, 1, 0), cp("Меч героя"));
  EXPECT_EQ(named(1, 30, 0), cp("Длинный меч"));          // an enchantment outside the tables
  // Item 601 names its owner through game text 654.
  Item jar;
  jar.id = 601;
  jar.owner = 2;
  jar.flags = ITEM_IDENTIFIED;
  // Fills all 16 bytes, so nothing of an earlier, longer name is left behind the terminator.
  std::memcpy(player_slots[2]->name, "Ariss\0\0\0\0\0\0\0\0\0\0\0", 16);
  EXPECT_EQ(std::string(jar.get_identified_name()), cp("Сосуд души: Ariss"));
  // Owner 2 was read as player slot 2, but 0 means no owner, so the plain name comes back and slot
  // 0 is not looked up.
  jar.owner = 0;
  EXPECT_EQ(std::string(jar.get_identified_name()), cp("Сосуд души"));
}

TEST_F(ItemTableTest, FixedEnchantmentsAndKindTests) {
  Item sword;
  sword.id = 80;
  item_table.apply_fixed_enchantment(sword);
  EXPECT_EQ(sword.special_enchantment, 1);
  EXPECT_TRUE(item_table.is_special_kind(sword));
  // A special kind counts as an artifact kind too, but not the other way round: the relic 502
  // below is an artifact kind and not a special one.
  EXPECT_TRUE(item_table.is_artifact_kind(sword));
  Item ring;
  ring.id = 81;
  item_table.apply_fixed_enchantment(ring);
  EXPECT_EQ(ring.standard_enchantment, 1);
  EXPECT_EQ(ring.enchantment_strength, 5);
  Item plain;
  plain.id = 1;
  item_table.apply_fixed_enchantment(plain);
  // A kind without a fixed enchantment leaves the item's fields at 0.
  EXPECT_EQ(plain.standard_enchantment, 0);
  EXPECT_FALSE(item_table.is_artifact_kind(plain));
  plain.id = 502;
  EXPECT_TRUE(item_table.is_artifact_kind(plain));
  EXPECT_FALSE(item_table.is_special_kind(plain));
}

// The classes of random items: 0 any kind, 1-19 an equip kind + 1, 20-46 the monster treasure
// classes.
std::vector<int> all_classes() {
  std::vector<int> out;
  // 47 is one past the last class, so a number that names no class is drawn as well.
  for (int c = 0; c <= 47; ++c) out.push_back(c);
  return out;
}

// Draws give kinds with a chance at the level; a kind without one comes only from a class none of
// whose kinds has a chance there (its first kind, every time).
TEST_F(ItemTableTest, RandomItemsAreKindsWithAChance) {
  // A fixed seed makes the draws, and so any failure, repeat from run to run.
  plat::crt_srand(12345);
  for (int level = 1; level <= 6; ++level)
    for (int item_class : all_classes()) {
      std::set<int> ids;
      bool without_chance = false;
      for (int draw = 0; draw < 60; ++draw) {
        Item item;
        ASSERT_EQ(item_table.generate_item(level, item_class, &item), &item);
        ASSERT_GE(item.id, 1);
        ASSERT_LT(item.id, ItemTable::kItems);
        // Artifacts do not come from the weighted draw and obey none of the checks below, so they
        // are left out before the id is recorded.
        if (item_class == 0 && level == 6 && item.id >= 500 && item.id < 529) continue;  // an artifact
        ids.insert(item.id);
        const ItemDescription& k = item_table.items[item.id];
        without_chance = without_chance || k.chances[level - 1] == 0;
        // Only kinds with an identify difficulty of 0 come out already identified.
        EXPECT_EQ((item.flags & ITEM_IDENTIFIED) != 0, k.identify_difficulty == 0) << item.id;
        if (k.equip_kind == EQUIP_KIND_POTION && item.id != 220) {
          // For potions this field holds the power, not an enchantment number. It grows with the
          // level: at level 3 it lies between 6 and 24.
          EXPECT_GE(item.standard_enchantment, 2 * level);
          EXPECT_LE(item.standard_enchantment, 8 * level);
        } else if (item.standard_enchantment) {
          // The nine columns run from armour (3) to amulet (11), so a ring, kind 10, reads column
          // 7. A negative column would mean that a weapon got a standard enchantment.
          const int column = k.equip_kind - EQUIP_KIND_ARMOR;
          ASSERT_GE(column, 0);
          ASSERT_LT(column, 9);
          EXPECT_GT(item_table.standard[item.standard_enchantment - 1].chances[column], 0);
          EXPECT_GE(item.enchantment_strength, 1);
        }
        if (item.special_enchantment) {
          const SpecialEnchantment& e = item_table.special[item.special_enchantment - 1];
          EXPECT_GT(e.chances[k.equip_kind], 0) << item.id;
          // Special enchantments do not appear on items of levels 1 and 2.
          EXPECT_GE(level, 3);
        }
      }
      if (item_class == 0) {
        EXPECT_FALSE(without_chance) << level;
      }
      if (without_chance) {
        EXPECT_EQ(ids.size(), 1u) << level << " class " << item_class;
      }
    }
}

TEST_F(ItemTableTest, ClassesSelectTheirKinds) {
  plat::crt_srand(7);
  struct Case {
    int item_class;
    int id;  // the one demo kind of the class
  };
  // Classes up to 19 follow from the equip kind: 17 is kind 16 plus 1, a book, here id 400. Class
  // 20 covers more than one demo kind, so for it the test only asks that id 1 is among the draws.
  const Case cases[] = {{24, 2}, {27, 5}, {29, 8}, {30, 7}, {33, 22}, {34, 30}, {35, 40}, {38, 55}, {40, 70},
                        {42, 135}, {43, 300}, {46, 190}, {17, 400}, {20, 1}};
  for (const Case& c : cases) {
    std::set<int> ids;
    for (int draw = 0; draw < 40; ++draw) {
      Item item;
      ids.insert(item_table.generate_item(1, c.item_class, &item)->id);
    }
    EXPECT_TRUE(ids.count(c.id)) << c.item_class;
    if (c.item_class != 20) {
      EXPECT_EQ(ids.size(), 1u) << c.item_class;
    }
  }
  // No candidate at all: id 1.
  Item none;
  EXPECT_EQ(item_table.generate_item(3, 99, &none)->id, 1);
  // Without a record the item is a new block of the memory manager.
  const int blocks = memory_manager.block_count();
  // The caller owns the block made here and has to give it back to memory_manager, as the end of
  // the test does.
  Item* made = item_table.generate_item(2, 0, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(memory_manager.block_count(), blocks + 1);
  EXPECT_GE(made->id, 1);
  memory_manager.free(made);
}

TEST_F(ItemTableTest, WandsArtifactsAndDegenerateTables) {
  plat::crt_srand(99);
  for (int draw = 0; draw < 200; ++draw) {
    Item wand;
    // Class 42 has kind 135 as its single demo kind. Its modifier is 5 and the charges add 1 to 6
    // to it, hence the range 6 to 11, with the maximum set to the same number.
    item_table.generate_item(2, 42, &wand);
    ASSERT_EQ(wand.id, 135);
    EXPECT_GE(wand.charges, 6);  // modifier 5
    EXPECT_LE(wand.charges, 11);
    EXPECT_EQ(wand.max_charges, wand.charges);
  }
  // Thirteen artifacts found: level 6 gives no more.
  for (int i = 0; i < 13; ++i) party.artifacts_found[i] = 1;
  for (int draw = 0; draw < 2000; ++draw) {
    Item item;
    item_table.generate_item(6, 0, &item);
    EXPECT_FALSE(item.id >= 500 && item.id < 529) << item.id;
  }
  // With fewer, some draws of level 6 find one, unidentified, and mark it.
  std::fill(std::begin(party.artifacts_found), std::end(party.artifacts_found), 0);
  int artifacts = 0;
  for (int draw = 0; draw < 2000; ++draw) {
    Item item;
    item_table.generate_item(6, 0, &item);
    if (item.id >= 500 && item.id < 529) {
      ++artifacts;
      EXPECT_EQ(item.flags & ITEM_IDENTIFIED, 0u);
      EXPECT_NE(party.artifacts_found[item.id - 500], 0);
    }
  }
  EXPECT_GT(artifacts, 0);
  // The party is not reset between draws, so the marks stop the artifacts at 13 however many draws
  // follow.
  EXPECT_LE(artifacts, 13);

  // Levels outside 1-6 are clamped; tables whose sums are 0 never divide by zero.
  for (ItemDescription& k : item_table.items) std::fill(std::begin(k.chances), std::end(k.chances), 0);
  // The sums are stored apart from the chances at load time, so both have to be cleared for the
  // tables to agree.
  std::fill(std::begin(item_table.level_chance_sums), std::end(item_table.level_chance_sums), 0);
  std::fill(std::begin(item_table.standard_sums), std::end(item_table.standard_sums), 0);
  for (StdEnchantment& e : item_table.standard) std::fill(std::begin(e.chances), std::end(e.chances), 0);
  for (SpecialEnchantment& e : item_table.special) std::fill(std::begin(e.chances), std::end(e.chances), 0);
  // A chance of 100 sends the draws on to the enchantment tables, where the zero sums must leave
  // both enchantments at 0.
  std::fill(std::begin(item_table.standard_chance), std::end(item_table.standard_chance), 100);
  for (int level : {0, 9, -5})
    for (int item_class : {0, 21, 40, 20}) {
      Item item;
      item_table.generate_item(level, item_class, &item);
      EXPECT_GE(item.id, 1);
      EXPECT_EQ(item.standard_enchantment, 0);
      EXPECT_EQ(item.special_enchantment, 0);
    }
  Item first;
  // With no chance left anywhere, the draw falls back to the first kind, id 1.
  EXPECT_EQ(item_table.generate_item(0, 0, &first)->id, 1);
}

TEST_F(ItemTableTest, ItemRowsStayInTheTable) {
  const std::vector<std::string> header = {"h", "0\tempty"};
  auto rows = header;
  rows.push_back("7\tp7\tSeven\t10\tweapon\tsword\t2D5\t1");
  // The id cell is 0, yet the row fills kind 8, the one after the 7 of the row before.
  rows.push_back("0\tp8\tEight\t10\tarmor\tplate\ts");
  rows.push_back("9\tp9\tNine\t10\tgem\tmisc\t\t4");  // an empty dice cell ends the row
  rows.push_back("800\tbad");
  rows.push_back("10\tp10");
  item_table.load_items(text_of(rows));
  EXPECT_STREQ(item_table.items[7].picture, "p7");
  EXPECT_EQ(item_table.items[7].dice_count, 2);
  EXPECT_EQ(item_table.items[7].dice_sides, 5);
  EXPECT_STREQ(item_table.items[8].name, "Eight");
  EXPECT_EQ(item_table.items[8].dice_count, 0);  // "s..." gives no dice
  // The 4 stands after the empty dice cell and is not read, so the modifier stays 0.
  EXPECT_EQ(item_table.items[9].modifier, 0);
  EXPECT_EQ(item_table.items[10].picture, nullptr);
  EXPECT_NE(error_log().find("items.txt: item id 800 outside 1-799"), std::string::npos) << error_log();

  std::vector<std::string> random = {"h", "h", "h", "h", "3\tx\t1\t2\t3\t4\t5\t6", "618\tx\t9"};
  item_table.load_random_chances(text_of(random));
  EXPECT_EQ(item_table.items[3].chances[5], 6);
  // Only the 1 from kind 3 counts: the sums start anew with each load, and the 9 in the refused
  // row 618 is not added.
  EXPECT_EQ(item_table.level_chance_sums[0], 1);
  // This was 75 after the demo load. The short text has no rows for the enchantment chances, so a
  // reload leaves 0 and not the old number.
  EXPECT_EQ(item_table.standard_chance[5], 0);
  EXPECT_NE(error_log().find("rnditems.txt: item id 618 outside 1-617"), std::string::npos) << error_log();
}

// ---- houses ----

TEST_F(ItemTableTest, DemoHousesAndShortLines) {
  // House numbers start at 1 and the array at 0, so house 1 is houses[0].
  EXPECT_EQ(houses[0].type, 1);
  EXPECT_EQ(or_empty(houses[0].name), cp("Оружейная лавка"));
  EXPECT_EQ(or_empty(houses[20].name), cp("Таверна \"Сытый гусь\""));
  EXPECT_EQ(houses[20].type, 21);
  EXPECT_EQ(houses[26].type, 27);
  EXPECT_FLOAT_EQ(houses[0].val, 1.5f);
  EXPECT_EQ(houses[0].open_hour, 8);
  EXPECT_EQ(houses[0].close_hour, 18);
  EXPECT_EQ(houses[4].name, nullptr);
  // The shops keep to their kinds' id ranges and restock daily.
  EXPECT_EQ(houses[15 - 1].type, 2);
  EXPECT_EQ(houses[29 - 1].type, 3);
  EXPECT_EQ(houses[42 - 1].type, 4);
  EXPECT_EQ(houses[0].c, 1);
  EXPECT_EQ(houses[20].c, 0);
  // A known value, so that the empty type cell of the second load can be seen to leave it alone.
  houses[1].type = 2;

  // A second load: a shorter line leaves the fields it lacks as they were (texts cleared with the
  // old buffer), an empty cell keeps its field.
  load_houses(text_of({"h", "h", "1\t1\tmagic\t-\t9\tNew name", "2\t2\t\t-\t\tSecond"}));
  EXPECT_EQ(houses[0].type, 3);
  EXPECT_EQ(houses[0].picture, 9);
  EXPECT_STREQ(houses[0].name, "New name");
  EXPECT_EQ(houses[0].open_hour, 8);
  EXPECT_EQ(houses[0].owner_name, nullptr);
  EXPECT_EQ(houses[1].type, 2);  // empty: kept
  EXPECT_STREQ(houses[1].name, "Second");
  struct Type {
    const char* cell;
    int code;
  };
  // Case does not matter and text after the known word is ignored, as in "Weapon Shop". A word cut
  // too short, such as "we", an unknown one and an empty cell all give 0.
  const Type types[] = {{"Weapon Shop", 1}, {"ELEMENTAL", 14}, {"Self", 15}, {"Town Hall", 17}, {"Training", 30},
                        {"Boats", 28},     {"Stables", 27},   {"Home", 0},   {"we", 0},         {"", 0}};
  for (const Type& t : types) EXPECT_EQ(house_type_of(t.cell), t.code) << t.cell;
  // The fixture's own TearDown names only item_table, so the text loaded for the houses in this
  // test is released here.
  release_houses();
}

}  // namespace
