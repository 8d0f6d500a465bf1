// The software indoor view on the generated level: the visible lists the traversal builds (portals
// seen from their back skipped, an eye standing in a portal opening the full view, the list caps),
// and golden hashes of the frame and of the depth and id buffer at fixed poses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/indoor_textures.h"
#include "datagen/lod.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Viewport.h"
#include "game/GameFrame.h"
#include "party/DescriptionLists.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorCamera.h"
#include "world/PortalFrustum.h"

namespace {

uint64_t fnv(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class IndoorViewTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    viewport = CViewport{};
    map_kind = MAP_KIND_INDOOR;
    core3d_indoor_eye = IndoorEye{};
    indoor_scene_hooks = {};
    facet_draw_hooks = {};
    facet_draw_hooks.tick_count = [] { return 0u; };
    indoor_level_hooks = {};
    std::vector<datagen::LodItem> items;
    for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) items.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_indoor_textures()) items.push_back({e.name, std::move(e.entry), 0, 0});
    // The palettes of the demo sprites too.
    for (int id : datagen::demo_sprite_palette_ids())
      items.push_back({datagen::palette_entry_name(id), datagen::make_palette_entry(id, datagen::make_palette(id)), 0, 0});
    datagen::write_file(dir_ / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", items}}));
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    palette_manager.reset();
    indoor_level.release();
    const datagen::Bytes body = datagen::make_blv_body(datagen::make_demo_level());
    ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
    indoor_level.loaded = 1;
    frame_.assign(640 * 480, 0);
    depth_.assign(640 * 480, 0xFFFF0000u);
  }
  void TearDown() override {
    if (demo_decorations_) {
      decoration_descriptions.release();
      frame_table_sprite_loader = nullptr;
      sprite_frame_table.release();
      sprite_archive.release_range(0, sprite_archive.count());
    }
    indoor_level.release();
    bitmaps_archive.release_all();
    palette_manager.reset();
    facet_draw_hooks = {};
    map_kind = MAP_KIND_NONE;
    ShellTest::TearDown();
  }

  IndoorViewParams pose(int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch = 0) {
    IndoorViewParams p;
    p.eye_x = x, p.eye_y = y, p.eye_z = z, p.yaw = yaw, p.pitch = pitch;
    p.frame_buffer = frame_.data();
    p.depth_buffer = depth_.data();
    return p;
  }

  // The portal facet joining two sectors.
  int portal(int front, int back) const {
    for (int i = 0; i < indoor_level.facet_count; ++i) {
      const BLVFacet& f = indoor_level.facets[i];
      if (f.is_portal() && f.front_sector == front && f.back_sector == back) return i;
    }
    return -1;
  }

  std::set<int> visible_sectors() const {
    return {indoor_view_list.sectors, indoor_view_list.sectors + indoor_view_list.sector_count};
  }

  void render(const IndoorViewParams& p) {
    frame_.assign(640 * 480, 0);
    depth_.assign(640 * 480, 0xFFFF0000u);
    render_indoor_scene(p);
  }

  void save_shot(const char* name) const {
    const char* folder = std::getenv("ORV_INDOOR_SHOT_DIR");
    if (!folder) return;
    std::FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (!out) return;
    std::fprintf(out, "P6\n640 480\n255\n");
    for (uint16_t p : frame_) {
      const uint8_t rgb[3] = {uint8_t((p >> 11) << 3), uint8_t(((p >> 5) & 63) << 2), uint8_t((p & 31) << 3)};
      std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
  }

  // The demo sprites, sprite frame table and decoration kinds, as the game has them: the level is
  // read again so that its decorations take their kinds, whose sprites are loaded.
  void use_demo_decorations() {
    std::vector<datagen::LodItem> sprites;
    for (const datagen::NamedSprite& n : datagen::make_demo_sprites())
      sprites.push_back({n.name, datagen::make_sprite_entry(n.name, n.sprite), 0, 0});
    datagen::write_file(dir_ / "sprites.lod", datagen::make_data_archive({{"sprites08", sprites}}));
    ASSERT_TRUE(sprite_archive.open("sprites.lod"));
    frame_table_sprite_loader = [](const char* name, int palette) { return sprite_archive.load_sprite(name, palette); };
    const datagen::Bytes table = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    ASSERT_TRUE(sprite_frame_table.load_binary(table.data(), table.size()));
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    indoor_level.release();
    const datagen::Bytes body = datagen::make_blv_body(datagen::make_demo_level());
    ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
    indoor_level.loaded = 1;
    for (int i = 0; i < indoor_level.decoration_count(); ++i) {
      int16_t kind = 0;
      std::memcpy(&kind, indoor_level.decoration_record(i), sizeof kind);
      decoration_descriptions.load_sprites(kind);
    }
    demo_decorations_ = true;
  }

  std::vector<uint16_t> frame_;
  std::vector<uint32_t> depth_;
  bool demo_decorations_ = false;
};

