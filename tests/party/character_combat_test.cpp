// Character combat values: attack and damage figures, seeded rolls within them, weapons that
// favour a monster kind, the damage texts, resistance rolls and armour against incoming damage,
// recovery, and stealing from a shop.
#include <algorithm>
#include <climits>
#include <random>
#include <string>

#include "creatures/Damage.h"
#include "party/character_fixture.h"

namespace {

using character_test::CharacterTest;

class CombatTest : public CharacterTest {
 protected:
  Player& p = party.players[0];
  void SetUp() override {
    CharacterTest::SetUp();
    make_plain(p);
    make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD, 3, 3);
    make_kind(2, EQUIP_KIND_WEAPON, SKILL_DAGGER, 2, 4, 1);
    make_kind(4, EQUIP_KIND_WEAPON, SKILL_SPEAR, 1, 9);
    make_kind(5, EQUIP_KIND_MISSILE, SKILL_BOW, 2, 6, 1);
    make_kind(6, EQUIP_KIND_WEAPON, SKILL_MACE, 1, 7, 1);
    make_kind(8, EQUIP_KIND_WEAPON, SKILL_CLUB, 1, 3);
    make_kind(20, EQUIP_KIND_ARMOR, SKILL_LEATHER, 4, 1);
    make_kind(21, EQUIP_KIND_ARMOR, SKILL_CHAIN, 8, 1);
    make_kind(22, EQUIP_KIND_ARMOR, SKILL_PLATE, 12, 1);
    make_kind(30, EQUIP_KIND_SHIELD, SKILL_SHIELD, 4, 1);
    make_kind(64, EQUIP_KIND_WEAPON, SKILL_BLASTER, 3, 5);
    make_kind(135, EQUIP_KIND_WAND, SKILL_MISC, 0, 0, 5);
    make_kind(145, EQUIP_KIND_WAND, SKILL_MISC, 0, 0, 5);
    make_kind(160, EQUIP_KIND_WAND, SKILL_MISC, 0, 0, 5);  // a wand kind past the wand ids: no spell
  }
  void clear_equipment() {
    for (int i = 0; i < kEquipSlots; ++i) p.equipment[i] = 0;
  }
};

TEST_F(CombatTest, ShieldOnlyIsUnarmed) {
  wear(p, EQUIP_OFF_HAND, 30);
  p.stats[STAT_STRENGTH].base = 25;  // bonus 5
  EXPECT_TRUE(p.is_unarmed());
  EXPECT_EQ(p.get_melee_damage_min(), 1 + 5);
  EXPECT_EQ(p.get_melee_damage_max(), 3 + 5);
  int seen[4] = {};
  for (int i = 0; i < 300; ++i) {
    const int roll = p.roll_melee_damage(false, false, 0);
    ASSERT_GE(roll, 6);
    ASSERT_LE(roll, 8);
    ++seen[roll - 5];
  }
  EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
  EXPECT_LE(p.roll_melee_damage(true, false, 0), 3);  // dice only
  // A dagger in the off hand is a weapon.
  clear_equipment();
  wear(p, EQUIP_OFF_HAND, 2);
  EXPECT_FALSE(p.is_unarmed());
}

TEST_F(CombatTest, ASpearWithAFreeOffHandRollsOneMoreDie) {
  wear(p, EQUIP_MAIN_HAND, 4);  // 1d9
  int low = 100, high = 0;
  for (int i = 0; i < 2000; ++i) {
    const int roll = p.roll_melee_damage(true, false, 0);
    low = std::min(low, roll);
    high = std::max(high, roll);
  }
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 18);
  // With the off hand taken (a shield, which adds nothing): one die.
  wear(p, EQUIP_OFF_HAND, 30);
  high = 0;
  for (int i = 0; i < 500; ++i) high = std::max(high, p.roll_melee_damage(true, false, 0));
  EXPECT_EQ(high, 9);
}

