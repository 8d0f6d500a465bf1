// The computer opponent on fixed seeds: mode 0's tries and its discard, the scores of modes 1 and
// 2 for hands worked out by hand, the 9999 bonuses, the discard choice.
#include <gtest/gtest.h>

#include "cards/cards_fixture.h"

namespace {

using cards_test::CardsTest;

class CardAiTest : public CardsTest {
 protected:
  // The computer to move in tavern 108 with the given mode.
  void computer_to_move(int mode) {
    new_game(108);
    card_game_settings.opponent_mode = mode;
    card_turn.current = 1;
    card_turn.acted = false;
    card_turn.flight = CardFlight{};
  }
  // What the computer did: the card in flight and whether it was discarded (-1 nothing).
  static int moved_card() { return card_turn.flight.card; }
  static bool discarded() { return card_turn.flight.discard != 0; }
};

TEST_F(CardAiTest, ModeZeroTriesTenRandomPositionsThenDiscardsARandomOne) {
  // Nothing affordable: ten tries, then a random discard. The same seed gives the position.
  computer_to_move(0);
  set_side(1, 20, 5, 1, 1, 1, 0, 0, 0);
  give(1, {8, 30, 64, 15, 37});
  plat::crt_srand(77);
  int expected = 0;
  for (int i = 0; i < 11; ++i) expected = plat::crt_rand() % 5;
  const int expected_card = card_players[1].hand[expected];
  plat::crt_srand(77);
  card_game_ai_turn();
  EXPECT_TRUE(card_turn.acted);
  EXPECT_EQ(moved_card(), expected_card);
  EXPECT_TRUE(discarded());
  EXPECT_EQ(card_game_hand_count(1), 4);
  // One affordable card: it is played once a try lands on it.
  computer_to_move(0);
  set_side(1, 20, 5, 1, 1, 1, 0, 3, 0);
  give(1, {8, 30, 64, 15, 75});  // only Amethyst (2 gems) is affordable
  // A seed whose tries land on position 1 only after some misses.
  uint32_t seed = 1;
  for (;; ++seed) {
    plat::crt_srand(seed);
    int tries = 0;
    while (tries < 10 && plat::crt_rand() % 5 != 1) ++tries;
    if (tries >= 3 && tries < 10) break;
  }
  plat::crt_srand(seed);
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), 30);
  EXPECT_FALSE(discarded());
  EXPECT_EQ(card_players[1].gems, 1);
  // Must discard: no try, a random position at once.
  computer_to_move(0);
  set_side(1, 20, 5, 1, 1, 1, 50, 50, 50);
  give(1, {8, 30, 64, 15, 37, 3});
  card_turn.must_discard = true;
  plat::crt_srand(9);
  const int at_once = card_players[1].hand[plat::crt_rand() % 6];
  plat::crt_srand(9);
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), at_once);
  EXPECT_TRUE(discarded());
}

TEST_F(CardAiTest, ModeZeroMayPickLodestoneToDiscardAndThenDoesNothing) {
  computer_to_move(0);
  set_side(1, 20, 5, 1, 1, 1, 0, 0, 0);
  give(1, {33});
  card_game_ai_turn();
  EXPECT_TRUE(card_turn.acted);
  EXPECT_EQ(moved_card(), -1);
  EXPECT_EQ(card_game_hand_count(1), 1);
}