TEST_F(IndoorViewTest, HallLookingEastSeesTheCorridorTheLowerRoomAndThePit) {
  prepare_indoor_scene(pose(200, 512, 160, 0));
  EXPECT_EQ(indoor_camera.sector, 1);
  EXPECT_EQ(indoor_camera.focal_length, 512 << 16);
  const std::set<int> sectors = visible_sectors();
  EXPECT_TRUE(sectors.count(1) && sectors.count(2) && sectors.count(3) && sectors.count(5));
  EXPECT_EQ(indoor_view_list.nodes[0].entry_portal, -1);
  for (int i = 1; i < indoor_view_list.node_count; ++i) {
    const int f = indoor_view_list.nodes[i].entry_portal;
    ASSERT_GE(f, 0);
    EXPECT_TRUE(indoor_level.facets[f].is_portal());
  }
  for (int i = 0; i < indoor_view_list.facet_count; ++i)
    EXPECT_FALSE(indoor_level.facets[indoor_view_list.facets[i].facet].is_portal());
  // The party's light is the first mobile light.
  ASSERT_EQ(mobile_lights.count(), 1);
  EXPECT_EQ(mobile_lights[0].radius, 800);
  EXPECT_EQ(mobile_lights[0].sector, 1);

  // Looking west from the same spot only the hall is seen.
  prepare_indoor_scene(pose(600, 512, 160, 1024));
  EXPECT_EQ(visible_sectors(), std::set<int>{1});
  EXPECT_EQ(indoor_view_list.node_count, 1);
}

TEST_F(IndoorViewTest, APortalSeenFromItsBackIsSkipped) {
  const int hall_portal = portal(1, 2);
  ASSERT_GE(hall_portal, 0);
  // The eye in the corridor looking west at the hall's opening.
  indoor_camera.setup(pose(1300, 512, 128, 1024), false);
  ASSERT_EQ(indoor_camera.sector, 2);
  for (int sector : {1, 2}) {
    indoor_view_list.facet_count = 0;
    indoor_view_list.node_count = 1;
    indoor_view_list.nodes[0].sector = int16_t(sector);
    indoor_view_list.nodes[0].entry_portal = -1;
    indoor_view_list.nodes[0].set_span_rows(0, 0, 639, 479);
    indoor_view_list.nodes[0].box_max_x = 639, indoor_view_list.nodes[0].box_max_y = 479;
    process_portal_facet_software(0, hall_portal);
    // From the hall's side the eye is behind the opening: nothing opens. From the corridor's side
    // the hall opens behind it.
    if (sector == 1) {
      EXPECT_EQ(indoor_view_list.node_count, 1);
    } else {
      ASSERT_GE(indoor_view_list.node_count, 2);
      EXPECT_EQ(indoor_view_list.nodes[1].sector, 1);
    }
  }
}

TEST_F(IndoorViewTest, AnEyeStandingInAPortalOpensTheFullView) {
  const int hall_portal = portal(1, 2);
  // 4 units before the corridor's opening, facing away from it.
  prepare_indoor_scene(pose(1020, 512, 128, 1024));
  ASSERT_EQ(indoor_camera.sector, 1);
  ASSERT_GE(indoor_view_list.node_count, 2);
  const PortalViewNode& node = indoor_view_list.nodes[1];
  EXPECT_EQ(node.sector, 2);
  EXPECT_EQ(node.entry_portal, hall_portal);
  EXPECT_EQ(node.spans.first_row, 0);
  EXPECT_EQ(node.spans.last_row, 479);
  EXPECT_EQ(node.spans.left[200], 0);
  EXPECT_EQ(node.spans.right[200], 639);
}

