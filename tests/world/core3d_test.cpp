#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/IndoorLevel.h"
#include "world_fixture.h"

namespace {

using world_test::WorldTest;

class Core3DTest : public WorldTest {
 protected:
  // Camera at `eye` looking by `yaw`/`pitch` on a map of `kind`, then the per-frame pair.
  void pose(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch) {
    map_kind = kind;
    outdoor_camera.x = x;
    outdoor_camera.y = y;
    outdoor_camera.z = z;
    outdoor_camera.yaw = yaw;
    outdoor_camera.pitch = pitch;
    outdoor_camera.update_angles();
    core.update_view_matrix();
    core.update_frustum_planes();
  }
  static RenderVertex world(float x, float y, float z, float u = 0, float v = 0) {
    RenderVertex r;
    r.world_x = x;
    r.world_y = y;
    r.world_z = z;
    r.u = u;
    r.v = v;
    return r;
  }
  static RenderVertex view(float depth, float lateral, float vertical, float u = 0, float v = 0) {
    RenderVertex r;
    r.depth = depth;
    r.lateral = lateral;
    r.vertical = vertical;
    r.u = u;
    r.v = v;
    return r;
  }
  // Rows in world terms (they are stored as world y, z, x).
  static CVector3f world_row(const CVector3f& row) { return {row.z, row.x, row.y}; }

