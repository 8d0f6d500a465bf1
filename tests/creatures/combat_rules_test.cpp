// Combat rules: which member a monster attacks, the three hit rolls at their bounds, fate used
// once, spending spell points, and the demo goblin's gold and treasure item rolled and looted.
#include <set>

#include "creatures/combat_fixture.h"
#include "datagen/game_tables.h"
#include "party/tables_fixture.h"
#include "plat/random.h"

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


// The runtime generator seeded so that its draw number `at` (from 0) gives `want` modulo `mod`.
void seed_so_draw_gives(int at, int mod, int want) {
  for (uint32_t seed = 1;; ++seed) {
    plat::crt_srand(seed);
    for (int i = 0; i < at; ++i) plat::crt_rand();
    if (plat::crt_rand() % mod == want) {
      plat::crt_srand(seed);
      return;
    }
  }
}

TEST_F(RulesTest, TheDemoGoblinsGoldAndDaggerAtTheChanceBound) {
  // The placed goblin's row of the demo monster table: two gold dice of ten, a dagger of treasure
  // level 1 with chance 30 %.
  monster_stats.load(tables_test::bytes_of(datagen::monsters_table()));
  const MonsterInfo goblin = monster_stats.infos[1];
  ASSERT_EQ(goblin.gold_dice_count, 2);
  ASSERT_EQ(goblin.gold_dice_sides, 10);
  ASSERT_EQ(goblin.treasure_chance, 30);
  ASSERT_EQ(goblin.treasure_item_level, 1);
  ASSERT_EQ(goblin.treasure_item_class, 24);
  struct Case {
    bool rolled_on_death;  // the loot was rolled before the search (a death, a theft, telepathy)
    int chance_roll;       // rand % 100 of the item's chance
    bool item;
  };
  const Case cases[] = {{true, 29, true}, {true, 30, false}, {true, 0, true},
                        {false, 29, true}, {false, 30, false}, {false, 99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rolled_on_death << " " << c.chance_roll);
    for (Player& p : party.players)
      for (Item& i : p.items) i.reset();
    for (Player& p : party.players) std::memset(p.inventory_grid, 0, sizeof p.inventory_grid);
    party.cursor_item.reset();
    party.gold = 100;
    actor_count = 0;
    const int slot = add_actor(1, 0, 0);
    Actor& a = actors[slot];
    a.monster = goblin;
    a.ai_state = ACTOR_DEAD;
    int gold = 0;
    if (c.rolled_on_death) {
      // Two gold dice, then the chance.
      seed_so_draw_gives(2, 100, c.chance_roll);
      actor_roll_loot(slot);
      ASSERT_EQ(a.items[3].id, 197);
      gold = a.items[3].special_enchantment;
      EXPECT_EQ(a.items[2].id != 0, c.item);
      if (c.item) {
        EXPECT_EQ(item_table.kind(a.items[2].id).skill, SKILL_DAGGER);
      }
    } else {
      seed_so_draw_gives(2, 100, c.chance_roll);
      const int first = plat::crt_rand() % 10 + 1;
      gold = first + plat::crt_rand() % 10 + 1;
      seed_so_draw_gives(2, 100, c.chance_roll);
    }
    ASSERT_GE(gold, 2);
    ASSERT_LE(gold, 20);
    status_text[0] = 0;
    combat_state.loot_actor(a);
    EXPECT_EQ(party.gold, 100 + gold);
    bool dagger = false;
    for (const Player& p : party.players)
      for (const Item& i : p.items) dagger = dagger || (i.id != 0 && item_table.kind(i.id).skill == SKILL_DAGGER);
    EXPECT_EQ(dagger, c.item);
    EXPECT_NE(status_text[0], 0);  // the found message: the gold, and the item with it when there is one
    for (const Item& i : a.items) EXPECT_EQ(i.id, 0);
  }
}

TEST_F(RulesTest, GoldDiceAtTheirEdges) {
  struct Case {
    int count, sides;
    int low, high;  // the heap's amount; 0 0: no heap
  };
  const Case cases[] = {{0, 10, 0, 0}, {3, 0, 0, 0}, {1, 1, 1, 1}, {3, 1, 3, 3}, {255, 1, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "d" << c.sides);
    actor_count = 0;
    const int slot = add_actor(1, 0, 0);
    Actor& a = actors[slot];
    a.monster.gold_dice_count = static_cast<uint8_t>(c.count);
    a.monster.gold_dice_sides = static_cast<uint8_t>(c.sides);
    a.monster.treasure_chance = 100;
    a.monster.treasure_item_level = 0;  // no item without a level, whatever the chance
    plat::crt_srand(4);
    actor_roll_loot(slot);
    EXPECT_TRUE(a.flags & ACTOR_LOOT_ROLLED);
    EXPECT_EQ(a.items[2].id, 0);
    if (c.high == 0) {
      EXPECT_EQ(a.items[3].id, 0);
    } else {
      EXPECT_EQ(a.items[3].id, 197);
      EXPECT_GE(a.items[3].special_enchantment, c.low);
      EXPECT_LE(a.items[3].special_enchantment, c.high);
    }
  }
}

}  // namespace
