// Character statistics and skills: the statistic bonus table, age and condition percentages, the
// bonus tables of worn items (one row per artifact and per attribute-changing special
// enchantment), timed effects and skills, the effective skill, resistances and the skill-derived
// figures.
#include <cstring>
#include <map>
#include <string>

#include "party/character_fixture.h"
#include "plat/cp1251.h"

namespace {

using character_test::CharacterTest;

TEST(StatBonus, TableEdges) {
  const std::pair<int, int> cases[] = {{-5, -6}, {0, -6},  {2, -6},    {3, -5},  {4, -5},  {5, -4},
                                       {12, -1}, {13, 0},  {14, 0},    {15, 1},  {21, 4},  {24, 4},
                                       {25, 5},  {499, 25}, {500, 30}, {9999, 30}, {-100000, -6}};
  for (auto [value, bonus] : cases) EXPECT_EQ(Player::stat_bonus(value), bonus) << value;
}

class StatsTest : public CharacterTest {
 protected:
  Player& p = party.players[0];
  void SetUp() override {
    CharacterTest::SetUp();
    make_plain(p);
  }
};

TEST_F(StatsTest, AgeBandsScaleTheBaseBeforeTheBonuses) {
  p.stats[STAT_STRENGTH].base = 20;
  p.birth_year = 1168 - 150;
  EXPECT_EQ(p.get_age(), 150);
  EXPECT_EQ(p.get_actual_strength(), 2);  // 20 x 10 / 100
  p.stats[STAT_STRENGTH].bonus = 7;       // added after the percentages
  EXPECT_EQ(p.get_actual_strength(), 9);
  p.stats[STAT_STRENGTH].bonus = 0;

  struct Row {
    int age, strength, intellect, luck;
  };
  p.stats[STAT_INTELLECT].base = 20;
  p.stats[STAT_LUCK].base = 20;
  for (const Row& r : {Row{49, 20, 20, 20}, Row{50, 15, 30, 20}, Row{99, 15, 30, 20}, Row{100, 8, 20, 20},
                       Row{149, 8, 20, 20}, Row{65534, 2, 2, 20}, Row{65535, 20, 20, 20}, Row{-30, 20, 20, 20}}) {
    p.birth_year = 1168 - r.age;
    EXPECT_EQ(p.get_actual_strength(), r.strength) << r.age;
    EXPECT_EQ(p.get_actual_intellect(), r.intellect) << r.age;
    EXPECT_EQ(p.get_actual_luck(), r.luck) << r.age;
  }
  // Game time counts: 8064 hours make a year; the age bonus adds.
  p.birth_year = 1168;
  party.game_time = int64_t{8064} * 60 * 256 * 3 - 1;
  EXPECT_EQ(p.get_age(), 2);
  party.game_time += 1;
  EXPECT_EQ(p.get_age(), 3);
  p.age_bonus = 10;
  EXPECT_EQ(p.get_actual_age(), 13);
}

TEST_F(StatsTest, WorstConditionPercentages) {
  for (StatPair& s : p.stats) s.base = 100;
  struct Row {
    Condition c;
    int strength, intellect, willpower, endurance, accuracy, speed, luck;
  };
  for (const Row& r : {Row{CONDITION_INSANE, 200, 10, 10, 150, 100, 120, 100},
                       Row{CONDITION_DRUNK, 50, 25, 25, 50, 10, 20, 200},
                       Row{CONDITION_AFRAID, 120, 50, 50, 100, 50, 120, 100},
                       Row{CONDITION_DISEASED_SEVERE, 10, 30, 30, 10, 10, 10, 100},
                       Row{CONDITION_ZOMBIE, 100, 1, 1, 100, 50, 50, 100}, Row{CONDITION_GOOD, 100, 100, 100, 100, 100, 100, 100}}) {
    for (int i = 0; i < kConditionSlots; ++i) p.conditions[i] = 0;
    if (r.c != CONDITION_GOOD) p.conditions[r.c] = 5;
    EXPECT_EQ(p.get_actual_strength(), r.strength) << r.c;
    EXPECT_EQ(p.get_actual_intellect(), r.intellect) << r.c;
    EXPECT_EQ(p.get_actual_willpower(), r.willpower) << r.c;
    EXPECT_EQ(p.get_actual_endurance(), r.endurance) << r.c;
    EXPECT_EQ(p.get_actual_accuracy(), r.accuracy) << r.c;
    EXPECT_EQ(p.get_actual_speed(), r.speed) << r.c;
    EXPECT_EQ(p.get_actual_luck(), r.luck) << r.c;
  }
  // Only the worst counts: insane beneath a severe disease.
  p.conditions[CONDITION_INSANE] = 5;
  p.conditions[CONDITION_DISEASED_SEVERE] = 5;
  EXPECT_EQ(p.get_actual_strength(), 10);
}

TEST_F(StatsTest, StoredOrderTimedEffectsAndNpcsReachTheirStatistic) {
  // Speed is stored before accuracy.
  p.stats[STAT_SPEED].base = 30;
  p.stats[STAT_ACCURACY].base = 40;
  EXPECT_EQ(p.get_actual_speed(), 30);
  EXPECT_EQ(p.get_actual_accuracy(), 40);
  EXPECT_EQ(p.get_base_speed(), 30);
  p.effects[PLAYER_BUFF_SPEED].power = 5;
  party.effects[PARTY_BUFF_DAY_OF_GODS].power = 20;
  EXPECT_EQ(p.get_actual_speed(), 55);
  EXPECT_EQ(p.get_actual_accuracy(), 60);
  EXPECT_EQ(p.get_base_speed(), 30);  // the base has no effects
  professions = {27, 28, 47};
  EXPECT_EQ(p.get_actual_luck(), 13 + 20 + 5 + 20 + 10);
}

TEST_F(StatsTest, EffectBonusTable) {
  struct Row {
    int attribute, player_slot, party_slot;
  };
  const Row rows[] = {{0, 19, 2},  {1, 17, 2},  {2, 20, 2},  {3, 16, 2},  {4, 15, 2}, {5, 21, 2},
                      {6, 18, 2},  {9, 14, 15}, {10, 5, 6},  {11, 0, 0},  {12, 22, 17}, {13, 3, 4},
                      {14, 9, 12}, {15, 2, 1},  {25, 1, -1}, {29, 1, -1}, {26, 8, 9}};
  for (const Row& r : rows) {
    party.init_static();
    p.effects[r.player_slot].power = 3;
    if (r.party_slot >= 0) party.effects[r.party_slot].power += 40;
    EXPECT_EQ(p.get_effect_bonus(r.attribute), 3 + (r.party_slot >= 0 ? 40 : 0)) << r.attribute;
  }
  party.init_static();
  for (TimedEffect& e : p.effects) e.power = 9;
  for (TimedEffect& e : party.effects) e.power = 9;
  for (int a : {7, 8, 16, 24, 27, 28, 30, 33, 46}) EXPECT_EQ(p.get_effect_bonus(a), 0) << a;
}

// Every attribute code, with every skill the item bonus needs, and the magic levels the half-skill
// terms read: water 9, mind 7, dark 11, fire 13, body 5, spirit 15, air 3, earth 17, light 19.
class ItemBonusTest : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    give_skills();
  }
  void give_skills() {
    make_plain(p);
    for (uint16_t& word : p.skills) word = 1;
    const std::pair<int, int> magic[] = {{SKILL_WATER, 9}, {SKILL_MIND, 7},   {SKILL_DARK, 11},
                                         {SKILL_FIRE, 13}, {SKILL_BODY, 5},   {SKILL_SPIRIT, 15},
                                         {SKILL_AIR, 3},   {SKILL_EARTH, 17}, {SKILL_LIGHT, 19}};
    for (auto [skill, level] : magic) p.skills[skill] = static_cast<uint16_t>(level);
  }
  // The bonus of every attribute except the weapon figures (24-32), which take their own rules.
  std::map<int, int> bonuses() const {
    std::map<int, int> out;
    for (int a = 0; a <= 46; ++a)
      if ((a < 24 || a > 32) && p.get_item_bonus(a) != 0) out[a] = p.get_item_bonus(a);
    return out;
  }
};

