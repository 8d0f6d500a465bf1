// The card table and the cards' effects: the given rows byte for byte, the authored rows within
// their bounds, conditions, equalising, the damage rule, extra plays, sounds and bursts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "cards/cards_fixture.h"

namespace {

using cards_test::CardsTest;

// A row as bytes: name, picture, kind, costs, discard flag, condition and the two blocks given as
// (index, value) pairs.
struct Row {
  int id;
  const char* name;
  int picture, kind, cost_index, cost, condition;
  std::vector<std::pair<int, int>> first, second;
};

std::array<uint8_t, 108> bytes_of(const Row& r) {
  std::array<uint8_t, 108> b{};
  std::memcpy(b.data(), r.name, std::strlen(r.name));
  b[32] = uint8_t(r.picture);
  b[36] = uint8_t(r.kind);
  b[40 + size_t(r.cost_index)] = uint8_t(r.cost);
  b[43] = 1;
  b[44] = uint8_t(r.condition);
  for (const auto& [i, v] : r.first) b[48 + size_t(i)] = uint8_t(int8_t(v));
  for (const auto& [i, v] : r.second) b[77 + size_t(i)] = uint8_t(int8_t(v));
  return b;
}

TEST(CardTable, GivenRowsByteForByte) {
  // Block indices: 0 again, 1 draw, own 2-10, other 11-19, both 20-28 (quarry, magic, dungeon,
  // bricks, gems, beasts, damage, wall, tower).
  const Row rows[] = {
      {1, "Lucky Cache", 1, 1, 0, 0, 1, {{0, 1}, {5, 2}, {6, 2}}, {}},
      {4, "Mother Lode", 4, 1, 0, 4, 2, {{2, 2}}, {{2, 1}}},
      {7, "Copping the Tech", 7, 1, 0, 5, 2, {{2, 99}}, {}},
      {11, "Foundations", 11, 1, 0, 3, 11, {{9, 6}}, {{9, 3}}},
      {32, "Prism", 34, 2, 1, 2, 1, {{0, 1}, {1, 1}}, {}},
      {41, "Parity", 43, 2, 1, 7, 3, {{3, 99}}, {{12, 99}}},
      {47, "Discord", 49, 2, 1, 5, 1, {{21, -1}, {28, -7}}, {}},
      {61, "Goblin Mob", 65, 3, 2, 3, 1, {{8, -3}, {17, -6}}, {}},
      {73, "Imp", 77, 3, 2, 5, 1, {{17, -6}, {23, -5}, {24, -5}, {25, -5}}, {}},
      {78, "Elvin Archers", 82, 3, 2, 10, 19, {{19, -6}}, {{17, -6}}},
      {81, "Thief", 85, 3, 2, 12, 1, {{5, 3}, {6, 5}, {14, -5}, {15, -10}}, {}},
  };
  for (const Row& r : rows) {
    const auto expected = bytes_of(r);
    const auto* actual = reinterpret_cast<const uint8_t*>(&card_definitions[r.id]);
    for (size_t i = 0; i < 108; ++i) EXPECT_EQ(actual[i], expected[i]) << r.name << " byte " << i;
  }
}

TEST(CardTable, AuthoredRowsKeepTheRules) {
  const char* names[kCardCount] = {
      "Brick Shortage", "Lucky Cache", "Friendly Terrain", "Miners", "Mother Lode", "Dwarven Miners", "Work Overtime",
      "Copping the Tech", "Basic Wall", "Sturdy Wall", "Innovations", "Foundations", "Tremors", "Secret Room",
      "Earthquake", "Big Wall", "Collapse!", "New Equipment", "Strip Mine", "Reinforced Wall", "Porticulus",
      "Crystal Rocks", "Harmonic Ore", "Mondo Wall", "Focused Designs", "Great Wall", "Rock Launcer", "Dragon's Heart",
      "Quartz", "Smoky Quartz", "Amethyst", "Spell Weavers", "Prism", "Lodestone", "Solar Flare", "Crystal Matrix",
      "Gemstone Flaw", "Ruby", "Gem Spear", "Power Burn", "Harmonic Vibe", "Parity", "Emerald", "Pearl of Wisdom",
      "Shatter", "Crumblestone", "Sapphire", "Discord", "Fire Ruby", "Quarry's Help", "Crystal Shield", "Empathy Gem",
      "Diamond", "Sanctuary", "Lava Jewel", "Dragon's Eye", "Mad Cow Disease", "Faerie", "Moody Goblins", "Husbandry",
      "Elvin Scout", "Goblin Mob", "Goblin Archers", "Shadow Faerie", "Orc", "Dwarves", "Little Snakes",
      "Troll Keepers", "Tower Gremlins", "Full Moon", "Slasher", "Ogre", "Rabid Sheep", "Imp", "Spizzer", "Werewolf",
      "Corrosion Cloud", "Unicorn", "Elvin Archers", "Succubus", "Rock Stompers", "Thief", "Stone Giant", "Vampire",
      "Dragon", "Forced Labor", "Crystallize"};
  int smallest_victory = 1 << 30;
  for (const CardRules& r : card_rules) smallest_victory = std::min<int>({smallest_victory, r.victory_resources});
  std::set<int> pictures;
  for (int id = 0; id < kCardCount; ++id) {
    const CardDefinition& c = card_definitions[id];
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.name, names[id]);
    const int kind = id == 85 || id <= 27 ? 1 : id == 86 || id <= 55 ? 2 : 3;
    EXPECT_EQ(c.kind, kind);
    const int picture = id == 85 ? 28 : id == 86 ? 58 : id <= 27 ? id : id <= 55 ? id + 2 : id + 4;
    EXPECT_EQ(c.picture, picture);
    pictures.insert(c.picture);
    EXPECT_EQ(c.discardable, id == 33 ? 0 : 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c.required[i], 0);
      EXPECT_GE(c.cost[i], 0);
      EXPECT_LT(c.cost[i], smallest_victory);
      if (i != kind - 1) {
        EXPECT_EQ(c.cost[i], 0) << "a card costs its own kind's resource";
      }
    }
    EXPECT_LE(c.condition, 20u);
    EXPECT_EQ(c.zero[0], 0);
    EXPECT_EQ(c.zero[1], 0);
    for (const CardEffect& e : c.effect) {
      EXPECT_TRUE(e.v[CARD_PLAY_AGAIN] == 0 || e.v[CARD_PLAY_AGAIN] == 1);
      EXPECT_GE(e.v[CARD_DRAW], 0);
      for (int side : {CARD_OWN, CARD_OTHER, CARD_BOTH}) {
        EXPECT_LE(e.v[side + CARD_DAMAGE], 0) << "damage is never positive";
        EXPECT_NE(e.v[side + CARD_DAMAGE], CARD_EQUALISE);
      }
    }
    // A card does something.
    bool any = false;
    for (const CardEffect& e : c.effect)
      for (int8_t v : e.v) any = any || v != 0;
    EXPECT_TRUE(any);
  }
  EXPECT_EQ(pictures.size(), size_t(kCardCount));
}

