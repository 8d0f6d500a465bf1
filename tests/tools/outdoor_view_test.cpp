// The software outdoor view on the generated maps: every view pixel drawn exactly once (spans tile
// each line, no pixel keeps its sentinel) at many random poses; ground where a ray cast on the
// height field meets the map and sky where nothing lies within reach; a frame without a sweep
// equals a redraw at the same pose and time; trees stand on the ground as billboards; the case
// tables of the texture-plane maths, the rings, the wedge's octants, the polygon and billboard
// lists' capacities, the mappers (a face drawn from its nearer end) and the rasteriser's limits.
//
// With ORV_OUTDOOR_SHOTS=FOLDER the views at the fixed poses are written there as PNG pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"
#include "datagen/tiles.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/CharacterEnums.h"
#include "party/DescriptionLists.h"
#include "party/LevelLoad.h"
#include "party/Party.h"
#include "world/StationaryLightStack.h"
#include "world/MobileLightStack.h"
#include "plat/clock.h"
#include "support/frame_compare.h"
#include "support/png_writer.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorBuildings.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/Picking.h"
#include "world/Terrain.h"
#include "world/TileTable.h"

namespace {

constexpr uint32_t kSentinelDepth = 0x5A5A1234u;  // low half never written by terrain or sky
constexpr uint16_t kSentinelPixel = 0xF81F;

struct Pose {
  int32_t x, y, z, yaw, pitch;
};

class OutdoorViewTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(96 * 1024);
    std::vector<datagen::LodItem> bitmaps;
    for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) bitmaps.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_tile_textures()) bitmaps.push_back({e.name, e.entry, 0, 0});
    for (datagen::NamedEntry& e : datagen::make_outdoor_textures()) bitmaps.push_back({e.name, e.entry, 0, 0});
    for (const datagen::NamedTexture& t : datagen::make_water_frames())
      bitmaps.push_back({t.name, datagen::make_texture_entry(t.name, t.texture, {true}), 0, 0});
    for (int id : datagen::demo_sprite_palette_ids())
      bitmaps.push_back({datagen::palette_entry_name(id), datagen::make_palette_entry(id, datagen::make_palette(id)), 0, 0});
    datagen::write_file(dir_ / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", bitmaps}}));
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    // The decorations' sprites and frames.
    std::vector<datagen::LodItem> sprites;
    for (const datagen::NamedSprite& n : datagen::make_demo_sprites())
      sprites.push_back({n.name, datagen::make_sprite_entry(n.name, n.sprite), 0, 0});
    datagen::write_file(dir_ / "sprites.lod", datagen::make_data_archive({{"sprites08", sprites}}));
    ASSERT_TRUE(sprite_archive.open("sprites.lod"));
    frame_table_sprite_loader = [](const char* name, int palette) { return sprite_archive.load_sprite(name, palette); };
    const datagen::Bytes frames = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    ASSERT_TRUE(sprite_frame_table.load_binary(frames.data(), frames.size()));
    const datagen::OdmMap demo = datagen::make_demo_map();
    const datagen::OdmMap bench = datagen::make_bench_map();
    std::vector<datagen::LodItem> icons = {
        {"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0},
        {"out01", datagen::make_texture_entry("out01", datagen::make_map_overview(demo)), 0, 0},
        {"outb1", datagen::make_texture_entry("outb1", datagen::make_map_overview(bench)), 0, 0}};
    datagen::write_file(dir_ / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    std::vector<datagen::LodItem> items = {
        {"out01.odm", datagen::make_packed_entry(datagen::make_odm_body(demo)), 0, 0},
        {"out01.ddm", datagen::make_packed_entry(datagen::make_ddm_body(demo)), 0, 0},
        {"outb1.odm", datagen::make_packed_entry(datagen::make_odm_body(bench)), 0, 0},
        {"outb1.ddm", datagen::make_packed_entry(datagen::make_ddm_body(bench)), 0, 0},
        {"out15.odm", datagen::make_packed_entry(datagen::make_odm_body(datagen::make_out15_map())), 0, 0},
        {"out15.ddm", datagen::make_packed_entry(datagen::make_ddm_body(datagen::make_out15_map())), 0, 0}};
    datagen::write_file(dir_ / "games.lod", datagen::make_working_archive(items, "chapter", true));
    games_.close_and_free();
    games_.allocate_buffers(300, 0);
    ASSERT_TRUE(games_.open("games.lod", true));
    datagen::write_file(dir_ / "new.lod", datagen::make_working_archive({}, "chapter", false));
    save_.close_and_free();
    save_.allocate_buffers(300, 0);
    ASSERT_TRUE(save_.open("new.lod", true));
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    const datagen::Bytes tiles = datagen::tile_table_image(datagen::demo_tile_rows());
    tile_table.read_bin(tiles.data(), tiles.size());
    // Building faces scroll with the tick: a clock that stands still.
    previous_clock_ = plat::set_clock(&clock_);
    party = Party{};
    party.game_time = 13 * 60 * 256;  // 13:00 on day 1
    action_timer.total = 0;           // the sky's scroll and the waves stand still
    game_timer.total = 0;
    app_flags = 0;
    outdoor_render_settings = OutdoorRenderSettings{};
    ini_settings.no_decorations = 1;  // terrain and sky only: the checks below read them
    viewport.set_rect(8, 8, 468, 351);
    viewport.set_horizon(static_cast<int32_t>(0.55f * 65536.0f));
    viewport.hardware_path = false;
    view_settings = {8, 8, 468, 351};
    pixels_.assign(640 * 480, 0);
    depth_.assign(640 * 480, 0);
  }

  void TearDown() override {
    map_kind = MAP_KIND_NONE;
    map_is_out15 = false;
    is_night = false;
    fog_flags = 0;
    fog_start = fog_end = 0;
    outdoor_map.release();
    billboards.count = 0;
    frame_table_sprite_loader = nullptr;
    sprite_frame_table.release();
    sprite_archive.release_range(0, LODSpriteArchive::kMaxSprites);
    sprite_archive.release_level_sprites();
    sprite_archive.file().close_and_free();
    decoration_descriptions.release();
    tile_table.release();
    bitmaps_archive.release_all();
    bitmaps_archive.file().close_and_free();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    palette_manager.reset();
    games_.close_and_free();
    save_.close_and_free();
    ini_settings = IniSettings{};
    outdoor_render_settings = OutdoorRenderSettings{};
    plat::set_clock(previous_clock_);
    ShellTest::TearDown();
  }

  void enter(const char* name) {
    map_kind = MAP_KIND_OUTDOOR;
    try {
      enter_outdoor_level(name, 0);
    } catch (...) {
      for (const auto& b : boxes) ADD_FAILURE() << b.caption << ": " << b.text;
      throw;
    }
    build_terrain_detail_rings(10, 15, 25);
    outdoor_renderer.setup_view();
  }

  void place(const Pose& p) {
    outdoor_camera.x = p.x;
    outdoor_camera.y = p.y;
    outdoor_camera.z = p.z;
    outdoor_camera.yaw = p.yaw;
    outdoor_camera.pitch = p.pitch;
  }

  void fill_sentinels() {
    std::fill(pixels_.begin(), pixels_.end(), kSentinelPixel);
    std::fill(depth_.begin(), depth_.end(), kSentinelDepth);
  }

  OutdoorFrameTarget target() { return {pixels_.data(), 640, depth_.data()}; }

  void render(const Pose& p, bool redraw = true) {
    place(p);
    render_outdoor_frame(redraw, target());
  }

  // Every line of the clip rectangle tiled once by the sweep's spans, and no view pixel left with
  // its sentinel. Returns a description of the first fault ("" when none).
  std::string coverage_fault() const {
    const CViewport& vp = viewport;
    const int rows = vp.clip_y2 - vp.clip_y1 + 1;
    std::vector<std::vector<std::pair<int, int>>> lines(static_cast<size_t>(rows));
    for (int i = 0; i < span_buffers.span_count; ++i) {
      const Span& s = span_buffers.spans[i];
      if (s.y < vp.clip_y1 || s.y > vp.clip_y2) return "span on line " + std::to_string(s.y) + " outside the view";
      lines[size_t(s.y - vp.clip_y1)].push_back({s.start_x, s.count});
    }
    if (span_buffers.span_count < kMaxSpans && span_buffers.spans[span_buffers.span_count].start_x != -1)
      return "no end record";
    for (int r = 0; r < rows && span_buffers.stopped_y < 0; ++r) {
      auto& l = lines[size_t(r)];
      std::sort(l.begin(), l.end());
      int x = vp.clip_x1;
      for (const auto& [start, count] : l) {
        if (start != x || count <= 0)
          return "line " + std::to_string(r + vp.clip_y1) + ": span at " + std::to_string(start) + " (" +
                 std::to_string(count) + ") where " + std::to_string(x) + " was due";
        x += count;
      }
      if (x != vp.clip_x2 + 1) return "line " + std::to_string(r + vp.clip_y1) + " ends at " + std::to_string(x);
    }
    for (int y = vp.clip_y1; y <= vp.clip_y2; ++y)
      for (int x = vp.clip_x1; x <= vp.clip_x2; ++x)
        if (depth_[size_t(y) * 640 + size_t(x)] == kSentinelDepth)
          return "pixel " + std::to_string(x) + "," + std::to_string(y) + " not drawn";
    return "";
  }

  // The view rectangle as a PNG picture.
  void write_png(const std::string& path) const {
    const CViewport& vp = viewport;
    const int w = vp.clip_x2 - vp.clip_x1 + 1, h = vp.clip_y2 - vp.clip_y1 + 1;
    test_png::write_png_565(path, &pixels_[size_t(vp.clip_y1) * 640 + size_t(vp.clip_x1)], w, h, 640);
  }

  plat::VirtualClock clock_{5000};
  plat::Clock* previous_clock_ = nullptr;
  // The level readers read the two archives of the game.
  LODFile& games_ = games_archive;
  LODFile& save_ = save_archive;
  std::vector<uint16_t> pixels_;
  std::vector<uint32_t> depth_;
};

// Random poses over the whole map: heights from the ground to high above it, every yaw, pitches
// both ways, the map's edges and corners.
std::vector<Pose> random_poses(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::vector<Pose> poses;
  for (int i = 0; i < count; ++i) {
    Pose p;
    const int where = int(rng() % 4);
    auto coordinate = [&] { return int32_t(rng() % 65536) - 32768; };
    p.x = coordinate();
    p.y = coordinate();
    if (where == 1) p.x = (rng() & 1) ? 32767 - int32_t(rng() % 800) : -32768 + int32_t(rng() % 800);
    if (where == 2) p.y = (rng() & 1) ? 32767 - int32_t(rng() % 800) : -32768 + int32_t(rng() % 800);
    const int ground = terrain_height_at(p.x, p.y, nullptr, 1);
    p.z = ground + 40 + int32_t(rng() % (i % 5 == 0 ? 4000 : 400));
    p.yaw = i % 16 == 0 ? 256 * int32_t(rng() % 8) : int32_t(rng() % 2048);
    p.pitch = int32_t(rng() % 257) - 128;
    if (i % 3 == 0) p.pitch = 0;
    poses.push_back(p);
  }
  return poses;
}

TEST_F(OutdoorViewTest, EveryViewPixelIsDrawnOnceAtRandomPoses) {
  for (const char* map : {"out01.odm", "outb1.odm"}) {
    SCOPED_TRACE(map);
    enter(map);
    int tested = 0;
    for (const Pose& p : random_poses(map[3] == '0' ? 11u : 12u, 150)) {
      fill_sentinels();
      render(p);
      const std::string fault = coverage_fault();
      ASSERT_EQ(fault, "") << "pose " << p.x << "," << p.y << "," << p.z << " yaw " << p.yaw << " pitch " << p.pitch;
      // Nothing outside the view is touched.
      for (int y = 0; y < 480; y += 7) {
        EXPECT_EQ(depth_[size_t(y) * 640 + 2], kSentinelDepth);
        EXPECT_EQ(depth_[size_t(y) * 640 + 500], kSentinelDepth);
      }
      ++tested;
    }
    EXPECT_EQ(tested, 150);
  }
}

// Casts the ray of pixel (x, y) over the height field: the depth along the view axis of the first
// point below the ground, or -1 when none lies within `reach`.
double ray_cast_depth(int x, int y, double reach) {
  const double f = outdoor_renderer.focal_length;
  const double lateral = (viewport.centre_x - x) / f, vertical = (viewport.centre_y - y) / f;
  const double yaw = outdoor_camera.yaw * M_PI / 1024.0, pitch = outdoor_camera.pitch * M_PI / 1024.0;
  // View (1, lateral, vertical) back to the world: pitch, then yaw.
  const double d = std::cos(pitch) * 1.0 - std::sin(pitch) * vertical;
  const double v = std::sin(pitch) * 1.0 + std::cos(pitch) * vertical;
  const double wx = std::cos(yaw) * d - std::sin(yaw) * lateral;
  const double wy = std::sin(yaw) * d + std::cos(yaw) * lateral;
  const double wz = v;
  double previous = 0.0;
  for (double t = 4.0; t < reach; t += 4.0) {
    const double px = outdoor_camera.x + wx * t, py = outdoor_camera.y + wy * t, pz = outdoor_camera.z + wz * t;
    if (px < -32768 || px > 32767 || py < -32768 || py > 32767) return -1.0;
    if (pz < terrain_height_at(int32_t(std::floor(px)), int32_t(std::floor(py)), nullptr, 1)) {
      // The border cells read corners off the grid differently: no reference there.
      if (std::fabs(px) > 32768 - 1024 || std::fabs(py) > 32768 - 1024) return -2.0;
      return (previous + t) / 2;
    }
    previous = t;
  }
  return -1.0;
}

TEST_F(OutdoorViewTest, GroundWhereRaysMeetTheMapAndSkyWhereNothingIsInReach) {
  enter("out01.odm");
  const double mist = outdoor_render_settings.mist_distance;
  const double band2 = 15 * 512;
  int ground = 0, sky = 0;
  for (const Pose& p : random_poses(21u, 12)) {
    fill_sentinels();
    render(p);
    for (int y = viewport.clip_y1 + 2; y < viewport.clip_y2 - 2; y += 13)
      for (int x = viewport.clip_x1 + 2; x < viewport.clip_x2 - 2; x += 17) {
        const uint32_t word = depth_[size_t(y) * 640 + size_t(x)];
        // Skip pixels next to a projected edge (a crest's silhouette against farther ground, or
        // the sky's border): their neighbours disagree on what they show.
        bool mixed = false;
        const double own = double(word >> 16);
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const uint32_t n = depth_[size_t(y + dy) * 640 + size_t(x + dx)];
            mixed = mixed || ((n == 0xFFFF0000u) != (word == 0xFFFF0000u)) ||
                    (word != 0xFFFF0000u && std::fabs(double(n >> 16) - own) > 0.2 * own + 16);
          }
        // The march meets only the ground: a building in front of it is another test's.
        if (mixed || ((word & 7) == 6 && (word & 0xFFFF) != 0)) continue;
        const double hit = ray_cast_depth(x, y, std::min(mist, band2) * 1.5);
        if (hit > 0 && hit < std::min(mist, band2) * 0.9) {
          ASSERT_NE(word, 0xFFFF0000u) << "sky at " << x << "," << y << " where the ground lies at " << hit;
          const double drawn = double(word >> 16);
          // Within the spread of depth over the 16-pixel piece around the pixel (one depth word
          // serves a whole piece), and the march's step.
          double low = hit, high = hit;
          for (int dx : {-16, 16}) {
            const double h = ray_cast_depth(x + dx, y, std::min(mist, band2) * 1.5);
            if (h > 0) low = std::min(low, h), high = std::max(high, h);
          }
          EXPECT_GE(drawn, low - 8.0 - 0.1 * low) << x << "," << y;
          EXPECT_LE(drawn, high + 8.0 + 0.1 * high) << x << "," << y << " pose " << p.x << "," << p.y << "," << p.z << " yaw " << p.yaw << " pitch " << p.pitch;
          ++ground;
        } else if (hit == -1.0) {
          const double reach = outdoor_renderer.view_distance;
          if (ray_cast_depth(x, y, reach + 2048) == -1.0) {
            EXPECT_EQ(word, 0xFFFF0000u) << "ground at " << x << "," << y << " with nothing in reach";
            ++sky;
          }
        }
      }
  }
  EXPECT_GT(ground, 300);
  EXPECT_GT(sky, 50);
}

