// Fuzz target: the game text tables and the description lists. The one input goes through every
// table loader as that table's text (the game texts, spells, both potion tables, history, maps,
// hostility, monsters and placed monsters, the description texts, the enchantments, items, random
// chances and houses) and through both forms of each description list (text and image); then the
// tables' lookups, names, values and random items run over what was loaded.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/system/GameText.h"
#include "fuzz_support.h"
#include "party/DescriptionLists.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/TextTable.h"
#include "plat/process.h"
#include "plat/random.h"

namespace {

TableText copy(const uint8_t* data, size_t size) { return table_text_copy(data, size, "fuzz"); }

template <typename List>
void both_forms(List& list, const uint8_t* data, size_t size) {
  list.load_bin(data, size);
  list.load_text(reinterpret_cast<const char*>(data), size);
}

void use_tables() {
  decoration_descriptions.find_by_name("Party Start");
  decoration_descriptions.find_by_name(nullptr);
  monster_races.find_by_name("Goblin A");
  overlay_descriptions.find_row(904);
  object_descriptions.index_of(1);
  object_descriptions.pack_colours();
  map_stats.find_by_file_name("d01.blv");
  monster_stats.find_by_name("pic");
  for (int id = -1; id <= 100; id += 7) {
    get_spell_damage_kind(id);
    spell_school_colour(id);
  }
  for (int index = 0; index < kGlobalTextCount; index += 97) game_text(index);
  std::memcpy(player_slots[1]->name, "Owners", 7);
  for (int id : {-5, 0, 1, 8, 197, 222, 500, 601, 799, 800}) {
    Item item;
    item.id = id;
    item.standard_enchantment = id & 31;
    item.special_enchantment = (id * 3) & 127;
    item.owner = 1;
    item.flags = ITEM_IDENTIFIED;
    item.get_value();
    item_table.apply_fixed_enchantment(item);
    // Names are formatted through the text library, which ends the process on a malformed grammar
    // directive that the data brought.
    try {
      item.get_display_name();
    } catch (const plat::ExitRequested&) {
    }
  }
  plat::crt_srand(1);
  for (int level : {0, 1, 3, 6, 9})
    for (int item_class : {0, 1, 13, 20, 29, 42, 46, 99}) {
      Item item;
      item_table.generate_item(level, item_class, &item);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  party.init_static();
  both_forms(decoration_descriptions, data, size);
  both_forms(chest_descriptions, data, size);
  both_forms(overlay_descriptions, data, size);
  both_forms(object_descriptions, data, size);
  both_forms(monster_races, data, size);

  load_global_text(copy(data, size));
  load_spells_table(copy(data, size));
  item_table.load_potion_table(copy(data, size));
  item_table.load_potion_notes(copy(data, size));
  load_history_texts(copy(data, size));
  map_stats.load(copy(data, size));
  load_hostility_table(copy(data, size));
  monster_stats.load(copy(data, size));
  monster_stats.load_placement_names(copy(data, size));
  load_description_texts(copy(data, size), copy(data, size), copy(data, size));
  item_table.load_standard_enchantments(copy(data, size));
  item_table.load_special_enchantments(copy(data, size));
  load_houses(copy(data, size));
  item_table.load_items(copy(data, size));
  item_table.load_random_chances(copy(data, size));
  use_tables();
  // Every block given back (the memory manager's slots are a stack): the tables the game keeps to
  // its end are loaded empty.
  item_table.release();
  load_global_text(TableText{});
  load_spells_table(TableText{});
  map_stats.load(TableText{});
  load_description_texts({}, {}, {});
  load_houses(TableText{});
  decoration_descriptions.release();
  chest_descriptions.release();
  overlay_descriptions.release();
  object_descriptions.release();
  monster_races.release();
  return 0;
}