TEST_F(IndoorViewTest, ListCapsHold) {
  indoor_camera.setup(pose(200, 512, 160, 0), false);
  indoor_view_list.facet_count = 0;
  indoor_view_list.node_count = 1;
  indoor_view_list.nodes[0].sector = 1;
  int wall = -1;
  for (int i = 0; i < indoor_level.facet_count && wall < 0; ++i)
    if (!indoor_level.facets[i].is_portal()) wall = i;
  for (int i = 0; i < 1005; ++i) process_portal_facet_software(0, wall);
  EXPECT_EQ(indoor_view_list.facet_count, IndoorViewList::kMaxFacets);

  // With every node taken, the portal the eye stands in opens nothing.
  indoor_camera.setup(pose(1020, 512, 128, 1024), false);
  indoor_view_list.node_count = IndoorViewList::kMaxNodes;
  process_portal_facet_software(0, portal(1, 2));
  EXPECT_EQ(indoor_view_list.node_count, IndoorViewList::kMaxNodes);
}

// The level as the game draws it, its decorations included.
TEST_F(IndoorViewTest, FramesAndDepthBuffersMatchTheirGoldenHashes) {
  use_demo_decorations();
  struct Pose {
    const char* name;
    int32_t x, y, z, yaw, pitch;
    uint64_t frame, depth;
  };
  const Pose poses[] = {
      {"hall_east", 200, 512, 160, 0, 0, 0x6278b08bed0fc069ull, 0x1c90b6c4d7c50e60ull},
      {"lower_west", 2900, 700, 128, 1100, 0, 0x1fa33544e73a9ac4ull, 0xc0b21b0d2c1bd54aull},
      {"hall_up", 300, 300, 300, 256, 100, 0x320a229c26e3ed7cull, 0x06c972fea0ab6a4eull},
      {"hall_torch", 600, 600, 160, 1280, -60, 0x74801b6953fa10c1ull, 0x22adde3edf778fbcull},  // the torch
  };
  for (const Pose& p : poses) {
    render(pose(p.x, p.y, p.z, p.yaw, p.pitch));
    save_shot(p.name);
    // Every written depth word carries the id of a facet of the visible list or of a billboard.
    std::set<int> ids;
    for (int i = 0; i < indoor_view_list.facet_count; ++i) ids.insert(indoor_view_list.facets[i].facet * 8 + 6);
    for (int i = 0; i < billboards.count; ++i) ids.insert(billboards.entries[i].depth_key & 0xFFFF);
    size_t written = 0;
    for (uint32_t w : depth_) {
      if (w == 0xFFFF0000u) continue;
      ++written;
      ASSERT_TRUE(ids.count(int(w & 0xFFFF))) << p.name << " id " << (w & 0xFFFF);
    }
    EXPECT_GT(written, 640u * 480u * 9 / 10) << p.name;
    const uint64_t frame_hash = fnv(frame_.data(), frame_.size() * 2);
    const uint64_t depth_hash = fnv(depth_.data(), depth_.size() * 4);
    if (p.frame) {
      EXPECT_EQ(frame_hash, p.frame) << p.name;
    }
    if (p.depth) {
      EXPECT_EQ(depth_hash, p.depth) << p.name;
    }
    // The same frame again.
    const std::vector<uint16_t> first = frame_;
    const std::vector<uint32_t> first_depth = depth_;
    render(pose(p.x, p.y, p.z, p.yaw, p.pitch));
    EXPECT_EQ(frame_, first) << p.name;
    EXPECT_EQ(depth_, first_depth) << p.name;
  }
}

