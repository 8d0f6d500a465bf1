// The whole program and the event-trigger key: from the start of "out01" the party walks to the
// house's door and presses Space, which takes it into "d01"; there, turned to the hall's west wall,
// Space leads back out. The same script gives the same frames twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/blv.h"
#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

const char* const kShots[] = {"start.ppm", "door.ppm", "inside.ppm", "gold.ppm", "wall.ppm", "out.ppm"};

class TriggerRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    std::ofstream(game_ / "teq.ini", std::ios::binary) << datagen::make_default_ini("out01.odm");
  }

  // New Game; the turn keys step an eighth of a quarter turn a frame: two steps left, run
  // north-west, two steps right, run north up to the door; Space. In the hall Space picks up the
  // gold in the pit ahead; then turn round (eight steps) to its west wall; Space.
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const auto hold = [](const char* key, int frames) {
      return std::string("keydown ") + key + "\nwait " + std::to_string(frames) + "\nkeyup " + key + "\nwait 2\n";
    };
    const auto run = [](int frames) {
      return "keydown SHIFT\nkeydown UP\nwait " + std::to_string(frames) + "\nkeyup UP\nkeyup SHIFT\nwait 4\n";
    };
    return orv_run::new_game_steps() + "wait 60\n" + shot("start.ppm") + hold("LEFT", 2) + run(140) +
           hold("RIGHT", 2) + run(170) + shot("door.ppm") + "key SPACE\nwait 40\n" + shot("inside.ppm") +
           "key SPACE\nwait 10\n" + shot("gold.ppm") + hold("LEFT", 8) + shot("wall.ppm") + "key SPACE\nwait 40\n" +
           shot("out.ppm") + "quit\n";
  }

  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 15; i + 2 < a.size() && i + 2 < b.size(); i += 3)
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
  }
};

TEST_F(TriggerRunTest, SpaceAtTheHouseDoorEntersTheDungeonAndItsWestWallLeadsOut) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log();
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_TRIGGER_SHOTS"));
  const auto shot = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  const size_t view = 461 * 344;
  // Before the door the view changed from the start; Space changes it wholly (the dungeon's
  // hall), turning round in the hall changes it again, and Space at the west wall leads out.
  EXPECT_GT(differing(shot("start.ppm"), shot("door.ppm")), view / 4);
  EXPECT_GT(differing(shot("door.ppm"), shot("inside.ppm")), view / 2);
  EXPECT_GT(differing(shot("gold.ppm"), shot("wall.ppm")), view / 4);
  // Space in the hall took the gold pile from the pit: a small part of the view changed, and the
  // party's gold grew by the pile's amount between the start and the exit.
  const size_t taken = differing(shot("inside.ppm"), shot("gold.ppm"));
  EXPECT_GT(taken, 30u);
  EXPECT_LT(taken, view / 20);
  const std::string text = log();
  const auto gold = [&](const std::string& when) {
    const size_t at = text.find("game time at " + when + ": ");
    const size_t g = at == std::string::npos ? at : text.find(", gold ", at);
    return g == std::string::npos ? -1 : std::atoi(text.c_str() + g + 7);
  };
  ASSERT_GE(gold("out01.odm"), 0) << text;
  // The gold found, less the small share of the follower who travels with a new party.
  EXPECT_LT(gold("exit") - gold("out01.odm"), datagen::kDemoGoldAmount) << text;
  EXPECT_GE(gold("exit") - gold("out01.odm"), datagen::kDemoGoldAmount * 95 / 100) << text;
  EXPECT_GT(differing(shot("wall.ppm"), shot("out.ppm")), view / 2);
  // The hall's west wall fills the view with its light stone; outside again (a new game's
  // morning) the view is the town's, as at the start.
  const auto mean = [&](const std::vector<uint8_t>& img) {
    uint64_t sum = 0, n = 0;
    for (int y = 20; y < 340; y += 4)
      for (int x = 20; x < 460; x += 4, ++n) {
        const uint8_t* p = &img[15 + (size_t(y) * 640 + size_t(x)) * 3];
        sum += p[0] + p[1] + p[2];
      }
    return sum / (3 * n);
  };
  EXPECT_GT(mean(shot("wall.ppm")), 100u);
  EXPECT_GT(differing(shot("wall.ppm"), shot("start.ppm")), view / 2);
}

}  // namespace