TEST_F(ItemBonusTest, OneRowPerArtifact) {
  using Changes = std::map<int, int>;
  auto range = [](Changes c, int first, int last, int v) {
    for (int a = first; a <= last; ++a) c[a] += v;
    return c;
  };
  const std::pair<int, Changes> rows[] = {
      {500, {{5, 50}}},
      {501, {{0, 40}}},
      {502, {{21, 10}, {2, 40}}},
      {503, {{17, 5}, {18, 5}, {6, 40}}},
      {504, range({}, 0, 6, 10)},
      {505, {{3, 25}}},
      {506, {{10, 50}}},
      {507, {}},
      {508, {}},
      {509, {}},
      {510, {{4, 50}}},
      {511, {{22, 10}, {23, 10}}},
      {512, {{36, 9 / 2}, {5, 40}}},
      {513, {{39, 7 / 2}, {42, 11 / 2}}},
      {514, {{0, 150}, {1, -40}, {2, -40}, {5, -40}}},
      {515, {{42, 11 / 2}, {43, 15}}},
      {516, range({{17, 5}, {18, 5}, {6, 50}, {33, -10}}, 10, 15, -10)},
      {517, {{18, 5}}},
      {518, {{0, 100}, {3, 100}, {9, -15}}},
      {519, {{45, 5}, {14, -10}, {15, -10}}},
      {520, {{3, 50}}},
      {521, {{0, 15}, {2, 15}, {6, -40}}},
      {522, {{46, 15}, {3, -50}}},
      {523, {{34, 13 / 2}, {12, 50}, {2, 30}, {9, -20}}},
      {524, {{0, 75}, {5, -40}}},
      {525, range({{5, 50}, {6, 50}, {33, -15}}, 10, 15, -15)},
      {526, {{4, 150}, {44, 5}, {9, -25}}},
      {527, {{39, 7 / 2}, {40, 5 / 2}, {5, -40}}},
      {528, {{38, 15 / 2}, {0, 75}, {11, -50}}},
      {529, {{5, 100}, {4, 50}, {11, 50}}},
      {530, {{1, -20}, {2, -20}}},
      {531, {}},
      {532, {{1, 15}, {2, 15}}},
      {533, {{4, 15}, {5, 15}}},
      {534, {{10, 30}, {0, 15}, {3, 15}}},
      {535, range({{21, 5}, {0, 15}}, 10, 15, 10)},
      {536, range({}, 10, 15, 10)},
      {537, {}},
  };
  for (const auto& [id, expected] : rows) {
    // A ring of the kind, as an artifact and as a relic; rings have no armour value here.
    for (int material : {MATERIAL_ARTIFACT, MATERIAL_RELIC}) {
      make_kind(id, EQUIP_KIND_RING, SKILL_MISC, 0, 0, 0, material);
      party.init_static();
      give_skills();
      Item& ring = wear(p, EQUIP_RING_1, id);
      ring.standard_enchantment = 1;  // an artifact's enchantments count for nothing
      ring.enchantment_strength = 9;
      ring.special_enchantment = 2;
      EXPECT_EQ(bonuses(), expected) << id << " material " << material;
    }
  }
}