TEST_F(CardsTest, ConditionsCompareOwnWithOther) {
  new_game();
  set_side(0, 20, 0, 1, 3, 2, 0, 0, 0);
  set_side(1, 25, 4, 2, 3, 1, 0, 0, 0);
  const bool expected[21] = {false, true, true, false, false, false, true, false, false, false,
                             true,  true, false, false, true,  true,  true, false, false, false, false};
  for (uint32_t code = 0; code <= 20; ++code) EXPECT_EQ(card_condition_holds(code, 0), expected[code]) << code;
  EXPECT_TRUE(card_condition_holds(21, 0));
  EXPECT_TRUE(card_condition_holds(1000, 1));
  // Seen from the other side.
  EXPECT_TRUE(card_condition_holds(CARD_OWN_QUARRY_HIGHER, 1));
  EXPECT_TRUE(card_condition_holds(CARD_OWN_WALL_HIGHER, 1));
  EXPECT_TRUE(card_condition_holds(CARD_OTHER_WALL_NONE, 1));
}

TEST_F(CardsTest, FoundationsParityAndEqualising) {
  new_game();
  set_side(0, 20, 0, 1, 1, 1, 0, 0, 0);
  set_side(1, 20, 7, 1, 1, 1, 0, 0, 0);
  card_game_apply_effect(11, 0);  // Foundations, no wall: +6
  EXPECT_EQ(card_players[0].wall, 6);
  card_game_apply_effect(11, 0);  // any wall: +3
  EXPECT_EQ(card_players[0].wall, 9);
  // Parity: own magic lower rises to the other's; otherwise the other's rises to the own.
  card_players[0].magic = 1, card_players[1].magic = 4;
  card_game_apply_effect(41, 0);
  EXPECT_EQ(card_players[0].magic, 4);
  EXPECT_EQ(card_players[1].magic, 4);
  card_players[0].magic = 5, card_players[1].magic = 2;
  card_game_apply_effect(41, 0);
  EXPECT_EQ(card_players[0].magic, 5);
  EXPECT_EQ(card_players[1].magic, 5);
  // Equal values: nothing changes, no sound of magic, no burst.
  card_bursts_create();
  sounds.clear();
  card_game_apply_effect(41, 0);
  EXPECT_EQ(card_players[0].magic, 5);
  EXPECT_EQ(card_players[1].magic, 5);
  EXPECT_FALSE(played_sound(126));
  for (uint8_t in_use : card_bursts.in_use) EXPECT_EQ(in_use, 0);
  // Copping the Tech with the own quarry already higher: the second block, nothing.
  card_players[0].quarry = 3, card_players[1].quarry = 1;
  card_game_apply_effect(7, 0);
  EXPECT_EQ(card_players[0].quarry, 3);
  EXPECT_EQ(card_players[1].quarry, 1);
  for (uint8_t in_use : card_bursts.in_use) EXPECT_EQ(in_use, 0);
  // Lower: it rises to the other's, with the producer sound and one green burst.
  card_players[0].quarry = 0;
  card_game_apply_effect(7, 1);  // played by player 1 (quarry 1 against 0): the second block
  EXPECT_EQ(card_players[1].quarry, 1);
  card_game_apply_effect(7, 0);
  EXPECT_EQ(card_players[0].quarry, 1);
  EXPECT_TRUE(played_sound(126));
  EXPECT_EQ(card_bursts.in_use[0], 1);
  EXPECT_EQ(card_bursts.gain[0], 1);
  EXPECT_EQ(card_bursts.emitters[0].to_spawn, 10);
}