// The world direction of the ray through the point (x, y) of the view.
struct Ray {
  double ox, oy, oz, dx, dy, dz;
};
Ray pixel_ray(double x, double y) {
  const double f = outdoor_renderer.focal_length;
  const double lateral = (viewport.centre_x - x) / f, vertical = (viewport.centre_y - y) / f;
  const double yaw = outdoor_camera.yaw * M_PI / 1024.0, pitch = outdoor_camera.pitch * M_PI / 1024.0;
  const double d = std::cos(pitch) * 1.0 - std::sin(pitch) * vertical;
  const double v = std::sin(pitch) * 1.0 + std::cos(pitch) * vertical;
  return {double(outdoor_camera.x), double(outdoor_camera.y), double(outdoor_camera.z),
          std::cos(yaw) * d - std::sin(yaw) * lateral, std::sin(yaw) * d + std::cos(yaw) * lateral, v};
}

// What the ray through (x, y) shows first: a building facet's object id, or 0 for the ground and
// the sky; -1 when a facet is met nearer than 16 (the near clip may cut it). The facets as the
// renderer draws them: the model's vertices + 4, front faces only, invisible ones skipped. The
// ground is marched (steps of 2) only up to the facet's distance.
int first_met(double x, double y) {
  const Ray r = pixel_ray(x, y);
  double best = 1e30;
  int id = 0;
  for (int m = 0; m < outdoor_map.model_count; ++m) {
    const ODMModelBuffers& b = outdoor_map.buffers(m);
    for (int fi = 0; fi < outdoor_map.models[m].facet_count; ++fi) {
      const ODMFacet& f = b.facets[fi];
      if (f.attributes & FACET_INVISIBLE) continue;
      const int n = f.vertex_count;
      std::vector<std::array<double, 3>> p(size_t(n), std::array<double, 3>{});
      for (int i = 0; i < n; ++i) {
        const ODMVertex& v = b.vertices[f.vertex_ids[i]];
        p[size_t(i)] = {v.x + 4.0, v.y + 4.0, v.z + 4.0};
      }
      // Newell's normal: out of the front.
      double nx = 0, ny = 0, nz = 0;
      for (int i = 0; i < n; ++i) {
        const auto& a = p[size_t(i)];
        const auto& c = p[size_t((i + 1) % n)];
        nx += (a[1] - c[1]) * (a[2] + c[2]);
        ny += (a[2] - c[2]) * (a[0] + c[0]);
        nz += (a[0] - c[0]) * (a[1] + c[1]);
      }
      const double facing = nx * (r.ox - p[0][0]) + ny * (r.oy - p[0][1]) + nz * (r.oz - p[0][2]);
      const double along = nx * r.dx + ny * r.dy + nz * r.dz;
      if (facing <= 0 || along >= 0) continue;
      const double t = facing / -along;
      if (t <= 0 || t >= best) continue;
      const double hx = r.ox + t * r.dx, hy = r.oy + t * r.dy, hz = r.oz + t * r.dz;
      // Inside: on the inner side of every edge (the facets are convex).
      bool inside = true;
      for (int i = 0; i < n && inside; ++i) {
        const auto& a = p[size_t(i)];
        const auto& c = p[size_t((i + 1) % n)];
        const double ex = c[0] - a[0], ey = c[1] - a[1], ez = c[2] - a[2];
        const double qx = hx - a[0], qy = hy - a[1], qz = hz - a[2];
        const double cx = ey * qz - ez * qy, cy = ez * qx - ex * qz, cz = ex * qy - ey * qx;
        inside = cx * nx + cy * ny + cz * nz >= 0;
      }
      if (!inside) continue;
      best = t;
      id = ((m << 6) | fi) << 3 | 6;
    }
  }
  if (id == 0) return 0;
  // The depth along the view axis.
  const double pitch = outdoor_camera.pitch * M_PI / 1024.0;
  const double yaw = outdoor_camera.yaw * M_PI / 1024.0;
  const double depth = best * (std::cos(pitch) * (std::cos(yaw) * r.dx + std::sin(yaw) * r.dy) + std::sin(pitch) * r.dz);
  if (depth < 16) return -1;
  for (double t = 2.0; t < best; t += 2.0) {
    const double px = r.ox + r.dx * t, py = r.oy + r.dy * t, pz = r.oz + r.dz * t;
    if (pz < terrain_height_at(int32_t(std::floor(px)), int32_t(std::floor(py)), nullptr, 1)) return 0;
  }
  return id;
}