TEST_F(ItemBonusTest, OneRowPerSpecialEnchantment) {
  using Changes = std::map<int, int>;
  auto range = [](Changes c, int first, int last, int v) {
    for (int a = first; a <= last; ++a) c[a] += v;
    return c;
  };
  const std::pair<int, Changes> rows[] = {
      {1, range({}, 10, 15, 10)},
      {2, range({}, 0, 6, 10)},
      {3, {}},
      {25, {}},  // the level (a weapon figure code, checked below)
      {26, {{35, 3 / 2}}},
      {27, {{40, 5 / 2}}},
      {28, {{42, 11 / 2}}},
      {29, {{37, 17 / 2}}},
      {30, {{34, 13 / 2}}},
      {31, {{41, 19 / 2}}},
      {32, {{39, 7 / 2}}},
      {33, {{38, 15 / 2}}},
      {34, {{36, 9 / 2}}},
      {42, range({}, 0, 15, 1)},
      {43, {{3, 10}, {7, 10}, {9, 10}}},
      {44, {{7, 10}}},
      {45, {{4, 5}, {5, 5}}},
      {46, {{0, 25}}},
      {47, {{8, 10}}},
      {48, {{9, 5}, {3, 15}}},
      {49, {{1, 10}, {6, 10}}},
      {50, {{10, 30}}},
      {51, {{1, 10}, {5, 10}, {8, 10}}},
      {52, {{3, 10}, {4, 10}}},
      {53, {{0, 10}, {2, 10}}},
      {54, {{3, 15}}},
      {55, {{6, 15}}},
      {56, {{0, 5}, {3, 5}}},
      {57, {{1, 5}, {2, 5}}},
      {58, {}},
      {59, {}},
      {60, {{22, 3}, {23, 3}}},
      {61, {{17, 3}, {18, 3}}},
      {62, {{19, 3}, {20, 3}}},
      {67, {{18, 2}}},
      {68, {{9, 5}}},
      {69, {{11, 20}}},
      {70, {{12, 10}, {16, 2}}},
      {71, {}},
  };
  make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
  for (const auto& [special, expected] : rows) {
    party.init_static();
    give_skills();
    wear(p, EQUIP_RING_1, 70, special);
    EXPECT_EQ(bonuses(), expected) << special;
    EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_LEVEL), special == 25 ? 5 : 0) << special;
  }
  // A broken item, or a slot naming no item, counts for nothing.
  party.init_static();
  give_skills();
  wear(p, EQUIP_RING_1, 70, 2).flags |= ITEM_BROKEN;
  p.equipment[EQUIP_RING_1 + 1] = 500;  // outside the 138 slots
  EXPECT_EQ(bonuses(), (std::map<int, int>{}));
}

