// The minimap and the automap drawn into a 5-6-5 frame, and the view state they share: the seen
// rule, the greys by height, the wizard eye's event lines, objects and actors, the triggered
// decorations, the zoom limits and the clamp, the automap's arrow at the edges and the outdoor
// reveal shading, the refused rectangle sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/outdoor_demo.h"
#include "datagen/texture.h"
#include "engine/engine_fixture.h"
#include "engine/system/Shell.h"
#include "interface/Minimap.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "party/CharacterEnums.h"
#include "party/DescriptionLists.h"
#include "party/NPCTable.h"
#include "ui_art_fixture.h"
#include "world/Automap.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

using ui_test::UiArtTest;

constexpr int kCx = 556, kCy = 74;  // the minimap's middle for (488, 16)-(625, 133)

class MinimapTest : public UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    // Two overview pictures of one colour each, 512 and 256 texels wide.
    ASSERT_NO_FATAL_FAILURE(open_interface_icons(
        {{"ovw512", ui_test::texture_entry("ovw512", 512, 512, 40)},
         {"ovw256", ui_test::texture_entry("ovw256", 256, 256, 40)},
         {"out01", datagen::make_texture_entry("out01", datagen::make_map_overview(datagen::make_demo_map()))}},
        "icons2.lod"));
    for (int d = 1; d <= 8; ++d) icons_archive.load_texture(("MAPDIR" + std::to_string(d)).c_str(), LODTextureArchive::kPalette16);
    ASSERT_EQ(indoor_level.allocate(), 1);
    map_kind = MAP_KIND_INDOOR;
    automap_view = CAutomapView{};
    automap_view.build_palette();
    outdoor_minimap_zoom = 512;
    actor_count = world_object_count = decoration_count = 0;
    std::memset(descriptions_, 0, sizeof descriptions_);
    descriptions_[2].flags = OBJECT_KIND_NO_PICKUP;
    object_descriptions.records = descriptions_;
    object_descriptions.count = 3;
    std::memset(outdoor_map.visited_bits, 0, sizeof outdoor_map.visited_bits);
    std::memset(outdoor_map.seen_bits, 0, sizeof outdoor_map.seen_bits);
    map_picture = -1;
  }

  void TearDown() override {
    object_descriptions.records = nullptr;
    object_descriptions.count = 0;
    actor_count = world_object_count = decoration_count = 0;
    hired_npc_names[0] = nullptr;
    indoor_level.release();
    map_picture = -1;
    map_kind = MAP_KIND_NONE;
    UiArtTest::TearDown();
  }

  uint16_t at(int x, int y) const { return frame[size_t(y) * 640 + size_t(x)]; }
  static uint16_t rgb(int r, int g, int b) { return rgb_to_pixel16(uint32_t(r), uint32_t(g), uint32_t(b)); }
  void clear_frame() { std::fill(frame.begin(), frame.end(), kUntouched); }

  // A level of facets 0-5: 0 invisible and drawn, 1 drawn, 2 and 3 not drawn, 4 drawn with a
  // click event (extra 1, event 7), 5 drawn with the click bit but no event.
  void make_facets() {
    CIndoorLevel& l = indoor_level;
    l.facet_count = 6;
    l.facet_extra_count = 2;
    const uint32_t attributes[6] = {FACET_INVISIBLE | FACET_DRAWN, FACET_DRAWN, 0, 0, FACET_CLICKABLE | FACET_DRAWN,
                                    FACET_CLICKABLE | FACET_DRAWN};
    for (int i = 0; i < 6; ++i) {
      l.facets[i].attributes = attributes[i];
      l.facets[i].extra = i == 4 ? 1 : 0;
    }
    l.facet_extras[1].event_id = 7;
  }

  // An outline record between two new vertices (world units).
  int add_line(int x1, int y1, int x2, int y2, int f1, int f2, int height, uint16_t flags = 0) {
    CIndoorLevel& l = indoor_level;
    const int v = l.vertex_count;
    l.vertices[v] = {int16_t(x1), int16_t(y1), 0};
    l.vertices[v + 1] = {int16_t(x2), int16_t(y2), 0};
    l.vertex_count += 2;
    const int i = l.map_outline->count++;
    l.map_outline->records[i] = {int16_t(v), int16_t(v + 1), int16_t(f1), int16_t(f2), int16_t(height), flags};
    return i;
  }
  // A horizontal line 20 pixels long on minimap row `row` at zoom 1024 (64 units a pixel).
  int add_row(int row, int f1, int f2, int height, uint16_t flags = 0) {
    const int y = (kCy - row) * 64;
    return add_line(-640, y, 640, y, f1, f2, height, flags);
  }

  void wizard_eye(int mastery) {
    party.effects[PARTY_BUFF_WIZARD_EYE].expiry = mastery ? 100000 : 0;
    party.effects[PARTY_BUFF_WIZARD_EYE].mastery = uint16_t(mastery);
  }

  void minimap(int32_t zoom = 1024, bool changed = true) { draw_minimap(488, 16, 625, 133, zoom, changed); }

  // The columns of the frame's changed pixels on a row, or -1.
  int first_changed_column(int y) const {
    for (int x = 0; x < 640; ++x)
      if (at(x, y) != kUntouched) return x;
    return -1;
  }

  int load_picture(const char* name) { return icons_archive.load_texture(name, LODTextureArchive::kPalette16); }

  ObjectDescription descriptions_[3];
};