  CCore3D core;
};

void expect_near(const CVector3f& got, const CVector3f& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

TEST_F(Core3DTest, StartsZeroed) {
  for (const auto& plane : core.frustum) EXPECT_EQ(plane, CPlane3f{});
  EXPECT_EQ(core.forward, CVector3f{});
  EXPECT_EQ(core.projection_scale, 0.0f);
}

TEST_F(Core3DTest, RotationRowsForCameraPoses) {
  // Rows worked out by hand from the camera's angles (a quarter turn is 512; indoors the camera
  // stores the pitch negated, so a positive pitch tips the forward row up).
  constexpr float h = 0.70710678f;  // cos 45 degrees
  struct {
    int32_t kind, yaw, pitch;
    CVector3f lateral, up, forward;
  } poses[] = {
      {MAP_KIND_INDOOR, 0, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {MAP_KIND_INDOOR, 512, 0, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {MAP_KIND_INDOOR, 256, 0, {-h, h, 0}, {0, 0, 1}, {h, h, 0}},
      {MAP_KIND_INDOOR, 0, 256, {0, 1, 0}, {-h, 0, h}, {h, 0, h}},
      {MAP_KIND_OUTDOOR, 1024, 256, {0, -1, 0}, {-h, 0, h}, {-h, 0, -h}},
  };
  for (auto p : poses) {
    SCOPED_TRACE(::testing::Message() << "yaw " << p.yaw << " pitch " << p.pitch);
    pose(p.kind, 0, 0, 0, p.yaw, p.pitch);
    expect_near(world_row(core.lateral), p.lateral, "lateral");
    expect_near(world_row(core.up), p.up, "up");
    expect_near(world_row(core.forward), p.forward, "forward");
  }
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  EXPECT_EQ(world_row(core.lateral), CVector3f(0, 1, 0));
  EXPECT_EQ(world_row(core.up), CVector3f(0, 0, 1));
  EXPECT_EQ(world_row(core.forward), CVector3f(1, 0, 0));
}

TEST_F(Core3DTest, ProjectionFactorsFollowTheView) {
  viewport.set_rect(8, 8, 468, 351);
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(core.field_of_view, 1.134464f);
  EXPECT_FLOAT_EQ(core.width_factor, 461 * 0.8814736f);
  EXPECT_FLOAT_EQ(core.height_factor, 344 * 0.8814736f);
  EXPECT_FLOAT_EQ(core.projection_scale, core.width_factor);
  EXPECT_FLOAT_EQ(core.centre_x, 238.0f);
  EXPECT_FLOAT_EQ(core.centre_y_offset, static_cast<float>(viewport.centre_y - 8));
  viewport.set_rect(0, 0, 99, 399);  // taller than wide
  core.update_view_matrix();
  EXPECT_FLOAT_EQ(core.projection_scale, core.height_factor);
}

TEST_F(Core3DTest, PointAheadHasItsDistanceAsDepth) {
  for (bool hardware : {false, true}) {
    viewport.hardware_path = hardware;
    pose(MAP_KIND_INDOOR, 1000, 2000, 300, 0, 0);
    RenderVertex v = world(1100, 2000, 300);
    core.transform_to_view(&v, 1);
    EXPECT_FLOAT_EQ(v.depth, 100.0f);
    EXPECT_FLOAT_EQ(v.lateral, 0.0f);
    EXPECT_FLOAT_EQ(v.vertical, 0.0f);
    // A point to the +y side: the two paths differ in the yaw terms' sign.
    RenderVertex side = world(1100, 2050, 320);
    core.transform_to_view(&side, 1);
    EXPECT_FLOAT_EQ(side.depth, 100.0f);
    EXPECT_FLOAT_EQ(side.lateral, hardware ? -50.0f : 50.0f);
    EXPECT_FLOAT_EQ(side.vertical, 20.0f);
  }
}

TEST_F(Core3DTest, IndoorTransformTable) {
  // View coordinates worked out by hand, the eye at the origin. The hardware path looks along
  // the yaw; the software path mirrors the yaw terms (at yaw 512 it looks along -y). At pitch 256
  // indoors (45 degrees up) a point ahead and below loses depth: depth = (ahead + dz) h and
  // vertical = (dz - ahead) h with h = cos 45 degrees.
  struct {
    bool hardware;
    int32_t yaw, pitch;
    float wx, wy, wz;
    float depth, lateral, vertical;
  } cases[] = {
      {false, 512, 0, 10, 200, 5, -200, 10, 5},
      {true, 512, 0, 10, 200, 5, 200, 10, 5},
      {false, 256, 0, 150, -40, 30, 134.350288f, 77.781746f, 30},  // 190 h, 110 h
      {true, 256, 0, 150, -40, 30, 77.781746f, 134.350288f, 30},
      {false, 1024, 256, -70, 20, -15, 38.890873f, -20, -60.104076f},  // 55 h, -85 h
      {true, 1024, 256, -70, 20, -15, 38.890873f, 20, -60.104076f},
  };
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.hardware ? "hardware" : "software") << " yaw " << c.yaw << " pitch "
                                      << c.pitch);
    viewport.hardware_path = c.hardware;
    pose(MAP_KIND_INDOOR, 0, 0, 0, c.yaw, c.pitch);
    RenderVertex v = world(c.wx, c.wy, c.wz);
    core.transform_to_view(&v, 1);
    EXPECT_NEAR(v.depth, c.depth, 1e-3);
    EXPECT_NEAR(v.lateral, c.lateral, 1e-3);
    EXPECT_NEAR(v.vertical, c.vertical, 1e-3);
  }
}

TEST_F(Core3DTest, OutdoorTransformAndProjection) {
  core3d_outdoor_view.focal_length = 300;
  pose(MAP_KIND_OUTDOOR, 100, 100, 50, 512, 0);  // looking along +y
  RenderVertex v = world(80, 300, 70, 3, 4);
  core.transform_to_view(&v, 1);
  EXPECT_FLOAT_EQ(v.depth, 200.0f);
  EXPECT_NEAR(v.lateral, 20.0f, 1e-4);  // cos(yaw) dy - sin(yaw) dx
  EXPECT_FLOAT_EQ(v.vertical, 20.0f);
  core.project(&v, 1, false);
  const float r = 1.0f / (v.depth + 0.0000001f);
  EXPECT_FLOAT_EQ(v.inverse_depth, r);
  // The whole screen's view centres at (319, 239); 300 x 20 / 200 = 30 pixels left and up.
  EXPECT_NEAR(v.screen_x, 289.0f, 1e-3);
  EXPECT_NEAR(v.screen_y, 209.0f, 1e-3);

  // Pitched 45 degrees up outdoors (no negation): a point 100 ahead and 10 up has depth 110 h and
  // vertical -90 h.
  pose(MAP_KIND_OUTDOOR, 0, 0, 0, 0, 256);
  RenderVertex p = world(100, 0, 10);
  core.transform_to_view(&p, 1);
  EXPECT_NEAR(p.depth, 77.781746f, 1e-3);
  EXPECT_NEAR(p.vertical, -63.639610f, 1e-3);
  EXPECT_NEAR(p.lateral, 0.0f, 1e-3);
}

TEST_F(Core3DTest, TextureOffsetTransform) {
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  const RenderVertex source[2] = {world(50, 1, 2, 10, 20), world(60, -1, 3, 0.5f, 1.5f)};
  RenderVertex out[2];
  core.transform_with_texture_offset(source, 2, out, 7, -3);
  EXPECT_FLOAT_EQ(out[0].u, 17.0f);
  EXPECT_FLOAT_EQ(out[0].v, 17.0f);
  EXPECT_FLOAT_EQ(out[1].u, 7.5f);
  EXPECT_FLOAT_EQ(out[1].v, -1.5f);
  EXPECT_FLOAT_EQ(out[1].depth, 60.0f);
  EXPECT_FLOAT_EQ(out[1].world_z, 3.0f);
}

TEST_F(Core3DTest, IndoorProjectionAndClamp) {
  viewport.set_rect(8, 8, 468, 351);
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  RenderVertex v[2] = {view(100, 10, 5), view(10, 1000, -1000)};
  core.project(v, 2, false);
  EXPECT_FLOAT_EQ(v[0].screen_x, core.projection_scale * 10 / 100 + core.centre_x);
  EXPECT_FLOAT_EQ(v[0].screen_y, 351.0f - (core.projection_scale * 5 / 100 + core.centre_y_offset));
  EXPECT_EQ(v[0].inverse_depth, 0.0f);  // the projection leaves it to the clips
  core.project(v, 2, true);
  EXPECT_FLOAT_EQ(v[1].screen_x, 468.0f);
  EXPECT_FLOAT_EQ(v[1].screen_y, 351.0f);
}

TEST_F(Core3DTest, ProjectPointPerPath) {
  viewport.set_rect(8, 8, 468, 351);
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  int32_t x = 0, y = 0;
  viewport.hardware_path = true;
  core.update_view_matrix();
  core.project_point(200, 40, -30, &x, &y);
  EXPECT_EQ(x, static_cast<int32_t>(std::nearbyint(core.projection_scale * 40.0f / 200.0f + core.centre_x)));
  EXPECT_EQ(y, 351 - static_cast<int32_t>(std::nearbyint(core.projection_scale * -30.0f / 200.0f +
                                                          core.centre_y_offset)));
  core.project_point(0, 40, 0, &x, &y);  // no fault at depth 0
  viewport.hardware_path = false;
  core3d_indoor_eye.focal_length = 369 << 16;
  core3d_indoor_eye.centre_x = 238;
  core3d_indoor_eye.centre_y = 162;
  // depth 100, lateral 50, vertical -20 (16.16): k = focal / depth.
  core.project_point(100 << 16, 50 << 16, -20 << 16, &x, &y);
  // k = 369 * 65536 / 100 truncated, so 50 * k is just below 184.5 and rounds down.
  EXPECT_EQ(x, 238 - 184);
  EXPECT_EQ(y, 162 + 74);  // -73.8 + 0.5 floors to -74
  core.project_point(1, INT32_MAX, INT32_MIN, &x, &y);  // saturates instead of overflowing
  EXPECT_EQ(x, INT32_MIN);
  EXPECT_EQ(y, INT32_MAX);
  core.project_point(0, 5, 5, &x, &y);
  EXPECT_EQ(x, 238);
}

TEST_F(Core3DTest, FixedPointTransformAndRangeCheck) {
  IndoorEye& eye = core3d_indoor_eye;
  eye.x = 100;
  eye.y = 200;
  eye.z = 10;
  int32_t d = 0, l = 0, v = 0;
  // Yaw 0, pitch 0: depth = dx, lateral = -dy (hardware) or dy (software), vertical = dz.
  for (bool hardware : {false, true}) {
    viewport.hardware_path = hardware;
    EXPECT_TRUE(core.transform_point_fixed(150, 230, 25, &d, &l, &v, true));
    EXPECT_EQ(d, 50 << 16);
    EXPECT_EQ(l, (hardware ? -30 : 30) * 65536);
    EXPECT_EQ(v, 15 << 16);
  }
  // The range check: 4.0 and 8000.0 pass, just below and just above fail.
  struct { int32_t dx, cos_yaw; bool ok; } cases[] = {
      {4, 0x10000, true}, {4, 65372, false}, {8000, 0x10000, true}, {8001, 65528, false},
      {-5, 0x10000, false},
  };
  for (auto c : cases) {
    eye.cos_yaw = c.cos_yaw;
    EXPECT_EQ(core.transform_point_fixed(100 + c.dx, 200, 10, &d, &l, &v, true), c.ok) << c.dx;
    EXPECT_TRUE(core.transform_point_fixed(100 + c.dx, 200, 10, &d, &l, &v, false));
  }
  // Pitched.
  eye.cos_yaw = 0x10000;
  eye.pitch = 100;
  eye.cos_pitch = 60000;
  eye.sin_pitch = -26000;
  viewport.hardware_path = false;
  core.transform_point_fixed(200, 200, 20, &d, &l, &v, false);
  const int64_t f = int64_t{100} << 16, dz = int64_t{10} << 16;
  EXPECT_EQ(d, ((60000 * f) >> 16) - ((-26000 * dz) >> 16));
  EXPECT_EQ(v, ((-26000 * f) >> 16) + ((60000 * dz) >> 16));
  // Offsets beyond 32767 units stay exact.
  eye = IndoorEye{};
  core.transform_point_fixed(40000, 0, 0, &d, &l, &v, false);
  EXPECT_EQ(d, INT32_MAX);  // 40000.0 does not fit 16.16: saturated
  core.transform_point_fixed(30000, 0, 0, &d, &l, &v, true);
  EXPECT_EQ(d, 30000 << 16);
}

TEST_F(Core3DTest, NearClipCases) {
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  RenderVertex out[16];
  int n = -7;
  // Empty input leaves the count as it was.
  core.clip_near(nullptr, 0, out, &n, 16);
  EXPECT_EQ(n, -7);

  // Wholly in front: copied with their reciprocal depths, starting from the second vertex.
  RenderVertex front[3] = {view(8, 0, 0), view(20, 5, 0), view(40, 0, 5)};
  core.clip_near(front, 3, out, &n, 16);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0].depth, 20.0f);
  EXPECT_EQ(out[2].depth, 8.0f);  // exactly 8.0 is inside
  EXPECT_FLOAT_EQ(out[2].inverse_depth, 1.0f / (8.0f + 0.0000001f));

  // Wholly behind: 0.
  RenderVertex behind[3] = {view(7.99f, 0, 0), view(1, 5, 0), view(-3, 0, 5)};
  core.clip_near(behind, 3, out, &n, 16);
  EXPECT_EQ(n, 0);

  // One vertex behind: a quadrilateral, intersections at depth 8 with 1/8.
  RenderVertex tri[3] = {view(4, 0, 0, 0, 0), view(12, 8, 0, 8, 0), view(12, 0, 8, 0, 8)};
  core.clip_near(tri, 3, out, &n, 16);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0].depth, 8.0f);
  EXPECT_EQ(out[0].inverse_depth, 0.125f);
  EXPECT_FLOAT_EQ(out[0].lateral, 4.0f);
  EXPECT_FLOAT_EQ(out[0].u, 4.0f);
  EXPECT_EQ(out[1].depth, 12.0f);
  EXPECT_EQ(out[2].depth, 12.0f);
  EXPECT_EQ(out[3].depth, 8.0f);
  EXPECT_FLOAT_EQ(out[3].vertical, 4.0f);
  EXPECT_FLOAT_EQ(out[3].v, 4.0f);

  // An intersection that coincides with the inside endpoint is not duplicated.
  RenderVertex touch[3] = {view(8, 0, 0), view(2, 5, 0), view(20, 0, 5)};
  core.clip_near(touch, 3, out, &n, 16);
  // Edges: (8->2) leaves at the kept vertex itself, (2->20) enters, (20->8) keeps both.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0].depth, 8.0f);
  EXPECT_EQ(out[1].depth, 20.0f);
  EXPECT_EQ(out[2].depth, 8.0f);
  EXPECT_NE(out[0].lateral, out[2].lateral);

  // A sliver that leaves fewer than 3 vertices becomes 0.
  RenderVertex sliver[3] = {view(8, 0, 0), view(2, 0, 0), view(2, 5, 0)};
  core.clip_near(sliver, 3, out, &n, 16);
  EXPECT_EQ(n, 0);
}

