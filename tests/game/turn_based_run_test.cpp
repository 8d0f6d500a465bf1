// The whole program plays a turn-based fight in "d01": the party walks to the lower room as the
// walk run does, turns to the goblin fighter and presses Enter; the actors move, then the turns
// run (A strikes in the member's turn, the fighter acts by itself), then the party walks in its
// movement phase and Enter ends the mode. The indicator shows in each phase; the same script gives
// the same frames twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;
const char* const kShots[] = {"before.ppm", "actors.ppm", "turn.ppm", "struck.ppm", "later.ppm", "ended.ppm"};

struct TurnLine {
  long long time = 0;
  int phase = 0, round = 0, member = 0, points = 0, order = 0;
};

std::vector<TurnLine> turn_lines(const std::string& log) {
  std::vector<TurnLine> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    TurnLine t;
    if (std::sscanf(line.c_str(), "turn-based at game time %lld: phase %d, round %d, member %d, points %d, order %d",
                    &t.time, &t.phase, &t.round, &t.member, &t.points, &t.order) == 6)
      out.push_back(t);
  }
  return out;
}

class TurnBasedRunTest : public orv_run::OrvRunTest {
 protected:
  // New Game; the walk of the walk run into the corridor until the fighter comes within reach;
  // then Enter, a shot in the actors' moves, one in the first member's turn, A, and A in every
  // member's turn while the fighter acts by itself, until the party's movement phase; a few steps
  // back there and, in the party's hands again, Enter. The order of the turns follows the rolls:
  // the script waits on the mode's state, not on frame counts.
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    return orv_run::new_game_steps() + "wait 60\nkey X\nwait 4\nwait 30\nkeydown SHIFT\nkeydown UP\nwait 260\n"
           "until 300 actor-near 0 420\nkeyup UP\nkeyup SHIFT\nwait 2\n"
           "key DELETE\nkey DELETE\nkey DELETE\nwait 2\n" +
           shot("before.ppm") + "key RETURN\nwait 4\n" + shot("actors.ppm") + "until 600 turn-based member\n" + shot("turn.ppm") +
           "key A\nwait 20\n" + shot("struck.ppm") +
           "repeat 40 until turn-based 3 0\nuntil 400 turn-based member 3 0\nrepeat 1 until turn-based 3 0\nkey A\nend\n"
           "wait 20\nend\n"
           "keydown DOWN\nwait 40\nkeyup DOWN\nwait 2\n" +
           shot("later.ppm") + "until 600 turn-based member 3\nkey RETURN\nwait 20\n" + shot("ended.ppm") + "quit\n";
  }
};

TEST_F(TurnBasedRunTest, EnterFightsTurnByTurnInFrontOfTheFighterTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  for (const char* name : kShots) {
    const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
    const std::vector<uint8_t> b = read_bytes(root_ / (std::string("b_") + name));
    ASSERT_EQ(a.size(), kPpmSize) << name;
    EXPECT_EQ(a, b) << name;  // the same script, the same frames
  }
  if (const char* dir = std::getenv("ORV_TURN_SHOTS"))
    for (const char* name : kShots)
      fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  if (const char* dir = std::getenv("ORV_TURN_SHOTS"))
    fs::copy_file(root_ / "orv.log", fs::path(dir) / "orv.log", fs::copy_options::overwrite_existing);
  EXPECT_EQ(log(), log("orv2.log"));
  EXPECT_EQ(log().find("ORV_SCRIPT"), std::string::npos) << log();  // every wait ended on its condition

  // The phases in order: the actors' moves, the turns with the member's turn, the party's moves
  // spending 26 points a step, and off again.
  const std::vector<TurnLine> lines = turn_lines(log());
  ASSERT_GE(lines.size(), 4u) << log();
  EXPECT_EQ(lines.front().phase, 1);
  EXPECT_GE(lines.front().order, 2);  // the member and the fighter at least
  size_t i = 0;
  const auto find = [&](auto pred) {
    while (i < lines.size() && !pred(lines[i])) ++i;
    return i < lines.size();
  };
  EXPECT_TRUE(find([](const TurnLine& t) { return t.phase == 2 && t.member >= 1; })) << log();
  EXPECT_TRUE(find([](const TurnLine& t) { return t.phase == 3 && t.points == 130; })) << log();
  const long long move_time = i < lines.size() ? lines[i].time : 0;
  EXPECT_TRUE(find([](const TurnLine& t) { return t.phase == 3 && t.points < 130 && (130 - t.points) % 26 == 0; }))
      << log();
  EXPECT_TRUE(find([](const TurnLine& t) { return t.phase == 0; })) << log();
  // The movement phase began 213 ticks of game time after the turns began.
  long long turns_time = 0;
  for (const TurnLine& t : lines)
    if (t.phase == 2) {
      turns_time = t.time;
      break;
    }
  EXPECT_EQ(move_time - turns_time, 213);

  // The indicator at (394, 288).
  const auto indicator_change = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (int y = 288; y < 328; ++y)
      for (int x = 394; x < 434; ++x) {
        const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
      }
    return n;
  };
  const std::vector<uint8_t> before = read_bytes(root_ / "a_before.ppm");
  const std::vector<uint8_t> actors = read_bytes(root_ / "a_actors.ppm");
  const std::vector<uint8_t> turn = read_bytes(root_ / "a_turn.ppm");
  const std::vector<uint8_t> struck = read_bytes(root_ / "a_struck.ppm");
  const std::vector<uint8_t> later = read_bytes(root_ / "a_later.ppm");
  const std::vector<uint8_t> ended = read_bytes(root_ / "a_ended.ppm");
  // Where the view did not move between two shots, the indicator is what differs there.
  EXPECT_GT(indicator_change(before, actors), 400);
  EXPECT_GT(indicator_change(ended, later), 400);
  // The party walked in its movement phase: the view moved.
  const auto view = [](const std::vector<uint8_t>& f) {
    std::vector<uint8_t> v;
    for (int y = 8; y < 352; ++y) v.insert(v.end(), f.begin() + 15 + (size_t(y) * 640 + 8) * 3, f.begin() + 15 + (size_t(y) * 640 + 469) * 3);
    return v;
  };
  EXPECT_NE(view(turn), view(later));
}

}  // namespace