TEST_F(CombatTest, SeededRollsStayWithinTheFigures) {
  struct Loadout {
    const char* name;
    int main, off, bow;
    uint16_t dagger_word;
  };
  const Loadout loadouts[] = {{"unarmed", 0, 0, 0, 0},           {"sword and dagger", 1, 2, 0, 5 | SKILL_EXPERT},
                              {"spear", 4, 0, 5, 0},             {"mace and shield", 6, 30, 5, 0},
                              {"club", 8, 0, 0, 0},              {"blaster", 64, 0, 0, 0},
                              {"dagger at normal", 2, 2, 5, 9}};
  for (const Loadout& l : loadouts) {
    party.init_static();
    make_plain(p);
    p.stats[STAT_STRENGTH].base = 30;
    p.skills[SKILL_MACE] = 4 | SKILL_EXPERT;
    p.skills[SKILL_WEAPON_MASTERY] = 2 | SKILL_MASTER;
    p.skills[SKILL_BOW] = 3 | SKILL_GRAND_MASTER;
    p.skills[SKILL_DAGGER] = l.dagger_word;
    p.effects[PLAYER_BUFF_HEROISM].power = 4;
    p.melee_damage_bonus = 2;
    if (l.main) wear(p, EQUIP_MAIN_HAND, l.main);
    if (l.off) wear(p, EQUIP_OFF_HAND, l.off);
    if (l.bow) wear(p, EQUIP_BOW, l.bow);
    const int melee_min = p.get_melee_damage_min(), melee_max = p.get_melee_damage_max();
    const int ranged_min = p.get_ranged_damage_min(), ranged_max = p.get_ranged_damage_max();
    int low = INT32_MAX, high = INT32_MIN;
    plat::crt_srand(7);
    for (int i = 0; i < 5000; ++i) {
      const int melee = p.roll_melee_damage(false, false, 0);
      ASSERT_GE(melee, melee_min) << l.name;
      ASSERT_LE(melee, melee_max) << l.name;
      low = std::min(low, melee);
      high = std::max(high, melee);
      const int ranged = p.roll_ranged_damage(0);
      if (l.bow) {
        ASSERT_GE(ranged, ranged_min) << l.name;
        ASSERT_LE(ranged, ranged_max) << l.name;
      } else {
        ASSERT_EQ(ranged, 0) << l.name;
      }
    }
    EXPECT_EQ(low, melee_min) << l.name;  // the lowest roll of every die
    EXPECT_LT(low, high) << l.name;
  }
}

TEST_F(CombatTest, AMastersDaggerSometimesTriples) {
  wear(p, EQUIP_MAIN_HAND, 2);  // 2d4+1: 3-9
  p.skills[SKILL_DAGGER] = 1 | SKILL_MASTER;
  int high = 0, tripled = 0;
  for (int i = 0; i < 1000; ++i) {
    const int roll = p.roll_melee_damage(true, false, 0);
    high = std::max(high, roll);
    tripled += roll > 9;
  }
  EXPECT_GT(high, 9);
  EXPECT_LE(high, 27);
  EXPECT_GT(tripled, 40);
  EXPECT_LT(tripled, 160);
}

TEST_F(CombatTest, FavouredKindsDoubleTheDice) {
  EXPECT_TRUE(monster_is_of_kind(70, 1));
  EXPECT_TRUE(monster_is_of_kind(258, 8));
  EXPECT_FALSE(monster_is_of_kind(69, 1));
  EXPECT_FALSE(monster_is_of_kind(70, 9));
  // (special or item id, monster, melee doubled, ranged doubled)
  struct Row {
    int special, item, monster;
    bool melee, ranged;
  };
  const Row rows[] = {{64, 0, 70, true, true},   {64, 0, 22, false, false}, {0, 507, 91, true, false},
                      {0, 508, 256, true, false}, {0, 508, 22, false, true}, {0, 527, 70, true, false},
                      {39, 0, 23, true, true},   {40, 0, 26, true, true},   {63, 0, 140, true, true},
                      {0, 517, 50, true, true},  {65, 0, 212, true, false}, {65, 0, 0, false, false}};
  for (const Row& r : rows) {
    const int id = r.item ? r.item : 6;
    for (bool ranged : {false, true}) {
      party.init_static();
      make_plain(p);
      make_kind(id, ranged ? EQUIP_KIND_MISSILE : EQUIP_KIND_WEAPON, ranged ? SKILL_BOW : SKILL_MACE, 1, 1, 3,
                r.item ? MATERIAL_ARTIFACT : MATERIAL_NORMAL);
      wear(p, ranged ? EQUIP_BOW : EQUIP_MAIN_HAND, id, r.special);
      const int plain = ranged ? p.roll_ranged_damage(0) : p.roll_melee_damage(true, false, 0);
      const int against = ranged ? p.roll_ranged_damage(r.monster) : p.roll_melee_damage(true, false, r.monster);
      EXPECT_EQ(plain, 4);
      EXPECT_EQ(against, (ranged ? r.ranged : r.melee) ? 8 : 4)
          << "special " << r.special << " item " << r.item << " monster " << r.monster << " ranged " << ranged;
    }
  }
}

