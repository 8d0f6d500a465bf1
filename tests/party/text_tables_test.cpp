// The game text tables: the common cell rules, the game texts with their name tables and format
// checks, spells, history, maps, hostility, the monster table's cells and the description texts.
#include <cstring>
#include <string>
#include <vector>

#include "datagen/description_lists.h"
#include "datagen/monsters.h"
#include "engine/display/PixelFormat.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/tables_fixture.h"

namespace {

using tables_test::cp;
using tables_test::or_empty;
using tables_test::text_of;

// ---- cells and lines ----

TEST(TextTableCells, StripQuotes) {
  struct Case {
    const char* cell;
    const char* kept;
  };
  // A leading quote decides the result: the first and the last character are dropped together, so
  // a quoted abc gives abc, while a lone quote, or a quote followed by one letter, gives an empty
  // string. A cell without a leading quote comes back as it was.
  const Case cases[] = {{"\"abc\"", "abc"}, {"abc", "abc"}, {"\"\"", ""}, {"\"", ""}, {"\"a", ""}, {"", ""}};
  for (const Case& c : cases) {
    // strip_quotes takes a writable cell, so each literal is copied first. The copy has to live
    // until the comparison is done, because the result may point into it.
    std::string copy = c.cell;
    EXPECT_STREQ(strip_quotes(copy.data()), c.kept) << c.cell;
  }
  // A missing cell stays null, which lets a caller pass on what a short row gave it without a
  // check of its own.
  EXPECT_EQ(strip_quotes(nullptr), nullptr);
}

TEST(TextTableCells, NumbersAndWords) {
  // Leading blanks are skipped and reading stops at the first character that is no digit, so
  // trailing letters do no harm. Text without a leading number, and a null cell, both read as 0.
  EXPECT_EQ(table_number("  42abc"), 42);
  EXPECT_EQ(table_number("-7"), -7);
  EXPECT_EQ(table_number("abc"), 0);
  EXPECT_EQ(table_number(nullptr), 0);
  // A number too large for 32 bits stops at the upper limit, 2147483647, and does not wrap round.
  EXPECT_EQ(table_number("99999999999"), INT32_MAX);
  EXPECT_TRUE(same_word("Weapon", "wEAPON"));
  // same_word compares whole words without regard to case, so a longer word that merely begins the
  // same is no match. starts_with_word below accepts a longer text, but not one shorter than the
  // prefix.
  EXPECT_FALSE(same_word("weapon", "weapon2"));
  EXPECT_TRUE(starts_with_word("Shield", "sh"));
  EXPECT_FALSE(starts_with_word("s", "sh"));
}

TEST(TextTableCells, LinesSplitAtCarriageReturnsAndCellsStopAtAnEmptyOne) {
  // The four lines are h, then a, b, an empty cell and c, then an empty cell and x, then last. The
  // line feed after each carriage return is not part of the next line, and the final line counts
  // although nothing ends it.
  std::string text = "h\r\na\tb\t\tc\r\n\tx\r\nlast";
  TableLines lines(text.data(), int32_t(text.size()));
  EXPECT_STREQ(lines.next(), "h");
  TableRow row(lines.next());
  EXPECT_EQ(row.count(), 2);  // the empty third cell ends the row
  EXPECT_STREQ(row.raw(1), "b");
  EXPECT_EQ(row.raw(2), nullptr);
  EXPECT_EQ(TableRow(lines.next()).count(), 0);  // an empty first cell
  EXPECT_STREQ(lines.next(), "last");
  // Asking twice shows that the end is stable: once the text is used up, further calls keep
  // returning null.
  EXPECT_EQ(lines.next(), nullptr);
  EXPECT_EQ(lines.next(), nullptr);
  // Empty cells kept when asked (the houses table).
  char line[] = "a\t\tb";
  char* cells[4];
  // With the last argument true the empty middle cell is counted, giving a, an empty string and b.
  // The 4 is the room in the array, which the three cells do not fill.
  EXPECT_EQ(split_cells(line, cells, 4, true), 3);
  EXPECT_STREQ(cells[1], "");
}

class TextTablesTest : public tables_test::TablesTest {};

// ---- game texts ----

TEST_F(TextTablesTest, DemoGameTextsAndTheirNameTables) {
  load_global_text(tables_test::bytes_of(datagen::global_text_table()));
  for (int i = 0; i < kGlobalTextCount; ++i) {
    // The check must stop the test on null, because the comparison at the end of the loop reads
    // the entry as a string.
    ASSERT_NE(global_text[i], nullptr) << i;
    std::string expected = cp(datagen::demo_game_text(i));
    // A checked format entry loses the "l" of its "%lu".
    for (size_t f = 0; f < kGameTextFormatCount; ++f) {
      if (kGameTextFormats[f].index != i) continue;
      // Erasing one character after the percent sign turns %lu into %u, so the search no longer
      // finds that place and the loop ends once every occurrence has been changed.
      for (size_t at; (at = expected.find("%lu")) != std::string::npos;) expected.erase(at + 1, 1);
    }
    EXPECT_EQ(global_text[i], expected) << i;
  }
  struct Name {
    const char* got;
    const char* word;
  };
  const Name names[] = {
      {class_names[0], "Рыцарь"},           {class_names[10], "Мастер"},         {class_names[35], "Лич"},
      {condition_names[3], "Страх"},        {condition_names[18], "Здоров"},     {skill_names[8], "Щит"},
      {skill_names[16], "Магия духа"},      {skill_names[37], "Нет"},            {party_buff_names[0], "Защита от воздуха"},
      {party_buff_names[19], "Око чародея"}, {player_buff_names[1], "Благословение"},
      {player_buff_names[23], "Подводное дыхание"}, {month_names[0], "Январь"}, {month_names[11], "Декабрь"},
      {weekday_names[0], "Понедельник"},    {weekday_names[6], "Воскресенье"},   {magic_school_names[0], "Огонь"},
      {magic_school_names[8], "Тьма"},      {stat_names[4], "Меткость"},         {stat_names[6], "Удача"},
      {moon_phase_names[4], "Полнолуние"},  {am_pm_suffixes[1], "дня"},          {item_skill_names[0], "Дубина"},
      {item_skill_names[13], "Разное"},     {npc_profession_names[0], "Нет"},    {npc_profession_names[58], "Охотник"},
  };
  // The name tables point to cp1251 text, so the UTF-8 words are converted before they are
  // compared. A name left null shows up as (null) in the failure message instead of crashing the
  // test.
  for (const Name& n : names) EXPECT_EQ(or_empty(n.got), cp(n.word)) << n.word;
  EXPECT_STREQ(game_text(677), "");
  EXPECT_STREQ(shell_game_text(63), global_text[63]);
  // A table with nothing but two blank lines has no rows after its header. Loading it must clear
  // the entries of the demo table, not leave them in place.
  load_global_text(text_of({"", ""}));
  EXPECT_EQ(global_text[0], nullptr);
}

TEST_F(TextTablesTest, GameTextRowsAndFormats) {
  load_global_text(text_of({"header", "header", "0\tzero", "\tone", "2\t\"quoted\"", "3\t\"", "4\t\"\"\"inner\"\"\"",
                            "5 no tab"}));
  EXPECT_STREQ(global_text[0], "zero");
  EXPECT_EQ(global_text[1], nullptr);  // an empty first cell ends the row
  EXPECT_STREQ(global_text[2], "quoted");
  EXPECT_STREQ(global_text[3], "");
  // Just the outer pair of quotes is removed: three quotes on each side become two.
  EXPECT_STREQ(global_text[4], "\"\"inner\"\"");
  EXPECT_EQ(global_text[5], nullptr);
  EXPECT_EQ(global_text[6], nullptr);  // a short file leaves the rest empty

  // Entries used as formats: an "l" before an integer conversion is dropped; a mismatch is logged
  // and the entry prints as it stands.
  std::vector<std::string> lines = {"h", "h"};
  for (int i = 0; i < kGlobalTextCount; ++i) lines.push_back(std::to_string(i) + "\tt");
  // The 2 steps over the two header lines, so the replaced line is the row of entry 654 itself.
  lines[2 + 654] = "654\tJar of %s";
  lines[2 + 655] = "655\tJar %lu of %s";
  load_global_text(text_of(lines));
  EXPECT_STREQ(global_text[654], "Jar of %s");
  // Doubling each percent sign makes the entry harmless as a format: printing it gives back "Jar
  // %lu of %s" and reads no arguments. Entry 654 above fits its expected arguments and keeps its
  // single percent sign.
  EXPECT_STREQ(global_text[655], "Jar %%lu of %%s");
  EXPECT_NE(error_log().find("text 655"), std::string::npos) << error_log();
  EXPECT_EQ(error_log().find("text 654"), std::string::npos);
  // The texts are global and outlive the test, so an empty table is loaded at the end to drop
  // these made-up entries.
  load_global_text(text_of({}));
}

// ---- spells ----

TEST_F(TextTablesTest, DemoSpellsAndTheirSchools) {
  load_spells_table(tables_test::bytes_of(datagen::spells_table()));
  EXPECT_EQ(or_empty(spell_descriptions[1].name), cp("Свет факела"));
  EXPECT_EQ(or_empty(spell_descriptions[99].name), cp("Душегуб"));
  EXPECT_EQ(spell_descriptions[0].name, nullptr);
  // Spells come in nine groups of eleven. Spell 45 gives (45 - 1) / 11 = 4 and so kind 6; the list
  // jumps from 3 to 6 because 4 and 5 are the physical and magic damage kinds, which no group
  // uses.
  const int schools[9] = {0, 1, 2, 3, 6, 7, 8, 9, 10};
  for (int id = 1; id <= 99; ++id) {
    EXPECT_EQ(get_spell_damage_kind(id), schools[(id - 1) / 11]) << id;
    EXPECT_NE(spell_descriptions[id].mastery_texts[3], nullptr) << id;
  }
  // Each letter sets a bit of its own and the bits are combined, so the two letters here give 10.
  EXPECT_EQ(spell_descriptions[97].letter_flags, 2 | 8);  // "ex"
  EXPECT_EQ(spell_descriptions[5].letter_flags, 1);       // "m"
  // Ids outside the table give 0, which is also the kind of the first eleven spells, so a caller
  // cannot tell a bad id from a fire spell by the result.
  EXPECT_EQ(get_spell_damage_kind(-1), 0);
  EXPECT_EQ(get_spell_damage_kind(100), 0);
  EXPECT_EQ(spell_school_colour(1), rgb_to_pixel16(255, 85, 0));
  EXPECT_EQ(spell_school_colour(99), rgb_to_pixel16(192, 192, 240));
  // The rgb form is a plain 24-bit value, while spell_school_colour returns a 16-bit pixel. That
  // is why the pixel checks go through rgb_to_pixel16 and this one does not.
  EXPECT_EQ(spell_school_rgb(12), 0x96D4FFu);
  EXPECT_EQ(spell_school_colour(0), 0);
  EXPECT_EQ(spell_school_colour(100), 0);
}

TEST_F(TextTablesTest, SchoolWords) {
  std::vector<std::string> lines = {"h", "h"};
  const char* words[] = {"Fire", "magic", "SPIRIT", "sorcery", "dark", "", "light", "body", "mind", "earth", "water"};
  // The school word is the fourth cell and the short name the fifth, so a row with an empty school
  // never reaches its short name.
  for (int i = 0; i < 11; ++i) lines.push_back(std::to_string(i + 1) + "\t1\tname\t" + words[i] + "\tn");
  load_spells_table(text_of(lines));
  // These are the numbers stored for the words above, found without regard to case. The empty word
  // leaves 0, the same value that Fire gives.
  const int expected[11] = {0, 5, 6, 4, 10, 0, 9, 8, 7, 3, 2};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(spell_descriptions[i + 1].school, expected[i]) << words[i];
  EXPECT_EQ(spell_descriptions[6].short_name, nullptr);  // the empty school cell ended that row
}

// ---- history, hostility, descriptions ----

TEST_F(TextTablesTest, DemoHistoryHostilityAndDescriptions) {
  load_history_texts(tables_test::bytes_of(datagen::history_table()));
  EXPECT_EQ(history_texts[0].text, nullptr);
  EXPECT_EQ(or_empty(history_texts[29].title), cp("Страница 29"));
  EXPECT_EQ(history_texts[7].time, 2);

  load_hostility_table(tables_test::bytes_of(datagen::hostility_table()));
  EXPECT_EQ(monster_hostility[0][5], 4);  // the party, to class 5
  EXPECT_EQ(monster_hostility[5][0], 4);
  EXPECT_EQ(monster_hostility[3][2], 1);  // column 4, row 2: (2 + 3) % 5 == 0
  EXPECT_EQ(monster_hostility[7][7], 0);

  load_description_texts(tables_test::bytes_of(datagen::skill_descriptions_table()),
                         tables_test::bytes_of(datagen::stat_descriptions_table()),
                         tables_test::bytes_of(datagen::class_descriptions_table()));
  EXPECT_EQ(or_empty(skill_descriptions.description[0]), cp("Владение посохом."));
  EXPECT_NE(skill_descriptions.mastery[3][36], nullptr);
  EXPECT_EQ(or_empty(stat_descriptions[25]), cp("Очки навыков тратятся на обучение."));
  EXPECT_EQ(or_empty(class_descriptions[35]), cp("Лич: описание класса."));
  release_text_tables();
  // Releasing has to reset the pointers as well as the text they lead to, otherwise a later reader
  // would follow a stale one.
  EXPECT_EQ(skill_descriptions.description[0], nullptr);
}

TEST_F(TextTablesTest, HostilityIsStoredColumnFirst) {
  // Row 1 gives 9 in column 2 and 5 in column 90 (ignored, past the 89th).
  std::string row1 = "one\t0\t9";
  // Cell c of a row goes to first index c - 1, since cell 0 holds the row's name. Cell 89
  // therefore fills [88][1], the last one checked, and cell 90 has no place.
  for (int c = 3; c <= 90; ++c) row1 += "\t5";
  load_hostility_table(text_of({"h", "party\t1\t2", row1}));
  EXPECT_EQ(monster_hostility[0][0], 1);
  EXPECT_EQ(monster_hostility[1][0], 2);
  EXPECT_EQ(monster_hostility[1][1], 9);
  EXPECT_EQ(monster_hostility[88][1], 5);
  // The party row stops after two values, and the cells it does not give stay 0.
  EXPECT_EQ(monster_hostility[2][0], 0);
}

// ---- maps ----

TEST_F(TextTablesTest, MapRows) {
  auto row = [](const std::string& file, const std::string& group, const std::string& environment) {
    std::string r = "1\tName\t" + file;
    // Cells 3 to 15 hold their own column number, so a value checked below also names the column
    // it came from: treasure_level 11 is read from column 11. The later 18, 22, 26 and 28 follow
    // the same scheme.
    for (int c = 3; c <= 15; ++c) r += "\t" + std::to_string(c);
    r += "\tgob\t-\t18\t" + group + "\tb\t-\t22\t2-5\tc\t-\t26\t 4-7\t28\t" + environment;
    return r;
  };
  // Three header lines come first. The full rows all carry the id 1 yet land in maps 1, 2 and 4,
  // so the position in the file decides the slot, and the lone "3" still uses up slot 3.
  map_stats.load(text_of({"h", "h", "h", row("d01.blv", "3", "PLAINS"), row("out01.odm", "2-5", "PLAIN"), "3",
                          row("d01.blv", "1", "CAVE")}));
  // The count is the fixed size of the table, not the number of rows read, so a loop over it meets
  // slots that were never filled.
  EXPECT_EQ(map_stats.count, MapStats::kRows);
  const MapInfo& m = map_stats.maps[1];
  EXPECT_STREQ(m.file_name, "d01.blv");
  EXPECT_EQ(m.reset_count, 3);
  EXPECT_EQ(m.first_visit_day, 4);
  EXPECT_EQ(m.perception_difficulty, 5);
  EXPECT_EQ(m.refill_days, 6);
  EXPECT_EQ(m.alert_days, 7);
  EXPECT_EQ(m.steal_permission, 8);
  EXPECT_EQ(m.lock_difficulty, 9);
  EXPECT_EQ(m.treasure_level, 11);
  EXPECT_EQ(m.monster_chances[2], 15);
  EXPECT_STREQ(m.monster_pictures[0], "gob");
  EXPECT_EQ(m.monster_difficulties[1], 22);
  EXPECT_EQ(m.group_minimum[0], 1);  // a group cell without a dash: 1 and 1
  EXPECT_EQ(m.group_maximum[0], 1);
  // The blank before "4-7" is skipped, and the dash separates minimum from maximum.
  EXPECT_EQ(m.group_minimum[2], 4);
  EXPECT_EQ(m.group_maximum[2], 7);
  EXPECT_EQ(m.music_track, 28);
  EXPECT_EQ(m.sound_environment, 26);  // PLAINS is no keyword
  EXPECT_EQ(map_stats.maps[2].sound_environment, 19);
  EXPECT_EQ(map_stats.maps[2].group_minimum[0], 2);
  EXPECT_EQ(map_stats.maps[2].group_maximum[0], 5);
  EXPECT_EQ(map_stats.maps[4].sound_environment, 8);
  EXPECT_EQ(map_stats.find_by_file_name("D01.BLV"), 1);  // the first of two
  EXPECT_EQ(map_stats.find_by_file_name("out01.odm"), 2);
  // Slot 0 stands for no such map. The search also has to get past slot 3, whose file name is null
  // because its row had a single cell.
  EXPECT_EQ(map_stats.find_by_file_name("d02.blv"), 0);
  EXPECT_EQ(map_stats.find_by_file_name(nullptr), 0);
  EXPECT_EQ(map_stats.maps[3].file_name, nullptr);

  map_stats.load(tables_test::bytes_of(datagen::map_stats_table()));
  EXPECT_EQ(map_stats.find_by_file_name("d01.blv"), 1);
  EXPECT_EQ(map_stats.find_by_file_name("out01.odm"), 2);
  EXPECT_EQ(or_empty(map_stats.maps[1].monster_pictures[0]), "Skeleton");
}

// ---- monsters ----

class MonsterTableTest : public TextTablesTest {
 protected:
  // The races go in after the base set-up, which makes the memory manager ready. Monster rows need
  // them when they are read, because a summon cell names a race that is looked up in this list.
  void SetUp() override {
    TextTablesTest::SetUp();
    const datagen::Bytes races = datagen::monster_race_list_image(datagen::demo_monster_races());
    ASSERT_TRUE(monster_races.load_bin(races.data(), races.size()));
  }
  void TearDown() override {
    monster_races.release();
    TextTablesTest::TearDown();
  }

