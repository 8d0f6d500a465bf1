// The event scripts' dialogs drawn from the demo game folder on the headless software display: the
// transition dialog (kind 26, also into a house: its movie's first frame in the view and the
// owner's greeting), the travel dialog (kind 17) and the question window with a typed answer
// (kind 19, 26) and as a press-a-key pause (33). Each frame is hash-checked with the fonts
// replaced by one built in the test (the demo folder's fonts follow the build machine's FreeType),
// and its pieces are checked where they belong. With ORV_DIALOG_SHOTS=DIR the frames are also
// written there as PPM files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/font.h"
#include "datagen/font_entries.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "datagen/movies.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/display/display_fixture.h"
#include "engine/display/pixel_hash.h"
#include "engine/input/KeyBindings.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "interface/EventDialogs.h"
#include "interface/GameFrame.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "creatures/PartyMovement.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/backend.h"
#include "support/test_fonts.h"
#include "world/OutdoorCamera.h"

namespace {

using engine_test::hash_pixels16;

class EventDialogsDemoTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    datagen::write_game_folder(dir_ / "game");
    std::filesystem::current_path(dir_ / "game");
    screen.use_d3d = 0;
    ASSERT_TRUE(screen.InitWindowed(make_window()));
    ASSERT_TRUE(icons_archive.open_icons("data\\icons.lod"));
    ASSERT_TRUE(events_archive.open_icons("data\\events.lod"));
    load_global_text();
    map_stats.load();
    load_ui_fonts();
    ASSERT_TRUE(test_font::install(dir_ / "game", test_fonts));
    create_game_interface();
    load_interface_skin(1, false);
    register_event_dialogs();
    party.init_static();
    ui_state = UI_GAME;
    map_kind = MAP_KIND_NONE;
    game_timer.paused = 0;
    set_current_map_name("d01.blv");
    clock_.set_ms(1700);  // the caret is not shown at this time
  }
  void TearDown() override {
    // A dialog left open pauses both timers; later tests in the program expect them running.
    game_timer.paused = 0;
    action_timer.paused = 0;
    event_dialog_request = {};
    travel_dialog_requested = false;
    requested_interface_skin = -1;
    event_message_text[0] = 0;
    status_text[0] = 0;
    status_text_expiry = 0;
    key_bindings.end_text_entry(0);
    for (int kind : {WINDOW_MAP_EXIT, WINDOW_MAP_EXIT_VIDEO, WINDOW_EVENT_QUESTION}) set_window_kind_handlers(kind, {});
    release_interface_resources();
    reset_ui_windows();
    ui_state = UI_TITLE;
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    events_archive.release_all();
    events_archive.file().close_and_free();
    screen.ReleaseDevices();
    screen.windowed = 1;
    DisplayTest::TearDown();
  }

  // Draws the open windows over black and presents the frame.
  plat::Frame frame(const char* name, bool clear = true) {
    screen.Begin2D();
    if (clear) screen.FillRect(0, 0, 640, 480, 0);
    draw_windows();
    screen.End2D();
    screen.Present();
    plat::Frame f = last_frame();
    if (const char* dir = std::getenv("ORV_DIALOG_SHOTS")) {
      EXPECT_TRUE(plat::write_ppm((std::string(dir) + "/" + name + ".ppm").c_str(), f));
    }
    return f;
  }
  static int lit(const plat::Frame& f, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += f.pixels[size_t(j) * 640 + size_t(i)] != 0;
    return n;
  }

  LODTextureArchive test_fonts;
};

TEST_F(EventDialogsDemoTest, TransitionDialog) {
  party.flags = 0;
  open_transition_dialog(0, 9, 100, 200, 300, 512, 0, 0, "out01.odm");
  EXPECT_EQ(ui_state, UI_MAP_EXIT_VIDEO);
  EXPECT_EQ(game_timer.paused, 1);
  ASSERT_EQ(ui_window_top, 1);
  const UiWindow& w = ui_windows[ui_window_stack[1] - 1];
  EXPECT_EQ(w.kind, WINDOW_MAP_EXIT_VIDEO);
  // House 0 on a map that is no special dungeon: "leave" with the current map's table name.
  EXPECT_NE(w.text.find(map_stats.maps[map_stats.find_by_file_name("d01.blv")].name), std::string::npos) << w.text;
  EXPECT_EQ(transition_state.x, 100);
  const plat::Frame f = frame("transition");
  EXPECT_EQ(lit(f, 0, 0, 476, 480), 0);  // the view is left alone (the YES button reaches x 476)
  EXPECT_EQ(lit(f, 521, 38, 63, 73), 63 * 73);        // the icon "idoor"
  EXPECT_EQ(lit(f, 476, 451, 75, 29), 75 * 29);       // the two buttons
  EXPECT_EQ(lit(f, 556, 451, 75, 29), 75 * 29);
  EXPECT_GT(lit(f, 483, 140, 152, 180), 200);         // the question, in the text box
  EXPECT_EQ(hash_pixels16(f.pixels), 0xb2a0a61e054bb456ull);
  close_map_dialog();
  EXPECT_EQ(ui_window_top, 0);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(game_timer.paused, 0);
}

