// The people of the world that talk and the texts the game shows for them: the NPC table
// `npc_table` (the pristine records of "npcdata.txt", the street people of the current map, the
// name list, greetings, group news, professions and their distribution over the maps) and the
// text tables beside it (NPC topics and texts, quest notes, autonotes, awards, transition texts,
// scrolls, merchant lines).
//
// Owned by the game rules. The start-up loads everything once (NPCTable::load) after the game
// text tables; the shutdown frees it (NPCTable::free). The per-game records and group news are
// the saved arrays `game_npcs` and `npc_group_news` (LoadSave.h): a new game copies them from the
// pristine ones (reset_game_records), a loaded game replaces them and relinks the names
// (relink_names_after_load). The level loader makes the street people (make_street_npc). Read by
// the events, the character rules, the conversation and house screens, books and shops. Main
// thread only.
//
// Records keep their stored 76-byte layout, so a record holds no name: the names sit beside the
// records, by record number (npc_name). Every loader reads inside its buffer: extra rows are
// ignored, a short file leaves the remaining entries empty; a missing file ends the program
// ("Unable to load %s"). Each loader also takes its text from memory (tests and fuzzing).
#pragma once
#include <cstddef>
#include <cstdint>

#include "party/LoadSave.h"  // the per-game records game_npcs and npc_group_news
#include "party/Party.h"
#include "party/TextTable.h"

struct LevelStateHeader;

// Ids above this and below kStreetNpcBase name no NPC ("NPC id exceeds MAX_DATA!").
constexpr int32_t MAX_DATA = 500;
constexpr int kNpcRecords = 501;        // records 0-500; record 0 stays empty
constexpr int kStreetNpcs = 100;
constexpr int32_t kStreetNpcBase = 5000;  // NPC id of street person n: 5000 + n
constexpr int kNpcNameRows = 540;
constexpr int kNpcGreetings = 206;      // greetings 1-205
constexpr int kNpcGroups = 51;          // groups and news 0-50
constexpr int kNpcProfessions = 59;     // profession 0 is none
constexpr int kNpcDistributionMaps = 77;  // map rows 0-76; map 0 weighs every profession 10
constexpr int kFamiliarNpc = 57;        // the per-game record that is the familiar

// Meetings are bits 0-1 of an NPC's flags, counted up to 2.
constexpr int32_t NPC_MEETINGS_MASK = 0x3;
// Counts one more meeting of the record (at most 2).
void count_npc_meeting(NPCRecord& record);
int npc_meetings(const NPCRecord& record);

struct NPCProfession {
  int32_t cost = 0;                 // the fee: cost / 100 percent (%17)
  const char* benefit = nullptr;    // what the NPC does while it travels with the party
  const char* action = nullptr;     // the label of its daily service
  const char* join = nullptr;       // the offer to join
  const char* dismiss = nullptr;    // the offer to leave
};

struct NPCGreeting {
  const char* first = nullptr;  // at the first meeting
  const char* later = nullptr;  // from the second meeting on
};

struct NPCNamePair {
  const char* male = nullptr;
  const char* female = nullptr;
};

struct NPCDistribution {
  int32_t total = 0;                          // the sum of the 58 weights
  uint8_t weights[kNpcProfessions] = {};      // by profession 1-58 (0 unused)
};

class NPCTable {
 public:
  // ---- the pristine records (npcdata.txt rows 1-500 in records 1-500) ----
  NPCRecord pristine[kNpcRecords];
  const char* pristine_names[kNpcRecords] = {};
  // The names of the per-game records `game_npcs` (LoadSave.h), by record number.
  const char* game_names[kNpcRecords] = {};

  // ---- the street people of the current map (NPC ids 5000 + slot) ----
  NPCRecord street_npcs[kStreetNpcs];
  const char* street_names[kStreetNpcs] = {};
  int32_t street_npc_count = 0;

  // ---- the name list: 540 rows of (male, female), sorted by first letter ----
  NPCNamePair names[kNpcNameRows];
  int32_t male_name_count = 0;    // 540 when the file is whole
  int32_t female_name_count = 0;  // the first row whose female cell is empty

  NPCGreeting greetings[kNpcGreetings];             // by greeting number 1-205
  uint16_t pristine_group_news[kNpcGroups] = {};    // group -> news number
  const char* news_texts[kNpcGroups] = {};          // by news number 0-50
  NPCProfession professions[kNpcProfessions];
  NPCDistribution distribution[kNpcDistributionMaps];

  // Loads every NPC and journal table, in this order: npcdata.txt with npcgreet.txt, npcgroup.txt
  // and npcnews.txt; npctext.txt, npctopic.txt and npcdist.txt; quests.txt, autonote.txt,
  // awards.txt, trans.txt, merchant.txt, scroll.txt; then npcnames.txt and npcprof.txt. Then the
  // per-game records are copied from the pristine ones.
  void load();
  // The single loaders; each frees its previous buffer first and takes over `text`.
  void load_npc_data(TableText npcdata, TableText npcgreet, TableText npcgroup, TableText npcnews);
  void load_topics_and_distribution(TableText npctext, TableText npctopic, TableText npcdist);
  void load_names(TableText npcnames);
  void load_professions(TableText npcprof);
  // Frees every kept buffer and empties the tables.
  void free();