TEST_F(IndoorViewTest, PortalFrustumPlanesPointIntoTheViewFromEitherSide) {
  const int hall_portal = portal(1, 2);
  const CPortalFrustum frustum;
  struct Case {
    int32_t eye_x;
    CVector3f through;  // a point seen through the opening
  };
  for (const Case& c : {Case{200, {2000, 512, 128}}, Case{1300, {0, 512, 128}}}) {
    indoor_camera.setup(pose(c.eye_x, 512, 128, 0), true);
    CPlane3f planes[4];
    RenderVertex quad[4];
    ASSERT_TRUE(frustum.build_from_facet(indoor_level, hall_portal, planes, quad));
    bool outside = false;
    for (const CPlane3f& plane : planes) {
      EXPECT_TRUE(plane.inside(c.through)) << c.eye_x;
      EXPECT_TRUE(plane.inside({1024, 500, 100})) << c.eye_x;
      outside |= !plane.inside({1024, 800, 128});
    }
    EXPECT_TRUE(outside) << c.eye_x;
    // The same planes from a clipped copy of the whole portal.
    RenderVertex polygon[4];
    for (int i = 0; i < 4; ++i) polygon[i] = quad[i];
    CPlane3f again[4];
    ASSERT_TRUE(frustum.build_from_polygon(indoor_level, hall_portal, polygon, 4, again, quad));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(again[i].inside(c.through));
  }
  // A sloped portal has no in-plane axes: its quad collapses and the build fails.
  indoor_level.facets[hall_portal].kind = POLYGON_SLOPED_FLOOR;
  CPlane3f planes[4];
  RenderVertex quad[4];
  EXPECT_FALSE(frustum.build_from_facet(indoor_level, hall_portal, planes, quad));
  EXPECT_FALSE(frustum.build_from_facet(indoor_level, -1, planes, quad));
}

TEST_F(IndoorViewTest, HardwareTraversalGivesNodesFrustumPlanes) {
  viewport.hardware_path = true;
  prepare_indoor_scene(pose(200, 512, 160, 0));
  ASSERT_GE(indoor_view_list.node_count, 3);
  EXPECT_EQ(indoor_view_list.nodes[0].frustum_source, -1);
  for (int i = 1; i < indoor_view_list.node_count; ++i)
    EXPECT_EQ(indoor_view_list.nodes[i].frustum_source, indoor_view_list.nodes[i].entry_portal);
  int drawn = 0;
  indoor_scene_hooks.draw_facet_d3d = [&](int, const CPlane3f*, const RenderVertex*) { ++drawn; };
  draw_visible_facets(true);
  EXPECT_EQ(drawn, indoor_view_list.facet_count);
}

TEST_F(IndoorViewTest, FacetLightsAreCappedAtTwentyAndFadeToTheirRadius) {
  // The hall's north-west floor piece (0..1024 x 0..384 at z 0).
  int floor = -1;
  for (int i = 0; i < indoor_level.facet_count && floor < 0; ++i) {
    const BLVFacet& f = indoor_level.facets[i];
    if (f.kind == POLYGON_FLOOR && f.front_sector == 1 && f.min_x == 0 && f.min_y == 0 && f.max_y == 384) floor = i;
  }
  ASSERT_GE(floor, 0);
  indoor_camera.setup(pose(200, 200, 160, 0), false);
  mobile_lights.clear();
  for (int i = 0; i < 21; ++i) ASSERT_TRUE(mobile_lights.add(100 + i, 100, 0, 1, 200, 255, 255, 255, 5));
  setup_facet_texturing(floor, nullptr);
  EXPECT_EQ(facet_setup.light_count, FacetSetup::kMaxLights);  // the 21st is ignored

  mobile_lights.clear();
  ASSERT_TRUE(mobile_lights.add(300, 100, 0, 1, 200, 255, 255, 255, 5));
  indoor_level.sectors[1].lights.count = 0;  // only the one light
  setup_facet_texturing(floor, nullptr);
  ASSERT_EQ(facet_setup.light_count, 1);
  facet_setup.base_light = 20 << 16;
  const int32_t u = facet_setup.lights[0].u, v = facet_setup.lights[0].v;
  EXPECT_EQ(u, 300 + facet_setup.offset_u);
  EXPECT_EQ(v, facet_setup.offset_v - 100);
  EXPECT_EQ(facet_light_at(u, v), 0);              // 20 - 30, clamped
  EXPECT_EQ(facet_light_at(u + 200, v), 20 << 16);  // at the radius: nothing
  // Half way: about 15 levels brighter (65536 / radius is truncated).
  EXPECT_EQ(facet_light_at(u + 100, v), (20 << 16) + (100 * (65536 / 200) - 65536) * 30);
}

