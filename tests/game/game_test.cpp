// The game object: its parts and their order, a failing part, the shell hooks it fills, and the
// highlight pulse on a manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/PaletteManager.h"
#include "engine/display/GammaControl.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/input/Keyboard.h"
#include "engine/input/Mouse.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "game/Game.h"
#include "plat/clock.h"
#include "world/Core3D.h"
#include "world/FacetHighlight.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/ParticleSystem.h"
#include "world/Picking.h"
#include "world/StationaryLightStack.h"
#include "world/seffects.h"

namespace {

class GameTest : public engine_test::ShellTest {
 protected:
  void TearDown() override {
    CGame::part_created = nullptr;
    viewport.hardware_path = false;
    map_kind = MAP_KIND_NONE;
    map_is_out15 = false;
    screen.fog_colour = 0;
    game_timer = CTimer{};
    plat::set_clock(nullptr);
    ShellTest::TearDown();
  }
  plat::VirtualClock clock{0};
};

}  // namespace

TEST_F(GameTest, CreatesItsPartsInOrder) {
  std::vector<std::string> order;
  CGame::part_created = [&](const char* part) { order.push_back(part); };
  frame_counter = 0;
  {
    CGame g;
    EXPECT_EQ(order, (std::vector<std::string>{"lock set", "particle system", "mouse", "lightmap builder",
                                                "vis", "spell effects", "3D core", "show", "keyboard", "gamma control"}));
    EXPECT_NE(g.lock_set, nullptr);
    ASSERT_NE(g.gamma_control, nullptr);
    EXPECT_EQ(g.gamma_control->gamma, 1.0f);
    EXPECT_NE(g.mouse, nullptr);
    EXPECT_NE(g.core3d, nullptr);
    ASSERT_NE(g.vis, nullptr);
    EXPECT_EQ(vis, g.vis.get());
    EXPECT_EQ(g.vis->range, 512);
    ASSERT_NE(g.keyboard, nullptr);
    EXPECT_FALSE(g.keyboard->use_async);
    EXPECT_EQ(g.options, 0x0840u);
    EXPECT_EQ(g.flags, 0x24u);
    EXPECT_EQ(g.light_sources.count, 0);
    EXPECT_EQ(g.decal_sources.count, 0);
    EXPECT_EQ(light_sources, &g.light_sources);  // the outdoor frame pushes them
    EXPECT_FALSE(g.started);
    // The error reports reach its mouse and keyboard through the published pointers: a report box
    // leaves the cursor drawn (no poller: no input thread to stop), the fatal error stops it.
    EXPECT_EQ(mouse, g.mouse.get());
    EXPECT_EQ(keyboard_facade, g.keyboard.get());
    g.mouse->initialised = true;
    g.mouse->stale = true;
    CFatalException::report("Can't load file!", "Game", 1);
    EXPECT_TRUE(g.mouse->stale);
    EXPECT_EQ(engine_test::exit_code_of([] { fatal_error("Unable to open %s", "x"); }), 1);
    EXPECT_FALSE(g.mouse->stale);
    EXPECT_TRUE(g.update());
    EXPECT_TRUE(g.update());
    EXPECT_EQ(frame_counter, 2u);
  }
  EXPECT_EQ(mouse, nullptr);
  EXPECT_EQ(keyboard_facade, nullptr);
  EXPECT_EQ(light_sources, nullptr);
}

TEST_F(GameTest, AFailingPartThrowsItsTextAndLeavesNothingBehind) {
  std::vector<std::string> order;
  CGame::part_created = [&](const char* part) {
    order.push_back(part);
    if (std::string(part) == "3D core") throw "Could not make the part";
  };
  std::string thrown;
  try {
    CGame g;
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "Could not make the part");
  EXPECT_EQ(order, (std::vector<std::string>{"lock set", "particle system", "mouse", "lightmap builder",
                                              "vis", "spell effects", "3D core"}));
  // Nothing of the parts made stays published.
  EXPECT_EQ(particle_system, nullptr);
  EXPECT_EQ(lightmap_builder, nullptr);
  EXPECT_EQ(vis, nullptr);
  EXPECT_EQ(spell_effects, nullptr);
  EXPECT_EQ(screen.spell_screen_effects, nullptr);
  EXPECT_EQ(core3d, nullptr);
  EXPECT_EQ(mouse, nullptr);
  EXPECT_EQ(keyboard_facade, nullptr);
}

TEST_F(GameTest, HighlightPulse) {
  plat::set_clock(&clock);
  // Game-timer ticks are milliseconds x 128 / 1000: whole ticks at multiples of 125 ms / 16.
  auto at_ticks = [&](uint64_t ticks) { clock.set_us(ticks * 1000000 / 128); };
  for (bool hardware : {false, true}) {
    viewport.hardware_path = hardware;
    CGame g;
    at_ticks(1000);
    g.start();
    EXPECT_TRUE(g.started);
    struct {
      uint64_t ticks;  // since the start
      float value;     // the pulse before the software path's 0.5 + v / 2
    } rows[] = {
        {0, 0.0f},                  // the low point
        {64, 0.5f},
        {128, 1.0f},                // the top after one second
        {130, 1.0f},                // the phase turns: (130 - 2) / 128
        {130 + 64, 66.0f / 128},    // falling
        {130 + 130, 2.0f / 128},    // the next rise begins
        {130 + 130 + 126, 126.0f / 128},  // counted from the turn
    };
    for (const auto& row : rows) {
      at_ticks(1000 + row.ticks);
      g.update_pulse();
      float want = hardware ? row.value : 0.5f + 0.5f * row.value;
      EXPECT_FLOAT_EQ(facet_highlight.pulse, want) << row.ticks << (hardware ? " hardware" : " software");
    }
    // A clock behind the start restarts the pulse at its low point.
    at_ticks(900);
    g.update_pulse();
    EXPECT_FLOAT_EQ(facet_highlight.pulse, hardware ? 0.0f : 0.5f);
  }
}

TEST_F(GameTest, TheHardwarePathTakesTheOutdoorFogColour) {
  CGame g;
  map_kind = MAP_KIND_OUTDOOR;
  map_is_out15 = true;  // the special map's fixed fog colour 0xFF258F5C
  screen.fog_colour = 0x123456;
  g.update();  // software path: untouched
  EXPECT_EQ(screen.fog_colour, 0x123456u);
  viewport.hardware_path = true;
  g.update();
  EXPECT_EQ(screen.fog_colour, 0x258F5Cu);
  screen.fog_colour = 0x123456;
  map_kind = MAP_KIND_INDOOR;
  g.update();
  EXPECT_EQ(screen.fog_colour, 0x123456u);
}