// The seen rule and the greys: a line with an invisible facet is never drawn nor marked, a line
// neither seen nor drawn is skipped, a drawn facet marks it; height sets the grey.
TEST_F(MinimapTest, IndoorLinesFollowTheSeenRuleAndShadeByHeight) {
  make_facets();
  party.z = 0;
  struct Case {
    const char* what;
    int f1, f2;
    uint16_t flags;
    int height;
    bool drawn;
    int grey;
  } cases[] = {
      {"invisible facet, the other drawn", 1, 0, 0, 0, false, 0},
      {"invisible facet on a line seen before", 0, 2, 1, 0, false, 0},
      {"neither facet drawn, not seen", 2, 3, 0, 0, false, 0},
      {"a drawn facet marks it, at the party's height", 2, 1, 0, 0, true, 200},
      {"seen before, 800 above", 2, 3, 1, 800, true, 100},
      {"800 below", 2, 3, 1, -800, true, 100},
      {"400 above", 2, 3, 1, 400, true, 150},
      {"799 above", 2, 3, 1, 799, true, 101},
      {"far above", 2, 3, 1, 3000, true, 100},
  };
  const int n = int(std::size(cases));
  for (int i = 0; i < n; ++i) add_row(20 + 3 * i, cases[i].f1, cases[i].f2, cases[i].height, cases[i].flags);
  minimap();
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].what);
    const uint16_t pixel = at(kCx - 8, 20 + 3 * i);
    if (cases[i].drawn) {
      EXPECT_EQ(pixel, automap_view.greys[cases[i].grey]);
      EXPECT_EQ(automap_view.greys[cases[i].grey], rgb(cases[i].grey, cases[i].grey, cases[i].grey));
    } else {
      EXPECT_EQ(pixel, 15);  // the minimap's fill
    }
    const bool marked = cases[i].drawn || cases[i].flags;
    EXPECT_EQ((indoor_level.map_outline->records[i].flags & 1) != 0, marked);
    EXPECT_EQ(indoor_level.outline_seen_bit(i), cases[i].drawn && !cases[i].flags) << "the seen bit set by this draw";
  }
  // Nothing outside the rectangle.
  EXPECT_EQ(at(487, 50), kUntouched);
  EXPECT_EQ(at(625, 50), kUntouched);
  EXPECT_EQ(at(550, 133), kUntouched);
}

