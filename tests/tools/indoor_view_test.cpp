// The software indoor view on the generated level: the visible lists the traversal builds (portals
// seen from their back skipped, an eye standing in a portal opening the full view, the list caps),
// and golden hashes of the frame and of the depth and id buffer at fixed poses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ObjectFlight.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/game_folder.h"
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
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/GameFrame.h"
#include "indoor_scene_fixture.h"
#include "interface/Interact.h"
#include "party/DescriptionLists.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorCamera.h"
#include "world/ParticleSystem.h"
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
    indoor_test::reset_indoor_scene();
    // The palettes of the demo sprites too.
    std::vector<datagen::NamedEntry> palettes;
    for (int id : datagen::demo_sprite_palette_ids())
      palettes.push_back({datagen::palette_entry_name(id), datagen::make_palette_entry(id, datagen::make_palette(id))});
    indoor_test::write_demo_bitmaps(dir_, std::move(palettes));
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    palette_manager.reset();
    ASSERT_TRUE(indoor_test::load_demo_level());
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
  void use_demo_decorations(const datagen::BlvLevel& level = datagen::make_demo_level()) {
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
    const datagen::Bytes body = datagen::make_blv_body(level);
    ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
    indoor_level.loaded = 1;
    for (int i = 0; i < indoor_level.decoration_count(); ++i) {
      int16_t kind = 0;
      std::memcpy(&kind, indoor_level.decoration_record(i), sizeof kind);
      decoration_descriptions.load_sprites(kind);
    }
    demo_decorations_ = true;
  }

  indoor_test::StillClock clock_;  // the facet drawer on tick 0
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
  // The party's light effect widens it by its power while it lasts, and only then.
  TimedEffect& torch = party.effects[PARTY_BUFF_TORCHLIGHT];
  torch.power = 3;
  torch.expiry = 0;
  prepare_indoor_scene(pose(200, 512, 160, 0));
  EXPECT_EQ(mobile_lights[0].radius, 800);
  torch.expiry = 1;
  prepare_indoor_scene(pose(200, 512, 160, 0));
  EXPECT_EQ(mobile_lights[0].radius, 2400);
  torch = TimedEffect{};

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
      {"hall_east", 200, 512, 160, 0, 0, 0x276ce0a9ba77a8edull, 0x674589cd201fb5f0ull},
      {"lower_west", 2900, 700, 128, 1100, 0, 0x0d19c3d6ddbbf545ull, 0x98c79574b1f4c314ull},
      {"hall_up", 300, 300, 300, 256, 100, 0xafa2e77682b5f929ull, 0x786bedc1836cc17bull},
      {"hall_torch", 600, 600, 160, 1280, -60, 0x260d145da0cdacfcull, 0x2c735da84ea6a07aull},  // the torch and the two crates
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

