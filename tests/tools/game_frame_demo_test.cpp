// A game-view frame composed from the demo game folder and drawn on the headless software display:
// the interface frame with its counters and bars, the status line, the 14 party-buff icons, the
// "spell21" and "spell27" buff animations, the torch and wizard-eye animations, the turn-based
// indicator, the active character's frame and the minimap (no level: its black ground, the arrow,
// mask and compass), at a fixed time. The presented frame is hash-checked
// with the fonts replaced by one built in the test (the demo folder's fonts are rasterised from the
// DejaVu fonts by the FreeType of the build machine, which would change the hash). With
// ORV_GAME_FRAME_SHOT=FILE the frame is also written there as a PPM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "creatures/TurnBased.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/font.h"
#include "datagen/font_entries.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "engine/data/Font.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/display_fixture.h"
#include "engine/display/pixel_hash.h"
#include "engine/system/Timer.h"
#include "interface/GameFrame.h"
#include "game/GameLoop.h"
#include "game/InitGame.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/backend.h"
#include "support/test_fonts.h"
#include "world/ActiveOverlayList.h"
#include "world/OutdoorCamera.h"

namespace {

using engine_test::hash_pixels16;

class GameFrameDemoTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    datagen::write_game_folder(dir_ / "game");
    std::filesystem::current_path(dir_ / "game");
    screen.use_d3d = 0;
    ASSERT_TRUE(screen.InitWindowed(make_window()));
    ASSERT_TRUE(icons_archive.open_icons("data\\icons.lod"));
    ASSERT_TRUE(icon_frame_table.loadText("data\\ift.txt"));
    load_ui_fonts();
    // The interface's fonts, replaced by the test's own (with the demo folder's "FONTPAL").
    ASSERT_TRUE(test_font::install(dir_ / "game", test_fonts));
    create_game_interface();
    load_buff_icons();
    for (InterfaceAnimation& a : interface_animations) a.frame = icon_frame_table.findIcon(a.name);
    // What the combat state's start-up loads.
    for (const char* name : {"turn0", "turn1", "turn2", "turn3", "turn4", "turnstop", "turnhour", "turnstart"})
      icon_frame_table.loadIconTextures(icon_frame_table.findIcon(name));
  }
  void TearDown() override {
    turn_based_combat = {};
    overlay_descriptions.release();
    party.init_static();
    active_player = 0;
    active_overlays.clear();
    last_drawn_view = {};
    view_flags = 0;
    redraw_all = false;
    set_status_text("");
    hint_text[0] = 0;
    ui_state = UI_TITLE;
    for (InterfaceAnimation& a : interface_animations) a.frame = 0;
    std::fill(std::begin(buff_icon_slots), std::end(buff_icon_slots), -1);
    buff_animation_spell21 = buff_animation_spell27 = 0;
    release_interface_resources();
    reset_ui_windows();
    icon_frame_table.release();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    screen.ReleaseDevices();
    screen.windowed = 1;
    DisplayTest::TearDown();
  }

  LODTextureArchive test_fonts;
};

