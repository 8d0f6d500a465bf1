// The polygon clipper and the facet plane.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "world/PolygonClipper.h"

namespace {

// Checks polygon clipping against one plane and against a convex outline, and how a facet plane
// gets its normal, constant and kind. The helpers build vertices whose u and v are easy to
// predict, so that interpolation at a cut can be checked along with the position. Outline clipping
// works in place on a vertex array and its count, and is run twice, with edge planes derived by
// the clipper and with planes passed in. The facet plane tests go from a given normal to an
// outline, then to the stored fixed-point fallback.
RenderVertex at(float x, float y, float z, float u = 0, float v = 0) {
  RenderVertex r;
  r.world_x = x, r.world_y = y, r.world_z = z, r.u = u, r.v = v;
  return r;
}

void expect_at(const RenderVertex& r, float x, float y, float z) {
  EXPECT_FLOAT_EQ(r.world_x, x);
  EXPECT_FLOAT_EQ(r.world_y, y);
  EXPECT_FLOAT_EQ(r.world_z, z);
}

TEST(PolygonClipper, ClipToPlane) {
  const CPolygonClipper clipper;
  // A point p is kept when normal · p >= distance, so x = 5 itself still counts as inside.
  const float keep_x_below_5[3] = {-1, 0, 0};  // -x >= -5
  RenderVertex out[CPolygonClipper::kMaxVertices];
  int n = -1;

  // Wholly inside: vertex for vertex, the cut flag untouched.
  const RenderVertex inside[3] = {at(0, 0, 0, 1, 2), at(4, 0, 0, 3, 4), at(0, 4, 0, 5, 6)};
  // The odd start value shows that the flag is left alone when nothing is cut, not written as 0.
  uint8_t cut = 7;
  EXPECT_TRUE(clipper.clip_to_plane(inside, 3, out, &n, 64, keep_x_below_5, -5, &cut));
  ASSERT_EQ(n, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&out[i], &inside[i], sizeof(RenderVertex)), 0);
  EXPECT_EQ(cut, 7);

  // One vertex outside: a quadrilateral with the cut mark, u and v carried.
  const RenderVertex triangle[3] = {at(0, 0, 0, 0, 0), at(10, 0, 0, 100, 0), at(0, 10, 0, 0, 50)};
  cut = 0;
  // The cuts fall half way along the two edges that meet at x = 10. From u 0 to 100 the first gets
  // u = 50; the second runs from (100, 0) to (0, 50) in u and v and gets (50, 25). Both take the
  // place of the lost vertex, so the order round the outline holds.
  EXPECT_TRUE(clipper.clip_to_plane(triangle, 3, out, &n, 64, keep_x_below_5, -5, &cut));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(cut, 1);
  expect_at(out[0], 0, 0, 0);
  expect_at(out[1], 5, 0, 0);
  EXPECT_FLOAT_EQ(out[1].u, 50);
  expect_at(out[2], 5, 5, 0);
  EXPECT_FLOAT_EQ(out[2].u, 50);
  EXPECT_FLOAT_EQ(out[2].v, 25);
  expect_at(out[3], 0, 10, 0);

  // A vertex exactly on the plane is inside and kept once.
  const RenderVertex touching[3] = {at(0, 0, 0), at(5, 0, 0), at(0, 5, 0)};
  cut = 0;
  EXPECT_TRUE(clipper.clip_to_plane(touching, 3, out, &n, 64, keep_x_below_5, -5, &cut));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(cut, 0);

  // Wholly outside; nothing in; a result too large for the destination.
  const RenderVertex outside[3] = {at(6, 0, 0), at(9, 0, 0), at(6, 5, 0)};
  EXPECT_FALSE(clipper.clip_to_plane(outside, 3, out, &n, 64, keep_x_below_5, -5, &cut));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(clipper.clip_to_plane(outside, 0, out, &n, 64, keep_x_below_5, -5, &cut));
  EXPECT_EQ(n, 0);
  // The fifth argument is the room in the destination. The result needs 4 vertices and only 3 fit,
  // so the call fails with a count of 0 and not with a truncated polygon.
  EXPECT_FALSE(clipper.clip_to_plane(triangle, 3, out, &n, 3, keep_x_below_5, -5, &cut));
  EXPECT_EQ(n, 0);
}

// The subject square 0..10 and clip polygons in the plane z = 0 (normal +z, counter-clockwise).
std::vector<RenderVertex> square(float x0, float y0, float x1, float y1) {
  // With u = x and v = y at the corners, linear interpolation must keep them equal at any cut
  // point.
  return {at(x0, y0, 0, x0, y0), at(x1, y0, 0, x1, y0), at(x1, y1, 0, x1, y1), at(x0, y1, 0, x0, y1)};
}