// The first facet a ray meets, worked out from the level's own geometry (the generator's vertex
// lists, planes by Newell's method) in double precision: portals and facets seen from behind are
// passed through, as the renderer never draws them.
class RayCaster {
 public:
  struct Vec {
    double x = 0, y = 0, z = 0;
  };
  static double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }

  explicit RayCaster(const datagen::BlvLevel& level) {
    for (const datagen::BlvFacet& f : level.facets) {
      Facet out;
      out.portal = (f.attributes & FACET_PORTAL) != 0;
      for (int v : f.vertices) {
        const datagen::BlvPoint& p = level.vertices[size_t(v)];
        out.points.push_back({double(p.x), double(p.y), double(p.z)});
      }
      const size_t n = out.points.size();
      Vec normal;
      for (size_t i = 0; i < n; ++i) {
        const Vec& a = out.points[i];
        const Vec& b = out.points[(i + 1) % n];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
      }
      const double length = std::sqrt(dot(normal, normal));
      out.normal = {normal.x / length, normal.y / length, normal.z / length};
      out.distance = -dot(out.normal, out.points[0]);
      // Inside the (counter-clockwise) outline: on the inner side of every edge.
      for (size_t i = 0; i < n; ++i) {
        const Vec& a = out.points[i];
        const Vec& b = out.points[(i + 1) % n];
        const Vec inward = cross(out.normal, {b.x - a.x, b.y - a.y, b.z - a.z});
        out.edges.push_back({inward, dot(inward, a)});
      }
      facets_.push_back(out);
    }
  }

  // A camera: the eye, its view axes and the screen: screen point (x, y) looks along forward +
  // (centre_x - x) / focal * left + (centre_y - y) / focal * up.
  struct View {
    Vec eye, forward, left, up;
    double centre_x = 0, centre_y = 0, focal = 1;
    Vec ray(double x, double y) const {
      const double l = (centre_x - x) / focal, v = (centre_y - y) / focal;
      return {forward.x + l * left.x + v * up.x, forward.y + l * left.y + v * up.y, forward.z + l * left.z + v * up.z};
    }
  };

  // The facets that can be met from the view's eye: not portals, facing it, with their screen
  // boxes (of the part in front of the eye), so that most are passed over at a glance.
  void look_from(const View& view) {
    view_ = view;
    candidates_.clear();
    for (size_t i = 0; i < facets_.size(); ++i) {
      const Facet& f = facets_[i];
      const double height = dot(f.normal, view.eye) + f.distance;
      if (f.portal || height <= 0) continue;
      Candidate c{int(i), height, 1e30, -1e30, 1e30, -1e30};
      auto add = [&](double d, double l, double v) {
        const double x = view.centre_x - view.focal * l / d, y = view.centre_y - view.focal * v / d;
        c.min_x = std::min(c.min_x, x - 2), c.max_x = std::max(c.max_x, x + 2);
        c.min_y = std::min(c.min_y, y - 2), c.max_y = std::max(c.max_y, y + 2);
      };
      constexpr double kNear = 1.0;
      const size_t n = f.points.size();
      for (size_t k = 0; k < n; ++k) {
        const Vec a = to_view(f.points[k]), b = to_view(f.points[(k + 1) % n]);
        if (a.x >= kNear) add(a.x, a.y, a.z);
        if ((a.x >= kNear) != (b.x >= kNear)) {
          const double t = (kNear - a.x) / (b.x - a.x);
          add(kNear, a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
        }
      }
      if (c.min_x <= c.max_x) candidates_.push_back(c);
    }
  }

  // Narrows the facets first_hit_on_row looks at to those whose boxes reach row y.
  void begin_row(double y) {
    row_.clear();
    for (const Candidate& c : candidates_)
      if (y >= c.min_y && y <= c.max_y) row_.push_back(c);
  }
  // first_hit(x, y) for the y of the last begin_row.
  int first_hit_on_row(double x, double y) const { return first_hit(x, y, row_); }
  // The index of the first facet along the ray through screen point (x, y), -1 when none.
  int first_hit(double x, double y) const { return first_hit(x, y, candidates_); }

 private:
  struct Candidate {
    int facet;
    double height;  // the eye's distance from the plane
    double min_x, max_x, min_y, max_y;
  };
  // (Plain arithmetic on raw arrays: the sanitizer build runs it some fifty million times.)
  int first_hit(double x, double y, const std::vector<Candidate>& candidates) const {
    const double l = (view_.centre_x - x) / view_.focal, v = (view_.centre_y - y) / view_.focal;
    const Vec& fw = view_.forward;
    const Vec& lf = view_.left;
    const Vec& up = view_.up;
    const double dx = fw.x + l * lf.x + v * up.x, dy = fw.y + l * lf.y + v * up.y, dz = fw.z + l * lf.z + v * up.z;
    const double ex = view_.eye.x, ey = view_.eye.y, ez = view_.eye.z;
    int best = -1;
    double best_t = 1e30;
    const Facet* const facets = facets_.data();
    const Candidate* c = candidates.data();
    const Candidate* const end = c + candidates.size();
    for (; c != end; ++c) {
      if (x < c->min_x || x > c->max_x || y < c->min_y || y > c->max_y) continue;
      const Facet* f = facets + c->facet;
      const double along = f->normal.x * dx + f->normal.y * dy + f->normal.z * dz;
      if (along >= 0) continue;
      const double t = -c->height / along;
      if (t >= best_t) continue;
      const double px = ex + t * dx, py = ey + t * dy, pz = ez + t * dz;
      const Edge* edge = f->edges.data();
      const Edge* const last = edge + f->edges.size();
      for (; edge != last; ++edge)
        if (edge->inward.x * px + edge->inward.y * py + edge->inward.z * pz - edge->offset < -1e-9) break;
      if (edge == last) best = c->facet, best_t = t;
    }
    return best;
  }

  struct Edge {
    Vec inward;
    double offset;
  };
  struct Facet {
    std::vector<Vec> points;
    std::vector<Edge> edges;
    Vec normal;
    double distance = 0;
    bool portal = false;
  };
  // (depth, lateral, vertical) of a world point.
  Vec to_view(const Vec& p) const {
    const Vec d{p.x - view_.eye.x, p.y - view_.eye.y, p.z - view_.eye.z};
    return {dot(d, view_.forward), dot(d, view_.left), dot(d, view_.up)};
  }
  std::vector<Facet> facets_;
  std::vector<Candidate> candidates_, row_;
  View view_;
};

