// The game text tables of the events archive that the rules read their words and numbers from:
// the game text table `global_text` (GameText.h) with the name tables derived from it, the spell
// descriptions, the history texts, the map table `map_stats`, the monster hostility table, the
// monster table `monster_stats` with its placed-monster names, and the skill, statistic and class
// description texts; the parsers of the monster table's cells; the spells' schools and colours.
// The item tables and the potion tables are ItemTable.h's.
//
// Owned by the game rules. The start-up loads the game text table right after the archives open
// (load_global_text) and everything else through ItemTable::load, which calls these loaders in its
// order; ItemTable::release frees their kept buffers at shutdown. Read by the character rules,
// events, NPC texts, combat, spells and the interface. Main thread only.
//
// Tables keep pointers into their text buffers. A text a row lacks is null: read texts through
// the accessors, which give "" for null. Each loader also takes its text from memory (the form
// that tests and the fuzz target use); it then owns the block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/system/GameText.h"
#include "party/TextTable.h"

// ---- the game text table and its name tables ----

void load_global_text();
void load_global_text(TableText text);

// The name tables, filled from the game texts by load_global_text (null until then).
extern const char* class_names[36];           // by PlayerClass
extern const char* condition_names[19];       // by Condition
extern const char* skill_names[38];           // by Skill; 37 is the word for none
extern const char* party_buff_names[20];      // by party timed-effect slot
extern const char* player_buff_names[24];     // by member timed-effect slot
extern const char* month_names[12];
extern const char* weekday_names[7];          // Monday first
extern const char* magic_school_names[9];     // fire, air, water, earth, spirit, mind, body, light, dark
extern const char* stat_names[7];             // the seven statistics in attribute order
extern const char* moon_phase_names[5];       // new, quarter, half, three quarters, full
extern const char* am_pm_suffixes[2];         // morning, afternoon
extern const char* item_skill_names[14];      // club, staff ... plate, misc
extern const char* npc_profession_names[59];  // by NPC profession

// The game texts that callers use as formats, with the conversions they pass ('i' an integer, 's'
// a text, in order). load_global_text checks each such entry: an "l" before an integer
// conversion is dropped, and an entry whose conversions differ is logged in "errorlog.txt" and
// shown as it stands (its '%' doubled). Extended as callers come.
struct GameTextFormat {
  int index;
  const char* conversions;
};
extern const GameTextFormat kGameTextFormats[];
extern const size_t kGameTextFormatCount;

// The entry for showing; "" for a missing one.
const char* game_text(int index);

// ---- spells ----

struct SpellDescription {
  const char* name = nullptr;
  const char* short_name = nullptr;
  const char* description = nullptr;
  const char* mastery_texts[4] = {};  // normal, expert, master, grand master
  uint8_t school = 0;                 // the damage kind of the spell's school word
  uint8_t letter_flags = 0;           // column 10: "c" 4, "e" 2, "m" 1, "x" 8 (for the spell info)
};
constexpr int kSpellRows = 100;  // by spell id; row 0 empty
extern SpellDescription spell_descriptions[kSpellRows];

void load_spells_table();
void load_spells_table(TableText text);
// The school byte of the spell's row (its damage kind); 0 for an id outside 0-99.
int get_spell_damage_kind(int spell_id);
// The 16-bit text colour of the spell's school in the screen's format (black for other ids).
uint16_t spell_school_colour(int spell_id);
// The same colour as 8-bit channels (0x00RRGGBB).
uint32_t spell_school_rgb(int spell_id);

// ---- history ----

struct HistoryText {
  const char* text = nullptr;
  const char* title = nullptr;
  uint8_t time = 0;
};
constexpr int kHistoryRows = 30;  // entry 0 empty
extern HistoryText history_texts[kHistoryRows];
void load_history_texts();
void load_history_texts(TableText text);

// ---- maps ----

// The environment keywords of the map table's last column, 0-25; anything else is 26.
constexpr int kSoundEnvironmentOther = 26;

struct MapInfo {
  const char* name = nullptr;
  const char* file_name = nullptr;   // "out01.odm"
  const char* monster_pictures[3] = {};
  int32_t reset_count = 0;
  int32_t first_visit_day = 0;
  int32_t refill_days = 0;
  int32_t alert_days = 0;
  int32_t steal_permission = 0;
  int32_t perception_difficulty = 0;
  uint8_t lock_difficulty = 0;
  uint8_t trap_difficulty = 0;
  uint8_t treasure_level = 0;
  uint8_t encounter_chance = 0;
  uint8_t monster_chances[3] = {};
  uint8_t monster_difficulties[3] = {};
  uint8_t group_minimum[3] = {};
  uint8_t group_maximum[3] = {};
  uint8_t music_track = 0;
  uint8_t sound_environment = 0;
};

struct MapStats {
  static constexpr int kRows = 77;  // by map number; row 0 empty
  MapInfo maps[kRows];
  int32_t count = 0;
  char* text = nullptr;  // kept to the end of the process

  void load();
  void load(TableText table);
  // The first row 1 .. count - 1 whose file name equals the name without regard to case; 0 none.
  int find_by_file_name(const char* file_name) const;
};
extern MapStats map_stats;
// The current map's row of map_stats (0 when it is not listed); each level load sets it.
extern int32_t current_map_index;

// ---- hostility ----

