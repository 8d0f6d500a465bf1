// Lights, lightmaps, particles, splats, the sphere mesh and the spell effects: the lightmap
// builder's squares, intensities, welding and list limits; the particle system's life, fading,
// capacity, pause and drift; the splat ring and its fading; the sphere's mesh and its clip of the
// working triangle; trail and flash limits, an effect that lights its object and the portrait
// overlays of spells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "datagen/frame_tables.h"
#include "datagen/game_frame_art.h"
#include "engine/data/FrameTables.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Timer.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorCamera.h"
#include "world/ParticleSystem.h"
#include "world/PolyProjector.h"
#include "world/PolygonClipper.h"
#include "world/SphereMesh.h"
#include "world/seffects.h"
#include "world/world_fixture.h"

namespace {

class EffectsTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    map_kind = MAP_KIND_INDOOR;
    outdoor_camera.x = 0, outdoor_camera.y = -600, outdoor_camera.z = 300;
    outdoor_camera.update_angles();
    game_timer = CTimer{};
    action_timer = CTimer{};
    mobile_lights.clear();
    gathered_lights.count = 0;
    pending_splats.clear();
  }
  void TearDown() override {
    game_timer = CTimer{};
    action_timer = CTimer{};
    mobile_lights.clear();
    gathered_lights.count = 0;
    pending_splats.clear();
    WorldTest::TearDown();
  }

  // A floor square from (x0, y0) to (x1, y1) at z 0, counter-clockwise seen from above.
  static void floor_square(RenderVertex* v, float x0, float y0, float x1, float y1) {
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
      v[i] = RenderVertex{};
      v[i].world_x = corners[i][0], v[i].world_y = corners[i][1], v[i].world_z = 0;
    }
  }
  static CFacePlane floor_plane() {
    CFacePlane p;
    const float up[3] = {0, 0, 1};
    p.set(up, 0.0f);
    return p;
  }
  static GatheredLight light(int x, int y, int z, int radius, uint8_t type, float grey = 1.0f) {
    GatheredLight l;
    l.x = x, l.y = y, l.z = z;
    l.radius = radius;
    l.inverse_radius = 65536 / radius;
    l.plane_distance = std::abs(z);
    l.red = l.green = l.blue = grey;
    l.type = type;
    return l;
  }
  static void extent(const Lightmap& m, float* min_x, float* max_x, float* min_y, float* max_y) {
    *min_x = *min_y = 1e9f, *max_x = *max_y = -1e9f;
    for (int i = 0; i < m.vertex_count; ++i) {
      *min_x = std::min(*min_x, m.vertices[i].world_x), *max_x = std::max(*max_x, m.vertices[i].world_x);
      *min_y = std::min(*min_y, m.vertices[i].world_y), *max_y = std::max(*max_y, m.vertices[i].world_y);
    }
  }

  std::unique_ptr<CLightmapBuilder> builder_ = std::make_unique<CLightmapBuilder>();
};