// Wizard eye 3: the first 49 lines with events are held back and drawn blue after all the
// others (over a grey line crossing them); the 50th is grey like any line. Level 2 (a level-4
// buff with an NPC of profession 38) shows no event lines.
TEST_F(MinimapTest, WizardEyeThreeDrawsFortyNineEventLinesBlueAfterTheRest) {
  make_facets();
  for (int k = 0; k < 50; ++k) add_row(17 + 2 * k, 4, 3, 0);
  add_line(8 * 64, 64 * 60, 8 * 64, -64 * 60, 1, 1, 0);  // a vertical grey line at column 564
  add_row(120, 5, 1, 0);  // the click bit without an event: grey
  const uint16_t blue = rgb(0, 0, 255), grey = automap_view.greys[200];
  wizard_eye(3);
  minimap();
  EXPECT_EQ(minimap_event_lines.count, 49);
  EXPECT_EQ(minimap_event_lines.records[48], 48);
  for (int k = 0; k < 49; ++k) {
    EXPECT_EQ(at(kCx - 8, 17 + 2 * k), blue) << k;
    EXPECT_EQ(at(kCx + 8, 17 + 2 * k), blue) << k << " over the crossing line";
  }
  EXPECT_EQ(at(kCx - 8, 17 + 2 * 49), grey);
  EXPECT_EQ(at(kCx + 8, 18), grey);
  EXPECT_EQ(at(kCx - 8, 120), grey);

  hired_npc_names[0] = "Вера";
  party.hired_npcs[0].profession = 38;
  ASSERT_TRUE(party_has_npc_profession(38));
  wizard_eye(4);
  EXPECT_EQ(wizard_eye_level(), 2);
  clear_frame();
  minimap();
  EXPECT_EQ(minimap_event_lines.count, 0);
  EXPECT_EQ(at(kCx - 8, 17), grey);
}

// What the wizard eye shows by level and zoom: objects from level 2 (blue, or one red pixel for
// one that cannot be picked up), actors from level 1 (green aware, red hostile near, yellow
// dead; unaware, removed and hidden ones not at all).
TEST_F(MinimapTest, WizardEyeShowsActorsFromLevelOneAndObjectsFromLevelTwo) {
  auto object = [](int i, int row, int x, int y) {
    world_objects[i] = WorldObject{};
    world_objects[i].kind = 100;
    world_objects[i].description_index = int16_t(row);
    world_objects[i].x = x, world_objects[i].y = y;
  };
  object(0, 1, 640, 0);     // blue at (566, 74)
  object(1, 2, 0, 1280);    // red pixel at (556, 54)
  object(2, 0, -640, 640);  // a free row: never
  world_object_count = 3;
  auto actor = [](int i, int x, int y, int16_t state, uint32_t flags) {
    actors[i] = Actor{};
    actors[i].x = int16_t(x), actors[i].y = int16_t(y);
    actors[i].ai_state = state;
    actors[i].flags = flags;
  };
  actor(0, -640, 0, ACTOR_STANDING, ACTOR_AWARE);                      // green at (546, 74)
  actor(1, -1280, -1280, ACTOR_STANDING, ACTOR_AWARE | ACTOR_HOSTILE_NEAR);  // red at (536, 94)
  actor(2, 1280, -1280, ACTOR_DEAD, 0);                                // yellow at (576, 94)
  actor(3, 1280, 1280, ACTOR_STANDING, 0);                             // unaware: never
  actor(4, 1920, 0, ACTOR_REMOVED, ACTOR_AWARE);                       // never
  actor(5, -1920, 0, ACTOR_DISABLED, ACTOR_AWARE);                     // never
  actor_count = 6;
  const uint16_t blue = rgb(0, 0, 255), red = rgb(255, 0, 0), green = rgb(0, 255, 0), yellow = rgb(255, 255, 0);
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    clear_frame();
    wizard_eye(level);
    minimap();
    EXPECT_EQ(at(566, 74), level >= 2 ? blue : 15);
    EXPECT_EQ(at(566, 72), level >= 2 ? blue : 15) << "zoom 1024: the middle column reaches two rows up";
    EXPECT_EQ(at(556, 54), level >= 2 ? red : 15);
    EXPECT_EQ(at(556, 53), 15) << "one pixel";
    EXPECT_EQ(at(546, 74), level >= 1 ? green : 15);
    EXPECT_EQ(at(545, 73), level >= 1 ? green : 15) << "zoom 1024: a 2 x 2 square";
    EXPECT_EQ(at(536, 94), level >= 1 ? red : 15);
    EXPECT_EQ(at(576, 94), level >= 1 ? yellow : 15);
    EXPECT_EQ(at(576, 54), 15);
    EXPECT_EQ(at(586, 74), 15);
    EXPECT_EQ(at(526, 74), 15);
    EXPECT_EQ(at(547, 64), 15);
  }
  // Zoom 512: objects a 2 x 2 square (object 0 at (561, 74)); zoom 2048: actors five columns.
  clear_frame();
  minimap(512);
  EXPECT_EQ(at(561, 74), blue);
  EXPECT_EQ(at(560, 73), blue);
  EXPECT_EQ(at(562, 74), 15);
  clear_frame();
  minimap(2048);
  EXPECT_EQ(at(536, 76), green);  // actor 0 at (536, 74): the middle columns reach two rows down
  EXPECT_EQ(at(534, 76), 15);
}

