// The credits screen in-process on a generated game folder: the scroll's layout (rows, empty views,
// colours, the height cap), the loop's length for a one-line text, Escape on the first frame, a
// display switch in the middle (rebuilt, the same row next), a missing "credits.txt", and the
// front end's Escape and game-menu button around it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "datagen/credits.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/system/Shell.h"
#include "game/CreditsScreen.h"
#include "game/FrontEnd.h"
#include "game/game_folder_fixture.h"
#include "interface/Credits.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/script.h"

namespace {

namespace fs = std::filesystem;

class CreditsTest : public game_test::GameFolderTest {
 protected:
  CreditsTest() : GameFolderTest("credits") {}

  void TearDown() override {
    credits_trace = nullptr;
    GameFolderTest::TearDown();
  }

  // The events archive with another credits text (none: without the entry).
  void write_credits(const std::string* text) {
    std::vector<datagen::LodItem> items;
    for (datagen::LodItem& item : datagen::events_entries())
      if (item.name != "credits.txt") items.push_back(std::move(item));
    if (text)
      items.push_back({"credits.txt", datagen::make_plain_entry("credits.txt", datagen::Bytes(text->begin(), text->end())),
                       0, 0});
    datagen::write_file(folder_ / "data" / "events.lod", datagen::make_events_archive(items));
  }

  void start_with_clock() {
    start_up();
    plat::set_clock(&clock_);
    clock_.set_read_step_us(10);
  }

  struct Fonts {
    std::unique_ptr<Font> body{Font::load("quick.fnt", {"FONTPAL"})};
    std::unique_ptr<Font> heading{Font::load("cchar.fnt", {"FONTPAL"})};
  };

  static int body_line(const Fonts& f) { return f.body->line_height() - 3; }
  static int heading_line(const Fonts& f) { return f.heading->line_height() - 3; }

  plat::VirtualClock clock_;
};

// How many pixels of a row range of the scroll picture are in the colour.
size_t pixels_in(const PCXImage& p, int from_row, int to_row, uint16_t colour) {
  size_t n = 0;
  for (int y = from_row; y < to_row; ++y)
    for (int x = 0; x < p.width; ++x) n += p.pixels[size_t(y) * size_t(p.width) + size_t(x)] == colour;
  return n;
}

TEST_F(CreditsTest, TheScrollHoldsTheTextBetweenTwoEmptyViews) {
  start_up();
  Fonts f;
  const uint16_t key = screen.key_colour();
  const uint16_t body = rgb_to_pixel16(112, 143, 254), heading = rgb_to_pixel16(236, 230, 156);
  CreditsScroll scroll;
  // A heading and a body line: 880 rows and the two lines, each in its font's height and colour.
  ASSERT_TRUE(scroll.build(f.body.get(), f.heading.get(), "_Heading\nbody line"));
  const int text = heading_line(f) + body_line(f);
  EXPECT_EQ(scroll.text_rows(), text);
  EXPECT_EQ(scroll.rows(), 880 + text);
  const PCXImage& p = scroll.picture();
  EXPECT_EQ(p.width, 250);
  EXPECT_EQ(pixels_in(p, 0, 440, key), size_t(250 * 440));
  EXPECT_EQ(pixels_in(p, 440 + text, 880 + text, key), size_t(250 * 440));
  EXPECT_GT(pixels_in(p, 440, 440 + heading_line(f), heading), 0u);
  EXPECT_EQ(pixels_in(p, 440, 440 + heading_line(f), body), 0u);
  EXPECT_GT(pixels_in(p, 440 + heading_line(f), 440 + text, body), 0u);
  EXPECT_EQ(pixels_in(p, 440 + heading_line(f) + 1, 440 + text, heading), 0u);

  // The height cap: a text one line above it is cut to it and the error log says so; the last view
  // stays empty.
  fs::remove(folder_ / "errorlog.txt");
  const int lines_at_cap = kCreditsMaxTextRows / body_line(f);
  std::string tall;
  for (int i = 0; i <= lines_at_cap; ++i) tall += "a\n";
  tall += "a";
  ASSERT_LT(tall.size(), size_t(Font::kWrapBufferSize));
  ASSERT_TRUE(scroll.build(f.body.get(), f.heading.get(), tall.c_str()));
  EXPECT_TRUE(scroll.was_cut());
  EXPECT_EQ(scroll.rows(), kCreditsMaxScrollRows);
  EXPECT_EQ(pixels_in(scroll.picture(), kCreditsMaxScrollRows - 440, kCreditsMaxScrollRows, key), size_t(250 * 440));
  std::ifstream log(folder_ / "errorlog.txt");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("credits.txt"), std::string::npos) << logged;
  // One line fewer fits under the cap whole.
  std::string fits;
  for (int i = 0; i + 1 < lines_at_cap; ++i) fits += "a\n";
  fits += "a";
  ASSERT_TRUE(scroll.build(f.body.get(), f.heading.get(), fits.c_str()));
  EXPECT_FALSE(scroll.was_cut());
  EXPECT_EQ(scroll.rows(), 880 + lines_at_cap * body_line(f));
  EXPECT_EQ(credits_scroll_rows(kCreditsMaxTextRows), kCreditsMaxScrollRows);
  bool cut = false;
  EXPECT_EQ(credits_scroll_rows(kCreditsMaxTextRows + 1, &cut), kCreditsMaxScrollRows);
  EXPECT_TRUE(cut);
}