TEST_F(EffectsTest, LightmapsAreSquaresOfTheLightsCircleOnThePlane) {
  RenderVertex facet[4];
  floor_square(facet, -1000, -1000, 1000, 1000);
  const CFacePlane plane = floor_plane();
  gathered_lights.count = 3;
  gathered_lights.lights[0] = light(0, 0, 0, 200, LIGHT_TYPE_CONSTANT | LIGHT_TYPE_FIRST_LIST, 0.0f);  // in the plane
  gathered_lights.lights[1] = light(300, 0, 200, 200, LIGHT_TYPE_CONSTANT | LIGHT_TYPE_FIRST_LIST);   // at distance r
  gathered_lights.lights[2] = light(0, 400, 120, 200, LIGHT_TYPE_ANGLE);                              // the second list
  ASSERT_TRUE(builder_->build_for_facet(6, plane, 4, facet, nullptr, 0, 0));
  // The light in the plane: a square of half-size r, full intensity, colour 0 drawn white.
  ASSERT_EQ(builder_->first_count, 2);
  const Lightmap& in_plane = builder_->first[0];
  float x0, x1, y0, y1;
  extent(in_plane, &x0, &x1, &y0, &y1);
  EXPECT_FLOAT_EQ(x0, -200.0f);
  EXPECT_FLOAT_EQ(x1, 200.0f);
  EXPECT_FLOAT_EQ(y0, -200.0f);
  EXPECT_FLOAT_EQ(y1, 200.0f);
  EXPECT_FLOAT_EQ(in_plane.intensity(), 1.0f);
  EXPECT_EQ(in_plane.colour(), 0xFFFFFFu);
  // The light at distance r leaves no visible lightmap: a point of intensity 0.
  extent(builder_->first[1], &x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, x1);
  EXPECT_EQ(y0, y1);
  EXPECT_FLOAT_EQ(builder_->first[1].intensity(), 0.0f);
  // The angle light's circle has radius sqrt(200^2 - 120^2).
  ASSERT_EQ(builder_->second_count, 1);
  extent(builder_->second[0], &x0, &x1, &y0, &y1);
  EXPECT_NEAR(x1 - x0, 320.0f, 0.01f);
  EXPECT_NEAR(y0, 400.0f - 160.0f, 0.01f);
  // Straight above its foot: full strength, faded by the height (1 - 120 / 200).
  EXPECT_NEAR(builder_->second[0].intensity(), 0.4f, 1e-5f);
  // A new facet empties the first list only; a new frame both.
  builder_->begin_facet();
  EXPECT_EQ(builder_->first_count, 0);
  EXPECT_EQ(builder_->second_count, 1);
  builder_->begin_frame();
  EXPECT_EQ(builder_->second_count, 0);
}

TEST_F(EffectsTest, LightmapCornersNearTheFacetsTakeItsVerticesExactly) {
  RenderVertex facet[4];
  floor_square(facet, 0.3f, 0.7f, 100.3f, 100.7f);
  gathered_lights.count = 1;
  gathered_lights.lights[0] = light(50, 51, 0, 51, LIGHT_TYPE_CONSTANT | LIGHT_TYPE_FIRST_LIST);
  ASSERT_TRUE(builder_->build_for_facet(6, floor_plane(), 4, facet, nullptr, 0, 0));
  ASSERT_EQ(builder_->first_count, 1);
  const Lightmap& m = builder_->first[0];
  ASSERT_EQ(m.vertex_count, 4);
  for (int i = 0; i < 4; ++i) {
    bool shared = false;
    for (const RenderVertex& f : facet)
      shared |= m.vertices[i].world_x == f.world_x && m.vertices[i].world_y == f.world_y &&
                m.vertices[i].world_z == f.world_z;
    EXPECT_TRUE(shared) << "vertex " << i << " at " << m.vertices[i].world_x << ", " << m.vertices[i].world_y;
  }
}

