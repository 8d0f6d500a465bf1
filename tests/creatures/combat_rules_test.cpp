// Combat rules: which member a monster attacks, the three hit rolls at their bounds, fate used
// once, and spending spell points.
#include <set>

#include "creatures/combat_fixture.h"

namespace {

using combat_test::FightTest;

class RulesTest : public FightTest {
 protected:
  // The members chosen over many seeded draws.
  std::set<int> chosen(const Actor& a, int draws = 400) {
    std::set<int> out;
    for (int i = 0; i < draws; ++i) out.insert(combat_state.choose_party_target(a));
    return out;
  }
  void classes(int a, int b, int c, int d) {
    const int k[4] = {a, b, c, d};
    for (int m = 0; m < 4; ++m) party.players[m].player_class = static_cast<PlayerClass>(k[m]);
  }
};

TEST_F(RulesTest, PreferredTargets) {
  const int slot = add_actor(10, 0, 0);
  Actor& a = actors[slot];
  struct Case {
    const char* name;
    uint32_t bits;
    int classes[4];
    std::set<int> expected;
  } cases[] = {
      // The class criterion keeps the last bit: sorcerers (32) only, neither knights nor a
      // promoted knight (1) nor a promoted sorcerer (33).
      {"knights and sorcerers", 0x1 | 0x20, {1, 32, 0, 33}, {1}},
      {"knights", 0x1, {1, 32, 0, 33}, {2}},
      {"nobody of the class: anyone able", 0x80, {1, 32, 0, 33}, {0, 1, 2, 3}},
      {"no preference", 0, {0, 4, 24, 32}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    a.monster.preferred_targets = c.bits;
    classes(c.classes[0], c.classes[1], c.classes[2], c.classes[3]);
    EXPECT_EQ(chosen(a), c.expected) << c.name;
  }
  // Sex and race criteria match any member that fits one of them; the fallen are never chosen.
  classes(0, 4, 24, 32);
  party.players[0].sex = 1;
  party.players[3].voice = party.players[3].face = 0;
  a.monster.preferred_targets = 0x400;  // female
  EXPECT_EQ(chosen(a), std::set<int>{0});
  party.players[0].conditions[CONDITION_PARALYZED] = 1;
  EXPECT_EQ(chosen(a), (std::set<int>{1, 2, 3}));
  for (Player& p : party.players) p.conditions[CONDITION_STONED] = 1;
  EXPECT_EQ(chosen(a), std::set<int>{0});
}

TEST_F(RulesTest, MemberHitRollAtItsBounds) {
  Player& p = party.players[0];
  ASSERT_EQ(p.get_attack(), 0);
  ASSERT_EQ(p.get_shooting(), 0);
  const int slot = add_actor(10, 0, 0);
  Actor& a = actors[slot];
  a.monster.armor_class = 10;  // divisor 40
  auto hits = [&](int kind, int bonus) {
    int n = 0;
    for (int i = 0; i < 400; ++i) n += combat_state.player_hits_actor(p, a, kind, bonus);
    return n;
  };
  struct Case {
    int kind, threshold;
  } cases[] = {{0, 25}, {1, 25}, {2, 25 + 12}, {3, 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(hits(c.kind, c.threshold), 400) << c.kind;       // r = 0 is enough
    EXPECT_EQ(hits(c.kind, c.threshold - 40), 0) << c.kind;    // r = 39 falls one short
    const int some = hits(c.kind, c.threshold - 39);           // only r = 39
    EXPECT_GT(some, 0) << c.kind;
    EXPECT_LT(some, 40) << c.kind;
  }
  // Armour halved (11 -> 5), then the larger of hour of power and stone skin (6): ac 11 again.
  a.monster.armor_class = 11;
  activate(a, 8);
  activate(a, 14, 3);
  activate(a, 16, 6);
  EXPECT_EQ(hits(0, 26), 400);
  EXPECT_EQ(hits(0, 26 - 41), 0);
  // A divisor below 1 rolls 0.
  for (TimedEffect& e : a.effects) e = TimedEffect{};
  a.monster.armor_class = -100;
  EXPECT_EQ(hits(0, -85), 400);
  EXPECT_EQ(hits(0, -86), 0);
}

TEST_F(RulesTest, MonsterHitRollsAndFateOnce) {
  const int attacker_slot = add_actor(10, 0, 0);
  const int target_slot = add_actor(11, 0, 0);
  Actor& attacker = actors[attacker_slot];
  Actor& target = actors[target_slot];
  attacker.monster.level = 0;
  target.monster.armor_class = 0;
  // ac + d + 5 < r + bonus + 1 with r < 10: bonus 5 always, bonus -4 never.
  auto hits = [&](int bless) {
    activate(attacker, 17, bless);
    int n = 0;
    for (int i = 0; i < 300; ++i) n += combat_state.actor_hits_actor(attacker, target);
    return n;
  };
  EXPECT_EQ(hits(5), 300);
  EXPECT_GT(hits(0), 0);
  // Against a member: fate's bonus lands once and the slot is cleared.
  Player& p = party.players[0];
  p.armor_class_bonus = 1000;
  attacker.effects[17] = TimedEffect{};
  activate(attacker, 11, 2000);
  EXPECT_TRUE(combat_state.actor_hits_player(attacker, p));
  EXPECT_FALSE(attacker.buff_active(11));
  int later = 0;
  for (int i = 0; i < 200; ++i) later += combat_state.actor_hits_player(attacker, p);
  EXPECT_LT(later, 10);
}

TEST_F(RulesTest, SpendingSpellPoints) {
  Player& p = party.players[0];
  p.spell_points = 10;
  EXPECT_FALSE(p.spend_spell_points(11));
  EXPECT_EQ(p.spell_points, 10);
  EXPECT_TRUE(traced("sound 209"));
  trace.clear();
  EXPECT_TRUE(p.spend_spell_points(10));
  EXPECT_EQ(p.spell_points, 0);
  EXPECT_FALSE(traced("sound 209"));
}

}  // namespace