TEST_F(IndoorViewTest, EveryViewPixelNamesTheFacetItsRayMeetsFirst) {
  // Random eyes inside the hall, the corridor (either side of its door) and the two rooms, at
  // least 24 units from every wall, floor and ceiling, looking every way and up and down, in the
  // game's view rectangle. Every pixel of the view is written, and its depth word names the facet
  // that the ray through the pixel meets first; a pixel by an edge may name the facet across it
  // (the ray through a point up to one pixel away meets that one).
  const datagen::BlvLevel level = datagen::make_demo_level();
  RayCaster rays(level);
  struct Room {
    int sector;
    int32_t x0, x1, y0, y1, z0, z1;
  };
  const Room rooms[] = {{1, 0, 1024, 0, 1024, 0, 512},      {2, 1024, 1536, 384, 640, 0, 256},
                        {2, 1536, 2048, 384, 640, 0, 256},  {3, 2048, 3072, 0, 1024, 0, 256},
                        {4, 2048, 3072, 0, 1024, 256, 640}};
  constexpr int32_t kMargin = 24;
  const int32_t x1 = 8, y1 = 8, x2 = 468, y2 = 351;
  viewport.set_rect(x1, y1, x2, y2);
  std::mt19937 random(20240611);
  int poses = 0, edge_pixels = 0;
  for (int i = 0; i < 300; ++i) {
    const Room& room = rooms[size_t(i) % std::size(rooms)];
    auto pick = [&](int32_t lo, int32_t hi) {
      return std::uniform_int_distribution<int32_t>(lo + kMargin, hi - kMargin)(random);
    };
    const int32_t ex = pick(room.x0, room.x1), ey = pick(room.y0, room.y1), ez = pick(room.z0, room.z1);
    const int32_t yaw = std::uniform_int_distribution<int32_t>(0, 2047)(random);
    const int32_t pitch = std::uniform_int_distribution<int32_t>(-200, 200)(random);
    IndoorViewParams p = pose(ex, ey, ez, yaw, pitch);
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    p.horizon = 36045;  // 0.55, the game's
    render(p);
    ASSERT_EQ(indoor_camera.sector, room.sector) << ex << "," << ey << "," << ez;
    ++poses;

    // The camera as its angles say, in double precision.
    const double turn = 2 * 3.14159265358979323846 / 2048;
    const double cy = std::cos(yaw * turn), sy = std::sin(yaw * turn);
    const double cp = std::cos(pitch * turn), sp = std::sin(pitch * turn);
    RayCaster::View view;
    view.eye = {double(ex), double(ey), double(ez)};
    view.forward = {cy * cp, sy * cp, sp}, view.left = {-sy, cy, 0}, view.up = {-cy * sp, -sy * sp, cp};
    view.focal = indoor_camera.focal_length / 65536.0;
    view.centre_x = indoor_camera.centre_x, view.centre_y = indoor_camera.centre_y;
    rays.look_from(view);
    for (int32_t y = y1; y <= y2; ++y) {
      rays.begin_row(y);
      for (int32_t x = x1; x <= x2; ++x) {
        const uint32_t word = depth_[size_t(y) * 640 + size_t(x)];
        if ((word & 7) != 6) FAIL() << "pixel " << x << "," << y << " not written by a facet, pose " << i;
        const int named = int((word & 0xFFFF) >> 3);
        if (named == rays.first_hit_on_row(x, y)) continue;
        // Within a pixel of the centre, on a grid of quarter pixels (a sliver narrowing to a
        // corner is missed by coarser steps).
        bool near_edge = false;
        for (int step : {4, 1})
          for (int dy = -4; dy <= 4 && !near_edge; dy += step)
            for (int dx = -4; dx <= 4 && !near_edge; dx += step)
              near_edge = rays.first_hit(x + dx / 4.0, y + dy / 4.0) == named;
        if (!near_edge) save_shot("ray_mismatch");
        ASSERT_TRUE(near_edge) << "pixel " << x << "," << y << " names facet " << named << ", its ray meets "
                               << rays.first_hit(x, y) << "; pose " << i << ": " << ex << "," << ey << ","
                               << ez << " yaw " << yaw << " pitch " << pitch;
        ++edge_pixels;
      }
    }
  }
  EXPECT_EQ(poses, 300);
  // Edge pixels are few: under one in ten thousand.
  EXPECT_LT(edge_pixels, poses * (x2 - x1 + 1) * (y2 - y1 + 1) / 10000);
}

