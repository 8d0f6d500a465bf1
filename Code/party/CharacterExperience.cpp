// Experience, levels and maximums: training, maximum hit and spell points, armour class, the
// clearing of temporary bonuses, the promotion chains and the party's total experience.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/display/PixelFormat.h"
#include "party/CharacterRules.h"

using namespace character_rules;

namespace character_rules {

// The class number indexes this table directly, as base class times 4 plus stage, so rows and
// columns must keep that order.
const int kHitPointsPerLevel[kPlayerClassCount] = {
    5, 7, 9, 9,  // knight
    4, 6, 8, 8,  // thief
    5, 6, 8, 8,  // monk
    4, 5, 6, 6,  // paladin
    3, 4, 6, 6,  // archer
    4, 5, 6, 6,  // ranger
    2, 3, 4, 4,  // cleric
    2, 3, 4, 4,  // druid
    2, 3, 3, 3,  // sorcerer
};
const int kSpellPointsPerLevel[kPlayerClassCount] = {
    0, 0, 0, 0,  // knight
    0, 1, 1, 1,  // thief
    0, 1, 1, 1,  // monk
    1, 2, 3, 3,  // paladin
    1, 2, 3, 3,  // archer
    0, 2, 3, 3,  // ranger
    3, 4, 5, 5,  // cleric
    3, 4, 5, 5,  // druid
    3, 4, 6, 6,  // sorcerer
};
const int kBaseHitPoints[9] = {40, 35, 35, 30, 30, 30, 25, 20, 20};
const int kBaseSpellPoints[9] = {0, 0, 0, 5, 5, 0, 10, 10, 15};

}  // namespace character_rules

namespace {

int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The award bits of each base class's chain: first promotion, light, dark.
constexpr int kPromotionAwards[9][3] = {{17, 19, 21}, {11, 13, 15}, {23, 25, 27}, {41, 43, 45}, {35, 37, 39},
                                        {29, 31, 33}, {63, 65, 67}, {69, 71, 73}, {75, 77, 79}};

}  // namespace

// The needed total grows with the stored level, without item or temporary levels: 1000 points at
// level 1, 3000 at level 2 and 55000 at level 10.
bool Player::can_train_level() const {
  const int64_t L = level;
  const int64_t xp = experience;
  return xp >= 1000 * L * (L + 1) / 2;
}

uint16_t Player::get_level_text_colour() const { return can_train_level() ? rgb_to_pixel16(0, 255, 0) : 0; }

// The endurance bonus counts like extra levels. A class 0 member at actual level 10 with endurance
// 15 (bonus 1) has (1 + 10) * 5 + 40 = 95 before items, skills and hit_point_bonus.
int Player::get_max_health() const {
  // A class outside the table has no figures of its own.
  const bool valid = player_class < kPlayerClassCount;
  const int per_level = valid ? kHitPointsPerLevel[player_class] : 0;
  const int base = valid ? kBaseHitPoints[class_base(player_class)] : 0;
  const int64_t health = (int64_t{stat_bonus(get_actual_endurance())} + get_actual_level()) * per_level +
                         get_item_bonus(ATTRIBUTE_HIT_POINTS) + get_skill_bonus(ATTRIBUTE_HIT_POINTS) + base +
                         hit_point_bonus;
  // A low endurance can make the per-level part negative, so the result is held at 1 or more.
  return clamp_int(std::max<int64_t>(health, 1));
}

int Player::get_max_magic() const {
  const int c = player_class;
  // These are the classes with 0 in kSpellPointsPerLevel. Leaving here also keeps item bonuses
  // from giving them spell points.
  if (c <= 4 || c >= kPlayerClassCount || c == 8 || c == 20) return 0;
  int64_t b;
  // Classes 9-15 and 24-27 cast by willpower, 21-23 and 28-31 by both statistics, and the
  // remaining 5-7, 16-19 and 32-35 by intellect.
  if ((c >= 9 && c <= 15) || (c >= 24 && c <= 27))
    b = stat_bonus(get_actual_willpower());
  else if ((c >= 21 && c <= 23) || (c >= 28 && c <= 31))
    b = int64_t{stat_bonus(get_actual_willpower())} + stat_bonus(get_actual_intellect());
  else
    b = stat_bonus(get_actual_intellect());
  const int64_t magic = (b + get_actual_level()) * kSpellPointsPerLevel[c] + get_item_bonus(ATTRIBUTE_SPELL_POINTS) +
                        get_skill_bonus(ATTRIBUTE_SPELL_POINTS) + kBaseSpellPoints[class_base(player_class)] +
                        spell_point_bonus;
  return clamp_int(std::max<int64_t>(magic, 0));
}

// Leaves out timed effects and armor_class_bonus, which get_armor_class() adds.
int Player::get_base_armor_class() const {
  const int64_t ac = int64_t{stat_bonus(get_actual_speed())} + get_item_bonus(ATTRIBUTE_ARMOR_CLASS) +
                     get_skill_bonus(ATTRIBUTE_ARMOR_CLASS);
  return clamp_int(std::max<int64_t>(ac, 0));
}

int Player::get_armor_class() const {
  const int64_t ac = int64_t{stat_bonus(get_actual_speed())} + get_item_bonus(ATTRIBUTE_ARMOR_CLASS) +
                     get_skill_bonus(ATTRIBUTE_ARMOR_CLASS) + get_effect_bonus(ATTRIBUTE_ARMOR_CLASS) +
                     armor_class_bonus;
  return clamp_int(std::max<int64_t>(ac, 0));
}

// Resets what was added on top of the stored figures; the statistics' base values, the level and
// age_bonus stay.
void Player::clear_temporary_bonuses() {
  for (StatPair& stat : stats) stat.bonus = 0;
  level_bonus = 0;
  armor_class_bonus = 0;
  for (int i = 0; i < 9; ++i) timers[i] = 0;
  for (int i = 0; i < kResistanceSlots; ++i) resistance_bonuses[i] = 0;
  attack_bonus = 0;
  melee_damage_bonus = 0;
  shooting_bonus = 0;
  ranged_damage_bonus = 0;
  hit_point_bonus = 0;
  spell_point_bonus = 0;
}

// Asks whether the member is class t or has come through it, by walking up the chain from t. A
// member of class 3 passes for t = 0 through 1 and then 3, but passes for t = 2 only with award
// bit 19.
bool Player::can_be_class(int t, bool with_awards) const {
  if (t < 0 || t >= kPlayerClassCount) return false;
  if (player_class == t) return true;
  const int base = t / 4, stage = t % 4;
  switch (stage) {
    case 0:
      return can_be_class(t + 1, with_awards);
    case 1:
      if (with_awards && bit_is_set(award_bits, sizeof award_bits, kPromotionAwards[base][0])) return true;
      return can_be_class(t + 1, with_awards) || can_be_class(t + 2, with_awards);
    default: {
      // Stage 2 reads the light column (index 1) and stage 3 the dark column (index 2).
      const bool award = bit_is_set(award_bits, sizeof award_bits, kPromotionAwards[base][stage - 1]);
      return award && (with_awards || t == 2 || t == 3 || t == 19);
    }
  }
}

int Party::total_experience_thousands() const {
  int64_t sum = 0;
  for (const Player& p : players) {
    const int64_t xp = p.experience;
    // The remainders are summed before the single division, so members with 600 points each give 1
    // for two of them, not 0.
    sum += static_cast<uint32_t>(xp);
  }
  return static_cast<int>(sum / 1000);
}
