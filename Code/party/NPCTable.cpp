/*
 * Parses the game's text tables into arrays for NPCs, topics, quests, awards and names, and
 * answers lookups on them. The parsed entries point into the loaded table buffers instead of
 * owning copies, so a buffer and the entries made from it have to be replaced or cleared together.
 * NPCTable::load fills the pristine records and then copies them into game_npcs, which changes
 * during play and is what a save carries. NPC ids fall into three ranges: street people from
 * kStreetNpcBase up, per-game records from 0 to MAX_DATA, and negative numbers for the party's
 * travelling companions. The functions that take an id resolve these ranges by the same rules.
 */
#include "party/NPCTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/system/Errors.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/GameText.h"
#include "party/Itemdata.h"
#include "plat/random.h"
#include "party/LoadSave.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

NPCTable npc_table;
NPCTopic npc_topics[kNpcTopicEntries];
const char* quest_texts[kQuestTexts];
AutonoteText autonote_texts[kAutonoteTexts];
AwardText award_texts[kAwardTexts];
const char* transition_texts[kTransitionTexts];
const char* scroll_texts[kScrollTexts];
const char* merchant_texts[4][kMerchantRows];
bool map_without_party_npcs = false;

namespace {

char* npctext_buffer = nullptr;
char* npctopic_buffer = nullptr;
char* quests_buffer = nullptr;
char* autonote_buffer = nullptr;
char* awards_buffer = nullptr;
char* trans_buffer = nullptr;
char* scroll_buffer = nullptr;
char* merchant_buffer = nullptr;
// Award texts that are formats, fitted for this program's printf (or made literal).
std::string adjusted_awards[kAwardTexts];

// Takes ownership of the new buffer and frees the old one, so entries parsed from the old table
// dangle from here on. Every caller therefore resets its arrays before anything reads them. A
// table without data leaves `kept` null.
void keep(char*& kept, const TableText& text) {
  free_table_text(kept);
  kept = text.data;
}

bool filled(const char* cell) { return cell && *cell; }

// An empty cell (or one the line lacks) leaves the field as it was.
void take_number(const TableRow& row, int column, int32_t& field) {
  if (filled(row.raw(column))) field = row.number(column);
}
void take_text(const TableRow& row, int column, const char*& field) {
  if (filled(row.raw(column))) field = row.text(column);
}

// Rows of a table after its header lines; `keep_empty` false: the first empty cell ends a line.
template <typename Fn>
void for_rows(TableText text, int header_lines, int rows, bool keep_empty, Fn&& fn) {
  // Without a table nothing is filled, and the caller's arrays keep the defaults they were just
  // reset to.
  if (!text.data) return;
  TableLines lines(text);
  lines.skip(header_lines);
  for (int i = 0; i < rows; ++i) {
    char* line = lines.next();
    // A table with fewer lines than `rows` is accepted; the remaining entries keep their defaults.
    if (!line) break;
    const TableRow row(line, keep_empty);
    fn(i, row);
  }
}

// A text of one column into entries 1..count-1.
void load_text_column(char*& kept, TableText text, const char** table, int count) {
  keep(kept, text);
  for (int i = 0; i < count; ++i) table[i] = nullptr;
  // Row i goes into entry i + 1, so entry 0 stays null. The lookups rely on this and treat index 0
  // as "no text".
  for_rows(text, 1, count - 1, false, [&](int i, const TableRow& row) { take_text(row, 1, table[i + 1]); });
}

// The awards that callers complete with one number (the fine, deaths, bounties, prison terms,
// arena wins, card games won and lost).
bool award_is_format(int k) { return k == 1 || (k >= 85 && k <= 91) || k == 103 || k == 104; }

// The awards used as formats take one number (or none); another text is shown as it stands.
void check_award_formats() {
  for (int k = 0; k < kAwardTexts; ++k) {
    // The caller has just refilled award_texts from the table, so no entry still points at the
    // string being cleared.
    adjusted_awards[k].clear();
    const char* text = award_texts[k].text;
    if (!text || !award_is_format(k)) continue;
    std::string kinds;
    std::string adjusted;
    // A text with one integer conversion, or with none, can take the caller's number. Anything
    // else, such as "%s", would make printf treat that number as something it is not, so it is
    // turned into a literal.
    if (format_conversions(text, kinds) && (kinds == "i" || kinds.empty())) {
      adjusted = without_long_lengths(text);
    } else {
      char line[128];
      std::snprintf(line, sizeof line, "awards.txt: award %d does not take one number; shown as it stands", k);
      write_error_log(line);
      adjusted = literal_format(text);
    }
    // Only a changed text needs storage of its own; an unchanged one keeps pointing into the table
    // buffer.
    if (adjusted != text) {
      adjusted_awards[k] = std::move(adjusted);
      // The pointer stays good because adjusted_awards is static and its strings change only in
      // the next load or in free, which both reset award_texts first.
      award_texts[k].text = adjusted_awards[k].c_str();
    }
  }
}

// 4 is the general category: it takes a missing word and every word not listed here.
int autonote_category_of(const char* word) {
  if (!word) return 4;
  if (same_word(word, "potion")) return 0;
  if (same_word(word, "stat")) return 1;
  if (same_word(word, "obelisk")) return 2;
  if (same_word(word, "seer")) return 3;
  if (same_word(word, "teacher")) return 5;
  return 4;
}

const char* or_empty(const char* text) { return text ? text : ""; }

// The street people's sex and portrait group by monster kind (monster id - 1) / 3.
constexpr int kMonsterKinds = 88;
// The result picks the column in name_of and the half of a kPortraitRanges row: 1 is female, 0 is
// male.
int street_sex(int kind) {
  switch (kind) {
    case 18: case 22: case 28: case 36: case 38: case 39: case 40: case 44: case 45: case 46:
    case 50: case 51: case 52: case 59: case 60: case 61: case 77: case 78: case 79:
      return 1;
    default:
      return 0;
  }
}
// The result is a row of kPortraitRanges; kinds not named here share row 0.
int street_portrait_group(int kind) {
  if (kind == 16 || kind == 17 || (kind >= 44 && kind <= 49)) return 1;
  if (kind >= 77 && kind <= 82) return 2;
  if (kind == 10 || (kind >= 38 && kind <= 43)) return 3;
  return 0;
}
// Portrait ranges by group and sex: {male low, male high, female low, female high}.
constexpr int kPortraitRanges[4][4] = {{2, 100, 201, 250}, {400, 430, 460, 490}, {500, 520, 530, 550}, {300, 330, 360, 387}};

// Both ends are included: 2 and 100 give 99 possible values. `high` must not be below `low`, or
// the divisor could become zero.
int random_in(int low, int high) { return low + plat::crt_rand() % (high - low + 1); }

// cp1251 lower case: A-Z, А-Я and Ё.
unsigned char lower_letter(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  // The other letters lie 32 apart from their lower case, but this one lies only 16 apart and
  // needs its own case.
  if (c == 0xA8) return 0xB8;
  return c;
}

const char* name_of(const NPCNamePair& pair, int sex) { return sex ? pair.female : pair.male; }

// These three remember the last row chosen by pick_name_with_initial, so that repeated calls keep
// showing the same name. Whatever changes the name table must clear name_pick_valid.
bool name_pick_valid = false;
unsigned char name_pick_letter = 0;
int name_pick_row = 0;

// The travelling NPCs in the order of the party's NPC strip: hired slots (index 0-1) first, then
// per-game records (index 2 + record number).
int travelling_entry(int n) {
  // Counts the entries passed so far. `seen++ == n` stands last in each condition, so empty slots
  // and skipped records are not counted. With only hired slot 1 filled and record 7 in the party,
  // n = 0 gives 1 and n = 1 gives 2 + 7 = 9.
  int seen = 0;
  for (int slot = 0; slot < Party::kHiredNpcs; ++slot)
    if (hired_npc_names[slot] && seen++ == n) return slot;
  for (int k = 0; k < kNpcRecords; ++k) {
    if (!(game_npcs[k].flags & NPC_IN_PARTY)) continue;
    const char* name = or_empty(npc_table.game_names[k]);
    // A record with the same name as a hired NPC is passed over, so that one name does not appear
    // twice among the travellers.
    bool hired_name = false;
    for (const char* hired : hired_npc_names)
      if (hired && std::strcmp(hired, name) == 0) hired_name = true;
    if (!hired_name && seen++ == n) return 2 + k;
  }
  return -1;
}

}  // namespace

