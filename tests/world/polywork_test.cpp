// The transform and clipping work lists: the list clips, the view clip, the segment clip, and the
// indoor facet routines on a one-facet level.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/system/MemoryManager.h"
#include "world/Core3D.h"
#include "world/IndoorLevel.h"
#include "world/PolyWork.h"
#include "world/world_fixture.h"
#include "world/pending_bitmaps.h"

namespace {

RenderVertex view_vertex(float depth, float lateral, float vertical, float u = 0, float v = 0) {
  RenderVertex r;
  r.depth = depth, r.lateral = lateral, r.vertical = vertical, r.u = u, r.v = v;
  return r;
}

RenderVertex screen_vertex(float x, float y, float inverse_depth = 0.01f) {
  RenderVertex r;
  r.screen_x = x, r.screen_y = y, r.inverse_depth = inverse_depth;
  return r;
}

using PolyWorkTest = world_test::WorldTest;

TEST_F(PolyWorkTest, NearAndFarClips) {
  RenderVertex* in = clip_vertex_buffers.input;
  const RenderVertex* out = clip_vertex_buffers.output;
  // A vertex exactly on the near plane is kept, and no second copy of it is made.
  in[0] = view_vertex(8, 0, 0, 0, 0);
  in[1] = view_vertex(20, 12, 0, 12, 0);
  in[2] = view_vertex(4, 0, 12, 0, 12);
  ASSERT_EQ(clip_work_near_uv(3), 3);
  EXPECT_FLOAT_EQ(out[0].depth, 8);
  EXPECT_FLOAT_EQ(out[0].inverse_depth, 1.0f / (8.0f + 0.0000001f));
  EXPECT_FLOAT_EQ(out[1].depth, 20);
  EXPECT_FLOAT_EQ(out[2].depth, 8);
  EXPECT_FLOAT_EQ(out[2].inverse_depth, 0.125f);
  EXPECT_FLOAT_EQ(out[2].u, 12 + (0 - 12) * 0.75f);  // 12/16 of the way from the inside end
  EXPECT_FLOAT_EQ(out[2].lateral, 3);
  EXPECT_FLOAT_EQ(out[2].vertical, 9);

  // Far plane at the mist distance, carrying the shade word.
  outdoor_render_settings.mist_distance = 100;
  in[0] = view_vertex(50, 0, 0);
  in[0].set_user_float(1.0f);
  in[1] = view_vertex(150, 10, 0);
  in[1].set_user_float(3.0f);
  in[2] = view_vertex(50, 0, 10);
  in[2].set_user_float(1.0f);
  ASSERT_EQ(clip_work_far_shade(3), 4);
  EXPECT_FLOAT_EQ(out[1].depth, 100);
  EXPECT_FLOAT_EQ(out[1].user_float(), 2.0f);
  EXPECT_FLOAT_EQ(out[1].inverse_depth, 0.01f);

  // Nothing in front; nothing at all; more than the list holds.
  for (int i = 0; i < 3; ++i) in[i].depth = 2;
  EXPECT_EQ(clip_work_near_shade(3), 0);
  EXPECT_EQ(clip_work_far_uv(0), 0);
  EXPECT_EQ(clip_work_near_uv(kClipListSize), 0);
}

TEST_F(PolyWorkTest, ViewClip) {
  viewport.set_rect(0, 0, 639, 479);
  RenderVertex* in = clip_vertex_buffers.input;
  const RenderVertex* out = clip_vertex_buffers.view[3];
  // Inside the view: unchanged, order and count included.
  const std::array<std::array<float, 2>, 5> inside = {{{100, 300}, {300, 300}, {350, 200}, {200, 100}, {90, 200}}};
  for (size_t i = 0; i < inside.size(); ++i) in[i] = screen_vertex(inside[i][0], inside[i][1], 0.01f * float(i + 1));
  ASSERT_EQ(clip_work_to_view(5), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::memcmp(&out[i], &in[i], sizeof(RenderVertex)), 0) << i;

  // Across the left edge: everything ends inside, counter-clockwise on the screen.
  in[0] = screen_vertex(-100, 300);
  in[1] = screen_vertex(200, 300);
  in[2] = screen_vertex(200, 100);
  in[3] = screen_vertex(-100, 100);
  const int n = clip_work_to_view(4);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(out[i].screen_x, 0);
    EXPECT_FLOAT_EQ(out[i].depth, 100);
  }
  // Wholly outside.
  for (int i = 0; i < 4; ++i) in[i].screen_x -= 1000;
  EXPECT_EQ(clip_work_to_view(4), 0);
}

