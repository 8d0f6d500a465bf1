// The outdoor time of day and light model: darkness and night by the clock, the sun's path, the
// daily fog roll by map statistics row, the hardware fog colour, fog factor and shade colour, a
// building facet's light level and the view test of a whole model.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "party/CharacterEnums.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorBillboards.h"
#include "world/OutdoorBuildings.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/world_fixture.h"

namespace {

int64_t at(int hour, int minute) { return int64_t{hour * 60 + minute} * 256; }

class OutdoorTimeTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    party = Party{};
    reset_light();
  }
  void TearDown() override {
    reset_light();
    party = Party{};
    map_stats.count = 0;
    for (MapInfo& m : map_stats.maps) m.file_name = nullptr;
    outdoor_map.name[0] = 0;
    WorldTest::TearDown();
  }
  static void reset_light() {
    is_night = false;
    map_is_out15 = false;
    party_red_flash = 0;
    fog_flags = 0;
    fog_start = fog_end = 0;
    outdoor_map.darkness = 0.0f;
    outdoor_map.sun_level = 0;
    outdoor_map.sun_minute = -1;
    outdoor_map.sun_direction[0] = outdoor_map.sun_direction[1] = 0;
    outdoor_map.sun_direction[2] = 0x10000;
    outdoor_map.location = LocationInfo{};
  }
};