TEST_F(ItemBonusTest, StandardEnchantmentsAddToStatisticsAndTakeTheLargestSkill) {
  make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
  for (int i = 0; i < 2; ++i) {
    Item& a = wear(p, EQUIP_RING_1 + i, 70);
    a.standard_enchantment = ATTRIBUTE_ENDURANCE + 1;
    a.enchantment_strength = 4 + i;
    Item& b = wear(p, EQUIP_RING_1 + 2 + i, 70);
    b.standard_enchantment = ATTRIBUTE_SKILL_DISARM_TRAPS + 1;
    b.enchantment_strength = 3 + 2 * i;
  }
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_ENDURANCE), 9);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_SKILL_DISARM_TRAPS), 5);  // 5, not 3 + 5
  EXPECT_EQ(p.get_base_endurance(), 13 + 9);
  // A skill the member lacks gets nothing from items.
  p.skills[SKILL_DISARM_TRAPS] = 0;
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_SKILL_DISARM_TRAPS), 0);
  // Armour adds its armour value (dice count + modifier) to the armour class.
  make_kind(20, EQUIP_KIND_ARMOR, SKILL_LEATHER, 4, 1, 2);
  wear(p, EQUIP_ARMOR, 20);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_ARMOR_CLASS), 6);
  // An item without a standard enchantment but with a strength adds to no code, not even -1.
  Item& plain = wear(p, EQUIP_AMULET, 70);
  plain.enchantment_strength = 8;
  for (int code : {-1, -2, 47, 1000}) EXPECT_EQ(p.get_item_bonus(code), 0) << code;
}

TEST_F(StatsTest, WeaponFigures) {
  make_kind(4, EQUIP_KIND_WEAPON, SKILL_SPEAR, 2, 9, 3);
  make_kind(2, EQUIP_KIND_WEAPON, SKILL_DAGGER, 2, 2, 1);
  make_kind(30, EQUIP_KIND_SHIELD, SKILL_SHIELD, 4, 1, 0);
  make_kind(5, EQUIP_KIND_MISSILE, SKILL_BOW, 2, 6, 4);
  // Unarmed: 1-3, no bonus.
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN), 1);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX), 3);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_ATTACK), 0);
  // A spear with the off hand free rolls one die more.
  wear(p, EQUIP_MAIN_HAND, 4);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN), 3 + 3);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX), 9 * 3 + 3);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_ATTACK), 3);
  // A dagger in the off hand: no extra die; its figures add unless skipped.
  wear(p, EQUIP_OFF_HAND, 2);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN), (2 + 3) + (2 + 1));
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX), (18 + 3) + (4 + 1));
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX, true), 18 + 3);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 4);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_ATTACK, true), 3);
  // A shield in the off hand is no weapon (and the spear still has its off hand taken).
  p.equipment[EQUIP_OFF_HAND] = 0;
  wear(p, EQUIP_OFF_HAND, 30);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN), 2 + 3);
  // Bow figures.
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_RANGED_DAMAGE_MIN), 0);
  wear(p, EQUIP_BOW, 5);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_SHOOTING), 4);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_RANGED_DAMAGE_BONUS), 4);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_RANGED_DAMAGE_MIN), 6);
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_RANGED_DAMAGE_MAX), 16);
  // Only a shield in the off hand and nothing in the main hand: unarmed.
  p.equipment[EQUIP_MAIN_HAND] = 0;
  EXPECT_TRUE(p.is_unarmed());
  EXPECT_EQ(p.get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX), 3);
}