TEST(PolygonClipper, ClipToPolygon) {
  const CPolygonClipper clipper;
  const float up[3] = {0, 0, 1};
  struct Case {
    const char* what;
    std::vector<RenderVertex> clip;
    int expected;
    float min_x, max_x;
  };
  // The corner case cuts along x + y = 15, replacing (10, 10) by (10, 5) and (5, 10), hence five
  // vertices. The sliver's edges run out and back along one diagonal and keep opposite sides, so
  // no area is left.
  const Case cases[] = {
      {"clip inside the subject", square(2, 2, 8, 8), 4, 2, 8},
      {"subject inside the clip", square(-5, -5, 15, 15), 4, 0, 10},
      {"overlapping half", square(5, -5, 15, 15), 4, 5, 10},
      {"triangle cutting a corner off", {at(0, 0, 0), at(15, 0, 0), at(0, 15, 0)}, 5, 0, 10},
      {"subject wholly outside one edge", square(20, 20, 30, 30), 0, 0, 0},
      {"degenerate sliver: two distinct edges", {at(0, 0, 0), at(10, 10, 0), at(10, 10, 0)}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<RenderVertex> subject = square(0, 0, 10, 10);
    // Clipping writes back into this array and can add vertices, so it needs room beyond the four
    // corners.
    subject.resize(CPolygonClipper::kMaxVertices);
    int count = 4;
    // An empty result still returns true here, unlike clip_to_plane; the count alone tells that
    // nothing is left.
    EXPECT_TRUE(clipper.clip_to_polygon(c.clip.data(), int(c.clip.size()), up, subject.data(), &count)) << c.what;
    EXPECT_EQ(count, c.expected) << c.what;
    for (int i = 0; i < count; ++i) {
      EXPECT_GE(subject[i].world_x, c.min_x - 1e-4f) << c.what;
      EXPECT_LE(subject[i].world_x, c.max_x + 1e-4f) << c.what;
      EXPECT_FLOAT_EQ(subject[i].u, subject[i].world_x) << c.what;  // u follows the position
    }

    // The same clip through explicit edge planes gives the same polygon.
    std::vector<CPlane3f> planes;
    for (size_t k = 0; k < c.clip.size(); ++k) {
      const CVector3f p = c.clip[k].world(), q = c.clip[(k + 1) % c.clip.size()].world();
      // Up cross edge points into a counter-clockwise outline: an edge along +x gives +y. The
      // distance stays 0 even for edges away from the origin, so a matching result depends on the
      // clipper placing each plane by the clip vertices.
      planes.push_back({CVector3f(0, 0, 1).cross(q - p), 0});
    }
    std::vector<RenderVertex> again = square(0, 0, 10, 10);
    again.resize(CPolygonClipper::kMaxVertices);
    int again_count = 4;
    clipper.clip_to_polygon_planes(c.clip.data(), int(c.clip.size()), planes.data(), again.data(), &again_count);
    ASSERT_EQ(again_count, count) << c.what;
    for (int i = 0; i < count; ++i) EXPECT_EQ(again[i].world(), subject[i].world()) << c.what;
  }
}

TEST(FacePlane, KindsAndOutlines) {
  CFacePlane plane;
  struct Kind {
    float n[3];
    uint8_t kind;
  };
  // Kind 1 goes with a normal without z, kind 3 with one along z in either direction, and kind 4
  // with a mix of z and a horizontal part.
  for (const Kind& k : {Kind{{1, 0, 0}, 1}, Kind{{0, 0, -1}, 3}, Kind{{0.6f, 0, 0.8f}, 4}, Kind{{0, 0.6f, 0.8f}, 4}}) {
    plane.set(k.n, 12.5f);
    EXPECT_EQ(plane.kind, k.kind);
    EXPECT_FLOAT_EQ(plane.constant, 12.5f);
  }

  // The first non-collinear triple gives the normal; the kind comes from the stored normal.
  const std::vector<CVector3f> outline = {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}};
  const int32_t stored_floor[4] = {0, 0, 65536, -5 * 65536};
  // Points 0, 1, 2 lie on one line, so the normal comes from 1, 2, 3: (1, 0, 0) cross (0, 2, 0)
  // points along +z. The constant is then -(1 x 5) = -5.
  plane.set_from_outline(int(outline.size()), [&](int i) { return outline[size_t(i)]; }, stored_floor);
  EXPECT_FLOAT_EQ(plane.normal_z, 1.0f);
  EXPECT_FLOAT_EQ(plane.constant, -5.0f);
  EXPECT_EQ(plane.kind, 3);

  // A wholly degenerate outline takes the stored 16.16 plane.
  const std::vector<CVector3f> line = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  // In 16.16 these are 0.5, -0.5, 0 and 2.5. The normal is taken as it stands, without being
  // scaled to unit length, and its zero z makes the kind 1.
  const int32_t stored[4] = {0x8000, -0x8000, 0, 0x28000};
  plane.set_from_outline(3, [&](int i) { return line[size_t(i)]; }, stored);
  EXPECT_NEAR(plane.normal_x, 0.5f, 1e-4f);
  EXPECT_NEAR(plane.normal_y, -0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(plane.normal_z, 0.0f);
  EXPECT_NEAR(plane.constant, 2.5f, 1e-4f);
  EXPECT_EQ(plane.kind, 1);

  // The constant is -(normal · point), so points on the plane satisfy normal · p + constant = 0.
  // Its sign is opposite to the distance that clip_to_plane takes.
  float c = 0;
  plane_constant(CVector3f(0, 0, 1), CVector3f(3, 4, 5), &c);
  EXPECT_FLOAT_EQ(c, -5.0f);
}

}  // namespace