// Decorations whose event has run show on both maps without the wizard eye: one white pixel up
// to zoom 512, a 3 x 3 square above.
TEST_F(MinimapTest, TriggeredDecorationsShowWithoutTheWizardEye) {
  decorations[0] = Decoration{};
  decorations[0].x = 1280, decorations[0].y = 640;
  decorations[0].flags = DECORATION_FLAG_TRIGGERED;
  decorations[1] = Decoration{};
  decorations[1].x = -1280, decorations[1].y = 640;
  decoration_count = 2;
  const uint16_t white = rgb(255, 255, 255);
  minimap(1024);
  EXPECT_EQ(at(576, 64), white);
  EXPECT_EQ(at(575, 63), white);
  EXPECT_EQ(at(577, 65), white);
  EXPECT_EQ(at(578, 64), 15);
  EXPECT_EQ(at(536, 64), 15) << "not triggered";
  clear_frame();
  minimap(512);
  EXPECT_EQ(at(566, 69), white);
  EXPECT_EQ(at(565, 69), 15);
  EXPECT_EQ(at(566, 68), 15);
  // The automap too (indoors zoom 384 draws at 350, centred on the level's middle (0, 0)).
  clear_frame();
  draw_automap(97, 49, 361, 313);
  EXPECT_EQ(at(229 + (1280 * 350 >> 16), 181 - (640 * 350 >> 16)), white);
}

TEST_F(MinimapTest, ZoomLimitsAndTheClampOfTheCentre) {
  struct Limit {
    int kind;
    int32_t from;
    bool in;
    int32_t to;
  } limits[] = {
      {MAP_KIND_INDOOR, 384, false, 384},   {MAP_KIND_OUTDOOR, 384, false, 384},
      {MAP_KIND_INDOOR, 768, false, 384},   {MAP_KIND_OUTDOOR, 768, true, 1536},
      {MAP_KIND_OUTDOOR, 1536, true, 1536}, {MAP_KIND_INDOOR, 1536, true, 3072},
      {MAP_KIND_INDOOR, 3072, true, 3072},  {MAP_KIND_INDOOR, 3072, false, 1536},
  };
  party.x = 100, party.y = -200;
  for (const Limit& c : limits) {
    map_kind = c.kind;
    automap_view.automap_zoom = c.from;
    if (c.in) automap_view.zoom_in();
    else automap_view.zoom_out();
    EXPECT_EQ(automap_view.automap_zoom, c.to) << c.kind << " " << c.from << (c.in ? " in" : " out");
  }
  // The centre goes no further than m units from the level's middle on either axis.
  automap_view.map_centre_x = 1000, automap_view.map_centre_y = -1000;
  for (const auto& [zoom, m] : {std::pair{384, 0}, {768, 11264}, {1536, 19968}, {3072, 22528}}) {
    automap_view.automap_zoom = zoom;
    automap_view.automap_centre_x = automap_view.automap_centre_y = 100000;
    automap_view.clamp();
    EXPECT_EQ(automap_view.automap_centre_x, 1000 + m) << zoom;
    EXPECT_EQ(automap_view.automap_centre_y, -1000 + m) << zoom;
    automap_view.automap_centre_x = automap_view.automap_centre_y = -100000;
    automap_view.clamp();
    EXPECT_EQ(automap_view.automap_centre_x, 1000 - m) << zoom;
    EXPECT_EQ(automap_view.automap_centre_y, -1000 - m) << zoom;
  }
  // Panning moves 512 units (north up) inside the limits.
  automap_view.automap_zoom = 3072;
  automap_view.automap_centre_x = 1000, automap_view.automap_centre_y = -1000;
  automap_view.pan_north();
  automap_view.pan_east();
  automap_view.pan_east();
  EXPECT_EQ(automap_view.automap_centre_x, 2024);
  EXPECT_EQ(automap_view.automap_centre_y, -488);
  automap_view.pan_south();
  automap_view.pan_west();
  EXPECT_EQ(automap_view.automap_centre_x, 1512);
  EXPECT_EQ(automap_view.automap_centre_y, -1000);
}