TEST_F(Core3DTest, NearClipRefusesAResultThatDoesNotFit) {
  // A zig-zag across the plane doubles its vertices; the output has room for 4 only.
  RenderVertex zig[4] = {view(20, 0, 0), view(2, 1, 0), view(20, 2, 0), view(2, 3, 3)};
  RenderVertex out[8];
  int n = 0;
  core.clip_near(zig, 4, out, &n, 4);
  EXPECT_EQ(n, 0);
  core.clip_near(zig, 4, out, &n, 8);
  EXPECT_EQ(n, 6);
}

TEST_F(Core3DTest, FarClipAtTheMistDistance) {
  // The outdoor renderer's settings hold the mist distance; the ini value is not read here.
  outdoor_render_settings.mist_distance = 1000;
  ini_settings.dist_mist = 3000;
  map_kind = MAP_KIND_INDOOR;  // read whatever the map kind
  RenderVertex out[8];
  int n = 5;
  core.clip_far(nullptr, 0, out, &n, 8);
  EXPECT_EQ(n, 0);
  RenderVertex tri[3] = {view(500, 0, 0), view(1500, 10, 0), view(500, 0, 10)};
  core.clip_far(tri, 3, out, &n, 8);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0].depth, 1000.0f);
  EXPECT_FLOAT_EQ(out[0].inverse_depth, 1.0f / 1000.0f);
  EXPECT_FLOAT_EQ(out[0].lateral, 5.0f);
  EXPECT_EQ(out[2].depth, 500.0f);
  RenderVertex beyond[3] = {view(1001, 0, 0), view(1500, 10, 0), view(5000, 0, 10)};
  core.clip_far(beyond, 3, out, &n, 8);
  EXPECT_EQ(n, 0);
}