// Poses around and inside the demo map's three buildings.
std::vector<Pose> town_poses(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::vector<Pose> poses;
  for (int i = 0; i < count; ++i) {
    Pose p;
    if (i % 4 == 0) {  // inside the hall
      p.x = 13312 + 64 + int32_t(rng() % 896);
      p.y = 3584 + 64 + int32_t(rng() % 1152);
      p.z = 100 + int32_t(rng() % 500);
    } else {
      p.x = 10500 + int32_t(rng() % 4500);
      p.y = 1000 + int32_t(rng() % 5000);
      p.z = terrain_height_at(p.x, p.y, nullptr, 1) + 40 + int32_t(rng() % (i % 3 == 0 ? 1500 : 400));
    }
    p.yaw = int32_t(rng() % 2048);
    p.pitch = int32_t(rng() % 257) - 128;
    if (i % 3 == 1) p.pitch = 0;
    poses.push_back(p);
  }
  return poses;
}

// Every view pixel more than a pixel from an edge or a line where surfaces meet carries the id of
// the building facet its ray meets first, else the ground's or the sky's 0; the view stays
// covered once, and each building facet that became a polygon is marked as sent.
TEST_F(OutdoorViewTest, BuildingPixelsCarryTheFacetTheirRayMeetsFirst) {
  enter("out01.odm");
  ASSERT_EQ(outdoor_map.model_count, 3 + int(datagen::town_houses().size()));
  int facets = 0, ground = 0, tested_poses = 0;
  for (const Pose& p : town_poses(31u, 200)) {
    fill_sentinels();
    render(p);
    ASSERT_EQ(coverage_fault(), "") << "pose " << p.x << "," << p.y << "," << p.z << " yaw " << p.yaw;
    for (int k = 0; k < outdoor_polygon_count; ++k) {
      const OutdoorPolygon& q = outdoor_polygons[k];
      if (q.kind != OUTDOOR_POLYGON_FACE) continue;
      ASSERT_EQ(q.facet->drawn, 1);
      ASSERT_EQ(q.facet->attributes & FACET_INVISIBLE, 0u);
      ASSERT_EQ(q.object_id, building_object_id(q.model_index, q.facet_index));
    }
    for (int y = viewport.clip_y1 + 3; y < viewport.clip_y2 - 2; y += 31)
      for (int x = viewport.clip_x1 + 3; x < viewport.clip_x2 - 2; x += 41) {
        const int expected = first_met(x, y);
        if (expected < 0) continue;
        bool clear = true;
        for (int dy = -1; dy <= 1 && clear; ++dy)
          for (int dx = -1; dx <= 1 && clear; ++dx)
            if (dx || dy) clear = first_met(x + 1.5 * dx, y + 1.5 * dy) == expected;
        if (!clear) continue;
        const uint32_t word = depth_[size_t(y) * 640 + size_t(x)];
        const int drawn = (word & 7) == 6 ? int(word & 0xFFFF) : 0;
        ASSERT_EQ(drawn, expected) << "pixel " << x << "," << y << " pose " << p.x << "," << p.y << "," << p.z
                                   << " yaw " << p.yaw << " pitch " << p.pitch;
        (expected ? facets : ground) += 1;
      }
    ++tested_poses;
  }
  EXPECT_EQ(tested_poses, 200);
  EXPECT_GT(facets, 5000);
  EXPECT_GT(ground, 8000);
}

TEST_F(OutdoorViewTest, AFrameWithoutASweepEqualsARedrawAtTheSamePoseAndTime) {
  enter("out01.odm");
  const Pose p{-2000, -3000, 0, 300, 0};
  const Pose high{p.x, p.y, terrain_height_at(p.x, p.y, nullptr, 1) + 300, p.yaw, -20};
  fill_sentinels();
  render(high);
  const std::vector<uint16_t> first = pixels_;
  const std::vector<uint32_t> first_depth = depth_;
  fill_sentinels();
  render(high, false);
  EXPECT_EQ(pixels_, first);
  EXPECT_EQ(depth_, first_depth);
  EXPECT_EQ(coverage_fault(), "");
}

TEST_F(OutdoorViewTest, FixedPosesLookRight) {
  const char* folder = std::getenv("ORV_OUTDOOR_SHOTS");
  enter("out01.odm");
  const Pose poses[] = {{0, 0, 0, 0, 0}, {-6000, -6000, 0, 256, 0}, {3000, -8000, 0, 700, -60}, {0, 0, 0, 1024, 40}};
  int n = 0;
  for (Pose p : poses) {
    p.z = terrain_height_at(p.x, p.y, nullptr, 1) + 200;
    fill_sentinels();
    render(p);
    EXPECT_EQ(coverage_fault(), "");
    // The upper view shows sky (the sky bitmap's colours), the lower ground.
    int sky = 0, ground = 0;
    for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x) {
      sky += depth_[size_t(viewport.clip_y1 + 2) * 640 + size_t(x)] == 0xFFFF0000u;
      ground += depth_[size_t(viewport.clip_y2 - 2) * 640 + size_t(x)] != 0xFFFF0000u;
    }
    if (p.pitch <= 0) {
      EXPECT_GT(sky, 300) << n;
    }
    EXPECT_GT(ground, 300) << n;
    if (folder) write_png(std::string(folder) + "/outdoor-" + std::to_string(n) + ".png");
    ++n;
  }
}

// From the square's east edge, looking down the street, the street's buildings stand on both sides
// with the first two doors in sight; from the street's middle the doors of both sides face the
// view's middle line. With ORV_OUTDOOR_SHOTS the two views are written as "street-N.png".
TEST_F(OutdoorViewTest, TheStreetsHousesStandOnBothSidesWithTheirDoorsInSight) {
  const char* folder = std::getenv("ORV_OUTDOOR_SHOTS");
  enter("out01.odm");
  const std::vector<datagen::TownHouse>& town = datagen::town_houses();
  ASSERT_GE(town.size(), 2u);
  const datagen::TownDoor first = datagen::town_door(0), second = datagen::town_door(1);
  const int32_t street_y = (first.y + second.y) / 2;
  const Pose poses[] = {{first.x - 1800, street_y, 0, 0, 0}, {first.x - 300, street_y, 0, 0, 0}};
  int n = 0;
  for (Pose p : poses) {
    p.z = terrain_height_at(p.x, p.y, nullptr, 1) + 160;
    fill_sentinels();
    render(p);
    EXPECT_EQ(coverage_fault(), "");
    int left = 0, right = 0, doors = 0;
    const int middle = (viewport.clip_x1 + viewport.clip_x2) / 2;
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x) {
        const uint32_t word = depth_[size_t(y) * 640 + size_t(x)];
        if ((word & 7) != 6 || (word & 0xFFFF) == 0) continue;
        for (size_t i = 0; i < town.size(); ++i)
          for (int f = 0; f < outdoor_map.models[3 + i].facet_count; ++f)
            if (int(word & 0xFFFF) == building_object_id(3 + int(i), f)) {
              (x < middle ? left : right) += 1;
              doors += outdoor_map.buffers(3 + int(i)).facets[f].event_id != 0;
            }
      }
    EXPECT_GT(left, 2000) << n;  // the north side, on the left looking east
    EXPECT_GT(right, 2000) << n;
    EXPECT_GT(doors, 200) << n;
    if (folder) write_png(std::string(folder) + "/street-" + std::to_string(n) + ".png");
    ++n;
  }
}

