/*
 * Reads the game's text tables into global arrays: interface texts, spells, history, maps,
 * monsters, hostility and descriptions. A loader without arguments reads the named entry and hands
 * it to its overload, which takes over the buffer, skips the header lines and fills the rows.
 * Stored texts are pointers into that buffer, so it is kept in a static or a member, while the
 * hostility table holds only numbers and frees its buffer at once. Small parsers turn coded cells
 * such as dice, treasure and spells into numbers. The monster races must be filled before the
 * monsters load, because summoners look up their race there.
 */
#include "party/Itemdata.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/display/PixelFormat.h"
#include "engine/system/Errors.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/TextSplit.h"
#include "party/DescriptionLists.h"

namespace {

// These buffers hold the characters that the tables below point to, so each must outlive the
// pointers taken from its rows.
char* global_text_buffer = nullptr;
char* spells_text = nullptr;
char* history_text = nullptr;
char* skills_text = nullptr;
char* stats_text = nullptr;
char* classes_text = nullptr;

// Rewritten copies of the game texts used as formats (dropped "l" lengths, or literal text).
std::array<std::string, kGlobalTextCount> adjusted_texts;

// Takes a new buffer for a kept pointer, freeing the one of an earlier load.
void keep(char*& kept, const TableText& text) {
  // The rows of an earlier load point into the buffer freed here, so every caller resets its table
  // right after this call and before it reads new lines.
  free_table_text(kept);
  kept = text.data;
}

const char* or_empty(const char* text) { return text ? text : ""; }

// The indices of the derived name tables, in table order.
constexpr int kClassIndices[36] = {253, 254, 255, 2,   307, 114, 3,   13,  21,  26,  432, 27,
                                   262, 263, 264, 28,  265, 267, 119, 124, 31,  370, 33,  40,
                                   256, 257, 44,  46,  268, 269, 270, 48,  259, 260, 261, 49};
// Texts 166 and 65 alternate over entries 6-11, so three pairs of conditions share the same two
// names. The position in the list is the condition's number.
constexpr int kConditionIndices[19] = {52, 241, 14, 4, 69, 117, 166, 65, 166, 65, 166, 65, 162, 231, 58, 220, 76, 601, 98};
constexpr int kSkillIndices[38] = {271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283,
                                   284, 285, 286, 289, 290, 291, 287, 288, 292, 293, 294, 295, 296,
                                   297, 298, 299, 300, 50,  77,  88,  89,  90,  95,  301, 153};
constexpr int kPartyBuffIndices[20] = {202, 204, 219, 215, 208, 454, 24,  455, 441, 440,
                                       218, 217, 213, 462, 279, 442, 452, 194, 456, 453};
constexpr int kPlayerBuffIndices[24] = {202, 443, 204, 208, 221, 24,  228, 441, 440, 213, 229, 233,
                                        234, 279, 442, 235, 246, 247, 248, 674, 249, 258, 194, 657};
constexpr int kWeekdayIndices[7] = {145, 230, 243, 227, 91, 188, 222};
constexpr int kSchoolIndices[9] = {87, 6, 240, 70, 214, 142, 29, 133, 54};
constexpr int kStatIndices[7] = {144, 116, 163, 75, 1, 211, 136};
constexpr int kMoonIndices[5] = {150, 171, 102, 169, 92};
constexpr int kAmPmIndices[2] = {472, 473};
constexpr int kItemSkillIndices[14] = {568, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 143};
constexpr int kProfessionIndices[59] = {153, 308, 309, 7,   306, 310, 311, 312, 313, 314, 105, 315, 316, 317, 115,
                                        318, 319, 320, 321, 322, 323, 293, 324, 498, 525, 327, 328, 329, 330, 331,
                                        332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 596, 345, 346,
                                        347, 348, 349, 350, 597, 352, 353, 598, 344, 26,  599, 21,  600, 370};

// Both arrays are taken by reference with the same N, so a name table and an index list of
// different lengths do not compile. Only pointers are copied: a text that is missing leaves a null
// name, and a later change of global_text does not reach the table. The indices are not checked,
// so each must be below kGlobalTextCount.
template <size_t N>
void fill_names(const char* (&table)[N], const int (&indices)[N]) {
  for (size_t i = 0; i < N; ++i) table[i] = global_text[indices[i]];
}

// Makes the listed texts fit for use as printf formats. A text whose conversions match the listed
// ones keeps them without long lengths; a text that differs becomes literal, so that formatting it
// reads no arguments of the wrong type or number.
void check_formats() {
  for (size_t i = 0; i < kGameTextFormatCount; ++i) {
    const GameTextFormat& f = kGameTextFormats[i];
    const char* text = global_text[f.index];
    // A missing text stays null and is not reported here.
    if (!text) continue;
    std::string kinds;
    const bool readable = format_conversions(text, kinds);
    // The rewritten text lives in a static array with one slot per text number, so the c_str()
    // pointer put into global_text stays valid until the next load rewrites the slot.
    std::string& adjusted = adjusted_texts[size_t(f.index)];
    // The order counts as well as the number: text 164 is listed as "ssi" and must take two
    // strings and then an integer. A translation that swaps them goes to the literal branch.
    if (readable && kinds == f.conversions) {
      adjusted = without_long_lengths(text);
    } else {
      char line[128];
      std::snprintf(line, sizeof line, "global.txt: text %d does not take the values %s; shown as it stands", f.index,
                    f.conversions);
      write_error_log(line);
      adjusted = literal_format(text);
    }
    // A text that needed no change keeps its pointer into the file buffer.
    if (adjusted != text) global_text[f.index] = adjusted.c_str();
  }
}

// Case-insensitive substring search (ASCII letters).
const char* find_word(const char* text, const char* word) {
  // The word is tried as a prefix at each position, so it is also found in the middle of a longer
  // word. The result points at the match inside the text, and a null text gives null.
  if (!text) return nullptr;
  for (const char* p = text; *p; ++p)
    if (starts_with_word(p, word)) return p;
  return nullptr;
}

// `lower` must be a lower-case ASCII letter, since its capital is worked out from the distance
// between 'a' and 'A'.
const char* find_letter(const char* text, char lower) {
  if (!text) return nullptr;
  for (const char* p = text; *p; ++p)
    if (*p == lower || *p == lower - 'a' + 'A') return p;
  return nullptr;
}

// "a,b" read as a x 1000 + b, a leading quote blanked first.
int32_t number_with_thousands(char* cell) {
  // A null cell counts as 0. The quote is blanked in the table's own buffer, because a number
  // cannot be read past it: a quoted 1,500 gives 1 before the comma and 500 after it, so 1 x 1000
  // + 500 = 1500.
  if (!cell) return 0;
  if (cell[0] == '"') cell[0] = ' ';
  const int64_t high = table_number(cell);
  const char* comma = std::strchr(cell, ',');
  if (!comma) return static_cast<int32_t>(high);
  // The sum is made in 64 bits and then clamped, so a huge cell gives the nearest int32_t limit
  // and does not wrap.
  const int64_t v = high * 1000 + table_number(comma + 1);
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// The words of a cell split at blanks and commas, its quotes blanked. The splitter's buffer holds
// them until the next split.
TableFields cell_words(const char* cell) {
  // Splitting a copy leaves the table's buffer as it was. The copy is cut at max_chars to leave
  // room for the terminator, and a null cell is split as an empty line.
  char copy[TableFields::max_chars + 1];
  size_t n = 0;
  for (const char* p = cell ? cell : ""; *p && n < TableFields::max_chars; ++p) copy[n++] = *p == '"' ? ' ' : *p;
  copy[n] = 0;
  return split_table_line(copy);
}

// The first letter alone decides. The bits lie above the six bits of the skill level, so both fit
// in one number: M with level 4 gives 0x80 | 4 = 0x84.
uint16_t mastery_bits(const char* word) {
  if (!word) return 0;
  switch (word[0]) {
    case 'E': case 'e': return 0x40;
    case 'M': case 'm': return 0x80;
    case 'G': case 'g': return 0x100;
    default: return 0;
  }
}

// A spell cell: the spell and its skill word.
void parse_spell_cell(const char* cell, uint8_t* spell, uint16_t* skill) {
  *spell = 0;
  *skill = 0;
  // A cell holds the spell's words, a mastery word and a level, so fewer than three words leave
  // spell and skill at 0.
  const TableFields words = cell_words(cell);
  if (words.count < 3) return;
  int index = -1;
  // The index starts before the first word and comes back on the last word of the spell's name,
  // which may have one to three words. For "Lightning Bolt,M,4" it comes back as 1, so the mastery
  // is word 2 and the level word 3.
  const int id = parse_monster_spell(words.fields, words.count, &index);
  const char* mastery = index + 1 < words.count ? words.fields[index + 1] : nullptr;
  const char* level = index + 2 < words.count ? words.fields[index + 2] : nullptr;
  *spell = static_cast<uint8_t>(id);
  *skill = static_cast<uint16_t>((table_number(level) & 0x3F) | mastery_bits(mastery));
}

// Reads a chance, gold dice and an item level with its class, each optional. "20%3D6+L2SWORD"
// gives chance 20, 3 dice of 6 sides, item level 2 and class 23. Parts that are absent keep the
// values that `m` came with.
void parse_treasure(const char* cell, MonsterInfo& m) {
  if (!cell) return;
  const char* percent = std::strchr(cell, '%');
  const char* d = find_letter(cell, 'd');
  const char* l = find_letter(cell, 'l');
  // Dice or an item without a percentage are certain, so the chance becomes 100.
  if (percent)
    m.treasure_chance = static_cast<uint8_t>(table_number(cell));
  else if (d || l)
    m.treasure_chance = 100;
  // With a percentage the dice count starts after the sign; read from the start of the cell, it
  // would repeat the chance.
  m.gold_dice_count = static_cast<uint8_t>(table_number(percent ? percent + 1 : cell));
  if (d) m.gold_dice_sides = static_cast<uint8_t>(table_number(d + 1));
  // The level is a single digit right after the letter, and the class word begins right behind it.
  // An l without a digit is taken as part of some other word and sets no item.
  if (l && l[1] >= '0' && l[1] <= '9') {
    m.treasure_item_level = static_cast<uint8_t>(l[1] - '0');
    m.treasure_item_class = static_cast<uint8_t>(parse_treasure_class(l + 2));
  }
}

// "sh" must be tried before the bare "s", which would otherwise take those cells and give 5 in
// place of 0. Words that match nothing give 4.
uint8_t parse_movement(const char* cell) {
  if (starts_with_word(cell, "sh")) return 0;
  if (starts_with_word(cell, "m")) return 1;
  if (starts_with_word(cell, "l")) return 2;
  if (starts_with_word(cell, "g")) return 3;
  if (starts_with_word(cell, "s")) return 5;
  return 4;
}

// Words that start with none of the three letters give 3.
uint8_t parse_ai(const char* cell) {
  if (starts_with_word(cell, "s")) return 0;
  if (starts_with_word(cell, "w")) return 1;
  if (starts_with_word(cell, "n")) return 2;
  return 3;
}

// A letter's place in kLetters is its bit number, so the order of that string is part of the data
// format. "KP2" sets bits 0 and 1, a mask of 3, and a count of 2. Other characters are passed
// over, and without a digit from 2 to 4 the count keeps its earlier value.
void parse_targets(const char* cell, MonsterInfo& m) {
  static constexpr const char* kLetters = "kpadcsrtmxohewg";
  for (const char* p = cell ? cell : ""; *p; ++p) {
    const char c = *p >= 'A' && *p <= 'Z' ? char(*p - 'A' + 'a') : *p;
    if (const char* at = c ? std::strchr(kLetters, c) : nullptr) m.preferred_targets |= 1u << (at - kLetters);
    if (c >= '2' && c <= '4') m.preferred_target_count = static_cast<uint8_t>(c - '0');
  }
}

// The first word of the list that occurs in the cell wins, whatever its place in the cell.
// "disease1x3" gives attack 9 with strength 3, and without an x the strength is 1.
void parse_special_attack(const char* cell, MonsterInfo& m) {
  static constexpr struct {
    const char* word;
    uint8_t value;
  } kAttacks[] = {{"curse", 1},     {"weak", 2},      {"asleep", 3},    {"afraid", 23},     {"drunk", 4},
                  {"insane", 5},    {"poison1", 6},   {"poison2", 7},   {"poison3", 8},     {"disease1", 9},
                  {"disease2", 10}, {"disease3", 11}, {"paralyze", 12}, {"uncon", 13},      {"dead", 14},
                  {"stone", 15},    {"errad", 16},    {"brkitem", 17},  {"brkarmor", 18},   {"brkweapon", 19},
                  {"steal", 20},    {"age", 21},      {"drainsp", 22}};
  m.special_attack = 0;
  m.special_attack_strength = 1;
  if (!cell) return;
  for (const auto& a : kAttacks)
    if (find_word(cell, a.word)) {
      m.special_attack = a.value;
      break;
    }
  // None of the attack words contains an x, so the first x in such a cell starts the strength.
  if (const char* x = find_letter(cell, 'x')) m.special_attack_strength = static_cast<uint8_t>(table_number(x + 1));
}

// The first word picks the ability: shot 1, summon 2, explode 3. The meaning of special_values
// changes with it, so readers must look at special_ability first. A cell with another first word,
// or with too few words for shot or summon, changes nothing.
void parse_special_ability(const char* cell, MonsterInfo& m) {
  const TableFields words = cell_words(cell);
  if (words.count < 1) return;
  char* const* w = words.fields;
  if (same_word(w[0], "shot")) {
    if (words.count < 2) return;
    // The number of shots may be written with or without the x: "x2" and "2" both give 2.
    const char* n = w[1];
    if (*n == 'x' || *n == 'X') ++n;
    m.special_ability = 1;
    m.special_values[2] = static_cast<uint8_t>(table_number(n));
  } else if (same_word(w[0], "summon")) {
    // Needs the word summon, the place (air or ground) and at least one word of the race's name.
    if (words.count < 3 || !(same_word(w[1], "air") || same_word(w[1], "ground"))) return;
    // The split removed the blanks between the words, so the name is joined again with single
    // spaces for the lookup.
    std::string race;
    for (int i = 2; i < words.count; ++i) {
      if (i > 2) race += ' ';
      race += w[i];
    }
    // The first letter of the last word gives the grade: A 1, B 2, C 3, anything else 0. That word
    // stays in the name used for the lookup.
    const char first = w[words.count - 1][0];
    const int index = monster_races.find_by_name(race.c_str());
    // An unknown race is reported and the monster is left without an ability, so no bad index is
    // stored.
    if (index < 0) {
      char message[TableFields::max_chars + 64];
      std::snprintf(message, sizeof message, "Can't create random monster: '%s' See MapStats!", race.c_str());
      CFatalException::report(message, "Itemdata", __LINE__);
      m.special_ability = 0;
      m.special_kind = 0;
      return;
    }
    m.special_ability = 2;
    m.special_values[0] = first == 'a' || first == 'A' ? 1 : first == 'b' || first == 'B' ? 2 : first == 'c' || first == 'C' ? 3 : 0;
    m.special_values[1] = same_word(w[1], "ground") ? 1 : 0;
    // The race is stored from 1 upwards, which keeps 0 free for no race.
    m.special_kind = static_cast<int16_t>(index + 1);
  } else if (same_word(w[0], "explode")) {
    m.special_ability = 3;
    // Missing words are passed as null and give the parsers' defaults: 0 dice of 1 side with no
    // bonus, and damage kind 4.
    parse_dice(words.count > 1 ? w[1] : nullptr, &m.special_values[0], &m.special_values[1], &m.special_values[2]);
    m.special_kind = static_cast<int16_t>(parse_damage_kind(words.count > 2 ? w[2] : nullptr));
  }
}

// A word starting with i stands for the fixed value 200; other cells are read as plain numbers.
uint8_t parse_resistance(const char* cell) {
  if (starts_with_word(cell, "i")) return 200;
  return static_cast<uint8_t>(table_number(cell));
}

// Builds the monster in a local value and stores it whole at the end, so nothing of an earlier row
// with the same id remains. Cells guarded by has() keep MonsterInfo's defaults when blank. `id`
// must already lie in 1 to kRows - 1, as it indexes three arrays unchecked.
void parse_monster_row(const TableRow& row, int id, MonsterStats& stats) {
  MonsterInfo m;
  m.id = static_cast<uint16_t>(id);
  stats.names[id] = row.text(1);
  stats.picture_names[id] = row.text(2);
  m.level = static_cast<uint8_t>(row.number(3));
  m.hit_points = number_with_thousands(row.raw(4));
  m.armor_class = row.number(5);
  m.experience = number_with_thousands(row.raw(6));
  parse_treasure(row.raw(7), m);
  if (row.number(8)) m.flags |= 1;
  // Only a word starting with n means no; any other filled cell makes the monster a flier.
  if (row.has(9)) m.flies = starts_with_word(row.raw(9), "n") ? 0 : 1;
  if (row.has(10)) m.movement = parse_movement(row.raw(10));
  if (row.has(11)) m.ai_type = parse_ai(row.raw(11));
  m.hostility = static_cast<uint8_t>(row.number(12));
  m.speed = row.number(13);
  m.recovery = row.number(14);
  parse_targets(row.raw(15), m);
  if (row.has(16)) parse_special_attack(row.raw(16), m);
  m.attack1_damage_kind = static_cast<uint8_t>(parse_damage_kind(row.raw(17)));
  parse_dice(row.raw(18), &m.attack1_dice_count, &m.attack1_dice_sides, &m.attack1_dice_bonus);
  m.attack1_missile = static_cast<uint8_t>(parse_missile_kind(row.raw(19)));
  m.attack2_chance = static_cast<uint8_t>(row.number(20));
  m.attack2_damage_kind = static_cast<uint8_t>(parse_damage_kind(row.raw(21)));
  parse_dice(row.raw(22), &m.attack2_dice_count, &m.attack2_dice_sides, &m.attack2_dice_bonus);
  m.attack2_missile = static_cast<uint8_t>(parse_missile_kind(row.raw(23)));
  m.spell1_chance = static_cast<uint8_t>(row.number(24));
  if (row.has(25)) parse_spell_cell(row.raw(25), &m.spell1, &m.spell1_skill);
  m.spell2_chance = static_cast<uint8_t>(row.number(26));
  if (row.has(27)) parse_spell_cell(row.raw(27), &m.spell2, &m.spell2_skill);
  // The ten resistances stand in columns 28-37, and a blank cell means 0.
  for (int i = 0; i < 10; ++i) m.resistances[i] = row.has(28 + i) ? parse_resistance(row.raw(28 + i)) : 0;
  if (row.has(38)) parse_special_ability(row.raw(38), m);
  stats.infos[id] = m;
}

// "min-max"; a cell without a dash gives 1 and 1.
uint8_t parse_group(const char* cell, uint8_t* maximum) {
  // For "2-5" the function returns 2 and sets the maximum to 5.
  const char* dash = cell ? std::strchr(cell, '-') : nullptr;
  if (!dash) {
    *maximum = 1;
    return 1;
  }
  *maximum = static_cast<uint8_t>(table_number(dash + 1));
  char before[16] = {};
  // Only the part before the dash is copied, so the minimum is read from that part alone. It is
  // cut to 15 characters, and the zeroed array supplies the terminator.
  const size_t n = std::min(size_t(dash - cell), sizeof before - 1);
  std::memcpy(before, cell, n);
  return static_cast<uint8_t>(table_number(before));
}

// The result is the word's place in the list, so the order must not change. Upper and lower case
// must match exactly; a null or unlisted word gives kSoundEnvironmentOther.
uint8_t parse_environment(const char* word) {
  static constexpr const char* kWords[26] = {
      "GENERIC", "PADDEDCELL", "ROOM",     "BATHROOM",        "LIVINGROOM", "STONEROOM",     "AUDITORIUM",
      "CONCERTHALL", "CAVE",   "ARENA",    "HANGAR",          "CARPETEDHALLWAY", "HALLWAY",  "STONECORRIDOR",
      "ALLEY",   "FOREST",     "CITY",     "MOUNTAINS",       "QUARRY",     "PLAIN",         "PARKINGLOT",
      "SEWERPIPE", "UNDERWATER", "DRUGGED", "DIZZY",           "PSYCHOTIC"};
  for (int i = 0; i < 26; ++i)
    if (word && std::strcmp(word, kWords[i]) == 0) return static_cast<uint8_t>(i);
  return kSoundEnvironmentOther;
}

// These numbers are handed out as damage kinds by get_spell_damage_kind. A word that is not listed
// gives 4.
uint8_t school_of(const char* word) {
  static constexpr struct {
    const char* word;
    uint8_t kind;
  } kSchools[] = {{"fire", 0},   {"air", 1},   {"water", 2}, {"earth", 3}, {"magic", 5},
                  {"spirit", 6}, {"mind", 7}, {"body", 8},  {"light", 9}, {"dark", 10}};
  for (const auto& s : kSchools)
    if (same_word(word, s.word)) return s.kind;
  return 4;
}

// Each letter sets its own bit, so order and repeats do not matter: "CX" and "xc" both give 4 + 8
// = 12.
uint8_t spell_letters(const char* cell) {
  uint8_t flags = 0;
  for (const char* p = cell ? cell : ""; *p; ++p) switch (*p) {
      case 'c': case 'C': flags |= 4; break;
      case 'e': case 'E': flags |= 2; break;
      case 'm': case 'M': flags |= 1; break;
      case 'x': case 'X': flags |= 8; break;
      default: break;
    }
  return flags;
}

}  // namespace

// ---- the game text table ----

const char* class_names[36];
const char* condition_names[19];
const char* skill_names[38];
const char* party_buff_names[20];
const char* player_buff_names[24];
const char* month_names[12];
const char* weekday_names[7];
const char* magic_school_names[9];
const char* stat_names[7];
const char* moon_phase_names[5];
const char* am_pm_suffixes[2];
const char* item_skill_names[14];
const char* npc_profession_names[59];

// Each row pairs a text number with the values its callers pass, in order: s for a string, i for
// an integer. When a call's arguments change, its row must change too, or check_formats will
// accept the wrong texts and turn the right ones into literals.
const GameTextFormat kGameTextFormats[] = {
    {67, "s"},   // a member lacks a skill: the member's name
    {654, "s"},  // item 601's name with its owner's name (a name that does not end in "s")
    {655, "s"},  // the same for a name that ends in "s"
    {164, "ssi"},  // a blow: the member, the monster, the damage
    {175, "sis"},  // a kill: the member, the damage, the monster
    {189, "ssi"},  // a shot: the member, the monster, the damage
    {302, "si"},   // gold stolen: the member, the amount
    {304, "ss"},   // an item stolen: the member, the item
    {376, "s"},    // caught stealing: the member
    {377, "s"},    // nothing to steal: the member
    {378, "sii"},  // a date: the month, the day, the year
    {471, "s"},    // loot: the item
    {490, "is"},   // loot: the gold, the item
    {635, "ss"},   // a stun: the member, the monster
    {636, "ss"},   // a paralysis: the member, the monster
    {637, "s"},    // a dodged arrow: the member
    {414, "isis"},  // a closed house: the opening hour and word, the closing hour and word
    {429, "ss"},    // a name with a title: the name, the title
    {408, "s"},     // dismiss a follower: the name
    {576, "i"},     // the arena's prize: the gold
    {427, "ss"},    // a member who cannot act: the name, the reason (text 541)
    {468, "i"},     // a skill line's cost in skill points
    {469, "i"},     // the skill points still missing
};
const size_t kGameTextFormatCount = sizeof kGameTextFormats / sizeof kGameTextFormats[0];

// An index out of range and a missing text both give "", so the result is never null.
const char* game_text(int index) { return index >= 0 && index < kGlobalTextCount ? or_empty(global_text[index]) : ""; }

void load_global_text() { load_global_text(read_table_entry("global.txt")); }

// A text's number is the position of its line after the two header lines; column 0 is not read. A
// missing or extra line would therefore shift the number of every text after it. If the file ends
// early, the remaining texts stay null.
void load_global_text(TableText text) {
  keep(global_text_buffer, text);
  for (const char*& entry : global_text) entry = nullptr;
  TableLines lines(text);
  lines.skip(2);
  for (int i = 0; i < kGlobalTextCount; ++i) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    if (row.has(1)) global_text[i] = row.text(1);
  }
  // Must run before the name tables are filled, because they copy the pointers as they stand at
  // that moment.
  check_formats();
  fill_names(class_names, kClassIndices);
  fill_names(condition_names, kConditionIndices);
  fill_names(skill_names, kSkillIndices);
  fill_names(party_buff_names, kPartyBuffIndices);
  fill_names(player_buff_names, kPlayerBuffIndices);
  // The month names are the only ones in one unbroken run, texts 415-426, so they need no index
  // list.
  for (int i = 0; i < 12; ++i) month_names[i] = global_text[415 + i];
  fill_names(weekday_names, kWeekdayIndices);
  fill_names(magic_school_names, kSchoolIndices);
  fill_names(stat_names, kStatIndices);
  fill_names(moon_phase_names, kMoonIndices);
  fill_names(am_pm_suffixes, kAmPmIndices);
  fill_names(item_skill_names, kItemSkillIndices);
  fill_names(npc_profession_names, kProfessionIndices);
}