// ---- meetings ----

int npc_meetings(const NPCRecord& record) { return record.flags & NPC_MEETINGS_MASK; }

// The count sits in the lowest bits of `flags`, so adding 1 is enough and the mask keeps the other
// flags. It runs 0, 1, 2 and then stays at 2.
void count_npc_meeting(NPCRecord& record) {
  if (npc_meetings(record) < 2) record.flags = (record.flags & ~NPC_MEETINGS_MASK) | (npc_meetings(record) + 1);
}

// ---- loading ----

void NPCTable::load() {
  load_npc_data(read_table_entry("npcdata.txt"), read_table_entry("npcgreet.txt"), read_table_entry("npcgroup.txt"),
                read_table_entry("npcnews.txt"));
  load_topics_and_distribution(read_table_entry("npctext.txt"), read_table_entry("npctopic.txt"),
                               read_table_entry("npcdist.txt"));
  load_quest_texts(read_table_entry("quests.txt"));
  load_autonote_texts(read_table_entry("autonote.txt"));
  load_award_texts(read_table_entry("awards.txt"));
  load_transition_texts(read_table_entry("trans.txt"));
  load_merchant_texts(read_table_entry("merchant.txt"));
  load_scroll_texts(read_table_entry("scroll.txt"));
  load_names(read_table_entry("npcnames.txt"));
  load_professions(read_table_entry("npcprof.txt"));
  // Must come after load_npc_data, since it copies the pristine records and names that call has
  // filled.
  reset_game_records();
}

