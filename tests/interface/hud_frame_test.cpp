// The game screen's frame and gauges drawn on datagen's interface art: the bars' fill and colour
// (half hit points: yellow, half full; no spell points: no bar; above the maximum: full), the book
// markers blinking every 128 ticks with the plain border between, the counters' rows, and the
// frame's four pictures covering everything round the view.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/system/Timer.h"
#include "interface/HudFrame.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "ui_art_fixture.h"

namespace {

class HudFrameTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    icons_archive.set_pixel_format(5, 6, 5);
    for (const char* name : {"ib-statB", "ib-statG", "ib-statY", "ib-statR", "ib-td1-A", "ib-td2-A", "ib-td5-A"})
      icons_archive.load_texture(name, LODTextureArchive::kPalette16);
    load_interface_skin(1, false);
    party.create_default_party(false);
    for (Player& p : party.players) p.hit_points = p.spell_points = 0;
    hud_blink_state = {};
    for (int32_t& b : book_blinkers) b = 0;
    game_timer.total = 0;
    font_smallnum = Font::load(icons_archive, "smallnum.fnt", {"FONTPAL"});
  }
  void TearDown() override {
    delete font_smallnum;
    font_smallnum = nullptr;
    for (int32_t& b : book_blinkers) b = 0;
    game_timer.total = 0;
    UiArtTest::TearDown();
  }
  uint16_t at(int x, int y) const { return frame[size_t(y) * 640 + size_t(x)]; }
  // The first row of column x drawn within the bars' rows, -1 when none.
  int first_drawn_row(int x) const {
    for (int y = kHudBarTop; y < kHudBarTop + 60; ++y)
      if (at(x, y) != kUntouched) return y;
    return -1;
  }
};

TEST_F(HudFrameTest, BarsFillByTheirShare) {
  EXPECT_EQ(hud_bar_first_row(50, 100, 49), 24);
  EXPECT_EQ(hud_bar_first_row(150, 100, 49), 0);
  EXPECT_EQ(hud_bar_first_row(1, 100, 49), 48);
  EXPECT_EQ(hud_health_bar_colour(51, 100), 0);
  EXPECT_EQ(hud_health_bar_colour(50, 100), 1);  // exactly half: yellow
  EXPECT_EQ(hud_health_bar_colour(26, 100), 1);
  EXPECT_EQ(hud_health_bar_colour(25, 100), 2);
  Player& first = party.players[0];
  Player& third = party.players[2];
  const int max = first.get_max_health();
  ASSERT_GT(max, 3);
  first.hit_points = max / 2;
  third.spell_points = third.get_max_magic() + 5;  // above the maximum: a full bar
  third.hit_points = max;
  draw_party_bars();
  const int expected_first = kHudBarTop + hud_bar_first_row(max / 2, max, 49);
  EXPECT_EQ(first_drawn_row(kHudHealthBarX[0]), expected_first);
  EXPECT_EQ(at(kHudHealthBarX[0], kHudBarTop + 48), rgb_to_pixel16(230, 200, 40));  // "ib-statY"
  EXPECT_EQ(at(kHudHealthBarX[0], kHudBarTop + 49), kUntouched);
  // No spell points: no bar.
  EXPECT_EQ(first_drawn_row(kHudManaBarX[0]), -1);
  // The third character's bars sit 2 and 1 pixels further right, full.
  EXPECT_EQ(first_drawn_row(kHudManaBarX[2] + 1), kHudBarTop);
  EXPECT_EQ(at(kHudManaBarX[2] + 1, kHudBarTop), rgb_to_pixel16(50, 90, 230));
  EXPECT_EQ(first_drawn_row(kHudManaBarX[2]), -1);
  EXPECT_EQ(first_drawn_row(kHudHealthBarX[2] + 2), kHudBarTop);
  EXPECT_EQ(at(kHudHealthBarX[2] + 2, kHudBarTop), rgb_to_pixel16(40, 190, 60));
  // Nobody else has a bar.
  EXPECT_EQ(first_drawn_row(kHudHealthBarX[1]), -1);
  EXPECT_EQ(first_drawn_row(kHudHealthBarX[3] + 2), -1);
}

TEST_F(HudFrameTest, MarkersBlinkEvery128Ticks) {
  book_blinkers[0] = 1;
  const auto marker_drawn = [this] { return at(493 + 2, 355 + 2) != kUntouched; };
  const auto border_drawn = [this] { return at(470, 200) != kUntouched; };
  const auto clear = [this] { std::fill(frame.begin(), frame.end(), kUntouched); };
  game_timer.total = 128;
  EXPECT_FALSE(draw_hud_blinkers());  // not more than 128 yet
  EXPECT_FALSE(marker_drawn());
  game_timer.total = 129;
  EXPECT_FALSE(draw_hud_blinkers());
  EXPECT_TRUE(marker_drawn());
  EXPECT_FALSE(at(527 + 2, 353 + 2) != kUntouched);  // the autonote marker is not set
  clear();
  game_timer.total = 200;
  draw_hud_blinkers();
  EXPECT_FALSE(marker_drawn());
  EXPECT_FALSE(border_drawn());
  game_timer.total = 258;
  EXPECT_TRUE(draw_hud_blinkers());  // off: the plain border again
  EXPECT_TRUE(border_drawn());
  clear();
  game_timer.total = 400;
  ui_state = UI_REST;  // on, but the rest screen shows no markers
  EXPECT_TRUE(draw_hud_blinkers());
  EXPECT_FALSE(marker_drawn());
  // Time going back restarts the count.
  game_timer.total = 10;
  EXPECT_FALSE(draw_hud_blinkers());
  game_timer.total = 139;
  draw_hud_blinkers();
  EXPECT_EQ(hud_blink_state.last_toggle, 139);
  ui_state = UI_GAME;
}

TEST_F(HudFrameTest, FrameCoversEverythingRoundTheViewAndCountersFollowTheState) {
  party.food = 7;
  party.gold = 123;
  draw_hud_frame();
  size_t untouched_outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool view = x >= 8 && x < 468 && y >= 8 && y < 352;
      if (!view && at(x, y) == kUntouched) ++untouched_outside;
      if (view) {
        EXPECT_EQ(at(x, y), kUntouched) << x << "," << y;
      }
    }
  EXPECT_EQ(untouched_outside, 0u);
  // The counters: the game view's row 322, the framed states' row 381.
  std::fill(frame.begin(), frame.end(), kUntouched);
  const auto drawn_in_rows = [this](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 476; x < 640; ++x)
        if (at(x, y) != kUntouched) return true;
    return false;
  };
  draw_food_and_gold();
  EXPECT_TRUE(drawn_in_rows(322, 340));
  std::fill(frame.begin(), frame.end(), kUntouched);
  ui_state = UI_CHARACTER;
  draw_food_and_gold();
  EXPECT_FALSE(drawn_in_rows(322, 340));
  EXPECT_TRUE(drawn_in_rows(381, 400));
  ui_state = UI_GAME;
}

}  // namespace
