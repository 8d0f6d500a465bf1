// The rest screen and the actions that spend game time or leave the map: the landscape and
// hourglass numbers, the clock, waits passing in six-minute frames, a screen nobody can stand in
// closing at once, the food cost and its refusals, the rest encounter's map row, the room at the
// inn, the travel question's stay and the journey's food, leaving the arena's level; the captions,
// framed boxes and clock drawn on the demo art, and a press feedback's caption centred on its
// button.
//
// ORV_REST_TEST_SHOTS=DIR writes the drawn rest screen as PNG pictures, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "datagen/rest_art.h"
#include "support/png_writer.h"
#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/EventDialogs.h"
#include "interface/RestScreen.h"
#include "interface/TravelActions.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "ui_art_fixture.h"
#include "world/OutdoorCamera.h"

namespace {

constexpr int64_t kMinute = 256;

int64_t at(int day, int hour, int minute) { return ((int64_t{day} * 24 + hour) * 60 + minute) * kMinute; }

const std::vector<std::pair<std::string, ui_test::Bytes>>& rest_entries() {
  static const std::vector<std::pair<std::string, ui_test::Bytes>> entries = [] {
    std::vector<std::pair<std::string, ui_test::Bytes>> out;
    for (const datagen::NamedTexture& t : datagen::make_rest_pictures())
      out.push_back({t.name, datagen::make_texture_entry(t.name, t.texture)});
    return out;
  }();
  return entries;
}

class RestTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    reset_screen_pixel_format();
    PCXImage::set_pixel_layout(PixelLayout16::rgb565());
    std::vector<std::pair<std::string, ui_test::Bytes>> entries = {{"pending", ui_test::texture_entry("pending", 4, 4, 1)}};
    for (datagen::NamedEntry& e : datagen::make_interface_art()) entries.push_back({e.name, std::move(e.entry)});
    for (datagen::NamedEntry& e : datagen::make_font_entries()) entries.push_back({e.name, std::move(e.entry)});
    for (const auto& e : rest_entries()) entries.push_back(e);
    datagen::write_file(dir_ / "icons.lod", ui_test::icons_lod(entries));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    icons_archive.set_pixel_format(5, 6, 5);
    frame.assign(640 * 480, kUntouched);
    screen.pixels = frame.data();
    screen.pixels_pitch = 640;
    screen.nest_2d = 1;
    screen.ResetClipRect();
    register_ui_dispatcher();
    register_rest_screen();
    // The main game screen at the bottom of the stack (windows above it are drawn).
    ASSERT_NE(open_window(0, 0, 640, 480, WINDOW_PLAIN, 0), nullptr);
    load_interface_skin(1, false);
    font_create = Font::load(icons_archive, "create.fnt", {"FONTPAL"});
    party = Party{};
    party.create_default_party(false);
    for (Player& p : party.players) p.hit_points = 10;
    party.food = 10;
    active_player = 1;
    loop_request = LOOP_NONE;
    status_text[0] = 0;
    rest_state = RestState{};
    map_kind = MAP_KIND_INDOOR;
    set_current_map_name("d01.blv");
    am_pm_suffixes[0] = "am";
    am_pm_suffixes[1] = "pm";
    game_timer.frame_delta = 8;
  }
  void TearDown() override {
    rest_state = RestState{};
    delete font_create;
    font_create = nullptr;
    am_pm_suffixes[0] = am_pm_suffixes[1] = nullptr;
    std::memset(current_map_name, 0, sizeof current_map_name);
    UiArtTest::TearDown();
  }

  // One drawn frame of the windows, then the queue's drain (as the game loop's next frame).
  void frame_step() {
    draw_windows();
    process_ui_actions();
  }

  // The box around the pixels inside a button (its bevels left out) drawn in `colour`, or, with
  // colour 0, differing from the button's face (a pressed button's picture under its caption).
  struct Box {
    int left = 10000, top = 10000, right = -1, bottom = -1;
  };
  Box text_box(const UiButton* b, uint16_t colour) const {
    Box box;
    const uint16_t face = frame[size_t(b->y + 4) * 640 + size_t(b->x + 4)];
    for (int y = b->y + 4; y < b->y + b->height - 4; ++y)
      for (int x = b->x + 4; x < b->x + b->width - 4; ++x) {
        const uint16_t pixel = frame[size_t(y) * 640 + size_t(x)];
        if (colour != 0 ? pixel != colour : pixel == face) continue;
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
    return box;
  }
  void expect_centred(const UiButton* b, const char* text, uint16_t colour) {
    const Box box = text_box(b, colour);
    ASSERT_GE(box.right, box.left) << text << ": nothing drawn";
    const int width = font_create->text_width(text);
    // draw_button_caption: (button width - text width) / 2 from the button's left; the line
    // centred in its height.
    const int x = b->x + (b->width - width) / 2;
    EXPECT_NEAR(box.left, x, 2) << text;
    EXPECT_NEAR(box.right, x + width - 1, 3) << text;
    const int y = b->y + (b->height - font_create->line_height()) / 2;
    EXPECT_GE(box.top, y) << text;
    EXPECT_LE(box.bottom, y + font_create->line_height() + 1) << text;
  }
  int count_colour(int x0, int y0, int w, int h, uint16_t colour) const {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += frame[size_t(y) * 640 + size_t(x)] == colour;
    return n;
  }
};