  // A new game: the per-game records, their names and the group news from the pristine ones.
  void reset_game_records();
  // After a loaded game replaced the per-game records: their names by record number, and the
  // names of the party's two hired slots at their buffers in `party`.
  void relink_names_after_load();
  // Empties the street list (every level load).
  void clear_street_npcs();
  // Makes a street person for an actor of monster id `monster_id` living in `house` on map row
  // `map_index` into the next street slot; returns its NPC id (5000 + slot), or 0 when the list
  // is full (the actor then keeps no NPC).
  int32_t make_street_npc(int monster_id, int32_t house, int map_index);
  // The same into a given record (and its name into `name`).
  void make_street_npc(NPCRecord& record, const char*& name, int monster_id, int32_t house, int map_index);

 private:
  char* npcdata_text_ = nullptr;
  char* npcgreet_text_ = nullptr;
  char* npcgroup_text_ = nullptr;
  char* npcnews_text_ = nullptr;
  char* npcnames_text_ = nullptr;
  char* npcprof_text_ = nullptr;
  char* npcdist_text_ = nullptr;
};
extern NPCTable npc_table;

// ---- the text tables (entry 0 stays empty; a missing text is null) ----

struct NPCTopic {
  const char* topic = nullptr;  // topic title k (npctopic.txt rows 1-579)
  const char* text = nullptr;   // NPC text k (npctext.txt rows 1-789)
};
constexpr int kNpcTopicEntries = 790;
extern NPCTopic npc_topics[kNpcTopicEntries];

constexpr int kQuestTexts = 513;
extern const char* quest_texts[kQuestTexts];  // by quest bit 1-512

// Autonote categories: "potion" 0, "stat" 1, "obelisk" 2, "seer" 3, "teacher" 5, any other 4.
struct AutonoteText {
  const char* text = nullptr;
  int32_t category = 0;
};
constexpr int kAutonoteTexts = 196;
extern AutonoteText autonote_texts[kAutonoteTexts];  // by autonote bit 1-195

struct AwardText {
  const char* text = nullptr;
  int32_t sort_value = 0;
};
constexpr int kAwardTexts = 105;
extern AwardText award_texts[kAwardTexts];  // by award bit 1-104

constexpr int kTransitionTexts = 465;
extern const char* transition_texts[kTransitionTexts];  // by house or special dungeon 1-464

constexpr int kScrollTexts = 83;
extern const char* scroll_texts[kScrollTexts];  // by readable scroll 1-82

// The merchant's lines by column and situation row: rows 0 not enough gold, 1 no trade skill,
// 2 ordinary trade skill, 3 good trade skill, 4 wrong kind of shop, 5 item not wanted, 6 stolen.
enum MerchantColumn { MERCHANT_BUY = 0, MERCHANT_SELL = 1, MERCHANT_REPAIR = 2, MERCHANT_IDENTIFY = 3 };
constexpr int kMerchantRows = 7;
extern const char* merchant_texts[4][kMerchantRows];

// The single loaders of the journal tables (each frees its previous buffer first).
void load_quest_texts(TableText text);
void load_autonote_texts(TableText text);
void load_award_texts(TableText text);
void load_transition_texts(TableText text);
void load_merchant_texts(TableText text);
void load_scroll_texts(TableText text);

// Lookups that answer null outside their table or for a missing text.
const char* npc_topic_title(int32_t k);
const char* npc_text_entry(int32_t k);  // NPC text k
const char* transition_text(int32_t k);
const char* award_text(int32_t k);
// Whether quest n, award n have a text; the category of autonote n (-1 without a text).
bool quest_has_text(int32_t n);
bool award_has_text(int32_t n);
int autonote_category(int32_t n);

// ---- NPCs by id ----

// The record of an NPC id: 5000 and up a street person of the current map; 0-500 the per-game
// record; negative a travelling NPC (-1 the first of the party's NPC strip: the hired slots that
// are set, then the per-game records that travel with the party and are not named like a hired
// one). 501-4999 reports "NPC id exceeds MAX_DATA!" and gives null; null for any id past its list.
NPCRecord* get_npc(int32_t id);
// The same, with the record's index in its own list (street slot, record number, hired slot).
NPCRecord* get_npc_and_index(int32_t id, int* index);
// 1 for a per-game record, 2 for a street person or a hired slot, 0 for none.
int npc_source(int32_t id);
// The NPC's name ("" for none).
const char* npc_name(int32_t id);

// Whether an NPC of the profession travels with the party (a per-game record with the travelling
// flag, or a hired slot); always false while map_without_party_npcs is set.
bool party_has_npc_profession(int profession);
// Per-game record 57 travels with the party.
bool is_familiar_npc_in_party();
// The current level's standing plus 5 for each of the professions 45, 51, 48, 50 and 52 that
// travels with the party. Lower is better.
int party_reputation();
// Game text 379 for 25 and above, 392 for 6-24, 399 for -5..5, 402 for -24..-6, 434 for -25 and
// below.
const char* reputation_word(int value);

// The party's defeat: no per-game record travels with the party any more.
void dismiss_hired_npcs();
// Every NPC of the profession leaves the party, the hired slots too.
void dismiss_npc_profession(int profession);

// Set while the map is "out15.odm" or "d23.blv": no follower helps there or is drawn.
extern bool map_without_party_npcs;

// ---- names ----

// A random first name of the sex (0 male, 1 female); "" when the list has none.
const char* pick_random_name(int sex);
// A first name of the sex beginning with `letter` (compared after lower-casing); the same letter as
// the call before gives the same row again, in the requested sex's column.
const char* pick_name_with_initial(char letter, int sex);
// Forgets the remembered pick (a conversation starts).
void reset_name_pick();