TEST_F(Core3DTest, OutdoorProjectionOfClippedVertices) {
  core3d_outdoor_view.focal_length = 400;
  viewport.set_rect(8, 8, 468, 351);
  RenderVertex in[2] = {view(100, 10, -5), view(8, 0, 0)};
  RenderVertex out[2];
  int n = 0;
  core.project_outdoor_vertices(2, out, in, &n);
  ASSERT_EQ(n, 2);
  const float r = 1.0f / (100.0f + 0.0000001f);
  EXPECT_FLOAT_EQ(out[0].screen_x, 238.0f - 400.0f * r * 10.0f);
  EXPECT_FLOAT_EQ(out[0].screen_y, static_cast<float>(viewport.centre_y) - 400.0f * r * -5.0f);
  EXPECT_FLOAT_EQ(out[1].screen_x, 238.0f);
}

TEST_F(Core3DTest, FrustumPlanesBoundTheView) {
  viewport.set_rect(8, 8, 468, 351);
  pose(MAP_KIND_INDOOR, 1000, -500, 200, 700, 30);
  const CVector3f eye(1000, -500, 200);
  const CVector3f ahead = eye + CVector3f(outdoor_camera.cos_yaw, outdoor_camera.sin_yaw, 0) * 500.0f;
  const CVector3f side = eye + CVector3f(-outdoor_camera.sin_yaw, outdoor_camera.cos_yaw, 0) * 500.0f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(core.frustum[i].inside(ahead)) << i;
    EXPECT_FALSE(core.frustum[i].inside(eye)) << i;  // the eye lies 0.0001 outside each
    EXPECT_NEAR(std::sqrt(core.frustum[i].normal.dot(core.frustum[i].normal)), 1.0f, 1e-5);
  }
  EXPECT_FALSE(core.frustum[0].inside(side) && core.frustum[1].inside(side));
  EXPECT_EQ(core.frustum[4], CPlane3f{});
  EXPECT_EQ(core.frustum[5], CPlane3f{});

  // Yaw 0, pitch 0: the side planes' normals are (cos a, -+sin a, 0).
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  const float a = std::atan((2.0f / core.field_of_view) * core.projection_scale / core.width_factor);
  expect_near(core.frustum[0].normal, {std::cos(a), -std::sin(a), 0}, "left");
  expect_near(core.frustum[1].normal, {std::cos(a), std::sin(a), 0}, "right");
  EXPECT_FLOAT_EQ(core.frustum[0].distance, 0.0001f);
}