TEST_F(CombatTest, DamageTexts) {
  EXPECT_STREQ(p.get_melee_damage_text(), "1 - 3");
  EXPECT_STREQ(p.get_ranged_damage_text(), "");
  wear(p, EQUIP_BOW, 5);  // 2d6+1
  EXPECT_STREQ(p.get_ranged_damage_text(), "3 - 13");
  make_kind(9, EQUIP_KIND_WEAPON, SKILL_SWORD, 1, 1, 4);
  wear(p, EQUIP_MAIN_HAND, 9);
  EXPECT_STREQ(p.get_melee_damage_text(), "5");
  // A blaster shows its own dice, also as the ranged figure.
  clear_equipment();
  p.stats[STAT_STRENGTH].base = 50;  // bonus 9, not part of a blaster's text
  wear(p, EQUIP_MAIN_HAND, 64);
  EXPECT_STREQ(p.get_melee_damage_text(), "3 - 15");
  EXPECT_STREQ(p.get_ranged_damage_text(), "3 - 15");
  // A wand: game text 595 for both.
  clear_equipment();
  wear(p, EQUIP_MAIN_HAND, 135);
  const std::string wand = tables_test::cp("Жезл");
  EXPECT_EQ(p.get_melee_damage_text(), wand);
  EXPECT_EQ(p.get_ranged_damage_text(), wand);
}

TEST_F(CombatTest, AttackAndShooting) {
  p.stats[STAT_ACCURACY].base = 25;  // bonus 5
  p.effects[PLAYER_BUFF_BLESS].power = 2;
  p.attack_bonus = 1;
  p.shooting_bonus = 3;
  wear(p, EQUIP_MAIN_HAND, 6);
  p.skills[SKILL_MACE] = 4;
  EXPECT_EQ(p.get_attack(), 5 + 4 + 1 + 2 + 1);
  wear(p, EQUIP_BOW, 5);
  p.skills[SKILL_BOW] = 6;
  EXPECT_EQ(p.get_shooting(), 5 + 1 + 6 + 2 + 3);
  // With a blaster in the main hand, shooting is the attack without the off hand.
  clear_equipment();
  wear(p, EQUIP_MAIN_HAND, 64);
  wear(p, EQUIP_OFF_HAND, 2);
  p.skills[SKILL_BLASTER] = 2 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_shooting(), p.get_attack(true));
  EXPECT_EQ(p.get_attack(false) - p.get_attack(true), 1);  // the dagger's modifier
  // Ranged figures: the bow level at grand master while a bow is worn; never below 0.
  clear_equipment();
  wear(p, EQUIP_BOW, 5);
  p.skills[SKILL_BOW] = 6 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_ranged_damage_min(), 3 + 6);
  EXPECT_EQ(p.get_ranged_damage_max(), 13 + 6);
  p.ranged_damage_bonus = -100;
  EXPECT_EQ(p.get_ranged_damage_min(), 0);
  p.melee_damage_bonus = -100;
  EXPECT_EQ(p.get_melee_damage_max(), 1);
}

