// The whole program and the chests of "d01": New Game in the hall, the party turns to the crate by
// the west wall and Space opens chest 0 (its items laid out on the grid); the pointer goes over
// the grid cell by cell until it holds the shield (2 x 2 cells), putting back whatever else it
// took; Escape closes the chest; the party turns to the other crate, whose chest is trapped, and
// Space sets the trap off. The same script gives the same frames twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

const char* const kShots[] = {"start.ppm", "crate.ppm", "chest.ppm", "taken.ppm", "closed.ppm", "trap.ppm"};
constexpr int kShield = 30;

class ChestRunTest : public orv_run::OrvRunTest {
 protected:
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const auto face = [](int x, int y) {
      return "repeat 64 until party-facing " + std::to_string(x) + " " + std::to_string(y) +
             " 40\nkeydown RIGHT\nwait 1\nkeyup RIGHT\nwait 1\nend\nwait 4\n";
    };
    std::string s = orv_run::new_game_steps() + "until 600 party-sector 1\nwait 30\n";
    s += shot("start.ppm") + face(64, 96) + shot("crate.ppm");
    s += "key SPACE\nuntil 60 ui-state 10\nwait 3\nmove 600 470\nwait 2\n" + shot("chest.ppm");
    // Chest 0 is of kind 0: cell 0 at (42, 34), cells of 32 pixels, 9 x 9. Where its items lie is
    // drawn at random: first the grid is scanned until its 120 gold is taken (a new party starts
    // with 200), any item taken on the way set down again at (300, 200); then until the shield is
    // held.
    for (int cell = 0; cell < 81; ++cell) {
      const std::string x = std::to_string(42 + (cell % 9) * 32 + 16), y = std::to_string(34 + (cell / 9) * 32 + 16);
      s += "repeat 1 until gold-above 319\nmove " + x + " " + y + "\nwait 1\nclick " + x + " " + y + "\nwait 2\nend\n";
      s += "repeat 1 until held-item 0\nclick 300 200\nwait 2\nend\n";
    }
    for (int cell = 0; cell < 81; ++cell) {
      const std::string x = std::to_string(42 + (cell % 9) * 32 + 16), y = std::to_string(34 + (cell / 9) * 32 + 16);
      s += "repeat 1 until held-item " + std::to_string(kShield) + "\nmove " + x + " " + y + "\nwait 1\nclick " + x +
           " " + y + "\nwait 2\nend\n";
      s += "repeat 1 until held-item 0 " + std::to_string(kShield) + "\nclick 300 200\nwait 2\nend\n";
    }
    s += "until 10 held-item " + std::to_string(kShield) + "\nmove 600 470\nwait 2\n" + shot("taken.ppm");
    s += "key ESCAPE\nuntil 60 ui-state 0\nwait 5\n" + shot("closed.ppm");
    s += face(320, 110) + "key SPACE\nuntil 60 chest-trapped 1 0\nwait 20\n" + shot("trap.ppm") + "quit\n";
    return s;
  }

  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0 = 0, int y0 = 0,
                          int x1 = 640, int y1 = 480) {
    return orv_run::differing_pixels(a, b, x0, y0, x1, y1);
  }
};

TEST_F(ChestRunTest, SpaceOpensTheCrateTheShieldIsTakenAndTheOtherCrateIsTrapped) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log();
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_CHEST_SHOTS"));
  const auto shot = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  // The chest screen covers the view and its panel's left part wholly.
  EXPECT_GT(differing(shot("crate.ppm"), shot("chest.ppm"), 8, 8, 468, 352), size_t(460 * 344 * 3 / 4));
  // Taking the shield changed the grid (a block of 2 x 2 cells at least) and little else.
  const size_t taken = differing(shot("chest.ppm"), shot("taken.ppm"), 42, 34, 42 + 288, 34 + 288);
  EXPECT_GT(taken, size_t(32 * 32));
  // Closed, the view is back. The crate by the south wall set its trap off (the run waited on it):
  // the chest did not open.
  EXPECT_LT(differing(shot("crate.ppm"), shot("closed.ppm"), 8, 8, 468, 352), size_t(460 * 344 / 4));
  // The trap's blast hurt the party, and the chest's gold heap (120) was taken.
  const auto figures = [&](const std::string& when) {
    std::vector<int> out;
    const size_t at = text.find("party at " + when + ": gold ");
    if (at == std::string::npos) return out;
    const char* p = text.c_str() + at + 16 + when.size();
    out.push_back(std::atoi(p));
    const char* hp = std::strstr(p, "hit points ");
    if (!hp) return out;
    hp += 11;
    for (int m = 0; m < 4; ++m) {
      char* end = nullptr;
      out.push_back(int(std::strtol(hp, &end, 10)));
      hp = end;
    }
    return out;
  };
  const std::vector<int> start = figures("d01.blv"), end = figures("exit");
  ASSERT_EQ(start.size(), 5u) << text;
  ASSERT_EQ(end.size(), 5u) << text;
  EXPECT_GE(end[0] - start[0], 120) << text;
  EXPECT_LT(end[1] + end[2] + end[3] + end[4], start[1] + start[2] + start[3] + start[4]) << text;
}

}  // namespace
