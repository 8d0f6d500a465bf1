// Writers of the game text tables of the events archive ("global.txt", "spells.txt", "items.txt"
// and the others): each writes its table as the game reads it (cp1251, CR LF line ends, tabs
// between cells, the table's header lines) from a UTF-8 source under tools/datagen/tables/ or,
// for the matrices, from a rule. Also the pictures of the demo item kinds for the icons archive.
//
// The demo set: all 677 game texts, 99 spells in nine schools, both potion tables, the history,
// map rows for the demo maps ("d01" and "out01" with skeletons as their first monster kind, the
// others "0"), hostility, the description texts, the 24
// standard and 72 special enchantments, a few houses, and a small item set with chances at every
// treasure level. "monsters.txt" holds the demo monsters (datagen/monsters.h); "placemon.txt" its
// header only.
#pragma once
#include <string>
#include <vector>

#include "datagen/texture.h"

namespace datagen {

// One table: its entry name in the events archive and its bytes (cp1251).
struct TextTable {
  std::string name;
  std::string bytes;
};

// UTF-8 text as cp1251 (a character without a code throws std::runtime_error).
std::string cp1251_text(const std::string& utf8);

// The cells of one row (UTF-8); the writers convert them.
using TableCells = std::vector<std::string>;

// A table's bytes: header lines (as given) then rows of cells joined by tabs, each line ended by
// CR LF, converted to cp1251 (a character without a code throws std::runtime_error). A cell that
// begins with a double quote is put in quotes, so that the game's quote rule gives it back whole.
std::string table_bytes(const std::vector<std::string>& header_lines, const std::vector<TableCells>& rows);

// The rows of a UTF-8 source of tools/datagen/tables/ (lines starting with "#" and empty lines
// skipped, cells at tabs); throws std::runtime_error for an unknown name.
std::vector<TableCells> table_source(const std::string& name);

// Each table of the demo set.
std::string global_text_table();
std::string spells_table();
std::string potion_table(bool autonotes);  // "potion.txt", "potnotes.txt"
std::string history_table();
std::string map_stats_table();
std::string hostility_table();
std::string monsters_table();
std::string placed_monsters_table();
std::string skill_descriptions_table();
std::string stat_descriptions_table();
std::string class_descriptions_table();
std::string standard_enchantments_table();
std::string special_enchantments_table();
std::string items_table();
std::string random_items_table();
std::string houses_table();

// Every game text table of the demo set, by entry name.
std::vector<TextTable> make_game_text_tables();

// The game text of an entry of the demo "global.txt", UTF-8.
std::string demo_game_text(int index);

// One demo item kind as its source gives it.
struct DemoItem {
  int id = 0;
  std::string picture;
  std::string equip;     // the equip kind word
  std::string material;  // "" normal, "artifact", "relic", "special"
  int identify_difficulty = 0;
  int chances[6] = {};
};
std::vector<DemoItem> demo_items();

// The item kinds' pictures: 8-bit textures with index 0 transparent, of sizes spanning one to
// four inventory cells in each direction.
std::vector<NamedTexture> make_item_pictures();

}  // namespace datagen
