// The outdoor renderer's view constants, texture planes, polygon planes and 1/z gradients.
#include "world/OutdoorRenderer.h"

#include <cmath>
#include <cstdlib>

#include "engine/system/FixedPoint.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/OutdoorCamera.h"

// Turns camera and polygon geometry into the fixed-point terms from which a pixel's depth and
// texture position are computed. setup_view derives the focal length and calls
// update_outdoor_view_angles, whose sines and cosines TexturePlane::set_outdoor reads, so they
// must be current before a texture plane is built. The two polygon_plane functions reject faces
// turned away in world space, then store a normalised view-space plane that polygon_depth_at
// intersects with a pixel's ray. pick_gradient_vertices separately fits 1/z across the screen from
// projected vertices. The renderer, polygon list and terrain plane are globals shared by these
// steps.
COutdoorRenderer outdoor_renderer;
TexturePlane terrain_texture_plane;
OutdoorPolygon outdoor_polygons[kMaxOutdoorPolygons + 1];
// An alias of the last array entry, so the polygon list must stop at kMaxOutdoorPolygons or it
// overwrites the sky.
OutdoorPolygon& sky_polygon = outdoor_polygons[kMaxOutdoorPolygons];
int32_t outdoor_polygon_count = 0;

namespace {

// The shift rounds towards minus infinity: mul16(-1, 0x8000) is -1, not 0.
int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// NaN becomes 0 and huge values saturate, because casting a double outside the int64 range is
// undefined.
int64_t round_to_int64(double v) {
  if (!(v == v)) return 0;
  if (v > 9.0e18) return INT64_MAX;
  if (v < -9.0e18) return INT64_MIN;
  return static_cast<int64_t>(std::nearbyint(v));
}

// View-space position of a vertex.
struct V3 {
  double x, y, z;
};
V3 view_of(const RenderVertex& v) { return {v.depth, v.lateral, v.vertical}; }
V3 world_of(const RenderVertex& v) { return {v.world_x, v.world_y, v.world_z}; }
V3 sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool is_zero(const V3& a) { return a.x == 0.0 && a.y == 0.0 && a.z == 0.0; }

// The plane through the view-space points of A, B, C: n = (C - B) x (A - B), rounded, normalised;
// d = -(n . B).
void set_plane(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c, OutdoorPolygon& p) {
  const V3 n = cross(sub(view_of(c), view_of(b)), sub(view_of(a), view_of(b)));
  auto clamp32 = [](double v) { return static_cast<int32_t>(std::clamp<int64_t>(round_to_int64(v), INT32_MIN, INT32_MAX)); };
  p.normal[0] = clamp32(n.x);
  p.normal[1] = clamp32(n.y);
  p.normal[2] = clamp32(n.z);
  // Must come before the distance, which is only in 16.16 world units once the normal has length
  // 1.0.
  normalize_plane_normal(p);
  const V3 bv = view_of(b);
  p.distance = round_to_int64(-(p.normal[0] * bv.x + p.normal[1] * bv.y + p.normal[2] * bv.z));
}

// The strict comparison also refuses triangles seen edge-on and those whose normal is zero.
bool faces_camera(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
  const V3 n = cross(sub(world_of(c), world_of(b)), sub(world_of(a), world_of(b)));
  const V3 eye{double(outdoor_camera.x), double(outdoor_camera.y), double(outdoor_camera.z)};
  return dot(n, sub(eye, world_of(b))) > 0.0;
}

}  // namespace

// ---- the view ----

void COutdoorRenderer::setup_view() {
  field_of_view = kFieldOfView;
  const int64_t width = int64_t{view_settings.x2} - view_settings.x1;
  const int64_t tangent = trig_tables.tangent[213];
  // width << 15 is half the view width in 16.16; the second shift keeps the quotient by the
  // tangent in 16.16 until the last one drops the fraction.
  int64_t focal = ((width << 15) << 16) / tangent >> 16;
  // The range 1..65536 keeps the reciprocal below between 65536 and 1, never a division by zero or
  // a zero result. A focal length of 300 gives 218.
  if (focal < 1) focal = 1;
  if (focal > 65536) focal = 65536;
  focal_length = static_cast<int32_t>(focal);
  reciprocal_focal_length = 0x10000 / focal_length;
  core3d_outdoor_view.focal_length = focal_length;
  // The camera takes the focal length the view is drawn with, so that the pointer's view angles
  // (picking on the hardware path, aiming) meet what is drawn under it.
  outdoor_camera.focal_length = static_cast<float>(focal_length);
  outdoor_camera.inverse_focal_length = 65536.0f / static_cast<float>(focal_length);
  frame_stamp = 1;
  update_outdoor_view_angles();
}

