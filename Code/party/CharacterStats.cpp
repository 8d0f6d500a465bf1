// Character statistics and skills: base and actual statistics, level and age, the bonus tables of
// worn items, timed effects and skills, the effective skill, resistances and the figures derived
// from skills.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "engine/sound/Sound.h"
#include "orvtext/orvtext.h"
#include "party/NPCTable.h"
#include "party/CharacterRules.h"
#include "party/Itemdata.h"
#include "party/StatusLine.h"

using namespace character_rules;

namespace {

// ---- tables ----

// stat_bonus: the first threshold the value reaches gives the bonus; below 3, -6.
constexpr int kStatThresholds[] = {500, 400, 350, 300, 275, 250, 225, 200, 175, 150, 125, 100, 75, 50,
                                   40,  35,  30,  25,  21,  19,  17,  15,  13,  11,  9,   7,   5,  3};
// Paired with kStatThresholds by index: 15 gives 1, 13 gives 0 and 3 gives -5.
constexpr int kStatBonuses[] = {30, 25, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                8,  7,  6,  5,  4,  3,  2,  1,  0,  -1, -2, -3, -4, -5};
// stat_bonus() walks both arrays with one index, so a threshold added without its bonus must not
// compile.
static_assert(std::size(kStatThresholds) == std::size(kStatBonuses));

// Percent of a statistic by age band (below 50, 100, 150, 65535), in attribute order 0-6.
constexpr int kAgePercent[7][4] = {
    {100, 75, 40, 10},   // strength
    {100, 150, 100, 10}, // intellect
    {100, 150, 100, 10}, // willpower
    {100, 75, 40, 10},   // endurance
    {100, 100, 40, 10},  // accuracy
    {100, 100, 40, 10},  // speed
    {100, 100, 100, 100} // luck
};

// Percent of a statistic by the worst condition 0-18, in attribute order 0-6.
constexpr int kConditionPercent[7][19] = {
    {100, 100, 100, 120, 50, 200, 75, 60, 50, 30, 25, 10, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 50, 25, 10, 100, 100, 75, 60, 50, 30, 100, 100, 100, 100, 100, 1, 100},
    {100, 100, 100, 50, 25, 10, 100, 100, 75, 60, 50, 30, 100, 100, 100, 100, 100, 1, 100},
    {100, 100, 100, 100, 50, 150, 75, 60, 50, 30, 25, 10, 100, 100, 100, 100, 100, 100, 100},
    {100, 100, 100, 50, 10, 100, 75, 60, 50, 30, 25, 10, 100, 100, 100, 100, 100, 50, 100},
    {100, 100, 100, 120, 20, 120, 75, 60, 50, 30, 25, 10, 100, 100, 100, 100, 100, 50, 100},
    {100, 100, 100, 100, 200, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
};

// The timed effects that raise an attribute: the member's effect slot and the party's (-1 none).
struct EffectSlots {
  // `player` indexes Player::effects without a test in get_effect_bonus(), so it must be a real
  // slot in every row; `party` alone may be -1.
  int attribute, player, party;
};
// The lookup stops at the first row of an attribute, so a second row for the same attribute would
// be ignored. Attributes without a row, such as the level or the spirit resistance, get nothing
// from timed effects.
constexpr EffectSlots kEffectSlots[] = {
    {ATTRIBUTE_STRENGTH, PLAYER_BUFF_STRENGTH, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_INTELLECT, PLAYER_BUFF_INTELLECT, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_WILLPOWER, PLAYER_BUFF_WILLPOWER, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_ENDURANCE, PLAYER_BUFF_ENDURANCE, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_ACCURACY, PLAYER_BUFF_ACCURACY, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_SPEED, PLAYER_BUFF_SPEED, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_LUCK, PLAYER_BUFF_LUCK, PARTY_BUFF_DAY_OF_GODS},
    {ATTRIBUTE_ARMOR_CLASS, PLAYER_BUFF_STONESKIN, PARTY_BUFF_STONESKIN},
    {ATTRIBUTE_RESIST_FIRE, PLAYER_BUFF_RESIST_FIRE, PARTY_BUFF_RESIST_FIRE},
    {ATTRIBUTE_RESIST_AIR, PLAYER_BUFF_RESIST_AIR, PARTY_BUFF_RESIST_AIR},
    {ATTRIBUTE_RESIST_WATER, PLAYER_BUFF_RESIST_WATER, PARTY_BUFF_RESIST_WATER},
    {ATTRIBUTE_RESIST_EARTH, PLAYER_BUFF_RESIST_EARTH, PARTY_BUFF_RESIST_EARTH},
    {ATTRIBUTE_RESIST_MIND, PLAYER_BUFF_RESIST_MIND, PARTY_BUFF_RESIST_MIND},
    {ATTRIBUTE_RESIST_BODY, PLAYER_BUFF_RESIST_BODY, PARTY_BUFF_RESIST_BODY},
    {ATTRIBUTE_ATTACK, PLAYER_BUFF_BLESS, -1},
    {ATTRIBUTE_SHOOTING, PLAYER_BUFF_BLESS, -1},
    {ATTRIBUTE_MELEE_DAMAGE_BONUS, PLAYER_BUFF_HEROISM, PARTY_BUFF_HEROISM},
};

// The skill behind a skill attribute (16-23, 34-46); -1 for other codes.
int skill_of_attribute(int attribute) {
  // get_item_bonus() uses the result as an index into `skills` after testing is_skill_attribute().
  // Both must cover the same codes, or -1 would reach the array.
  switch (attribute) {
    case ATTRIBUTE_SKILL_ALCHEMY: return SKILL_ALCHEMY;
    case ATTRIBUTE_SKILL_STEALING: return SKILL_STEALING;
    case ATTRIBUTE_SKILL_DISARM_TRAPS: return SKILL_DISARM_TRAPS;
    case ATTRIBUTE_SKILL_IDENTIFY_ITEM: return SKILL_IDENTIFY_ITEM;
    case ATTRIBUTE_SKILL_IDENTIFY_MONSTER: return SKILL_IDENTIFY_MONSTER;
    case ATTRIBUTE_SKILL_WEAPON_MASTERY: return SKILL_WEAPON_MASTERY;
    case ATTRIBUTE_SKILL_AGILITY: return SKILL_AGILITY;
    case ATTRIBUTE_SKILL_UNARMED: return SKILL_UNARMED;
    case ATTRIBUTE_SKILL_FIRE: return SKILL_FIRE;
    case ATTRIBUTE_SKILL_AIR: return SKILL_AIR;
    case ATTRIBUTE_SKILL_WATER: return SKILL_WATER;
    case ATTRIBUTE_SKILL_EARTH: return SKILL_EARTH;
    case ATTRIBUTE_SKILL_SPIRIT: return SKILL_SPIRIT;
    case ATTRIBUTE_SKILL_MIND: return SKILL_MIND;
    case ATTRIBUTE_SKILL_BODY: return SKILL_BODY;
    case ATTRIBUTE_SKILL_LIGHT: return SKILL_LIGHT;
    case ATTRIBUTE_SKILL_DARK: return SKILL_DARK;
    case ATTRIBUTE_SKILL_MEDITATION: return SKILL_MEDITATION;
    case ATTRIBUTE_SKILL_BOW: return SKILL_BOW;
    case ATTRIBUTE_SKILL_SHIELD: return SKILL_SHIELD;
    case ATTRIBUTE_SKILL_LEARNING: return SKILL_LEARNING;
    default: return -1;
  }
}

// The gap 24-33 holds the level, the attack and damage figures and the spirit resistance, which
// need no skill.
constexpr bool is_skill_attribute(int a) { return (a >= 16 && a <= 23) || (a >= 34 && a <= 46); }

// The running figures of the item bonus: the sum, the half-skill term (set, not added) and the
// skill sum of the artifacts.
struct ItemBonus {
  int64_t sum = 0;
  // Being set rather than added, this term counts once even when two worn items raise the same
  // magic skill.
  int64_t half_skill = 0;
  int64_t skill_sum = 0;
  // Keeps the larger figure instead of adding: items of strength 4 and 6 give 6, not 10.
  void at_least(int64_t v) { sum = std::max(sum, v); }
};

// One change of an artifact or relic: `first`-`last` attributes get `amount`; kind `plain` adds
// to the sum, `skill` to the skill sum, `half` sets the half-skill term from the magic skill
// `amount`.
enum class Change { plain, skill, half };
// The range `first`-`last` is inclusive. For `half`, `amount` holds a Skill number and not a
// quantity.
struct ArtifactChange {
  int item, first, last, amount;
  Change kind = Change::plain;
};
// This code lies apart from the resistances 10-15, so a change to all resistances needs a second
// row for it, as items 516 and 525 have.
constexpr int kSpirit = 33;  // attribute of the spirit resistance
// An item may have several rows, and each one whose range holds the attribute is applied. Item 514
// gives 150 to attribute 0 but takes 40 from attributes 1, 2 and 5.
constexpr ArtifactChange kArtifactChanges[] = {
    {500, 5, 5, 50},
    {501, 0, 0, 40},
    {502, 21, 21, 10, Change::skill}, {502, 2, 2, 40},
    {503, 17, 18, 5, Change::skill}, {503, 6, 6, 40},
    {504, 0, 6, 10},
    {505, 3, 3, 25},
    {506, 10, 10, 50},
    {510, 4, 4, 50},
    {511, 22, 23, 10, Change::skill},
    {512, 36, 36, SKILL_WATER, Change::half}, {512, 5, 5, 40},
    {513, 39, 39, SKILL_MIND, Change::half}, {513, 42, 42, SKILL_DARK, Change::half},
    {514, 0, 0, 150}, {514, 1, 2, -40}, {514, 5, 5, -40},
    {515, 42, 42, SKILL_DARK, Change::half}, {515, 43, 43, 15, Change::skill},
    {516, 17, 18, 5, Change::skill}, {516, 6, 6, 50}, {516, 10, 15, -10}, {516, kSpirit, kSpirit, -10},
    {517, 18, 18, 5, Change::skill},
    {518, 0, 0, 100}, {518, 3, 3, 100}, {518, 9, 9, -15},
    {519, 45, 45, 5, Change::skill}, {519, 14, 15, -10},
    {520, 3, 3, 50},
    {521, 0, 0, 15}, {521, 2, 2, 15}, {521, 6, 6, -40},
    {522, 46, 46, 15, Change::skill}, {522, 3, 3, -50},
    {523, 34, 34, SKILL_FIRE, Change::half}, {523, 12, 12, 50}, {523, 2, 2, 30}, {523, 9, 9, -20},
    {524, 0, 0, 75}, {524, 5, 5, -40},
    {525, 5, 6, 50}, {525, 10, 15, -15}, {525, kSpirit, kSpirit, -15},
    {526, 4, 4, 150}, {526, 44, 44, 5, Change::skill}, {526, 9, 9, -25},
    {527, 39, 39, SKILL_MIND, Change::half}, {527, 40, 40, SKILL_BODY, Change::half}, {527, 5, 5, -40},
    {528, 38, 38, SKILL_SPIRIT, Change::half}, {528, 0, 0, 75}, {528, 11, 11, -50},
    {529, 5, 5, 100}, {529, 4, 4, 50}, {529, 11, 11, 50},
    {530, 1, 2, -20},
    {532, 1, 2, 15},
    {533, 4, 5, 15},
    {534, 10, 10, 30}, {534, 0, 0, 15}, {534, 3, 3, 15},
    {535, 21, 21, 5, Change::skill}, {535, 0, 0, 15}, {535, 10, 15, 10},
    {536, 10, 15, 10},
};

// The half-skill specials 26-34: the magic skill and the attribute it raises.
struct HalfSkillSpecial {
  int skill, attribute;
};
// Indexed by the special's number minus 26, so the order is fixed: 26 is the first row (air), 34
// the last (water).
constexpr HalfSkillSpecial kHalfSkillSpecials[9] = {
    {SKILL_AIR, 35},  {SKILL_BODY, 40},  {SKILL_DARK, 42},   {SKILL_EARTH, 37}, {SKILL_FIRE, 34},
    {SKILL_LIGHT, 41}, {SKILL_MIND, 39}, {SKILL_SPIRIT, 38}, {SKILL_WATER, 36}};

// Special enchantments that add to a list of attributes.
struct SpecialAdd {
  int special, first, last, amount;
};
// One special may have several rows here and may also appear in kSpecialAtLeast. Special 70 adds
// 10 to attribute 12 here and raises attribute 16 to at least 2 there.
constexpr SpecialAdd kSpecialAdds[] = {
    {1, 10, 15, 10}, {2, 0, 6, 10},   {42, 0, 15, 1},  {43, 3, 3, 10},  {43, 7, 7, 10},  {43, 9, 9, 10},
    {44, 7, 7, 10},  {45, 4, 5, 5},   {46, 0, 0, 25},  {47, 8, 8, 10},  {48, 9, 9, 5},   {48, 3, 3, 15},
    {49, 1, 1, 10},  {49, 6, 6, 10},  {50, 10, 10, 30}, {51, 1, 1, 10}, {51, 5, 5, 10},  {51, 8, 8, 10},
    {52, 3, 4, 10},  {53, 0, 0, 10},  {53, 2, 2, 10},  {54, 3, 3, 15},  {55, 6, 6, 15},  {56, 0, 0, 5},
    {56, 3, 3, 5},   {57, 1, 2, 5},   {68, 9, 9, 5},   {69, 11, 11, 20}, {70, 12, 12, 10},
};
// Special enchantments that raise a skill attribute to at least an amount.
constexpr SpecialAdd kSpecialAtLeast[] = {
    {60, 22, 23, 3}, {61, 17, 18, 3}, {62, 19, 20, 3}, {67, 18, 18, 2}, {70, 16, 16, 2},
};

// The sums run in 64 bits and are limited once at the end, so extreme stored values stop at the
// ends of the int range instead of overflowing.
int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The NPC bonus to a skill's level.
int npc_skill_bonus(const Player& p, int skill) {
  struct NpcBonus {
    int profession, bonus;
  };
  // Bonuses of different professions add up: with 17 and 19 both in the party, the elemental
  // skills get 2 + 4 = 6.
  auto sum = [](std::initializer_list<NpcBonus> list) {
    int d = 0;
    for (const NpcBonus& b : list)
      if (party_has_npc_profession(b.profession)) d += b.bonus;
    return d;
  };
  // Class 31 is the last stage of base class 7 (7 * 4 + 3). Its familiar adds 3 to the skills from
  // fire to body, but not to light and dark.
  const bool familiar = p.player_class == 31 && is_familiar_npc_in_party();
  if (skill >= SKILL_STAFF && skill <= SKILL_PLATE) return sum({{46, 2}});
  if (skill >= SKILL_FIRE && skill <= SKILL_EARTH) return sum({{17, 2}, {18, 3}, {19, 4}}) + (familiar ? 3 : 0);
  if (skill >= SKILL_SPIRIT && skill <= SKILL_BODY) return sum({{53, 2}, {54, 3}, {55, 4}}) + (familiar ? 3 : 0);
  switch (skill) {
    case SKILL_IDENTIFY_ITEM: return sum({{57, 6}});
    case SKILL_TRADE: return sum({{20, 4}, {21, 6}, {48, 3}, {50, 8}});
    case SKILL_PERCEPTION: return sum({{22, 6}, {47, 5}});
    case SKILL_DISARM_TRAPS: return sum({{25, 4}, {26, 6}, {51, 8}});
    case SKILL_AGILITY:
    case SKILL_UNARMED: return sum({{56, 2}});
    case SKILL_IDENTIFY_MONSTER: return sum({{58, 6}, {57, 6}});
    case SKILL_WEAPON_MASTERY: return sum({{15, 2}, {16, 3}});
    case SKILL_STEALING: return sum({{51, 8}});
    case SKILL_ALCHEMY: return sum({{23, 4}, {24, 8}});
    case SKILL_LEARNING: return sum({{13, 10}, {14, 15}, {4, 5}});
    default: return 0;
  }
}

// The item-bonus attribute of a skill; -1 for none.
int item_attribute_of_skill(int skill) {
  // The inverse of skill_of_attribute(). A skill without an attribute code, such as sword or
  // trade, gets -1, and get_skill() then asks for no item bonus.
  switch (skill) {
    case SKILL_BOW: return ATTRIBUTE_SKILL_BOW;
    case SKILL_SHIELD: return ATTRIBUTE_SKILL_SHIELD;
    case SKILL_FIRE: return ATTRIBUTE_SKILL_FIRE;
    case SKILL_AIR: return ATTRIBUTE_SKILL_AIR;
    case SKILL_WATER: return ATTRIBUTE_SKILL_WATER;
    case SKILL_EARTH: return ATTRIBUTE_SKILL_EARTH;
    case SKILL_SPIRIT: return ATTRIBUTE_SKILL_SPIRIT;
    case SKILL_MIND: return ATTRIBUTE_SKILL_MIND;
    case SKILL_BODY: return ATTRIBUTE_SKILL_BODY;
    case SKILL_LIGHT: return ATTRIBUTE_SKILL_LIGHT;
    case SKILL_DARK: return ATTRIBUTE_SKILL_DARK;
    case SKILL_IDENTIFY_ITEM: return ATTRIBUTE_SKILL_IDENTIFY_ITEM;
    case SKILL_MEDITATION: return ATTRIBUTE_SKILL_MEDITATION;
    case SKILL_DISARM_TRAPS: return ATTRIBUTE_SKILL_DISARM_TRAPS;
    case SKILL_AGILITY: return ATTRIBUTE_SKILL_AGILITY;
    case SKILL_UNARMED: return ATTRIBUTE_SKILL_UNARMED;
    case SKILL_IDENTIFY_MONSTER: return ATTRIBUTE_SKILL_IDENTIFY_MONSTER;
    case SKILL_WEAPON_MASTERY: return ATTRIBUTE_SKILL_WEAPON_MASTERY;
    case SKILL_STEALING: return ATTRIBUTE_SKILL_STEALING;
    case SKILL_ALCHEMY: return ATTRIBUTE_SKILL_ALCHEMY;
    case SKILL_LEARNING: return ATTRIBUTE_SKILL_LEARNING;
    default: return -1;
  }
}

// The race's bonus to a resistance attribute.
int race_resistance_bonus(Race race, int attribute) {
  switch (race) {
    case RACE_GOBLIN: return attribute == ATTRIBUTE_RESIST_FIRE || attribute == ATTRIBUTE_RESIST_AIR ? 5 : 0;
    case RACE_DWARF: return attribute == ATTRIBUTE_RESIST_WATER || attribute == ATTRIBUTE_RESIST_EARTH ? 5 : 0;
    case RACE_ELF: return attribute == ATTRIBUTE_RESIST_MIND ? 10 : 0;
    case RACE_HUMAN: return attribute == ATTRIBUTE_RESIST_BODY || attribute == ATTRIBUTE_RESIST_SPIRIT ? 5 : 0;
  }
  // Reached when the stored race is none of the four values; such a member has no racial bonus.
  return 0;
}

// Reads the stored word on purpose. get_skill() asks get_item_bonus() for the bonus of the same
// skill, so using it here would make a half-skill item call itself without end.
int stored_level(const Player& p, int skill) { return skill_level(p.skills[skill]); }

}  // namespace

namespace character_rules {

// The codes are not in slot order: mind is slot 7, and body and spirit share slot 8. They
// therefore share their base and temporary figures, while item and racial bonuses still depend on
// the attribute code.
int resistance_slot(int attribute) {
  switch (attribute) {
    case ATTRIBUTE_RESIST_FIRE: return 0;
    case ATTRIBUTE_RESIST_AIR: return 1;
    case ATTRIBUTE_RESIST_WATER: return 2;
    case ATTRIBUTE_RESIST_EARTH: return 3;
    case ATTRIBUTE_RESIST_MIND: return 7;
    case ATTRIBUTE_RESIST_BODY:
    case ATTRIBUTE_RESIST_SPIRIT: return 8;
    default: return -1;
  }
}

void play_sound(int sound_id) { sound_system.play_sound(sound_id, 0, 0, -1, 0, 0, 0, 0); }

void show_status(const char* text, int seconds) {
  show_status_message(text, seconds);
}

}  // namespace character_rules

// ---- statistics, level, age ----

int Player::stat_bonus(int value) {
  // The thresholds fall from high to low, so the first one reached is the highest. A value of 16
  // misses 17, reaches 15 and gives 1.
  for (size_t i = 0; i < std::size(kStatThresholds); ++i)
    if (value >= kStatThresholds[i]) return kStatBonuses[i];
  return -6;
}

// The statistic without age, condition, timed effects or temporary bonus: the stored base plus
// worn items. A code that is no statistic gives 0.
int Player::get_base_stat(int attribute) const {
  const int slot = stat_slot_of(attribute);
  if (slot < 0) return 0;
  return clamp_int(int64_t{stats[slot].base} + get_item_bonus(attribute, false));
}

// Age and condition scale only the stored base; the item, effect and temporary bonuses are added
// afterwards at full value. Strength 20 at age 60 while drunk gives 75 * 20 / 100 = 15, then 50 *
// 15 / 100 = 7, plus the bonuses. Each division drops its fraction, so the order of the two steps
// matters.
int Player::get_actual_stat(int attribute) const {
  const int slot = stat_slot_of(attribute);
  if (slot < 0) return 0;
  // The age includes age_bonus, so unnatural ageing can move a member into another band without a
  // change of birth year.
  const int age = get_actual_age();
  // This value stays in force for ages of 65535 and above, which no band covers.
  int age_percent = 100;
  // The upper limits are exclusive: a member of exactly 50 already uses the second band.
  if (age < 50)
    age_percent = kAgePercent[attribute][0];
  else if (age < 100)
    age_percent = kAgePercent[attribute][1];
  else if (age < 150)
    age_percent = kAgePercent[attribute][2];
  else if (age < 65535)
    age_percent = kAgePercent[attribute][3];
  // The percent tables are indexed by attribute code, while `stats` needs the storage slot. The
  // two differ for speed and accuracy, so they must not be swapped.
  const int condition_percent = kConditionPercent[attribute][worst_condition()];
  int64_t actual = int64_t{get_item_bonus(attribute, false)} + get_effect_bonus(attribute) +
                   condition_percent * (age_percent * int64_t{stats[slot].base} / 100) / 100 + stats[slot].bonus;
  // Luck alone gets bonuses from hired professions, and they add up to as much as 35.
  if (attribute == ATTRIBUTE_LUCK) {
    if (party_has_npc_profession(27)) actual += 5;
    if (party_has_npc_profession(28)) actual += 20;
    if (party_has_npc_profession(47)) actual += 10;
  }
  return clamp_int(actual);
}

// Leaves out the temporary level_bonus, which get_actual_level() includes.
int Player::get_base_level() const { return clamp_int(int64_t{level} + get_item_bonus(ATTRIBUTE_LEVEL)); }

int Player::get_actual_level() const {
  return clamp_int(int64_t{level} + level_bonus + get_item_bonus(ATTRIBUTE_LEVEL) + get_effect_bonus(ATTRIBUTE_LEVEL));
}

// The age changes for all members at the same moment, since whole years are counted from the start
// of the game time and not from a birthday. With birth year 1150 the result is 18 at time 0 and 19
// after 8064 hours.
int Player::get_age() const {
  constexpr int64_t kTicksPerHour = 256 * 60;
  const int64_t time = party.game_time;
  const int64_t hours = time / kTicksPerHour;
  // 8064 hours make a year of 336 days, and 1168 is the year in which the game time starts.
  return clamp_int(1168 + hours / 8064 - int64_t{birth_year});
}

int Player::get_actual_age() const { return clamp_int(int64_t{get_age()} + age_bonus); }

// ---- bonus tables ----

int Player::get_effect_bonus(int attribute) const {
  for (const EffectSlots& e : kEffectSlots) {
    if (e.attribute != attribute) continue;
    int bonus = effects[e.player].power;
    // The member's own effect and the party's add up: powers of 10 and 15 give 25.
    if (e.party >= 0) bonus += party.effects[e.party].power;
    return bonus;
  }
  return 0;
}

// The weapon figures and the level are answered directly by the switch. Other attributes go
// through all worn items, and each item gives its bonus along one path: the artifact rows, a
// matching standard enchantment, a half-skill special, or the two tables of specials. The armour
// figure comes on top of that. With skip_off_hand set, the weapon in the off hand is left out of
// the melee figures.
int Player::get_item_bonus(int attribute, bool skip_off_hand) const {
  // No code below 0 (an item without a standard enchantment must not match one).
  if (attribute < 0) return 0;
  // A skill the member lacks gets no bonus from items.
  if (is_skill_attribute(attribute) && skills[skill_of_attribute(attribute)] == 0) return 0;

  // Weapon figures of the hands and the bow slot; a hand counts with a weapon (equip kinds 0-2).
  auto weapon_in = [this](int slot) -> const ItemDescription* {
    // A shield in the off hand also ends as null here, so its modifier does not leak into the
    // attack and damage figures.
    if (!has_item_in_slot(slot)) return nullptr;
    const ItemDescription& d = kind_of(*equipped_item(slot));
    return d.equip_kind <= EQUIP_KIND_MISSILE ? &d : nullptr;
  };
  switch (attribute) {
    case ATTRIBUTE_ATTACK:
    case ATTRIBUTE_MELEE_DAMAGE_BONUS: {
      if (is_unarmed()) return 0;
      int bonus = 0;
      if (const ItemDescription* main = weapon_in(EQUIP_MAIN_HAND)) bonus += main->modifier;
      if (!skip_off_hand)
        if (const ItemDescription* off = weapon_in(EQUIP_OFF_HAND)) bonus += off->modifier;
      return bonus;
    }
    case ATTRIBUTE_MELEE_DAMAGE_MIN:
    case ATTRIBUTE_MELEE_DAMAGE_MAX: {
      const bool maximum = attribute == ATTRIBUTE_MELEE_DAMAGE_MAX;
      // Bare hands do 1 to 3 points before skill bonuses.
      if (is_unarmed()) return maximum ? 3 : 1;
      int bonus = 0;
      if (const ItemDescription* main = weapon_in(EQUIP_MAIN_HAND)) {
        int count = main->dice_count;
        // A spear used with an empty off hand rolls one more die. With 1 die of 9 sides and
        // modifier 2 it does 3 to 11 points, and 4 to 20 when the off hand is free.
        if (main->skill == SKILL_SPEAR && !has_item_in_slot(EQUIP_OFF_HAND)) ++count;
        bonus += (maximum ? count * main->dice_sides : count) + main->modifier;
      }
      if (!skip_off_hand)
        if (const ItemDescription* off = weapon_in(EQUIP_OFF_HAND))
          bonus += (maximum ? off->dice_count * off->dice_sides : off->dice_count) + off->modifier;
      return bonus;
    }
    case ATTRIBUTE_SHOOTING:
    case ATTRIBUTE_RANGED_DAMAGE_BONUS:
    case ATTRIBUTE_RANGED_DAMAGE_MIN:
    case ATTRIBUTE_RANGED_DAMAGE_MAX: {
      // Shooting and the ranged damage bonus are both the bow's plain modifier. The limits add the
      // dice: 5 dice of 2 sides with modifier 3 give 8 to 13.
      if (!has_item_in_slot(EQUIP_BOW)) return 0;
      const ItemDescription& bow = kind_of(*equipped_item(EQUIP_BOW));
      if (attribute == ATTRIBUTE_RANGED_DAMAGE_MIN) return bow.dice_count + bow.modifier;
      if (attribute == ATTRIBUTE_RANGED_DAMAGE_MAX) return bow.dice_count * bow.dice_sides + bow.modifier;
      return bow.modifier;
    }
    case ATTRIBUTE_LEVEL:
      // A fixed 5 levels, however many worn items carry special 25.
      return has_equipped_special(25) ? 5 : 0;
    default:
      break;
  }

  ItemBonus b;
  // For these attributes the best standard enchantment counts instead of the sum.
  const bool skill_max = attribute >= 16 && attribute <= 23;
  for (int slot = 0; slot < kEquipSlots; ++slot) {
    if (!has_item_in_slot(slot)) continue;
    const Item& item = *equipped_item(slot);
    const ItemDescription& d = kind_of(item);
    // For armour kinds the dice count serves as the armour figure, with the modifier added. This
    // stands before the artifact test so that artifact armour also protects.
    if (attribute == ATTRIBUTE_ARMOR_CLASS && d.equip_kind >= EQUIP_KIND_ARMOR && d.equip_kind <= EQUIP_KIND_AMULET)
      b.sum += d.dice_count + d.modifier;
    if (d.material == MATERIAL_ARTIFACT || d.material == MATERIAL_RELIC) {
      for (const ArtifactChange& c : kArtifactChanges) {
        if (c.item != item.id || attribute < c.first || attribute > c.last) continue;
        switch (c.kind) {
          case Change::plain: b.sum += c.amount; break;
          case Change::skill: b.skill_sum += c.amount; break;
          // Half the stored level, rounded down: level 9 gives 4.
          case Change::half: b.half_skill = stored_level(*this, c.amount) / 2; break;
        }
      }
      // The enchantment fields of an artifact or relic are not looked at; its changes come from
      // kArtifactChanges.
      continue;
    }
    // Standard enchantments are numbered one above the attribute they raise, so 1 is strength and
    // 0 is none. An item whose standard enchantment is for another attribute goes on to the test
    // of its special.
    if (attribute <= ATTRIBUTE_SKILL_UNARMED && item.standard_enchantment == attribute + 1) {
      // Statistics, points, armour class and resistances add up over the worn items, while the
      // skills 16-23 take the largest strength.
      if (attribute <= ATTRIBUTE_RESIST_BODY)
        b.sum += item.enchantment_strength;
      else if (skill_max)
        b.at_least(item.enchantment_strength);
      continue;
    }
    const int special = item.special_enchantment;
    // The range test also guards the index into the table of nine rows.
    if (special >= 26 && special <= 34) {
      const HalfSkillSpecial& h = kHalfSkillSpecials[special - 26];
      if (attribute == h.attribute) b.half_skill = stored_level(*this, h.skill) / 2;
      continue;
    }
    // No early exit, because a special may have several rows.
    for (const SpecialAdd& s : kSpecialAdds)
      if (s.special == special && attribute >= s.first && attribute <= s.last) b.sum += s.amount;
    for (const SpecialAdd& s : kSpecialAtLeast)
      if (s.special == special && attribute >= s.first && attribute <= s.last) b.at_least(s.amount);
  }
  return clamp_int(b.sum + b.half_skill + b.skill_sum);
}

// The part of a figure that comes from trained skills. It reads skills through get_skill(), so
// bonuses from items and hired professions count here too. An attribute without a case gives 0.
int Player::get_skill_bonus(int attribute) const {
  const uint16_t mastery_word = get_skill(SKILL_WEAPON_MASTERY);
  const int mastery_level = skill_level(mastery_word);
  const int mastery = skill_mastery(mastery_word);
  const uint16_t unarmed_word = get_skill(SKILL_UNARMED);
  const int unarmed = skill_level(unarmed_word);
  const int unarmed_mastery = skill_mastery(unarmed_word);
  const bool valid_class = player_class < kPlayerClassCount;

  switch (attribute) {
    case ATTRIBUTE_HIT_POINTS:
      // Athletics counts like extra levels: level 10 at expert is 20, which gives a class 0 member
      // 20 * 5 = 100 hit points.
      return valid_class ? get_athletics_bonus() * kHitPointsPerLevel[player_class] : 0;
    case ATTRIBUTE_SPELL_POINTS:
      return valid_class ? get_meditation_bonus() * kSpellPointsPerLevel[player_class] : 0;
    // Each worn item adds its skill's level once per step reached. Leather of level 7 gives 7 at
    // normal or expert and 14 from master on. The same skill in two slots counts twice.
    case ATTRIBUTE_ARMOR_CLASS: {
      int64_t bonus = 0;
      bool heavy = false;  // a shield, chain or plate item is worn
      for (int slot = 0; slot < kEquipSlots; ++slot) {
        if (!has_item_in_slot(slot)) continue;
        const int skill = kind_of(*equipped_item(slot)).skill;
        // The mastery steps (1 normal ... 4 grand master) at which the skill adds its level.
        bool steps[5] = {};
        switch (skill) {
          case SKILL_STAFF: steps[2] = true; break;
          case SKILL_SWORD:
          case SKILL_SPEAR: steps[4] = true; break;
          case SKILL_SHIELD:
          case SKILL_LEATHER: steps[1] = steps[3] = true; break;
          case SKILL_CHAIN:
          case SKILL_PLATE: steps[1] = true; break;
          // This continues the loop over the slots, so an item of any other skill adds nothing.
          default: continue;
        }
        if (skill == SKILL_SHIELD || skill == SKILL_CHAIN || skill == SKILL_PLATE) heavy = true;
        const uint16_t word = get_skill(skill);
        for (int step = 1; step <= skill_mastery(word); ++step)
          if (steps[step]) bonus += skill_level(word);
      }
      // Agility helps only without a shield, chain or plate; leather does not block it. The
      // mastery counts up to 3, so level 8 gives 8, 16, 24 and again 24 at grand master.
      if (!heavy) {
        const uint16_t agility = get_skill(SKILL_AGILITY);
        bonus += int64_t{skill_level(agility)} * std::min(skill_mastery(agility), 3);
      }
      return clamp_int(bonus);
    }
    case ATTRIBUTE_ATTACK: {
      // Weapon mastery adds its level to the attack from expert on and twice its level at grand
      // master; for damage it starts one mastery later.
      const int b = mastery >= 4 ? mastery_level * 2 : mastery >= 2 ? mastery_level : 0;
      if (is_unarmed()) return unarmed * (unarmed_mastery >= 3 ? 2 : 1) + b;
      int bonus = 0;
      for (int slot = 0; slot < kEquipSlots; ++slot) {
        if (!has_item_in_slot(slot)) continue;
        const ItemDescription& d = kind_of(*equipped_item(slot));
        // Bows and armour are skipped, so the weapons held in the hands decide the melee figures.
        if (d.equip_kind != EQUIP_KIND_WEAPON && d.equip_kind != EQUIP_KIND_WEAPON2) continue;
        const uint16_t word = get_skill(d.skill);
        switch (d.skill) {
          case SKILL_BLASTER:
            // A blaster replaces the whole figure: what an earlier slot added and the weapon
            // mastery part are both dropped.
            return skill_level(word) * mastery_factor(word);
          case SKILL_STAFF:
            bonus += skill_level(word);
            // At grand master the staff also brings in the unarmed skill, if the member has any
            // level in it.
            if (skill_mastery(word) >= 4 && unarmed > 0) bonus += unarmed * (unarmed_mastery >= 3 ? 2 : 1);
            break;
          case SKILL_SWORD:
          case SKILL_DAGGER:
          case SKILL_AXE:
          case SKILL_SPEAR:
          case SKILL_MACE:
            bonus += skill_level(word);
            break;
          default:
            break;
        }
      }
      return bonus + b;
    }
    case ATTRIBUTE_MELEE_DAMAGE_BONUS:
    case ATTRIBUTE_MELEE_DAMAGE_MIN:
    case ATTRIBUTE_MELEE_DAMAGE_MAX: {
      // Unarmed damage starts at expert with one level and doubles from master on; at normal
      // mastery it is 0.
      const int unarmed_damage = unarmed * (unarmed_mastery >= 3 ? 2 : unarmed_mastery == 2 ? 1 : 0);
      if (is_unarmed()) return unarmed_damage;
      // Weapon mastery goes into the bonus figure alone. The minimum and maximum carry just the
      // part of the weapon skills.
      const int b = attribute != ATTRIBUTE_MELEE_DAMAGE_BONUS ? 0
                    : mastery >= 4                            ? mastery_level * 2
                    : mastery == 3                            ? mastery_level
                                                              : 0;
      int bonus = 0;
      for (int slot = 0; slot < kEquipSlots; ++slot) {
        if (!has_item_in_slot(slot)) continue;
        const ItemDescription& d = kind_of(*equipped_item(slot));
        if (d.equip_kind != EQUIP_KIND_WEAPON && d.equip_kind != EQUIP_KIND_WEAPON2) continue;
        const uint16_t word = get_skill(d.skill);
        const int m = skill_mastery(word);
        // Each weapon skill adds its level to damage from its own mastery on: spear and mace from
        // expert, axe from master, dagger at grand master. A sword adds nothing.
        switch (d.skill) {
          case SKILL_DAGGER:
            if (m >= 4) bonus += skill_level(word);
            break;
          case SKILL_AXE:
            if (m >= 3) bonus += skill_level(word);
            break;
          case SKILL_SPEAR:
          case SKILL_MACE:
            if (m >= 2) bonus += skill_level(word);
            break;
          case SKILL_STAFF:
            // A grand master's staff strikes with the unarmed damage in place of the sum gathered
            // so far.
            if (m >= 4 && unarmed > 0) return unarmed_damage;
            break;
          default:
            break;
        }
      }
      return bonus + b;
    }
    case ATTRIBUTE_SHOOTING:
      // The first bow or blaster in slot order decides, so a blaster in a hand comes before the
      // bow slot.
      for (int slot = 0; slot < kEquipSlots; ++slot) {
        if (!has_item_in_slot(slot)) continue;
        const int skill = kind_of(*equipped_item(slot)).skill;
        if (skill == SKILL_BOW) return skill_level(get_skill(SKILL_BOW));
        if (skill == SKILL_BLASTER) {
          const uint16_t word = get_skill(SKILL_BLASTER);
          return skill_level(word) * mastery_factor(word);
        }
      }
      return 0;
    default:
      return 0;
  }
}

// Two worn sources of the same kind do not add up. Item 533 counts as a source of kind 17 by its
// id; any other kind gives 0.
int Player::get_item_special_percent(int kind) const {
  if (kind == 17) return has_equipped_special(17) || has_item_id_equipped(533, kEquipSlots) ? 50 : 0;
  if (kind == 24) return has_equipped_special(24) ? 5 : 0;
  return 0;
}

// ---- skills ----

uint16_t Player::get_skill(int skill) const {
  if (skill < 0 || skill >= kPlayerSkillCount) return 0;
  const uint16_t word = skills[skill];
  int64_t d = npc_skill_bonus(*this, skill);  // a saved item's strength may be anything
  if (const int attribute = item_attribute_of_skill(skill); attribute >= 0) d += get_item_bonus(attribute);
  // The limit of 60 keeps the level inside bits 0-5, so a large bonus cannot carry into the
  // mastery bits, and a negative one stops at 0.
  const int level = static_cast<int>(std::clamp<int64_t>(skill_level(word) + d, 0, 60));
  return static_cast<uint16_t>((word & ~SKILL_LEVEL_MASK) | level);
}

int Player::get_athletics_bonus() const {
  const uint16_t word = get_skill(SKILL_ATHLETICS);
  return skill_level(word) * mastery_factor(word);
}

int Player::get_meditation_bonus() const {
  const uint16_t word = get_skill(SKILL_MEDITATION);
  return skill_level(word) * mastery_factor(word);
}

// ---- resistances ----

int Player::get_base_resistance(int attribute) const {
  const int slot = resistance_slot(attribute);
  if (slot < 0) return 0;
  int64_t r = int64_t{get_item_bonus(attribute)} + race_resistance_bonus(get_race(), attribute) + base_resistances[slot];
  if (player_class == CLASS_LICH) r = std::min<int64_t>(r, 200);
  return clamp_int(r);
}

// The limit for CLASS_LICH comes last, so no effect or item can lift that class above 200.
int Player::get_resistance(int attribute) const {
  const int slot = resistance_slot(attribute);
  if (slot < 0) return 0;
  int64_t r = party_has_npc_profession(37) ? 20 : 0;
  // Grand master leather adds its level to the four elemental resistances while leather is worn in
  // the armour slot. The stored word is read, so item and profession bonuses to the skill do not
  // count.
  if (attribute >= ATTRIBUTE_RESIST_FIRE && attribute <= ATTRIBUTE_RESIST_EARTH &&
      skill_mastery(skills[SKILL_LEATHER]) == 4 && has_item_in_slot(EQUIP_ARMOR) &&
      get_slot_skill(EQUIP_ARMOR) == SKILL_LEATHER)
    r += skill_level(skills[SKILL_LEATHER]);
  r += race_resistance_bonus(get_race(), attribute) + resistance_bonuses[slot] + get_item_bonus(attribute) +
       get_effect_bonus(attribute) + base_resistances[slot];
  if (player_class == CLASS_LICH) r = std::min<int64_t>(r, 200);
  return clamp_int(r);
}

// ---- figures derived from skills ----

bool Player::can_identify_item(const Item& item) const {
  // With a member selected, that member's skill decides and not that of the object the call is
  // made on. Active numbers start at 1; any number outside the party falls back to this member.
  const Player& who = active_player >= 1 && active_player <= Party::kMembers ? *player_slots[active_player] : *this;
  if (party_has_npc_profession(4)) return true;
  const uint16_t word = who.get_skill(SKILL_IDENTIFY_ITEM);
  if (skill_mastery(word) == 4) return true;
  // The level times the mastery factor must reach the item's difficulty: level 4 at expert reaches
  // 8 but not 9.
  return skill_level(word) * mastery_factor(word) >= kind_of(item).identify_difficulty;
}

// Judges by this member's own skill, unlike can_identify_item(), and uses the same difficulty
// figure of the item.
bool Player::can_repair_item(const Item& item) const {
  const int kind = kind_of(item).equip_kind;
  // The professions divide the equip kinds among them: 1 covers those below 3, 2 covers 3 to 9 and
  // 3 covers 9 and above, so kind 9 belongs to both of the last two.
  if (party_has_npc_profession(1) && kind < 3) return true;
  if (party_has_npc_profession(2) && kind >= 3 && kind <= 9) return true;
  if (party_has_npc_profession(3) && kind > 8) return true;
  const uint16_t word = get_skill(SKILL_REPAIR);
  if (skill_mastery(word) == 4) return true;
  return skill_level(word) * mastery_factor(word) >= kind_of(item).identify_difficulty;
}

// The result falls as party_reputation() rises, except at grand master, which returns before the
// reputation is read.
int Player::get_trade_value() const {
  const uint16_t word = get_skill(SKILL_TRADE);
  if (skill_mastery(word) == 4) return 10000;
  const int64_t reputation = party_reputation();
  // The word is 0 when the member has no skill and no hired profession helps, so neither the skill
  // part nor the fixed 7 applies.
  if (word == 0) return clamp_int(-reputation);
  const uint16_t own = skills[SKILL_TRADE];
  // The mastery multiplies the stored level alone, and bonuses from professions count once. Level
  // 5 at expert with reputation 0 and no bonus gives 5 * 1 + 5 + 7 = 17.
  return clamp_int(int64_t{skill_level(own)} * (mastery_factor(own) - 1) + skill_level(word) - reputation + 7);
}

int Player::get_perception_value() const {
  const uint16_t word = get_skill(SKILL_PERCEPTION);
  if (skill_mastery(word) == 4) return 10000;
  // Indexed by mastery 1-4. Master level 7 without bonuses gives 7 + 7 * 2 = 21. The last entry is
  // not reached, because get_skill() keeps the mastery and grand master has already returned.
  static constexpr int kFactor[5] = {0, 0, 1, 2, 4};
  const uint16_t own = skills[SKILL_PERCEPTION];
  return skill_level(word) + skill_level(own) * kFactor[skill_mastery(own)];
}

int Player::get_disarm_value() const {
  const uint16_t word = get_skill(SKILL_DISARM_TRAPS);
  if (skill_mastery(word) == 4) return 10000;
  int level = skill_level(word);
  // The special doubles the effective level but not the mastery part added below. Level 6 at
  // expert without other bonuses gives 12 + 6 = 18.
  if (has_equipped_special(35)) level *= 2;
  const uint16_t own = skills[SKILL_DISARM_TRAPS];
  return level + skill_level(own) * (mastery_factor(own) - 1);
}

int Player::get_learning_bonus() const {
  const uint16_t word = get_skill(SKILL_LEARNING);
  if (word == 0) return 0;
  const uint16_t own = skills[SKILL_LEARNING];
  // Any level in the skill brings the fixed 9 as well. Level 5 at master without bonuses gives 5 *
  // 2 + 5 + 9 = 24.
  return skill_level(own) * (mastery_factor(own) - 1) + skill_level(word) + 9;
}

// Tests the stored word, so a level lent by a hired profession does not count. On failure it shows
// a message with the member's name for 2 seconds. A negative number fails as well.
bool Player::has_skill_or_say(int skill) const {
  // Numbers above 36 are item kinds that no member can learn, so they need no skill and must not
  // index `skills`.
  if (skill > 36) return true;
  if (skill >= 0 && skills[skill] != 0) return true;
  // One byte longer than the name field and filled with zeros, so a name that fills its field
  // still ends properly.
  char player_name[sizeof name + 1] = {};
  std::copy(std::begin(name), std::end(name), player_name);
  char text[256];
  _snprintfex(text, sizeof text, game_text(67), player_name);
  show_status(text, 2);
  return false;
}

// Reads the effective skill, so with profession 51 in the party this is true even for a member who
// never learned it.
bool Player::has_stealing() const { return get_skill(SKILL_STEALING) != 0; }
