// Fuzz target: the NPC and journal tables. The one input goes through every loader of the NPC
// table as that table's text (the NPC data with its greetings, groups and news; NPC texts, topics
// and the profession distribution; quests, autonotes, awards, transition texts, merchant lines and
// scrolls; the name list and the professions); then street people are made on every map row, NPC
// ids are looked up, names picked, and the loaded texts run through the dialogue placeholders.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/TextPlaceholders.h"
#include "party/TextTable.h"
#include "plat/process.h"
#include "plat/random.h"

namespace {

TableText copy(const uint8_t* data, size_t size) { return table_text_copy(data, size, "fuzz"); }

void expand(const char* text, int character, const Item* item) {
  if (!text) return;
  const int64_t date = 123456789;
  // Placeholder texts still pass through the text library's formatting here (dates), which ends
  // the process on a malformed grammar directive the data brought.
  try {
    for (int kind : {0, 3, 4, 5, 6}) expand_text_placeholders(text, character, item, 1, kind, &date);
  } catch (const plat::ExitRequested&) {
  }
}

void use_tables() {
  plat::crt_srand(7);
  npc_table.reset_game_records();
  npc_table.clear_street_npcs();
  for (int map = -1; map <= 78; ++map) npc_table.make_street_npc(116 + 3 * (map & 15), map, map);
  for (int m : {-3, 0, 1, 264, 1000}) npc_table.make_street_npc(m, 0, 1);
  game_npcs[3].flags |= NPC_IN_PARTY;
  game_npcs[kFamiliarNpc].flags |= NPC_IN_PARTY;
  NPCRecord hired;
  hired.profession = 45;
  party.set_hired_npc(0, hired, npc_table.game_names[3] ? npc_table.game_names[3] : "x");
  for (int32_t id : {-600, -3, -2, -1, 0, 1, 57, 500, kStreetNpcBase, kStreetNpcBase + 99, kStreetNpcBase + 100, 40000}) {
    int index = 0;
    get_npc_and_index(id, &index);
    npc_source(id);
    npc_name(id);
  }
  for (int p = -1; p <= 60; ++p) party_has_npc_profession(p);
  party_reputation();
  for (int v : {-30, -6, 0, 6, 30}) reputation_word(v);
  for (int sex : {0, 1})
    for (unsigned c = 0; c < 256; c += 17) pick_name_with_initial(static_cast<char>(c), sex);
  for (int k = -1; k <= kNpcTopicEntries; k += 13) {
    npc_topic_title(k);
    npc_text_entry(k);
    transition_text(k);
    award_text(k);
    quest_has_text(k);
    award_has_text(k);
    autonote_category(k);
  }
  std::memcpy(party.players[0].name, "Zoe", 4);
  party.players[0].award_bits[0] = 0xFF;
  Item item;
  item.id = 1;
  item.flags = ITEM_BROKEN;
  talking_npc_id = kStreetNpcBase;
  for (int g = 1; g < kNpcGreetings; g += 7) {
    expand(npc_table.greetings[g].first, 0, &item);
    expand(npc_table.greetings[g].later, 1, nullptr);
  }
  for (const NPCProfession& p : npc_table.professions) {
    expand(p.join, 0, &item);
    expand(p.benefit, 2, nullptr);
  }
  for (int k = 0; k < kNpcTopicEntries; k += 11) expand(npc_topics[k].text, 0, &item);
  for (auto& column : merchant_texts)
    for (const char* t : column) expand(t, 0, &item);
  talking_npc_id = 0;
  party.clear_hired_npc(0);
  dismiss_hired_npcs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  party.init_static();
  npc_table.load_npc_data(copy(data, size), copy(data, size), copy(data, size), copy(data, size));
  npc_table.load_topics_and_distribution(copy(data, size), copy(data, size), copy(data, size));
  load_quest_texts(copy(data, size));
  load_autonote_texts(copy(data, size));
  load_award_texts(copy(data, size));
  load_transition_texts(copy(data, size));
  load_merchant_texts(copy(data, size));
  load_scroll_texts(copy(data, size));
  npc_table.load_names(copy(data, size));
  npc_table.load_professions(copy(data, size));
  use_tables();
  npc_table.free();
  return 0;
}