TEST_F(EffectsTest, TheListsKeepASpareRecordAndTheGatherStopsAtTwenty) {
  RenderVertex facet[4];
  floor_square(facet, -1000, -1000, 1000, 1000);
  gathered_lights.count = 1;
  gathered_lights.lights[0] = light(0, 0, 10, 100, LIGHT_TYPE_CONSTANT);
  for (int i = 0; i < 800; ++i) ASSERT_TRUE(builder_->build_for_facet(6, floor_plane(), 4, facet, nullptr, 0, 0));
  EXPECT_EQ(builder_->second_count, CLightmapBuilder::kSecondCapacity - 1);  // 767
  gathered_lights.lights[0].type = LIGHT_TYPE_CONSTANT | LIGHT_TYPE_FIRST_LIST;
  for (int i = 0; i < 600; ++i) builder_->build_for_facet(6, floor_plane(), 4, facet, nullptr, 0, 0);
  EXPECT_EQ(builder_->first_count, CLightmapBuilder::kFirstCapacity - 1);  // 511

  // The facet test: the box widened by the radius, strictly; the plane distance up to the radius.
  BLVFacet f{};
  f.normal_z_fixed = 65536;
  f.min_x = 0, f.max_x = 100, f.min_y = 0, f.max_y = 100, f.min_z = 0, f.max_z = 0;
  gathered_lights.count = 0;
  auto source = [](int x, int z, int radius) { return LightSource{x, 50, z, radius, 255, 0, 0, 8}; };
  EXPECT_FALSE(CLightmapBuilder::test_light_for_facet(source(150, 10, 50), f, false));  // 150 = 100 + r
  EXPECT_FALSE(CLightmapBuilder::test_light_for_facet(source(50, 10, 0), f, false));    // no radius
  EXPECT_FALSE(CLightmapBuilder::test_light_for_facet(source(50, -10, 50), f, false));  // behind
  EXPECT_TRUE(CLightmapBuilder::test_light_for_facet(source(50, -10, 50), f, true));    // both sides
  EXPECT_EQ(gathered_lights.lights[0].plane_distance, 10);
  EXPECT_EQ(gathered_lights.lights[0].red, 1.0f);
  for (int i = 1; i < 20; ++i) EXPECT_TRUE(CLightmapBuilder::test_light_for_facet(source(149, 49, 50), f, false));
  EXPECT_FALSE(CLightmapBuilder::test_light_for_facet(source(50, 10, 50), f, false));  // the 21st
  EXPECT_EQ(gathered_lights.count, 20);
}

TEST_F(EffectsTest, FogTimeLightsTurnConstantAndDim) {
  EXPECT_EQ(fog_time_light_type(5), 9);
  EXPECT_EQ(fog_time_light_type(6), 10);
  EXPECT_EQ(fog_time_light_type(10), 10);
  GatheredLight l = light(0, 0, 0, 100, 5);
  apply_fog_time_light(l);
  EXPECT_EQ(l.type, 9);
  EXPECT_FLOAT_EQ(l.red, 0.33f);
}

TEST_F(EffectsTest, ParticlesLiveFadeAndDrift) {
  const std::unique_ptr<CParticleSystem> s = std::make_unique<CParticleSystem>();
  ParticleParams p;
  p.flags = PARTICLE_BITMAP;
  p.colour = 0xFF8040;
  // Life 0 survives a frame of no ticks and ends with the next tick.
  p.life = 0;
  s->add(p);
  game_timer.frame_delta = 0;
  s->update();
  EXPECT_EQ(s->live_count(), 1);
  game_timer.frame_delta = 1;
  s->update();
  EXPECT_EQ(s->live_count(), 0);
  // The colour fades by min(2 x the remaining life, 255) / 255: full from 128 ticks left, 254/255
  // at 127, about half at 64 (one tick is taken before the colour is made).
  struct Case {
    int life;
    uint32_t colour;
  };
  for (const Case c : {Case{129, 0xFF8040u}, Case{128, 0xFE7F40u}, Case{65, 0x804020u}}) {
    s->clear();
    p.life = c.life;
    s->add(p);
    s->update();  // one tick
    EXPECT_EQ(s->records[0].current_colour, c.colour) << c.life;
  }
  // 500 at most; none while the action timer is paused.
  s->clear();
  p.life = 1000;
  for (int i = 0; i < 501; ++i) s->add(p);
  EXPECT_EQ(s->live_count(), CParticleSystem::kCapacity);
  s->clear();
  action_timer.paused = 1;
  s->add(p);
  EXPECT_EQ(s->live_count(), 0);
  action_timer.paused = 0;
  // Drift rises 4 to 8 units per 16 ticks and wanders at most 2 sideways.
  p.flags = PARTICLE_BITMAP | PARTICLE_DRIFT;
  p.z = 100;
  game_timer.frame_delta = 16;
  for (int round = 0; round < 50; ++round) {
    s->clear();
    s->add(p);
    s->update();
    const float rise = s->records[0].z - 100.0f;
    EXPECT_GE(rise, 4.0f);
    EXPECT_LE(rise, 8.0f);
    EXPECT_LE(std::fabs(s->records[0].x), 2.0f);
  }
}