void NPCTable::load_npc_data(TableText npcdata, TableText npcgreet, TableText npcgroup, TableText npcnews) {
  keep(npcdata_text_, npcdata);
  // Reset before parsing, because an empty cell leaves its field untouched and would otherwise
  // keep a value, or a pointer, from the previous table.
  for (NPCRecord& r : pristine) r = NPCRecord();
  for (const char*& n : pristine_names) n = nullptr;
  for_rows(npcdata, 2, MAX_DATA, true, [&](int i, const TableRow& row) {
    // The first data row is NPC 1; record 0 keeps its defaults.
    NPCRecord& r = pristine[i + 1];
    take_text(row, 1, pristine_names[i + 1]);
    take_number(row, 2, r.portrait);
    take_number(row, 6, r.house);
    take_number(row, 7, r.profession);
    take_number(row, 8, r.greeting);
    // Only a lower-case 'y' as the first character counts as yes. An empty cell leaves the
    // default.
    if (filled(row.raw(9))) r.joins = row.raw(9)[0] == 'y' ? 1 : 0;
    for (int t = 0; t < 6; ++t) take_number(row, 10 + t, r.topics[t]);
    // Professions and greetings are numbers into fixed-size tables, so one outside its table falls
    // back to 0.
    if (r.profession < 0 || r.profession >= kNpcProfessions) r.profession = 0;
    if (r.greeting < 0 || r.greeting >= kNpcGreetings) r.greeting = 0;
  });

  keep(npcgreet_text_, npcgreet);
  for (NPCGreeting& g : greetings) g = NPCGreeting();
  for_rows(npcgreet, 1, kNpcGreetings - 1, true, [&](int i, const TableRow& row) {
    take_text(row, 1, greetings[i + 1].first);
    take_text(row, 2, greetings[i + 1].later);
  });

  keep(npcgroup_text_, npcgroup);
  for (uint16_t& n : pristine_group_news) n = 0;
  for_rows(npcgroup, 1, kNpcGroups, true, [&](int i, const TableRow& row) {
    // Groups count from 0: row i fills group i itself, unlike the NPC and greeting rows above,
    // which are shifted by one. The news texts below are also unshifted.
    if (filled(row.raw(1))) pristine_group_news[i] = static_cast<uint16_t>(row.number(1));
  });

  keep(npcnews_text_, npcnews);
  for (const char*& n : news_texts) n = nullptr;
  for_rows(npcnews, 1, kNpcGroups, true, [&](int i, const TableRow& row) { take_text(row, 1, news_texts[i]); });
}