TEST_F(StatsTest, LevelsAndTheLevelEnchantment) {
  p.level = 7;
  p.level_bonus = 2;
  EXPECT_EQ(p.get_base_level(), 7);
  EXPECT_EQ(p.get_actual_level(), 9);
  make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
  wear(p, EQUIP_RING_1, 70, 25);
  EXPECT_EQ(p.get_base_level(), 12);
  EXPECT_EQ(p.get_actual_level(), 14);
}

TEST_F(StatsTest, EffectiveSkill) {
  // 58 + 4 stops at 60 with the mastery kept.
  p.skills[SKILL_FIRE] = 58 | SKILL_MASTER;
  professions = {19};
  EXPECT_EQ(p.get_skill(SKILL_FIRE), 60 | SKILL_MASTER);
  professions = {17};
  EXPECT_EQ(p.get_skill(SKILL_FIRE), 60 | SKILL_MASTER);
  professions = {};
  EXPECT_EQ(p.get_skill(SKILL_FIRE), 58 | SKILL_MASTER);
  // A skill the member lacks takes the NPCs' bonus as a bare level, but no item bonus.
  make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
  Item& ring = wear(p, EQUIP_RING_1, 70);
  ring.standard_enchantment = ATTRIBUTE_SKILL_IDENTIFY_ITEM + 1;
  ring.enchantment_strength = 4;
  professions = {57};
  EXPECT_EQ(p.get_skill(SKILL_IDENTIFY_ITEM), 6);
  p.skills[SKILL_IDENTIFY_ITEM] = 2 | SKILL_EXPERT;
  EXPECT_EQ(p.get_skill(SKILL_IDENTIFY_ITEM), (2 + 6 + 4) | SKILL_EXPERT);
  EXPECT_EQ(p.get_skill(SKILL_IDENTIFY_MONSTER), 6);  // 57 and 58 both count there
  professions = {57, 58};
  EXPECT_EQ(p.get_skill(SKILL_IDENTIFY_MONSTER), 12);
  // The familiar helps only class 31 with the elemental and self magic.
  professions = {};
  familiar = true;
  p.skills[SKILL_BODY] = 4;
  EXPECT_EQ(p.get_skill(SKILL_BODY), 4);
  p.player_class = 31;
  EXPECT_EQ(p.get_skill(SKILL_BODY), 7);
  EXPECT_EQ(p.get_skill(SKILL_LIGHT), 0);
  // Numbers outside the skills.
  EXPECT_EQ(p.get_skill(-1), 0);
  EXPECT_EQ(p.get_skill(37), 0);
  // Athletics and meditation: level x 1, 2, 3, 5.
  const std::pair<uint16_t, int> words[] = {{5, 5}, {5 | SKILL_EXPERT, 10}, {5 | SKILL_MASTER, 15}, {5 | SKILL_GRAND_MASTER, 25}};
  for (auto [word, bonus] : words) {
    p.skills[SKILL_ATHLETICS] = word;
    p.skills[SKILL_MEDITATION] = word;
    EXPECT_EQ(p.get_athletics_bonus(), bonus);
    EXPECT_EQ(p.get_meditation_bonus(), bonus);
  }
}

