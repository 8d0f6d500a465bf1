// The generated level "d01" drawn through the hardware path on the real machine's OpenGL device
// (Mesa's llvmpipe, headless) and compared with the software picture of the same poses by the
// block measure of DESIGN.md: with the lights off (no mobile, static or stationary light) the two
// match; with the party's light on at least 90% of the blocks agree. Skipped with the reason when
// the machine cannot render with OpenGL. With ORV_INDOOR_SHOT_DIR set, both pictures of every pose
// are written there as PPM files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "datagen/blv.h"
#include "datagen/effect_textures.h"
#include "datagen/files.h"
#include "datagen/hwl.h"
#include "datagen/indoor_textures.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Viewport.h"
#include "indoor_scene_fixture.h"
#include "interface/Interact.h"
#include "party/Events.h"
#include "support/frame_compare.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorDrawD3D.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorCamera.h"
#include "world/ParticleSystem.h"
#include "world/Picking.h"
#include "world/StationaryLightStack.h"
#include "world/seffects.h"

namespace {

struct Pose {
  const char* name;
  int32_t x, y, z, yaw, pitch;
};
// The three poses of the software view's golden hashes.
constexpr Pose kPoses[] = {{"hall_east", 200, 512, 160, 0, 0},
                           {"lower_west", 2900, 700, 128, 1100, 0},
                           {"hall_up", 300, 300, 300, 256, 100}};

using Picture = std::vector<uint8_t>;  // 640 x 480 x RGB

Picture from_565(const uint16_t* pixels, int pitch) { return frame_compare::rgb_from_565(pixels, pitch); }

void save(const Picture& picture, const std::string& name) {
  const char* folder = std::getenv("ORV_INDOOR_SHOT_DIR");
  if (!folder) return;
  std::FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
  if (!out) return;
  std::fprintf(out, "P6\n640 480\n255\n");
  std::fwrite(picture.data(), 1, picture.size(), out);
  std::fclose(out);
}

class IndoorHardwareTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    indoor_test::reset_indoor_scene();
    indoor_test::write_demo_bitmaps(dir_, datagen::make_effect_entries());
    for (const datagen::NamedTexture& t : datagen::make_demo_world_textures())
      hardware_bitmaps_.push_back(datagen::hwl_texture(t.name, t.texture));
    hardware_bitmaps_.push_back(datagen::hwl_texture("sky01", datagen::make_sky_texture()));
    hardware_bitmaps_.push_back(datagen::hwl_texture("lava01", datagen::make_lava_texture()));
    for (const datagen::NamedTexture& t : datagen::make_effect_textures())
      hardware_bitmaps_.push_back(datagen::hwl_texture(t.name, t.texture));
    palette_manager.reset();
  }
  void TearDown() override {
    lightmap_builder = nullptr;
    particle_system = nullptr;
    core3d = nullptr;
    outdoor_camera = OutdoorCamera{};
    mobile_lights.clear();
    stationary_lights.clear();
    indoor_level.release();
    bitmaps_archive.release_all();
    bitmaps_archive.set_hardware_enabled(false);
    palette_manager.reset();
    viewport = CViewport{};
    map_kind = MAP_KIND_NONE;
    ShellTest::TearDown();
  }

  // The archive and the level read again (on the hardware path their textures are the device's).
  void load_level() {
    indoor_level.release();
    bitmaps_archive.release_all();
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    const datagen::Bytes body = datagen::make_blv_body(datagen::make_demo_level());
    ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
    indoor_level.loaded = 1;
  }

  static IndoorViewParams params(const Pose& p, uint16_t* frame, uint32_t* depth) {
    IndoorViewParams v;
    v.eye_x = p.x, v.eye_y = p.y, v.eye_z = p.z, v.yaw = p.yaw, v.pitch = p.pitch;
    v.frame_buffer = frame;
    v.depth_buffer = depth;
    return v;
  }

  // The scene of a pose; without lights every light stack and sector light list is emptied after
  // the scene's preparation (which adds the party's light).
  static void draw_scene(const IndoorViewParams& v, bool hardware, bool lights) {
    prepare_indoor_scene(v);
    if (!lights) {
      mobile_lights.clear();
      stationary_lights.clear();
      for (int s = 0; s < indoor_level.sector_count; ++s) indoor_level.sectors[s].lights.count = 0;
    }
    if (indoor_camera.sector != 0) draw_visible_facets(hardware);
    draw_indoor_billboards();
  }

  Picture software(const Pose& p, bool lights) {
    viewport.hardware_path = false;
    std::vector<uint16_t> frame(640 * 480, 0);
    std::vector<uint32_t> depth(640 * 480, 0xFFFF0000u);
    draw_scene(params(p, frame.data(), depth.data()), false, lights);
    return from_565(frame.data(), 640);
  }

  // The frame's camera step: the eye, the core's view matrix and frustum. The core's projection
  // scale (the hardware view's field of view is narrower, about 59 degrees) is set to the software
  // camera's focal length, so that both pictures show the same field.
  void look(const Pose& p) {
    viewport.hardware_path = true;
    outdoor_camera.x = p.x, outdoor_camera.y = p.y, outdoor_camera.z = p.z;
    outdoor_camera.yaw = p.yaw, outdoor_camera.pitch = p.pitch;
    outdoor_camera.update_angles();
    core_.update_view_matrix();
    indoor_camera.setup(params(p, nullptr, nullptr), true);
    core_.projection_scale = static_cast<float>(indoor_camera.focal_length >> 16);
    core_.update_frustum_planes();
  }

  Picture hardware(const Pose& p, bool lights) {
    look(p);
    screen.Begin3D();
    draw_scene(params(p, nullptr, nullptr), true, lights);
    screen.End3D();
    uint16_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_TRUE(screen.LockBackBuffer(&pixels, &pitch));
    if (!pixels) return Picture(640 * 480 * 3, 0);
    Picture out = from_565(pixels, pitch);
    screen.UnlockBackBuffer();
    return out;
  }

  indoor_test::StillClock clock_;  // the facet drawer on tick 0
  std::vector<datagen::HwlEntry> hardware_bitmaps_;
  CCore3D core_;
};