  // A monster row with the given cells (column -> text); the others are "0".
  static std::string row(int id, std::vector<std::pair<int, std::string>> cells) {
    // A row has 39 cells, 0 to 38. The unused ones hold "0" and not an empty string, because an
    // empty cell would end the row and hide all the cells after it.
    std::vector<std::string> c(39, "0");
    c[0] = std::to_string(id);
    c[1] = "Name";
    c[2] = "pic";
    for (auto& [column, text] : cells) c[size_t(column)] = text;
    std::string out;
    for (size_t i = 0; i < c.size(); ++i) out += (i ? "\t" : "") + c[i];
    return out;
  }
};

TEST_F(MonsterTableTest, CellsOfAMonsterRow) {
  monster_stats.load(text_of(
      {"h", "h", "h", "h",
       row(1, {{3, "12"},
               {4, "\"1,300\""},
               {6, "2,500"},
               {7, "50D10"},
               {8, "1"},
               {9, "no"},
               {10, "Short"},
               {11, "Wimp"},
               {15, "kpW3"},
               {16, "Age x2"},
               {17, "Mind"},
               {18, "3d6+2"},
               {19, "ARROWF"},
               {21, "magic"},
               {22, "4"},
               {25, "Fire Bolt, E, 5"},
               {27, "Shield M 3"},
               {28, "Imm"},
               {30, "25"},
               {38, "summon ground Goblin A"}}),
       row(2, {{7, "5%L1Ring"}, {9, "yes"}, {10, "large"}, {11, "suicidal"}, {16, "poison2"}, {38, "shot x3"}}),
       row(3, {{7, "3"}, {10, "stone"}, {25, "Ice"}, {38, "explode 2d6+3 fire"}, {27, "Dispel Magic G 10"}})}));
  // The count is one more than the highest id, here 3 + 1, because slot 0 is counted too.
  ASSERT_EQ(monster_stats.count, 4);
  const MonsterInfo& a = monster_stats.infos[1];
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.name_slot, 0u);
  EXPECT_STREQ(monster_stats.name(1), "Name");
  EXPECT_EQ(a.level, 12);
  // The cell is written with quotes and a thousands comma; both must go before the number is read,
  // or it would not come out as 1300.
  EXPECT_EQ(a.hit_points, 1300);
  EXPECT_EQ(a.experience, 2500);
  // A dice cell without a percent sign means a certain find, so "50D10" gives chance 100 with 50
  // dice of 10 sides. In the second row "5%L1Ring" gives chance 5, no dice, item level 1 and the
  // class of rings.
  EXPECT_EQ(a.treasure_chance, 100);
  EXPECT_EQ(a.gold_dice_count, 50);
  EXPECT_EQ(a.gold_dice_sides, 10);
  EXPECT_EQ(a.treasure_item_level, 0);
  EXPECT_EQ(a.flags, 1);
  EXPECT_EQ(a.flies, 0);
  EXPECT_EQ(a.movement, 0);
  EXPECT_EQ(a.ai_type, 1);
  // Each of the three letters adds a bit, in either case, and the digit at the end becomes the
  // number of targets.
  EXPECT_EQ(a.preferred_targets, 0x1u | 0x2u | 0x2000u);
  EXPECT_EQ(a.preferred_target_count, 3);
  EXPECT_EQ(a.special_attack, 21);
  // The strength is the number after the x. In the second row "poison2" has no x, so its digit
  // belongs to the attack's name and the strength is 1.
  EXPECT_EQ(a.special_attack_strength, 2);
  EXPECT_EQ(a.attack1_damage_kind, 7);
  EXPECT_EQ(a.attack1_dice_count, 3);
  EXPECT_EQ(a.attack1_dice_sides, 6);
  EXPECT_EQ(a.attack1_dice_bonus, 2);
  EXPECT_EQ(a.attack1_missile, 2);
  EXPECT_EQ(a.attack2_damage_kind, 5);
  // A plain "4" is read as four dice of one side, a fixed damage of 4.
  EXPECT_EQ(a.attack2_dice_count, 4);
  EXPECT_EQ(a.attack2_dice_sides, 1);
  // The commas are ignored and the name may have several words: the last word is the skill level
  // and the one before it the mastery letter. E adds 0x40, M 0x80 and G 0x100, so "E, 5" is stored
  // as 0x45.
  EXPECT_EQ(a.spell1, 2);
  EXPECT_EQ(a.spell1_skill, 0x40 | 5);
  EXPECT_EQ(a.spell2, 17);
  EXPECT_EQ(a.spell2_skill, 0x80 | 3);
  // The word "Imm" is stored as resistance 200; other cells hold the number as written.
  EXPECT_EQ(a.resistances[0], 200);
  EXPECT_EQ(a.resistances[2], 25);
  EXPECT_EQ(a.special_ability, 2);
  // The race index is stored plus one, which keeps 0 free for a monster that summons no race.
  EXPECT_EQ(a.special_kind, 1);  // "Goblin A" is race 0
  EXPECT_EQ(a.special_values[0], 1);
  EXPECT_EQ(a.special_values[1], 1);