TEST_F(IndoorViewTest, AFacetWhosePlanePassesThroughTheEyeKeepsDrawing) {
  // The hall's west wall is the plane x = 0; the eye on it looks north along it.
  int wall = -1;
  for (int i = 0; i < indoor_level.facet_count && wall < 0; ++i) {
    const BLVFacet& f = indoor_level.facets[i];
    if (f.kind == POLYGON_WALL && f.front_sector == 1 && f.max_x == 0) wall = i;
  }
  ASSERT_GE(wall, 0);
  indoor_camera.setup(pose(0, 512, 128, 512), false);
  setup_facet_texturing(wall, nullptr);
  SpanSample s;
  facet_span_sample(indoor_camera.centre_x, 100, &s);
  EXPECT_EQ(s.depth, 0x40000000);
}

TEST_F(IndoorViewTest, TheGameFrameDrawsTheIndoorViewFromTheCamera) {
  render(pose(200, 512, 160, 0));
  const std::vector<uint16_t> expected = frame_;
  frame_.assign(640 * 480, 0);
  depth_.assign(640 * 480, 0xFFFF0000u);
  outdoor_camera.x = 200, outdoor_camera.y = 512, outdoor_camera.z = 160;
  outdoor_camera.yaw = 0, outdoor_camera.pitch = 0;
  uint16_t* const old_pixels = screen.pixels;
  const int32_t old_pitch = screen.pixels_pitch;
  uint32_t* const old_zbuffer = screen.zbuffer;
  screen.pixels = frame_.data(), screen.pixels_pitch = 640, screen.zbuffer = depth_.data();
  render_game_indoor_scene();
  screen.pixels = old_pixels, screen.pixels_pitch = old_pitch, screen.zbuffer = old_zbuffer;
  EXPECT_EQ(frame_, expected);
}

TEST_F(IndoorViewTest, FluidAndSkyFacetsDrawWithTheirOwnPaths) {
  // The pit's floor as a fluid and the hall's ceiling as a sky, for this test.
  int pit_floor = -1, hall_ceiling = -1;
  for (int i = 0; i < indoor_level.facet_count; ++i) {
    BLVFacet& f = indoor_level.facets[i];
    if (f.kind == POLYGON_FLOOR && f.front_sector == 5 && !f.is_portal()) pit_floor = i, f.attributes |= FACET_FLUID;
    if (f.kind == POLYGON_CEILING && f.front_sector == 1) hall_ceiling = i, f.attributes |= FACET_SKY;
  }
  ASSERT_GE(pit_floor, 0);
  ASSERT_GE(hall_ceiling, 0);
  indoor_level.facets[pit_floor].bitmap = int16_t(bitmaps_archive.load_texture("lava01", LODTextureArchive::kNoPalette));
  indoor_level.facets[hall_ceiling].bitmap = int16_t(bitmaps_archive.load_texture("sky01", LODTextureArchive::kNoPalette));
  std::vector<uint16_t> frames[2];
  for (int t = 0; t < 2; ++t) {
    facet_draw_hooks.tick_count = [t] { return uint32_t(t * 1000); };
    IndoorViewParams p = pose(300, 300, 300, 256, t ? -120 : 100);
    p.time = t * 64;
    render(p);
    save_shot(t ? "fluid" : "sky");
    frames[t] = frame_;
    size_t sky = 0, fluid = 0;
    for (uint32_t w : depth_) {
      sky += (w & 0xFFFF) == uint32_t(hall_ceiling * 8 + 6);
      fluid += (w & 0xFFFF) == uint32_t(pit_floor * 8 + 6);
    }
    EXPECT_GT(t ? fluid : sky, 10000u);
    EXPECT_EQ(indoor_level.facets[hall_ceiling].attributes & FACET_DRAWN, FACET_DRAWN);
  }
  EXPECT_NE(frames[0], frames[1]);
}

