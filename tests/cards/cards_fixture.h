// Shared set-up of the card game's tests: the game's state emptied, the runtime's random numbers
// seeded, the sounds played recorded, the party cleared, and helpers that lay out a game by hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstring>
#include <vector>

#include "cards/CardGame.h"
#include "cards/am_dq.h"
#include "engine/sound/Sound.h"
#include "party/Party.h"
#include "plat/random.h"

namespace cards_test {

// Gives player k exactly these cards (hand slots 0, 1, ...).
inline void give(int k, std::vector<int> cards) {
  std::fill(std::begin(card_players[k].hand), std::end(card_players[k].hand), -1);
  for (size_t i = 0; i < cards.size(); ++i) card_players[k].hand[i] = cards[i];
}
inline void set_side(int k, int tower, int wall, int quarry, int magic, int dungeon, int bricks, int gems, int beasts) {
  CardPlayer& p = card_players[k];
  p.tower = tower, p.wall = wall, p.quarry = quarry, p.magic = magic, p.dungeon = dungeon;
  p.bricks = bricks, p.gems = gems, p.beasts = beasts;
}

class CardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::crt_srand(1);
    card_turn = CardTurnState{};
    card_game_input = CardGameInput{};
    card_game_autoplay = false;
    card_game_forced_mode = -1;
    card_game_active = 0;
    card_game_trace = {};
    for (CardPlayer& p : card_players) p = CardPlayer{};
    party = Party{};
    sound_trace = [this](const char* operation, int32_t id) {
      if (std::strcmp(operation, "play") == 0) sounds.push_back(id);
    };
  }
  void TearDown() override {
    sound_trace = {};
    card_game_trace = {};
    card_game_autoplay = false;
    card_game_forced_mode = -1;
    card_game_active = 0;
    card_bursts_free();
  }

  // A game in a tavern with empty hands: both sides as the rules start them.
  void new_game(int house = 108) {
    card_turn.house = house;
    card_game_new_game();
    sounds.clear();
  }
  static void give(int k, std::vector<int> cards) { cards_test::give(k, std::move(cards)); }
  static void set_side(int k, int tower, int wall, int quarry, int magic, int dungeon, int bricks, int gems, int beasts) {
    cards_test::set_side(k, tower, wall, quarry, magic, dungeon, bricks, gems, beasts);
  }
  bool played_sound(int id) const { return std::find(sounds.begin(), sounds.end(), id) != sounds.end(); }

  std::vector<int32_t> sounds;
};

}  // namespace cards_test