  const MonsterInfo& b = monster_stats.infos[2];
  EXPECT_EQ(b.treasure_chance, 5);
  EXPECT_EQ(b.gold_dice_count, 0);
  EXPECT_EQ(b.treasure_item_level, 1);
  EXPECT_EQ(b.treasure_item_class, 40);
  EXPECT_NE(b.flies, 0);
  EXPECT_EQ(b.movement, 2);
  EXPECT_EQ(b.ai_type, 0);
  EXPECT_EQ(b.special_attack, 7);
  EXPECT_EQ(b.special_attack_strength, 1);
  EXPECT_EQ(b.special_ability, 1);
  EXPECT_EQ(b.special_values[2], 3);

  const MonsterInfo& c = monster_stats.infos[3];
  EXPECT_EQ(c.treasure_chance, 0);
  // A treasure cell with neither a percent sign nor a D leaves the chance at 0, though its number
  // still lands in the dice count.
  EXPECT_EQ(c.gold_dice_count, 3);
  EXPECT_EQ(c.movement, 5);
  EXPECT_EQ(c.spell1, 0);  // fewer than three words
  EXPECT_EQ(c.spell1_skill, 0);
  EXPECT_EQ(c.spell2, 80);
  EXPECT_EQ(c.spell2_skill, 0x100 | 10);
  EXPECT_EQ(c.special_ability, 3);
  EXPECT_EQ(c.special_values[0], 2);
  EXPECT_EQ(c.special_values[1], 6);
  EXPECT_EQ(c.special_values[2], 3);
  // For an exploding monster this field holds the damage kind, and fire is kind 0, so the zero
  // here is a real value.
  EXPECT_EQ(c.special_kind, 0);
  // None of the three rows may raise a message box. That includes the cell "Ice", which is too
  // short to be a spell and is passed over silently.
  EXPECT_TRUE(boxes.empty());