TEST_F(IndoorViewTest, TheTorchDecorationIsDrawnAsALuminousBillboard) {
  // The level's decoration named "torch" took its kind when the level was read, and the kind's
  // sprite group is the torch's.
  use_demo_decorations();
  int16_t kind = 0;
  std::memcpy(&kind, indoor_level.decoration_record(0), sizeof kind);
  ASSERT_EQ(decoration_descriptions.find_by_name("torch"), kind);
  const int torch = sprite_frame_table.find("torch");
  ASSERT_GT(torch, 0);
  EXPECT_EQ(decoration_descriptions.at(kind)->sprite_group, torch);

  // From the hall's middle looking south-west at the torch in its corner (128, 128, 0).
  render(pose(600, 600, 160, 1280, -60));
  save_shot("torch");
  ASSERT_EQ(billboards.count, 1);
  const Billboard& b = billboards.entries[0];
  EXPECT_EQ(b.depth_key & 0xFFFF, 0 * 8 + BILLBOARD_DECORATION);
  EXPECT_EQ(b.sector, 1);
  EXPECT_EQ(b.flags & BILLBOARD_LUMINOUS, BILLBOARD_LUMINOUS);
  EXPECT_EQ(b.light_level, 0);
  size_t torch_pixels = 0;
  for (uint32_t w : depth_) torch_pixels += (w & 0xFFFF) == uint32_t(BILLBOARD_DECORATION);
  EXPECT_GT(torch_pixels, 50u);
  size_t facet_pixels = 0;
  for (uint32_t w : depth_) facet_pixels += (w & 7) == 6;
  EXPECT_GT(facet_pixels, 640u * 480u * 9 / 10);

  // Looking away, the torch is not collected.
  render(pose(600, 600, 160, 256));
  EXPECT_EQ(billboards.count, 0);
}

TEST_F(IndoorViewTest, ALoopingBspTreeInMemoryEndsTheWalk) {
  // The loader refuses looping trees; a tree damaged in memory still cannot hang the walk.
  ASSERT_GE(indoor_level.bsp_node_count, 2);
  indoor_level.bsp_nodes[1].front = 0;
  indoor_level.bsp_nodes[1].back = 1;
  indoor_level.bsp_nodes[0].front = 1;
  render(pose(1300, 512, 128, 0));
  EXPECT_LE(indoor_view_list.facet_count, IndoorViewList::kMaxFacets);
  EXPECT_EQ(visible_sectors().count(2), 1u);
}

TEST_F(IndoorViewTest, SamplesLandOnTheTextureCoordinatesOfTheWorldPoint) {
  // The hall's ceiling (z = 512) seen with the view pitched up: a point on it, projected, samples
  // its own texture coordinates (u = x + offset, v = offset - y) and its view depth.
  int ceiling = -1;
  for (int i = 0; i < indoor_level.facet_count && ceiling < 0; ++i)
    if (indoor_level.facets[i].kind == POLYGON_CEILING && indoor_level.facets[i].front_sector == 1) ceiling = i;
  ASSERT_GE(ceiling, 0);
  int checked = 0;
  for (int32_t pitch : {0, 100, 200}) {
    indoor_camera.setup(pose(300, 300, 300, 256, pitch), false);
    setup_facet_texturing(ceiling, nullptr);
    for (const auto& [x, y] : {std::pair{1000, 1000}, std::pair{900, 1000}, std::pair{1000, 850}, std::pair{700, 700},
                               std::pair{600, 650}}) {
      int32_t depth, lateral, vertical, sx, sy;
      indoor_core().transform_point_fixed(x, y, 512, &depth, &lateral, &vertical, false);
      indoor_core().project_point(depth, lateral, vertical, &sx, &sy);
      if (sx < 0 || sx > 639 || sy < 0 || sy > 479) continue;
      SpanSample s;
      facet_span_sample(sx, sy, &s);
      ++checked;
      // About one pixel of rounding in the projection: up to about 12 texels at these grazing
      // distances (the depth changes by 7 units per screen row there).
      EXPECT_NEAR(double(s.u) / 65536, x + facet_setup.offset_u, 12.0) << pitch << " " << x << "," << y;
      EXPECT_NEAR(double(s.v) / 65536, facet_setup.offset_v - y, 12.0) << pitch << " " << x << "," << y;
      EXPECT_NEAR(double(s.depth) / 65536, double(depth) / 65536, 12.0) << pitch;
    }
  }
  EXPECT_GE(checked, 5);
}

}  // namespace