// The level's load: indoors the middle of the outline's box, minimap zoom 1024; outdoors (0, 0)
// and the carried outdoor zoom; the automap at 384 both ways. The game screen's zoom buttons.
TEST_F(MinimapTest, LevelResetAndTheMinimapZoomButtons) {
  make_facets();
  add_line(-3000, 100, 5001, 900, 2, 3, 0);
  add_line(200, -7001, 300, 2000, 2, 3, 0);
  automap_view.automap_zoom = 1536;
  automap_view.minimap_zoom = 256;
  automap_view.reset_for_level();
  EXPECT_EQ(automap_view.map_centre_x, 1000);
  EXPECT_EQ(automap_view.map_centre_y, -2500);  // (-7001 + 2000) / 2, towards zero
  EXPECT_EQ(automap_view.minimap_zoom, 1024);
  EXPECT_EQ(automap_view.automap_zoom, 384);
  EXPECT_EQ(automap_view.greys[128], rgb(128, 128, 128));

  press(ACTION_MINIMAP_ZOOM_IN);
  press(ACTION_MINIMAP_ZOOM_IN);
  EXPECT_EQ(automap_view.minimap_zoom, 4096);
  press(ACTION_MINIMAP_ZOOM_IN);
  EXPECT_EQ(automap_view.minimap_zoom, 4096);
  EXPECT_NE(party.flags & PARTY_FLAG_WORLD_CHANGED, 0u);
  for (int i = 0; i < 5; ++i) press(ACTION_MINIMAP_ZOOM_OUT);
  EXPECT_EQ(automap_view.minimap_zoom, 256);
  EXPECT_EQ(outdoor_minimap_zoom, 512) << "indoor zooms are not carried";

  map_kind = MAP_KIND_OUTDOOR;
  automap_view.reset_for_level();
  EXPECT_EQ(automap_view.map_centre_x, 0);
  EXPECT_EQ(automap_view.minimap_zoom, 512);
  press(ACTION_MINIMAP_ZOOM_OUT);
  EXPECT_EQ(automap_view.minimap_zoom, 512);
  view_flags = 0;
  for (int i = 0; i < 3; ++i) press(ACTION_MINIMAP_ZOOM_IN);
  EXPECT_EQ(automap_view.minimap_zoom, 2048);
  EXPECT_EQ(view_flags & 2u, 2u) << "the picture is resampled at the new zoom";
  EXPECT_EQ(outdoor_minimap_zoom, 2048);
  automap_view.minimap_zoom = 512;
  automap_view.reset_for_level();
  EXPECT_EQ(automap_view.minimap_zoom, 2048) << "the next outdoor map keeps it";

  ui_state = UI_BOOK;  // only in the game view
  press(ACTION_MINIMAP_ZOOM_OUT);
  EXPECT_EQ(automap_view.minimap_zoom, 2048);
}

TEST_F(MinimapTest, ArrowPictureByYaw) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "MAPDIR8"},    {127, "MAPDIR8"},  {128, "MAPDIR1"},  {384, "MAPDIR1"},  {385, "MAPDIR2"},
      {639, "MAPDIR2"},  {640, "MAPDIR3"},  {896, "MAPDIR3"},  {897, "MAPDIR4"},  {1151, "MAPDIR4"},
      {1152, "MAPDIR5"}, {1408, "MAPDIR5"}, {1409, "MAPDIR6"}, {1663, "MAPDIR6"}, {1664, "MAPDIR7"},
      {1920, "MAPDIR7"}, {1921, "MAPDIR8"}, {2047, "MAPDIR8"}, {2048 + 384, "MAPDIR1"}, {-1, "MAPDIR8"},
  };
  for (const auto& [yaw, name] : cases) EXPECT_STREQ(automap_arrow_name(yaw), name) << yaw;
}