TEST_F(CardsTest, DamageHitsTheWallFirst) {
  struct Case {
    int wall, tower, d, wall_after, tower_after, wall_part, tower_part;
  };
  const Case cases[] = {
      {4, 20, -10, 0, 14, -4, -6}, {15, 20, -10, 5, 20, -10, 0}, {10, 20, -10, 0, 20, -10, 0},
      {0, 20, -10, 0, 10, 0, -10}, {0, 3, -10, 0, 0, 0, -3},      {2, 5, -20, 0, 0, -2, -5},
  };
  for (const Case& c : cases) {
    CardPlayer p;
    p.wall = c.wall, p.tower = c.tower;
    int wall_part, tower_part;
    card_game_damage(p, c.d, &wall_part, &tower_part);
    EXPECT_EQ(p.wall, c.wall_after) << c.wall << "/" << c.tower;
    EXPECT_EQ(p.tower, c.tower_after) << c.wall << "/" << c.tower;
    EXPECT_EQ(wall_part, c.wall_part);
    EXPECT_EQ(tower_part, c.tower_part);
  }
  // Through a card: Goblin Mob hits both sides, the own wall absorbing all of its 3.
  new_game();
  card_bursts_create();
  set_side(0, 20, 5, 1, 1, 1, 0, 0, 0);
  set_side(1, 20, 4, 1, 1, 1, 0, 0, 0);
  card_game_apply_effect(61, 0);
  EXPECT_EQ(card_players[0].wall, 2);
  EXPECT_EQ(card_players[0].tower, 20);
  EXPECT_EQ(card_players[1].wall, 0);
  EXPECT_EQ(card_players[1].tower, 18);
  EXPECT_TRUE(played_sound(122));
  // Three red bursts: own wall, the other's wall and tower.
  int bursts = 0;
  for (int i = 0; i < kCardEmitters; ++i) {
    if (!card_bursts.in_use[i]) continue;
    ++bursts;
    EXPECT_EQ(card_bursts.gain[i], 0);
  }
  EXPECT_EQ(bursts, 3);
}

TEST_F(CardsTest, PowerBurnOnALowTowerEndsTheGame) {
  new_game(108);
  set_side(0, 3, 0, 1, 1, 1, 0, 10, 0);
  EXPECT_FALSE(card_game_is_over());
  card_game_apply_effect(39, 0);
  EXPECT_EQ(card_players[0].tower, 0);
  EXPECT_TRUE(card_game_is_over());
  card_game_finish();
  EXPECT_EQ(card_turn.winner, CARD_WINNER_COMPUTER);
  EXPECT_EQ(card_turn.reason, CARD_REASON_TOWER_DESTROYED);
}