TEST_F(EffectsTest, TheSplatRingKeepsTheLast64AndFadingSplatsVanish) {
  for (int i = 0; i < 65; ++i) pending_splats.add(float(i), 0, 0, 10, 200, 0, 0);
  EXPECT_EQ(pending_splats.count, SplatList::kCapacity);
  EXPECT_EQ(pending_splats.splats[0].x, 64.0f);  // the 65th replaced the first
  EXPECT_EQ(pending_splats.splats[1].x, 1.0f);
  Splat& s = pending_splats.splats[1];
  EXPECT_EQ(s.fade_factor(), 1.0f);
  s.flags |= Splat::kFading;
  s.fade_start = 1000;
  struct Case {
    int32_t now;
    float factor;
  };
  for (const Case c : {Case{1000, 1.0f}, Case{1192, 0.5f}, Case{1384, 0.0f}, Case{1500, 0.0f}}) {
    game_timer.total = c.now;
    EXPECT_FLOAT_EQ(s.fade_factor(), c.factor) << c.now;
  }
  add_blood_splat(1, 2, 3, 1.0f, 0.5f, 0.0f, 20);
  const Splat& blood = pending_splats.splats[(pending_splats.next + SplatList::kCapacity - 1) % SplatList::kCapacity];
  EXPECT_EQ(blood.red, 255);
  EXPECT_EQ(blood.green, 128);
  EXPECT_EQ(blood.blue, 0);
  EXPECT_EQ(blood.radius, 20.0f);
}

TEST_F(EffectsTest, TheSphereMeshAndItsNearClip) {
  CSphereMesh mesh;
  mesh.create(0x123456);
  ASSERT_EQ(mesh.vertex_count, 66);
  ASSERT_EQ(mesh.triangle_count, 128);
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const CSphereMesh::Vertex& v = mesh.vertices[i];
    EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
    EXPECT_EQ(v.colour, 0x123456u);
  }
  indoor_camera.focal_length = 100 << 16;  // the near plane at 100
  struct Case {
    float depths[3];
    int count;
  };
  const Case cases[] = {
      {{50, 200, 300}, 4},   // one behind
      {{50, 60, 300}, 3},    // two behind
      {{100, 200, 300}, 4},  // one on the plane counts behind
      {{200, 300, 400}, 3},  // none
  };
  for (const Case& c : cases) {
    mesh.working_count = 3;
    for (int i = 0; i < 3; ++i) mesh.view[i] = {c.depths[i], float(i * 10), 0, 0xFF};
    ASSERT_TRUE(mesh.clip());
    EXPECT_EQ(mesh.working_count, c.count) << c.depths[0] << " " << c.depths[1];
    for (int i = 0; i < mesh.working_count; ++i) EXPECT_GE(mesh.clipped[i].x, 100.0f);
  }
  mesh.release();
  EXPECT_EQ(mesh.vertices, nullptr);
}

TEST_F(EffectsTest, TrailsFlashAndObjectLights) {
  CSpellEffects effects;
  for (int i = 0; i < 33; ++i) effects.add_trail_segment(0, 0, 0, 1, 1, 1, -1);
  EXPECT_EQ(effects.trail_count, CSpellEffects::kMaxTrailSegments);
  // The flash: 0 at its start, about 0.9 at its peak, 0 at its end.
  effects.flash_screen(0xFF0000, 100);
  EXPECT_FLOAT_EQ(effects.flash_factor(), 0.0f);
  float peak = 0.0f;
  for (int left = 100; left > 0; --left) {
    effects.flash_left = left;
    peak = std::max(peak, effects.flash_factor());
  }
  EXPECT_NEAR(peak, 0.9f, 0.01f);
  EXPECT_LE(peak, 0.9f);
  effects.flash_left = 0;
  EXPECT_FLOAT_EQ(effects.flash_factor(), 0.0f);
  // Kind 600 draws its own sprite and lights its place.
  SpellEffectObject o;
  o.kind = 600;
  o.x = 10, o.y = 20, o.z = 30;
  EXPECT_EQ(effects.update_object_effect(o), 1);
  ASSERT_EQ(mobile_lights.count(), 1);
  EXPECT_EQ(mobile_lights[0].radius, 256);
  // Slot numbers skip 0 when the counter wraps.
  int16_t slot = 0;
  o.kind = 2060 + 1;  // a ring: no slot
  o.trail_slot = &slot;
  effects.slot_counter = 0xFFFF;
  effects.emit_trail_sparks(o, 0xFFFFFF, 0);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(scale_colour(0x80FF4000u, 0.5f), 0x40802000u);
}