void update_outdoor_view_angles() {
  COutdoorRenderer& r = outdoor_renderer;
  // 512 angle units are a quarter turn, so the cosine taken 512 earlier is the sine.
  r.sin_yaw = trig_tables.cos(outdoor_camera.yaw - 512);
  r.cos_yaw = trig_tables.cos(outdoor_camera.yaw);
  r.sin_pitch = trig_tables.cos(outdoor_camera.pitch - 512);
  r.cos_pitch = trig_tables.cos(outdoor_camera.pitch);
}

void advance_outdoor_frame_stamp() {
  int32_t& s = outdoor_renderer.frame_stamp;
  ++s;
  if (s > COutdoorRenderer::kMaxFrameStamp) s = 0;
}

// ---- texture planes ----

void TexturePlane::set_outdoor(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
  const COutdoorRenderer& r = outdoor_renderer;
  const int64_t s = r.sin_yaw, co = r.cos_yaw, sp = r.sin_pitch, cp = r.cos_pitch;
  const int64_t X = outdoor_camera.x, Y = outdoor_camera.y, Z = outdoor_camera.z;
  const bool pitched = outdoor_camera.pitch != 0;
  // The world origin relative to the camera is the negated camera position, turned by yaw here and
  // by pitch below. Whole units times a 16.16 sine are already 16.16, so only products of two
  // 16.16 values need mul16. With yaw and pitch 0, a camera at (100, 50, 10) gives (-100.0, -50.0,
  // -10.0).
  const int64_t o = -Y * s - X * co;
  const int64_t v = -Y * co + s * X;
  if (!pitched) {
    origin[0] = o, origin[1] = v, origin[2] = -Z * 65536;
  } else {
    origin[0] = mul16(cp, o) + sp * -Z;
    origin[1] = v;
    origin[2] = cp * -Z - mul16(sp, o);
  }
  // The same yaw and pitch rotation for a 16.16 direction; the camera position plays no part.
  auto axis = [&](int64_t x, int64_t y, int64_t z, int64_t* out) {
    const int64_t w = mul16(s, y) + mul16(co, x);
    out[1] = mul16(y, co) - mul16(x, s);
    if (!pitched) {
      out[0] = w;
      out[2] = z;
    } else {
      out[0] = mul16(sp, z) + mul16(cp, w);
      out[2] = mul16(cp, z) - mul16(sp, w);
    }
  };
  axis(a, b, c, u_axis);
  axis(d, e, f, v_axis);
  // Negated before the dot products so that origin_v matches the stored axis.
  for (int64_t& k : v_axis) k = -k;
  origin_u = mul16(origin[0], u_axis[0]) + mul16(origin[1], u_axis[1]) + mul16(origin[2], u_axis[2]);
  origin_v = mul16(origin[0], v_axis[0]) + mul16(origin[1], v_axis[1]) + mul16(origin[2], v_axis[2]);
}

void TexturePlane::flip_v() {
  // Needs the origin left by set_outdoor. origin_v is rebuilt rather than negated, since mul16's
  // rounding could make the two differ slightly.
  for (int64_t& k : v_axis) k = -k;
  origin_u = mul16(origin[0], u_axis[0]) + mul16(origin[1], u_axis[1]) + mul16(origin[2], u_axis[2]);
  origin_v = mul16(origin[0], v_axis[0]) + mul16(origin[1], v_axis[1]) + mul16(origin[2], v_axis[2]);
}

void set_polygon_texture_plane(OutdoorPolygon& polygon, TexturePlane* plane) {
  // Only the pointer is kept, so the plane must outlive its use by the polygon. A texture has to
  // be assigned after this call, which clears it.
  polygon.texture_plane = plane;
  polygon.texture = nullptr;
}

// ---- polygon planes ----

void normalize_plane_normal(OutdoorPolygon& p) {
  // Doubles hold the sum of squares, which could overflow 64 bits for large components. (3, 0, 4)
  // has length 5 and becomes (39322, 0, 52429).
  const double x = p.normal[0], y = p.normal[1], z = p.normal[2];
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) {
    p.normal[0] = p.normal[1] = 0;
    p.normal[2] = 0x10000;
    return;
  }
  p.normal[0] = static_cast<int32_t>(round_to_int64(x * 65536.0 / length));
  p.normal[1] = static_cast<int32_t>(round_to_int64(y * 65536.0 / length));
  p.normal[2] = static_cast<int32_t>(round_to_int64(z * 65536.0 / length));
}

int polygon_plane_from_triangle(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c,
                                OutdoorPolygon& polygon) {
  // The flag is set even when the face is then refused, and is never cleared here, so the caller
  // must supply fresh attributes.
  if (a.world_z == b.world_z && b.world_z == c.world_z) polygon.attributes |= POLYGON_LEVEL;
  if (!faces_camera(a, b, c)) return 0;
  set_plane(a, b, c, polygon);
  return 1;
}