TEST_F(OutdoorViewTest, TreesStandInTheViewAsBillboards) {
  ini_settings.no_decorations = 0;
  enter("out01.odm");
  // The demo map's first tree, seen from 1500 units south of it, looking north.
  int tree = -1;
  for (int i = 0; i < outdoor_map.decoration_count() && tree < 0; ++i)
    if (outdoor_map.decoration_name(i) == std::string("tree01")) tree = i;
  ASSERT_GE(tree, 0);
  int32_t at[3];
  std::memcpy(at, outdoor_map.decoration_record(tree) + 4, 12);
  const Pose p{at[0], at[1] - 1500, terrain_height_at(at[0], at[1] - 1500, nullptr, 1) + 160, 512, 0};
  fill_sentinels();
  render(p);
  EXPECT_EQ(coverage_fault(), "");
  ASSERT_GT(billboards.count, 0);
  // Its pixels carry its object id and lie about the view's centre column, over its foot.
  const uint16_t id = uint16_t(tree * 8 + 5);
  int pixels = 0, lowest = -1, left = 640, right = -1;
  for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
    for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x)
      if ((depth_[size_t(y) * 640 + size_t(x)] & 0xFFFF) == id) {
        ++pixels;
        lowest = std::max(lowest, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(pixels, 200);
  EXPECT_LE(left, viewport.centre_x);
  EXPECT_GE(right, viewport.centre_x);
  // The foot: the ground point's projection (depth 1500, 160 below the eye, plus the ground's rise).
  const double foot = viewport.centre_y + double(outdoor_renderer.focal_length) * (p.z - at[2]) / 1500.0;
  EXPECT_NEAR(lowest, foot, 12.0);
  const char* folder = std::getenv("ORV_OUTDOOR_SHOTS");
  if (folder) write_png(std::string(folder) + "/outdoor-tree.png");
}

// The daily fog: at 4 o'clock the sky is drawn; from 5 the background is the one fog colour.
TEST_F(OutdoorViewTest, FogFillsTheBackgroundFromFiveOClock) {
  enter("out01.odm");
  const Pose p{0, 0, terrain_height_at(0, 0, nullptr, 1) + 300, 100, 0};
  auto background_colours = [&] {
    std::vector<uint16_t> colours;
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x)
        if (depth_[size_t(y) * 640 + size_t(x)] == 0xFFFF0000u) colours.push_back(pixels_[size_t(y) * 640 + size_t(x)]);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
  };
  fog_flags |= 1;
  party.game_time = 4 * 60 * 256;
  fill_sentinels();
  render(p);
  EXPECT_EQ(coverage_fault(), "");
  EXPECT_GT(background_colours().size(), 1u);
  party.game_time = 5 * 60 * 256;
  fill_sentinels();
  render(p);
  EXPECT_EQ(coverage_fault(), "");
  EXPECT_EQ(background_colours().size(), 1u);
  fog_flags &= ~1;
}

// Golden hashes of the view (colours and depth words) at two fixed poses, looked at as
// outdoor-0.png and outdoor-2.png; the geometry and coverage are checked apart above.
TEST_F(OutdoorViewTest, GoldenFramesAtFixedPoses) {
  enter("out01.odm");
  auto hash = [&](bool depth) {
    uint64_t h = 1469598103934665603ull;
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x) {
        const uint32_t v = depth ? depth_[size_t(y) * 640 + size_t(x)] : pixels_[size_t(y) * 640 + size_t(x)];
        for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
      }
    return h;
  };
  struct Golden {
    Pose pose;
    uint64_t frame, depth;
  } goldens[] = {{{0, 0, 0, 0, 0}, 16248965036656500973ull, 6486742366589051334ull},
                 {{3000, -8000, 0, 700, -60}, 12182954042778222526ull, 12900544580312378908ull}};
  for (Golden& g : goldens) {
    g.pose.z = terrain_height_at(g.pose.x, g.pose.y, nullptr, 1) + 200;
    fill_sentinels();
    render(g.pose);
    EXPECT_EQ(hash(false), g.frame) << std::hex << hash(false);
    EXPECT_EQ(hash(true), g.depth) << std::hex << hash(true);
  }
}

// The town of "out01" (and of "out15.odm") from two poses through the day: the party's start
// looking north at the fountain, the house and the hall, and from the north-east looking down at
// them. Pictures outdoor-<map>-<pose>-<time>.png with ORV_OUTDOOR_SHOTS; hashes of the colours.
TEST_F(OutdoorViewTest, TheTownThroughTheDay) {
  struct Time {
    const char* name;
    int hour, minute;
    bool fog, light;
  };
  const Time times[] = {{"0530", 5, 30, false, false}, {"1300", 13, 0, false, false}, {"2030", 20, 30, false, false},
                        {"2300", 23, 0, false, false},  {"2300-light", 23, 0, false, true}, {"fog", 13, 0, true, false}};
  const char* folder = std::getenv("ORV_OUTDOOR_SHOTS");
  auto hash = [&] {
    uint64_t h = 1469598103934665603ull;
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x) {
        const uint16_t v = pixels_[size_t(y) * 640 + size_t(x)];
        h = (h ^ (v & 0xFF)) * 1099511628211ull;
        h = (h ^ (v >> 8)) * 1099511628211ull;
      }
    return h;
  };
  // The mean brightness (0..255 per channel, summed) of the building pixels and of the rest.
  auto brightness = [&](bool buildings) {
    double sum = 0;
    int n = 0;
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x) {
        const uint32_t w = depth_[size_t(y) * 640 + size_t(x)];
        if (((w & 7) == 6) != buildings) continue;
        const uint16_t c = pixels_[size_t(y) * 640 + size_t(x)];
        sum += ((c >> 11) & 31) * 255.0 / 31 + ((c >> 5) & 63) * 255.0 / 63 + (c & 31) * 255.0 / 31;
        ++n;
      }
    return n ? sum / n : 0.0;
  };
  std::vector<uint64_t> hashes;
  for (const char* map : {"out01.odm", "out15.odm"}) {
    enter(map);
    map_is_out15 = std::string(map) == "out15.odm";
    const Pose poses[] = {{12552, 1816, 0, 512, 0}, {15600, 6000, 0, 1267, -110}};
    for (int pi = 0; pi < 2; ++pi) {
      Pose p = poses[pi];
      p.z = terrain_height_at(p.x, p.y, nullptr, 1) + (pi == 0 ? 160 : 1600);
      std::map<std::string, std::pair<double, double>> seen;  // buildings, the rest
      for (const Time& t : times) {
        if (map_is_out15 && std::string(t.name) != "1300" && std::string(t.name) != "2300") continue;
        SCOPED_TRACE(std::string(map) + " " + std::to_string(pi) + " " + t.name);
        party.game_time = (int64_t{t.hour} * 60 + t.minute) * 256;
        party.effects[PARTY_BUFF_TORCHLIGHT].expiry = t.light ? 1000 : 0;
        party.effects[PARTY_BUFF_TORCHLIGHT].power = t.light ? 3 : 0;
        fog_flags = t.fog ? 1 : 0;
        fog_start = 0;
        fog_end = t.fog ? 4096 : 0;
        if (map_is_out15) fog_start = 50, fog_end = 5000;
        fill_sentinels();
        render(p);
        ASSERT_EQ(coverage_fault(), "");
        const double b = brightness(true), rest = brightness(false);
        EXPECT_GT(b, 0.0) << "no building in view";
        seen[t.name] = {b, rest};
        hashes.push_back(hash());
        if (folder)
          write_png(std::string(folder) + "/outdoor-" + std::string(map).substr(0, 5) + "-" + std::to_string(pi) + "-" +
                    t.name + ".png");
      }
      if (map_is_out15) continue;
      // Dawn and dusk darker than noon, night darker still; the party's light brightens the night.
      const auto& noon = seen["1300"];
      for (const char* dim : {"0530", "2030"}) {
        EXPECT_LT(seen[dim].first, noon.first * 0.9) << dim;
        EXPECT_LT(seen[dim].second, noon.second * 0.9) << dim;
      }
      EXPECT_LT(seen["2300"].first, seen["2030"].first * 0.8);
      EXPECT_GT(seen["2300-light"].first, seen["2300"].first * 1.2);
    }
    outdoor_map.release();
  }
  party.effects[PARTY_BUFF_TORCHLIGHT] = {};
  const std::vector<uint64_t> golden = {2833734510271641897ull, 6808889051783497032ull, 16705745315286931626ull, 17946635661675995575ull, 14547578741623917318ull, 12780923352110794987ull, 4735105347964366476ull, 13267549943785633631ull, 8394538694345942752ull, 12167992837981292467ull, 14904059307284366990ull, 16095138136549806455ull, 565748848897923020ull, 565748848897923020ull, 4207689786258219332ull, 4207689786258219332ull};
  std::string all;
  for (uint64_t h : hashes) all += std::to_string(h) + "ull, ";
  EXPECT_EQ(hashes, golden) << all;
}