TEST_F(CombatTest, ResistanceAndArmourAgainstDamage) {
  // Fire against resistance 0 is never reduced.
  for (unsigned seed = 1; seed <= 100; ++seed) {
    plat::crt_srand(seed);
    ASSERT_EQ(p.apply_resistance(0, 77), 77);
  }
  // Physical damage: only chain at grand master and plate from master.
  struct Row {
    int armour;
    int skill;
    uint16_t word;
    int result;
  };
  const Row rows[] = {{0, 0, 0, 90},
                      {20, SKILL_LEATHER, 5 | SKILL_GRAND_MASTER, 90},
                      {21, SKILL_CHAIN, 5 | SKILL_MASTER, 90},
                      {21, SKILL_CHAIN, 5 | SKILL_GRAND_MASTER, 60},
                      {22, SKILL_PLATE, 5 | SKILL_EXPERT, 90},
                      {22, SKILL_PLATE, 5 | SKILL_MASTER, 45},
                      {22, SKILL_PLATE, 5 | SKILL_GRAND_MASTER, 45}};
  for (const Row& r : rows) {
    party.init_static();
    make_plain(p);
    if (r.armour) wear(p, EQUIP_ARMOR, r.armour);
    if (r.skill) p.skills[r.skill] = r.word;
    EXPECT_EQ(p.apply_resistance(4, 90), r.result) << r.armour << " " << r.word;
    EXPECT_EQ(p.apply_resistance(5, 90), 90) << r.armour;  // magic: no resistance, no armour
  }
  // Broken plate protects nothing.
  p.items[p.equipment[EQUIP_ARMOR] - 1].flags |= ITEM_BROKEN;
  EXPECT_EQ(p.apply_resistance(4, 90), 90);
  // The lich at 200 takes no fire.
  party.init_static();
  make_plain(p);
  p.player_class = CLASS_LICH;
  p.base_resistances[0] = 200;
  EXPECT_EQ(p.apply_resistance(0, 500), 0);
  EXPECT_EQ(p.apply_resistance(1, 500) <= 500, true);
  // A resistance halves up to four times, never more; the damage never rises.
  party.init_static();
  make_plain(p);
  p.base_resistances[2] = 1000;
  int shifts[5] = {};
  for (unsigned seed = 1; seed <= 400; ++seed) {
    plat::crt_srand(seed);
    const int d = p.apply_resistance(2, 160);
    ASSERT_TRUE(d == 160 || d == 80 || d == 40 || d == 20 || d == 10) << d;
    ++shifts[d == 160 ? 0 : d == 80 ? 1 : d == 40 ? 2 : d == 20 ? 3 : 4];
  }
  EXPECT_GT(shifts[4], shifts[0]);
  // Random members, kinds and damages.
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) {
    party.init_static();
    p.stats[STAT_LUCK].base = static_cast<int16_t>(rng() % 700) - 200;
    for (int16_t& r : p.base_resistances) r = static_cast<int16_t>(rng() % 600) - 300;
    p.player_class = static_cast<uint8_t>(rng() % 40);
    if (rng() % 2) {
      wear(p, EQUIP_ARMOR, 21 + int(rng() % 2));
      p.skills[SKILL_CHAIN] = p.skills[SKILL_PLATE] = static_cast<uint16_t>(rng() & 0x1FF);
    }
    const int damage = static_cast<int>(rng() % 100000);
    const int kind = static_cast<int>(rng() % 14) - 1;
    plat::crt_srand(static_cast<unsigned>(i));
    const int after = p.apply_resistance(kind, damage);
    ASSERT_LE(after, damage);
    ASSERT_GE(after, 0);
  }
  EXPECT_EQ(p.apply_resistance(0, -5), -5);
}