TEST_F(Core3DTest, FrustumClips) {
  pose(MAP_KIND_INDOOR, 0, 0, 0, 0, 0);
  // A wide quad 500 ahead that reaches beyond both side planes.
  RenderVertex quad[4] = {world(500, -2000, -50, 0, 0), world(500, 2000, -50, 1, 0),
                          world(500, 2000, 50, 1, 1), world(500, -2000, 50, 0, 1)};
  RenderVertex list[64];
  std::copy(quad, quad + 4, list);
  int n = 4;
  EXPECT_TRUE(core.clip_world_polygon_to_frustum(list, &n));
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    EXPECT_LT(std::fabs(list[i].world_y), 2000.0f);
    for (int p = 0; p < 2; ++p) EXPECT_GE(core.frustum[p].normal.dot(list[i].world()), core.frustum[p].distance - 0.01f);
  }
  // A small quad wholly inside is not cut and comes back vertex for vertex.
  RenderVertex small[4] = {world(500, -10, -10), world(500, 10, -10), world(500, 10, 10), world(500, -10, 10)};
  std::copy(small, small + 4, list);
  n = 4;
  EXPECT_FALSE(core.clip_world_polygon_to_frustum(list, &n));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(list[0].world_y, -10.0f);
  // Behind the eye: nothing.
  RenderVertex back[3] = {world(-500, 0, 0), world(-500, 10, 0), world(-500, 0, 10)};
  std::copy(back, back + 3, list);
  n = 3;
  EXPECT_TRUE(core.clip_world_polygon_to_frustum(list, &n));
  EXPECT_EQ(n, 0);
  // More than the work list holds: refused.
  n = 65;
  EXPECT_TRUE(core.clip_world_polygon_to_frustum(list, &n));
  EXPECT_EQ(n, 0);
}