TEST_F(RestTest, LandscapeAndHourglassNumbers) {
  struct Case {
    int hour, minute, picture;
  };
  for (const Case& c : {Case{13, 45, 137}, Case{0, 5, 0}, Case{0, 6, 1}, Case{23, 59, 239}, Case{24, 0, 239},
                        Case{-1, 0, 0}})
    EXPECT_EQ(rest_landscape_number(c.hour, c.minute), c.picture) << c.hour << ":" << c.minute;
  struct Frame {
    int32_t time;
    int frame;
  };
  for (const Frame& f : {Frame{0, 1}, Frame{4, 1}, Frame{5, 2}, Frame{507, 119}, Frame{508, 1}, Frame{511, 1}})
    EXPECT_EQ(hourglass_frame(f.time), f.frame) << f.time;
}

TEST_F(RestTest, ClockShowsTwelveHoursWithTheWordOfTheHalfDay) {
  struct Case {
    int hour, minute;
    const char* text;
  };
  for (const Case& c : {Case{13, 45, "1:45 pm"}, Case{0, 5, "12:05 am"}, Case{12, 0, "12:00 pm"}, Case{11, 59, "11:59 am"}})
    EXPECT_EQ(rest_clock_text(c.hour, c.minute), c.text);
}

TEST_F(RestTest, WaitsPassInSixMinuteFrames) {
  party.game_time = at(0, 10, 0);
  open_rest_screen();
  ASSERT_EQ(ui_state, UI_REST);
  ASSERT_NE(rest_state.window, nullptr);
  EXPECT_NE(game_timer.paused, 0);
  frame_step();  // the rest button's feedback

  // Five minutes: one frame, and the screen stays open.
  press(ACTION_REST_WAIT_5_MINUTES);
  EXPECT_EQ(rest_state.mode, REST_WAITING);
  frame_step();
  EXPECT_EQ(int64_t{party.game_time}, at(0, 10, 5));
  EXPECT_EQ(rest_state.mode, REST_NONE);
  EXPECT_EQ(ui_state, UI_REST);

  // An hour: ten frames of six minutes; the eleventh ends the wait.
  press(ACTION_REST_WAIT_1_HOUR);
  for (int i = 1; i <= 10; ++i) {
    frame_step();
    EXPECT_EQ(int64_t{party.game_time}, at(0, 10, 5 + 6 * i)) << i;
  }
  EXPECT_EQ(rest_state.mode, REST_WAITING);
  frame_step();
  EXPECT_EQ(int64_t{party.game_time}, at(0, 11, 5));
  EXPECT_EQ(rest_state.mode, REST_NONE);

  // Until dawn from 11:05: 17 h 55 min.
  press(ACTION_REST_UNTIL_DAWN);
  EXPECT_EQ(rest_state.minutes, 17 * 60 + 55);

  // Escape in the middle lets the rest of the wait pass and closes the screen.
  frame_step();
  press(ACTION_ESCAPE);
  EXPECT_EQ(int64_t{party.game_time}, at(1, 5, 0));
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(ui_window_top, 0);
  EXPECT_TRUE(rest_state.closed);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
}