TEST_F(EventDialogsDemoTest, TransitionIntoAHouseShowsItsMovieAndGreets) {
  if (!datagen::movie_encoder_available()) GTEST_SKIP() << "no movie encoder in this build: no movie archives";
  load_houses();
  video_player.open_archives();
  ASSERT_GT(video_player.entry_count[1], 0);
  std::vector<int32_t> played;
  sound_trace = [&](const char* operation, int32_t id) {
    if (std::strcmp(operation, "play") == 0) played.push_back(id);
  };
  const char* kept_transition = transition_texts[21];
  transition_texts[21] = "The tavern's door.";
  party.flags = 0;
  // The view is black before the dialog opens; the movie's first frame goes there at the open.
  screen.Begin2D();
  screen.FillRect(0, 0, 640, 480, 0);
  screen.End2D();
  // House 21, the tavern (picture row 5: the movie "tavern", voice set 1), on this map.
  open_transition_dialog(21, 9, 100, 200, 300, 512, 0, 0, "0");
  EXPECT_TRUE(video_player.is_open());
  EXPECT_EQ(video_player.mode, 1);
  EXPECT_STREQ(video_player.name, "tavern");
  EXPECT_EQ(played, (std::vector<int32_t>{30101}));  // the hostess's greeting, once
  EXPECT_EQ(transition_state.house, 21);
  const plat::Frame f = frame("transition-house", false);
  // The movie fills the view (460 x 344 at 8, 8) and leaves the edges around it; the panel as
  // before.
  EXPECT_GT(lit(f, 8, 8, 460, 344), 460 * 344 * 9 / 10);
  EXPECT_EQ(lit(f, 0, 0, 476, 8), 0);
  EXPECT_EQ(lit(f, 0, 8, 8, 344), 0);
  EXPECT_EQ(lit(f, 521, 38, 63, 73), 63 * 73);
  EXPECT_GT(lit(f, 483, 140, 152, 180), 200);  // the house's transition text
  EXPECT_EQ(hash_pixels16(f.pixels), 0xc9c6ff5a77e10dadull);
  close_map_dialog();
  transition_texts[21] = kept_transition;
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(game_timer.paused, 0);
  // A house without a movie or a voice (the bank, row 6), and the special dungeon: neither.
  played.clear();
  open_transition_dialog(22, 9, 0, 0, 0, 0, 0, 0, "0");
  EXPECT_FALSE(video_player.is_open());
  close_map_dialog();
  open_transition_dialog(21, 9, 0, 0, 0, 0, 0, 0, "d18.blv");
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(transition_state.house, 2);
  close_map_dialog();
  EXPECT_EQ(played, (std::vector<int32_t>{30101}));  // the tavern's hostess greets even into the dungeon
  sound_trace = nullptr;
  video_player.close_archives();
  release_houses();
}

TEST_F(EventDialogsDemoTest, TravelDialog) {
  // The demo's rows after the valley all name "out01.odm", so that every journey arrives inside the
  // one map it has; the dialog here travels between the valley's two neighbours, rows 3 and 4.
  const int first = map_stats.find_by_file_name("d01.blv");  // row 1
  const char* kept[2] = {map_stats.maps[first + 2].file_name, map_stats.maps[first + 3].file_name};
  map_stats.maps[first + 2].file_name = "out02.odm";
  map_stats.maps[first + 3].file_name = "out03.odm";
  struct Restore {
    const char* const* kept;
    int first;
    ~Restore() {
      map_stats.maps[first + 2].file_name = kept[0];
      map_stats.maps[first + 3].file_name = kept[1];
    }
  } restore{kept, first};
  set_current_map_name("out03.odm");
  party.x = 23000;  // past the east edge: "out02.odm", 5 days
  open_travel_dialog();
  EXPECT_EQ(ui_state, UI_MAP_EXIT);
  const plat::Frame f = frame("travel");
  EXPECT_EQ(travel_days(), 5);
  EXPECT_EQ(lit(f, 0, 0, 476, 480), 0);
  EXPECT_EQ(lit(f, 521, 38, 63, 73), 63 * 73);  // the icon "outside"
  EXPECT_GT(lit(f, 483, 140, 152, 180), 200);
  EXPECT_EQ(hash_pixels16(f.pixels), 0x7c9cf54484fb91f4ull);
  close_map_dialog();
  EXPECT_EQ(ui_window_top, 0);
}

