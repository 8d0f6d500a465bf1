// The whole program shoots a bow in the generated level "d01": New Game, the run east through the
// corridor's door, a step back into the corridor, and when the goblin fighter comes down it from
// the lower room the knight (the first member, with his short bow) shoots at it with A. The arrow
// shows in flight, coming from under the view and shrinking as it flies down the corridor; the
// party shoots on until the fighter is hurt.
//
// ORV_BOW_SHOTS=DIR keeps the shots (PPM), to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;

// The glowing missile (the demo's arrows and bolts share the sprite): its white core and yellow
// rim, which nothing else in the grey and brown corridor is. A goblin far down the corridor may
// shoot too: of the glowing pixels, grouped by columns with gaps of more than 8 between groups,
// the largest group is the knight's arrow (it flies from close by).
struct Blob {
  int count = 0, left = 640, right = -1, top = 480, bottom = -1;
  int width() const { return right - left + 1; }
  int centre_y() const { return (top + bottom) / 2; }
};
bool glows(const std::vector<uint8_t>& f, int x, int y) {
  const uint8_t* p = &f[15 + (size_t(y) * 640 + size_t(x)) * 3];
  return (p[0] > 220 && p[1] > 200 && p[2] < 140) || (p[0] > 245 && p[1] > 245 && p[2] > 245);
}
Blob missile_core(const std::vector<uint8_t>& f) {
  std::vector<int> per_column(640, 0);
  for (int y = 8; y < 352; ++y)
    for (int x = 8; x < 469; ++x) per_column[size_t(x)] += glows(f, x, y) ? 1 : 0;
  // The column range of the largest group.
  int best_from = 0, best_to = -1, best_count = 0;
  for (int x = 8; x < 469;) {
    if (!per_column[size_t(x)]) {
      ++x;
      continue;
    }
    int to = x, count = 0, gap = 0;
    for (int c = x; c < 469 && gap <= 8; ++c) {
      if (per_column[size_t(c)]) {
        count += per_column[size_t(c)];
        to = c;
        gap = 0;
      } else {
        ++gap;
      }
    }
    if (count > best_count) best_from = x, best_to = to, best_count = count;
    x = to + 1;
  }
  Blob b;
  for (int y = 8; y < 352; ++y)
    for (int x = best_from; x <= best_to; ++x)
      if (glows(f, x, y)) {
        ++b.count;
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

class BowRunTest : public orv_run::OrvRunTest {};

TEST_F(BowRunTest, TheKnightsArrowFliesDownTheCorridorAtTheFighter) {
  const auto shot = [&](const std::string& name) { return "shot " + (root_ / name).string() + "\n"; };
  const std::string face = "repeat 64 until actor-ahead 0 64\nkeydown LEFT\nwait 1\nkeyup LEFT\nend\n";
  std::string script =
      orv_run::new_game_steps() + "wait 60\nkey X\nwait 34\n"
      // Run east; at the door walk on into it until it has slid up and the party stands past it.
      "keydown SHIFT\nkeydown UP\nuntil 600 actor-near 1 1500\nkeyup SHIFT\nuntil 600 actor-near 1 1300\nkeyup UP\n"
      // Back into the corridor; wait for the fighter to come, and face it.
      "keydown DOWN\nwait 60\nkeyup DOWN\nuntil 600 actor-near 0 1100\n" + face + shot("aim.ppm") +
      "key A\n";
  for (int i = 1; i <= 4; ++i) script += "wait 4\n" + shot("flight" + std::to_string(i) + ".ppm");
  // Until an arrow (or, once the fighter stands at the party, a blow) has hurt it.
  script += "repeat 12 until actor-hurt 0\n" + face + "key A\nwait 40\nend\nwait 2\n" + shot("hit.ppm") + "quit\n";
  ASSERT_EQ(run(write_script("bow.script", script)), 0) << log();
  const std::vector<std::string> names = {"aim.ppm", "flight1.ppm", "flight2.ppm", "flight3.ppm", "flight4.ppm", "hit.ppm"};
  if (const char* dir = std::getenv("ORV_BOW_SHOTS"))
    for (const std::string& name : names)
      fs::copy_file(root_ / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
  std::vector<std::vector<uint8_t>> frames;
  for (const std::string& name : names) {
    frames.push_back(read_bytes(root_ / name));
    ASSERT_EQ(frames.back().size(), kPpmSize) << name;
  }
  const std::string text = log();
  EXPECT_EQ(text.find("ORV_SCRIPT"), std::string::npos) << text;  // every wait ended on its condition

  // Nothing glows in the corridor before the shot. The arrow leaves from below the eye, so its
  // first frames may lie under the view; once in sight it rises towards the middle of the view and
  // shrinks as it goes.
  EXPECT_EQ(missile_core(frames[0]).count, 0);
  std::vector<Blob> seen;
  for (size_t i = 1; i <= 4; ++i) {
    const Blob b = missile_core(frames[i]);
    if (b.count > 0) seen.push_back(b);
  }
  ASSERT_GE(seen.size(), 2u) << "the arrow was not seen in flight";
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LT(seen[i].centre_y(), seen[i - 1].centre_y()) << i;
    EXPECT_LE(seen[i].width(), seen[i - 1].width()) << i;
  }
  // The fighter was hurt.
  const size_t exit_at = text.find("party at exit: ");
  ASSERT_NE(exit_at, std::string::npos) << text;
  const size_t actors_at = text.find("actors (state hit points): ", exit_at);
  ASSERT_NE(actors_at, std::string::npos) << text;
  const int fighter_hit_points = std::atoi(text.c_str() + text.find(' ', actors_at + 27) + 1);
  EXPECT_LT(fighter_hit_points, 24) << text;
}

}  // namespace