TEST_F(IndoorHardwareTest, TheLevelOnTheDeviceMatchesTheSoftwarePicture) {
  std::string why;
  if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  // The software pictures first, from the 8-bit archive.
  load_level();
  std::vector<Picture> dark, lit;
  for (const Pose& p : kPoses) {
    dark.push_back(software(p, false));
    lit.push_back(software(p, true));
  }
  // Then the device's, with the game object's lightmap builder.
  hardware_test::HardwareDisplay display(hardware_bitmaps_, {}, hardware_test::HardwareDisplay::Machine::real);
  ASSERT_NE(screen.D3Drend, nullptr);
  bitmaps_archive.set_hardware_enabled(true);
  load_level();
  const std::unique_ptr<CLightmapBuilder> builder = std::make_unique<CLightmapBuilder>();
  lightmap_builder = builder.get();
  core3d = &core_;
  for (size_t i = 0; i < std::size(kPoses); ++i) {
    const Pose& p = kPoses[i];
    const Picture off = hardware(p, false);
    const Picture on = hardware(p, true);
    save(dark[i], std::string(p.name) + "_sw_dark");
    save(off, std::string(p.name) + "_hw_dark");
    save(lit[i], std::string(p.name) + "_sw_lit");
    save(on, std::string(p.name) + "_hw_lit");
    const frame_compare::BlockComparison a = frame_compare::compare_view_blocks(dark[i], off, 640, 0, 0, 639, 479);
    EXPECT_TRUE(a.matches()) << p.name << " without lights: " << a.describe();
    const frame_compare::BlockComparison b = frame_compare::compare_view_blocks(lit[i], on, 640, 0, 0, 639, 479);
    EXPECT_GE(b.share(), 0.90) << p.name << " with the party's light: " << b.describe();
    RecordProperty(std::string(p.name) + "_dark", a.describe());
    RecordProperty(std::string(p.name) + "_lit", b.describe());
  }
  lightmap_builder = nullptr;
}

// Space on the device: the picking object finds the door 300 units ahead within its reach and its
// event runs; from 600 units nothing does.
TEST_F(IndoorHardwareTest, SpaceBeforeTheDoorRunsItsEventThroughThePickingObject) {
  std::string why;
  if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  hardware_test::HardwareDisplay display(hardware_bitmaps_, {}, hardware_test::HardwareDisplay::Machine::real);
  ASSERT_NE(screen.D3Drend, nullptr);
  bitmaps_archive.set_hardware_enabled(true);
  load_level();
  core3d = &core_;
  CVis picking;
  vis = &picking;
  int door_west = -1;
  for (int i = 0; i < indoor_level.facet_count; ++i) {
    const BLVFacet& f = indoor_level.facets[i];
    if (f.extra >= 0 && indoor_level.facet_extras[f.extra].event_id == 1 && f.normal_x == -1.0f) door_west = i;
  }
  ASSERT_GE(door_west, 0);
  struct Case {
    int32_t x;
    bool runs;
  };
  for (const Case& c : {Case{1236, true}, Case{936, false}}) {
    const Pose p{"door", c.x, 512, 128, 0, 0};
    hardware(p, false);
    event_activator = 0;
    interact_with_object_in_front();
    EXPECT_EQ(event_activator, c.runs ? make_object_id(OBJECT_ID_FACET, door_west) : 0) << 1536 - c.x << " before the door";
  }
  vis = nullptr;
}