TEST_F(PolyWorkTest, SegmentClip) {
  struct Case {
    float depth_a, depth_b;
    bool result;
    float moved_depth, moved_lateral;  // of the end that was nearer
  };
  const Case cases[] = {{300, 300, true, 300, 0}, {500, 400, true, 400, 0}, {100, 200, false, 100, 0},
                        {100, 500, true, 300, 50}, {500, 100, true, 300, 50}};
  for (const Case& c : cases) {
    RenderVertex a = view_vertex(c.depth_a, c.depth_a < c.depth_b ? 0 : 100, 0);
    RenderVertex b = view_vertex(c.depth_b, c.depth_a < c.depth_b ? 100 : 0, 0);
    EXPECT_EQ(clip_segment_near300(a, b), c.result);
    const RenderVertex& near = c.depth_a < c.depth_b ? a : b;
    EXPECT_FLOAT_EQ(near.depth, c.moved_depth);
    EXPECT_FLOAT_EQ(near.lateral, c.moved_lateral);
  }
}

// A level of one facet (and sector 0), read through the level file parser.
class OneFacetLevel : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    ASSERT_TRUE(world_test::open_pending_bitmaps());
    viewport.set_rect(0, 0, 639, 479);
    core3d_indoor_eye.focal_length = 200 << 16;
    core3d_indoor_eye.centre_x = 320;
    core3d_indoor_eye.centre_y = 240;
  }
  void TearDown() override {
    level_.release();
    world_test::close_pending_bitmaps();
    WorldTest::TearDown();
  }

  // A quad with the given corners (counter-clockwise from its front) and 16.16 normal.
  void load(const std::array<std::array<int16_t, 3>, 4>& corners, std::array<int32_t, 3> normal, uint32_t attributes) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto zeros = [&](size_t n) { b.insert(b.end(), n, 0); };
    const uint32_t fdata = 5 * 2 * 6;
    zeros(104);
    u32(fdata);
    zeros(136 - 108);
    u32(4);
    for (const auto& c : corners)
      for (int16_t v : c) u16(uint16_t(v));
    u32(1);
    zeros(16);  // float plane: unused here
    for (int32_t v : normal) u32(uint32_t(v));
    zeros(4 + 12);
    u32(attributes);
    zeros(24);
    zeros(2 * 4);  // extra 0, bitmap, sectors 0 and 0
    zeros(12);
    b.push_back(1);
    b.push_back(4);
    zeros(2);
    for (int k : {0, 1, 2, 3, 0}) u16(uint16_t(k));
    zeros(3 * 10);
    for (int k : {0, 1, 2, 3, 0}) u16(uint16_t(k * 10));  // u
    for (int k : {0, 1, 2, 3, 0}) u16(uint16_t(k * 20));  // v
    zeros(10);                                            // facet name
    u32(1);
    zeros(36 + 10);
    u32(1);
    zeros(116);
    for (int i = 0; i < 6; ++i) u32(0);  // doors, decorations, lights, BSP nodes, spawns, outline
    ASSERT_TRUE(level_.parse_body(b.data(), b.size()));
    level_.loaded = 1;
  }

  CIndoorLevel level_;
  CCore3D core_;
};