// The building pass: a full polygon list ends it (the 1999th polygon is the last), invisible facets
// never become polygons, and a frame without a sweep shades exactly as a redraw at its minute.
TEST_F(OutdoorViewTest, TheBuildingPass) {
  enter("out01.odm");
  // Above the fountain, looking down at its open column.
  const Pose above{12800, 2700, 1200, 512, -400};
  place(above);
  outdoor_camera.update_angles();
  update_outdoor_view_angles();
  begin_outdoor_polygon_list();
  reset_new_edge_rows();
  RenderBuildings();
  const int all = outdoor_polygon_count;
  ASSERT_GT(all, 10);
  EXPECT_EQ(outdoor_renderer.building_polygons, all);
  const ODMModelBuffers& fountain = outdoor_map.buffers(2);
  for (int i = 0; i < outdoor_map.models[2].facet_count; ++i) {
    const bool invisible = (fountain.facets[i].attributes & FACET_INVISIBLE) != 0;
    if (invisible) {
      EXPECT_EQ(fountain.facets[i].drawn, 0) << i;
    }
  }
  EXPECT_EQ(fountain.facets[8].drawn, 1);  // the water below it
  EXPECT_EQ(outdoor_map.models[2].flags & 1, 1u);
  // With 1998 records taken one more building polygon fits, then the pass ends.
  for (int taken : {kMaxOutdoorPolygons - 1, kMaxOutdoorPolygons}) {
    begin_outdoor_polygon_list();
    reset_new_edge_rows();
    outdoor_polygon_count = taken;
    RenderBuildings();
    EXPECT_EQ(outdoor_polygon_count, kMaxOutdoorPolygons) << taken;
    EXPECT_EQ(outdoor_renderer.building_polygons, kMaxOutdoorPolygons - taken) << taken;
  }
  EXPECT_EQ(outdoor_polygons[kMaxOutdoorPolygons - 1].kind, OUTDOOR_POLYGON_FACE);
  // A model out of view keeps its bit clear and its facets unsent.
  const Pose away{3000, 1816, 300, 1024, 0};  // looking west past the west street's last house, the town behind
  place(away);
  outdoor_camera.update_angles();
  update_outdoor_view_angles();
  begin_outdoor_polygon_list();
  reset_new_edge_rows();
  RenderBuildings();
  EXPECT_EQ(outdoor_polygon_count, 0);
  for (int m = 0; m < outdoor_map.model_count; ++m) EXPECT_EQ(outdoor_map.models[m].flags & 1, 0u) << m;
  EXPECT_EQ(fountain.facets[8].drawn, 0);

  // Shading without a sweep: a redraw at 7:10, then a frame without one at 16:40, equals a redraw
  // at 16:40.
  const Pose town{12552, 1816, 160, 512, 0};
  party.game_time = (7 * 60 + 10) * 256;
  fill_sentinels();
  render(town);
  const std::vector<uint16_t> morning = pixels_;
  party.game_time = (16 * 60 + 40) * 256;
  fill_sentinels();
  render(town, false);
  const std::vector<uint16_t> shaded = pixels_;
  EXPECT_NE(shaded, morning);
  fill_sentinels();
  render(town);
  EXPECT_EQ(pixels_, shaded);
  EXPECT_EQ(coverage_fault(), "");
}

// ---- case tables ----

TEST_F(OutdoorViewTest, TexturePlaneAndGradientCases) {
  place({0, 0, 0, 0, 0});
  update_outdoor_view_angles();
  TexturePlane t;
  t.set_outdoor(0x10000, 0, 0, 0, 0x10000, 0);
  EXPECT_EQ(t.origin[0], 0);
  EXPECT_EQ(t.origin[1], 0);
  EXPECT_EQ(t.origin[2], 0);
  EXPECT_EQ(t.u_axis[0], 0x10000);
  EXPECT_EQ(t.u_axis[1], 0);
  EXPECT_EQ(t.v_axis[1], -0x10000);
  // A zero-area triangle: gradients divided by 1e-7, finite.
  OutdoorPolygon p;
  RenderVertex a, b, c;
  a.screen_x = b.screen_x = c.screen_x = 10;
  a.screen_y = b.screen_y = c.screen_y = 20;
  a.depth = 100, b.depth = 200, c.depth = 300;
  polygon_inverse_depth_gradient(a, b, c, p);
  EXPECT_TRUE(std::isfinite(p.inverse_depth_dx));
  EXPECT_FLOAT_EQ(p.inverse_depth, 0.01f);
  // A zero normal becomes (0, 0, 1.0).
  p.normal[0] = p.normal[1] = p.normal[2] = 0;
  normalize_plane_normal(p);
  EXPECT_EQ(p.normal[2], 0x10000);
  // The frame stamp runs 0..1000.
  outdoor_renderer.frame_stamp = 1000;
  advance_outdoor_frame_stamp();
  EXPECT_EQ(outdoor_renderer.frame_stamp, 0);
  advance_outdoor_frame_stamp();
  EXPECT_EQ(outdoor_renderer.frame_stamp, 1);
}

TEST_F(OutdoorViewTest, RingsAndViewDistance) {
  build_terrain_detail_rings(10, 15, 25);
  EXPECT_EQ(outdoor_renderer.view_distance, 12800);
  // Distances from the corner to the cell's centre; level 0 at or beyond band 3 x 512.
  for (int dy = 0; dy < 128; ++dy)
    for (int dx = 0; dx < 128; ++dx) {
      const TerrainRing& r = terrain_detail_rings[dy * 128 + dx];
      const double d = std::hypot(512.0 * dx + 256, 512.0 * dy + 256);
      ASSERT_EQ(r.level == 0, std::llrint(d) >= 12800) << dx << "," << dy;
      if (d < 65535) {
        ASSERT_EQ(r.distance, std::llrint(d));
      }
    }
  // Bands clamped to 1..127 and ordered.
  build_terrain_detail_rings(0, 500, -3);
  EXPECT_EQ(terrain_band3(), 127);
  EXPECT_EQ(outdoor_renderer.view_distance, 127 * 512);
  build_terrain_detail_rings(30, 20, 10);
  EXPECT_EQ(terrain_band3(), 30);
}