// On the recording device: each facet's vertices carry the grey of its own sector's base light
// (248 - 8 x level); a facet turned away from the eye is marked drawn and sends nothing.
TEST_F(IndoorHardwareTest, FacetsTakeTheirSectorsGreyAndBackFacesAreSkipped) {
  hardware_test::HardwareDisplay display(hardware_bitmaps_, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  bitmaps_archive.set_hardware_enabled(true);
  load_level();
  core3d = &core_;
  const Pose& p = kPoses[0];
  viewport.hardware_path = true;
  outdoor_camera.x = p.x, outdoor_camera.y = p.y, outdoor_camera.z = p.z;
  outdoor_camera.yaw = p.yaw, outdoor_camera.pitch = p.pitch;
  outdoor_camera.update_angles();
  core_.update_view_matrix();
  core_.update_frustum_planes();
  prepare_indoor_scene(params(p, nullptr, nullptr));
  mobile_lights.clear();
  const int levels[2] = {3, 11};
  int tested = 0;
  screen.Begin3D();
  for (int sector = 1; sector <= 2; ++sector) {
    indoor_level.sectors[sector].base_light = int16_t(levels[sector - 1]);
    int facet = -1;
    for (int i = 0; i < indoor_view_list.facet_count && facet < 0; ++i) {
      const int f = indoor_view_list.facets[i].facet;
      const BLVFacet& fa = indoor_level.facets[f];
      const BLVFacetExtra* extra =
          fa.extra >= 0 && fa.extra < indoor_level.facet_extra_count ? &indoor_level.facet_extras[fa.extra] : nullptr;
      if (fa.front_sector == sector && !fa.is_portal() && !(fa.attributes & (FACET_SKY | FACET_FLUID)) &&
          (!extra || extra->light_level_offset == 0))
        facet = f;
    }
    if (facet < 0) continue;
    plat::d3d_clear_calls();
    draw_facet_d3d(facet, nullptr, 4, nullptr);
    const plat::D3DCall* draw = nullptr;
    for (const plat::D3DCall& c : plat::d3d_calls())
      if (c.name == "DrawPrimitive") draw = &c;
    ASSERT_NE(draw, nullptr) << "facet " << facet;
    const uint32_t c = uint32_t(248 - 8 * levels[sector - 1]);
    for (const plat::D3DTLVERTEX& v : draw->vertices) EXPECT_EQ(v.color & 0xFFFFFF, c << 16 | c << 8 | c);
    ++tested;
  }
  EXPECT_EQ(tested, 2);
  int back = -1;
  for (int i = 0; i < indoor_level.facet_count && back < 0; ++i)
    if (!indoor_level.facets[i].is_portal() && indoor_level.facets[i].vertex_count >= 3 &&
        core_.is_facet_back_facing(indoor_level, i))
      back = i;
  ASSERT_GE(back, 0);
  indoor_level.facets[back].attributes &= ~FACET_DRAWN;
  plat::d3d_clear_calls();
  draw_facet_d3d(back, nullptr, 4, nullptr);
  EXPECT_TRUE(indoor_level.facets[back].attributes & FACET_DRAWN);
  for (const plat::D3DCall& c : plat::d3d_calls()) EXPECT_NE(c.name, "DrawPrimitive");
  screen.End3D();
}

// On the recording device: a lit facet in view gets lightmaps; the same facet as sky gets none, nor
// does it with the eye turned away (outside the frustum nothing is built or drawn).
TEST_F(IndoorHardwareTest, OnlyFacetsInViewAndNotTheSkyGetLightmaps) {
  hardware_test::HardwareDisplay display(hardware_bitmaps_, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  bitmaps_archive.set_hardware_enabled(true);
  load_level();
  core3d = &core_;
  const std::unique_ptr<CLightmapBuilder> builder = std::make_unique<CLightmapBuilder>();
  lightmap_builder = builder.get();
  const Pose& p = kPoses[0];
  look(p);
  prepare_indoor_scene(params(p, nullptr, nullptr));
  int facet = -1;
  for (int i = 0; i < indoor_view_list.facet_count && facet < 0; ++i) {
    const int f = indoor_view_list.facets[i].facet;
    const BLVFacet& fa = indoor_level.facets[f];
    if (!fa.is_portal() && !(fa.attributes & (FACET_SKY | FACET_FLUID)) && !core_.is_facet_back_facing(indoor_level, f))
      facet = f;
  }
  ASSERT_GE(facet, 0);
  BLVFacet& f = indoor_level.facets[facet];
  // A light in the facet's plane, at the middle of its vertices.
  int32_t middle[3] = {0, 0, 0};
  for (int i = 0; i < f.vertex_count; ++i) {
    const BLVVertex& v = indoor_level.vertices[indoor_level.facet_lists(facet).vertex_ids[i]];
    middle[0] += v.x, middle[1] += v.y, middle[2] += v.z;
  }
  for (int32_t& m : middle) m /= f.vertex_count;
  mobile_lights.clear();
  stationary_lights.clear();
  for (int s = 0; s < indoor_level.sector_count; ++s) indoor_level.sectors[s].lights.count = 0;
  ASSERT_TRUE(mobile_lights.add(middle[0], middle[1], middle[2], f.front_sector, 300, 255, 255, 255, 5));
  struct Case {
    const char* what;
    uint32_t extra_attributes;
    int32_t turn;
    bool lit;
    bool drawn;
  };
  const Case cases[] = {{"in view", 0, 0, true, true},
                        {"sky", FACET_SKY, 0, false, true},
                        {"behind the eye", 0, 1024, false, false}};
  screen.Begin3D();
  for (const Case& c : cases) {
    look({p.name, p.x, p.y, p.z, (p.yaw + c.turn) & 2047, p.pitch});
    const uint32_t saved = f.attributes;
    f.attributes |= c.extra_attributes;
    builder->begin_facet();
    plat::d3d_clear_calls();
    draw_facet_d3d(facet, nullptr, 4, nullptr);
    f.attributes = saved;
    EXPECT_EQ(builder->first_count > 0, c.lit) << c.what;
    bool drawn = false;
    for (const plat::D3DCall& call : plat::d3d_calls()) drawn |= call.name == "DrawPrimitive";
    EXPECT_EQ(drawn, c.drawn) << c.what;
  }
  screen.End3D();
  lightmap_builder = nullptr;
}

// On the device: a party's fire sphere hides the object's sprite and adds 10 sparks; a frame takes
// four spheres, the fifth is dropped (its sprite still hidden). The software path draws the sprite.
// The trail lines of a frame are one line list of at most 100 lines.
TEST_F(IndoorHardwareTest, SpheresAndTrailLinesHaveTheirLimits) {
  hardware_test::HardwareDisplay display(hardware_bitmaps_, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  bitmaps_archive.set_hardware_enabled(true);
  load_level();
  core3d = &core_;
  const Pose& p = kPoses[0];
  look(p);
  prepare_indoor_scene(params(p, nullptr, nullptr));
  const std::unique_ptr<CParticleSystem> particles = std::make_unique<CParticleSystem>();
  particle_system = particles.get();
  const std::unique_ptr<CSpellEffects> effects = std::make_unique<CSpellEffects>();
  SpellEffectObject o;
  o.kind = 1051;
  o.x = float(p.x + 400), o.y = float(p.y), o.z = float(p.z);
  o.sector = indoor_camera.sector;
  o.age = 10, o.lifetime = 100;
  o.owner_kind = 4;  // the party
  screen.Begin3D();
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(effects->update_object_effect(o), 0) << i;
    EXPECT_EQ(effects->sphere_count, std::min(i, 4));
    EXPECT_EQ(particles->live_count(), 10 * std::min(i, 4));
  }
  viewport.hardware_path = false;
  EXPECT_EQ(effects->update_object_effect(o), 1);
  viewport.hardware_path = true;
  struct Case {
    int added, lines;
  };
  for (const Case c : {Case{99, 99}, Case{150, 100}}) {
    particles->clear();
    ParticleParams t;
    t.flags = PARTICLE_BITMAP | PARTICLE_TRAIL;
    t.x = o.x, t.y = o.y, t.z = o.z;
    t.life = 1000;
    t.texture = -1;
    for (int i = 0; i < c.added; ++i) particles->add(t);
    plat::d3d_clear_calls();
    draw_particles();
    EXPECT_EQ(particles->line_count(), c.lines) << c.added;
    int lists = 0;
    for (const plat::D3DCall& call : plat::d3d_calls())
      if (call.name == "DrawPrimitive" && call.a == plat::D3DPT_LINELIST) {
        ++lists;
        EXPECT_EQ(call.vertices.size(), size_t(2 * c.lines));
      }
    EXPECT_EQ(lists, 1) << c.added;
  }
  screen.End3D();
  particle_system = nullptr;
}

}  // namespace