// The wall x = 100 facing the eye at the origin (looking along +x), 100 wide and high.
const std::array<std::array<int16_t, 3>, 4> kWall = {{{100, 50, -50}, {100, -50, -50}, {100, -50, 50}, {100, 50, 50}}};

TEST_F(OneFacetLevel, FacetProjectsToTheScreen) {
  load(kWall, {-65536, 0, 0}, 0);
  const int n = project_indoor_facet_fixed(core_, level_, 0);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(fixed_facet_work.facing, 1);
  const std::array<int32_t, 4> xs = {220, 420, 420, 220}, ys = {340, 340, 140, 140};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fixed_facet_work.screen_x[i], xs[size_t(i)]) << i;
    EXPECT_EQ(fixed_facet_work.screen_y[i], ys[size_t(i)]) << i;
  }
  EXPECT_EQ(fixed_facet_work.screen_x[4], 220);  // closed

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fixed_facet_work.screen_x_fixed[i], int64_t{xs[size_t(i)]} << 16) << i;
    EXPECT_EQ(fixed_facet_work.screen_y_fixed[i], int64_t{ys[size_t(i)]} << 16) << i;
  }

  // Its span rows inside a whole-screen parent, then inside a narrower one. The pixels whose
  // points lie inside: the left and top edges in, the right and bottom edges out.
  PortalSpanRows parent, node;
  parent.set_rect(0, 0, 639, 479);
  ASSERT_EQ(build_portal_span_rows(n, node, parent), 1);
  EXPECT_EQ(node.first_row, 140);
  EXPECT_EQ(node.last_row, 339);
  EXPECT_EQ(node.left[200], 220);
  EXPECT_EQ(node.right[200], 419);
  EXPECT_EQ(node.left[100], PortalSpanRows::kEmptyLeft);
  parent.set_rect(300, 200, 639, 250);
  ASSERT_EQ(build_portal_span_rows(n, node, parent), 1);
  EXPECT_EQ(node.first_row, 200);
  EXPECT_EQ(node.last_row, 250);
  EXPECT_EQ(node.left[220], 300);
  EXPECT_EQ(node.left_column, 300);
  EXPECT_EQ(node.right_column, 419);
  parent.set_rect(500, 0, 639, 479);
  EXPECT_EQ(build_portal_span_rows(n, node, parent), 0);

  // The floating-point routine lands on the same points, with u and v placed.
  ASSERT_EQ(project_indoor_facet_float(core_, level_, 0, 5, 7), 4);
  const RenderVertex* out = clip_vertex_buffers.output;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[i].screen_x, float(xs[size_t(i)])) << i;
    EXPECT_FLOAT_EQ(out[i].screen_y, float(ys[size_t(i)])) << i;
    EXPECT_FLOAT_EQ(out[i].u, float(i * 10 + 5));
    EXPECT_FLOAT_EQ(out[i].v, float(i * 20 + 7));
  }
  EXPECT_EQ(std::memcmp(&out[4], &out[0], sizeof(RenderVertex)), 0);
}

TEST_F(OneFacetLevel, FacingAwayAndPortals) {
  // The same wall turned round faces away: nothing from either routine...
  load(kWall, {65536, 0, 0}, 0);
  EXPECT_EQ(project_indoor_facet_fixed(core_, level_, 0), 0);
  EXPECT_EQ(project_indoor_facet_float(core_, level_, 0, 0, 0), 0);
  level_.release();
  // ...unless it is a portal, which is projected from both sides (facing 0).
  load({{{100, 50, 50}, {100, -50, 50}, {100, -50, -50}, {100, 50, -50}}}, {65536, 0, 0}, FACET_PORTAL);
  EXPECT_EQ(project_indoor_facet_fixed(core_, level_, 0), 4);
  EXPECT_EQ(fixed_facet_work.facing, 0);
  level_.release();
  // Behind the eye.
  load({{{-100, 50, -50}, {-100, -50, -50}, {-100, -50, 50}, {-100, 50, 50}}}, {65536, 0, 0}, 0);
  EXPECT_EQ(project_indoor_facet_fixed(core_, level_, 0), 0);
}