void NPCTable::load_topics_and_distribution(TableText npctext, TableText npctopic, TableText npcdist) {
  keep(npctext_buffer, npctext);
  keep(npctopic_buffer, npctopic);
  // Cleared once, before both tables are read, because each fills a different field of the same
  // entries. A reset between the two would lose the texts.
  for (NPCTopic& t : npc_topics) t = NPCTopic();
  for_rows(npctext, 1, 789, false, [](int i, const TableRow& row) { take_text(row, 1, npc_topics[i + 1].text); });
  // There are fewer titles than texts: entries 580 to 789 can have a text but get no title from
  // this table.
  for_rows(npctopic, 1, 579, false, [](int i, const TableRow& row) { take_text(row, 1, npc_topics[i + 1].topic); });

  keep(npcdist_text_, npcdist);
  for (NPCDistribution& d : distribution) d = NPCDistribution();
  // The table is turned on its side: a row is a profession and a column is a map. The cell in row
  // i, column m becomes the weight of profession i + 1 on map m, held in 8 bits.
  for_rows(npcdist, 2, kNpcProfessions - 1, false, [&](int i, const TableRow& row) {
    for (int map = 1; map < kNpcDistributionMaps; ++map)
      if (filled(row.raw(map))) distribution[map].weights[i + 1] = static_cast<uint8_t>(row.number(map));
  });
  for (int map = 0; map < kNpcDistributionMaps; ++map) {
    NPCDistribution& d = distribution[map];
    // Map 0 has no column in the table. Its equal weights serve make_street_npc when a map index
    // is out of range.
    if (map == 0)
      for (int p = 1; p < kNpcProfessions; ++p) d.weights[p] = 10;
    d.total = 0;
    // Must equal the sum of the weights, since make_street_npc draws a number up to `total` and
    // walks the weights until it is reached.
    for (int p = 1; p < kNpcProfessions; ++p) d.total += d.weights[p];
  }
}

void NPCTable::load_names(TableText npcnames) {
  keep(npcnames_text_, npcnames);
  for (NPCNamePair& n : names) n = NPCNamePair();
  male_name_count = female_name_count = 0;
  // Empty cells are kept because the two columns may differ in length: a row without a male name
  // can still hold a female one.
  for_rows(npcnames, 1, kNpcNameRows, true, [&](int i, const TableRow& row) {
    take_text(row, 0, names[i].male);
    take_text(row, 1, names[i].female);
  });
  // Each sex's names run from row 0 up to the first row without one.
  while (male_name_count < kNpcNameRows && filled(names[male_name_count].male)) ++male_name_count;
  while (female_name_count < kNpcNameRows && filled(names[female_name_count].female)) ++female_name_count;
  // The remembered row was chosen from the old names and may lie beyond the new ones.
  name_pick_valid = false;
}