TEST_F(CardsTest, ValuesNeverGoNegative) {
  new_game();
  set_side(0, 20, 5, 0, 0, 0, 3, 2, 1);
  set_side(1, 20, 5, 0, 0, 0, 3, 2, 1);
  card_game_apply_effect(14, 0);  // Earthquake: both quarries -1
  card_game_apply_effect(73, 0);  // Imp: every resource -5
  for (const CardPlayer& p : card_players) {
    EXPECT_EQ(p.quarry, 0);
    EXPECT_EQ(p.bricks, 0);
    EXPECT_EQ(p.gems, 0);
    EXPECT_EQ(p.beasts, 0);
  }
}

TEST_F(CardsTest, PrismAndElvinScoutGiveTwoExtraPlaysAndADraw) {
  for (int card : {32, 60}) {
    new_game();
    give(0, {1, 2, 3, 4, 5});
    card_game_apply_effect(card, 0);
    EXPECT_EQ(card_turn.extra_plays, 2) << card;
    EXPECT_EQ(card_turn.owed_discards, 1) << card;
    EXPECT_EQ(card_game_hand_count(0), 6) << card;
    EXPECT_TRUE(card_turn.must_discard) << card;
  }
  // With room in the hand no discard is needed; a plain play-again card owes one play.
  new_game();
  give(0, {1, 2, 3});
  card_game_apply_effect(32, 0);
  EXPECT_FALSE(card_turn.must_discard);
  card_game_apply_effect(1, 0);
  EXPECT_EQ(card_turn.extra_plays, 1);
  EXPECT_EQ(card_turn.owed_discards, 0);
}

TEST_F(CardsTest, EachKindOfChangePlaysItsSound) {
  struct Case {
    int card;
    std::vector<int> events;
  };
  // Events and their sounds: producers rose 126 / fell 125, resources rose 121 / fell 120,
  // damage 122, wall rose 132, tower rose 129, tower fell 122.
  const Case cases[] = {
      {3, {126}},             // Miners: quarry rose
      {44, {125, 122}},       // Shatter: magic fell, the other tower fell
      {81, {121, 120}},       // Thief: resources rose and fell
      {8, {132}},             // Basic Wall
      {30, {129}},            // Amethyst
      {64, {122}},            // Orc: damage
  };
  for (const Case& c : cases) {
    new_game();
    set_side(0, 20, 10, 2, 2, 2, 20, 20, 20);
    set_side(1, 20, 10, 2, 2, 2, 20, 20, 20);
    sounds.clear();
    card_game_apply_effect(c.card, 0);
    EXPECT_EQ(std::set<int>(sounds.begin(), sounds.end()), std::set<int>(c.events.begin(), c.events.end()))
        << card_definitions[c.card].name;
  }
  // The event table itself.
  const std::pair<int, int> events[] = {{20, 127}, {21, 123}, {22, 123}, {23, 123}, {30, 126}, {31, 125}, {33, 126},
                                        {34, 125}, {36, 126}, {37, 125}, {39, 121}, {40, 120}, {42, 121}, {43, 120},
                                        {45, 121}, {46, 120}, {48, 122}, {49, 132}, {50, 122}, {52, 129}, {53, 122}};
  for (const auto& [event, sound] : events) EXPECT_EQ(card_sound_of_event(event), sound) << event;
  EXPECT_EQ(card_sound_of_event(24), 0);
  EXPECT_EQ(card_sound_of_event(51), 0);
}

TEST_F(CardsTest, BurstsStandAtTheNumbersOfTheSideThatChanged) {
  new_game();
  card_bursts_create();
  set_side(0, 20, 10, 2, 2, 2, 20, 20, 20);
  set_side(1, 20, 10, 2, 2, 2, 20, 20, 20);
  // Player 1 (on the right) builds its tower with Amethyst.
  card_game_apply_effect(30, 1);
  ASSERT_EQ(card_bursts.in_use[0], 1);
  const CardEmitter& e = card_bursts.emitters[0];
  EXPECT_EQ(e.x1 >> 16, 514 - 20);
  EXPECT_EQ(e.y1 >> 16, 296 - 20);
  EXPECT_EQ(e.x2 >> 16, 514 + 20);
  EXPECT_EQ(e.to_spawn, 30);
  EXPECT_EQ(card_bursts.in_use[1], 0);
}

}  // namespace
