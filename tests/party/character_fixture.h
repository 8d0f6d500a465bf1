// Shared set-up of the character-rule tests: the demo item table and the demo item pictures in
// the icons archive (the inventory measures item sizes from them), a clean party, the runtime's
// random generator seeded, and the seams of the character rules recording into `trace`.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/game_tables.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "party/NPCTable.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/StatusLine.h"
#include "party/npc_party_state.h"
#include "party/spell_effects_fixture.h"
#include "party/tables_fixture.h"
#include "plat/random.h"

namespace character_test {

class CharacterTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    open_demo_events();
    load_global_text();
    item_table.load();
    std::vector<datagen::LodItem> icons;
    for (const datagen::NamedTexture& t : datagen::make_item_pictures())
      icons.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});
    datagen::write_file(dir_ / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    party.init_static();
    active_player = 0;
    plat::crt_srand(1);
    // The reactions are recorded by number; their voices (the portraits' own tests) stay off.
    user_options.voice_level = 0;
    reaction_trace = [this](Player& p, int reaction) {
      trace.push_back("reaction " + std::to_string(p.slot_number()) + " " + std::to_string(reaction));
    };
    status_message_trace = [this](const char* text, int seconds) {
      trace.push_back(std::string("status ") + text + " " + std::to_string(seconds));
    };
    npc_test::clear_npc_party_state();
    effects = std::make_unique<effects_test::ScopedSpellEffects>();
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") trace.push_back("sound " + std::to_string(value));
    };
  }
  void TearDown() override {
    user_options.voice_level = UserOptions{}.voice_level;
    effects.reset();
    sound_trace = nullptr;
    status_message_trace = nullptr;
    status_text_expiry = 0;
    reaction_trace = nullptr;
    npc_test::clear_npc_party_state();
    party.init_static();
    active_player = 0;
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    item_table.release();
    load_global_text(tables_test::text_of({}));
    TablesTest::TearDown();
  }

  // Puts an item into a free item slot (off the grid) and wears it in an equipment slot; gives
  // the item record.
  static Item& wear(Player& p, int equip_slot, int item_id, int special = 0) {
    const int index = p.find_free_item_slot();
    EXPECT_GE(index, 0);
    Item& item = p.items[index];
    item = Item();
    item.id = item_id;
    item.special_enchantment = special;
    item.equipped_slot = static_cast<uint8_t>(equip_slot + 1);
    p.equipment[equip_slot] = index + 1;
    return item;
  }

  // Makes a table row a plain kind of the equip kind and skill, with dice and modifier.
  static void make_kind(int id, int equip_kind, int skill, int count = 0, int sides = 0, int modifier = 0,
                        int material = MATERIAL_NORMAL) {
    ItemDescription& d = item_table.items[id];
    d.equip_kind = static_cast<uint8_t>(equip_kind);
    d.skill = static_cast<uint8_t>(skill);
    d.dice_count = static_cast<uint8_t>(count);
    d.dice_sides = static_cast<uint8_t>(sides);
    d.modifier = static_cast<uint8_t>(modifier);
    d.material = static_cast<uint8_t>(material);
  }

  // Statistics whose bonus is 0 (13) and an age of 20.
  static void make_plain(Player& p) {
    for (StatPair& s : p.stats) s.base = 13;
    p.birth_year = 1168 - 20;
  }

  bool traced(const std::string& line) const {
    for (const std::string& t : trace)
      if (t == line) return true;
    return false;
  }
  int count_prefix(const std::string& prefix) const {
    int n = 0;
    for (const std::string& t : trace) n += t.rfind(prefix, 0) == 0;
    return n;
  }

  std::vector<std::string> trace;
  // Where the rules start their portrait overlays.
  std::unique_ptr<effects_test::ScopedSpellEffects> effects;
  npc_test::TravellingProfessions professions;
  npc_test::FamiliarFlag familiar;
  npc_test::Standing reputation;
};

}  // namespace character_test
