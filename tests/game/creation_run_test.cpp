// The whole program's party-creation screen: New Game opens it; the thief's next portrait, the
// cleric's next voice, the thief made an archer with sword and leather chosen, a name typed for
// the knight and one cancelled for the cleric, OK refused while points are left (the warning),
// the points spent on strength, OK accepted, and the game starts with the party as made (its
// starting items, the new game's 200 gold). Escape on the screen goes back to the title, and the
// premade party still got its items. The same script twice gives the same frames.
//
// ORV_CREATION_SHOTS=DIR copies the first run's frames there (PPM).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

using orv_run::read_bytes;

class CreationRunTest : public orv_run::OrvRunTest {
 protected:
  static constexpr const char* kShots[] = {"creation.ppm", "looks.ppm", "refused.ppm", "names.ppm", "spent.ppm",
                                           "game.ppm"};

  std::string shot(const std::string& tag, const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; }
  static std::string click(int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 2\nclick " + std::to_string(x) + " " +
           std::to_string(y) + "\nwait 4\n";
  }
  // The checks a run makes of the game's state: each `until 1` that fails says so in the log.
  static std::string check(const std::string& condition) { return "until 1 " + condition + "\n"; }

  std::string script(const std::string& tag) {
    std::string s = "wait 10\nmove 560 180\nwait 3\nclick 560 180\nuntil 600 creating-party\nwait 4\n";
    s += shot(tag, "creation.ppm");
    // The thief's next portrait (a woman's), the cleric's next voice.
    s += click(238, 38) + click(396, 109) + shot(tag, "looks.ppm");
    // The thief's column is selected: archer (the third chooser column's top), then sword and
    // leather from the offered skills' top row.
    s += click(483, 422) + click(60, 422) + click(160, 422);
    // The knight's name typed; OK refused: the new portrait gave ten points back.
    s += click(60, 130) + "text Zoya\nkey RETURN\nwait 4\nkey RETURN\nwait 6\n" + shot(tag, "refused.ppm");
    // The cleric's name entry cancelled: the old name stays and the screen goes on.
    s += click(380, 130) + "text Nope\nkey ESCAPE\nwait 4\n" + check("creating-party") + shot(tag, "names.ppm");
    // The thief's strength line, then ten times plus.
    s += click(200, 175) + "repeat 10\n" + click(623, 410) + "end\n" + shot(tag, "spent.ppm");
    s += "key RETURN\nuntil 600 in-game\nwait 60\n" + shot(tag, "game.ppm");
    s += check("member-name 1 Zoya") + check("not member-name 3 Nope") + check("gold-above 199") +
         check("gold-below 201");
    // The archer wears the sword, the bow and the leather armour; the pack holds a ring and the
    // air book.
    s += check("pack-items 2 2");
    return s + "quit\n";
  }
};

TEST_F(CreationRunTest, NewGameMakesThePartyOnTheCreationScreenTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_")), "a.log"), 0) << log("a.log");
  ASSERT_EQ(run(write_script("b.script", script("b_")), "b.log"), 0) << log("b.log");
  const std::string a = log("a.log");
  EXPECT_EQ(a.find("gave up"), std::string::npos) << a;
  EXPECT_EQ(a.find("did not hold"), std::string::npos) << a;
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_CREATION_SHOTS"));

  const std::vector<uint8_t> creation = read_bytes(root_ / "a_creation.ppm");
  const std::vector<uint8_t> looks = read_bytes(root_ / "a_looks.ppm");
  const std::vector<uint8_t> refused = read_bytes(root_ / "a_refused.ppm");
  const std::vector<uint8_t> names = read_bytes(root_ / "a_names.ppm");
  const std::vector<uint8_t> game = read_bytes(root_ / "a_game.ppm");
  // The thief's statistics went back to the human defaults; the knight's stayed (between the
  // arrows, which followed the selection to the thief's column).
  EXPECT_GT(orv_run::differing_pixels(creation, looks, 180, 165, 300, 280), 100u);
  EXPECT_EQ(orv_run::differing_pixels(creation, looks, 30, 165, 130, 280), 0u);
  // The warning box (170, 140)-(470, 240) shows over the screen.
  EXPECT_GT(orv_run::differing_pixels(looks, refused, 180, 150, 460, 230), 5000u);
  // The game view is not the creation screen.
  EXPECT_GT(orv_run::differing_pixels(names, game, 0, 0, 640, 480), 640u * 480u / 2);
}

TEST_F(CreationRunTest, EscapeLeavesForTheTitleAndThePartyStillGetsItsItems) {
  const std::string s =
      "wait 10\nmove 560 180\nwait 3\nclick 560 180\nuntil 600 creating-party\nwait 4\nkey ESCAPE\n"
      "until 300 not creating-party\nwait 10\n" +
      // The premade knight wears sword, bow and leather armour; the pack holds a ring.
      check("pack-items 1 1") +
      // Back at the title: New Game opens the screen again.
      "move 560 180\nwait 3\nclick 560 180\nuntil 600 creating-party\nquit\n";
  ASSERT_EQ(run(write_script("escape.script", s)), 0) << log();
  EXPECT_EQ(log().find("gave up"), std::string::npos) << log();
}

}  // namespace