// [column - 1][row]: index 0 the party, 1-88 the monster classes.
extern uint8_t monster_hostility[89][89];
void load_hostility_table();
void load_hostility_table(TableText text);

// ---- monsters ----

// One monster kind (88 bytes): copied into each actor and so stored in saved level states. Its
// two text fields are 4-byte slots written as 0; the live texts are MonsterStats's, by monster id.
struct MonsterInfo {
  uint32_t name_slot = 0;
  uint32_t picture_name_slot = 0;
  uint8_t level = 0;
  uint8_t treasure_chance = 0;
  uint8_t gold_dice_count = 0;
  uint8_t gold_dice_sides = 0;
  uint8_t treasure_item_level = 0;
  uint8_t treasure_item_class = 0;
  uint8_t flies = 0;
  uint8_t movement = 0;
  uint8_t ai_type = 0;
  uint8_t hostility = 0;
  uint8_t reserved_18 = 0;
  uint8_t special_attack = 0;
  uint8_t special_attack_strength = 0;
  uint8_t attack1_damage_kind = 0;
  uint8_t attack1_dice_count = 0, attack1_dice_sides = 0, attack1_dice_bonus = 0;
  uint8_t attack1_missile = 0;
  uint8_t attack2_chance = 0;
  uint8_t attack2_damage_kind = 0;
  uint8_t attack2_dice_count = 0, attack2_dice_sides = 0, attack2_dice_bonus = 0;
  uint8_t attack2_missile = 0;
  uint8_t spell1_chance = 0;
  uint8_t spell1 = 0;
  uint8_t spell2_chance = 0;
  uint8_t spell2 = 0;
  uint8_t resistances[10] = {};  // fire, air, water, earth, mind, spirit, body, light, dark, physical
  uint8_t special_ability = 0;   // 0 none, 1 shot, 2 summon, 3 explode
  uint8_t special_values[3] = {};
  uint8_t preferred_target_count = 0;
  uint8_t reserved_51 = 0;
  uint16_t id = 0;
  uint16_t flags = 0;
  uint16_t spell1_skill = 0;
  uint16_t spell2_skill = 0;
  int16_t special_kind = 0;  // the summoned race + 1, or the explosion's damage kind
  uint16_t reserved_62 = 0;
  int32_t hit_points = 0;
  int32_t armor_class = 0;
  int32_t experience = 0;
  int32_t speed = 0;
  int32_t recovery = 0;
  uint32_t preferred_targets = 0;
};
static_assert(sizeof(MonsterInfo) == 88);
static_assert(offsetof(MonsterInfo, level) == 8 && offsetof(MonsterInfo, resistances) == 36 &&
              offsetof(MonsterInfo, special_ability) == 46 && offsetof(MonsterInfo, id) == 52 &&
              offsetof(MonsterInfo, special_kind) == 60 && offsetof(MonsterInfo, hit_points) == 64 &&
              offsetof(MonsterInfo, preferred_targets) == 84);

struct MonsterStats {
  static constexpr int kRows = 265;  // by monster id; row 0 empty
  static constexpr int kPlacementNames = 30;

  MonsterInfo infos[kRows];
  const char* names[kRows] = {};
  const char* picture_names[kRows] = {};
  const char* placement_names[kPlacementNames] = {};
  int32_t count = 0;
  int32_t placement_count = 0;
  char* text = nullptr;
  char* placement_text = nullptr;

  void load();
  void load(TableText table);
  void load_placement_names();
  void load_placement_names(TableText table);
  // The first id 1 .. count - 1 with a name whose picture name equals the text without regard to
  // case; -1 when none.
  int find_by_name(const char* picture_name) const;
  // The live texts of a monster id; "" for none.
  const char* name(int id) const;
  const char* picture_name(int id) const;
};
extern MonsterStats monster_stats;

// Monster treasure classes by word ("WEAPON" 20 ... "GEM" 46); 0 for none.
int parse_treasure_class(const char* word);
// The damage kind of a word by its first letter: null 4, f 0, a 1, w 2, e 3, s 6, "mi" 7, other m
// 5, l 9, d 10, anything else 4.
int parse_damage_kind(const char* word);
// "NdS" gives N and S, "+B" anywhere gives B; a text without "d" that starts with a digit gives N
// and 1 side. Defaults 0, 1, 0.
void parse_dice(const char* text, uint8_t* count, uint8_t* sides, uint8_t* bonus);
// The missile of a word ("ARROW" 1 ... "ENER" 13), 0 for none.
int parse_missile_kind(const char* word);
// The spell whose name starts at words[*index + 1]; *index moves to the name's last word (one word
// for an unknown name, which is reported). 0 for an unknown name or no word there.
int parse_monster_spell(char* const* words, int word_count, int* index);

// ---- skill, statistic and class descriptions ----

struct SkillDescriptions {
  const char* description[37] = {};
  const char* mastery[4][37] = {};  // normal, expert, master, grand master
};
extern SkillDescriptions skill_descriptions;
// Rows 0-6 the statistics in attribute order, then hit points, armour class, spell points,
// condition, quick spell, age, level, experience, attack bonus, attack damage, shooting bonus,
// shooting damage, the six resistances and skill points.
extern const char* stat_descriptions[26];
extern const char* class_descriptions[36];
void load_description_texts();
void load_description_texts(TableText skills, TableText stats, TableText classes);

// The kept buffers of these tables that ItemTable::release frees (the others stay to the end).
void release_text_tables();