void NPCTable::load_professions(TableText npcprof) {
  keep(npcprof_text_, npcprof);
  for (NPCProfession& p : professions) p = NPCProfession();
  // Empty cells are kept, so a profession lacking one text still gets those in later columns. Here
  // too row i describes profession i + 1.
  for_rows(npcprof, 4, kNpcProfessions - 1, true, [&](int i, const TableRow& row) {
    if (!filled(row.raw(0))) return;  // an empty first cell ends the line
    NPCProfession& p = professions[i + 1];
    take_number(row, 2, p.cost);
    take_text(row, 3, p.action);
    take_text(row, 4, p.benefit);
    take_text(row, 5, p.join);
    take_text(row, 6, p.dismiss);
  });
}

// Safe to call twice in a row only because each step leaves null or empty values behind.
void NPCTable::free() {
  for (char** kept : {&npcdata_text_, &npcgreet_text_, &npcgroup_text_, &npcnews_text_, &npcnames_text_,
                      &npcprof_text_, &npcdist_text_, &npctext_buffer, &npctopic_buffer, &quests_buffer,
                      &autonote_buffer, &awards_buffer, &trans_buffer, &scroll_buffer, &merchant_buffer})
    free_table_text(*kept);
  for (NPCRecord& r : pristine) r = NPCRecord();
  // These names point into the npcdata buffer just freed. The running game's records in game_npcs
  // are left as they are.
  for (int k = 0; k < kNpcRecords; ++k) pristine_names[k] = game_names[k] = nullptr;
  for (NPCGreeting& g : greetings) g = NPCGreeting();
  for (const char*& n : news_texts) n = nullptr;
  for (NPCNamePair& n : names) n = NPCNamePair();
  male_name_count = female_name_count = 0;
  for (NPCProfession& p : professions) p = NPCProfession();
  for (NPCDistribution& d : distribution) d = NPCDistribution();
  // Street names are borrowed from the npcnames table, so they have to go together with its
  // buffer.
  clear_street_npcs();
  for (NPCTopic& t : npc_topics) t = NPCTopic();
  for (const char*& t : quest_texts) t = nullptr;
  for (AutonoteText& t : autonote_texts) t = AutonoteText();
  for (AwardText& t : award_texts) t = AwardText();
  for (std::string& s : adjusted_awards) s.clear();
  for (const char*& t : transition_texts) t = nullptr;
  for (const char*& t : scroll_texts) t = nullptr;
  for (auto& column : merchant_texts)
    for (const char*& t : column) t = nullptr;
  name_pick_valid = false;
}

void load_quest_texts(TableText text) { load_text_column(quests_buffer, text, quest_texts, kQuestTexts); }
void load_transition_texts(TableText text) { load_text_column(trans_buffer, text, transition_texts, kTransitionTexts); }
void load_scroll_texts(TableText text) { load_text_column(scroll_buffer, text, scroll_texts, kScrollTexts); }

void load_autonote_texts(TableText text) {
  keep(autonote_buffer, text);
  for (AutonoteText& t : autonote_texts) t = AutonoteText();
  for_rows(text, 1, kAutonoteTexts - 1, false, [](int i, const TableRow& row) {
    take_text(row, 1, autonote_texts[i + 1].text);
    // Set for every row read, even one without a text; autonote_category tests the text itself
    // before it trusts this value.
    autonote_texts[i + 1].category = autonote_category_of(row.text(2));
  });
}

void load_award_texts(TableText text) {
  keep(awards_buffer, text);
  for (AwardText& t : award_texts) t = AwardText();
  for_rows(text, 1, kAwardTexts - 1, false, [](int i, const TableRow& row) {
    take_text(row, 1, award_texts[i + 1].text);
    take_number(row, 2, award_texts[i + 1].sort_value);
  });
  // Runs last because it examines the finished texts and may redirect some of them to adjusted
  // copies.
  check_award_formats();
}

void load_merchant_texts(TableText text) {
  keep(merchant_buffer, text);
  for (auto& column : merchant_texts)
    for (const char*& t : column) t = nullptr;
  for_rows(text, 1, kMerchantRows, false, [](int i, const TableRow& row) {
    for (int c = 0; c < 4; ++c) take_text(row, 1 + c, merchant_texts[c][i]);
  });
}