TEST_F(StatsTest, Resistances) {
  struct Row {
    int face;  // race by face: 0 human, 8 elf, 12 dwarf, 16 goblin
    int fire, air, water, earth, mind, body, spirit;
  };
  for (const Row& r : {Row{0, 0, 0, 0, 0, 0, 5, 5}, Row{8, 0, 0, 0, 0, 10, 0, 0}, Row{12, 0, 0, 5, 5, 0, 0, 0},
                       Row{16, 5, 5, 0, 0, 0, 0, 0}}) {
    p.face = static_cast<int8_t>(r.face);
    const int got[] = {p.get_base_resistance(10), p.get_base_resistance(11), p.get_base_resistance(12),
                       p.get_base_resistance(13), p.get_base_resistance(14), p.get_base_resistance(15),
                       p.get_base_resistance(33)};
    const int want[] = {r.fire, r.air, r.water, r.earth, r.mind, r.body, r.spirit};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << r.face << " " << i;
  }
  p.face = 8;  // elf
  p.base_resistances[8] = 7;  // body and spirit share the slot
  p.resistance_bonuses[8] = 2;
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_BODY), 9);
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_SPIRIT), 9);
  EXPECT_EQ(p.get_base_resistance(ATTRIBUTE_RESIST_SPIRIT), 7);
  p.effects[PLAYER_BUFF_RESIST_BODY].power = 3;
  party.effects[PARTY_BUFF_RESIST_BODY].power = 4;
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_BODY), 16);
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_SPIRIT), 9);  // no effect reaches the spirit
  professions = {37};
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_FIRE), 20);
  professions = {};
  // Leather at grand master with leather armour worn: its level to the four elements.
  make_kind(20, EQUIP_KIND_ARMOR, SKILL_LEATHER, 4, 1, 0);
  wear(p, EQUIP_ARMOR, 20);
  p.skills[SKILL_LEATHER] = 6 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_EARTH), 6);
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_MIND), 10);
  p.skills[SKILL_LEATHER] = 6 | SKILL_MASTER;
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_EARTH), 0);
  // The lich never passes 200.
  p.base_resistances[0] = 150;
  p.resistance_bonuses[0] = 150;
  p.player_class = CLASS_LICH;
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_FIRE), 200);
  p.base_resistances[0] = 30000;
  EXPECT_EQ(p.get_base_resistance(ATTRIBUTE_RESIST_FIRE), 200);
  p.player_class = 34;
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_RESIST_FIRE), 30150);
  EXPECT_EQ(p.get_resistance(ATTRIBUTE_HIT_POINTS), 0);
}