// ---- spells ----

SpellDescription spell_descriptions[kSpellRows];

void load_spells_table() { load_spells_table(read_table_entry("spells.txt")); }

void load_spells_table(TableText text) {
  keep(spells_text, text);
  for (SpellDescription& s : spell_descriptions) s = SpellDescription();
  TableLines lines(text);
  lines.skip(2);
  // Row 0 stays empty, so a spell id can be used directly as the index. The id comes from the
  // line's position, which makes the header skip below necessary to keep ids and lines in step.
  for (int id = 1; id < kSpellRows; ++id) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    SpellDescription& s = spell_descriptions[id];
    s.name = row.text(2);
    // A blank school gives 0, the same value as fire, while an unknown word gives 4.
    s.school = row.has(3) ? school_of(row.raw(3)) : 0;
    s.short_name = row.text(4);
    s.description = row.text(5);
    for (int m = 0; m < 4; ++m) s.mastery_texts[m] = row.text(6 + m);
    s.letter_flags = spell_letters(row.raw(10));
    if (id % 11 == 0) lines.skip(1);  // the next school's header
  }
}

// An id outside the table gives 0, which is also the fire kind, so the result does not show that
// the id was wrong.
int get_spell_damage_kind(int spell_id) {
  return spell_id >= 0 && spell_id < kSpellRows ? spell_descriptions[spell_id].school : 0;
}