// ---- per-game records ----

void NPCTable::reset_game_records() {
  // The pristine arrays are only read, so a new game can start from them again without parsing the
  // tables.
  for (int k = 0; k < kNpcRecords; ++k) {
    game_npcs[k] = pristine[k];
    game_names[k] = pristine_names[k];
  }
  for (int g = 0; g < kNpcGroups; ++g) npc_group_news[g] = pristine_group_news[g];
}

// Names are pointers and are not part of a save, so each record gets its name back from the loaded
// table by its number. It needs both the tables and the restored records in place, which is why
// load_game calls it after reading the NPC entries.
void NPCTable::relink_names_after_load() {
  for (int k = 0; k < kNpcRecords; ++k) {
    game_npcs[k].name_slot = 0;
    game_names[k] = pristine_names[k];
  }
  relink_hired_npc_names();
}

// ---- street people ----

void NPCTable::clear_street_npcs() {
  for (int i = 0; i < kStreetNpcs; ++i) {
    street_npcs[i] = NPCRecord();
    street_names[i] = nullptr;
  }
  street_npc_count = 0;
}

int32_t NPCTable::make_street_npc(int monster_id, int32_t house, int map_index) {
  // A full list gives 0, which is not a street id. Otherwise slot 3, for example, becomes
  // kStreetNpcBase + 3, and get_npc_and_index subtracts the base again.
  if (street_npc_count < 0 || street_npc_count >= kStreetNpcs) return 0;
  const int slot = street_npc_count++;
  make_street_npc(street_npcs[slot], street_names[slot], monster_id, house, map_index);
  return kStreetNpcBase + slot;
}

void NPCTable::make_street_npc(NPCRecord& record, const char*& name, int monster_id, int32_t house, int map_index) {
  // Three monster ids in a row share a kind: ids 1 to 3 give kind 0. Id 55 gives kind 18, which is
  // female and in portrait group 0, so its portrait comes from 201 to 250. An id outside the known
  // kinds is treated as kind 0.
  int kind = (monster_id - 1) / 3;
  if (monster_id < 1 || kind >= kMonsterKinds) kind = 0;
  const int sex = street_sex(kind);
  const int group = street_portrait_group(kind);
  record = NPCRecord();
  name = pick_random_name(sex);
  record.portrait = random_in(kPortraitRanges[group][2 * sex], kPortraitRanges[group][2 * sex + 1]);
  const int roll = plat::crt_rand() % 100 + 1;
  // Of the 100 possible rolls, 59 give 0, 30 give 200, 5 give -300, 3 give 400 and 3 give -600.
  record.reputation = roll < 60 ? 0 : roll < 90 ? 200 : roll < 95 ? -300 : roll < 98 ? 400 : -600;
  if (map_index < 0 || map_index >= kNpcDistributionMaps) map_index = 0;
  const NPCDistribution& d = distribution[map_index];
  if (d.total > 0) {
    // A weighted draw: the first profession whose running sum reaches r wins. With weights 10 and
    // 30 for professions 1 and 2, r from 1 to 10 picks the first and 11 to 40 the second. A weight
    // of 0 does not raise the sum, so that profession is not picked.
    const int r = plat::crt_rand() % d.total + 1;
    int sum = 0;
    for (int p = 0; p < kNpcProfessions; ++p) {
      sum += d.weights[p];
      if (sum >= r) {
        record.profession = p;
        break;
      }
    }
  }
  record.house = house;
  record.joins = 1;
  record.spare = 1;
  record.sex = sex;
}

// ---- lookups ----

const char* npc_topic_title(int32_t k) { return k > 0 && k < kNpcTopicEntries ? npc_topics[k].topic : nullptr; }
// Zero is refused like any index outside the table. A valid index can still give null, when its
// row had no text.
const char* npc_text_entry(int32_t k) { return k > 0 && k < kNpcTopicEntries ? npc_topics[k].text : nullptr; }
const char* transition_text(int32_t k) { return k > 0 && k < kTransitionTexts ? transition_texts[k] : nullptr; }
const char* award_text(int32_t k) { return k > 0 && k < kAwardTexts ? award_texts[k].text : nullptr; }

