// The whole program and the tavern card game: New Game on the town square; the party walks down
// the street into tavern 108, asks its card player (the resident beside the owner) about his deck,
// which he gives (onto the pointer), and puts it in the first member's pack by a click on that
// member's portrait; the owner's menu then offers the card game with "Играть"; the game is played
// to its end, the party's side clicking the leftmost card it can play (or, when none, discarding
// the leftmost it may), the computer playing its own. The tavern shows the result, and the log's
// closing line carries the party's win and loss counters, the tavern's won byte and the award
// bits. Every wait is on the game's state (where the party stands, the house screen, whether the
// card game waits for the party's click), never on how many frames a step takes; the card game's
// frames run on the scripted run's virtual clock, so the same script twice gives the same frames.
//
// The test's game folder (town_run.h) raises the walking speed so that the run stays short under
// the sanitizers.
//
// ORV_CARD_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/CardGame.h"
#include "datagen/entry.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/ini.h"
#include "datagen/outdoor_demo.h"
#include "game/orv_run.h"
#include "game/town_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTavern = 108;
constexpr int32_t kWalkableEdge = 22528;  // the party is kept within this many units of the centre
const char* const kShots[] = {"street.ppm", "portraits.ppm", "resident.ppm", "deck.ppm",  "packed.ppm",
                              "menu.ppm",   "cardmenu.ppm",  "cards.ppm",    "table.ppm", "result.ppm"};

class CardRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // Tavern 108's door stands where the party can walk.
    ASSERT_LT(std::abs(datagen::town_door(town_run::lot_of(kTavern)).x), kWalkableEdge - 256);
    ASSERT_TRUE(town_run::write_town_folder(game_, 0, {}));
  }

  // The party's turn at the card table: the leftmost card it can play is clicked (a left click on
  // the card the pointer hovers); when none can be played (or one must be discarded), the leftmost
  // it may discard gets a right click. Every hand size is covered, since cards that draw cards
  // change it; the conditions hold only while the game waits for the party's click.
  static std::string card_move() {
    std::string s = "until 2000 card-awaits-party\n";
    for (const char* kind : {"card-playable", "card-discardable"}) {
      const bool play = std::string(kind) == "card-playable";
      for (int n = 1; n <= kCardHandSlots; ++n)
        for (int p = 0; p < n; ++p) {
          int x = 0, y = 0;
          card_hand_place(p, n, &x, &y);
          // Left of the card's middle (the next card may overlap its right part), below its top.
          const std::string at = std::to_string(x + 30) + " " + std::to_string(y + 64);
          s += "repeat 1 until not " + std::string(kind) + " " + std::to_string(p) + " " + std::to_string(n) + "\n";
          s += "move " + at + "\nwait 2\nclick " + at + (play ? "" : " right") + "\nwait 2\nend\n";
        }
    }
    return s;
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    // New Game, east onto the street's middle (a shot down the street), along it to the tavern's
    // door, and in.
    town_run::TownWalk walk;
    walk.s += shot("street.ppm");
    walk.enter(kTavern);
    std::string s = walk.s + shot("portraits.ppm");
    // The card player (the second portrait) and his deck topic: the deck comes onto the pointer.
    s += "click 552 200\nwait 5\n" + shot("resident.ppm");
    s += "click 550 128\nuntil 30 held-item 651\nwait 5\n" + shot("deck.ppm");
    // Out on the street (the house screen has no member portraits), the deck into the first
    // member's pack by a click on that member's portrait; back in by Space (the party stands
    // before the door, facing it).
    s += "repeat 6 until in-house 0\nkey ESCAPE\nwait 3\nend\nuntil 10 in-house 0\nwait 5\n";
    s += "click 61 424\nuntil 30 held-item 0\nuntil 5 pack-items 1 2\nwait 5\n" + shot("packed.ppm");
    s += "key SPACE\nuntil 60 in-house " + std::to_string(kTavern) + "\nwait 5\n";
    // The owner's menu, the card game's list with "Играть", and the game.
    s += "click 552 74\nuntil 30 house-dialog 1\nwait 5\n" + shot("menu.ppm");
    s += "click 558 270\nuntil 30 house-dialog 101\nwait 5\n" + shot("cardmenu.ppm");
    s += "click 555 242\nuntil 30 card-game 1\nuntil 300 card-awaits-party\nwait 2\n" + shot("cards.ppm");
    // The game to its end; a shot after the party's first move.
    s += card_move() + "until 2000 card-awaits-party\nwait 2\n" + shot("table.ppm");
    s += "repeat 400 until card-game 0\n" + card_move() + "end\n";
    s += "until 30 house-dialog 104\nwait 5\n" + shot("result.ppm");
    s += "repeat 6 until in-house 0\nkey ESCAPE\nwait 3\nend\nuntil 10 in-house 0\nwait 2\nquit\n";
    return s;
  }

};

TEST_F(CardRunTest, GetsTheDeckAndPlaysTheTavernGameToItsEndTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_TRUE(same_shots_twice(kShots, "ORV_CARD_SHOTS"));
  // One game, ended by the rules (not by Escape), counted once, with its award bit.
  const size_t at = text.find("card game at end: ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("card game at end: ", at + 1), std::string::npos);
  int house = 0, winner = 0, reason = 0, turns = 0, won = 0, lost = 0, tavern = 0, award_won = 0, award_lost = 0, gold = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + at,
                        "card game at end: house %d, winner %d, reason %d, turns %d, won %d, lost %d, tavern won %d, "
                        "awards %d %d, gold %d",
                        &house, &winner, &reason, &turns, &won, &lost, &tavern, &award_won, &award_lost, &gold),
            10);
  EXPECT_EQ(house, kTavern);
  EXPECT_GE(reason, 0);
  EXPECT_GT(turns, 2);
  if (winner == CARD_WINNER_PLAYER) {
    EXPECT_EQ(won, 1);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(tavern, 1);
    EXPECT_EQ(award_won, 1);
    EXPECT_EQ(award_lost, 0);
  } else {
    EXPECT_EQ(won, 0);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(tavern, 0);
    EXPECT_EQ(award_won, 0);
    EXPECT_EQ(award_lost, 1);
  }
}

}  // namespace
