// Conditions and damage to characters: the worst condition and who may act, giving conditions with
// the protections of items and of protection from magic, the reactions (also the last one
// standing), zombies, damage, monsters' special attacks, healing and a full rest.
#include <string>
#include <vector>

#include "party/Portraits.h"
#include "party/character_fixture.h"

namespace {

using character_test::CharacterTest;

class ConditionsTest : public CharacterTest {
 protected:
  Player& p = party.players[0];
  void SetUp() override {
    CharacterTest::SetUp();
    for (Player& member : party.players) {
      make_plain(member);
      member.player_class = 0;  // knight: 40 + (0 + 0) x 5 = 40 hit points
      member.level = 0;
    }
    party.game_time = 5000;
    make_kind(20, EQUIP_KIND_ARMOR, SKILL_LEATHER, 4, 1);
    make_kind(70, EQUIP_KIND_RING, SKILL_MISC);
    make_kind(50, EQUIP_KIND_CLOAK, SKILL_MISC);
  }
  void protect(int power, int mastery) {
    TimedEffect& e = party.effects[PARTY_BUFF_PROTECTION_FROM_MAGIC];
    e.expiry = 100000;
    e.power = static_cast<uint16_t>(power);
    e.mastery = static_cast<uint16_t>(mastery);
  }
  const TimedEffect& protection() const { return party.effects[PARTY_BUFF_PROTECTION_FROM_MAGIC]; }
};

TEST_F(ConditionsTest, WorstConditionAndWhoCanAct) {
  EXPECT_EQ(p.worst_condition(), CONDITION_GOOD);
  EXPECT_TRUE(p.can_act());
  // From the least bad up, each new condition becomes the worst.
  const Condition order[] = {CONDITION_CURSED, CONDITION_WEAK, CONDITION_AFRAID, CONDITION_DRUNK, CONDITION_INSANE,
                             CONDITION_POISONED_LIGHT, CONDITION_DISEASED_LIGHT, CONDITION_POISONED_MEDIUM,
                             CONDITION_DISEASED_MEDIUM, CONDITION_POISONED_SEVERE, CONDITION_DISEASED_SEVERE,
                             CONDITION_PARALYZED, CONDITION_ASLEEP, CONDITION_UNCONSCIOUS, CONDITION_ZOMBIE,
                             CONDITION_DEAD, CONDITION_STONED, CONDITION_ERADICATED};
  for (Condition c : order) {
    p.conditions[c] = 1;
    EXPECT_EQ(p.worst_condition(), c);
  }
  const bool blocks[18] = {false, false, true, false, false, false, false, false, false,
                           false, false, false, true, true, true, true, true, false};
  for (int c = 0; c < 18; ++c) {
    for (int i = 0; i < kConditionSlots; ++i) p.conditions[i] = 0;
    p.conditions[c] = 1;
    EXPECT_EQ(p.can_act(), !blocks[c]) << c;
  }
}

TEST_F(ConditionsTest, AConditionIsGivenOnceWithItsReaction) {
  EXPECT_TRUE(p.set_condition(CONDITION_CURSED, true));
  EXPECT_EQ(int64_t{p.conditions[CONDITION_CURSED]}, 5000);
  EXPECT_EQ(trace, std::vector<std::string>{"reaction 1 30"});
  party.game_time = 9000;
  EXPECT_FALSE(p.set_condition(CONDITION_CURSED, true));
  EXPECT_EQ(int64_t{p.conditions[CONDITION_CURSED]}, 5000);
  EXPECT_EQ(trace.size(), 1u);
  // Reactions by condition; asleep and paralyzed have none.
  const std::pair<Condition, int> reactions[] = {
      {CONDITION_WEAK, 25},          {CONDITION_AFRAID, 26}, {CONDITION_DRUNK, 31},   {CONDITION_INSANE, 29},
      {CONDITION_POISONED_MEDIUM, 27}, {CONDITION_DISEASED_SEVERE, 28}, {CONDITION_ASLEEP, 0},
      {CONDITION_PARALYZED, 0},      {CONDITION_UNCONSCIOUS, 32}, {CONDITION_DEAD, 33}, {CONDITION_STONED, 34},
      {CONDITION_ERADICATED, 35}};
  for (auto [c, reaction] : reactions) {
    Player& q = party.players[1];
    for (int i = 0; i < kConditionSlots; ++i) q.conditions[i] = 0;
    trace.clear();
    EXPECT_TRUE(q.set_condition(c, false)) << c;
    const std::vector<std::string> want =
        reaction ? std::vector<std::string>{"reaction 2 " + std::to_string(reaction)} : std::vector<std::string>{};
    // (A member who can no longer act leaves three, so no last-standing reaction here.)
    EXPECT_EQ(trace, want) << c;
  }
  // Numbers outside 0-17.
  EXPECT_FALSE(p.set_condition(18, false));
  EXPECT_FALSE(p.set_condition(-1, false));
  // At game time 0 the stamp still marks the condition.
  party.game_time = 0;
  EXPECT_TRUE(p.set_condition(CONDITION_DRUNK, false));
  EXPECT_TRUE(p.has_condition(CONDITION_DRUNK));
}

TEST_F(ConditionsTest, ProtectionFromMagic) {
  // Power 0: a weakness is absorbed and the protection ends.
  protect(0, 2);
  EXPECT_FALSE(p.set_condition(CONDITION_WEAK, true));
  EXPECT_FALSE(p.has_condition(CONDITION_WEAK));
  EXPECT_FALSE(protection().is_active());
  EXPECT_TRUE(trace.empty());
  // Power 2: one point per absorbed condition.
  protect(2, 2);
  EXPECT_FALSE(p.set_condition(CONDITION_DISEASED_LIGHT, true));
  EXPECT_FALSE(p.set_condition(CONDITION_PARALYZED, true));
  EXPECT_EQ(protection().power, 0);
  EXPECT_TRUE(protection().is_active());
  // Not caused by an attack: no protection.
  EXPECT_TRUE(p.set_condition(CONDITION_WEAK, false));
  // Poison is not stopped, but costs a point.
  protect(3, 2);
  EXPECT_TRUE(p.set_condition(CONDITION_POISONED_LIGHT, true));
  EXPECT_EQ(protection().power, 2);
  // Stoning is refused without using power.
  EXPECT_FALSE(p.set_condition(CONDITION_STONED, true));
  EXPECT_EQ(protection().power, 2);
  // Death and eradication only below grand master... are given; at grand master absorbed.
  Player& q = party.players[1];
  EXPECT_TRUE(q.set_condition(CONDITION_DEAD, true));
  protect(1, 4);
  Player& r = party.players[2];
  EXPECT_FALSE(r.set_condition(CONDITION_DEAD, true));
  EXPECT_FALSE(r.set_condition(CONDITION_ERADICATED, true));
  EXPECT_FALSE(protection().is_active());
  EXPECT_TRUE(r.set_condition(CONDITION_ERADICATED, true));
}

TEST_F(ConditionsTest, ItemsThatProtect) {
  struct Row {
    Condition c;
    int item, slot, special;
  };
  const Row rows[] = {
      {CONDITION_ASLEEP, 70, EQUIP_RING_1, 22},        {CONDITION_ASLEEP, 505, EQUIP_ARMOR, 0},
      {CONDITION_INSANE, 70, EQUIP_RING_1, 19},        {CONDITION_INSANE, 530, EQUIP_CLOAK, 0},
      {CONDITION_POISONED_SEVERE, 70, EQUIP_RING_1, 21}, {CONDITION_POISONED_LIGHT, 530, EQUIP_CLOAK, 0},
      {CONDITION_DISEASED_MEDIUM, 70, EQUIP_RING_1, 18}, {CONDITION_DISEASED_LIGHT, 505, EQUIP_ARMOR, 0},
      {CONDITION_PARALYZED, 70, EQUIP_RING_1, 20},     {CONDITION_PARALYZED, 507, EQUIP_RING_1 + 3, 0},
      {CONDITION_STONED, 70, EQUIP_RING_1, 23},        {CONDITION_STONED, 520, EQUIP_AMULET, 0},
      {CONDITION_STONED, 530, EQUIP_CLOAK, 0},
  };
  for (const Row& row : rows) {
    if (row.item >= 500) make_kind(row.item, EQUIP_KIND_RING, SKILL_MISC, 0, 0, 0, MATERIAL_ARTIFACT);
    party.init_static();
    make_plain(p);
    Item& item = wear(p, row.slot, row.item, row.special);
    EXPECT_FALSE(p.set_condition(row.c, true)) << row.c << " " << row.item << " " << row.special;
    EXPECT_TRUE(p.set_condition(row.c, false)) << row.c << " " << row.item;  // not an attack
    p.conditions[row.c] = 0;
    item.flags |= ITEM_BROKEN;
    EXPECT_TRUE(p.set_condition(row.c, true)) << "broken " << row.c << " " << row.item;
  }
  // Item 505 protects only as armour, 530 only as a cloak.
  party.init_static();
  make_kind(505, EQUIP_KIND_RING, SKILL_MISC, 0, 0, 0, MATERIAL_ARTIFACT);
  wear(p, EQUIP_RING_1, 505);
  EXPECT_TRUE(p.set_condition(CONDITION_ASLEEP, true));
}

TEST_F(ConditionsTest, HitAndSpellPointsOfTheStruckDown) {
  p.hit_points = 12;
  p.spell_points = 7;
  EXPECT_TRUE(p.set_condition(CONDITION_UNCONSCIOUS, false));
  EXPECT_EQ(p.hit_points, 0);
  EXPECT_EQ(p.spell_points, 7);
  p.hit_points = -4;  // below 0 stays
  EXPECT_TRUE(p.set_condition(CONDITION_DEAD, false));
  EXPECT_EQ(p.hit_points, -4);
  EXPECT_EQ(p.spell_points, 0);
  Player& q = party.players[1];
  q.hit_points = 3;
  q.spell_points = 3;
  EXPECT_TRUE(q.set_condition(CONDITION_ERADICATED, false));
  EXPECT_EQ(q.hit_points, 0);
  EXPECT_EQ(q.spell_points, 0);
}

TEST_F(ConditionsTest, Zombies) {
  p.voice = 5;  // a female voice
  p.face = 4;
  p.spell_points = 20;
  EXPECT_FALSE(p.set_condition(CONDITION_ZOMBIE, false));  // only the dead
  p.set_condition(CONDITION_DEAD, false);
  p.set_condition(CONDITION_CURSED, false);
  trace.clear();
  EXPECT_TRUE(p.set_condition(CONDITION_ZOMBIE, false));
  EXPECT_EQ(p.worst_condition(), CONDITION_ZOMBIE);
  EXPECT_FALSE(p.has_condition(CONDITION_DEAD));
  EXPECT_FALSE(p.has_condition(CONDITION_CURSED));
  EXPECT_EQ(p.hit_points, 40);
  EXPECT_EQ(p.spell_points, 0);
  EXPECT_EQ(p.face, 24);
  EXPECT_EQ(p.voice, 24);
  EXPECT_EQ(p.face_before_zombie, 4);
  EXPECT_EQ(p.voice_before_zombie, 5);
  EXPECT_TRUE(traced("reaction 1 99"));
  EXPECT_FALSE(p.set_condition(CONDITION_ZOMBIE, false));  // already one
  // A male voice becomes 23; a lich and the eradicated never become zombies.
  Player& q = party.players[1];
  q.voice = 2;
  q.conditions[CONDITION_DEAD] = 1;
  EXPECT_TRUE(q.set_condition(CONDITION_ZOMBIE, false));
  EXPECT_EQ(q.face, 23);
  Player& lich = party.players[2];
  lich.player_class = CLASS_LICH;
  lich.conditions[CONDITION_DEAD] = 1;
  EXPECT_FALSE(lich.set_condition(CONDITION_ZOMBIE, false));
  Player& gone = party.players[3];
  gone.conditions[CONDITION_DEAD] = 1;
  gone.conditions[CONDITION_ERADICATED] = 1;
  EXPECT_FALSE(gone.set_condition(CONDITION_ZOMBIE, false));
}

TEST_F(ConditionsTest, TheLastOneStandingReacts) {
  party.players[2].conditions[CONDITION_DEAD] = 1;
  party.players[3].conditions[CONDITION_STONED] = 1;
  EXPECT_TRUE(p.set_condition(CONDITION_UNCONSCIOUS, false));
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 1 32", "reaction 2 107"}));
  // From one to none: nobody is left to speak.
  trace.clear();
  EXPECT_TRUE(party.players[1].set_condition(CONDITION_ASLEEP, false));
  EXPECT_TRUE(trace.empty());
  // A condition that leaves both able: no reaction 107.
  party.init_static();
  party.players[2].conditions[CONDITION_DEAD] = 1;
  party.players[3].conditions[CONDITION_DEAD] = 1;
  trace.clear();
  EXPECT_TRUE(p.set_condition(CONDITION_WEAK, false));
  EXPECT_EQ(trace, std::vector<std::string>{"reaction 1 25"});
}

TEST_F(ConditionsTest, CuresReachBackToAMoment) {
  p.conditions[CONDITION_POISONED_LIGHT] = 1000;
  EXPECT_FALSE(p.cure_condition_if_recent(CONDITION_POISONED_LIGHT, 1000));
  EXPECT_TRUE(p.cure_condition_if_recent(CONDITION_POISONED_LIGHT, 999));
  EXPECT_FALSE(p.has_condition(CONDITION_POISONED_LIGHT));
  EXPECT_FALSE(p.cure_condition_if_recent(CONDITION_POISONED_LIGHT, 0));
  EXPECT_FALSE(p.cure_condition_if_recent(40, 0));
}

TEST_F(ConditionsTest, Damage) {
  // 5 to -12 with endurance 15: unconscious, armour broken.
  p.stats[STAT_ENDURANCE].base = 15;
  p.hit_points = 5;
  Item& armour = wear(p, EQUIP_ARMOR, 20);
  p.conditions[CONDITION_ASLEEP] = 3;
  EXPECT_EQ(p.receive_damage(17, 4), 17);
  EXPECT_EQ(p.hit_points, -12);
  EXPECT_FALSE(p.has_condition(CONDITION_ASLEEP));
  EXPECT_TRUE(p.has_condition(CONDITION_UNCONSCIOUS));
  EXPECT_FALSE(p.has_condition(CONDITION_DEAD));
  EXPECT_TRUE(armour.flags & ITEM_BROKEN);
  EXPECT_FALSE(traced("reaction 1 24"));  // it cannot act any more
  // Down to -9: the armour holds; an unbreakable one always holds.
  Player& q = party.players[1];
  q.stats[STAT_ENDURANCE].base = 15;
  q.hit_points = 5;
  Item& plate = wear(q, EQUIP_ARMOR, 20);
  q.receive_damage(14, 4);
  EXPECT_FALSE(plate.flags & ITEM_BROKEN);
  q.conditions[CONDITION_UNCONSCIOUS] = 0;
  plate.flags = ITEM_UNBREAKABLE;
  q.receive_damage(100, 4);
  EXPECT_FALSE(plate.flags & ITEM_BROKEN);
  // Endurance too low to survive: dead; preservation keeps it unconscious.
  EXPECT_TRUE(q.has_condition(CONDITION_DEAD));
  Player& r = party.players[2];
  r.stats[STAT_ENDURANCE].base = 15;
  r.hit_points = 5;
  r.effects[PLAYER_BUFF_PRESERVATION].expiry = 99999;
  r.receive_damage(100, 4);
  EXPECT_TRUE(r.has_condition(CONDITION_UNCONSCIOUS));
  EXPECT_FALSE(r.has_condition(CONDITION_DEAD));
  // A blow that leaves the member standing: reaction 24; resisted damage is what is taken.
  Player& s = party.players[3];
  s.hit_points = 50;
  trace.clear();
  EXPECT_EQ(s.receive_damage(10, 4), 10);
  EXPECT_EQ(s.hit_points, 40);
  EXPECT_TRUE(traced("reaction 4 24"));
  trace.clear();
  EXPECT_EQ(s.receive_damage(0, 4), 0);
  EXPECT_TRUE(trace.empty());
  s.base_resistances[0] = 1000;
  int lowest = 100;
  for (int i = 0; i < 20; ++i) lowest = std::min(lowest, s.receive_damage(32, 0));
  EXPECT_LT(lowest, 32);
}

TEST_F(ConditionsTest, SpecialAttacks) {
  // Kind 22 drains the spell points, even when there were none.
  p.stats[STAT_LUCK].base = 0;  // bonus -6: 0 + 0 - 6 + 30 = 24, never resisted
  p.stats[STAT_WILLPOWER].base = 0;
  p.stats[STAT_INTELLECT].base = 0;
  p.spell_points = 0;
  EXPECT_TRUE(p.receive_special_attack(22, nullptr));
  EXPECT_EQ(p.spell_points, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 1 41", "sound 226"}));
  EXPECT_EQ(effects->overlay(0), 153);
  p.spell_points = 9;
  EXPECT_TRUE(p.receive_special_attack(22, nullptr));
  EXPECT_EQ(p.spell_points, 0);
  // Conditions by kind, caused by an attack.
  const std::pair<int, Condition> kinds[] = {{1, CONDITION_CURSED},         {2, CONDITION_WEAK},
                                             {3, CONDITION_ASLEEP},         {4, CONDITION_DRUNK},
                                             {5, CONDITION_INSANE},         {6, CONDITION_POISONED_LIGHT},
                                             {7, CONDITION_POISONED_SEVERE}, {8, CONDITION_POISONED_MEDIUM},
                                             {9, CONDITION_DISEASED_LIGHT}, {10, CONDITION_DISEASED_SEVERE},
                                             {11, CONDITION_DISEASED_MEDIUM}, {12, CONDITION_PARALYZED},
                                             {13, CONDITION_UNCONSCIOUS},   {14, CONDITION_DEAD},
                                             {15, CONDITION_STONED},        {16, CONDITION_ERADICATED},
                                             {23, CONDITION_AFRAID}};
  for (auto [kind, condition] : kinds) {
    Player& q = party.players[1];
    for (int i = 0; i < kConditionSlots; ++i) q.conditions[i] = 0;
    q.stats[STAT_LUCK].base = 0;
    for (int16_t& r : q.base_resistances) r = -100;  // body, mind and earth give no defence
    q.stats[STAT_WILLPOWER].base = 0;
    q.stats[STAT_ENDURANCE].base = 0;
    EXPECT_TRUE(q.receive_special_attack(kind, nullptr)) << kind;
    EXPECT_EQ(q.worst_condition(), condition) << kind;
  }
  // Age.
  const int16_t age = p.age_bonus;
  EXPECT_TRUE(p.receive_special_attack(21, nullptr));
  EXPECT_EQ(p.age_bonus, age + 1);
  // Kinds outside 1-23: false after the roll.
  EXPECT_FALSE(p.receive_special_attack(24, nullptr));
  EXPECT_FALSE(p.receive_special_attack(0, nullptr));
  // A strong defence resists: mind resistance 1000 against insanity.
  Player& q = party.players[2];
  q.base_resistances[7] = 1000;
  int resisted = 0;
  for (int i = 0; i < 50; ++i) {
    resisted += !q.receive_special_attack(5, nullptr);
    q.conditions[CONDITION_INSANE] = 0;
  }
  EXPECT_GT(resisted, 40);
  // With L + a + 30 at 0 or below nothing is resisted (and nothing divides by it).
  q.base_resistances[7] = -5000;
  EXPECT_TRUE(q.receive_special_attack(5, nullptr));
}

TEST_F(ConditionsTest, SpecialAttacksOnItems) {
  p.stats[STAT_LUCK].base = 0;
  p.stats[STAT_ACCURACY].base = 0;
  make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD, 3, 3);
  // No candidates: false.
  EXPECT_FALSE(p.receive_special_attack(17, nullptr));
  EXPECT_FALSE(p.receive_special_attack(18, nullptr));
  EXPECT_FALSE(p.receive_special_attack(19, nullptr));
  EXPECT_FALSE(p.receive_special_attack(20, nullptr));
  // Breaking the weapon.
  Item& sword = wear(p, EQUIP_MAIN_HAND, 1);
  trace.clear();
  EXPECT_TRUE(p.receive_special_attack(19, nullptr));
  EXPECT_TRUE(sword.flags & ITEM_BROKEN);
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 1 40", "sound 47"}));
  EXPECT_EQ(effects->overlay(0), 153);
  // Already broken: nothing happens, no sound; the portrait still flashes.
  trace.clear();
  effects->clear();
  EXPECT_TRUE(p.receive_special_attack(19, nullptr));
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(effects->overlay(0), 153);
  // Break item: only unbroken carried items with ids 1-134.
  EXPECT_FALSE(p.receive_special_attack(17, nullptr));
  wear(p, EQUIP_ARMOR, 20);
  EXPECT_TRUE(p.receive_special_attack(18, nullptr));
  EXPECT_TRUE(p.items[p.equipment[EQUIP_ARMOR] - 1].flags & ITEM_BROKEN);
  // Theft: an inventory item into the attacker's first free slot.
  ASSERT_NE(p.add_item_by_id(-1, 1), 0);
  Item attacker[2];
  attacker[0].id = 190;
  trace.clear();
  EXPECT_TRUE(p.receive_special_attack(20, attacker));
  EXPECT_EQ(attacker[1].id, 1);
  EXPECT_EQ(p.item_at_cell(0), 0);
  for (int c = 0; c < Player::kInventorySlots; ++c) ASSERT_EQ(p.inventory_grid[c], 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 1 40", "sound 47"}));
  EXPECT_EQ(effects->overlay(0), 153);
  // Both slots taken: the item stays, no sound.
  ASSERT_NE(p.add_item_by_id(-1, 1), 0);
  trace.clear();
  effects->clear();
  EXPECT_TRUE(p.receive_special_attack(20, attacker));
  EXPECT_NE(p.item_at_cell(0), 0);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(effects->overlay(0), 153);
}

TEST_F(ConditionsTest, Healing) {
  p.hit_points = -5;
  p.conditions[CONDITION_UNCONSCIOUS] = 1;
  p.heal(3);
  EXPECT_EQ(p.hit_points, -2);
  EXPECT_TRUE(p.has_condition(CONDITION_UNCONSCIOUS));
  p.heal(100);
  EXPECT_EQ(p.hit_points, 40);
  EXPECT_FALSE(p.has_condition(CONDITION_UNCONSCIOUS));
  p.conditions[CONDITION_ZOMBIE] = 1;
  p.hit_points = 1;
  p.heal(100);
  EXPECT_EQ(p.hit_points, 20);
  p.conditions[CONDITION_DEAD] = 1;
  p.hit_points = 0;
  p.heal(100);
  EXPECT_EQ(p.hit_points, 0);
}

TEST_F(ConditionsTest, FullRest) {
  struct Row {
    const char* name;
    std::vector<Condition> conditions;
    int player_class;
    int hit_points, spell_points;
  };
  // A cleric (class 24) of level 0 with statistics 13: 25 hit points, 10 spell points; a lich: 20
  // hit points (3 x 0 + 20), 15 spell points. The maximums are those of the conditions that stay:
  // the worst one scales endurance (hit points) and willpower (the cleric's spell points).
  //   light poison:   endurance 75% -> 9 (bonus -2): 21 / 2; willpower stays: 10 / 2
  //   medium disease: endurance 30% -> 3 (bonus -5): 15 / 3; willpower 60% -> 7 (-3): 1 / 3
  //   severe poison:  endurance 25% -> 3 (bonus -5): 15 / 4; willpower 50% -> 6 (-4): 0
  //   insane:         endurance 150% -> 19 (bonus 3): 31; spell points 0
  const Row rows[] = {
      {"healthy", {}, 24, 25, 10},
      {"weak, asleep, afraid, drunk, unconscious", {CONDITION_WEAK, CONDITION_ASLEEP, CONDITION_AFRAID, CONDITION_DRUNK, CONDITION_UNCONSCIOUS}, 24, 25, 10},
      {"light poison", {CONDITION_POISONED_LIGHT}, 24, 10, 5},
      {"medium disease", {CONDITION_DISEASED_MEDIUM, CONDITION_POISONED_LIGHT}, 24, 5, 0},
      {"severe poison", {CONDITION_POISONED_SEVERE, CONDITION_DISEASED_MEDIUM}, 24, 3, 0},
      {"insane", {CONDITION_INSANE}, 24, 31, 0},
      {"zombie", {CONDITION_ZOMBIE, CONDITION_POISONED_SEVERE}, 24, 12, 0},
      {"lich without the jar", {}, CLASS_LICH, 10, 7},
      {"dead", {CONDITION_DEAD}, 24, -3, 4},
  };
  for (const Row& r : rows) {
    party.init_static();
    Player& m = party.players[1];
    make_plain(m);
    m.player_class = static_cast<uint8_t>(r.player_class);
    for (Condition c : r.conditions) m.conditions[c] = 7;
    m.hit_points = -3;
    m.spell_points = 4;
    m.recovery = 50;
    m.stats[STAT_LUCK].bonus = 9;
    m.effects[PLAYER_BUFF_HASTE].expiry = 1000;
    party.effects[PARTY_BUFF_FLY].expiry = 1000;
    party.days_without_rest = 3;
    trace.clear();
    ++drawn_frame_counter;  // a new frame: the rest's expression update runs
    m.expression = 0;
    party.rest_and_recover();
    EXPECT_EQ(m.hit_points, r.hit_points) << r.name;
    EXPECT_EQ(m.spell_points, r.spell_points) << r.name;
    EXPECT_EQ(m.stats[STAT_LUCK].bonus, 0) << r.name;
    EXPECT_FALSE(m.effects[PLAYER_BUFF_HASTE].is_active()) << r.name;
    EXPECT_FALSE(party.effects[PARTY_BUFF_FLY].is_active()) << r.name;
    EXPECT_EQ(party.days_without_rest, 0) << r.name;
    EXPECT_EQ(trace, std::vector<std::string>{}) << r.name;
    EXPECT_NE(m.expression, 0) << r.name;  // the portraits' faces were brought up to date
    const bool struck = r.conditions.size() == 1 && r.conditions[0] == CONDITION_DEAD;
    EXPECT_EQ(m.recovery, struck ? 50 : 0) << r.name;
    for (Condition c : {CONDITION_WEAK, CONDITION_ASLEEP, CONDITION_AFRAID, CONDITION_DRUNK, CONDITION_UNCONSCIOUS})
      EXPECT_FALSE(m.has_condition(c)) << r.name << " " << c;
  }
  // The lich who carries its own jar (item 601 owned by its slot) rests whole.
  party.init_static();
  Player& m = party.players[1];
  make_plain(m);
  m.player_class = CLASS_LICH;
  m.items[30].id = 601;
  m.items[30].owner = 1;  // another member's jar
  party.rest_and_recover();
  EXPECT_EQ(m.hit_points, 10);
  m.items[30].owner = 2;
  party.rest_and_recover();
  EXPECT_EQ(m.hit_points, 20);
  EXPECT_EQ(m.spell_points, 15);
}

}  // namespace