// Works from the id alone and needs no loaded table. Each school has 11 spells in a row: spell 11
// gives 10 / 11 = 0, spell 12 gives 11 / 11 = 1, and spell 99 gives 98 / 11 = 8, the last colour.
// Ids outside 1-99 give 0.
uint32_t spell_school_rgb(int spell_id) {
  static constexpr uint32_t kColours[9] = {0xFF5500, 0x96D4FF, 0x0080FF, 0x808080, 0xE1E1E1,
                                           0xEB0FFF, 0xFF8000, 0xFFFF9B, 0xC0C0F0};
  if (spell_id < 1 || spell_id > 99) return 0;
  return kColours[(spell_id - 1) / 11];
}

// Splits the 0xRRGGBB value into its three bytes for the 16-bit pixel format; an id outside 1-99
// passes on zeros.
uint16_t spell_school_colour(int spell_id) {
  const uint32_t c = spell_school_rgb(spell_id);
  return rgb_to_pixel16(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
}

// ---- history ----

HistoryText history_texts[kHistoryRows];

void load_history_texts() { load_history_texts(read_table_entry("history.txt")); }

void load_history_texts(TableText text) {
  keep(history_text, text);
  for (HistoryText& h : history_texts) h = HistoryText();
  TableLines lines(text);
  lines.skip(1);
  // History rows count from 1, so row 0 stays empty.
  for (int i = 1; i < kHistoryRows; ++i) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    history_texts[i].text = row.text(1);
    history_texts[i].time = static_cast<uint8_t>(row.number(2));
    history_texts[i].title = row.text(3);
  }
}