TEST_F(StatsTest, SkillBonuses) {
  make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD, 3, 3);
  make_kind(7, EQUIP_KIND_WEAPON2, SKILL_STAFF, 1, 6);
  make_kind(6, EQUIP_KIND_WEAPON, SKILL_MACE, 1, 7);
  make_kind(64, EQUIP_KIND_WEAPON, SKILL_BLASTER, 3, 5);
  make_kind(5, EQUIP_KIND_MISSILE, SKILL_BOW, 1, 6);
  make_kind(30, EQUIP_KIND_SHIELD, SKILL_SHIELD, 4, 1);
  make_kind(21, EQUIP_KIND_ARMOR, SKILL_CHAIN, 8, 1);
  make_kind(20, EQUIP_KIND_ARMOR, SKILL_LEATHER, 4, 1);

  // Unarmed: attack level x 1 (x 2 from master) + weapon mastery; damage x 0, 1, 2.
  p.skills[SKILL_UNARMED] = 4 | SKILL_EXPERT;
  p.skills[SKILL_WEAPON_MASTERY] = 3 | SKILL_EXPERT;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 4 + 3);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 4);
  p.skills[SKILL_UNARMED] = 4 | SKILL_MASTER;
  p.skills[SKILL_WEAPON_MASTERY] = 3 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 8 + 6);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 8);
  p.skills[SKILL_UNARMED] = 4;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 0);

  // A sword: attack + level; damage only the weapon mastery (from master).
  p.skills[SKILL_UNARMED] = 0;
  wear(p, EQUIP_MAIN_HAND, 1);
  p.skills[SKILL_SWORD] = 5 | SKILL_EXPERT;
  p.skills[SKILL_WEAPON_MASTERY] = 3 | SKILL_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 5 + 3);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 3);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN), 0);
  p.skills[SKILL_WEAPON_MASTERY] = 3 | SKILL_EXPERT;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 0);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 5 + 3);
  p.skills[SKILL_WEAPON_MASTERY] = 3;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 5);

  // A mace adds its level to damage from expert.
  p.equipment[EQUIP_MAIN_HAND] = 0;
  wear(p, EQUIP_MAIN_HAND, 6);
  p.skills[SKILL_MACE] = 6;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 0);
  p.skills[SKILL_MACE] = 6 | SKILL_EXPERT;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 6);

  // A staff at grand master adds the unarmed skill to attack and takes the unarmed damage.
  p.equipment[EQUIP_MAIN_HAND] = 0;
  wear(p, EQUIP_MAIN_HAND, 7);
  p.skills[SKILL_STAFF] = 7 | SKILL_GRAND_MASTER;
  p.skills[SKILL_UNARMED] = 4 | SKILL_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 7 + 8);  // weapon mastery 3 at normal: no term
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS), 8);

  // A blaster: attack level x 1, 2, 3, 5 and nothing more; shooting the same.
  p.equipment[EQUIP_MAIN_HAND] = 0;
  wear(p, EQUIP_MAIN_HAND, 64);
  p.skills[SKILL_BLASTER] = 4 | SKILL_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ATTACK), 12);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_SHOOTING), 12);
  p.equipment[EQUIP_MAIN_HAND] = 0;
  wear(p, EQUIP_BOW, 5);
  p.skills[SKILL_BOW] = 9 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_SHOOTING), 9);

  // Armour class: leather at steps 1 and 3, a shield at 1 and 3, chain at 1, a staff at 2, a
  // sword at 4; agility at steps 1-3 unless a shield, chain or plate item is worn.
  for (int i = 0; i < kEquipSlots; ++i) p.equipment[i] = 0;
  p.skills[SKILL_AGILITY] = 2 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 6);
  wear(p, EQUIP_ARMOR, 20);
  p.skills[SKILL_LEATHER] = 5 | SKILL_EXPERT;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 5 + 6);
  p.skills[SKILL_LEATHER] = 5 | SKILL_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 10 + 6);
  wear(p, EQUIP_MAIN_HAND, 7);  // staff at grand master (level 7): step 2
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 10 + 7 + 6);
  p.equipment[EQUIP_ARMOR] = 0;
  wear(p, EQUIP_ARMOR, 21);
  p.skills[SKILL_CHAIN] = 4 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 4 + 7);  // chain: no agility
  p.equipment[EQUIP_MAIN_HAND] = 0;
  p.equipment[EQUIP_ARMOR] = 0;
  wear(p, EQUIP_MAIN_HAND, 1);
  p.skills[SKILL_SWORD] = 5 | SKILL_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 6);
  p.skills[SKILL_SWORD] = 5 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 5 + 6);
  wear(p, EQUIP_OFF_HAND, 30);
  p.skills[SKILL_SHIELD] = 3 | SKILL_MASTER;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_ARMOR_CLASS), 5 + 6);  // shield 3 + 3, agility gone

  // Hit and spell points: the athletics and meditation bonuses times the class's figures.
  p.player_class = 0;  // knight: 5 hit points, 0 spell points per level
  p.skills[SKILL_ATHLETICS] = 3 | SKILL_EXPERT;
  p.skills[SKILL_MEDITATION] = 3 | SKILL_EXPERT;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_HIT_POINTS), 6 * 5);
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_SPELL_POINTS), 0);
  p.player_class = 34;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_SPELL_POINTS), 6 * 6);
  p.player_class = 200;
  EXPECT_EQ(p.get_skill_bonus(ATTRIBUTE_HIT_POINTS), 0);
}

TEST_F(StatsTest, SpecialPercents) {
  make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
  EXPECT_EQ(p.get_item_special_percent(17), 0);
  wear(p, EQUIP_RING_1, 70, 17);
  EXPECT_EQ(p.get_item_special_percent(17), 50);
  EXPECT_EQ(p.get_item_special_percent(24), 0);
  wear(p, EQUIP_RING_1 + 1, 70, 24);
  EXPECT_EQ(p.get_item_special_percent(24), 5);
  party.init_static();
  make_kind(533, EQUIP_KIND_RING, SKILL_MISC, 0, 0, 0, MATERIAL_ARTIFACT);
  wear(p, EQUIP_RING_1, 533);
  EXPECT_EQ(p.get_item_special_percent(17), 50);
  EXPECT_EQ(p.get_item_special_percent(3), 0);
}

