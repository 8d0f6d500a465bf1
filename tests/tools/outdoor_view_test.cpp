// The software outdoor view on the generated maps: every view pixel drawn exactly once (spans tile
// each line, no pixel keeps its sentinel) at many random poses; ground where a ray cast on the
// height field meets the map and sky where nothing lies within reach; a frame without a sweep
// equals a redraw at the same pose and time; trees stand on the ground as billboards; the case
// tables of the texture-plane maths, the rings, the wedge's octants, the polygon and billboard
// lists' capacities, the mappers (a face drawn from its nearer end) and the rasteriser's limits.
//
// With ORV_OUTDOOR_SHOTS=FOLDER the views at the fixed poses are written there as PPM pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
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
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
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
        {"outb1.ddm", datagen::make_packed_entry(datagen::make_ddm_body(bench)), 0, 0}};
    datagen::write_file(dir_ / "games.lod", datagen::make_working_archive(items, "chapter", true));
    games_.allocate_buffers(300, 0);
    ASSERT_TRUE(games_.open("games.lod", true));
    datagen::write_file(dir_ / "new.lod", datagen::make_working_archive({}, "chapter", false));
    save_.allocate_buffers(300, 0);
    ASSERT_TRUE(save_.open("new.lod", true));
    indoor_level_hooks = {};
    indoor_level_hooks.games_archive = &games_;
    indoor_level_hooks.save_archive = &save_;
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    const datagen::Bytes tiles = datagen::tile_table_image(datagen::demo_tile_rows());
    tile_table.read_bin(tiles.data(), tiles.size());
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
    outdoor_map.release();
    billboards.count = 0;
    frame_table_sprite_loader = nullptr;
    sprite_frame_table.release();
    sprite_archive.release_range(0, LODSpriteArchive::kMaxSprites);
    sprite_archive.release_level_sprites();
    sprite_archive.file().close_and_free();
    indoor_level_hooks = {};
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

  void write_ppm(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n640 480\n255\n";
    for (uint16_t c : pixels_) {
      const char rgb[3] = {char(((c >> 11) & 31) << 3), char(((c >> 5) & 63) << 2), char((c & 31) << 3)};
      f.write(rgb, 3);
    }
  }

  LODFile games_, save_;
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
        if (mixed) continue;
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
    if (folder) write_ppm(std::string(folder) + "/outdoor-" + std::to_string(n) + ".ppm");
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
  if (folder) write_ppm(std::string(folder) + "/outdoor-tree.ppm");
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
// outdoor-0.ppm and outdoor-2.ppm; the geometry and coverage are checked apart above.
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
  } goldens[] = {{{0, 0, 0, 0, 0}, 11145199804493973446ull, 2760573872750844497ull},
                 {{3000, -8000, 0, 700, -60}, 16607011358480051458ull, 16198770264898653698ull}};
  for (Golden& g : goldens) {
    g.pose.z = terrain_height_at(g.pose.x, g.pose.y, nullptr, 1) + 200;
    fill_sentinels();
    render(g.pose);
    EXPECT_EQ(hash(false), g.frame) << std::hex << hash(false);
    EXPECT_EQ(hash(true), g.depth) << std::hex << hash(true);
  }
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
  const OutdoorPolygon first = outdoor_polygons[0];
  ASSERT_EQ(first.kind, OUTDOOR_POLYGON_TERRAIN);

  outdoor_frame_hooks.render_buildings = [] { outdoor_polygon_count = kMaxOutdoorPolygons - 1; };
  render(p);
  EXPECT_EQ(outdoor_polygon_count, kMaxOutdoorPolygons);
  const OutdoorPolygon& last = outdoor_polygons[kMaxOutdoorPolygons - 1];
  EXPECT_EQ(last.kind, OUTDOOR_POLYGON_TERRAIN);
  EXPECT_EQ(last.cell_column, first.cell_column);
  EXPECT_EQ(last.cell_row_plus1, first.cell_row_plus1);
  EXPECT_EQ(last.normal_index, first.normal_index);
  const int capped_strips = outdoor_renderer.strips_drawn;
  EXPECT_LT(capped_strips, full_strips);

  outdoor_frame_hooks.render_buildings = [] {
    outdoor_polygon_count = kMaxOutdoorPolygons;
    outdoor_polygons[kMaxOutdoorPolygons - 1].cell_column = 0xAB;
  };
  render(p);
  EXPECT_EQ(outdoor_polygon_count, kMaxOutdoorPolygons);
  EXPECT_EQ(outdoor_polygons[kMaxOutdoorPolygons - 1].cell_column, 0xAB);
  EXPECT_LE(outdoor_renderer.strips_drawn, capped_strips);
  outdoor_frame_hooks = {};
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

}  // namespace
