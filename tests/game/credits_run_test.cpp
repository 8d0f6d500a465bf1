// The whole program shows the credits from the title: the Credits button, the scroll waited on by
// its row (the first frame, rows 300 and 800), Escape back to the title. The scroll changes only the
// view on the right (389, 19, 250 x 440): the text enters from its bottom, so at row 300 the view's
// top 140 rows are still the picture; the same script twice gives the same frames.
//
// ORV_CREDITS_SHOTS=DIR keeps the first run's shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view_run.h"

namespace {

using orv_run::differing_pixels;
using orv_run::read_bytes;

const char* const kShots[] = {"start.ppm", "row300.ppm", "row800.ppm", "title.ppm"};

class CreditsRunTest : public orv_run::ViewRunTest {
 protected:
  std::string script(const std::string& tag) const {
    const auto take = [&](const char* name) { return shot((tag + name).c_str()); };
    std::string s = "wait 10\nmove 560 300\nwait 3\nclick 560 300\nuntil 100 credits-row 0\n" + take("start.ppm");
    s += "until 2000 credits-row 300\n" + take("row300.ppm");
    s += "until 2000 credits-row 800\n" + take("row800.ppm");
    s += "key ESCAPE\nuntil 100 ui-state 0\nwait 10\n" + take("title.ppm");
    return s + "quit\n";
  }
};

TEST_F(CreditsRunTest, CreditsScrollFromTheTitleAndEscapeReturnsToIt) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  EXPECT_EQ(log().find("gave up waiting"), std::string::npos) << log();
  EXPECT_TRUE(same_shots_twice(kShots, "ORV_CREDITS_SHOTS"));

  const std::vector<uint8_t> start = read_bytes(root_ / "a_start.ppm");
  const std::vector<uint8_t> row300 = read_bytes(root_ / "a_row300.ppm");
  const std::vector<uint8_t> row800 = read_bytes(root_ / "a_row800.ppm");
  const std::vector<uint8_t> title = read_bytes(root_ / "a_title.ppm");
  for (const auto* shot : {&start, &row300, &row800, &title}) ASSERT_EQ(shot->size(), kPpmSize);
  constexpr int kLeft = 389, kTop = 19, kRight = 389 + 250, kBottom = 19 + 440;
  // Outside the view every frame of the credits shows the same picture.
  for (const auto* shot : {&row300, &row800}) {
    EXPECT_EQ(differing_pixels(start, *shot, 0, 0, 640, kTop), 0u);
    EXPECT_EQ(differing_pixels(start, *shot, 0, kTop, kLeft, kBottom), 0u);
    EXPECT_EQ(differing_pixels(start, *shot, kRight, kTop, 640, kBottom), 0u);
    EXPECT_EQ(differing_pixels(start, *shot, 0, kBottom, 640, 480), 0u);
  }
  // At row 300 the text fills the view from its bottom up to 140 rows below its top (the first
  // frame's view is empty); at row 800 it reaches the top as well.
  EXPECT_EQ(differing_pixels(start, row300, kLeft, kTop, kRight, kTop + 140), 0u);
  EXPECT_GT(differing_pixels(start, row300, kLeft, kTop + 141, kRight, kBottom), 1000u);
  EXPECT_GT(differing_pixels(start, row800, kLeft, kTop, kRight, kTop + 140), 500u);
  // Back on the title: its own picture, not the credits'.
  EXPECT_GT(differing_pixels(start, title, 0, 0, kLeft, 480), 10000u);
}

}  // namespace
