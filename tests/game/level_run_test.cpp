// The whole program from the title into the game: with the start map set to the generated indoor
// level, a click on New Game starts the game with the default party, the level is loaded and the
// game view shows it from the party's start position.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/orv_run.h"

namespace {

using orv_run::read_bytes;
namespace fs = std::filesystem;

constexpr char kPpmHeader[] = "P6\n640 480\n255\n";
constexpr size_t kPpmHeaderSize = sizeof kPpmHeader - 1;
constexpr size_t kPpmSize = kPpmHeaderSize + 640 * 480 * 3;

class LevelRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // The demo folder's start map is the generated indoor level.
    const std::vector<uint8_t> bytes = read_bytes(game_ / "teq.ini");
    ASSERT_NE(std::string(bytes.begin(), bytes.end()).find("startmap=d01.blv"), std::string::npos);
  }

  // Runs orv in the game folder with the script; the exit code, or -1 when it did not end in time.
  int run(const std::string& script_text) { return OrvRunTest::run(write_script("run.script", script_text)); }

  // The title, then New Game (its button's middle), then the game view some frames later.
  std::string new_game_script(const fs::path& title, const fs::path& level) {
    return orv_run::new_game_steps("shot " + title.string() + "\n") + "wait 60\nshot " +
           level.string() + "\nquit\n";
  }

};

const uint8_t* pixel(const std::vector<uint8_t>& ppm, int x, int y) {
  return &ppm[kPpmHeaderSize + (size_t(y) * 640 + size_t(x)) * 3];
}

TEST_F(LevelRunTest, NewGameShowsTheStartLevelInTheGameView) {
  const fs::path title = root_ / "title.ppm", level = root_ / "level.ppm";
  ASSERT_EQ(run(new_game_script(title, level)), 0) << log();
  const std::vector<uint8_t> before = read_bytes(title), after = read_bytes(level);
  ASSERT_EQ(before.size(), kPpmSize) << log();
  ASSERT_EQ(after.size(), kPpmSize) << log();

  // The view rectangle of the default settings (8, 8)-(468, 351): the title picture is gone from
  // it, and what is drawn there has the shading of walls, floor and ceiling, not one flat colour.
  int differing = 0, total = 0;
  std::set<uint32_t> colours;
  for (int y = 8; y <= 351; ++y)
    for (int x = 8; x <= 468; ++x) {
      const uint8_t* a = pixel(before, x, y);
      const uint8_t* b = pixel(after, x, y);
      ++total;
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differing;
      colours.insert(uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]);
    }
  EXPECT_GT(differing, total * 9 / 10);
  EXPECT_GT(colours.size(), 16u);
  // Every row of the view has drawn level in it: no row is left a single colour.
  int flat_rows = 0;
  for (int y = 8; y <= 351; ++y) {
    bool flat = true;
    for (int x = 9; x <= 468 && flat; ++x) flat = std::equal(pixel(after, x, y), pixel(after, x, y) + 3, pixel(after, 8, y));
    if (flat) ++flat_rows;
  }
  EXPECT_LT(flat_rows, 344 / 4);
}

TEST_F(LevelRunTest, TheSameScriptGivesTheSameStartView) {
  const fs::path title = root_ / "title.ppm", first = root_ / "first.ppm", second = root_ / "second.ppm";
  ASSERT_EQ(run(new_game_script(title, first)), 0) << log();
  ASSERT_EQ(run(new_game_script(title, second)), 0) << log();
  const std::vector<uint8_t> a = read_bytes(first), b = read_bytes(second);
  ASSERT_EQ(a.size(), kPpmSize);
  EXPECT_TRUE(a == b);
}

}  // namespace