TEST_F(OneFacetLevel, VertexOnTheNearPlaneIsKept) {
  // A wall from depth 8 (exactly on the near plane) to 100.
  load({{{8, 2, -2}, {100, 2, -2}, {100, 2, 2}, {8, 2, 2}}}, {0, -65536, 0}, 0);
  EXPECT_EQ(project_indoor_facet_fixed(core_, level_, 0), 4);
  EXPECT_EQ(fixed_facet_work.clipped_depth[0], 8 << 16);
  EXPECT_EQ(fixed_facet_work.screen_x[0], 270);
  EXPECT_EQ(fixed_facet_work.screen_y[0], 290);
  // A wall that crosses it gets a new vertex there.
  level_.release();
  load({{{-50, 2, -2}, {100, 2, -2}, {100, 2, 2}, {-50, 2, 2}}}, {0, -65536, 0}, 0);
  EXPECT_EQ(project_indoor_facet_fixed(core_, level_, 0), 4);
  EXPECT_EQ(fixed_facet_work.clipped_depth[3], 8 << 16);
}

TEST(PortalSpanRowsTest, SingleRowPolygonIsEmpty) {
  const std::array<int32_t, 4> xs = {10, 200, 300, 50};
  for (int i = 0; i < 5; ++i) {
    fixed_facet_work.screen_x_fixed[i] = int64_t{xs[size_t(i % 4)]} << 16;
    fixed_facet_work.screen_y_fixed[i] = 100 << 16;
  }
  PortalSpanRows parent, node;
  parent.set_rect(0, 0, 639, 479);
  EXPECT_EQ(build_portal_span_rows(4, node, parent), 0);
}

// Pixels a screen polygon (16.16 corners) covers inside `parent`, one count per pixel.
void add_coverage(const std::vector<std::array<int64_t, 2>>& corners, const PortalSpanRows& parent,
                  std::vector<int>& counts) {
  const int n = int(corners.size());
  for (int i = 0; i <= n; ++i) {
    fixed_facet_work.screen_x_fixed[i] = corners[size_t(i % n)][0];
    fixed_facet_work.screen_y_fixed[i] = corners[size_t(i % n)][1];
  }
  PortalSpanRows node;
  if (!build_portal_span_rows(n, node, parent)) return;
  for (int y = node.first_row; y <= node.last_row; ++y)
    for (int x = node.left[y]; x <= node.right[y]; ++x) ++counts[size_t(y) * 640 + size_t(x)];
}