// At zoom 384 the automap shows the level's middle whatever the centre says: panning changes
// nothing drawn.
TEST_F(MinimapTest, AutomapAtZoom384IgnoresPanning) {
  make_facets();
  add_line(-2000, -2000, 2000, 2000, 1, 2, 0);
  add_line(-2000, 2000, 2000, -2000, 1, 2, 0);
  automap_view.reset_for_level();
  automap_view.automap_centre_x = 5000;
  party.x = party.y = 3000;  // the arrow away from the middle
  draw_automap(97, 49, 361, 313);
  const std::vector<uint16_t> before = frame;
  EXPECT_EQ(at(229, 181), 0) << "the lines cross at the middle, in black";
  for (int i = 0; i < 3; ++i) automap_view.pan_east(), automap_view.pan_north();
  EXPECT_EQ(automap_view.automap_centre_x, 0);
  automap_view.automap_centre_x = 9000;  // even unclamped
  clear_frame();
  draw_automap(97, 49, 361, 313);
  EXPECT_EQ(frame, before);
  // At 768 the same centre moves the picture (indoors drawn at scale 680).
  automap_view.automap_zoom = 768;
  automap_view.automap_centre_x = 1000, automap_view.automap_centre_y = 0;
  clear_frame();
  draw_automap(97, 49, 361, 313);
  EXPECT_EQ(at(229 - (1000 * 680 >> 16), 181), 0);
}

// The party's arrow on the automap stays at an edge while it lies at most 3 pixels beyond it,
// and goes beyond that.
TEST_F(MinimapTest, AutomapArrowSticksToTheEdgeWithinThreePixels) {
  automap_view.automap_zoom = 3072;
  automap_view.automap_centre_x = automap_view.automap_centre_y = 0;
  party.yaw = 0;
  // A world x whose screen offset at 3072 is exactly `pixels` (the shift floors).
  auto world_for = [](int pixels) { return int32_t(std::ceil(pixels * 65536.0 / 3072)); };
  for (int beyond = 0; beyond <= 6; ++beyond) {
    SCOPED_TRACE(beyond);
    // Left edge: the arrow's left column at 97 - beyond (pointing east, its shaft fills its middle
    // row).
    party.x = world_for(97 - beyond - 229 + 3), party.y = 0;
    party.yaw = 0;
    clear_frame();
    draw_automap(97, 49, 361, 313);
    int left = 640;
    for (int y = 170; y < 192; ++y)
      if (first_changed_column(y) >= 0) left = std::min(left, first_changed_column(y));
    if (beyond <= 3) EXPECT_EQ(left, 97);
    else EXPECT_EQ(left, 640) << "hidden";
    // Bottom edge: the arrow's top row at 313 + beyond (pointing north, its shaft fills its
    // middle column).
    party.x = 0, party.y = world_for(-(313 + beyond - 181 + 3));
    party.yaw = 512;
    clear_frame();
    draw_automap(97, 49, 361, 313);
    int top = -1;
    for (int y = 0; y < 480 && top < 0; ++y)
      if (first_changed_column(y) >= 0) top = y;
    if (beyond == 0) EXPECT_EQ(top, 313);
    else if (beyond <= 3) EXPECT_EQ(top, 313) << "drawn at the edge";
    else EXPECT_EQ(top, -1);
  }
  // Drawn by its red channel alone.
  party.x = party.y = 0;
  clear_frame();
  draw_automap(97, 49, 361, 313);
  int lit = 0;
  for (int y = 178; y < 185; ++y)
    for (int x = 226; x < 233; ++x)
      if (at(x, y) != kUntouched) {
        ++lit;
        EXPECT_EQ(at(x, y) & 0x07FF, 0) << x << "," << y;
      }
  EXPECT_GT(lit, 5);
}

