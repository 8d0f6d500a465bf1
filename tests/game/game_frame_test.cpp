// The game-view frame on the headless software display: the order of its steps as a trace, the
// camera at the party's eyes and the view-changed bit, the party-buff and character-buff icons,
// the turn-based indicator and the torch and wizard-eye animations at given times. The icons
// archive and the icon frame table are built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "creatures/TurnBased.h"
#include "datagen/entry.h"
#include "datagen/image.h"
#include "datagen/pcx.h"
#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/data/archive_fixture.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/display_fixture.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/video_fixture.h"
#include "interface/GameFrame.h"
#include "game/GameLoop.h"
#include "game/InitGame.h"
#include "interface/HudFrame.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "plat/backend.h"
#include "world/ActiveOverlayList.h"
#include "world/OutdoorCamera.h"

namespace {

using archive_test::Bytes;
using archive_test::icons_lod;
using archive_test::put16;
using archive_test::put32;

// An 8 x 8 texture of one index; colour i is (i, 255 - i, 3 * i).
Bytes texture_entry(const std::string& name, uint8_t index) {
  constexpr int w = 8, h = 8;
  Bytes e(48, 0);
  std::memcpy(e.data(), name.data(), std::min<size_t>(name.size(), 15));
  put32(e, 16, w * h);
  put32(e, 20, w * h);
  put16(e, 24, w);
  put16(e, 26, h);
  e.insert(e.end(), size_t(w * h), index);
  for (int i = 0; i < 256; ++i) {
    e.push_back(uint8_t(i));
    e.push_back(uint8_t(255 - i));
    e.push_back(uint8_t(3 * i));
  }
  return e;
}

uint16_t colour(int i) { return rgb_to_pixel16(uint8_t(i), uint8_t(255 - i), uint8_t(3 * i)); }

// The icon frame table's image: animations of `frames` pictures named texture + 'a', 'b'...,
// each of `duration` units (8 ticks).
struct Animation {
  std::string name, texture;
  int frames;
  int duration = 1;
};
Bytes icon_table(const std::vector<Animation>& animations) {
  Bytes b(4, 0);
  int count = 0;
  for (const Animation& a : animations)
    for (int f = 0; f < a.frames; ++f) {
      Bytes r(32, 0);
      std::memcpy(r.data(), a.name.data(), a.name.size());
      const std::string t = a.texture + char('a' + f);
      std::memcpy(r.data() + 12, t.data(), t.size());
      put16(r, 24, a.duration);
      put16(r, 26, a.frames * a.duration);
      put16(r, 28, (f == 0 ? 0x4 : 0) | (f + 1 < a.frames ? 0x1 : 0));
      b.insert(b.end(), r.begin(), r.end());
      ++count;
    }
  put32(b, 0, count);
  return b;
}

class GameFrameTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::vector<std::pair<std::string, Bytes>> entries = {{"pending", texture_entry("pending", 1)}};
    // Party-buff icons: icon n of index 20 + n (inside the cycled range 0-63).
    for (int n = 1; n <= 14; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "isn-%02d", n);
      entries.push_back({name, texture_entry(name, uint8_t(20 + n))});
    }
    // Animation pictures: the torch 100 + frame, the eye 110 + frame, the others 120 on.
    std::vector<Animation> animations = {{"none", "none", 1},   {"torchA", "torchA", 3}, {"wizeyeA", "wizeyeA", 2, 2},
                                         {"spell21", "sp21", 2}, {"spell27", "sp27", 2}};
    for (const char* t : {"turn0", "turn1", "turn2", "turn3", "turn4", "turnstop", "turnhour", "turnstart"})
      animations.push_back({t, t, 1});
    int next = 120;
    for (const Animation& a : animations)
      for (int f = 0; f < a.frames; ++f) {
        const std::string name = a.texture + char('a' + f);
        const int index = a.name == "torchA" ? 100 + f : a.name == "wizeyeA" ? 110 + f : next++;
        entries.push_back({name, texture_entry(name, uint8_t(index))});
        picture_index[name] = index;
      }
    // The skin's four character-buff pictures (skin 1's names), all of one index, and its frame
    // pictures, black (nothing of them shows).
    for (const char* name : {"isg-01-a", "isg-02-a", "isg-03-a", "isg-04-a"})
      entries.push_back({name, texture_entry(name, 200)});
    for (int which = 0; which <= SKIN_STATUS_BACKGROUND; ++which) {
      const char* name = skin_picture_name(1, SkinPicture(which));
      entries.push_back({name, datagen::make_plain_entry(name, datagen::make_pcx(datagen::Image(4, 4)))});
    }
    FILE* f = std::fopen("icons.lod", "wb");
    ASSERT_NE(f, nullptr);
    const Bytes lod = icons_lod(entries);
    std::fwrite(lod.data(), 1, lod.size(), f);
    std::fclose(f);
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    icons_archive.set_pixel_format(5, 6, 5);
    const Bytes table = icon_table(animations);
    ASSERT_TRUE(icon_frame_table.fromFile(table.data(), table.size()));
    for (const Animation& a : animations) icon_frame_table.loadIconTextures(icon_frame_table.findIcon(a.name.c_str()));
    for (InterfaceAnimation& a : interface_animations) a.frame = icon_frame_table.findIcon(a.name);
    load_buff_icons();

    screen.use_d3d = 0;
    ASSERT_TRUE(screen.InitWindowed(make_window()));
    reset_frame_state();
  }
  void TearDown() override {
    reset_frame_state();
    ui_state = UI_TITLE;
    for (InterfaceAnimation& a : interface_animations) a.frame = 0;
    std::fill(std::begin(buff_icon_slots), std::end(buff_icon_slots), -1);
    buff_animation_spell21 = buff_animation_spell27 = 0;
    icon_frame_table.release();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    screen.ReleaseDevices();
    screen.windowed = 1;
    DisplayTest::TearDown();
  }

  static void reset_frame_state() {
    game_frame_trace = nullptr;
    mouse = nullptr;
    video_player.close();
    party.init_static();
    party.eye_level = 160;  // as start-up writes it from the ini file
    active_player = 0;
    active_overlays.clear();
    last_drawn_view = {};
    render_view_once = false;
    view_flags = 0;
    redraw_all = false;
    map_kind = MAP_KIND_NONE;
    ui_state = UI_GAME;
    outdoor_camera = OutdoorCamera{};
    game_timer = CTimer{};
    action_timer = CTimer{};
  }

  // A frame drawn over an emptied screen (the game's frames cover the whole screen; these do not).
  static void fresh_frame() {
    screen.Begin2D();
    screen.FillRect(0, 0, 640, 480, 0);
    screen.End2D();
    draw_game_frame();
  }

  static uint16_t at(const plat::Frame& f, int x, int y) { return f.pixels[size_t(y) * 640 + size_t(x)]; }

  // Every frame step in order, and when the held item is drawn, whether the mouse was told to
  // take the cursor's position anew (a full redraw tells it; the previous frame's mark is cleared
  // here so that only this frame's telling shows).
  void record_everything() {
    log_.clear();
    trace_log = &log_;
    mouse = &test_mouse_;
    test_mouse_.initialised = true;
    test_mouse_.system_cursor = true;  // no pointer to read
    test_mouse_.set_stale(false);
    game_frame_trace = [this](const char* step) {
      trace_log->push_back(step);
      if (std::string(step) == "held item" && mouse && mouse->stale) trace_log->push_back("> cursor to refresh");
    };
  }

  std::vector<std::string> run_traced_frame() {
    record_everything();
    draw_game_frame();
    return log_;
  }

  std::vector<std::string> log_;
  std::vector<std::string>* trace_log = nullptr;
  std::map<std::string, int> picture_index;
  CLockSet locks_;
  CMouse test_mouse_{locks_};
};