  // The search compares the third cell, not the displayed name, without regard to case. All three
  // rows hold "pic", so the first one wins.
  EXPECT_EQ(monster_stats.find_by_name("PIC"), 1);
  EXPECT_EQ(monster_stats.find_by_name("other"), -1);
  EXPECT_EQ(monster_stats.find_by_name(nullptr), -1);
  EXPECT_STREQ(monster_stats.name(400), "");
}

TEST_F(MonsterTableTest, UnknownSpellsAndRacesAreReported) {
  monster_stats.load(text_of({"h", "h", "h", "h",
                              row(1, {{25, "Frobnicate M 3"}, {38, "summon air Dragon C"}}),
                              row(2, {{38, "summon sideways Goblin A"}})}));
  // Two boxes come from three odd cells: the unknown spell and the unknown race are reported,
  // while the unknown word "sideways" is not. The count must hold before the boxes are indexed
  // below.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Fatal Exception");
  // A search from the end that may start no later than position 0 succeeds only at the beginning,
  // so this checks how the message starts and leaves its tail free.
  EXPECT_EQ(boxes[0].text.rfind("Unknown monster spell Frobnicate", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[1].text.rfind("Can't create random monster: 'Dragon C' See MapStats!", 0), 0u) << boxes[1].text;
  EXPECT_EQ(monster_stats.infos[1].spell1, 0);
  // The skill is stored even though the spell's name was not found; the spell number 0 is what
  // marks the slot as empty.
  EXPECT_EQ(monster_stats.infos[1].spell1_skill, 0x80 | 3);
  EXPECT_EQ(monster_stats.infos[1].special_ability, 0);
  EXPECT_EQ(monster_stats.infos[1].special_kind, 0);
  EXPECT_EQ(monster_stats.infos[2].special_ability, 0);
}

TEST_F(MonsterTableTest, RowIdsChooseTheRowsAndStayInTheTable) {
  // Ids jump, a row without an id follows the one before, an empty line is skipped.
  monster_stats.load(text_of({"h", "h", "h", "h", row(5, {}), row(0, {{3, "7"}}), "", row(264, {})}));
  EXPECT_EQ(monster_stats.infos[5].id, 5);
  // The row with id 0 came straight after id 5, so it was stored as 6.
  EXPECT_EQ(monster_stats.infos[6].level, 7);
  EXPECT_EQ(monster_stats.infos[264].id, 264);
  EXPECT_EQ(monster_stats.count, 265);
  EXPECT_TRUE(error_log().empty());

  monster_stats.load(text_of({"h", "h", "h", "h", row(3, {}), row(265, {}), row(4, {})}));
  // Row 3 was read before the bad id and is kept, giving 3 + 1.
  EXPECT_EQ(monster_stats.count, 4);
  EXPECT_EQ(monster_stats.infos[4].id, 0);  // the load ended at the bad id
  EXPECT_NE(error_log().find("monsters.txt: monster id 265 outside 1-264"), std::string::npos) << error_log();

  // The demo table holds the demo monsters (the last id 123), and the copy an actor of the demo
  // level carries is what the reader makes of the row; the placed monsters hold their header only.
  monster_stats.load(tables_test::bytes_of(datagen::monsters_table()));
  EXPECT_EQ(monster_stats.count, 124);
  for (const datagen::DemoMonster& m : datagen::demo_monsters()) {
    const datagen::Bytes copy = datagen::monster_info_bytes(m);
    // The comparison goes byte by byte, so the order and size of the fields at the front of
    // MonsterInfo must match the record stored in a level. Moving a field breaks this check even
    // if every named field still reads correctly.
    const uint8_t* row = reinterpret_cast<const uint8_t*>(&monster_stats.infos[m.id]);
    for (size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(row[i], copy[i]) << "monster " << m.id << " byte " << i;
  }
  EXPECT_EQ(monster_stats.infos[2].spell1, 46);
  EXPECT_EQ(monster_stats.infos[2].spell1_skill, 0x40 | 2);
  EXPECT_EQ(monster_stats.infos[3].attack1_missile, 1);
  EXPECT_EQ(monster_stats.infos[4].movement, 5);
  EXPECT_EQ(monster_stats.infos[115].hostility, 0);
  monster_stats.load_placement_names(tables_test::bytes_of(datagen::placed_monsters_table()));
  EXPECT_EQ(monster_stats.placement_names[0], nullptr);
  EXPECT_EQ(monster_stats.placement_count, 31);
  monster_stats.load_placement_names(text_of({"h", "1\tgoblins", "2\t\"orcs\""}));
  // Placement names count from 0, so the row numbered 2 is found at index 1, with its quotes
  // removed.
  EXPECT_STREQ(monster_stats.placement_names[1], "orcs");
}

TEST(MonsterCellParsers, DamageKindsDiceMissilesAndClasses) {
  struct Kind {
    const char* word;
    int kind;
  };
  const Kind kinds[] = {{nullptr, 4}, {"fire", 0}, {"Air", 1}, {"water", 2}, {"earth", 3}, {"spirit", 6},
                        {"mind", 7},  {"magic", 5}, {"light", 9}, {"dark", 10}, {"phys", 4},  {"", 4}};
  // Kind 4 is the answer for null and for an empty word as well as for "phys".
  for (const Kind& k : kinds) EXPECT_EQ(parse_damage_kind(k.word), k.kind) << (k.word ? k.word : "null");

  struct Dice {
    const char* text;
    int count, sides, bonus;
  };
  // Without a d the number is a count of one-sided dice, so "7" means exactly 7. Text with no
  // number gives no dice, but a bonus still counts: "+3" is 0 dice plus 3.
  const Dice dice[] = {{"2d6", 2, 6, 0}, {"1D20+5", 1, 20, 5}, {"7", 7, 1, 0}, {"x", 0, 1, 0}, {nullptr, 0, 1, 0}, {"+3", 0, 1, 3}};
  for (const Dice& d : dice) {
    // The three results start without a value, so parse_dice must write all of them, even for
    // null.
    uint8_t c, s, b;
    parse_dice(d.text, &c, &s, &b);
    EXPECT_EQ(c, d.count) << (d.text ? d.text : "null");
    EXPECT_EQ(s, d.sides);
    EXPECT_EQ(b, d.bonus);
  }
  EXPECT_EQ(parse_missile_kind("ARROW"), 1);
  EXPECT_EQ(parse_missile_kind("arrowf"), 2);
  EXPECT_EQ(parse_missile_kind("ENER"), 13);
  // Missile words must match in full: the longer "ENERGY" is unknown and gives 0, although "ENER"
  // is known.
  EXPECT_EQ(parse_missile_kind("ENERGY"), 0);
  EXPECT_EQ(parse_treasure_class("gauntlets"), 38);
  EXPECT_EQ(parse_treasure_class("GEM"), 46);
  EXPECT_EQ(parse_treasure_class("Sling"), 0);
}

}  // namespace