// Outdoors: visited cells show the picture, seen ones a grey checkerboard over it, the rest and
// everything outside the 88 x 88 grid black.
TEST_F(MinimapTest, AutomapRevealShadingOutdoors) {
  map_kind = MAP_KIND_OUTDOOR;
  map_picture = load_picture("ovw512");
  ASSERT_GE(map_picture, 0);
  const uint16_t picture = icons_archive.texture(map_picture).palette16[40];
  const uint16_t grey = rgb(12, 12, 12);
  ASSERT_NE(picture, 0);
  ASSERT_NE(picture, grey);
  automap_view.reset_for_level();
  party.x = 0, party.y = 0;
  // At 384 a cell of 4 texels is 3 or 4 pixels wide from texel 80 at the rectangle's left; pixels
  // from 264 lie past texel 431, outside the grid.
  std::memset(outdoor_map.visited_bits, 0xFF, sizeof outdoor_map.visited_bits);
  std::memset(outdoor_map.seen_bits, 0xFF, sizeof outdoor_map.seen_bits);
  draw_automap(0, 0, 383, 383);
  EXPECT_EQ(at(5, 5), picture);
  EXPECT_EQ(at(263, 100), picture);
  EXPECT_EQ(at(266, 100), 0) << "outside the grid";
  EXPECT_EQ(at(100, 266), 0);
  EXPECT_EQ(at(383, 383), 0);
  // Only seen: the checkerboard; neither: black.
  std::memset(outdoor_map.visited_bits, 0, sizeof outdoor_map.visited_bits);
  clear_frame();
  draw_automap(0, 0, 383, 383);
  EXPECT_EQ(at(10, 20), grey);
  EXPECT_EQ(at(11, 20), picture);
  EXPECT_EQ(at(11, 21), grey);
  std::memset(outdoor_map.seen_bits, 0, sizeof outdoor_map.seen_bits);
  outdoor_map.visited_bits[0] = 0x80;  // cell (0, 0): pixels 0-3 of rows 0-3
  clear_frame();
  draw_automap(0, 0, 383, 383);
  EXPECT_EQ(at(2, 2), picture);
  EXPECT_EQ(at(5, 2), 0);
  EXPECT_EQ(at(2, 5), 0);
  // A picture half as wide puts texels left of 80 (cells below 0) in view: black.
  map_picture = load_picture("ovw256");
  std::memset(outdoor_map.visited_bits, 0xFF, sizeof outdoor_map.visited_bits);
  clear_frame();
  draw_automap(97, 49, 361, 313);
  EXPECT_EQ(at(97, 181), 0);
  EXPECT_EQ(at(229, 181 + 20), picture);
}