// ---- maps ----

MapStats map_stats;
// Row 0 of map_stats holds no map, and find_by_file_name gives the same 0 when it finds nothing.
int32_t current_map_index = 0;

void MapStats::load() { load(read_table_entry("MapStats.txt")); }

// A map's index is its line position after three header lines, counted from 1. Other columns are
// read by fixed number, so a column added to the file would shift them.
void MapStats::load(TableText table) {
  keep(text, table);
  for (MapInfo& m : maps) m = MapInfo();
  TableLines lines(table);
  lines.skip(3);
  for (int i = 1; i < kRows; ++i) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    MapInfo& m = maps[i];
    m.name = row.text(1);
    m.file_name = row.text(2);
    m.reset_count = row.number(3);
    m.first_visit_day = row.number(4);
    m.perception_difficulty = row.number(5);
    m.refill_days = row.number(6);
    m.alert_days = row.number(7);
    m.steal_permission = row.number(8);
    m.lock_difficulty = static_cast<uint8_t>(row.number(9));
    m.trap_difficulty = static_cast<uint8_t>(row.number(10));
    m.treasure_level = static_cast<uint8_t>(row.number(11));
    m.encounter_chance = static_cast<uint8_t>(row.number(12));
    // The three chances stand side by side in columns 13-15, and then each monster has a block of
    // four columns starting at 16. For k = 1 the picture is in column 20, the difficulty in 22 and
    // the group size in 23.
    for (int k = 0; k < 3; ++k) {
      m.monster_chances[k] = static_cast<uint8_t>(row.number(13 + k));
      m.monster_pictures[k] = row.text(16 + 4 * k);
      m.monster_difficulties[k] = static_cast<uint8_t>(row.number(18 + 4 * k));
      if (row.has(19 + 4 * k)) m.group_minimum[k] = parse_group(row.raw(19 + 4 * k), &m.group_maximum[k]);
    }
    m.music_track = static_cast<uint8_t>(row.number(28));
    if (row.has(29)) m.sound_environment = parse_environment(row.raw(29));
  }
  // The count is the table's full size even when the file was shorter; the unfilled rows have a
  // null file name, which the search below skips.
  count = kRows;
}