TEST_F(RestTest, NobodyStandingClosesTheScreenAtOnce) {
  open_rest_screen();
  frame_step();
  for (Player& p : party.players) p.conditions[CONDITION_DEAD] = 1;
  frame_step();  // the exit button's feedback opens
  frame_step();  // it posts 113
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(ui_window_top, 0);
}

TEST_F(RestTest, FoodCostAndRefusals) {
  EXPECT_EQ(rest_food_cost(), 2);
  set_current_map_name("d29.blv");
  EXPECT_EQ(rest_food_cost(), 2);
  set_bit(party.quest_bits, 98, true);
  EXPECT_EQ(rest_food_cost(), 0);
  set_current_map_name("d01.blv");

  open_rest_screen();
  frame_step();
  // Too little food.
  party.food = 1;
  sounds.clear();
  press(ACTION_REST_HEAL);
  EXPECT_STREQ(status_text, "text 482");
  EXPECT_EQ(rest_state.mode, REST_NONE);
  EXPECT_EQ(party.food, 1);
  // A second request while a wait runs.
  party.food = 10;
  press(ACTION_REST_WAIT_1_HOUR);
  status_text[0] = 0;
  sounds.clear();
  press(ACTION_REST_HEAL);
  EXPECT_STREQ(status_text, "text 477");
  EXPECT_EQ(sounds, std::vector<int>{27});
  EXPECT_EQ(rest_state.minutes, 60);
}

TEST_F(RestTest, RestAndHealEatsTakesEightHoursAndCloses) {
  const int saved = map_stats.count;
  map_stats.count = 0;  // no map listed: no encounter
  party.game_time = at(0, 20, 0);
  for (Player& p : party.players) p.hit_points = 1;
  open_rest_screen();
  frame_step();
  press(ACTION_REST_HEAL);
  EXPECT_EQ(rest_state.mode, REST_RESTING);
  EXPECT_EQ(rest_state.minutes, 480);
  EXPECT_EQ(party.food, 8);
  for (const Player& p : party.players) {
    EXPECT_EQ(int64_t{p.conditions[CONDITION_ASLEEP]}, at(0, 20, 0));
    EXPECT_EQ(p.hit_points, p.get_max_health());
  }
  // While resting, a wait is refused.
  press(ACTION_REST_WAIT_5_MINUTES);
  EXPECT_STREQ(status_text, "text 477");
  for (int i = 0; i < 100 && ui_state == UI_REST; ++i) frame_step();
  EXPECT_EQ(int64_t{party.game_time}, at(1, 4, 0));
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(ui_window_top, 0);
  EXPECT_EQ(game_timer.paused, 0);
  for (const Player& p : party.players) EXPECT_EQ(int64_t{p.conditions[CONDITION_ASLEEP]}, 0);
  map_stats.count = saved;
}