TEST_F(OutdoorTimeTest, DarknessAndNightByTheClock) {
  struct Case {
    int hour, minute;
    float darkness;
    bool night;
  } cases[] = {{4, 59, 1.0f, true},  {5, 0, 1.0f, false},   {5, 30, 0.5f, false}, {5, 59, 1.0f / 60, false},
               {6, 0, 0.0f, false},  {19, 59, 0.0f, false}, {20, 0, 0.0f, false}, {20, 30, 0.5f, false},
               {20, 59, 59.0f / 60, false}, {21, 0, 1.0f, true}, {0, 0, 1.0f, true}, {23, 59, 1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    party.game_time = at(c.hour, c.minute) + 24 * 60 * 256 * 3;  // any day
    is_night = !c.night;
    EXPECT_FLOAT_EQ(darkness_for_hour(), c.darkness);
    EXPECT_EQ(is_night, c.night);
    outdoor_map.darkness = -1.0f;
    outdoor_map.update_daylight();
    EXPECT_FLOAT_EQ(outdoor_map.darkness, c.darkness);
  }
}

TEST_F(OutdoorTimeTest, TheSunRunsFromEastToWestBetweenFiveAndTwentyOne) {
  struct Case {
    int hour, minute;
    int32_t x, z, level;
  } cases[] = {{5, 0, 0x10000, 0, 20},   {13, 0, 0, 0x10000, 0},   {9, 0, 46341, 46341, 10},
               {5, 1, 65536, 201, 19},   {20, 59, -65535, 402, 19}, {17, 0, -46341, 46341, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    party.game_time = at(c.hour, c.minute);
    outdoor_map.update_sun();
    EXPECT_NEAR(outdoor_map.sun_direction[0], c.x, 2);
    EXPECT_EQ(outdoor_map.sun_direction[1], 0);
    EXPECT_NEAR(outdoor_map.sun_direction[2], c.z, 2);
    EXPECT_EQ(outdoor_map.sun_level, c.level);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(outdoor_map.sun_direction_negated[i], -outdoor_map.sun_direction[i]);
    EXPECT_EQ(outdoor_map.sun_minute, c.hour * 60 + c.minute);
  }
  EXPECT_EQ(outdoor_map.sun_direction[0], -46341);
  // From 21:00 to 4:59 the sun is kept as it was.
  for (int hour : {21, 23, 0, 4}) {
    party.game_time = at(hour, 30);
    outdoor_map.update_sun();
    EXPECT_EQ(outdoor_map.sun_direction[0], -46341);
    EXPECT_EQ(outdoor_map.sun_level, 10);
    EXPECT_EQ(outdoor_map.sun_minute, 17 * 60);
  }
}

// A facet's light level from its stored normal and the sun: 0 facing the sun, 31 facing away or
// edge-on, 64-bit products (a unit normal times a unit sun does not fit 32 bits).
TEST_F(OutdoorTimeTest, BuildingLightLevels) {
  struct Case {
    int32_t n[3];
    int32_t sun[3];
    int level;
  } cases[] = {{{0, 0, 0x10000}, {0, 0, 0x10000}, 0},        {{0, 0, -0x10000}, {0, 0, 0x10000}, 31},
               {{0x10000, 0, 0}, {0, 0, 0x10000}, 31},        {{-0x10000, 0, 0}, {0x10000, 0, 0}, 31},
               {{46341, 0, 46341}, {0, 0, 0x10000}, 9},       {{0x10000, 0, 0}, {0x10000, 0, 0}, 0},
               {{0, 46341, 46341}, {46341, 0, 46341}, 15}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) outdoor_map.sun_direction[i] = c.sun[i];
    EXPECT_EQ(building_light_level(c.n), c.level) << c.n[0] << "," << c.n[1] << "," << c.n[2];
  }
}

// The fog roll by map statistics row, over seeded runs of the runtime's generator.
TEST_F(OutdoorTimeTest, TheDailyFogRollByRow) {
  static char names[16][16];
  for (int row = 1; row <= 15; ++row) {
    std::snprintf(names[row], sizeof names[row], "m%02d.odm", row);
    map_stats.maps[row].file_name = names[row];
  }
  map_stats.count = 16;
  map_kind = MAP_KIND_OUTDOOR;
  struct Range {
    int32_t start, end;
    bool operator<(const Range& o) const { return start != o.start ? start < o.start : end < o.end; }
  };
  auto roll = [&](const char* name, int runs) {
    std::snprintf(outdoor_map.name, sizeof outdoor_map.name, "%s", name);
    std::map<Range, int> seen;
    int clear = 0;
    for (int i = 0; i < runs; ++i) {
      fog_flags = 1 | 0x100;
      fog_start = 123, fog_end = 456;
      roll_daily_fog();
      EXPECT_EQ(fog_flags & 0x100, 0x100);  // only bit 0 changes
      EXPECT_EQ(outdoor_map.location.fog_flags, fog_flags);
      EXPECT_EQ(outdoor_map.location.fog_start, fog_start);
      EXPECT_EQ(outdoor_map.location.fog_end, fog_end);
      if (fog_flags & 1)
        ++seen[{fog_start, fog_end}];
      else
        ++clear;
    }
    return std::pair{seen, clear};
  };
  plat::crt_srand(7);
  // Row 15 (0, 100, 0): always 0..4096.
  {
    auto [seen, clear] = roll("m15.odm", 200);
    EXPECT_EQ(clear, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.begin()->first.start, 0);
    EXPECT_EQ(seen.begin()->first.end, 4096);
  }
  // Row 9 (20, 30, 50): always fog, all three ranges.
  {
    auto [seen, clear] = roll("m09.odm", 400);
    EXPECT_EQ(clear, 0);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_GT((seen[{4096, 8192}]), 40);
    EXPECT_GT((seen[{0, 2048}]), 140);
  }
  // Row 6 (10, 5, 0): mostly clear, never the thin range.
  {
    auto [seen, clear] = roll("m06.odm", 400);
    EXPECT_GT(clear, 300);
    EXPECT_EQ((seen.count({0, 2048})), 0u);
    EXPECT_GT((seen[{4096, 8192}]), 20);
  }
  // Rows 7 and 8, and a map no row lists: the fog is kept.
  for (const char* name : {"m07.odm", "m08.odm", "other.odm"}) {
    auto [seen, clear] = roll(name, 20);
    EXPECT_EQ(clear, 0) << name;
    EXPECT_EQ((seen[{123, 456}]), 20) << name;
  }
  // "out15.odm": always the dense fog 50..5000.
  {
    auto [seen, clear] = roll("out15.odm", 20);
    EXPECT_EQ(clear, 0);
    EXPECT_EQ((seen[{50, 5000}]), 20);
  }
  // Indoors nothing is rolled.
  map_kind = MAP_KIND_INDOOR;
  std::snprintf(outdoor_map.name, sizeof outdoor_map.name, "%s", "m15.odm");
  fog_flags = 0, fog_start = fog_end = 7;
  roll_daily_fog();
  EXPECT_EQ(fog_flags, 0);
  EXPECT_EQ(fog_start, 7);
}

TEST_F(OutdoorTimeTest, FogColour) {
  map_kind = MAP_KIND_OUTDOOR;
  EXPECT_EQ(fog_color(), 0u);  // no fog
  fog_flags = 1;
  EXPECT_EQ(fog_color(), 0xFFC8C8C8u);  // day: grey 200
  outdoor_map.darkness = 0.5f;
  EXPECT_EQ(fog_color(), 0xFF737373u);  // dusk: 100 + 15.5
  is_night = true;
  outdoor_map.darkness = 1.0f;
  EXPECT_EQ(fog_color(), 0xFF1F1F1Fu);
  map_is_out15 = true;
  fog_flags = 0;
  EXPECT_EQ(fog_color(), 0xFF258F5Cu);
}

TEST_F(OutdoorTimeTest, FogFactorAndShadeColour) {
  map_kind = MAP_KIND_OUTDOOR;
  outdoor_render_settings.shade_distance = 4096;
  // No fog: opaque.
  EXPECT_EQ(fog_factor(3000.0f, false), 0xFF000000u);
  fog_flags = 1, fog_start = 1000, fog_end = 3000;
  struct FogCase {
    float distance;
    bool flat, night;
    uint32_t factor;
  } fog_cases[] = {{500, false, false, 255u << 24},        {1000, false, false, 255u << 24},
                   {2000, false, false, (255u - 108) << 24}, {2001, false, false, (255u - 108) << 24},
                   {2005, false, true, (255u - 108) << 24},  {2005, false, false, (255u - 109) << 24},
                   {3001, false, false, (255u - 216) << 24}, {0, false, false, (255u - 216) << 24},
                   {500, true, false, (255u - 248) << 24}};
  for (const FogCase& c : fog_cases) {
    is_night = c.night;
    EXPECT_EQ(fog_factor(c.distance, c.flat), c.factor) << c.distance << " " << c.flat << " " << c.night;
  }
  is_night = false;
  party_red_flash = 5;
  EXPECT_EQ(fog_factor(2000.0f, false), 0xFF000000u);
  EXPECT_EQ(shade_color(0, 0, 100.0f, false, -1), 0xFF0000u);
  party_red_flash = 0;
  fog_flags = 0;

  auto grey = [](uint32_t g) { return (g << 16) | (g << 8) | g; };
  // Day, full light: the level's own grey, never darker than the sun level allows.
  outdoor_map.sun_level = 20;
  EXPECT_EQ(shade_color(3, 0, 1000.0f, false, -1), grey(255 - 24));
  EXPECT_EQ(shade_color(3, 1, 1000.0f, false, -1), grey(255 - 16));
  EXPECT_EQ(shade_color(31, 0, 1000.0f, false, -1), grey(255 - 160));  // capped by the sun level
  EXPECT_EQ(shade_color(3, 0, 0.0f, false, -1), 0xF8F8F8u);          // distance 0
  // Dusk: darkness adds with distance; flat takes the darkness alone.
  outdoor_map.darkness = 0.5f;
  outdoor_map.sun_level = 27;
  EXPECT_EQ(shade_color(0, 0, 4096.0f, false, -1), grey(255 - 124));  // round(0.5 x 248)
  EXPECT_EQ(shade_color(0, 0, 4096.0f, true, -1), grey(255 - 108));
  // Night: the party's light.
  is_night = true;
  outdoor_map.darkness = 1.0f;
  EXPECT_EQ(night_light_radius(), 1024);
  EXPECT_EQ(shade_color(0, 0, 512.0f, false, -1), grey(255 - 108));
  EXPECT_EQ(shade_color(0, 0, 2000.0f, false, -1), grey(255 - 216));
  EXPECT_EQ(shade_color(0, 0, 100.0f, true, -1), grey(255 - 216));
  EXPECT_EQ(shade_color(0, 0, 0.0f, false, -1), grey(255 - 216));
  party.effects[PARTY_BUFF_TORCHLIGHT].expiry = 100;
  party.effects[PARTY_BUFF_TORCHLIGHT].power = 2;
  EXPECT_EQ(night_light_radius(), 2048);
  EXPECT_EQ(shade_color(0, 0, 1024.0f, false, -1), grey(255 - 108));
  // The special map: no night, tinted.
  map_is_out15 = true;
  outdoor_map.darkness = 0.0f;
  outdoor_map.sun_level = 20;
  EXPECT_EQ(shade_color(0, 0, 1000.0f, false, -1), (16u << 16) | (194u << 8) | 153u);
  // Indoors: the light level's grey.
  map_kind = MAP_KIND_INDOOR;
  EXPECT_EQ(shade_color(30, 0, 1000.0f, false, -1), grey(8));
}

// What the display's hardware draws get of the light model: a vertex's shade colour (bias 0) and
// fog factor, and the 3D phase's fog only on an outdoor map.
TEST_F(OutdoorTimeTest, TheDisplayTakesTheLightModelsColoursAndFog) {
  map_kind = MAP_KIND_OUTDOOR;
  outdoor_render_settings.shade_distance = 4096;
  outdoor_map.darkness = 0.5f;
  outdoor_map.sun_level = 27;
  fog_flags = 1, fog_start = 1000, fog_end = 3000;
  struct Case {
    int level;
    float distance;
    bool flat;
  } cases[] = {{0, 4096.0f, false}, {0, 4096.0f, true}, {12, 2000.0f, false}, {31, 0.0f, true}};
  for (const Case& c : cases) {
    const VertexLight light = vertex_light(c.level, c.distance, c.flat);
    EXPECT_EQ(light.shade, shade_color(c.level, 0, c.distance, c.flat, -1)) << c.level << " " << c.distance;
    EXPECT_EQ(light.fog, fog_factor(c.distance, c.flat)) << c.level << " " << c.distance;
  }
  EXPECT_EQ(vertex_light(12, 2000.0f, false).fog, (255u - 108) << 24);
  map_is_out15 = true;
  // The phase's fog: the fog colour outdoors (alpha 0 without fog), none elsewhere.
  EXPECT_EQ(fog_for_3d_phase(), std::optional<uint32_t>(0xFF258F5Cu));
  map_is_out15 = false;
  fog_flags = 0;
  EXPECT_EQ(fog_for_3d_phase(), std::optional<uint32_t>(0u));
  map_kind = MAP_KIND_INDOOR;
  EXPECT_EQ(fog_for_3d_phase(), std::nullopt);
  map_kind = MAP_KIND_NONE;
  EXPECT_EQ(fog_for_3d_phase(), std::nullopt);
}

// A model's sphere against the view wedge and the distance limit.
TEST_F(OutdoorTimeTest, ModelInView) {
  ODMModel model{};
  outdoor_map.models = &model;
  outdoor_map.model_count = 1;
  outdoor_renderer.view_distance = 12800;
  outdoor_renderer.field_of_view = 75;
  outdoor_camera.x = outdoor_camera.y = 0;
  outdoor_camera.yaw = 0;  // looking along +x
  outdoor_camera.pitch = 0;
  struct Case {
    int32_t x, y, radius;
    bool visible;
    int near;
  } cases[] = {
      {2000, 0, 100, true, 0},      // straight ahead
      {-2000, 0, 100, false, 0},    // straight behind
      {-900, 0, 100, true, 0},      // behind, but within radius + 512 of the wedge
      {-1100, 0, 100, false, 0},    // behind, beyond it
      {-200, 0, 100, true, 1},      // the camera inside radius + 256
      {6000, 6000, 100, false, 0},  // 45 degrees to the left: outside the 37.5-degree half
      {6000, 6000, 900, true, 0},   // ... unless its sphere reaches in
      {2000, -1500, 100, true, 0},  // 37 degrees to the right: inside
      {14848, 0, 100, true, 0},     // view distance + 2048
      {14849, 0, 100, false, 0},    // one more
      {16000, 0, 30000, false, 1},  // far, whatever the radius
  };
  for (const Case& c : cases) {
    model.centre_x = c.x, model.centre_y = c.y, model.radius = c.radius;
    int near = -1;
    EXPECT_EQ(is_model_in_view(0, &near), c.visible) << c.x << "," << c.y << " r " << c.radius;
    EXPECT_EQ(near, c.near) << c.x << "," << c.y;
  }
  EXPECT_FALSE(is_model_in_view(1, nullptr));
  EXPECT_FALSE(is_model_in_view(-1, nullptr));
  outdoor_map.models = nullptr;
  outdoor_map.model_count = 0;
}

}  // namespace