// The first match wins. A return of 0 means not found, which works because row 0 is never filled.
int MapStats::find_by_file_name(const char* file_name) const {
  if (!file_name) return 0;
  for (int i = 1; i < count && i < kRows; ++i)
    if (maps[i].file_name && same_word(maps[i].file_name, file_name)) return i;
  return 0;
}

// ---- hostility ----

uint8_t monster_hostility[89][89];

void load_hostility_table() { load_hostility_table(read_table_entry("hostile.txt")); }

// The table is stored turned round: the cell in column c of line r goes to [c - 1][r], so column 5
// of the third line lands in [4][2]. The first blank cell ends its line, and everything not read
// stays 0.
void load_hostility_table(TableText text) {
  std::memset(monster_hostility, 0, sizeof monster_hostility);
  TableLines lines(text);
  lines.skip(1);
  for (int r = 0; r < 89; ++r) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    for (int c = 1; c <= 89 && row.has(c); ++c) monster_hostility[c - 1][r] = static_cast<uint8_t>(row.number(c));
  }
  // Only numbers were copied out, so nothing points into the buffer any more.
  free_table_text(text.data);
}

// ---- monsters ----

MonsterStats monster_stats;

void MonsterStats::load() { load(read_table_entry("monsters.txt")); }

// Fills the rows by the id in column 0. A row with no id, or with 0, takes the number after the
// previous row's: a row with id 10 and then one without give 10 and 11. A repeated id replaces the
// earlier row.
void MonsterStats::load(TableText table) {
  keep(text, table);
  for (int i = 0; i < kRows; ++i) {
    infos[i] = MonsterInfo();
    names[i] = picture_names[i] = nullptr;
  }
  TableLines lines(table);
  lines.skip(4);
  int next = 1;
  while (next < kRows) {
    char* line = lines.next();
    if (!line) break;
    const TableRow row(line);
    // An empty line is skipped without using up an id.
    if (row.count() == 0) continue;
    int id = row.number(0);
    if (id == 0) id = next;
    // The id indexes the arrays directly, so a bad one stops the reading; the monsters read up to
    // then stay.
    if (id < 1 || id >= kRows) {
      char message[96];
      std::snprintf(message, sizeof message, "monsters.txt: monster id %d outside 1-%d; the table ends here", id, kRows - 1);
      write_error_log(message);
      break;
    }
    parse_monster_row(row, id, *this);
    next = id + 1;
  }
  // One more than the last id read, which is the bound the search by name uses.
  count = next;
}