// Octants: yaw / 256, a new one exactly at 256 x k, 2047 still the seventh. Looking east or west
// the strips are columns, looking north or south rows, drawn from the camera's line outwards; the polygon list shows
// it as the order of the cells' lines.
TEST_F(OutdoorViewTest, OctantsTurnAtMultiplesOf256) {
  enter("out01.odm");
  struct Case {
    int32_t yaw;
    bool columns;
    int direction;  // the line's step from one strip to the next: outwards from the camera's cell
  } cases[] = {{0, true, 1},      {255, true, 1},    {256, false, -1},  {511, false, -1},  {512, false, -1},
               {767, false, -1},  {768, true, -1},   {1023, true, -1},  {1024, true, -1},  {1279, true, -1},
               {1280, false, 1},  {1535, false, 1},  {1536, false, 1},  {1791, false, 1},  {1792, true, 1},
               {2047, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    render({0, 0, terrain_height_at(0, 0, nullptr, 1) + 300, c.yaw, 0});
    int lines = 0, last = -1, wrong = 0, across_changes = 0, last_across = -1;
    for (int i = 0; i < outdoor_polygon_count; ++i) {
      const OutdoorPolygon& p = outdoor_polygons[i];
      if (p.kind != OUTDOOR_POLYGON_TERRAIN) continue;
      const int line = c.columns ? p.cell_column : p.cell_row_plus1 - 1;
      const int across = c.columns ? p.cell_row_plus1 - 1 : p.cell_column;
      if (last >= 0 && line != last) {
        ++lines;
        if ((line - last > 0 ? 1 : -1) != c.direction) ++wrong;
      } else if (last >= 0 && across != last_across) {
        ++across_changes;
      }
      last = line;
      last_across = across;
    }
    EXPECT_GT(lines, 5);
    EXPECT_GT(across_changes, 2 * lines);
    EXPECT_EQ(wrong, 0);
  }
  // A yaw above 2047 draws no terrain.
  outdoor_camera.yaw = 2048;
  begin_outdoor_polygon_list();
  draw_terrain();
  EXPECT_EQ(outdoor_polygon_count, 0);
  EXPECT_EQ(outdoor_renderer.strips_drawn, 0);
}

// The polygon list holds 1999: with 1998 taken (by buildings, say) the terrain's first cell takes
// the 1999th and the next cell ends the strip and the pass; with 1999 taken no cell gets one.
TEST_F(OutdoorViewTest, ThePolygonListHolds1999) {
  enter("out01.odm");
  const Pose p{0, 0, terrain_height_at(0, 0, nullptr, 1) + 300, 300, 0};
  render(p);
  ASSERT_GT(outdoor_polygon_count, 2);
  const int full_strips = outdoor_renderer.strips_drawn;
  int first_terrain = 0;
  while (outdoor_polygons[first_terrain].kind != OUTDOOR_POLYGON_TERRAIN) ++first_terrain;
  const OutdoorPolygon first = outdoor_polygons[first_terrain];
  // The terrain pass after a building pass that took `taken` records.
  auto terrain_after = [](int taken) {
    reset_polygon_span_lists();
    begin_outdoor_polygon_list();
    reset_new_edge_rows();
    outdoor_polygon_count = taken;
    draw_terrain();
  };
  terrain_after(kMaxOutdoorPolygons - 1);
  EXPECT_EQ(outdoor_polygon_count, kMaxOutdoorPolygons);
  const OutdoorPolygon& last = outdoor_polygons[kMaxOutdoorPolygons - 1];
  EXPECT_EQ(last.kind, OUTDOOR_POLYGON_TERRAIN);
  EXPECT_EQ(last.cell_column, first.cell_column);
  EXPECT_EQ(last.cell_row_plus1, first.cell_row_plus1);
  EXPECT_EQ(last.normal_index, first.normal_index);
  const int capped_strips = outdoor_renderer.strips_drawn;
  EXPECT_LT(capped_strips, full_strips);

  outdoor_polygons[kMaxOutdoorPolygons - 1].cell_column = 0xAB;
  terrain_after(kMaxOutdoorPolygons);
  EXPECT_EQ(outdoor_polygon_count, kMaxOutdoorPolygons);
  EXPECT_EQ(outdoor_polygons[kMaxOutdoorPolygons - 1].cell_column, 0xAB);
  EXPECT_LE(outdoor_renderer.strips_drawn, capped_strips);
}

// The billboard list holds 500: a visible decoration is the 500th, the next one is refused.
TEST_F(OutdoorViewTest, TheBillboardListHolds500) {
  ini_settings.no_decorations = 0;
  enter("out01.odm");
  int tree = -1;
  for (int i = 0; i < outdoor_map.decoration_count() && tree < 0; ++i)
    if (outdoor_map.decoration_name(i) == std::string("tree01")) tree = i;
  ASSERT_GE(tree, 0);
  int32_t at[4];
  std::memcpy(at, outdoor_map.decoration_record(tree) + 4, 16);
  render({at[0], at[1] - 1500, terrain_height_at(at[0], at[1] - 1500, nullptr, 1) + 160, 512, 0});
  ASSERT_GT(billboards.count, 0);
  const SpriteFrame& frame = *billboards.entries[0].frame;
  billboards.count = BillboardList::kCapacity - 1;
  const Billboard* b = make_outdoor_billboard(frame, at[0], at[1], at[2], at[3], tree, BILLBOARD_DECORATION, true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b, &billboards.entries[BillboardList::kCapacity - 1]);
  EXPECT_EQ(billboards.count, BillboardList::kCapacity);
  EXPECT_EQ(make_outdoor_billboard(frame, at[0], at[1], at[2], at[3], tree, BILLBOARD_DECORATION, true), nullptr);
  EXPECT_EQ(billboards.count, BillboardList::kCapacity);
  // The collector stops at a full list as well.
  collect_outdoor_decorations();
  EXPECT_EQ(billboards.count, BillboardList::kCapacity);
  billboards.count = BillboardList::kCapacity - 1;
  collect_outdoor_decorations();
  EXPECT_EQ(billboards.count, BillboardList::kCapacity);
  billboards.count = 0;
}

// A building face is drawn from its nearer end in pieces of its subdivision: a face whose left end
// is farther runs right to left, so its whole pieces sit at the right and the remainder at the left
// (each piece's depth word is its far end's depth); the mirror image runs left to right.
TEST_F(OutdoorViewTest, AFaceFartherOnTheLeftIsDrawnRightToLeft) {
  enter("out01.odm");
  place({0, 0, 0, 0, 0});
  update_outdoor_view_angles();
  LODTexture& texture = bitmaps_archive.texture(outdoor_map.ground_texture);
  ASSERT_NE(texture.pixels, nullptr);
  TexturePlane plane;
  plane.set_outdoor(0x10000, 0, 0, 0, 0x10000, 0);
  span_context.target = target();
  for (const int lateral : {-0x4CCC, 0x4CCC}) {
    SCOPED_TRACE(lateral);
    OutdoorPolygon p;
    p.kind = OUTDOOR_POLYGON_FACE;
    p.texture = &texture;
    p.texture_plane = &plane;
    p.normal[0] = 0xB333;  // 0.7 forward, 0.3 across
    p.normal[1] = lateral;
    p.distance = -(int64_t{1000} << 16);
    p.subdivision_length = 32;
    p.subdivision_shift = 5;
    p.object_id = 77;
    Span s;
    s.polygon = &p;
    s.start_x = int16_t(viewport.centre_x - 35);
    s.y = int16_t(viewport.centre_y);
    s.count = 70;
    fill_sentinels();
    ASSERT_EQ(face_span_subdivided(s), 1);
    const uint32_t* row = depth_.data() + size_t(s.y) * 640;
    std::vector<int> runs;
    for (int x = s.start_x; x < s.start_x + s.count; ++x) {
      ASSERT_EQ(row[x] & 0xFFFF, 77u) << x;
      if (x == s.start_x || (row[x] >> 16) != (row[x - 1] >> 16))
        runs.push_back(1);
      else
        ++runs.back();
    }
    EXPECT_EQ(row[s.start_x - 1], kSentinelDepth);
    EXPECT_EQ(row[s.start_x + s.count], kSentinelDepth);
    const bool left_farther = (row[s.start_x] >> 16) > (row[s.start_x + s.count - 1] >> 16);
    EXPECT_EQ(left_farther, lateral < 0);
    EXPECT_EQ(runs, left_farther ? std::vector<int>({6, 32, 32}) : std::vector<int>({32, 32, 6}));
  }
  span_context = SpanDrawContext{};
}

// The sun and the normals come from the map file: a sun far from unit length (or a normal that
// is not a number) still gives light levels in range, 0..31 and, on the hardware, 0..40.
TEST_F(OutdoorViewTest, TerrainLightStaysInRangeWithAnyStoredSun) {
  enter("out01.odm");
  ASSERT_GT(terrain_normal_count, 0);
  const int32_t saved[3] = {outdoor_map.sun_direction[0], outdoor_map.sun_direction[1], outdoor_map.sun_direction[2]};
  const int n = std::min(terrain_normal_count, 64);
  for (const int32_t v : {INT32_MAX, INT32_MIN, 0x10000}) {
    for (int i = 0; i < 3; ++i) outdoor_map.sun_direction[i] = v;
    for (int i = 0; i < n; ++i) {
      const int level = terrain_light_level(i), hardware = terrain_light_level_d3d(i);
      EXPECT_TRUE(level >= 0 && level <= 31) << v << " " << i << " " << level;
      EXPECT_TRUE(hardware >= 0 && hardware <= 40) << v << " " << i << " " << hardware;
    }
  }
  const float kept = terrain_normals[0];
  terrain_normals[0] = std::nanf("");
  EXPECT_EQ(terrain_light_level(0), 31);
  EXPECT_EQ(terrain_light_level_d3d(0), 20);
  terrain_normals[0] = kept;
  for (int i = 0; i < 3; ++i) outdoor_map.sun_direction[i] = saved[i];
}

TEST_F(OutdoorViewTest, MapperCases) {
  outdoor_render_settings.terrain_mip[0] = 1024;
  outdoor_render_settings.terrain_mip[1] = 2048;
  outdoor_render_settings.terrain_mip[2] = 4096;
  struct Case {
    int64_t depth;
    int level;
  } cases[] = {{int64_t{1024} << 16, 1}, {(int64_t{1024} << 16) - 1, 0}, {int64_t{2048} << 16, 2},
               {(int64_t{4096} << 16) - 1, 2}, {int64_t{4096} << 16, 3}, {int64_t{60000} << 16, 3}};
  for (const Case& c : cases) EXPECT_EQ(span_mip_level(c.depth, false), c.level) << c.depth;
  // Subdivided terrain spans: the first piece runs to a multiple of 16.
  struct Pieces {
    int32_t x, count;
    std::vector<int32_t> lengths;
  } pieces[] = {{37, 40, {11, 16, 13}}, {5, 10, {10}}, {0, 32, {16, 16}}, {48, 16, {16}}, {47, 17, {1, 16}}};
  for (const Pieces& c : pieces) {
    int32_t out[kMaxSpanPieces];
    const int n = span_piece_lengths(c.x, c.count, 16, true, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + n), c.lengths) << c.x << " " << c.count;
  }
  // Building faces: whole pieces from the start.
  int32_t face_pieces[kMaxSpanPieces];
  EXPECT_EQ(span_piece_lengths(37, 70, 32, false, face_pieces), 3);
  EXPECT_EQ(face_pieces[2], 6);
  // The transparent loop skips texel 0 but writes the depth word.
  const uint8_t texels[4] = {0, 5, 0, 7};
  uint16_t shade[256];
  for (int i = 0; i < 256; ++i) shade[i] = uint16_t(1000 + i);
  uint16_t out[4] = {1, 1, 1, 1};
  uint32_t depth[4] = {};
  SpanMapState m;
  m.texels = texels;
  m.u_mask = 3;
  m.v_mask = 0;
  m.v_shift = 16;
  m.du = 0x10000;
  m.count = 4;
  m.shade = shade;
  m.pixels = out;
  m.depth = depth;
  m.depth_word = 0x00120000;
  SpanLightState l;
  span_loop_transparent(m, l);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 1005);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], 1007);
  for (uint32_t d : depth) EXPECT_EQ(d, 0x00120000u);
  // The backward loop draws right to left from its last pixel.
  uint16_t back[4] = {};
  m.pixels = back + 3;
  m.depth = depth + 3;
  m.u = 0;
  span_loop_backward(m, l);
  EXPECT_EQ(back[3], 1000);
  EXPECT_EQ(back[2], 1005);
  EXPECT_EQ(back[0], 1007);
}