TEST_F(GameFrameTest, StepsRunInTheirOrder) {
  struct Case {
    const char* what;
    int kind;
    bool redraw, movie, covered, force;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> tail_without_movie = {
      "spell portrait overlays", "turn indicator", "torch and wizard eye", "windows",
      "expressions"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"outdoor, full redraw", MAP_KIND_OUTDOOR, true, false, false, false,
       join(join({"highlight", "camera", "begin 3d", "restore held item", "outdoor scene redraw",
                  "particles", "snowfall", "puffs", "end 3d", "begin 2d",
                  "status text", "hud frame", "status bar", "minimap",
                  "buff icons", "hired portraits", "party portraits",
                  "party bars", "active character"},
                 tail_without_movie),
            {"redraw cursor", "held item", "> cursor to refresh", "cursor", "end 2d", "present"})},
      {"indoor, nothing to redraw", MAP_KIND_INDOOR, false, false, false, false,
       join(join({"highlight", "camera", "begin 3d", "restore held item", "indoor scene",
                  "particles", "puffs", "end 3d", "begin 2d",
                  "status text", "hud blinkers", "minimap", "buff icons",
                  "party portraits", "party bars", "active character"},
                 tail_without_movie),
            {"held item", "cursor", "end 2d", "present"})},
      {"a covering screen keeps the scene", MAP_KIND_OUTDOOR, false, false, true, false,
       {"highlight", "camera", "begin 3d", "restore held item", "end 3d", "begin 2d",
        "status text", "hud blinkers", "minimap", "buff icons",
        "party portraits", "party bars", "active character",
        "spell portrait overlays", "turn indicator", "torch and wizard eye", "windows",
        "expressions", "held item",
        "cursor", "end 2d", "present"}},
      {"the force-scene flag draws it once", MAP_KIND_OUTDOOR, false, false, true, true,
       {"highlight", "camera", "begin 3d", "restore held item", "outdoor scene redraw",
        "particles", "snowfall", "puffs", "end 3d", "begin 2d",
        "status text", "hud blinkers", "minimap", "buff icons",
        "party portraits", "party bars", "active character",
        "spell portrait overlays", "turn indicator", "torch and wizard eye", "windows",
        "expressions", "held item",
        "cursor", "end 2d", "present"}},
      {"a Smacker movie: no minimap, overlays or animations", MAP_KIND_OUTDOOR, false, true, false, false,
       {"highlight", "camera", "begin 3d", "restore held item", "end 3d", "begin 2d",
        "status text", "hud blinkers", "buff icons", "party portraits",
        "party bars", "active character", "windows", "expressions",
        "held item", "cursor", "end 2d", "present"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_frame_state();
    map_kind = c.kind;
    redraw_all = c.redraw;
    render_view_once = c.force;
    ui_state = c.covered ? UI_GAME_MENU : UI_GAME;
    if (c.movie) video_test::open_null_movie();
    EXPECT_EQ(run_traced_frame(), c.expected);
    EXPECT_EQ(view_flags & 2u, 0u);  // cleared at the end of every frame
    EXPECT_FALSE(redraw_all);
    EXPECT_EQ(render_view_once, c.force && !c.redraw);  // only a full redraw clears it
  }
}

// With Direct3D: the water frame, the decals and the lightmaps' second pass inside the 3D phase,
// the held item's background in the 2D phase, and the view's colour key on a full redraw.
TEST_F(GameFrameTest, HardwarePathSteps) {
  screen.ReleaseDevices();
  install_machine(display_test::machine_with({true, true, true, true}));
  screen.use_d3d = 1;
  viewport.set_rect(8, 8, 468, 351);
  ASSERT_TRUE(screen.InitWindowed(make_window()));
  ASSERT_NE(screen.D3Drend, nullptr);
  map_kind = MAP_KIND_OUTDOOR;
  redraw_all = true;
  render_view_once = true;
  action_timer.total = 15 << 2;  // (15 / 31) x 6 rounds to 3
  const std::vector<std::string> expected = {
      "highlight", "camera", "begin 3d", "outdoor scene redraw", "particles",
      "snowfall", "puffs", "decals", "lightmap pass 2", "end 3d",
      "begin 2d", "restore held item", "status text", "hud frame",
      "status bar", "minimap", "view key fill", "buff icons",
      "hired portraits", "party portraits", "party bars",
      "active character", "spell portrait overlays", "turn indicator", "torch and wizard eye", "windows", "expressions",
      "redraw cursor", "held item", "> cursor to refresh", "cursor", "end 2d",
      "present"};
  EXPECT_EQ(run_traced_frame(), expected);
  EXPECT_EQ(screen.water_frame, 3);
  EXPECT_FALSE(render_view_once);
  action_timer.total = 0;
  screen.ReleaseDevices();
  screen.use_d3d = 0;
}

TEST_F(GameFrameTest, CameraAtThePartysEyesAndTheViewChangedBit) {
  map_kind = MAP_KIND_OUTDOOR;
  party.x = 1000;
  party.y = 2000;
  party.z = 50;
  party.yaw = 512;  // facing +y
  party.pitch = 20;
  party.eye_level = 160;
  std::vector<bool> redraws;
  game_frame_trace = [&](const char* step) {
    if (std::string(step).rfind("outdoor scene", 0) == 0) redraws.push_back(std::string(step) == "outdoor scene redraw");
  };
  draw_game_frame();
  EXPECT_EQ(outdoor_camera.x, 1000);
  EXPECT_EQ(outdoor_camera.y, 2000);
  EXPECT_EQ(outdoor_camera.z, 210);
  EXPECT_EQ(outdoor_camera.yaw, 512);
  EXPECT_EQ(outdoor_camera.pitch, 20);
  // Standing still redraws no software outdoor scene after the first frame.
  draw_game_frame();
  party.yaw = 520;
  draw_game_frame();
  draw_game_frame();
  EXPECT_EQ(redraws, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(last_drawn_view.yaw, 520);
  EXPECT_EQ(last_drawn_view.eye_level, 160);
  // The party record's eye level follows at once.
  party.eye_level = 170;
  draw_game_frame();
  EXPECT_EQ(outdoor_camera.z, 50 + 170);
}

TEST_F(GameFrameTest, PartyAndCharacterBuffIconsSitInTheirPlaces) {
  party.effects[5].expiry = 100;   // icon 1 at (477, 247)
  party.effects[2].expiry = 1;     // icon 14 at (612, 279)
  party.effects[17].expiry = 0;    // icon 4 at (542, 247): expiry 0 shows nothing
  party.effects[12].expiry = -5;   // icon 5: not positive
  player_slots[2]->effects[11].expiry = 7;  // character 2, row 410
  player_slots[4]->effects[10].expiry = 7;  // character 4, row 444
  load_interface_skin(1, false);  // the panel pictures "isg-01-a" to "isg-04-a"
  fresh_frame();
  release_interface_resources();
  const plat::Frame f = last_frame();
  // The cycled icons show colours of the cycled range, never black.
  EXPECT_NE(at(f, 477, 247), 0);
  EXPECT_NE(at(f, 484, 254), 0);
  EXPECT_EQ(at(f, 485, 247), 0);
  EXPECT_NE(at(f, 612, 279), 0);
  EXPECT_EQ(at(f, 542, 247), 0);
  EXPECT_EQ(at(f, 564, 247), 0);
  EXPECT_EQ(at(f, 149 + 72, 410), colour(200));
  EXPECT_EQ(at(f, 149 + 72 + 7, 417), colour(200));
  EXPECT_EQ(at(f, 379 + 72, 444), colour(200));
  EXPECT_EQ(at(f, 34 + 72, 410), 0);
  EXPECT_EQ(at(f, 149 + 72, 444), 0);
  // Nothing else lit but the skin's other pictures, which this archive lacks: they show the
  // placeholder's colour.
  int lit = 0;
  for (uint16_t p : f.pixels) lit += p != 0 && p != colour(1);
  EXPECT_EQ(lit, 4 * 64);
}

TEST_F(GameFrameTest, Spell21AndSpell27AnimationsOnlyInTheGameView) {
  party.effects[7].expiry = 10;
  party.effects[18].expiry = 10;
  fresh_frame();
  plat::Frame f = last_frame();
  EXPECT_EQ(at(f, 8, 8), colour(picture_index["sp21a"]));
  EXPECT_EQ(at(f, 396, 8), colour(picture_index["sp27a"]));
  ui_state = UI_GAME_MENU;
  fresh_frame();
  f = last_frame();
  EXPECT_EQ(at(f, 8, 8), 0);
  EXPECT_EQ(at(f, 396, 8), 0);
}

TEST_F(GameFrameTest, TurnBasedIndicatorPictures) {
  game_timer.pause_tick = 77;
  struct Case {
    int phase, timer, start_time, running;
    const char* picture;
    int time;
  };
  const Case cases[] = {
      {3, 0, 0, 0, "turnstop", 77},   {3, 25, 0, 0, "turnstop", 77}, {3, 26, 0, 0, "turn4", 77},
      {3, 130, 0, 0, "turn0", 77},    {3, 500, 0, 0, "turn0", 77},    {3, -40, 0, 0, "turnstop", 77},
      {1, 0, 12, 1, "turnstart", 12}, {1, 0, 12, 0, "turnhour", 12},  {2, 0, 0, 0, "turnstop", 77},
      {0, 0, 0, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.phase) + " " + std::to_string(c.timer));
    TurnBasedIndicator state{1, c.phase, c.timer, c.start_time, 100, c.running};
    int32_t time = 0;
    const char* picture = turn_indicator_picture(state, &time);
    if (!c.picture) {
      EXPECT_EQ(picture, nullptr);
      continue;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture, c.picture);
    EXPECT_EQ(time, c.time);
  }

  // Drawn at (394, 288) in the game view only, while turn-based mode is on; the start animation
  // advances by the frame delta and switches off at its end.
  // The state is the turn-based combat's (phase 3 counts the party's movement points down).
  CTurnBasedCombat& state = turn_based_combat;
  state = {};
  party.turn_based = 1;
  state.phase = 1;
  state.indicator_end = 10;
  state.indicator_running = 1;
  game_timer.frame_delta = 4;
  fresh_frame();
  EXPECT_EQ(at(last_frame(), 394, 288), colour(picture_index["turnstarta"]));
  EXPECT_EQ(at(last_frame(), 401, 295), colour(picture_index["turnstarta"]));
  EXPECT_EQ(state.indicator_time, 4);
  EXPECT_EQ(state.indicator_running, 1);
  fresh_frame();
  fresh_frame();
  EXPECT_EQ(state.indicator_time, 12);
  EXPECT_EQ(state.indicator_running, 0);
  fresh_frame();
  EXPECT_EQ(state.indicator_time, 12);
  EXPECT_EQ(at(last_frame(), 394, 288), colour(picture_index["turnhoura"]));
  state.phase = 3;
  state.move_points = 60;  // 5 - 2: "turn3"
  fresh_frame();
  EXPECT_EQ(at(last_frame(), 394, 288), colour(picture_index["turn3a"]));
  party.turn_based = 0;
  fresh_frame();
  EXPECT_EQ(at(last_frame(), 394, 288), 0);
  party.turn_based = 1;
  ui_state = UI_CONVERSATION;
  fresh_frame();
  EXPECT_EQ(at(last_frame(), 394, 288), 0);
  party.turn_based = 0;
  state = {};
}

TEST_F(GameFrameTest, TorchAndWizardEyeFramesForGivenTimes) {
  party.effects[16].expiry = 1;
  party.effects[19].expiry = 1;
  struct Case {
    uint64_t ms;     // the game timer's tick is ms x 128 / 1000
    int torch, eye;  // the torch: 3 frames of 1 unit (8 ticks); the eye: 2 frames of 2 units
  };
  // The unit e of a run of total T is (tick >> 3) mod T; a frame is shown while e is at most its
  // duration, then e drops by it (the icon frame table's rule).
  const Case cases[] = {
      {0, 0, 0}, {160, 1, 0}, {220, 0, 1}, {290, 0, 0}, {350, 1, 0}, {470, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    clock_.set_ms(c.ms);
    fresh_frame();
    const plat::Frame f = last_frame();
    EXPECT_EQ(at(f, 468, 0), colour(100 + c.torch));
    EXPECT_EQ(at(f, 475, 7), colour(100 + c.torch));
    EXPECT_EQ(at(f, 606, 0), colour(110 + c.eye));
  }
  // Shown in the listed states only; a state outside them (the house) shows neither.
  ui_state = UI_REST;
  fresh_frame();
  EXPECT_NE(at(last_frame(), 468, 0), 0);
  ui_state = UI_HOUSE;
  fresh_frame();
  EXPECT_EQ(at(last_frame(), 468, 0), 0);
  EXPECT_EQ(at(last_frame(), 606, 0), 0);
  // Without the buff nothing is drawn.
  ui_state = UI_GAME;
  party.effects[16].expiry = 0;
  fresh_frame();
  EXPECT_EQ(at(last_frame(), 468, 0), 0);
  EXPECT_NE(at(last_frame(), 606, 0), 0);
}

TEST_F(GameFrameTest, UiStatesThatRedrawTheCorner) {
  for (int s = 0; s < 40; ++s) {
    ui_state = s;
    const bool expected = s == 4 || s == 7 || s == 13 || s == 14 || s == 17 || s == 18 || s == 23;
    EXPECT_EQ(ui_state_redraws_frame(), expected) << s;
  }
}

TEST_F(GameFrameTest, StartedOverlaysAskForAFullRedraw) {
  record_everything();
  ASSERT_EQ(active_overlays.add(1, 0, 30, 0x10000, 0), 1);
  draw_game_frame();
  EXPECT_NE(std::find(log_.begin(), log_.end(), "hud frame"), log_.end());
  EXPECT_TRUE(redraw_all);  // and the next frame too
  EXPECT_EQ(active_overlays.changed, 0);
}


}  // namespace