bool quest_has_text(int32_t n) { return n > 0 && n < kQuestTexts && quest_texts[n] && *quest_texts[n]; }
bool award_has_text(int32_t n) { return n > 0 && n < kAwardTexts && award_texts[n].text && *award_texts[n].text; }
int autonote_category(int32_t n) {
  // -1 means there is no such note, which keeps it apart from 4, the category of a note with an
  // unlisted word.
  if (n <= 0 || n >= kAutonoteTexts || !autonote_texts[n].text || !*autonote_texts[n].text) return -1;
  return autonote_texts[n].category;
}

NPCRecord* get_npc_and_index(int32_t id, int* index) {
  int unused = 0;
  // Lets every branch write the index without testing for null. It starts at 0, so a failed lookup
  // reports 0 and only the returned pointer tells the cases apart.
  int& out = index ? *index : unused;
  out = 0;
  if (id >= kStreetNpcBase) {
    const int64_t slot = int64_t{id} - kStreetNpcBase;
    if (slot >= npc_table.street_npc_count) return nullptr;
    out = static_cast<int>(slot);
    return &npc_table.street_npcs[slot];
  }
  // Ids between the per-game records and the street people belong to nobody. Only this function
  // reports them; npc_source and npc_name just answer 0 and "".
  if (id > MAX_DATA) {
    CFatalException::report("NPC id exceeds MAX_DATA!", "Events", __LINE__);
    return nullptr;
  }
  if (id >= 0) {
    out = id;
    return &game_npcs[id];
  }
  // Besides ending hopeless searches early, this keeps the most negative id away from the negation
  // below, where it would overflow.
  if (id < -(Party::kHiredNpcs + kNpcRecords)) return nullptr;
  // Id -1 is the first traveller (n = 0), -2 the second, and so on. The same id can mean someone
  // else once a companion joins or leaves.
  const int entry = travelling_entry(-id - 1);
  if (entry < 0) return nullptr;
  if (entry < Party::kHiredNpcs) {
    out = entry;
    return &party.hired_npcs[entry];
  }
  // Takes off the 2 that travelling_entry added: entry 9 is record 7. This offset and the
  // comparison with kHiredNpcs have to stay in step with that function.
  out = entry - 2;
  return &game_npcs[entry - 2];
}

NPCRecord* get_npc(int32_t id) { return get_npc_and_index(id, nullptr); }

// Tells where get_npc would find the record: 1 for game_npcs, 2 for a street or hired NPC, 0 for
// nobody.
int npc_source(int32_t id) {
  if (id >= kStreetNpcBase) return id - kStreetNpcBase < npc_table.street_npc_count ? 2 : 0;
  if (id > MAX_DATA) return 0;
  if (id >= 0) return 1;
  if (id < -(Party::kHiredNpcs + kNpcRecords)) return 0;
  const int entry = travelling_entry(-id - 1);
  return entry < 0 ? 0 : entry < Party::kHiredNpcs ? 2 : 1;
}

// Gives an empty string instead of null for an unknown id or a missing name, so the result can be
// printed directly.
const char* npc_name(int32_t id) {
  if (id >= kStreetNpcBase) {
    const int64_t slot = int64_t{id} - kStreetNpcBase;
    return slot < npc_table.street_npc_count ? or_empty(npc_table.street_names[slot]) : "";
  }
  if (id > MAX_DATA) return "";
  if (id >= 0) return or_empty(npc_table.game_names[id]);
  if (id < -(Party::kHiredNpcs + kNpcRecords)) return "";
  const int entry = travelling_entry(-id - 1);
  if (entry < 0) return "";
  if (entry < Party::kHiredNpcs) return or_empty(hired_npc_names[entry]);
  return or_empty(npc_table.game_names[entry - 2]);
}