// Spell 56 puts the healing animation "spheal1" over its portrait; spell 57, which has none, clears
// the slot; another portrait keeps its own.
TEST_F(EffectsTest, PortraitOverlaysFollowTheirSpells) {
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  const datagen::Bytes table = datagen::icon_frame_image(
      {{"zapp", "zappa", true, 3}, {"spheal1", "spheal1a", true, 2}, {"spheal1", "spheal1b", false, 2}});
  ASSERT_TRUE(icon_frame_table.fromFile(table.data(), table.size()));
  const int animation = icon_frame_table.findIcon("spheal1");
  ASSERT_GT(animation, 0);
  CSpellEffects effects;
  effects.start_portrait_overlay(56, 2);
  effects.start_portrait_overlay(56, 3);
  EXPECT_EQ(effects.overlays[2].spell, 56);
  EXPECT_EQ(effects.overlays[2].animation, animation);
  EXPECT_EQ(effects.overlays[2].duration, icon_frame_table.frames[animation].total * 8);
  EXPECT_GT(effects.overlays[2].duration, 0);
  effects.start_portrait_overlay(57, 2);
  EXPECT_EQ(effects.overlays[2].spell, 0);
  EXPECT_EQ(effects.overlays[2].animation, 0);
  EXPECT_EQ(effects.overlays[3].spell, 56);
  icon_frame_table.release();
}

// In the demo data every spell with a portrait overlay finds its icon animation (healing,
// boosts, the school rings and the lightning flash), six frames of the game frame's art at most,
// each frame a picture of the interface archive.
TEST_F(EffectsTest, EveryPortraitOverlayOfTheDemoDataFindsItsAnimation) {
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  const datagen::Bytes table = datagen::icon_frame_image(datagen::demo_icon_frames());
  ASSERT_TRUE(icon_frame_table.fromFile(table.data(), table.size()));
  std::set<std::string> pictures;
  for (const datagen::NamedEntry& e : datagen::make_game_frame_art()) pictures.insert(e.name);
  CSpellEffects effects;
  int shown = 0;
  for (int spell = 1; spell <= 160; ++spell) {
    effects.start_portrait_overlay(spell, 1);
    if (effects.overlays[1].spell == 0) continue;
    ++shown;
    const int animation = effects.overlays[1].animation;
    EXPECT_GT(effects.overlays[1].duration, 0) << spell;
    for (int i = animation; i < icon_frame_table.count; ++i) {
      if (i > animation && (icon_frame_table.frames[i].flags & 0x4)) break;  // the next animation
      EXPECT_TRUE(pictures.count(icon_frame_table.frames[i].texture_name)) << spell << " " << icon_frame_table.frames[i].texture_name;
    }
  }
  // Spells 3, 5, 8, 13, 14, 17, 19, 25, 27, 36, 38, 45-47, 49-51, 54-56, 58, 61, 64, 67-69, 71-75,
  // 77, 83, 85, 86, 88, 96, 99 and 150-153.
  EXPECT_EQ(shown, 42);
  effects.start_portrait_overlay(57, 1);
  EXPECT_EQ(effects.overlays[1].spell, 0);
  icon_frame_table.release();
}

}  // namespace