TEST_F(RestTest, TheEncounterRowIsTheMapsOrOneThatExists) {
  MapStats saved = map_stats;
  for (MapInfo& m : map_stats.maps) m = MapInfo{};
  map_stats.count = 0;
  EXPECT_EQ(rest_encounter_map_row(), 0);  // no rows: no encounter, no draw
  map_stats.count = 5;
  map_stats.maps[2].file_name = "d01.blv";
  map_stats.maps[4].file_name = "out01.odm";
  EXPECT_EQ(rest_encounter_map_row(), 2);
  set_current_map_name("out01.odm");
  EXPECT_EQ(rest_encounter_map_row(), 4);
  set_current_map_name("nowhere.blv");
  plat::crt_srand(7);
  for (int i = 0; i < 20; ++i) {
    const int row = rest_encounter_map_row();
    EXPECT_TRUE(row == 2 || row == 4) << row;
  }
  // A sure encounter on a level without monsters cannot spawn: the party rests all the same.
  set_current_map_name("d01.blv");
  map_stats.maps[2].encounter_chance = 100;
  open_rest_screen();
  frame_step();
  press(ACTION_REST_HEAL);
  EXPECT_EQ(rest_state.mode, REST_RESTING);
  EXPECT_EQ(rest_state.minutes, 480);
  for (int i = 0; i < 100 && ui_state == UI_REST; ++i) frame_step();
  map_stats = saved;
}

TEST_F(RestTest, ARoomAtTheInnRestsUntilMorning) {
  EXPECT_EQ(inn_rest_minutes(22, 30, 108), 450);
  EXPECT_EQ(inn_rest_minutes(22, 30, 111), 1170);
  EXPECT_EQ(inn_rest_minutes(4, 0, 108), 120);
  party.game_time = at(0, 22, 30);
  for (Player& p : party.players) p.hit_points = 1;
  press(ACTION_INN_REST, 111);
  EXPECT_EQ(ui_state, UI_REST);
  EXPECT_EQ(rest_state.mode, REST_RESTING);
  EXPECT_EQ(rest_state.minutes, 1170);
  EXPECT_EQ(party.food, 10);  // the room feeds the party
  for (const Player& p : party.players) EXPECT_EQ(p.hit_points, p.get_max_health());
  for (int i = 0; i < 300 && ui_state == UI_REST; ++i) frame_step();
  EXPECT_EQ(int64_t{party.game_time}, at(1, 18, 0));
  EXPECT_EQ(ui_state, UI_GAME);
}

TEST_F(RestTest, StayingKeepsThePartyInsideTheMap) {
  struct Case {
    int32_t x, y, want_x, want_y;
  };
  for (const Case& c : {Case{30000, -30000, 22528, -22528}, Case{-22529, 5, -22528, 5}, Case{100, 22528, 100, 22528}}) {
    party.x = c.x, party.y = c.y;
    open_travel_dialog();
    ASSERT_EQ(ui_state, UI_MAP_EXIT);
    press(ACTION_MAP_EXIT_STAY);
    EXPECT_EQ(party.x, c.want_x);
    EXPECT_EQ(party.y, c.want_y);
    EXPECT_EQ(ui_state, UI_GAME);
    EXPECT_EQ(ui_window_top, 0);
    EXPECT_EQ(game_timer.paused, 0);
  }
}

TEST_F(RestTest, TheJourneysDaysPassAndTooLittleFoodWeakensEveryone) {
  party.game_time = at(0, 12, 0);
  party.food = 5;
  pass_journey_days(2);
  EXPECT_EQ(int64_t{party.game_time}, at(2, 12, 0));
  EXPECT_EQ(party.food, 3);
  for (const Player& p : party.players) EXPECT_EQ(int64_t{p.conditions[CONDITION_WEAK]}, 0);
  party.food = 1;
  party.days_without_rest = 0;
  pass_journey_days(2);
  EXPECT_EQ(party.food, 0);
  EXPECT_EQ(party.days_without_rest, 1);
  for (const Player& p : party.players) EXPECT_NE(int64_t{p.conditions[CONDITION_WEAK]}, 0);
  // Days whose ticks pass 32 bits: the clock moves on by them (the rest's single-precision
  // factor adds a few ticks on such spans).
  party.game_time = 0;
  pass_journey_days(6000);
  EXPECT_NEAR(double(int64_t{party.game_time}), double(int64_t{6000} * 1440 * kMinute), 256.0);
}