TEST_F(EventDialogsDemoTest, QuestionWindows) {
  for (int kind : {EVENT_ASK_QUESTION, EVENT_WAIT_FOR_PLAYER}) {
    std::snprintf(event_message_text, sizeof event_message_text, "%s", "A voice from the wall speaks.");
    set_status_line_text("Password?");
    open_event_question_window(5, 1, kind);
    ASSERT_EQ(ui_window_top, 1);
    EXPECT_EQ(ui_state, UI_EVENT_QUESTION);
    EXPECT_EQ(game_timer.paused, 1);
    EXPECT_EQ(action_timer.paused, 1);
    // A second window does not open.
    open_event_question_window(5, 1, kind);
    EXPECT_EQ(ui_window_top, 1);
    key_bindings.on_char('a');
    key_bindings.on_char('b');
    const plat::Frame f = frame(kind == EVENT_ASK_QUESTION ? "question-typed" : "question-key");
    // The message in its frame above the bottom panel, the bottom panel.
    EXPECT_GT(lit(f, 8, 300, 460, 47), 2000);
    EXPECT_GT(lit(f, 0, 352, 640, 20), 5000);
    if (kind == EVENT_ASK_QUESTION) {
      // The question and the typed text stay; the window waits.
      EXPECT_EQ(ui_window_top, 1);
      EXPECT_GT(lit(f, 13, 357, 80, 14), 50);
      EXPECT_EQ(hash_pixels16(f.pixels), 0xd2167952533ab864ull);
      key_bindings.end_text_entry(ENTRY_STATE_ACCEPTED);
      frame("question-answered");
      EXPECT_STREQ(status_text, "ab");
    } else {
      // Any key ends the pause at once: the line is cleared and the window closes.
      EXPECT_STREQ(status_text, "");
      EXPECT_EQ(hash_pixels16(f.pixels), 0x9b5d0f25c84b86b2ull);
    }
    EXPECT_EQ(ui_window_top, 0);
    EXPECT_EQ(game_timer.paused, 0);
  }
}

// What the scripts and the map edge leave for the interface opens when it looks, once: the skin of
// the arbiter's choice, the travel dialog, the transition dialog with the command's move, and the
// question window (a second question waiting behind an open one is refused).
TEST_F(EventDialogsDemoTest, TheRequestsOfTheLayersBelowOpenWhenTheInterfaceLooks) {
  requested_interface_skin = 2;
  open_requested_event_dialog();
  EXPECT_EQ(current_skin(), 2);
  EXPECT_EQ(requested_interface_skin, -1);
  load_interface_skin(1, true);

  travel_dialog_requested = true;
  open_requested_event_dialog();
  EXPECT_FALSE(travel_dialog_requested);
  EXPECT_EQ(ui_state, UI_MAP_EXIT);
  EXPECT_EQ(game_timer.paused, 1);
  close_map_dialog();
  EXPECT_EQ(ui_window_top, 0);

  party.flags = 0;
  EventDialogRequest& d = event_dialog_request;
  d = EventDialogRequest{};
  d.kind = EVENT_DIALOG_TRANSITION;
  d.icon = 9;
  d.x = 100, d.y = 200, d.z = 300, d.yaw = 512;
  std::snprintf(d.map_name, sizeof d.map_name, "%s", "out01.odm");
  open_requested_event_dialog();
  EXPECT_EQ(event_dialog_request.kind, EVENT_DIALOG_NONE);
  EXPECT_EQ(ui_state, UI_MAP_EXIT_VIDEO);
  EXPECT_EQ(transition_state.x, 100);
  EXPECT_EQ(transition_state.yaw, 512);
  EXPECT_STREQ(transition_state.map_name, "out01.odm");
  open_requested_event_dialog();  // nothing more waits
  EXPECT_EQ(ui_window_top, 1);
  close_map_dialog();

  for (int i = 0; i < 2; ++i) {
    d = EventDialogRequest{};
    d.kind = EVENT_DIALOG_QUESTION;
    d.event_id = 5, d.step = 1, d.question_kind = EVENT_WAIT_FOR_PLAYER;
    open_requested_event_dialog();
    EXPECT_EQ(ui_window_top, 1) << i;
    EXPECT_EQ(ui_state, UI_EVENT_QUESTION) << i;
  }
  EXPECT_EQ(action_timer.paused, 1);
  key_bindings.end_text_entry(ENTRY_STATE_CANCELLED);
  frame("question-requested");
  EXPECT_EQ(ui_window_top, 0);
}

TEST_F(EventDialogsDemoTest, AQuestionAfterAWorldChangeDrawsTheGameFrameFirst) {
  int frames = 0;
  game_frame_trace = [&](const char* step) { frames += std::string(step) == "highlight"; };
  for (const bool changed : {false, true}) {
    party.flags = changed ? PARTY_FLAG_WORLD_CHANGED : 0;
    open_event_question_window(5, 1, EVENT_WAIT_FOR_PLAYER);
    EXPECT_EQ(frames, changed ? 1 : 0);
    open_event_question_window(5, 1, EVENT_WAIT_FOR_PLAYER);  // refused: no frame either
    EXPECT_EQ(frames, changed ? 1 : 0);
    key_bindings.end_text_entry(ENTRY_STATE_CANCELLED);
    frame("question-cancelled");
    EXPECT_EQ(ui_window_top, 0);
  }
  game_frame_trace = nullptr;
}

}  // namespace
