// The whole program shows the party's portraits: New Game in the generated level "d01", the four
// faces along the bottom, a right click held on the first portrait (its character popup with the
// same face, while the game stands still), then the walk to the goblin fighter until its blow
// lands and the hurt member's face winces. The same script gives the same frames twice.
//
// ORV_PORTRAIT_SHOTS=DIR keeps the shots (PPM), to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr int kPortraitX[4] = {34, 149, 264, 379};
constexpr int kPortraitY = 388, kPortraitW = 54, kPortraitH = 76;

struct Pixel {
  int r, g, b;
};
Pixel at(const std::vector<uint8_t>& f, int x, int y) {
  const uint8_t* p = &f[15 + (size_t(y) * 640 + size_t(x)) * 3];
  return {p[0], p[1], p[2]};
}

// The colours of a rectangle.
std::set<int> colours(const std::vector<uint8_t>& f, int x0, int y0, int w, int h) {
  std::set<int> out;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const Pixel p = at(f, x, y);
      out.insert(p.r << 16 | p.g << 8 | p.b);
    }
  return out;
}

// Pixels that differ between two rectangles of the same size.
int differing(const std::vector<uint8_t>& a, int ax, int ay, const std::vector<uint8_t>& b, int bx, int by, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Pixel p = at(a, ax + x, ay + y), q = at(b, bx + x, by + y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}

// The looks of pain in a portrait: blood running down the brow, or teeth clenched in the mouth
// (the rows of the mouth).
int blood_pixels(const std::vector<uint8_t>& f, int member) {
  int n = 0;
  for (int y = kPortraitY; y < kPortraitY + kPortraitH; ++y)
    for (int x = kPortraitX[member]; x < kPortraitX[member] + kPortraitW; ++x) {
      const Pixel p = at(f, x, y);
      n += p.r > 180 && p.g < 50 && p.b < 50;
    }
  return n;
}
int teeth_pixels(const std::vector<uint8_t>& f, int member) {
  int n = 0;
  for (int y = kPortraitY + 40; y < kPortraitY + 54; ++y)
    for (int x = kPortraitX[member] + 12; x < kPortraitX[member] + 42; ++x) {
      const Pixel p = at(f, x, y);
      n += p.r > 220 && p.g > 220 && p.b > 210;
    }
  return n;
}

class PortraitRunTest : public orv_run::OrvRunTest {
 protected:
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const std::string face = "repeat 64 until actor-ahead 0 64\nkeydown LEFT\nwait 1\nkeyup LEFT\nend\n";
    // The level's first load gives the party its awards, which flashes over every portrait: the
    // faces are looked at once that is over.
    return orv_run::new_game_steps() + "wait 60\nuntil 600 not portrait-overlays\n" +
           // The portraits along the bottom, then the first one's popup while the button is held.
           std::string("wait 20\n") + shot("portraits.ppm") + "move 61 420\nwait 2\nmousedown 61 420 right\nwait 3\n" +
           shot("popup.ppm") + "mouseup 61 420 right\nwait 3\n" + shot("closed.ppm") +
           // The walk to the fighter and its blow.
           "key X\nwait 4\nwait 30\nkeydown SHIFT\nkeydown UP\nuntil 600 actor-near 0 420\nkeyup UP\nkeyup SHIFT\nwait 2\n" +
           face + "key A\nwait 2\nuntil 2000 party-hurt\nwait 1\n" + shot("pain.ppm") + "quit\n";
  }
};

TEST_F(PortraitRunTest, FacesAlongTheBottomTheirPopupAndAWinceTwiceAlike) {
  const fs::path script_a = write_script("a.script", script("a_"));
  const fs::path script_b = write_script("b.script", script("b_"));
  ASSERT_NO_FATAL_FAILURE(run_side_by_side(script_a, script_b));
  const std::vector<const char*> names = {"portraits.ppm", "popup.ppm", "closed.ppm", "pain.ppm"};
  ASSERT_TRUE(same_shots_twice(names, "ORV_PORTRAIT_SHOTS"));
  const std::string text = log();
  EXPECT_EQ(text.find("ORV_SCRIPT"), std::string::npos) << text;  // every wait ended on its condition

  const auto frame = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  const std::vector<uint8_t> portraits = frame("portraits.ppm"), popup = frame("popup.ppm"),
                             closed = frame("closed.ppm"), pain = frame("pain.ppm");
  // Four drawn faces, each of many colours, no two alike.
  for (int m = 0; m < 4; ++m) {
    EXPECT_GE(colours(portraits, kPortraitX[m], kPortraitY, kPortraitW, kPortraitH).size(), 10u) << m;
    for (int n = m + 1; n < 4; ++n)
      EXPECT_GT(differing(portraits, kPortraitX[m], kPortraitY, portraits, kPortraitX[n], kPortraitY, kPortraitW, kPortraitH),
                kPortraitW * kPortraitH / 4)
          << m << " " << n;
  }
  // The popup: a framed box over the view at (38, 60), 400 wide, with the first member's face at
  // (62, 84) (the same face as its portrait, whatever it shows now); gone once the button is up.
  EXPECT_GT(differing(popup, 38, 60, portraits, 38, 60, 400, 160), 400 * 160 / 2);
  EXPECT_LT(differing(popup, 62, 84, portraits, kPortraitX[0], kPortraitY, kPortraitW, kPortraitH),
            kPortraitW * kPortraitH / 4);
  EXPECT_LT(differing(closed, 38, 60, portraits, 38, 60, 400, 160), 400 * 160 / 2);
  // While the popup shows the game stands still: the portraits are drawn shaded.
  int darker = 0;
  for (int y = kPortraitY + 10; y < kPortraitY + 60; ++y)
    for (int x = kPortraitX[1] + 5; x < kPortraitX[1] + 49; ++x) {
      const Pixel p = at(popup, x, y - 1), q = at(portraits, x, y);
      darker += p.r + p.g + p.b < q.r + q.g + q.b;
    }
  EXPECT_GT(darker, 44 * 50 / 2);
  // The blow: some member's face shows pain.
  int wincing = 0;
  for (int m = 0; m < 4; ++m)
    wincing += blood_pixels(pain, m) >= 6 || teeth_pixels(pain, m) >= teeth_pixels(portraits, m) + 10;
  EXPECT_GE(wincing, 1);
}

}  // namespace
