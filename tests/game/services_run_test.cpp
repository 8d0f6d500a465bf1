// The whole program in the town of "out01", through the houses that serve: New Game on the square,
// then down the street. Two runs, each twice with the same frames:
// - the guild: the fire guild turns a non-member away; in the town hall the guild's recruiter takes
//   the party in for her fee and the bounty clerk names this month's bounty; back in the guild the
//   member's menu opens and a spell book is bought; then a room in the tavern, which leaves the
//   house with the inn's rest (action 409) queued;
// - the services: food in the tavern, a typed deposit in the bank, a donation in the temple, a
//   groom hired in the stables and a journey from them.
// The scripts wait on the game's state (where the party stands, which house and screen are open,
// the gold, the food, the bank, the awards, the followers), never on how many frames a step takes.
//
// The test's own events archive gives the party gold when the map loads and keeps the bank and the
// guild open at midnight, when a new game starts (town_run.h); its town script sends the party
// through the armour shop's door into the fire guild and through the alchemist's into the card
// tavern, whose own doors stand where the street cannot be walked (see SetUp).
//
// ORV_SERVICES_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/orv_run.h"
#include "game/town_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartGold = 10000;
constexpr int kFireGuild = 139, kTownHall = 102, kTavern = 21, kBank = 22, kTemple = 23, kStables = 54,
              kCardTavern = 108, kArmourShop = 15, kAlchemist = 42;
constexpr int kFireGuildAward = 54;
constexpr int kDeposit = 500;

// The centre of portrait `i` of `count` in the house's right panel.
std::string portrait(int count, int i) {
  static const int kPlaces[6][6][2] = {
      {{521, 38}},
      {{521, 38}, {521, 165}},
      {{521, 38}, {521, 133}, {521, 228}},
      {{521, 38}, {486, 133}, {564, 133}, {521, 228}},
      {{521, 38}, {486, 133}, {564, 133}, {486, 228}, {564, 228}},
      {{486, 38}, {564, 38}, {486, 133}, {564, 133}, {486, 228}, {564, 228}},
  };
  return std::to_string(kPlaces[count - 1][i][0] + 31) + " " + std::to_string(kPlaces[count - 1][i][1] + 36);
}

// The route of the stables' first slot (route 0) arrives here in out01.
constexpr int32_t kArrivalX = -18048, kArrivalY = 4636;

// The owner's menu: opened on entry when the owner is alone, else by the owner's portrait (the
// first, at the top of the panel for up to five portraits).
const char* const kOwnerMenu = "repeat 1 until house-dialog 1\nclick 552 74\nuntil 30 house-dialog 1\nend\nwait 5\n";

class ServicesRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // The street is long: the party walks four times as fast as usual. The fire guild and the card
    // tavern stand past the street's reach on foot (the ground stops the party at x 22528), so
    // this town's armour shop and alchemist doors lead into them.
    ASSERT_TRUE(town_run::write_town_folder(game_, kStartGold, {kFireGuild, kBank}, 4096,
                                            {{kArmourShop, kFireGuild}, {kAlchemist, kCardTavern}}));
  }

  fs::path shot(const std::string& tag, const char* name) { return root_ / (tag + name); }

  // Runs the script twice side by side (a_ and b_ shots) with a longer time than the default: the
  // walks are long under the sanitizers.
  template <typename Script>
  void run_twice(Script script) {
    ASSERT_NO_FATAL_FAILURE(
        run_side_by_side(write_script("a.script", script("a_")), write_script("b.script", script("b_")), 500));
  }

  int gold_at_exit(const std::string& text) {
    const size_t at = text.find("party at exit: gold ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 20);
  }
};

const char* const kGuildShots[] = {"guild-refused.ppm", "hall.ppm",       "recruiter.ppm",  "join-offer.ppm",
                                   "joined.ppm",        "bounty.ppm",     "guild-menu.ppm", "guild-books.ppm",
                                   "book-bought.ppm",   "card-tavern.ppm", "room-rented.ppm"};