TEST_F(RestTest, LeavingTheArenaCostsFourDays) {
  set_current_map_name("d05.blv");
  party.game_time = at(3, 9, 0);
  transition_state = TransitionState{};
  std::strcpy(transition_state.map_name, "out01.odm");
  transition_state.x = 100;
  ui_state = UI_MAP_EXIT_VIDEO;
  press(ACTION_MAP_EXIT_VIDEO_GO);
  EXPECT_EQ(int64_t{party.game_time}, at(7, 9, 0));
  EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
  EXPECT_STREQ(current_map_name, "out01.odm");
  EXPECT_EQ(party.x, 100);
  // Elsewhere the same exit costs nothing.
  loop_request = LOOP_NONE;
  party.game_time = at(3, 9, 0);
  press(ACTION_MAP_EXIT_VIDEO_GO);
  EXPECT_EQ(int64_t{party.game_time}, at(3, 9, 0));
  loop_request = LOOP_NONE;
  transition_state = TransitionState{};
}

TEST_F(RestTest, CaptionsBoxesAndClockOnTheScreen) {
  party.game_time = at(0, 13, 45);
  open_rest_screen();
  frame_step();
  frame.assign(640 * 480, kUntouched);
  draw_windows();
  // The captions of the waits and the exit, centred on their buttons in the dark colour.
  const uint16_t dark = rgb_to_pixel16(10, 0, 0), light = rgb_to_pixel16(230, 214, 193);
  expect_centred(rest_state.buttons[REST_BUTTON_DAWN], "text 237", dark);
  expect_centred(rest_state.buttons[REST_BUTTON_HOUR], "text 239", dark);
  expect_centred(rest_state.buttons[REST_BUTTON_MINUTES], "text 238", dark);
  expect_centred(rest_state.buttons[REST_BUTTON_EXIT], "text 81", dark);
  EXPECT_GT(count_colour(61, 296, 154, 33, dark), 20);
  // The two framed boxes cover their places (no background shows) and carry their texts.
  EXPECT_EQ(count_colour(24, 154, 171, 37, kUntouched), 0);
  EXPECT_EQ(count_colour(45, 199, 185, 30, kUntouched), 0);
  EXPECT_GT(count_colour(24, 154, 171, 37, light), 20);
  EXPECT_GT(count_colour(45, 199, 185, 30, light), 20);
  // The clock and the calendar in the light colour; the landscape of 13:45 and the hourglass.
  EXPECT_GT(count_colour(368, 168, 80, 16, light), 20);
  EXPECT_GT(count_colour(350, 190, 100, 80, light), 40);
  EXPECT_EQ(count_colour(16, 26, 444, 124, kUntouched), 0);
  ASSERT_NE(rest_state.landscape, nullptr);
  EXPECT_STREQ(rest_state.landscape->name, "TERRA137");
  ASSERT_NE(rest_state.hourglass, nullptr);
  if (const char* dir = std::getenv("ORV_REST_TEST_SHOTS"))
    test_png::write_png_565((std::filesystem::path(dir) / "rest-screen.png").string(), frame.data(), 640, 480, 640);

  // A wait's press feedback draws its caption centred on the pressed button.
  press(ACTION_REST_WAIT_5_MINUTES);
  frame.assign(640 * 480, kUntouched);
  draw_windows();
  expect_centred(rest_state.buttons[REST_BUTTON_MINUTES], "text 238", 0);
  if (const char* dir = std::getenv("ORV_REST_TEST_SHOTS"))
    test_png::write_png_565((std::filesystem::path(dir) / "rest-pressed.png").string(), frame.data(), 640, 480, 640);
}

}  // namespace