TEST_F(CardAiTest, ScoresOfBothModesForAHandWorkedOutByHand) {
  computer_to_move(1);
  set_side(1, 20, 12, 1, 1, 1, 10, 10, 10);  // tower and wall at 10 or more
  set_side(0, 20, 12, 1, 1, 1, 10, 10, 10);
  // Amethyst (own tower +3, 2 gems), Orc (other damage -5, 3 beasts), Basic Wall (own wall +3,
  // 2 bricks); each leaves 3 or more of its resource: kind bonus 15.
  struct Case {
    int card, mode1, mode2;
  };
  const Case cases[] = {
      {30, 3 * 10 + 15, 3 * 5 + 15},
      {64, 5 * 1 + 15, 5 * 7 + 15},
      {8, 3 * 2 + 15, 3 * 1 + 15},
      // Lucky Cache: own bricks and gems +2 each (x 2), play again (x 10), bricks left 3: 95.
      {1, (2 * 2 + 2 * 2) * 10 + 15, (2 * 2 + 2 * 2) * 10 + 15},
      // Goblin Mob: own damage -3 (x 7), other damage -6 (x 1 / x 7); 3 beasts.
      {61, -21 + 6 + 15, -21 + 42 + 15},
      // Parity: own magic equalising (other - own = 0) and other magic equalising (own - other).
      {41, 15, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card_ai_score(c.card, 1), c.mode1) << card_definitions[c.card].name;
    EXPECT_EQ(card_ai_score(c.card, 2), c.mode2) << card_definitions[c.card].name;
  }
  // Below 10 the own tower and wall weigh 20 and 5.
  card_players[1].tower = 9;
  card_players[1].wall = 9;
  EXPECT_EQ(card_ai_score(30, 2), 3 * 20 + 15);
  EXPECT_EQ(card_ai_score(8, 2), 3 * 5 + 15);
  // A resource short of the cost lowers the score: 1 gem for Amethyst (2) leaves -1.
  card_players[1].gems = 1;
  EXPECT_EQ(card_ai_score(30, 2), 3 * 20 - 5);
  // Equalising terms use the difference: Parity with own magic 1 against 4.
  card_players[1].gems = 10;
  card_players[0].magic = 4;
  EXPECT_EQ(card_ai_score(41, 1), (4 - 1) * 40 + (1 - 4) * 1 + 15);
  EXPECT_EQ(card_ai_score(41, 2), (4 - 1) * 40 + (1 - 4) * 5 + 15);

  // The choices: mode 1 plays Amethyst, mode 2 the Orc.
  give(1, {8, 64, 30});
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), 30);
  computer_to_move(2);
  set_side(1, 20, 12, 1, 1, 1, 10, 10, 10);
  set_side(0, 20, 12, 1, 1, 1, 10, 10, 10);
  give(1, {8, 64, 30});
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), 64);
  EXPECT_FALSE(discarded());
}

TEST_F(CardAiTest, BonusesOfNineThousandNineHundredNinetyNineWin) {
  for (int mode : {1, 2}) {
    // Gem Spear (other tower -5) against a tower of 5 with no wall: both destruction bonuses.
    computer_to_move(mode);
    set_side(1, 20, 12, 1, 1, 1, 30, 30, 30);
    set_side(0, 5, 0, 1, 1, 1, 10, 10, 10);
    EXPECT_GE(card_ai_score(38, mode), 2 * 9999) << mode;
    give(1, {1, 38, 60, 30});
    card_game_ai_turn();
    EXPECT_EQ(moved_card(), 38) << mode;
    // Own tower to the victory height (30 in tavern 108): Sapphire (+11) from 19.
    computer_to_move(mode);
    set_side(1, 19, 12, 1, 1, 1, 30, 30, 30);
    set_side(0, 20, 12, 1, 1, 1, 10, 10, 10);
    const int with = card_ai_score(46, mode);
    card_players[1].tower = 18;
    EXPECT_EQ(with - card_ai_score(46, mode), 9999) << mode;
    card_players[1].tower = 19;
    give(1, {1, 60, 46, 32});
    card_game_ai_turn();
    EXPECT_EQ(moved_card(), 46) << mode;
    // Unaffordable, it is passed over for the next.
    computer_to_move(mode);
    set_side(1, 19, 12, 1, 1, 1, 30, 9, 30);
    set_side(0, 20, 12, 1, 1, 1, 10, 10, 10);
    give(1, {46, 30});
    card_game_ai_turn();
    EXPECT_EQ(moved_card(), 30) << mode;
  }
}

TEST_F(CardAiTest, AllScoresNegativeDiscardTheLowestDiscardable) {
  computer_to_move(1);
  set_side(1, 20, 12, 1, 1, 1, 0, 0, 0);
  set_side(0, 20, 12, 1, 1, 1, 10, 10, 10);
  // Brick Shortage -16, Mad Cow Disease -12, Earthquake -40: all free, all negative.
  EXPECT_EQ(card_ai_score(0, 1), -16);
  EXPECT_EQ(card_ai_score(56, 1), -12);
  EXPECT_EQ(card_ai_score(14, 1), -40);
  give(1, {0, 14, 56});
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), 14);
  EXPECT_TRUE(discarded());
}

TEST_F(CardAiTest, ALoneDiscardableCardIsTheChoiceWhateverItsScore) {
  computer_to_move(2);
  set_side(1, 20, 12, 1, 1, 1, 30, 30, 30);
  set_side(0, 20, 12, 1, 1, 1, 10, 10, 10);
  give(1, {33, 46, 33});
  card_turn.must_discard = true;
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), 46);
  EXPECT_TRUE(discarded());
  // None discardable: position 0 is tried, and nothing happens.
  computer_to_move(2);
  set_side(1, 20, 12, 1, 1, 1, 30, 30, 30);
  give(1, {33, 33});
  card_turn.must_discard = true;
  card_game_ai_turn();
  EXPECT_EQ(moved_card(), -1);
  EXPECT_EQ(card_game_hand_count(1), 2);
}

}  // namespace