void MonsterStats::load_placement_names() { load_placement_names(read_table_entry("placemon.txt")); }

void MonsterStats::load_placement_names(TableText table) {
  keep(placement_text, table);
  for (const char*& n : placement_names) n = nullptr;
  TableLines lines(table);
  lines.skip(1);
  for (int i = 0; i < kPlacementNames; ++i) {
    char* line = lines.next();
    if (!line) break;
    placement_names[i] = TableRow(line).text(1);
  }
  placement_count = kPlacementNames + 1;
}

// Compares the picture names of column 2, not the displayed names of column 1, and passes over
// rows that lack either. It returns the monster's id, or -1, since 0 is not searched.
int MonsterStats::find_by_name(const char* picture) const {
  if (!picture) return -1;
  for (int i = 1; i < count && i < kRows; ++i)
    if (names[i] && picture_names[i] && same_word(picture_names[i], picture)) return i;
  return -1;
}

const char* MonsterStats::name(int id) const { return id >= 0 && id < kRows ? or_empty(names[id]) : ""; }
const char* MonsterStats::picture_name(int id) const { return id >= 0 && id < kRows ? or_empty(picture_names[id]) : ""; }

// The values are the item classes that ItemTable::generate_item takes. A word that is not listed
// gives 0, which there means any kind.
int parse_treasure_class(const char* word) {
  static constexpr struct {
    const char* word;
    int value;
  } kClasses[] = {{"WEAPON", 20}, {"ARMOR", 21},  {"MISC", 22},    {"SWORD", 23},     {"DAGGER", 24},
                  {"AXE", 25},    {"SPEAR", 26},  {"BOW", 27},     {"MACE", 28},      {"CLUB", 29},
                  {"STAFF", 30},  {"LEATHER", 31}, {"CHAIN", 32},  {"PLATE", 33},     {"SHIELD", 34},
                  {"HELM", 35},   {"BELT", 36},   {"CAPE", 37},    {"GAUNTLETS", 38}, {"BOOTS", 39},
                  {"RING", 40},   {"AMULET", 41}, {"WAND", 42},    {"SCROLL", 43},    {"GEM", 46}};
  for (const auto& c : kClasses)
    if (same_word(word, c.word)) return c.value;
  return 0;
}