TEST_F(OutdoorViewTest, RasteriserLimits) {
  alloc_span_buffers(false);
  viewport.set_rect(8, 8, 468, 351);
  reset_new_edge_rows();
  begin_outdoor_polygon_list();
  // Polygons of 50 vertices up to the edge pool: the one that would pass 6000 is refused whole.
  OutdoorPolygon polygons[130];
  RenderVertex vertices[50];
  int32_t xs[50], ys[50];
  for (int i = 0; i < 50; ++i) {
    const double a = i * 2 * M_PI / 50;
    xs[i] = 200 + int32_t(std::lrint(50 * std::cos(a)));
    ys[i] = 150 + int32_t(std::lrint(50 * std::sin(a)));
  }
  int accepted = 0;
  for (OutdoorPolygon& p : polygons) {
    p.vertex_count = 50;
    if (add_polygon_edges(vertices, xs, ys, p)) ++accepted;
  }
  EXPECT_EQ(accepted, 120);
  EXPECT_LE(span_buffers.edges_used, kSpanEdges);
  // A polygon whose edges are all horizontal still gets a surface.
  reset_new_edge_rows();
  OutdoorPolygon flat;
  flat.vertex_count = 3;
  const int32_t fx[3] = {10, 20, 30}, fy[3] = {40, 40, 40};
  EXPECT_TRUE(add_polygon_edges(vertices, fx, fy, flat));
  EXPECT_EQ(span_buffers.edges_used, 0);
  EXPECT_EQ(span_buffers.surfaces_used, 1);
  // Two surfaces with equal 1/z: the one met later on the line lies behind. A new edge goes in
  // front of the row's edges at its x, so the polygon added last is met first and owns the pixels.
  reset_new_edge_rows();
  OutdoorPolygon first, second;
  for (OutdoorPolygon* p : {&first, &second}) {
    p->vertex_count = 4;
    p->inverse_depth = 0.01f;
  }
  const int32_t qx[4] = {100, 100, 200, 200}, qy[4] = {50, 100, 100, 50};
  ASSERT_TRUE(add_polygon_edges(vertices, qx, qy, first));
  ASSERT_TRUE(add_polygon_edges(vertices, qx, qy, second));
  scan_edges_to_spans();
  EXPECT_EQ(first.first_span, nullptr);
  EXPECT_NE(second.first_span, nullptr);
  int covered = 0;
  for (Span* s = second.first_span; s; s = s->next) covered += s->count;
  EXPECT_EQ(covered, 100 * 50);
  // A sweep of an empty view: one background span per line and the end record.
  reset_new_edge_rows();
  scan_edges_to_spans();
  EXPECT_EQ(span_buffers.span_count, 344);
  EXPECT_EQ(span_buffers.spans[0].count, 461);
  EXPECT_EQ(span_buffers.spans[344].start_x, -1);
  free_span_buffers();
}

// The outdoor billboards of actors and world objects: the demo townsperson placed at (800, 820)
// on "out01" seen from 600 to its south, an arrow lying beside it; neither when the camera looks
// away. Picture outdoor-actor.png with ORV_OUTDOOR_SHOTS.
TEST_F(OutdoorViewTest, ActorsAndWorldObjectsOutdoors) {
  enter("out01.odm");
  const datagen::Bytes races = datagen::monster_race_list_image(datagen::demo_monster_races());
  ASSERT_TRUE(monster_races.load_bin(races.data(), races.size()));
  const datagen::Bytes objects = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(objects.data(), objects.size()));
  const int32_t ground = terrain_height_at(800, 820, nullptr, 0);
  actor_count = 1;
  Actor& a = actors[0];
  a = Actor{};
  a.monster.id = 115;  // the townsperson
  a.load_sprites(0);
  a.x = 800, a.y = 820, a.z = int16_t(ground);
  a.yaw = 1536;  // facing south, at the camera
  a.ai_state = ACTOR_STANDING;
  a.update_animation();
  free_world_object_slots();
  WorldObject arrow;
  arrow.reset();
  arrow.kind = 545;
  arrow.description_index = int16_t(object_description_row(545));
  arrow.x = 880, arrow.y = 760, arrow.z = ground + 20;
  ASSERT_GE(create_world_object(arrow, 0, 0, 0, 0), 0);
  auto count_kind = [&](uint32_t kind) {
    int n = 0;
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x)
        if ((depth_[size_t(y) * 640 + size_t(x)] & 0xFFFF) == kind) ++n;
    return n;
  };
  const Pose facing{800, 220, ground + 160, 512, 0};
  fill_sentinels();
  render(facing);
  EXPECT_EQ(coverage_fault(), "");
  if (const char* folder = std::getenv("ORV_OUTDOOR_SHOTS")) write_png(std::string(folder) + "/outdoor-actor.png");
  EXPECT_GT(count_kind(0 * 8 + 3), 300);  // the townsperson, object id 3
  EXPECT_GT(count_kind(0 * 8 + 2), 4);    // the arrow, object id 2
  EXPECT_TRUE(a.flags & ACTOR_ON_SCREEN);
  // Looking the other way: neither is drawn and the actor is not on screen.
  fill_sentinels();
  render({800, 220, ground + 160, 1536, 0});
  EXPECT_EQ(count_kind(3), 0);
  EXPECT_EQ(count_kind(2), 0);
  EXPECT_FALSE(a.flags & ACTOR_ON_SCREEN);
  // A removed actor is never drawn.
  a.ai_state = ACTOR_REMOVED;
  fill_sentinels();
  render(facing);
  EXPECT_EQ(count_kind(3), 0);
  actor_count = 0;
  free_world_object_slots();
  monster_races.release();
  object_descriptions.release();
}

// A glowing bolt in flight lights the frame it is drawn in; frame after frame the light stacks hold
// one frame's lights, never the piled-up lights of every frame before.
TEST_F(OutdoorViewTest, TheLightStacksHoldOneFramesLights) {
  enter("out01.odm");
  const datagen::Bytes objects = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(objects.data(), objects.size()));
  const int32_t ground = terrain_height_at(800, 820, nullptr, 0);
  free_world_object_slots();
  WorldObject bolt;
  bolt.reset();
  bolt.kind = 1020;  // the fire bolt: its frames carry a light radius
  bolt.description_index = int16_t(object_description_row(1020));
  bolt.x = 880, bolt.y = 760, bolt.z = ground + 60;
  ASSERT_GE(create_world_object(bolt, 0, 0, 0, 0), 0);
  // The game object's two light sources join the stationary lights after each frame.
  SourceList sources;
  sources.entries[0] = {100.7f, 200.0f, 300.0f, 10.0f, 300.0f, -4.0f, 512.0f};
  sources.entries[1] = {-50.0f, 60.0f, 70.0f, 255.0f, 128.5f, 1.0f, 1024.0f};
  sources.count = 2;
  light_sources = &sources;
  const Pose facing{800, 220, ground + 160, 512, 0};
  render(facing);
  const int mobile = mobile_lights.count(), stationary = stationary_lights.count();
  EXPECT_GE(mobile, 1);
  ASSERT_GE(stationary, 2);
  for (int frame = 0; frame < 3; ++frame) {
    render(facing, frame == 0);
    EXPECT_EQ(mobile_lights.count(), mobile) << frame;
    EXPECT_EQ(stationary_lights.count(), stationary) << frame;
    std::vector<std::vector<int>> lights;
    for (int i = 0; i < stationary_lights.count(); ++i) {
      const StationaryLight& l = stationary_lights[i];
      lights.push_back({l.x, l.y, l.z, l.radius, l.red, l.green, l.blue, l.type});
    }
    EXPECT_EQ(std::count(lights.begin(), lights.end(), std::vector<int>{100, 200, 300, 512, 10, 255, 0, 5}), 1) << frame;
    EXPECT_EQ(std::count(lights.begin(), lights.end(), std::vector<int>{-50, 60, 70, 1024, 255, 128, 1, 5}), 1) << frame;
  }
  light_sources = nullptr;
  free_world_object_slots();
  object_descriptions.release();
}

// What the pointer rests on, on the device: at points of a grid over the view, `vis` picks (after
// the device frame, from its sorted list and the models in view) what the software frame's object
// ids name there: the same building facet, or the same tree's billboard. Points within 4 pixels of
// another id in the software frame are left out (the software pass lifts building vertices by 4
// units, and a billboard is picked over its whole box while its sprite leaves some of it clear).
// At least 97% of the points agree at every pose: the pick ray takes its yaw and its pitch from
// the column and the row separately, so toward the view's corners it drifts from the drawn pixel,
// and the terrain is never picked (a wall behind a rise of the ground is).
void picks_agree_with_the_software_ids(const char* name, const std::vector<uint32_t>& ids) {
  CVis picker;
  const VisSelectionFilter every_billboard{VIS_BILLBOARD, 7, 0, 0, VIS_FILTER_NOT_KIND};
  int checked = 0, facets = 0, trees = 0, agree = 0;
  std::string misses;
  for (int y = viewport.clip_y1 + 4; y <= viewport.clip_y2 - 4; y += 7)
    for (int x = viewport.clip_x1 + 4; x <= viewport.clip_x2 - 4; x += 7) {
      const uint32_t id = ids[size_t(y) * 640 + size_t(x)] & 0xFFFF;
      bool mixed = false;
      for (int dy = -4; dy <= 4 && !mixed; ++dy)
        for (int dx = -4; dx <= 4 && !mixed; ++dx)
          mixed = (ids[size_t(y + dy) * 640 + size_t(x + dx)] & 0xFFFF) != id;
      if (mixed) continue;
      picker.pick_at_point(float(outdoor_renderer.view_distance), float(x), float(y), every_billboard,
                           vis_filter_all_facets);
      const CObjectInfo* first = picker.pick_list.count > 0 ? picker.pick_list.view[0] : nullptr;
      const uint32_t picked = first ? (first->depth_key & 0xFFFF) : 0;
      if ((id & 7) == 6) ++facets;
      if ((id & 7) == 5) ++trees;
      ++checked;
      if (picked == id) {
        ++agree;
      } else if (misses.size() < 400) {
        misses += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(id) + "/" +
                  std::to_string(picked);
      }
    }
  EXPECT_GE(facets + trees, 4) << name;  // the tree on the open grass shows no building
  EXPECT_GE(agree * 100, checked * 97) << name << ": " << agree << " of " << checked
                                       << " agree; software id / picked id at" << misses;
  ::testing::Test::RecordProperty(std::string(name) + "-picks", std::to_string(agree) + " of " + std::to_string(checked) +
                                                   " points, " + std::to_string(trees) + " on trees");
}