TEST(PortalSpanRowsTest, PolygonsSharingEdgesSplitTheirPixels) {
  // Convex polygons with corners at random sub-pixel places (some far off the view), cut into a
  // fan of triangles round an inner point: every pixel of the view whose point lies inside the
  // polygon is drawn by exactly one triangle, and no other pixel is drawn.
  PortalSpanRows parent;
  parent.set_rect(8, 8, 468, 351);
  std::mt19937 random(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 30; ++round) {
    const double cx = 100 + 300 * unit(random), cy = 60 + 250 * unit(random);
    const double rx = 20 + 400 * unit(random), ry = 10 + 300 * unit(random), turn = 6.2831853 * unit(random);
    const int n = 3 + round % 9;
    std::vector<std::array<double, 2>> outline;
    for (int k = 0; k < n; ++k) {
      const double a = turn + 6.2831853 * (k + 0.8 * unit(random)) / n;
      outline.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    auto fixed = [](double v) { return int64_t(std::llround(v * 65536)); };
    double mx = 0, my = 0;  // the inner point: the corners' mean
    for (const auto& c : outline) mx += c[0] / n, my += c[1] / n;
    std::vector<int> counts(640 * 480, 0);
    for (int k = 0; k < n; ++k) {
      // The triangle (inner point, corner k, corner k + 1); its neighbours walk the shared spokes the
      // other way round.
      const auto& a = outline[size_t(k)];
      const auto& b = outline[size_t((k + 1) % n)];
      add_coverage({{fixed(mx), fixed(my)}, {fixed(a[0]), fixed(a[1])}, {fixed(b[0]), fixed(b[1])}}, parent, counts);
    }
    // Inside the outline (in either winding), and how far from its nearest edge.
    auto inside = [&](double x, double y, double* margin) {
      int sign = 0;
      *margin = 1e30;
      for (int k = 0; k < n; ++k) {
        const double ax = double(fixed(outline[size_t(k)][0])) / 65536, ay = double(fixed(outline[size_t(k)][1])) / 65536;
        const double bx = double(fixed(outline[size_t((k + 1) % n)][0])) / 65536,
                     by = double(fixed(outline[size_t((k + 1) % n)][1])) / 65536;
        const double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        *margin = std::min(*margin, std::fabs(cross) / std::hypot(bx - ax, by - ay));
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        if (s != sign) return false;
      }
      return true;
    };
    // Pixels outside the outline's box are never drawn; inside it, each is checked.
    double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
    for (const auto& c : outline)
      lo_x = std::min(lo_x, c[0]), hi_x = std::max(hi_x, c[0]), lo_y = std::min(lo_y, c[1]), hi_y = std::max(hi_y, c[1]);
    const int x0 = std::max(0, int(lo_x) - 1), x1 = std::min(639, int(hi_x) + 1);
    const int y0 = std::max(0, int(lo_y) - 1), y1 = std::min(479, int(hi_y) + 1);
    int total = 0, covered = 0;
    for (int c : counts) total += c;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int c = counts[size_t(y) * 640 + size_t(x)];
        covered += c;
        double margin;
        const bool in = inside(x, y, &margin) && x >= 8 && x <= 468 && y >= 8 && y <= 351;
        if (margin < 0.01) continue;  // on the outline: either way
        ASSERT_EQ(c, in ? 1 : 0) << "round " << round << " pixel " << x << "," << y;
      }
    EXPECT_EQ(covered, total) << round;
    EXPECT_GT(covered, 0) << round;
  }
}

TEST(PortalSpanRowsTest, ABottomEdgeOnARowKeepsItsWholeRow) {
  // A quad whose bottom edge lies on row 300 and one whose top edge does: the rows meet without
  // a gap or an overlap, and row 299, the first quad's last, is whole.
  PortalSpanRows parent;
  parent.set_rect(0, 0, 639, 479);
  std::vector<int> counts(640 * 480, 0);
  const int64_t one = 65536;
  add_coverage({{100 * one, 200 * one}, {100 * one, 300 * one}, {400 * one, 300 * one}, {380 * one, 200 * one}}, parent,
               counts);
  add_coverage({{100 * one, 300 * one}, {120 * one, 380 * one}, {400 * one, 380 * one}, {400 * one, 300 * one}}, parent,
               counts);
  for (int x = 100; x < 400; ++x) {
    EXPECT_EQ(counts[299 * 640 + size_t(x)], 1) << x;
    EXPECT_EQ(counts[300 * 640 + size_t(x)], 1) << x;
  }
  // The whole view, cut along its diagonal: every pixel once, the last row and column too.
  std::fill(counts.begin(), counts.end(), 0);
  parent.set_rect(8, 8, 468, 351);
  add_coverage({{8 * one, 8 * one}, {469 * one, 8 * one}, {469 * one, 352 * one}}, parent, counts);
  add_coverage({{8 * one, 8 * one}, {469 * one, 352 * one}, {8 * one, 352 * one}}, parent, counts);
  for (int y = 8; y <= 351; ++y)
    for (int x = 8; x <= 468; ++x) ASSERT_EQ(counts[size_t(y) * 640 + size_t(x)], 1) << x << "," << y;
}

}  // namespace