TEST_F(Core3DTest, ClipToFrustumMinimumCounts) {
  // One point inside one plane: kept with allow_small, dropped without.
  const CPlane3f plane(CVector3f(1, 0, 0), 0);
  RenderVertex point = world(5, 0, 0);
  RenderVertex out[64];
  int n = 1;
  EXPECT_FALSE(core.clip_to_frustum(&point, &n, out, &plane, 1, true));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0].world_x, 5.0f);
  n = 1;
  EXPECT_TRUE(core.clip_to_frustum(&point, &n, out, &plane, 1, false));
  EXPECT_EQ(n, 0);
  // A triangle with one vertex outside becomes a quadrilateral and reports the cut; the caller's
  // list may also be the output.
  RenderVertex tri[64] = {world(-1, 0, 0, 0, 0), world(1, 1, 0, 1, 0), world(1, -1, 0, 0, 1)};
  n = 3;
  const CPlane3f planes[2] = {plane, CPlane3f(CVector3f(0, 0, 1), -1)};
  EXPECT_TRUE(core.clip_to_frustum(tri, &n, tri, planes, 2, false));
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) EXPECT_GE(tri[i].world_x, 0.0f);
}

TEST_F(Core3DTest, BackFacingVertexRemoval) {
  core3d_indoor_eye.x = 0;
  const float normal[3] = {-1, 0, 0};  // facing the eye at the origin
  auto screen = [](float x, float y) {
    RenderVertex v;
    v.world_x = 100;
    v.screen_x = x;
    v.screen_y = y;
    return v;
  };
  // A triangle needs more than 3 vertices: unchanged.
  RenderVertex tri[3] = {screen(0, 0), screen(10, 0), screen(10, 10)};
  int n = 3;
  EXPECT_FALSE(core.remove_backfacing_vertices(normal, tri, &n));
  EXPECT_EQ(n, 3);
  // A square (turning the kept way) with one collinear vertex: that vertex goes.
  RenderVertex square[5] = {screen(0, 0), screen(0, 10), screen(0, 20), screen(20, 20), screen(20, 0)};
  n = 5;
  EXPECT_TRUE(core.remove_backfacing_vertices(normal, square, &n));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(square[1].screen_y, 20.0f);
  // The same square seen from behind turns the wrong way: every vertex goes in turn.
  const float away[3] = {1, 0, 0};
  RenderVertex square2[4] = {screen(0, 0), screen(0, 20), screen(20, 20), screen(20, 0)};
  n = 4;
  EXPECT_TRUE(core.remove_backfacing_vertices(away, square2, &n));
  EXPECT_LT(n, 4);
}

