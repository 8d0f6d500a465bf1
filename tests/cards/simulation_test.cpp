// Seeded games of the computer against itself in every tavern and every opponent mode: each ends
// within a bound of turns, each side wins some, and every card is played in some game. The card
// table's authored rows were tuned with this.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "cards/cards_fixture.h"

namespace {

using cards_test::CardsTest;

constexpr int kSeeds = 4;
constexpr int kTurnBound = 1500;

TEST_F(CardsTest, ComputerGamesEndWithBothSidesWinningAndEveryCardPlayed) {
  std::array<int, kCardCount> played{};
  card_game_trace = [&](int, int card, bool discarded) {
    if (!discarded) ++played[size_t(card)];
  };
  card_game_autoplay = true;
  int wins[3] = {}, longest = 0, total_turns = 0, games = 0;
  for (int house = kFirstCardTavern; house < kFirstCardTavern + kCardTaverns; ++house)
    for (int mode = 0; mode < 3; ++mode) {
      int side_wins[3] = {};
      for (int seed = 1; seed <= kSeeds; ++seed) {
        plat::crt_srand(uint32_t(seed * 7919 + house * 31 + mode));
        card_game_forced_mode = mode;
        card_turn = CardTurnState{};
        card_turn.house = house;
        card_game_new_game();
        card_game_run();
        EXPECT_LT(card_turn.turns, kTurnBound) << "house " << house << " mode " << mode << " seed " << seed;
        longest = std::max(longest, card_turn.turns);
        total_turns += card_turn.turns;
        ++games;
        const int w = card_turn.winner;
        ASSERT_GE(w, 0) << "house " << house << " mode " << mode << " seed " << seed;
        ++wins[w];
        ++side_wins[w];
      }
      if (::testing::Test::HasFailure()) return;
      std::printf("house %d mode %d: draws %d, first %d, second %d\n", house, mode, side_wins[0], side_wins[1],
                  side_wins[2]);
    }
  std::printf("games %d, longest %d turns, mean %d; draws %d, first player %d, second player %d\n", games, longest,
              total_turns / games, wins[0], wins[1], wins[2]);
  EXPECT_GT(wins[CARD_WINNER_PLAYER], games / 5);
  EXPECT_GT(wins[CARD_WINNER_COMPUTER], games / 5);
  for (int card = 0; card < kCardCount; ++card) EXPECT_GT(played[size_t(card)], 0) << card_definitions[card].name;
}

}  // namespace
