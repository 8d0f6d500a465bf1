// The whole program plays a fight in the generated level "d01": New Game, the walk down to the
// lower room, where the goblin fighter comes round to the party; A strikes it (the damage on the
// status line), it strikes back (a member's hit points drop), it dies under the blows, and Space
// searches it for its gold. The same script gives the same frames twice.
//
// ORV_FIGHT_SHOTS=DIR keeps the shots (PPM), to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;

// What the program reports at a level entry or at its exit: "party at WHEN: gold G, hit points A
// B C D; actors (state hit points): S H, ...".
struct PartyReport {
  int gold = -1;
  int hit_points[4] = {};
  std::vector<std::pair<int, int>> actors;  // AI state, hit points
};

PartyReport party_report(const std::string& log, const std::string& when) {
  PartyReport r;
  const size_t at = log.find("party at " + when + ": ");
  if (at == std::string::npos) return r;
  std::istringstream line(log.substr(at, log.find('\n', at) - at));
  std::string word;
  line >> word >> word >> word;  // "party at WHEN:"
  line >> word >> r.gold >> word;  // "gold G,"
  line >> word >> word;            // "hit points"
  for (int& h : r.hit_points) line >> h;
  line >> word >> word >> word >> word >> word;  // ";" (it ends the last number) "actors (state hit points):"
  int state = 0, hp = 0;
  char comma = 0;
  while (line >> state >> hp >> comma) r.actors.emplace_back(state, hp);
  return r;
}

constexpr int kDead = 5, kRemoved = 11;

class FightRunTest : public orv_run::OrvRunTest {
 protected:
  // New Game, the walk east out of the pit into the corridor until the goblin fighter, coming for
  // the party, stands within reach; A strikes at it, the party waits for its blow back, A strikes
  // on until it falls; then the party looks down and Space searches the ground before it while it
  // turns right and back left, as a player looks for the body. What the rolls decide (where the fighter meets the
  // party, when it strikes, how many blows it takes) the script waits for.
  std::string fight_script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    // The fighter may come round from a side: the party turns left until it stands ahead.
    const std::string face = "repeat 64 until actor-ahead 0 64\nkeydown LEFT\nwait 1\nkeyup LEFT\nend\n";
    std::string s =
        orv_run::new_game_steps() + "wait 60\nkey X\nwait 4\nwait 30\nkeydown SHIFT\nkeydown UP\n"
        "until 600 actor-near 0 420\nkeyup UP\nkeyup SHIFT\nwait 2\n" + face +
        // Should the first swing already hurt the fighter, its shot stands for the strike.
        shot("before.ppm") + "key A\nwait 2\n" + shot("swing.ppm") + shot("strike.ppm") + "until 2000 party-hurt\nwait 2\n" + shot("blow.ppm") +
        // Each loop's last pass leaves its shot: the first blow that hurt the fighter, the killing one.
        "repeat 40 until actor-hurt 0\n" + face + "key A\nwait 2\n" + shot("strike.ppm") + "wait 38\nend\n" +
        "repeat 40 until actor-dead 0\n" + face + "key A\nwait 2\n" + shot("kill.ppm") + "wait 38\nend\n";
    s += "wait 150\nkey DELETE\nkey DELETE\nkey DELETE\nwait 2\n" + shot("dead.ppm");
    // Where the body lies follows the fight: the search sweeps right, then back left past the start.
    for (int i = 0; i < 8; ++i) s += "key SPACE\nwait 2\nkeydown RIGHT\nwait 1\nkeyup RIGHT\n";
    for (int i = 0; i < 16; ++i) s += "key SPACE\nwait 2\nkeydown LEFT\nwait 1\nkeyup LEFT\n";
    s += "wait 2\n" + shot("looted.ppm") + "quit\n";
    return s;
  }
};