TEST_F(Core3DTest, BackFacingFacet) {
  core3d_indoor_eye.x = 0;
  const CVector3f p(100, 0, 0);
  EXPECT_FALSE(core.is_back_facing(p, -65536, 0, 0, 0));  // faces the eye
  EXPECT_TRUE(core.is_back_facing(p, 65536, 0, 0, 0));    // faces away
  EXPECT_FALSE(core.is_back_facing(p, 65536, 0, 0, 1));   // a portal never is
  EXPECT_TRUE(core.is_back_facing(CVector3f(0, 0, 0), 65536, 0, 0, 0));  // edge-on counts as back
  // A facet the level cannot give has nothing to show.
  EXPECT_TRUE(core.is_facet_back_facing(indoor_level, 0));
  EXPECT_TRUE(core.is_facet_back_facing(indoor_level, -1));
}

TEST_F(Core3DTest, DistanceQueries) {
  outdoor_render_settings.mist_distance = 5000;
  ini_settings.dist_mist = 7000;
  core3d_outdoor_view.view_distance = 12800;
  for (int32_t kind : {MAP_KIND_NONE, MAP_KIND_INDOOR}) {
    map_kind = kind;
    EXPECT_EQ(core.far_clip_distance(), 16192.0f);
    EXPECT_EQ(core.mist_distance(), 16192.0f);
  }
  map_kind = MAP_KIND_OUTDOOR;
  EXPECT_EQ(core.far_clip_distance(), 12800.0f);
  EXPECT_EQ(core.mist_distance(), 5000.0f);
}

TEST(Core3DHelpers, TextureAxesByPolygonKind) {
  const CVector3f wall(0.6f, 0.8f, 0);
  const CVector3f slope(0.3f, 0.4f, 0.866f);
  const CVector3f steep(0.6f, 0.0f, 0.5f);
  struct { int kind; CVector3f normal, u, v; } cases[] = {
      {1, wall, {-0.8f, 0.6f, 0}, {0, 0, 1}},
      {3, wall, {1, 0, 0}, {0, 1, 0}},
      {5, wall, {1, 0, 0}, {0, 1, 0}},
      {4, slope, {1, 0, 0}, {0, 1, 0}},
      {6, steep, {0, 1, 0}, {0, 0, 1}},  // (-0, 0.6) normalised
      {2, wall, {9, 9, 9}, {8, 8, 8}},   // other kinds: untouched
  };
  for (auto c : cases) {
    CVector3f u(9, 9, 9), v(8, 8, 8);
    EXPECT_TRUE(facet_texture_axes(c.kind, c.normal, &u, &v));
    expect_near(u, c.u, "u");
    expect_near(v, c.v, "v");
  }
}

TEST(Core3DHelpers, VectorsListsAndMatrices) {
  float v[3] = {3, 0, 4};
  normalize_float_vector(v);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[2], 0.8f);
  float zero[3] = {0, 0, 0};
  normalize_float_vector(zero);
  EXPECT_EQ(zero[0], 0.0f);

  EXPECT_EQ(vertices_max_z(nullptr, 0), -3.4028235e38f);
  EXPECT_EQ(vertices_min_z(nullptr, 0), 3.4028235e38f);
  RenderVertex list[3];
  list[0].world_z = 5;
  list[1].world_z = -2;
  list[2].world_z = 9;
  EXPECT_EQ(vertices_max_z(list, 3), 9.0f);
  EXPECT_EQ(vertices_min_z(list, 3), -2.0f);

  const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float b[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  float out[9];
  multiply_matrix3(a, b, out);
  const float want[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], want[i]);

  EXPECT_EQ(CVector3f(1, 0, 0).cross(CVector3f(0, 1, 0)), CVector3f(0, 0, 1));
  RenderVertex r;
  r.set_user_float(0.25f);
  EXPECT_EQ(r.user_float(), 0.25f);
}

}  // namespace