TEST_F(StatsTest, FiguresDerivedFromSkills) {
  Item item;
  item.id = 1;
  item_table.items[1].identify_difficulty = 12;
  // Identify: level x 1, 2, 3, 5 against the difficulty; grand master or the NPC always.
  p.skills[SKILL_IDENTIFY_ITEM] = 4 | SKILL_MASTER;
  EXPECT_TRUE(p.can_identify_item(item));
  p.skills[SKILL_IDENTIFY_ITEM] = 5 | SKILL_EXPERT;
  EXPECT_FALSE(p.can_identify_item(item));
  p.skills[SKILL_IDENTIFY_ITEM] = 1 | SKILL_GRAND_MASTER;
  EXPECT_TRUE(p.can_identify_item(item));
  // Always the active member's skill.
  active_player = 2;
  EXPECT_FALSE(p.can_identify_item(item));
  professions = {4};
  EXPECT_TRUE(p.can_identify_item(item));
  professions = {};
  active_player = 0;
  // Repair: the smiths by equip kind.
  EXPECT_FALSE(p.can_repair_item(item));
  professions = {2};
  EXPECT_FALSE(p.can_repair_item(item));
  professions = {1};
  EXPECT_TRUE(p.can_repair_item(item));
  professions = {};
  p.skills[SKILL_REPAIR] = 3 | SKILL_GRAND_MASTER;
  EXPECT_TRUE(p.can_repair_item(item));
  p.skills[SKILL_REPAIR] = 4 | SKILL_MASTER;
  EXPECT_TRUE(p.can_repair_item(item));

  // Trade: the reputation alone without the skill; else own level x (m - 1) + level - reputation + 7.
  reputation = 3;
  EXPECT_EQ(p.get_trade_value(), -3);
  p.skills[SKILL_TRADE] = 4 | SKILL_MASTER;
  professions = {20};
  EXPECT_EQ(p.get_trade_value(), 4 * 2 + 8 - 3 + 7);
  p.skills[SKILL_TRADE] = 1 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_trade_value(), 10000);
  professions = {};
  // Perception: level + own level x 0, 1, 2, 4.
  p.skills[SKILL_PERCEPTION] = 5 | SKILL_MASTER;
  EXPECT_EQ(p.get_perception_value(), 5 + 10);
  professions = {47};
  EXPECT_EQ(p.get_perception_value(), 10 + 10);
  professions = {};
  // Disarm: doubled with special 35.
  p.skills[SKILL_DISARM_TRAPS] = 5 | SKILL_EXPERT;
  EXPECT_EQ(p.get_disarm_value(), 5 + 5);
  make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
  wear(p, EQUIP_RING_1, 70, 35);
  EXPECT_EQ(p.get_disarm_value(), 10 + 5);
  // Learning.
  EXPECT_EQ(p.get_learning_bonus(), 0);
  p.skills[SKILL_LEARNING] = 3 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_learning_bonus(), 12 + 3 + 9);
  // Stealing.
  EXPECT_FALSE(p.has_stealing());
  professions = {51};
  EXPECT_TRUE(p.has_stealing());
}

TEST_F(StatsTest, HasSkillOrSaySaysTheNameOnTheStatusLine) {
  std::memcpy(p.name, "Hirn", 5);
  p.skills[SKILL_TRADE] = 1;
  EXPECT_TRUE(p.has_skill_or_say(SKILL_TRADE));
  EXPECT_TRUE(p.has_skill_or_say(37));
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(p.has_skill_or_say(SKILL_ALCHEMY));
  EXPECT_FALSE(p.has_skill_or_say(-3));
  const std::string said = "status " + tables_test::cp("Hirn не владеет этим навыком") + " 2";
  EXPECT_EQ(trace, (std::vector<std::string>{said, said}));
  // A name that fills its field is read within it.
  std::memset(p.name, 'a', sizeof p.name);
  trace.clear();
  EXPECT_FALSE(p.has_skill_or_say(SKILL_ALCHEMY));
  EXPECT_EQ(trace.at(0).substr(0, 7 + 16 + 1), "status " + std::string(16, 'a') + " ");
}

}  // namespace