TEST_F(FightRunTest, StrikeBlowBackDeathAndLootTwiceAlike) {
  const fs::path script_a = write_script("a.script", fight_script("a_"));
  const fs::path script_b = write_script("b.script", fight_script("b_"));
  ASSERT_NO_FATAL_FAILURE(run_side_by_side(script_a, script_b));
  const std::vector<const char*> names = {"before.ppm", "swing.ppm", "blow.ppm", "strike.ppm",
                                         "kill.ppm",   "dead.ppm",  "looted.ppm"};
  for (const char* name : names) {
    const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
    const std::vector<uint8_t> b = read_bytes(root_ / (std::string("b_") + name));
    ASSERT_EQ(a.size(), kPpmSize) << name;
    EXPECT_EQ(a, b) << name;  // the same script, the same frames
  }
  if (const char* dir = std::getenv("ORV_FIGHT_SHOTS"))
    for (const char* name : names)
      fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  const std::string text = log();
  EXPECT_EQ(text.find("ORV_SCRIPT"), std::string::npos) << text;  // every wait ended on its condition
  const PartyReport start = party_report(text, "d01.blv");
  const PartyReport end = party_report(text, "exit");
  ASSERT_GE(start.gold, 0) << text;
  ASSERT_GE(end.gold, 0) << text;
  ASSERT_EQ(start.actors.size(), 3u) << text;
  ASSERT_EQ(end.actors.size(), 3u) << text;
  // The fighter (actor 0) stood whole at the start; it died under the blows and was searched: gone,
  // or left lying dead when it held an item.
  EXPECT_EQ(start.actors[0], std::make_pair(0, 24));
  EXPECT_TRUE(end.actors[0].first == kRemoved || end.actors[0].first == kDead) << text;
  EXPECT_LE(end.actors[0].second, 0);
  // Its blow back cost a member hit points (none of them heals in the few game minutes).
  int lost = 0;
  for (int m = 0; m < 4; ++m) {
    EXPECT_LE(end.hit_points[m], start.hit_points[m]) << m;
    lost += start.hit_points[m] - end.hit_points[m];
  }
  EXPECT_GT(lost, 0) << text;
  // Its gold, two dice of ten, went to the party. The sweep of the search may also reach the archer's
  // body (one die of ten) when the fight brought it down too; nothing else in the room carries gold.
  EXPECT_GE(end.gold - start.gold, 2) << text;
  EXPECT_LE(end.gold - start.gold, 30) << text;

  // The pictures: the status line (the strip under the view) carries the blows' texts, wider than
  // the hall's light message before them; the fighter's green skin stands before the party, lies
  // low once it is dead, and is gone after the search, whose message names the gold and the item.
  const auto frame = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  const auto text_width = [](const std::vector<uint8_t>& f) {  // the light letters on the brown strip
    int left = 640, right = -1;
    for (int y = 355; y < 372; ++y)
      for (int x = 10; x < 460; ++x) {
        const uint8_t* p = &f[15 + (size_t(y) * 640 + size_t(x)) * 3];
        if (p[0] > 180 && p[1] > 180 && p[2] > 150) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    return right < left ? 0 : right - left + 1;
  };
  struct Green {
    int count = 0, left = 640, right = -1, top = 480, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
  };
  const auto goblin = [](const std::vector<uint8_t>& f) {
    Green g;
    for (int y = 8; y < 352; ++y)
      for (int x = 8; x < 469; ++x) {
        const uint8_t* p = &f[15 + (size_t(y) * 640 + size_t(x)) * 3];
        if (p[1] > p[0] + 12 && p[1] > p[2] + 30) {
          ++g.count;
          g.left = std::min(g.left, x);
          g.right = std::max(g.right, x);
          g.top = std::min(g.top, y);
          g.bottom = std::max(g.bottom, y);
        }
      }
    return g;
  };
  const std::vector<uint8_t> before = frame("before.ppm"), blow = frame("blow.ppm"), strike = frame("strike.ppm"),
                             kill = frame("kill.ppm"), dead = frame("dead.ppm"), looted = frame("looted.ppm");
  // The blows' texts name striker, victim and damage: longer than any of the hall's light texts
  // (under 200 pixels), which may show on the line at the fighter's blow or may not, as the fight's
  // rolls time it.
  EXPECT_GT(text_width(blow), 50);
  EXPECT_GT(text_width(strike), 200);
  EXPECT_GT(text_width(kill), 200);
  // The search's message names the gold (and the item, when the fighter carried one).
  EXPECT_GT(text_width(looted), 80);
  // The fighter stands in view before the first swing or, when it came round a corner, by its blow.
  const Green seen_before = goblin(before), seen_at_blow = goblin(blow);
  const Green standing = seen_before.count >= seen_at_blow.count ? seen_before : seen_at_blow, lying = goblin(dead);
  EXPECT_GT(standing.count, 400);
  EXPECT_LT(standing.width() * 2, standing.height() * 3);  // upright: head over hands
  EXPECT_GT(lying.count, 200);
  // The body lies on the floor: lower than the fighter stood (half of it may lie behind the
  // corridor's corner, as the fight's rolls place it).
  EXPECT_LT(lying.height(), standing.height());
  EXPECT_EQ(goblin(looted).count, 0);
}

}  // namespace