// The demo map on the real machine's OpenGL device (Mesa's llvmpipe, headless) at two poses, with
// its trees, against the software picture by the block measure of DESIGN.md ("Hardware path"):
// sky, terrain, buildings and billboards through the device agree with the spans. Skipped with the
// reason when the machine cannot render with OpenGL. With ORV_OUTDOOR_SHOTS=FOLDER both pictures
// of each pose are written there as PNG.
TEST_F(OutdoorViewTest, TheTownOnTheDeviceMatchesTheSoftwarePicture) {
  std::string why;
  if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  const char* folder = std::getenv("ORV_OUTDOOR_SHOTS");
  ini_settings.no_decorations = 0;
  struct Shot {
    const char* name;
    Pose pose;
    int32_t above;    // eye height over the ground
    int agree = 97;   // the share of agreeing blocks asked, in percent
  };
  enter("out01.odm");
  // The demo map's first tree, seen from 1500 units south of it, looking north.
  int32_t tree[3] = {};
  for (int i = 0; i < outdoor_map.decoration_count(); ++i)
    if (outdoor_map.decoration_name(i) == std::string("tree01")) {
      std::memcpy(tree, outdoor_map.decoration_record(i) + 4, 12);
      break;
    }
  const Shot shots[] = {{"town", {12000, 1500, 0, 600, -40}, 400},
                        {"tree", {tree[0], tree[1] - 1500, 0, 512, 0}, 160},
                        {"town-from-above", {15600, 6000, 0, 1267, -110}, 1600},
                        // The party's start, looking north at the basin and the two houses. The
                        // software pass lifts building vertices by 4 units on every axis and the
                        // device keeps them as stored, so the feet and roof ridges of the near
                        // buildings stand one to three rows apart (about 40 blocks); without mip
                        // levels on the device the planks and the checkered doors alias too and
                        // only 94% of the blocks agree.
                        {"start", {12552, 1816, 0, 512, 0}, 160, 96}};
  std::vector<std::vector<uint8_t>> soft;
  std::vector<std::vector<uint32_t>> soft_ids;  // the software depth and object-id words
  std::vector<Pose> poses;
  for (const Shot& s : shots) {
    Pose p = s.pose;
    p.z = terrain_height_at(p.x, p.y, nullptr, 1) + s.above;
    poses.push_back(p);
    fill_sentinels();
    render(p);
    ASSERT_EQ(coverage_fault(), "");
    EXPECT_GT(billboards.count, 0) << s.name << ": no tree in view";
    soft.push_back(frame_compare::rgb_from_565(pixels_.data(), 640));
    soft_ids.push_back(depth_);
    if (folder) write_png(std::string(folder) + "/outdoor-sw-" + s.name + ".png");
  }
  outdoor_map.release();
  // The same on the device: the archives read again with their hardware textures.
  hardware_test::HardwareDisplay display(datagen::hardware_bitmap_entries(), datagen::hardware_sprite_entries(),
                                         hardware_test::HardwareDisplay::Machine::real);
  ASSERT_NE(screen.D3Drend, nullptr);
  // The hardware view's projection centre is the rectangle's middle, the software's lies at the
  // horizon fraction: both pictures are taken about the software's centre, to show the same view.
  viewport.hardware_path = false;
  viewport.set_rect(8, 8, 468, 351);
  viewport.set_horizon(static_cast<int32_t>(0.55f * 65536.0f));
  bitmaps_archive.release_all();
  sprite_frame_table.release();
  sprite_archive.release_range(0, LODSpriteArchive::kMaxSprites);
  bitmaps_archive.set_hardware_enabled(true);
  sprite_archive.set_hardware_enabled(true);
  const datagen::Bytes frames = datagen::sprite_frame_image(datagen::demo_sprite_frames());
  ASSERT_TRUE(sprite_frame_table.load_binary(frames.data(), frames.size()));
  for (int i = 0; i < 7; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "HDWTR%03d", i);
    screen.water_textures[i] = bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
    ASSERT_NE(bitmaps_archive.hw_texture(screen.water_textures[i]), nullptr) << name;
  }
  bitmaps_archive.set_permanent_mark_to_count();  // as the start-up keeps them over level loads
  enter("out01.odm");
  ASSERT_NE(bitmaps_archive.hw_texture(outdoor_map.sky_texture), nullptr);
  viewport.hardware_path = true;
  for (size_t i = 0; i < poses.size(); ++i) {
    place(poses[i]);
    screen.Begin3D(fog_for_3d_phase());
    render_outdoor_frame(true, target());
    const int listed = sorted_polygon_count();
    screen.End3D();
    EXPECT_GT(listed, 0) << shots[i].name << ": no billboard in the sorted list";
    uint16_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(screen.LockBackBuffer(&pixels, &pitch));
    const std::vector<uint8_t> hard = frame_compare::rgb_from_565(pixels, pitch);
    if (folder) {
      const CViewport& vp = viewport;
      test_png::write_png_565(std::string(folder) + "/outdoor-hw-" + shots[i].name + ".png",
                              pixels + size_t(vp.clip_y1) * size_t(pitch) + size_t(vp.clip_x1),
                              vp.clip_x2 - vp.clip_x1 + 1, vp.clip_y2 - vp.clip_y1 + 1, pitch);
    }
    screen.UnlockBackBuffer();
    picks_agree_with_the_software_ids(shots[i].name, soft_ids[i]);
    const frame_compare::BlockComparison c = frame_compare::compare_view_blocks(
        soft[i], hard, 640, viewport.clip_x1, viewport.clip_y1, viewport.clip_x2, viewport.clip_y2);
    if (shots[i].agree >= 97) {
      EXPECT_TRUE(c.matches()) << shots[i].name << ": " << c.describe();
    } else {
      EXPECT_GE(c.agreeing * 100, c.blocks * shots[i].agree) << shots[i].name << ": " << c.describe();
      EXPECT_LE(c.worst, frame_compare::kWorst) << shots[i].name << ": " << c.describe();
    }
    RecordProperty(shots[i].name, c.describe());
  }
  viewport.hardware_path = false;
  outdoor_map.release();
  bitmaps_archive.release_all();
  bitmaps_archive.set_hardware_enabled(false);
  sprite_frame_table.release();
  sprite_archive.release_range(0, LODSpriteArchive::kMaxSprites);
  sprite_archive.set_hardware_enabled(false);
  for (int32_t& slot : screen.water_textures) slot = 0;
}

// The lightmap store's outdoor bit: the outdoor frame sets it on the hardware path and clears it
// in software; lightmaps then take their depth against the outdoor view distance, else against
// the indoor far distance.
TEST_F(OutdoorViewTest, TheOutdoorFrameSetsTheLightmapStoresOutdoorBitOnlyOnTheDevice) {
  enter("out01.odm");
  CLightmapBuilder builder;
  lightmap_builder = &builder;
  EXPECT_FLOAT_EQ(builder.far_distance(), CCore3D::kIndoorFarDistance);
  builder.outdoor = true;
  EXPECT_FLOAT_EQ(builder.far_distance(), core3d_outdoor_view.view_distance);
  EXPECT_NE(core3d_outdoor_view.view_distance, CCore3D::kIndoorFarDistance);
  render(Pose{12552, 1816, 200, 512, 0});
  EXPECT_FALSE(builder.outdoor);
  lightmap_builder = nullptr;
}

// The hardware building pass: without a Direct3D renderer it only reports; a facet's texture scrolls
// by the tick / 16 within its masks, v in opposite senses on a wall and on a floor.
TEST_F(OutdoorViewTest, TheHardwareBuildingPassReportsWithoutADeviceAndScrollsFacets) {
  enter("out01.odm");
  ASSERT_EQ(screen.D3Drend, nullptr);
  boxes.clear();
  RenderBuildingsD3D();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("D3D version of RenderBuildings called in software!"), std::string::npos);
  EXPECT_EQ(outdoor_polygon_count, 0);

  struct Case {
    const char* name;
    int32_t normal_z;
    uint32_t attributes;
    int32_t u, v;  // offsets at tick 1600 (t = 100) from (3, 5), masks 63 and 31
  };
  const Case cases[] = {{"wall, 0x4", 0, 0x4, 3, 5 - 4},          {"floor, 0x4", 0x10000, 0x4, 3, 5 + 4},
                        {"steep slope, 0x4", 0xE6C9, 0x4, 3, 1},  {"flat slope, 0x4", 0xE6CA, 0x4, 3, 9},
                        {"wall, 0x20", 0, 0x20, 3, 9},            {"floor, 0x20", -0x10000, 0x20, 3, 1},
                        {"0x800", 0, 0x800, 3 + 36, 5},           {"0x40", 0, 0x40, 3 - 36, 5},
                        {"0x800 and 0x40", 0, 0x840, 39, 5},      {"none", 0, 0, 3, 5}};
  for (const Case& c : cases) {
    ODMFacet f{};
    f.normal_z = c.normal_z;
    f.normal_x = c.normal_z == 0 ? 0x10000 : 0;
    f.attributes = c.attributes;
    f.texture_offset_u = 3, f.texture_offset_v = 5;
    int32_t u = 0, v = 0;
    building_texture_scroll(f, 63, 31, 1600, &u, &v);
    EXPECT_EQ(u, c.u) << c.name;
    EXPECT_EQ(v, c.v) << c.name;
  }
}

}  // namespace