TEST_F(ServicesRunTest, TheGuildTakesThePartyInThroughItsRecruiterAndSellsABook) {
  const auto script = [&](const std::string& tag) {
    town_run::TownWalk w;
    // The fire guild's master (its one portrait, whose menu opens at once) turns non-members away.
    w.enter(kFireGuild, kArmourShop);
    w.s += kOwnerMenu;
    w.shot(shot(tag, "guild-refused.ppm"));
    w.leave();
    // The town hall: the headman, the bounty clerk, the lost-items desk, the sword master and the
    // fire guild's recruiter.
    w.enter(kTownHall);
    w.shot(shot(tag, "hall.ppm"));
    w.s += "click " + portrait(5, 4) + "\nuntil 30 house-dialog 1\nwait 5\n";
    w.shot(shot(tag, "recruiter.ppm"));
    w.s += "click 552 130\nuntil 30 house-dialog -1\nwait 5\n";
    w.shot(shot(tag, "join-offer.ppm"));
    w.s += "click 552 130\nuntil 30 award 1 " + std::to_string(kFireGuildAward) + "\nwait 5\n";
    w.shot(shot(tag, "joined.ppm"));
    w.s += "repeat 4 until house-dialog 0\nkey ESCAPE\nwait 3\nend\n";
    w.s += "click " + portrait(5, 1) + "\nuntil 30 house-dialog 1\nwait 3\n";
    w.s += "click 552 130\nuntil 30 bounty " + std::to_string(kTownHall) + "\nwait 5\n";
    w.shot(shot(tag, "bounty.ppm"));
    w.leave();
    // Back in the guild the member's menu offers its books; the first one is bought.
    w.enter(kFireGuild, kArmourShop);
    w.s += kOwnerMenu;
    w.shot(shot(tag, "guild-menu.ppm"));
    w.s += "click 557 67\nuntil 30 house-dialog 18\nmove 60 130\nwait 5\n";
    w.shot(shot(tag, "guild-books.ppm"));
    w.s += "click 60 130\nuntil 30 pack-items 1 2\nwait 5\n";
    w.shot(shot(tag, "book-bought.ppm"));
    w.leave();
    // A room in the card tavern: the party leaves the house with the inn's rest queued.
    w.enter(kCardTavern, kAlchemist);
    w.s += kOwnerMenu;
    w.shot(shot(tag, "card-tavern.ppm"));
    w.s += "click 557 150\nuntil 30 action-queued 409\nuntil 10 in-house 0\nwait 5\n";
    w.shot(shot(tag, "room-rented.ppm"));
    w.s += "quit\n";
    return w.s;
  };
  run_twice(script);
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_TRUE(same_shots_twice(kGuildShots, "ORV_SERVICES_SHOTS"));
  // The guild's fee, the book and the room took gold.
  const int gold = gold_at_exit(text);
  EXPECT_GT(gold, 0) << text;
  EXPECT_LT(gold, kStartGold);
}

const char* const kServiceShots[] = {"tavern.ppm", "food.ppm",  "bank.ppm",     "typing.ppm", "deposit.ppm", "temple.ppm",
                                     "donated.ppm", "stables.ppm", "groom.ppm", "hired.ppm",  "routes.ppm",  "journey.ppm"};

TEST_F(ServicesRunTest, FoodADepositADonationAHireAndAJourney) {
  const auto script = [&](const std::string& tag) {
    town_run::TownWalk w;
    // The tavern's hostess: food for the road.
    w.enter(kTavern);
    w.s += kOwnerMenu;
    w.shot(shot(tag, "tavern.ppm"));
    w.s += "click 557 205\nuntil 30 food-above 0\nwait 5\n";
    w.shot(shot(tag, "food.ppm"));
    w.leave();
    // Across the street, the bank: a deposit typed in.
    w.enter(kBank);
    w.s += kOwnerMenu;
    w.shot(shot(tag, "bank.ppm"));
    w.s += "click 557 152\nuntil 30 house-dialog 7\nwait 3\ntext " + std::to_string(kDeposit) + "\nwait 5\n";
    w.shot(shot(tag, "typing.ppm"));
    w.s += "key RETURN\nuntil 30 bank-gold-above " + std::to_string(kDeposit - 1) + "\nwait 5\n";
    w.shot(shot(tag, "deposit.ppm"));
    w.leave();
    // The temple: a donation.
    w.enter(kTemple);
    w.s += kOwnerMenu;
    w.shot(shot(tag, "temple.ppm"));
    w.s += "click 557 183\nuntil 30 gold-below " + std::to_string(kStartGold - kDeposit) + "\nwait 5\n";
    w.shot(shot(tag, "donated.ppm"));
    w.leave();
    // The long-road stables: the groom is hired, then the master's first route is taken.
    w.enter(kStables);
    w.shot(shot(tag, "stables.ppm"));
    w.s += "click " + portrait(3, 1) + "\nuntil 30 house-dialog 1\nwait 3\nclick 552 130\nwait 5\n";
    w.shot(shot(tag, "groom.ppm"));
    w.s += "click 552 178\nuntil 30 hired 1\nwait 5\n";
    w.shot(shot(tag, "hired.ppm"));
    w.s += "repeat 4 until house-dialog 0\nkey ESCAPE\nwait 3\nend\n";
    w.s += "click " + portrait(3, 0) + "\nuntil 30 house-dialog 1\nwait 5\n";
    w.shot(shot(tag, "routes.ppm"));
    w.s += "click 557 212\nuntil 600 party-near " + std::to_string(kArrivalX) + " " + std::to_string(kArrivalY) +
           " 200\nuntil 100 in-house 0\nwait 10\n";
    w.shot(shot(tag, "journey.ppm"));
    w.s += "quit\n";
    return w.s;
  };
  run_twice(script);
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_TRUE(same_shots_twice(kServiceShots, "ORV_SERVICES_SHOTS"));
  const int gold = gold_at_exit(text);
  EXPECT_GT(gold, 0) << text;
  EXPECT_LT(gold, kStartGold - kDeposit);
}

}  // namespace