// ---- the party's NPCs and standing ----

bool party_has_npc_profession(int profession) {
  // On such a map the companions count as absent, which also removes their share from
  // party_reputation.
  if (map_without_party_npcs) return false;
  // Companions live in two places, flagged per-game records and hired slots. A hired slot counts
  // only while it has a name, so leftover data in an empty one is ignored.
  for (const NPCRecord& r : game_npcs)
    if ((r.flags & NPC_IN_PARTY) && r.profession == profession) return true;
  for (int slot = 0; slot < Party::kHiredNpcs; ++slot)
    if (hired_npc_names[slot] && party.hired_npcs[slot].profession == profession) return true;
  return false;
}

// Clears the flag on the per-game records only; the party's hired slots are not touched here.
void dismiss_hired_npcs() {
  for (NPCRecord& r : game_npcs) r.flags &= ~NPC_IN_PARTY;
}

void dismiss_npc_profession(int profession) {
  for (NPCRecord& r : game_npcs)
    if (r.profession == profession) r.flags &= ~NPC_IN_PARTY;
  for (int slot = 0; slot < Party::kHiredNpcs; ++slot)
    if (hired_npc_names[slot] && party.hired_npcs[slot].profession == profession) party.clear_hired_npc(slot);
}

bool is_familiar_npc_in_party() { return (game_npcs[kFamiliarNpc].flags & NPC_IN_PARTY) != 0; }

// Each listed profession adds 5 once, however many companions have it: a standing of 10 with two
// of these professions present gives 20. Without a level the base is 0. The sum is kept in 64 bits
// so that adding cannot overflow.
int party_reputation() {
  const LevelStateHeader* header = current_level_state_header();
  int64_t value = header ? header->standing : 0;
  for (const int profession : {45, 51, 48, 50, 52})
    if (party_has_npc_profession(profession)) value += 5;
  return static_cast<int>(value);
}

const char* reputation_word(int value) {
  // The tests run from high to low, so each needs only its lower bound. The bands are 25 and up, 6
  // to 24, -5 to 5, -24 to -6, and everything below.
  const int index = value >= 25 ? 379 : value >= 6 ? 392 : value >= -5 ? 399 : value >= -24 ? 402 : 434;
  return game_text(index);
}

// ---- names ----

const char* pick_random_name(int sex) {
  const int count = sex ? npc_table.female_name_count : npc_table.male_name_count;
  // Also keeps an empty table from causing a division by zero. The name returned belongs to the
  // table and is not a copy.
  if (count <= 0) return "";
  return or_empty(name_of(npc_table.names[plat::crt_rand() % count], sex));
}

const char* pick_name_with_initial(char letter, int sex) {
  const unsigned char wanted = lower_letter(static_cast<unsigned char>(letter));
  // The same letter, in either case, gives the remembered row until reset_name_pick or a table
  // change clears it.
  if (!(name_pick_valid && wanted == name_pick_letter)) {
    const int count = sex ? npc_table.female_name_count : npc_table.male_name_count;
    if (count <= 0) return "";
    // Mark the first and last row with the wanted initial. The draw between them does not look at
    // the initial again, so names sharing one need to stand together in the table.
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i) {
      const char* n = name_of(npc_table.names[i], sex);
      if (n && lower_letter(static_cast<unsigned char>(n[0])) == wanted) {
        if (first < 0) first = i;
        last = i;
      }
    }
    // When no name has this initial, any name of that sex is taken instead of none.
    if (first < 0)
      name_pick_row = plat::crt_rand() % count;
    else if (last > first)
      name_pick_row = first + plat::crt_rand() % (last - first);
    else
      name_pick_row = first;
    name_pick_letter = wanted;
    name_pick_valid = true;
  }
  return or_empty(name_of(npc_table.names[name_pick_row], sex));
}

void reset_name_pick() { name_pick_valid = false; }