int polygon_plane_from_face(const RenderVertex* v, int count, OutdoorPolygon& polygon) {
  if (count < 3) return 0;
  int last = count - 1;
  // Vertices 0, 1 and last must span an area to give a normal. If even vertex 2 is in line, the
  // normal is zero and faces_camera refuses the face.
  while (last > 2 && is_zero(cross(sub(world_of(v[1]), world_of(v[0])), sub(world_of(v[last]), world_of(v[0])))))
    --last;
  // A = first, B = second, C = last.
  if (v[0].world_z == v[1].world_z && v[1].world_z == v[last].world_z) polygon.attributes |= POLYGON_LEVEL;
  if (!faces_camera(v[0], v[1], v[last])) return 0;
  set_plane(v[0], v[1], v[last], polygon);
  return 1;
}

// ---- 1/z gradients ----

void polygon_inverse_depth_gradient(const RenderVertex& v0, const RenderVertex& v1, const RenderVertex& v2,
                                    OutdoorPolygon& p) {
  const double x0 = v0.screen_x, y0 = v0.screen_y, x1 = v1.screen_x, y1 = v1.screen_y, x2 = v2.screen_x,
               y2 = v2.screen_y;
  // Twice the signed screen area. 1/z is linear across the screen for a flat polygon, so three
  // points fix it, in either winding. Points (0,0), (10,0), (0,10) at depths 100, 50, 100 give c =
  // 100, dx = 0.001 and dy = 0.
  double c = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
  if (c == 0.0) c = 1e-7;
  const double z0 = 1.0 / v0.depth, z1 = 1.0 / v1.depth, z2 = 1.0 / v2.depth;
  p.inverse_depth = static_cast<float>(z0);
  p.reference_x = static_cast<float>(x0);
  p.reference_y = static_cast<float>(y0);
  p.inverse_depth_dx = static_cast<float>(((z1 - z0) * (y2 - y0) - (z2 - z0) * (y1 - y0)) / c);
  p.inverse_depth_dy = static_cast<float>(-((z1 - z0) * (x2 - x0) - (z2 - z0) * (x1 - x0)) / c);
}

void pick_gradient_vertices(const RenderVertex* v, int count, OutdoorPolygon& p) {
  if (count < 3) return;
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int i = 1; i < count; ++i) {
    if (v[i].screen_x < v[min_x].screen_x) min_x = i;
    if (v[i].screen_x > v[max_x].screen_x) max_x = i;
    if (v[i].screen_y < v[min_y].screen_y) min_y = i;
    if (v[i].screen_y > v[max_y].screen_y) max_y = i;
  }
  // Leftmost and rightmost vertices plus a vertical extreme give a wide base, which limits
  // rounding error. For the square (0,0), (10,0), (10,10), (0,10) the top vertex is also the
  // leftmost, so vertex 2 is taken.
  const int third = (min_y == min_x || min_y == max_x) ? max_y : min_y;
  if (min_x != max_x && third != min_x && third != max_x) {
    int k[3] = {min_x, max_x, third};
    // In vertex order.
    if (k[0] > k[1]) std::swap(k[0], k[1]);
    if (k[1] > k[2]) std::swap(k[1], k[2]);
    if (k[0] > k[1]) std::swap(k[0], k[1]);
    polygon_inverse_depth_gradient(v[k[0]], v[k[1]], v[k[2]], p);
    return;
  }
  // Vertex 0, 1 and the last one not in line with them (clipped vertices keep the world position
  // of the vertex they were cut from, so the test uses the view-space positions).
  int last = count - 1;
  while (last > 2 && is_zero(cross(sub(view_of(v[1]), view_of(v[0])), sub(view_of(v[last]), view_of(v[0])))))
    --last;
  polygon_inverse_depth_gradient(v[0], v[1], v[last], p);
}

bool polygon_depth_at(const OutdoorPolygon& p, int32_t x, int32_t y, int64_t* depth, int32_t* ray_lateral,
                      int32_t* ray_vertical) {
  const int32_t recip = outdoor_renderer.reciprocal_focal_length;
  const int32_t rx = (viewport.centre_x - x) * recip;
  const int32_t ry = (viewport.centre_y - y) * recip;
  *ray_lateral = rx;
  *ray_vertical = ry;
  // The ray is (1, rx, ry) per unit of depth, so d is the normal's dot product with it and depth
  // is -distance / d. For level ground 100 units below, focal length 300 and a pixel 30 rows under
  // the centre, ry = -6540 and the depth is about 1002 units.
  const int64_t d = int64_t{p.normal[0]} + mul16(ry, p.normal[2]) + mul16(rx, p.normal[1]);
  // Limits the depth to about 16384 units either way; the sign is not tested, so a plane met
  // behind the camera returns true with a negative depth. On false, depth is left unwritten but
  // both ray terms are set.
  const int64_t limit = std::llabs(-p.distance >> 14);
  if (d == 0 || std::llabs(d) < limit) return false;
  *depth = ((-p.distance) * 65536) / d;
  return true;
}