// The demo map's overview on the automap with the land round the party revealed: visited cells
// show the picture, the seen ring its checkerboard, the rest black; the red arrow at the party.
// With ORV_AUTOMAP_SHOT=FILE the frame is written there as a PPM (to look at).
TEST_F(MinimapTest, AutomapOfTheDemoMapAroundTheParty) {
  map_kind = MAP_KIND_OUTDOOR;
  map_picture = load_picture("out01");
  ASSERT_GE(map_picture, 0);
  automap_view.reset_for_level();
  party.x = 4096, party.y = -2048, party.yaw = 512;
  outdoor_map.reveal_around(COutdoorMap::world_to_cell_x(party.x), COutdoorMap::world_to_cell_y(party.y), 0);
  automap_view.automap_zoom = 768;
  automap_view.automap_centre_x = party.x, automap_view.automap_centre_y = party.y;
  automap_view.clamp();
  draw_automap(97, 49, 361, 313);
  if (const char* shot = std::getenv("ORV_AUTOMAP_SHOT")) {
    std::FILE* f = std::fopen(shot, "wb");
    std::fprintf(f, "P6\n640 480\n255\n");
    for (uint16_t p : frame) {
      const unsigned char rgb[3] = {uint8_t((p >> 11) << 3), uint8_t(((p >> 5) & 63) << 2), uint8_t((p & 31) << 3)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
  int black = 0, grey = 0, lit = 0, red_only = 0;
  for (int y = 49; y <= 313; ++y)
    for (int x = 97; x <= 361; ++x) {
      const uint16_t p = at(x, y);
      if (p == 0) ++black;
      else if (p == rgb(12, 12, 12)) ++grey;
      else ++lit;
      if (p && (p & 0x07FF) == 0) ++red_only;
    }
  const int area = 265 * 265;
  EXPECT_GT(black, area / 3) << "most of the map unexplored";
  EXPECT_GT(grey, 200) << "the seen ring";
  EXPECT_GT(lit, 1000) << "the land visited";
  EXPECT_GE(red_only, 5) << "the arrow";
  EXPECT_EQ(at(96, 100), kUntouched);
  EXPECT_EQ(at(362, 100), kUntouched);
}

// Outdoors the minimap resamples the picture under the party only when the view changed; near
// the map's edge the samples stop at the picture's last texel.
TEST_F(MinimapTest, OutdoorMinimapResamplesOnlyWhenTheViewChanged) {
  map_kind = MAP_KIND_OUTDOOR;
  map_picture = load_picture("ovw512");
  LODTexture& t = icons_archive.texture(map_picture);
  const uint16_t old_colour = t.palette16[40], new_colour = t.palette16[41];
  party.x = party.y = 0;
  minimap(512, true);
  EXPECT_EQ(at(500, 100), old_colour);
  std::memset(t.pixels, 41, size_t(512) * 512);
  clear_frame();
  minimap(512, false);
  EXPECT_EQ(at(500, 100), old_colour) << "the cache, not the picture";
  minimap(512, true);
  EXPECT_EQ(at(500, 100), new_colour);
  // The texel under the party sits in the middle: one texel of a new colour at (256, 256).
  t.pixels[256 * 512 + 256] = 40;
  minimap(512, true);
  EXPECT_EQ(minimap_cache[58 * kMinimapWidth + 68], old_colour);  // under the arrow on the screen
  EXPECT_EQ(minimap_cache[58 * kMinimapWidth + 67], new_colour);
  EXPECT_EQ(minimap_cache[57 * kMinimapWidth + 68], new_colour);
  // At the north-east corner the columns and rows past the picture repeat its edge.
  party.x = 32000, party.y = 32000;
  t.pixels[511] = 40;  // the top-right texel
  minimap(512, true);
  EXPECT_EQ(at(624, 16), old_colour);
  EXPECT_EQ(at(620, 20), old_colour);
}

// Any other rectangle size draws nothing and writes a line to the error log.
TEST_F(MinimapTest, OtherSizesDrawNothingAndLogALine) {
  make_facets();
  add_row(30, 1, 1, 0);
  decorations[0] = Decoration{};
  decorations[0].flags = DECORATION_FLAG_TRIGGERED;
  decoration_count = 1;
  const std::vector<uint16_t> blank = frame;
  draw_minimap(488, 16, 626, 133, 1024, true);
  draw_minimap(488, 16, 625, 132, 1024, true);
  draw_automap(0, 0, 384, 100);
  draw_automap(0, 0, 100, 384);
  draw_automap(10, 10, 9, 100);
  EXPECT_EQ(frame, blank);
  EXPECT_EQ(indoor_level.map_outline->records[0].flags, 0) << "nothing marked either";
  const std::string log = engine_test::read_file("errorlog.txt");
  EXPECT_NE(log.find("Minimap: rectangle (488, 16)-(626, 133) not drawn"), std::string::npos) << log;
  EXPECT_NE(log.find("Automap: rectangle (0, 0)-(384, 100) not drawn"), std::string::npos) << log;
  // The largest automap draws.
  draw_automap(0, 0, 383, 383);
  EXPECT_NE(frame, blank);
}

// The skin's mask covers the rectangle's corners; the compass strip shows through its window
// (541-566) on row 136, the point faced in the window's middle.
TEST_F(MinimapTest, MaskAndCompassOfTheSkin) {
  load_interface_skin(1, false);
  ASSERT_NE(skin_texture(SKIN_COMPASS), nullptr);
  party.yaw = 512;  // north
  minimap();
  EXPECT_NE(at(489, 17), 15) << "the mask's corner";
  EXPECT_EQ(at(kCx + 20, kCy + 20), 15) << "inside the disc";
  for (int y = 136; y < 148; ++y) {
    EXPECT_EQ(at(540, y), kUntouched);
    EXPECT_EQ(at(567, y), kUntouched);
  }
  EXPECT_NE(at(541, 140), kUntouched);
  EXPECT_NE(at(566, 140), kUntouched);
  release_interface_resources();
}

}  // namespace
