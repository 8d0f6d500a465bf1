// Experience, levels and maximums: training thresholds, maximum hit and spell points by class,
// armour class, the clearing of temporary bonuses, the party's total experience and the
// promotion chains.
#include "engine/display/PixelFormat.h"
#include "party/character_fixture.h"

namespace {

using character_test::CharacterTest;

class ExperienceTest : public CharacterTest {
 protected:
  Player& p = party.players[0];
  void SetUp() override {
    CharacterTest::SetUp();
    make_plain(p);
  }
  // Award bit n: bit (n - 1) % 8 of byte (n - 1) / 8, from the most significant bit.
  void award(int n) { p.award_bits[(n - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((n - 1) % 8)); }
};

TEST_F(ExperienceTest, TrainingNeedsAThousandTimesTheTriangleOfTheLevel) {
  struct Row {
    int level;
    int64_t experience;
    bool can_train;
  };
  for (const Row& r : {Row{5, 14999, false}, Row{5, 15000, true}, Row{1, 999, false}, Row{1, 1000, true},
                       Row{2, 2999, false}, Row{2, 3000, true}, Row{3, 6000, true}, Row{0, 0, true},
                       Row{200, 20099999, false}, Row{200, 20100000, true}, Row{5, -1, false},
                       Row{30000, int64_t{1} << 40, true}}) {
    p.level = static_cast<int16_t>(r.level);
    p.experience = r.experience;
    EXPECT_EQ(p.can_train_level(), r.can_train) << r.level << " " << r.experience;
    EXPECT_EQ(p.get_level_text_colour(), r.can_train ? rgb_to_pixel16(0, 255, 0) : 0) << r.level;
  }
  EXPECT_NE(rgb_to_pixel16(0, 255, 0), 0);
}

TEST_F(ExperienceTest, MaximumHitPoints) {
  struct Row {
    int player_class, level, endurance;
    int expected;
  };
  // (bonus of endurance + level) x per level + base of the base class.
  const Row rows[] = {
      {0, 1, 13, 1 * 5 + 40},           // knight
      {3, 10, 25, (5 + 10) * 9 + 40},   // dark knight
      {9, 4, 13, 4 * 6 + 35},           // first-promotion monk
      {35, 20, 15, (1 + 20) * 3 + 20},  // lich
      {24, 0, 0, -6 * 2 + 25},          // cleric with no endurance
  };
  for (const Row& r : rows) {
    p.player_class = static_cast<uint8_t>(r.player_class);
    p.level = static_cast<int16_t>(r.level);
    p.stats[STAT_ENDURANCE].base = static_cast<int16_t>(r.endurance);
    EXPECT_EQ(p.get_max_health(), r.expected) << r.player_class;
  }
  // The permanent bonus, athletics (x hit points per level) and items count.
  p.player_class = 0;
  p.level = 1;
  p.stats[STAT_ENDURANCE].base = 13;
  p.hit_point_bonus = 7;
  p.skills[SKILL_ATHLETICS] = 3 | SKILL_EXPERT;  // 3 x 2 = 6, x 5
  EXPECT_EQ(p.get_max_health(), 45 + 7 + 30);
  Item& ring = wear(p, EQUIP_RING_1, 70);
  ring.standard_enchantment = ATTRIBUTE_HIT_POINTS + 1;
  ring.enchantment_strength = 12;
  EXPECT_EQ(p.get_max_health(), 45 + 7 + 30 + 12);

  // Floored at 1: a sorcerer of level 0 whose penalties outweigh the base.
  p = Player();
  make_plain(p);
  p.player_class = 32;
  p.hit_point_bonus = -19;  // 0 + 20 - 19 = 1
  EXPECT_EQ(p.get_max_health(), 1);
  p.hit_point_bonus = -20;  // 0
  EXPECT_EQ(p.get_max_health(), 1);
  p.hit_point_bonus = -100;
  EXPECT_EQ(p.get_max_health(), 1);
  p.hit_point_bonus = -18;
  EXPECT_EQ(p.get_max_health(), 2);
  // A class outside the table has only its bonuses.
  p.player_class = 200;
  p.hit_point_bonus = 30;
  EXPECT_EQ(p.get_max_health(), 30);
}

TEST_F(ExperienceTest, MaximumSpellPointsByClass) {
  // Intellect 25 (bonus 5), willpower 19 (bonus 3), level 2.
  p.stats[STAT_INTELLECT].base = 25;
  p.stats[STAT_WILLPOWER].base = 19;
  p.level = 2;
  struct Row {
    int player_class, expected;
  };
  const Row rows[] = {
      {0, 0}, {3, 0}, {4, 0},                    // knights and the base thief have none
      {8, 0}, {20, 0},                           // the base monk and the base ranger
      {5, (5 + 2) * 1},                          // thief: intellect
      {9, (3 + 2) * 1},                          // monk: willpower
      {12, (3 + 2) * 1 + 5},                     // paladin: willpower, base 5
      {16, (5 + 2) * 1 + 5},                     // archer: intellect
      {21, (8 + 2) * 2},                         // ranger: both
      {24, (3 + 2) * 3 + 10},                    // cleric: willpower
      {28, (8 + 2) * 3 + 10},                    // druid: both
      {35, (5 + 2) * 6 + 15},                    // lich: intellect
      {36, 0}, {255, 0},                         // outside the table
  };
  for (const Row& r : rows) {
    p.player_class = static_cast<uint8_t>(r.player_class);
    EXPECT_EQ(p.get_max_magic(), r.expected) << r.player_class;
  }
  // Meditation (x spell points per level), the permanent bonus, floored at 0.
  p.player_class = 24;
  p.skills[SKILL_MEDITATION] = 4 | SKILL_MASTER;  // 4 x 3 = 12, x 3
  p.spell_point_bonus = 1;
  EXPECT_EQ(p.get_max_magic(), 25 + 36 + 1);
  p.spell_point_bonus = -100;
  EXPECT_EQ(p.get_max_magic(), 0);
  // The base monk stays at 0 whatever it has.
  p.player_class = 8;
  p.spell_point_bonus = 100;
  EXPECT_EQ(p.get_max_magic(), 0);
  p.player_class = 9;
  EXPECT_GT(p.get_max_magic(), 0);
}

TEST_F(ExperienceTest, ArmourClass) {
  p.stats[STAT_SPEED].base = 25;  // bonus 5
  EXPECT_EQ(p.get_base_armor_class(), 5);
  EXPECT_EQ(p.get_armor_class(), 5);
  wear(p, EQUIP_ARMOR, 20);  // leather: 4 + 0
  EXPECT_EQ(p.get_base_armor_class(), 9);
  p.skills[SKILL_LEATHER] = 6;  // normal: its level once
  EXPECT_EQ(p.get_base_armor_class(), 15);
  // Effects and the stored bonus count only in the actual figure.
  p.effects[PLAYER_BUFF_STONESKIN].power = 10;
  party.effects[PARTY_BUFF_STONESKIN].power = 3;
  p.armor_class_bonus = 2;
  EXPECT_EQ(p.get_base_armor_class(), 15);
  EXPECT_EQ(p.get_armor_class(), 30);
  // Floored at 0.
  p.stats[STAT_SPEED].base = 0;
  p.skills[SKILL_LEATHER] = 0;
  p.armor_class_bonus = -40;
  EXPECT_EQ(p.get_base_armor_class(), 0);  // -6 + 4
  EXPECT_EQ(p.get_armor_class(), 0);
}

TEST_F(ExperienceTest, ClearingTemporaryBonusesKeepsTheAgeBonus) {
  for (StatPair& s : p.stats) s.bonus = 5;
  p.level_bonus = 3;
  p.armor_class_bonus = 4;
  for (int32_t& t : p.timers) t = 100;
  for (int16_t& r : p.resistance_bonuses) r = 6;
  p.attack_bonus = p.melee_damage_bonus = p.shooting_bonus = p.ranged_damage_bonus = 1;
  p.hit_point_bonus = p.spell_point_bonus = -2;
  p.age_bonus = 9;
  for (int16_t& r : p.base_resistances) r = 8;
  p.clear_temporary_bonuses();
  for (const StatPair& s : p.stats) {
    EXPECT_EQ(s.bonus, 0);
    EXPECT_EQ(s.base, 13);
  }
  EXPECT_EQ(p.level_bonus, 0);
  EXPECT_EQ(p.armor_class_bonus, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.timers[i], 0) << i;
  EXPECT_EQ(p.timers[9], 100);  // the tenth timer stays
  for (int16_t r : p.resistance_bonuses) EXPECT_EQ(r, 0);
  for (int16_t r : p.base_resistances) EXPECT_EQ(r, 8);
  EXPECT_EQ(p.attack_bonus, 0);
  EXPECT_EQ(p.melee_damage_bonus, 0);
  EXPECT_EQ(p.shooting_bonus, 0);
  EXPECT_EQ(p.ranged_damage_bonus, 0);
  EXPECT_EQ(p.hit_point_bonus, 0);
  EXPECT_EQ(p.spell_point_bonus, 0);
  EXPECT_EQ(p.age_bonus, 9);
}

TEST_F(ExperienceTest, TotalExperienceSumsTheLowHalves) {
  party.players[0].experience = 1500;
  party.players[1].experience = 2500;
  party.players[2].experience = 999;
  party.players[3].experience = 0;
  EXPECT_EQ(party.total_experience_thousands(), 4);  // 4999 / 1000
  // Only the low 32 bits count, and four of them add up without wrapping.
  party.players[0].experience = (int64_t{5} << 32) + 0xFFFFFFFF;
  party.players[1].experience = 0xFFFFFFFF;
  party.players[2].experience = 0xFFFFFFFF;
  party.players[3].experience = 0xFFFFFFFF;
  EXPECT_EQ(party.total_experience_thousands(), static_cast<int>(int64_t{0xFFFFFFFF} * 4 / 1000));
  party.players[1].experience = int64_t{1} << 32;
  EXPECT_EQ(party.total_experience_thousands(), static_cast<int>(int64_t{0xFFFFFFFF} * 3 / 1000));
}

TEST_F(ExperienceTest, PromotionChains) {
  // A knight of the first promotion (class 1).
  p.player_class = 1;
  EXPECT_TRUE(p.can_be_class(0, false));
  EXPECT_TRUE(p.can_be_class(1, false));
  EXPECT_FALSE(p.can_be_class(2, false));
  EXPECT_FALSE(p.can_be_class(2, true));
  EXPECT_FALSE(p.can_be_class(3, true));
  award(19);
  EXPECT_TRUE(p.can_be_class(2, false));  // the knight's light award counts without awards asked
  EXPECT_FALSE(p.can_be_class(3, true));
  award(21);
  EXPECT_TRUE(p.can_be_class(3, false));

  // A base thief (class 4): the first promotion by its award, the second ones by theirs.
  p = Player();
  p.player_class = 4;
  EXPECT_TRUE(p.can_be_class(4, false));
  EXPECT_FALSE(p.can_be_class(5, true));
  award(11);
  EXPECT_TRUE(p.can_be_class(5, true));
  EXPECT_FALSE(p.can_be_class(5, false));
  EXPECT_FALSE(p.can_be_class(6, true));
  award(13);
  EXPECT_TRUE(p.can_be_class(6, true));
  EXPECT_FALSE(p.can_be_class(6, false));  // only 2, 3 and 19 count without awards asked
  EXPECT_FALSE(p.can_be_class(5, false));
  EXPECT_TRUE(p.can_be_class(4, false));
  EXPECT_FALSE(p.can_be_class(0, true));  // another chain

  // Class 19 (archer's dark promotion, award 39) counts also without awards asked.
  p = Player();
  p.player_class = 16;
  EXPECT_FALSE(p.can_be_class(19, false));
  award(39);
  EXPECT_TRUE(p.can_be_class(19, false));
  EXPECT_TRUE(p.can_be_class(17, false));
  EXPECT_TRUE(p.can_be_class(16, false));
  EXPECT_FALSE(p.can_be_class(18, false));

  // The sorcerer's chain (75, 77, 79), and classes outside the table.
  p = Player();
  p.player_class = 33;
  award(79);
  EXPECT_TRUE(p.can_be_class(35, true));
  EXPECT_FALSE(p.can_be_class(35, false));
  EXPECT_TRUE(p.can_be_class(33, false));
  EXPECT_TRUE(p.can_be_class(32, true));
  for (int t : {-1, 36, 255}) EXPECT_FALSE(p.can_be_class(t, true)) << t;
}

}  // namespace