TEST_F(IndoorViewTest, TheLargerLevelsRoomsAreSeenThroughTheirDoorways) {
  // The benchmark's level: every room is its own sector, and from the west end of the middle row
  // the rooms down the row are seen through their doorways, many facets and torches with them;
  // every pixel of the view is drawn.
  indoor_level.release();
  const datagen::BlvLevel level = datagen::make_bench_level();
  const datagen::Bytes body = datagen::make_blv_body(level);
  ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
  indoor_level.loaded = 1;
  EXPECT_EQ(indoor_level.sector_count, 13);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(indoor_level.find_sector(c * 1280 + 640, r * 1280 + 640, 100), 1 + r * 4 + c) << c << "," << r;
  ASSERT_NO_FATAL_FAILURE(use_demo_decorations(level));
  viewport.set_rect(8, 8, 468, 351);
  IndoorViewParams p = pose(200, 1920, 180, 0);
  p.x1 = 8, p.y1 = 8, p.x2 = 468, p.y2 = 351;
  p.horizon = 36045;
  render(p);
  save_shot("large_row");
  EXPECT_EQ(visible_sectors(), (std::set<int>{5, 6, 7, 8}));
  EXPECT_GT(indoor_view_list.facet_count, 300);
  EXPECT_LT(indoor_view_list.facet_count, IndoorViewList::kMaxFacets);
  // Every pixel is a facet's or a torch's.
  size_t torch_pixels = 0;
  for (int y = 8; y <= 351; ++y)
    for (int x = 8; x <= 468; ++x) {
      const uint32_t id = depth_[size_t(y) * 640 + size_t(x)] & 7;
      ASSERT_TRUE(id == 6 || id == BILLBOARD_DECORATION) << x << "," << y;
      torch_pixels += id == BILLBOARD_DECORATION;
    }
  EXPECT_GT(billboards.count, 10);
  EXPECT_GT(torch_pixels, 100u);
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
  // Every facet of the list reaches the hardware facet drawer, which marks it drawn.
  for (int i = 0; i < indoor_level.facet_count; ++i) indoor_level.facets[i].attributes &= ~FACET_DRAWN;
  draw_visible_facets(true);
  std::set<int> listed, drawn;
  for (int i = 0; i < indoor_view_list.facet_count; ++i) listed.insert(indoor_view_list.facets[i].facet);
  for (int i = 0; i < indoor_level.facet_count; ++i)
    if (indoor_level.facets[i].attributes & FACET_DRAWN) drawn.insert(i);
  EXPECT_EQ(drawn, listed);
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

TEST_F(IndoorViewTest, LightsOnMirroredFacetsFallWhereTheyShine) {
  // A light 16 units in front of a point of the hall's west wall and of its north-west floor
  // piece: whichever texture axes the facet mirrors, the texture point sampled at that point's
  // pixel is the light's own (its level there is the brightest the light gives).
  int wall = -1, floor = -1;
  for (int i = 0; i < indoor_level.facet_count; ++i) {
    const BLVFacet& f = indoor_level.facets[i];
    if (f.kind == POLYGON_WALL && f.front_sector == 1 && f.max_x == 0) wall = i;
    if (f.kind == POLYGON_FLOOR && f.front_sector == 1 && f.min_x == 0 && f.min_y == 0 && f.max_y == 384) floor = i;
  }
  ASSERT_GE(wall, 0);
  ASSERT_GE(floor, 0);
  struct Case {
    int facet;
    std::array<int32_t, 3> point, light;
    IndoorViewParams eye;
  };
  const Case cases[] = {{wall, {0, 300, 200}, {16, 300, 200}, pose(600, 300, 200, 1024)},
                        {floor, {300, 200, 0}, {300, 200, 16}, pose(300, 200, 300, 0, -500)}};
  indoor_level.sectors[1].lights.count = 0;  // only the one light
  for (const Case& c : cases) {
    const uint32_t plain = indoor_level.facets[c.facet].attributes;
    for (uint32_t mirror : {0u, FACET_MIRROR_U, FACET_MIRROR_V, FACET_MIRROR_U | FACET_MIRROR_V}) {
      indoor_level.facets[c.facet].attributes = plain | mirror;
      indoor_camera.setup(c.eye, false);
      mobile_lights.clear();
      ASSERT_TRUE(mobile_lights.add(c.light[0], c.light[1], c.light[2], 1, 400, 255, 255, 255, 5));
      setup_facet_texturing(c.facet, nullptr);
      ASSERT_EQ(facet_setup.light_count, 1);
      int32_t depth, lateral, vertical, sx, sy;
      indoor_core().transform_point_fixed(c.point[0], c.point[1], c.point[2], &depth, &lateral, &vertical, false);
      indoor_core().project_point(depth, lateral, vertical, &sx, &sy);
      SpanSample sample;
      facet_span_sample(sx, sy, &sample);
      const int32_t u = int32_t(sample.u >> 16), v = int32_t(sample.v >> 16);
      EXPECT_NEAR(facet_setup.lights[0].u, u, 3) << c.facet << " mirror " << std::hex << mirror;
      EXPECT_NEAR(facet_setup.lights[0].v, v, 3) << c.facet << " mirror " << std::hex << mirror;
      facet_setup.base_light = 20 << 16;
      EXPECT_LE(facet_light_at(u, v), facet_light_at(u + 50, v)) << c.facet << " mirror " << std::hex << mirror;
    }
    indoor_level.facets[c.facet].attributes = plain;
  }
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
    clock_.set_ms(uint64_t(t) * 1000);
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
  // The crates of the two chests, in the corner behind it and by the south wall, are collected too;
  // the torch is decoration 0.
  int torch_entry = -1;
  for (int i = 0; i < billboards.count; ++i)
    if ((billboards.entries[i].depth_key & 0xFFFF) == 0 * 8 + BILLBOARD_DECORATION) torch_entry = i;
  ASSERT_GE(torch_entry, 0);
  EXPECT_EQ(billboards.count, 3);
  const Billboard& b = billboards.entries[torch_entry];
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

// The hall torch's flame is a decoration of its own whose kind gives off sparks: each frame that
// collects it starts one fire particle, which drifts up, fades and is drawn in software as a
// half-blended disc over the scene. A software frame with the sparks after 40 frames is hashed
// (the generator's random stream is seeded), and the sparks stand over the torch.
TEST_F(IndoorViewTest, TheTorchsFlameGivesOffSparks) {
  use_demo_decorations();
  const int fire_kind = decoration_descriptions.find_by_name("fire");
  ASSERT_GT(fire_kind, 0);
  ASSERT_TRUE(decoration_descriptions.at(fire_kind)->flags & DECORATION_KIND_EMIT_FIRE);
  int fire = -1;
  for (int i = 0; i < indoor_level.decoration_count(); ++i) {
    int16_t kind = 0;
    std::memcpy(&kind, indoor_level.decoration_record(i), sizeof kind);
    if (kind == fire_kind) fire = i;
  }
  ASSERT_GE(fire, 0);
  const std::unique_ptr<CParticleSystem> particles = std::make_unique<CParticleSystem>();
  particle_system = particles.get();
  screen.pixels = frame_.data();
  screen.pixels_pitch = 640;
  screen.zbuffer = depth_.data();
  plat::crt_srand(7);
  game_timer.frame_delta = 4;
  const IndoorViewParams at = pose(600, 600, 160, 1280, -60);  // looking at the torch
  // The frame without sparks, then the frames with them.
  render(at);
  const std::vector<uint16_t> plain = frame_;
  EXPECT_EQ(billboards.count, 3);  // the torch and the two crates; the flame makes no billboard
  for (int i = 0; i < 40; ++i) {
    particles->update();
    render(at);
    screen.pixels = frame_.data();
    screen.zbuffer = depth_.data();
    draw_particles();
  }
  save_shot("torch_sparks");
  EXPECT_EQ(billboards.count, 3);
  EXPECT_GT(particles->live_count(), 30);
  EXPECT_LE(particles->live_count(), 40);
  // Where the torch's billboard stands on the screen.
  int torch_left = 640, torch_right = -1, torch_top = 480;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if ((depth_[size_t(y) * 640 + size_t(x)] & 0xFFFF) == uint32_t(BILLBOARD_DECORATION)) {
        torch_left = std::min(torch_left, x), torch_right = std::max(torch_right, x);
        torch_top = std::min(torch_top, y);
      }
  ASSERT_LE(torch_left, torch_right);
  // The sparks: pixels the discs changed, reddened (red gains on blue), over the torch's column.
  int changed = 0, redder = 0, beside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint16_t a = plain[size_t(y) * 640 + size_t(x)], b = frame_[size_t(y) * 640 + size_t(x)];
      if (a == b) continue;
      ++changed;
      if ((b >> 11) - (b & 31) > (a >> 11) - (a & 31)) ++redder;
      const int width = torch_right - torch_left;
      if (x < torch_left - width || x > torch_right + width || y > torch_top + (torch_right - torch_left) * 3) ++beside;
    }
  EXPECT_GT(changed, 100);
  EXPECT_GT(redder, changed * 9 / 10);
  EXPECT_EQ(beside, 0);
  EXPECT_EQ(fnv(frame_.data(), frame_.size() * 2), 0xfe9b1210a3677880ull);
  particle_system = nullptr;
  screen.pixels = nullptr;
  screen.zbuffer = nullptr;
  screen.pixels_pitch = 0;
  game_timer.frame_delta = 0;
}

TEST_F(IndoorViewTest, ABoltFliesAcrossTheHallAndBurstsAtTheWall) {
  // A party member's bolt launched east across the hall: its billboard in flight, then its burst
  // where it met the east wall.
  use_demo_decorations();
  const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
  object_descriptions.load_sprites();
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  game_timer.frame_delta = 4;
  game_timer.frame_delta_fixed = 4 * 512;
  party.x = 100, party.y = 300, party.z = 0;
  WorldObject t;
  t.reset();
  t.kind = 1010;
  t.description_index = static_cast<int16_t>(object_description_row(1010));
  t.x = 250, t.y = 300, t.z = 140;
  t.sector = 1;
  t.launcher_id = 4;
  t.spell_id = 2;
  const int bolt = create_world_object(t, 0, 0, 1200, 0);
  ASSERT_EQ(bolt, 0);
  auto object_pixels = [this] {
    size_t n = 0;
    for (uint32_t w : depth_) n += (w & 0xFFFF) == uint32_t(BILLBOARD_OBJECT);
    return n;
  };
  for (int i = 0; i < 8; ++i) update_world_objects();
  EXPECT_EQ(world_objects[bolt].kind, 1010);
  render(pose(100, 300, 160, 0));
  save_shot("bolt_flight");
  EXPECT_GT(object_pixels(), 20u);
  for (int i = 0; i < 60 && world_objects[bolt].kind == 1010; ++i) update_world_objects();
  EXPECT_EQ(world_objects[bolt].kind, 1011);
  EXPECT_NEAR(world_objects[bolt].x, 1024 - 8, 2);
  render(pose(100, 300, 160, 0));
  save_shot("bolt_burst");
  EXPECT_GT(object_pixels(), 20u);
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  object_descriptions.release();
}

TEST_F(IndoorViewTest, SpacePicksUpTheGoldAndThePotionOnTheHallFloor) {
  // The game's tables and d01's pristine state, whose world objects are the two items.
  use_demo_decorations();
  datagen::write_file(dir_ / "events.lod", datagen::make_events_archive(datagen::events_entries()));
  ASSERT_TRUE(events_archive.open_icons("events.lod"));
  load_global_text();
  item_table.load();
  const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
  object_descriptions.load_sprites();
  const datagen::Bytes state = datagen::make_dlv_body(datagen::make_demo_level());
  ASSERT_TRUE(indoor_level.apply_state(state.data() + 40, state.size() - 40, nullptr));
  actor_count = 0;  // the placed monsters are not looked at here
  int gold = -1, potion = -1;
  for (int i = 0; i < world_object_count; ++i) {
    if (world_objects[i].item.id == datagen::kDemoGoldItem) gold = i;
    if (world_objects[i].item.id == datagen::kDemoFloorItem) potion = i;
  }
  ASSERT_GE(gold, 0);
  ASSERT_GE(potion, 0);
  EXPECT_EQ(world_objects[gold].kind, item_table.kind(datagen::kDemoGoldItem).sprite_index);
  EXPECT_NE(world_objects[gold].description_index, 0);
  EXPECT_EQ(world_objects[gold].sector, 1);

  party = Party{};
  party.gold = 100;
  active_player = 1;
  std::vector<std::string> messages;
  status_message_trace = [&](const char* text, int) { messages.push_back(text); };
  uint32_t* kept_buffer = screen.zbuffer;
  screen.zbuffer = depth_.data();
  const ViewSettings kept_view = view_settings;
  view_settings = ViewSettings{0, 0, 639, 479};
  // The pixels of a world object in the frame.
  const auto pixels_of = [this](int object) {
    size_t n = 0;
    for (uint32_t w : depth_) n += (w & 0xFFFF) == uint32_t(world_object_id(object));
    return n;
  };

  // From the start, 488 units before the gold beyond the pit: the renderer leaves its id in front.
  render(pose(192, 512, 160, 0));
  save_shot("gold_before");
  ASSERT_GT(pixels_of(gold), 50u);
  interact_with_object_in_front();
  EXPECT_EQ(party.gold, 100 + datagen::kDemoGoldAmount);
  EXPECT_TRUE(world_objects[gold].is_free());
  render(pose(192, 512, 160, 0));
  save_shot("gold_after");
  EXPECT_EQ(pixels_of(gold), 0u);

  // Turned left to the potion: refused while an item is held on the pointer.
  render(pose(192, 512, 160, 170));
  save_shot("potion");
  ASSERT_GT(pixels_of(potion), 50u);
  party.cursor_item.id = 1;
  interact_with_object_in_front();
  EXPECT_FALSE(world_objects[potion].is_free());
  EXPECT_EQ(party.cursor_item.id, 1);
  // (The key went on to the floor behind it, which has nothing to say but the default message.)
  const std::string potion_name = item_table.kind(datagen::kDemoFloorItem).unidentified_name;
  for (const std::string& m : messages) EXPECT_EQ(m.find(potion_name), std::string::npos) << m;
  messages.clear();
  // With the pointer empty it goes into the active member's pack, with the found-item message.
  party.cursor_item = Item{};
  interact_with_object_in_front();
  EXPECT_TRUE(world_objects[potion].is_free());
  bool packed = false;
  for (const Item& item : party.players[0].items) packed = packed || item.id == datagen::kDemoFloorItem;
  EXPECT_TRUE(packed) << "in the active member's pack";
  EXPECT_EQ(party.cursor_item.id, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(potion_name), std::string::npos) << messages[0];

  status_message_trace = nullptr;
  screen.zbuffer = kept_buffer;
  view_settings = kept_view;
  active_player = 0;
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  object_descriptions.release();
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

TEST_F(IndoorViewTest, NestedWalksThroughFacingPortalsOverTheDeepestTreeStayBounded) {
  // Every portal view node opens the next through the two facing portals, and every node's walk
  // meets its portal at the leaf of the deepest chain the loader takes: a recursive walk would
  // nest a thousand calls per node. The frame's one work budget ends it.
  indoor_level.release();
  const datagen::Bytes body =
      datagen::make_blv_body(datagen::make_bsp_chain_level(CIndoorLevel::kMaxBSPDepth));
  ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
  indoor_level.loaded = 1;
  for (int frame = 0; frame < 3; ++frame) {
    render(pose(0, 0, 64, 0));
    ASSERT_EQ(indoor_camera.sector, 1);
    EXPECT_EQ(indoor_view_list.work_left, 0);
    EXPECT_GT(indoor_view_list.node_count, 8);
    EXPECT_EQ(visible_sectors(), (std::set<int>{1, 2}));
    // Each node's direct facet is listed; the budget ran out before the walks came back up.
    EXPECT_GE(indoor_view_list.facet_count, indoor_view_list.node_count);
  }
  // With a shallow chain the budget suffices for every node the table holds.
  indoor_level.release();
  const datagen::Bytes shallow = datagen::make_blv_body(datagen::make_bsp_chain_level(4));
  ASSERT_TRUE(indoor_level.parse_body(shallow.data(), shallow.size()));
  indoor_level.loaded = 1;
  render(pose(0, 0, 64, 0));
  EXPECT_EQ(indoor_view_list.node_count, IndoorViewList::kMaxNodes);
  EXPECT_GT(indoor_view_list.work_left, 0);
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
