// The rules: the taverns' rows, the master deck and the shuffle, the 109th draw, production, the
// end of a game, the winner and its reason, and the prizes in the party's record.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "cards/cards_fixture.h"
#include "party/Houses.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"

namespace {

using cards_test::CardsTest;

// Bits are numbered from 1 and run from the high end of each byte. Bit 103 gives (103 - 1) / 8 =
// 12 and (103 - 1) % 8 = 6, so it is the mask 0x02 in byte 12. n must be at least 1, because 0
// would shift by a negative amount.
bool bit(const uint8_t* bits, int n) { return (bits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) != 0; }

TEST_F(CardsTest, RulesRowsBecomeSettingsWithProducerValuesOneBelowTheLevels) {
  card_turn.house = 117;
  card_game_new_game();
  const CardGameSettings& s = card_game_settings;
  EXPECT_EQ(s.victory_tower, 100);
  EXPECT_EQ(s.victory_resources, 300);
  EXPECT_EQ(s.start_producers[0], 0);  // level 1
  EXPECT_EQ(s.start_producers[2], 4);  // level 5
  EXPECT_EQ(s.opponent_mode, 0);
  EXPECT_EQ(s.hand_size, 5);
  for (const CardPlayer& p : card_players) {
    EXPECT_EQ(p.tower, 20);
    EXPECT_EQ(p.wall, 50);
    EXPECT_EQ(p.beasts, 25);
    // Subtracting the array's start from the element's address turns the reference back into the
    // player index the call needs.
    EXPECT_EQ(card_game_hand_count(int(&p - card_players)), 5);
  }
  EXPECT_EQ(card_players[0].human, 1);
  EXPECT_EQ(card_players[1].human, 0);
  // Two hands of five have been dealt, so the pile's position stands at 10.
  EXPECT_EQ(card_draw_position, 10);
  // The table's rows as given: victory amounts of the first and the last.
  EXPECT_EQ(card_rules[0].victory_tower, 30);
  EXPECT_EQ(card_rules[12].start_tower, 50);
  EXPECT_EQ(card_rules[10].start_producers[0], 3);
  EXPECT_EQ(card_rules[2].opponent_mode, 2u);
}

TEST_F(CardsTest, MasterDeckHoldsEveryCardOnceAndTwentyOneTwice) {
  new_game();
  std::map<int, int> copies;
  // Deck 0 keeps the master order and deck 1 the shuffled pile. A missing key starts at zero in
  // the map, so the increment alone counts copies.
  for (int i = 0; i < kCardDeckSize; ++i) ++copies[card_deck[0].cards[i]];
  ASSERT_EQ(copies.size(), size_t(kCardCount));
  const std::vector<int> twice = {2, 3, 6, 8, 11, 15, 19, 28, 30, 31, 36, 37, 42, 46, 57, 58, 61, 64, 65, 67, 71};
  for (const auto& [card, n] : copies) {
    const bool listed = std::find(twice.begin(), twice.end(), card) != twice.end();
    EXPECT_EQ(n, listed ? 2 : 1) << card;
  }
  // The draw pile is a permutation of the master deck.
  std::map<int, int> pile;
  for (int i = 0; i < kCardDeckSize; ++i) ++pile[card_deck[1].cards[i]];
  EXPECT_EQ(pile, copies);
}

TEST_F(CardsTest, HundredAndNinthDrawReshufflesAllButTheCopiesInHand) {
  // Hands of known cards; the pile shuffled with them held.
  give(0, {2, 2, 5, 40, 86});
  // The hands hold ten cards between them: both copies of card 2, but only one of the two copies
  // of 71, so one 71 must still come from the pile.
  give(1, {71, 33, 0, 1, 60});
  card_game_shuffle();
  std::map<int, int> drawn;
  // Draws one card, records it and empties its slot again. Without the emptying, the five free
  // slots would fill after five draws and later cards would be lost instead of counted. The slot
  // is at least 5 because the given cards fill the first five.
  auto draw_one = [&] {
    card_game_draw_card(0);
    const int slot = card_turn.newest_slot;
    ASSERT_GE(slot, 5);
    ++drawn[card_players[0].hand[slot]];
    card_players[0].hand[slot] = -1;
  };
  for (int i = 0; i < kCardDeckSize - 10; ++i) draw_one();
  EXPECT_FALSE(played_sound(127)) << "no reshuffle before the pile is used up";
  // Every copy not in a hand was drawn once: card 2 (twice in the deck) not at all.
  std::map<int, int> expected;
  for (int i = 0; i < kCardDeckSize; ++i) ++expected[card_deck[0].cards[i]];
  // A count that reaches zero is erased, since a key with value 0 would not compare equal to a key
  // absent from the drawn cards. Card 2 goes from 2 to 0 and disappears, while 71 goes from 2 to 1
  // and stays.
  for (int card : {2, 2, 5, 40, 86, 71, 33, 0, 1, 60})
    if (--expected[card] == 0) expected.erase(card);
  EXPECT_EQ(drawn, expected);
  // Whatever is left from the draw position on must be a copy marked as held in a hand, so no
  // drawable card was skipped.
  for (int i = card_draw_position; i < kCardDeckSize; ++i) EXPECT_EQ(card_deck[1].held[i], 1) << i;
  // The next draw reshuffles (sound 127), again holding the hands' copies.
  sounds.clear();
  draw_one();
  EXPECT_TRUE(played_sound(127));
  EXPECT_TRUE(played_sound(123));
  int held = 0;
  // The flags are 0 or 1, so their sum is the number of held copies. The card just drawn is not
  // among them, as the reshuffle marks the hands before that card arrives.
  for (int i = 0; i < kCardDeckSize; ++i) held += card_deck[1].held[i];
  EXPECT_EQ(held, 10);
}

TEST_F(CardsTest, DrawIntoFullHandLosesTheCard) {
  give(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  card_game_shuffle();
  const int before = card_draw_position;
  card_game_draw_card(0);
  EXPECT_EQ(card_game_hand_count(0), 10);
  // The pile moves on although the hand did not grow, so the card is used up and not kept for the
  // next draw.
  EXPECT_EQ(card_draw_position, before + 1);
}

TEST_F(CardsTest, ProductionAddsLevelsAndPlayRequiresTheCosts) {
  new_game();
  // The arguments after the wall are three producers and then three resources. Producers hold one
  // less than their level, so 0, 2 and 4 yield 1, 3 and 5.
  set_side(0, 20, 5, 0, 2, 4, 0, 0, 0);
  card_game_production(0);
  EXPECT_EQ(card_players[0].bricks, 1);
  EXPECT_EQ(card_players[0].gems, 3);
  EXPECT_EQ(card_players[0].beasts, 5);
  // Big Wall costs 4 bricks: 3 is one short, 4 plays and pays.
  give(0, {15});
  card_players[0].bricks = 3;
  EXPECT_FALSE(card_game_can_play(0, 0));
  // A refused play must leave the card in the hand, which the count below confirms.
  EXPECT_FALSE(card_game_play(0, 0));
  EXPECT_EQ(card_game_hand_count(0), 1);
  card_players[0].bricks = 4;
  EXPECT_TRUE(card_game_play(0, 0));
  EXPECT_EQ(card_players[0].bricks, 0);
  EXPECT_EQ(card_game_hand_count(0), 0);
  EXPECT_EQ(card_turn.flight.card, 15);
  // Lodestone cannot be discarded; another card can, once.
  give(0, {33, 8});
  EXPECT_FALSE(card_game_discard(0, 0));
  EXPECT_EQ(card_game_hand_count(0), 2);
  card_turn.must_discard = true;
  EXPECT_TRUE(card_game_discard(0, 1));
  // The successful discard settles the pending demand; the refused Lodestone came before the
  // demand was set.
  EXPECT_FALSE(card_turn.must_discard);
  EXPECT_EQ(card_turn.flight.card, 8);
  EXPECT_EQ(card_turn.flight.discard, 1);
  // Hand positions count only the cards there.
  give(0, {-1, 20, -1, 30});
  // Positions 0 and 1 skip the empty slots and land on slots 1 and 3; a position past the last
  // card gives -1.
  EXPECT_EQ(card_game_slot_of(0, 0), 1);
  EXPECT_EQ(card_game_slot_of(0, 1), 3);
  EXPECT_EQ(card_game_slot_of(0, 2), -1);
}

TEST_F(CardsTest, GameIsOverAtTheBoundaries) {
  new_game(108);  // victory tower 30, resources 100
  struct Case {
    int tower0, tower1, best0;
    bool over;
  };
  // Both limits are inclusive: a tower of 30 or a single resource of 100 ends the game, while 29
  // and 99 do not. A tower at 0 ends it too.
  const Case cases[] = {
      {29, 29, 99, false}, {30, 29, 0, true}, {29, 30, 0, true}, {1, 29, 0, false},
      {0, 29, 0, true},    {29, 0, 0, true},  {29, 29, 100, true},
  };
  for (const Case& c : cases) {
    set_side(0, c.tower0, 5, 1, 1, 1, 0, c.best0, 0);
    set_side(1, c.tower1, 5, 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(card_game_is_over(), c.over) << c.tower0 << " " << c.tower1 << " " << c.best0;
  }
}

// Winner 0 is a draw and -1 means undecided. Towers are judged first, then walls, then the largest
// resource: with towers 35 and 35, walls 5 and 5 and resources 20 and 30, the second player wins
// for reason 5. A destroyed tower gives reason 2 even beside a completed one.
TEST_F(CardsTest, FinishDecidesWinnerAndReason) {
  struct Case {
    const char* what;
    int tower0, tower1, wall0, wall1, best0, best1;
    int winner, reason;
  };
  // Tavern 108: victory tower 30, victory resources 100.
  const Case cases[] = {
      {"one tower built", 30, 20, 5, 5, 10, 10, 1, 0},
      {"the other built", 20, 31, 5, 5, 10, 10, 2, 0},
      {"both built, higher wins", 40, 35, 5, 5, 10, 10, 1, 0},
      {"both equal, walls", 35, 35, 5, 9, 10, 10, 2, 1},
      {"both equal, walls equal, resources", 35, 35, 5, 5, 20, 30, 2, 5},
      {"both equal, all equal", 35, 35, 5, 5, 30, 30, 0, 4},
      {"destroyed beside a built tower", 0, 35, 5, 5, 10, 10, 2, 2},
      {"built beside a destroyed tower", 35, 0, 5, 5, 10, 10, 1, 2},
      {"the other destroyed", 12, 0, 0, 50, 10, 10, 1, 2},
      {"both destroyed, walls", 0, 0, 3, 1, 10, 10, 1, 1},
      {"both destroyed, walls equal, resources", 0, 0, 2, 2, 10, 11, 2, 5},
      {"resources", 10, 10, 5, 5, 100, 99, 1, 3},
      {"the other's resources", 10, 10, 5, 5, 0, 100, 2, 3},
      {"both resources, larger", 10, 10, 5, 5, 120, 110, 1, 3},
      {"both resources equal", 10, 10, 5, 5, 110, 110, 0, 4},
      {"nothing", 10, 10, 5, 5, 99, 99, -1, -1},
  };
  for (const Case& c : cases) {
    new_game(108);
    set_side(0, c.tower0, c.wall0, 1, 1, 1, 0, c.best0, 0);
    // The second player's amount goes into bricks and the first player's into gems, so the
    // comparison has to work across different kinds of resource.
    set_side(1, c.tower1, c.wall1, 1, 1, 1, c.best1, 0, 0);
    card_game_finish();
    EXPECT_EQ(card_turn.winner, c.winner) << c.what;
    EXPECT_EQ(card_turn.reason, c.reason) << c.what;
  }
}

// The prize is found gold: a follower takes its share (fee 300 of 257: 3 x 257 / 100 = 7).
TEST_F(CardsTest, APrizePaysTheFollowersShare) {
  // Houses are stored at their number minus one. The prize is a hundred times this value, here 257
  // gold.
  houses[110 - 1].val = 2.57f;
  party.reserved_07A5[110 - 108] = 0;
  npc_table.professions[1].cost = 300;
  game_npcs[400].profession = 1;
  game_npcs[400].flags = NPC_IN_PARTY;
  const int32_t before = party.gold;
  new_game(110);
  set_side(0, 50 + 1, 5, 1, 1, 1, 0, 0, 0);
  set_side(1, 10, 5, 1, 1, 1, 0, 0, 0);
  card_game_finish();
  EXPECT_EQ(card_turn.winner, CARD_WINNER_PLAYER);
  // The share is 7.71 before integer division drops the fraction, which leaves the party 250.
  EXPECT_EQ(party.gold - before, 257 - 7);
  game_npcs[400] = NPCRecord{};
  npc_table.professions[1].cost = 0;
}

TEST_F(CardsTest, PrizesPayOnceCountWinsAndLossesAndSetTheQuestBit) {
  // Steps of a quarter are exact in a float, so truncating the prizes loses nothing: tavern 109
  // pays 125 and tavern 119 pays 375.
  for (int h = kFirstCardTavern; h < kFirstCardTavern + kCardTaverns; ++h) houses[h - 1].val = 1.0f + 0.25f * (h - 108);
  houses[108 - 1].val = 2.57f;
  // Wins one game in the given tavern through a completed tower. The gold, counters and awards are
  // kept between calls, which the checks below rely on.
  auto win_in = [&](int house) {
    new_game(house);
    set_side(0, 30 + 200, 5, 1, 1, 1, 0, 0, 0);
    set_side(1, 10, 5, 1, 1, 1, 0, 0, 0);
    card_game_finish();
    ASSERT_EQ(card_turn.winner, CARD_WINNER_PLAYER);
  };
  win_in(108);
  const int32_t first = party.gold;
  EXPECT_EQ(first, int32_t(std::trunc(houses[107].val * 100.0f)));
  EXPECT_EQ(party.card_game_results[0], 1);
  // Award 103 marks a win and 104 a loss, and players at both ends of the party receive it.
  EXPECT_TRUE(bit(party.players[0].award_bits, 103));
  EXPECT_TRUE(bit(party.players[3].award_bits, 103));
  EXPECT_FALSE(bit(party.players[0].award_bits, 104));
  // A second win there pays nothing but counts.
  win_in(108);
  EXPECT_EQ(party.gold, first);
  EXPECT_EQ(party.card_game_results[0], 2);
  // Twelve more taverns: the quest bit comes with the thirteenth, not before.
  for (int h = 109; h <= 119; ++h) win_in(h);
  EXPECT_FALSE(bit(party.quest_bits, 238));
  int32_t expected_gold = first;
  for (int h = 109; h <= 119; ++h) expected_gold += int32_t(std::trunc(houses[h - 1].val * 100.0f));
  EXPECT_EQ(party.gold, expected_gold);
  // Eleven prizes from 125 to 375 average 250, which makes 2750.
  EXPECT_EQ(expected_gold - first, 2750);
  win_in(120);
  EXPECT_TRUE(bit(party.quest_bits, 238));
  // One flag per tavern records that its prize was paid; the entry after the thirteenth must stay
  // untouched.
  for (int h = 108; h <= 120; ++h) EXPECT_EQ(party.reserved_07A5[h - 108], 1) << h;
  EXPECT_EQ(party.reserved_07A5[13], 0);
  // A loss and a draw count as losses.
  new_game(108);
  set_side(0, 0, 5, 1, 1, 1, 0, 0, 0);
  card_game_finish();
  new_game(108);
  set_side(0, 35, 5, 1, 1, 1, 0, 0, 0);
  set_side(1, 35, 5, 1, 1, 1, 0, 0, 0);
  card_game_finish();
  EXPECT_EQ(card_turn.winner, CARD_WINNER_DRAW);
  EXPECT_EQ(party.card_game_results[1], 2);
  EXPECT_TRUE(bit(party.players[2].award_bits, 104));
  // The counters stop at 1,000,000.
  party.card_game_results[0] = 999999;
  win_in(108);
  win_in(108);
  // The first of the two wins reaches the limit and the second leaves it there.
  EXPECT_EQ(party.card_game_results[0], 1000000);
  party.card_game_results[1] = 1000000;
  new_game(108);
  set_side(0, 0, 5, 1, 1, 1, 0, 0, 0);
  card_game_finish();
  EXPECT_EQ(party.card_game_results[1], 1000000);
}

TEST_F(CardsTest, EscapeLosesUnlessTheStateSaysOtherwise) {
  new_game(108);
  card_game_escape();
  EXPECT_TRUE(card_turn.game_over);
  EXPECT_TRUE(card_turn.quit);
  // Escaping only marks the game as over and quit; the winner is settled here, from the state at
  // this moment.
  card_game_finish();
  EXPECT_EQ(card_game_result(), CARD_WINNER_COMPUTER);
  EXPECT_EQ(party.card_game_results[1], 1);
  // Escape with the other tower already down: the tower decides.
  new_game(108);
  card_game_escape();
  // Set after the escape, this still counts, because a decided board takes precedence over having
  // quit.
  card_players[1].tower = 0;
  card_game_finish();
  EXPECT_EQ(card_game_result(), CARD_WINNER_PLAYER);
}

}  // namespace