TEST_F(GameFrameDemoTest, ComposedFrameFromTheDemoData) {
  for (int i = 0; i < kPartyBuffIcons; ++i) EXPECT_GE(buff_icon_slots[i], 0) << i;
  EXPECT_GT(buff_animation_spell21, 0);
  EXPECT_GT(buff_animation_spell27, 0);
  for (const char* name : {"turn3", "turnstart", "torchA", "wizeyeA"}) EXPECT_GT(icon_frame_table.findIcon(name), 0) << name;

  party.init_static();
  for (int buff = 0; buff < 20; ++buff) party.effects[buff].expiry = 1000;
  party.effects[7].flags = 1;  // the "spell21" icon animates
  view_flags = 0x0080;         // and so does "spell27"
  active_player = 2;
  ui_state = UI_GAME;
  map_kind = MAP_KIND_NONE;
  redraw_all = true;
  set_status_text("Demo: the game view");
  party.turn_based = 1;  // the countdown's "turn3"
  turn_based_combat.phase = 3;
  turn_based_combat.move_points = 60;
  game_timer.pause_tick = 40;
  clock_.set_ms(1700);
  draw_game_frame();
  const plat::Frame frame = last_frame();
  ASSERT_EQ(frame.pixels.size(), size_t(640 * 480));
  if (const char* shot = std::getenv("ORV_GAME_FRAME_SHOT")) {
    EXPECT_TRUE(plat::write_ppm(shot, frame));
  }

  // Each drawn piece is where it belongs.
  auto lit = [&frame](int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += frame.pixels[size_t(j) * 640 + size_t(i)] != 0;
    return n;
  };
  for (const BuffIconPlace& p : kPartyBuffIconPlaces) EXPECT_EQ(lit(p.x, p.y, 18, 18), 18 * 18) << p.x << "," << p.y;
  EXPECT_GT(lit(8, 8, 24, 24), 100);      // "spell21"
  EXPECT_GT(lit(396, 8, 24, 24), 100);    // "spell27"
  EXPECT_GT(lit(468, 0, 24, 24), 20);     // the torch
  EXPECT_GT(lit(606, 0, 24, 24), 100);    // the wizard eye
  EXPECT_GT(lit(394, 288, 40, 40), 600);  // the turn-based indicator
  EXPECT_GT(lit(0, 352, 640, 20), 5000);  // the status line
  EXPECT_EQ(lit(100, 100, 200, 150), 0);  // no level: the view stays empty
  EXPECT_EQ(hash_pixels16(frame.pixels), 0xcb98a121f3733fdbull);
}

// Portrait overlays drawn with a demo sprite: only the slot's running overlays without a target,
// at most five, placed by their two spare values, the sprite's bottom centred there.
TEST_F(GameFrameDemoTest, PortraitOverlaysFromTheDemoSprites) {
  ASSERT_TRUE(bitmaps_archive.open_bitmaps("data\\bitmaps.lod"));
  ASSERT_TRUE(sprite_archive.open("data\\sprites.lod"));
  ASSERT_TRUE(sprite_frame_table.load("data\\sft.txt"));
  const int group = sprite_frame_table.find("torch");
  ASSERT_GE(group, 0);
  sprite_frame_table.load_group_sprites(group);
  // Overlay kinds: row 1 is kind 5, drawn with the torch, standing on its position (type 1).
  const uint16_t kinds[2][4] = {{1, 1, 0, 0}, {5, 1, uint16_t(group), 0}};
  std::vector<uint8_t> image(4 + sizeof kinds);
  image[0] = 2;
  std::memcpy(image.data() + 4, kinds, sizeof kinds);
  ASSERT_TRUE(overlay_descriptions.load_bin(image.data(), image.size()));

  struct Start {
    int code, target, x;
    bool drawn;
  };
  const Start starts[] = {
      {311, 0, 40, true},   {321, 0, 100, true},  {312, 0, 160, false},  // another slot's
      {311, 9, 220, false},  // sits on a thing of the world
      {331, 0, 280, true},  {341, 0, 340, true},  {351, 0, 400, true},
      {311, 0, 460, false},  // a sixth one
      {301, 0, 520, false},  // not a portrait code
  };
  for (const Start& s : starts) {
    ASSERT_EQ(active_overlays.add(5, 0, 100, 0x10000, 0), 1);
    ActiveOverlay& o = active_overlays.overlays[&s - starts];
    o.target_code = int16_t(s.code);
    o.target = int16_t(s.target);
    o.x = int16_t(s.x);
    o.y = 200;
  }
  EXPECT_EQ(active_overlays.overlays[0].remaining, 100);
  screen.Begin2D();
  screen.FillRect(0, 0, 640, 480, 0);
  draw_portrait_overlays(1);
  screen.End2D();
  screen.Present();
  const plat::Frame frame = last_frame();
  for (const Start& s : starts) {
    int n = 0;
    for (int y = 150; y <= 200; ++y)
      for (int x = s.x - 25; x < s.x + 25; ++x) n += frame.pixels[size_t(y) * 640 + size_t(x)] != 0;
    EXPECT_EQ(n > 0, s.drawn) << s.x;
  }
  int below = 0;
  for (int y = 201; y < 480; ++y)
    for (int x = 0; x < 640; ++x) below += frame.pixels[size_t(y) * 640 + size_t(x)] != 0;
  EXPECT_EQ(below, 0);  // the sprites stand on row 200
}

}  // namespace