TEST_F(CombatTest, Recovery) {
  p.stats[STAT_SPEED].base = 13;  // bonus 0
  struct Row {
    const char* name;
    int main, off, armour, bow;
    bool ranged;
    int expected;
  };
  p.skills[SKILL_SWORD] = 5 | SKILL_EXPERT;
  p.skills[SKILL_PLATE] = 1 | SKILL_EXPERT;
  p.skills[SKILL_SHIELD] = 1;
  p.skills[SKILL_BOW] = 2;  // normal: no reduction
  const Row rows[] = {
      {"nothing", 0, 0, 0, 0, false, 100},
      {"sword (expert 5)", 1, 0, 0, 0, false, 90 - 5},
      {"sword and dagger: the larger figure", 1, 2, 0, 0, false, 90 - 5},
      {"dagger and mace in the off hand", 2, 6, 0, 0, false, 80},
      {"club", 8, 0, 0, 0, false, 100},
      {"blaster", 64, 0, 0, 0, false, 30},
      {"plate at expert", 0, 0, 22, 0, false, 100 + 15},
      {"shield at normal", 0, 30, 0, 0, false, 100 + 10},
      {"bow", 0, 0, 0, 5, true, 100},
      {"no bow", 0, 0, 22, 0, true, 100 + 15},
  };
  for (const Row& r : rows) {
    clear_equipment();
    if (r.main) wear(p, EQUIP_MAIN_HAND, r.main);
    if (r.off) wear(p, EQUIP_OFF_HAND, r.off);
    if (r.armour) wear(p, EQUIP_ARMOR, r.armour);
    if (r.bow) wear(p, EQUIP_BOW, r.bow);
    EXPECT_EQ(p.get_recovery(r.ranged), r.expected) << r.name;
  }
  // Unarmed with the skill: 60; weapon mastery (twice at grand master) for melee weapons but not
  // blasters; haste; the speed enchantments; the speed bonus; never below 0.
  clear_equipment();
  p.skills[SKILL_UNARMED] = 1;
  EXPECT_EQ(p.get_recovery(false), 60);
  wear(p, EQUIP_MAIN_HAND, 1, 41);
  p.skills[SKILL_WEAPON_MASTERY] = 4 | SKILL_GRAND_MASTER;
  EXPECT_EQ(p.get_recovery(false), 90 - 5 - 8 - 20);
  p.effects[PLAYER_BUFF_HASTE].expiry = 1000;
  EXPECT_EQ(p.get_recovery(false), 90 - 5 - 8 - 20 - 25);
  clear_equipment();
  wear(p, EQUIP_MAIN_HAND, 64);
  EXPECT_EQ(p.get_recovery(false), 30 - 25);
  p.stats[STAT_SPEED].base = 500;
  EXPECT_EQ(p.get_recovery(false), 0);
  // A wand takes its spell's figure.
  p.stats[STAT_SPEED].base = 13;
  p.effects[PLAYER_BUFF_HASTE].expiry = 0;
  p.skills[SKILL_WEAPON_MASTERY] = 0;
  clear_equipment();
  wear(p, EQUIP_MAIN_HAND, 135);
  EXPECT_EQ(p.get_recovery(false), 110);  // spell 2 at normal mastery (the weapon-less figure is 100)
  clear_equipment();
  wear(p, EQUIP_MAIN_HAND, 145);
  EXPECT_EQ(p.get_recovery(false), 100);  // spell 6 at normal mastery, not its master figure 90
  clear_equipment();
  wear(p, EQUIP_MAIN_HAND, 160);
  EXPECT_EQ(p.get_recovery(false), 100);  // the no-weapon figure, not spell row 0's 0
}

TEST_F(CombatTest, StealingFromAShop) {
  Item sword;
  sword.id = 1;
  item_table.items[1].value = 100;
  int difficulty = -1;
  EXPECT_EQ(p.steal_from_shop(nullptr, 1, 2, false, &difficulty), 0);
  p.skills[SKILL_STEALING] = 20 | SKILL_GRAND_MASTER;  // figure 9800-10200
  int taken = 0, caught = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    plat::crt_srand(seed);
    const int r = p.steal_from_shop(&sword, 1, 2, true, &difficulty);
    ASSERT_TRUE(r == 0 || r == 2);
    taken += r == 2;
    caught += r == 0;
  }
  EXPECT_EQ(difficulty, 300 + 300 + 500);  // a weapon's value tripled, the shop figures, a guard
  EXPECT_GT(caught, 0);                    // one in twenty is caught whatever the skill
  EXPECT_GT(taken, 170);
  // Short of the difficulty by less than 500: 1; by 500 or more: 0.
  p.skills[SKILL_STEALING] = 1 | SKILL_MASTER;  // figure 100, 200, 300, 400 or 500
  item_table.items[1].equip_kind = EQUIP_KIND_RING;
  item_table.items[1].value = 600;
  int results[3] = {};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    plat::crt_srand(seed);
    ++results[p.steal_from_shop(&sword, 0, 0, false, &difficulty)];
  }
  EXPECT_EQ(difficulty, 600);
  EXPECT_EQ(results[2], 0);
  EXPECT_GT(results[1], 120);  // figures 200-500 (four in five, less the one in twenty caught)
  EXPECT_GT(results[0], 30);   // figure 100, and the caught
  for (Condition c : {CONDITION_ERADICATED, CONDITION_DEAD, CONDITION_STONED, CONDITION_DRUNK, CONDITION_UNCONSCIOUS,
                      CONDITION_ASLEEP}) {
    p.conditions[c] = 10;
    EXPECT_EQ(p.steal_from_shop(&sword, 0, 0, false, &difficulty), 0) << c;
    p.conditions[c] = 0;
  }
}

}  // namespace