// One letter is enough except for m, where the second letter separates "mind" (7) from "magic"
// (5). Null and all other letters give 4.
int parse_damage_kind(const char* word) {
  if (!word) return 4;
  switch (word[0]) {
    case 'f': case 'F': return 0;
    case 'a': case 'A': return 1;
    case 'w': case 'W': return 2;
    case 'e': case 'E': return 3;
    case 's': case 'S': return 6;
    case 'm': case 'M': return word[1] == 'i' || word[1] == 'I' ? 7 : 5;
    case 'l': case 'L': return 9;
    case 'd': case 'D': return 10;
    default: return 4;
  }
}

// "2d6+3" gives 2, 6 and 3. A plain "5" becomes 5 dice of one side, a fixed amount that the same
// roll can handle. A null text leaves 0 dice of 1 side, and a bonus is read even when no dice
// stand before it.
void parse_dice(const char* text, uint8_t* count, uint8_t* sides, uint8_t* bonus) {
  *count = 0;
  *sides = 1;
  *bonus = 0;
  if (!text) return;
  if (const char* d = find_letter(text, 'd')) {
    *count = static_cast<uint8_t>(table_number(text));
    *sides = static_cast<uint8_t>(table_number(d + 1));
  } else if (text[0] >= '0' && text[0] <= '9') {
    *count = static_cast<uint8_t>(table_number(text));
    *sides = 1;
  }
  if (const char* plus = std::strchr(text, '+')) *bonus = static_cast<uint8_t>(table_number(plus + 1));
}