TEST_F(CreditsTest, OneLineScrollsThroughInEightHundredEightyAndItsHeightFrames) {
  const std::string one_line = "Only line";
  write_credits(&one_line);
  start_with_clock();
  int height = 0;
  {
    Fonts f;
    height = body_line(f);
  }
  std::vector<int> rows;
  credits_trace = [&](const char* step, int row) {
    if (std::strcmp(step, "frame") == 0) rows.push_back(row);
  };
  const int windows_before = ui_window_top;
  set_main_state(MAIN_STATE_CREDITS);
  const int result = run_credits();
  EXPECT_EQ(result, -8);
  EXPECT_EQ(main_state, MAIN_STATE_TITLE);
  // The first frame shows row 0, then the loop draws rows 0 to H - 1 and ends by itself.
  ASSERT_EQ(rows.size(), size_t(880 + height + 1));
  EXPECT_EQ(rows[0], 0);
  for (size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i], int(i) - 1);
  // Everything let go: the scope, the window, the state.
  EXPECT_EQ(icons_archive.scope_depth(), 0);
  EXPECT_EQ(credits_row(), -1);
  EXPECT_EQ(ui_window_top, windows_before);
}

TEST_F(CreditsTest, EscapeOnTheFirstFrameClosesAtOnce) {
  start_with_clock();
  std::vector<int> rows;
  credits_trace = [&](const char* step, int row) {
    if (std::strcmp(step, "frame") == 0) rows.push_back(row);
  };
  const plat::ScriptParseResult script = plat::parse_script("key ESCAPE\nwait 100\n");
  ASSERT_TRUE(script.ok);
  plat::start_scripted_run(std::make_unique<plat::ScriptRunner>(script.commands), false);
  set_main_state(MAIN_STATE_CREDITS);
  EXPECT_EQ(run_credits(), 3);
  EXPECT_EQ(main_state, kMainStateCreditsLeft);
  // The first frame, and the loop's first, which took the key.
  EXPECT_EQ(rows, (std::vector<int>{0, 0}));
  EXPECT_EQ(icons_archive.scope_depth(), 0);
}

TEST_F(CreditsTest, ADisplaySwitchRebuildsAndGoesOnFromTheSameRow) {
  start_with_clock();
  // The frame at row 150 with no switch, then with a switch at row 100: rebuilt once, the rows go
  // on without a gap, and row 150 looks the same.
  std::vector<uint16_t> plain, switched;
  std::vector<std::pair<std::string, int>> steps;
  for (const bool with_switch : {false, true}) {
    steps.clear();
    credits_trace = [&](const char* step, int row) {
      steps.emplace_back(step, row);
      if (std::strcmp(step, "frame") != 0) return;
      if (with_switch && row == 100) request_credits_redraw();
      if (row == 150) {
        plat::Frame frame;
        ASSERT_TRUE(plat::last_presented_frame(&frame));
        (with_switch ? switched : plain) = frame.pixels;
        ui_action_queue.push(ACTION_ESCAPE, 0, 0);
      }
    };
    set_main_state(MAIN_STATE_CREDITS);
    EXPECT_EQ(run_credits(), 3);
  }
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain, switched);
  std::vector<std::pair<std::string, int>> around;
  for (const auto& s : steps)
    if (s.second >= 100 && s.second <= 101) around.push_back(s);
  EXPECT_EQ(around, (std::vector<std::pair<std::string, int>>{{"frame", 100}, {"rebuild", 101}, {"frame", 101}}));
  // The window procedure asks for the rebuild only while the credits run.
  EXPECT_FALSE(credits_redraw_requested());
}

TEST_F(CreditsTest, AMissingTextEndsTheProgramWithTheMissingFilesMessage) {
  write_credits(nullptr);
  start_up();
  int code = -1;
  set_main_state(MAIN_STATE_CREDITS);
  try {
    run_credits();
  } catch (const plat::ExitRequested& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), std::string("Error: ") + shell_game_text(63));
}

TEST_F(CreditsTest, FrontEndEscapeAndTheGameMenuButton) {
  start_up();
  // In the credits, in their own mode or with none: Escape leaves them (main state 11).
  for (const int mode : {int(UI_CREDITS), int(UI_GAME)}) {
    ui_state = mode;
    set_main_state(kMainStateCreditsRunning);
    ui_action_queue.push(ACTION_ESCAPE, 0, 0);
    process_front_end_actions();
    EXPECT_EQ(main_state, kMainStateCreditsLeft) << mode;
  }
  // With another screen open there, Escape closes that screen and the credits go on.
  ui_state = UI_REST;
  set_main_state(kMainStateCreditsRunning);
  current_window = open_window(0, 0, 100, 100, WINDOW_PLAIN, 0);
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(main_state, kMainStateCreditsRunning);
  EXPECT_EQ(current_window, nullptr);
  EXPECT_EQ(ui_state, UI_GAME);
  // 107: a screen open is closed, then Escape runs (here: in party creation it posts "leave").
  ui_state = UI_REST;
  set_main_state(MAIN_STATE_PARTY_CREATION);
  current_window = open_window(0, 0, 100, 100, WINDOW_PLAIN, 0);
  loop_request = LOOP_NONE;
  game_timer.pause();
  ui_action_queue.push(ACTION_GAME_MENU_BUTTON, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(current_window, nullptr);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(loop_request, LOOP_QUIT);
  // Party creation's own state 7 goes back to 6.
  set_main_state(7);
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(main_state, MAIN_STATE_PARTY_CREATION);
}

}  // namespace