// Unlisted words give 0, so a monster without a missile needs no special entry.
int parse_missile_kind(const char* word) {
  static constexpr struct {
    const char* word;
    int value;
  } kMissiles[] = {{"ARROW", 1}, {"ARROWF", 2}, {"FIRE", 3}, {"AIR", 4},   {"WATER", 5},  {"EARTH", 6},
                   {"SPIRIT", 7}, {"MIND", 8},  {"BODY", 9}, {"LIGHT", 10}, {"DARK", 11}, {"ENER", 13}};
  for (const auto& m : kMissiles)
    if (same_word(word, m.word)) return m.value;
  return 0;
}

// `index` is the last word already used, so the name starts one after it; pass -1 for the first
// word. Only the first word of the name is compared, and `words` tells how many to step over:
// "Day" moves the index by 3, "Haste" by 1.
int parse_monster_spell(char* const* words, int word_count, int* index) {
  static constexpr struct {
    const char* word;
    int spell;
    int words;
  } kSpells[] = {{"Dispel", 80, 2},    {"Day", 85, 3},        {"Hour", 86, 3},      {"Shield", 17, 1},
                 {"Spirit", 52, 2},    {"Power", 77, 2},      {"Meteor", 9, 2},     {"Lightning", 18, 2},
                 {"Implosion", 20, 1}, {"Stone", 38, 2},      {"Haste", 5, 1},      {"Heroism", 51, 1},
                 {"Pain", 95, 2},      {"Sparks", 15, 1},     {"Light", 78, 2},     {"Toxic", 90, 2},
                 {"ShrapMetal", 93, 1}, {"Paralyze", 81, 1},  {"Fireball", 6, 1},   {"Incinerate", 11, 1},
                 {"Fire", 2, 2},       {"Rock", 41, 2},       {"Mass", 44, 2},      {"Ice", 26, 2},
                 {"Acid", 29, 2},      {"Bless", 46, 1},      {"Dragon", 97, 2},    {"Reanimate", 89, 1},
                 {"Summon", 82, 2},    {"Fate", 47, 1},       {"Harm", 70, 1},      {"Mind", 57, 2},
                 {"Blades", 39, 1},    {"Psychic", 65, 2},    {"Hammerhands", 73, 1}};
  const int at = *index + 1;
  const char* word = at >= 0 && at < word_count ? words[at] : nullptr;
  for (const auto& s : kSpells)
    if (same_word(word, s.word)) {
      *index += s.words;
      return s.spell;
    }
  // An unknown name is reported, counted as one word so that the caller's index still advances,
  // and returned as spell 0.
  char message[TableFields::max_chars + 32];
  std::snprintf(message, sizeof message, "Unknown monster spell %s", or_empty(word));
  CFatalException::report(message, "Itemdata", __LINE__);
  *index += 1;
  return 0;
}

// ---- descriptions ----

SkillDescriptions skill_descriptions;
const char* stat_descriptions[26];
const char* class_descriptions[36];

void load_description_texts() {
  load_description_texts(read_table_entry("skilldes.txt"), read_table_entry("stats.txt"),
                         read_table_entry("class.txt"));
}

// Three separate tables, each with one header line and rows taken by position. Every target is
// reset before its lines are read, so a short file leaves empty entries and no pointers into the
// freed buffer.
void load_description_texts(TableText skills, TableText stats, TableText classes) {
  keep(skills_text, skills);
  skill_descriptions = SkillDescriptions();
  TableLines skill_lines(skills);
  skill_lines.skip(1);
  for (int i = 0; i < 37; ++i) {
    char* line = skill_lines.next();
    if (!line) break;
    const TableRow row(line);
    skill_descriptions.description[i] = row.text(1);
    // The mastery texts are stored by mastery first and skill second; columns 2-5 hold the four of
    // them.
    for (int m = 0; m < 4; ++m) skill_descriptions.mastery[m][i] = row.text(2 + m);
  }
  keep(stats_text, stats);
  for (const char*& d : stat_descriptions) d = nullptr;
  TableLines stat_lines(stats);
  stat_lines.skip(1);
  for (const char*& d : stat_descriptions) {
    char* line = stat_lines.next();
    if (!line) break;
    d = TableRow(line).text(1);
  }
  keep(classes_text, classes);
  for (const char*& d : class_descriptions) d = nullptr;
  TableLines class_lines(classes);
  class_lines.skip(1);
  for (const char*& d : class_descriptions) {
    char* line = class_lines.next();
    if (!line) break;
    d = TableRow(line).text(1);
  }
}

// Pointers into the freed buffers are cleared along with them, so name() and picture_name() give
// "" afterwards. The numbers in monster_stats.infos stay as they are. A new text field taken from
// one of these tables must be cleared here as well.
void release_text_tables() {
  free_table_text(monster_stats.text);
  free_table_text(monster_stats.placement_text);
  free_table_text(skills_text);
  free_table_text(history_text);
  for (int i = 0; i < MonsterStats::kRows; ++i) monster_stats.names[i] = monster_stats.picture_names[i] = nullptr;
  for (const char*& n : monster_stats.placement_names) n = nullptr;
  skill_descriptions = SkillDescriptions();
  for (HistoryText& h : history_texts) h = HistoryText();
}
