// The 3D core: view rotation, frustum planes, transforms, projections and clips.
#include "world/Core3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/data/TextureArchive.h"
#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "world/IndoorLevel.h"
#include "world/PolygonClipper.h"

// The fixed-point transforms and the facing tests read this eye, while transform_to_view reads
// outdoor_camera even indoors. Both have to describe the same view for their results to agree.
IndoorEye core3d_indoor_eye;
CCore3D* core3d = nullptr;
OutdoorView core3d_outdoor_view;

namespace {

// Keeps a depth of exactly 0 from dividing by zero: the reciprocal becomes about 10000000. From a
// depth of 8 up the addition is lost in float rounding.
constexpr float kReciprocalBias = 0.0000001f;

// Nearest integer (ties to even), saturated to the 32-bit range; NaN gives 0.
int32_t round_to_int32(float value) {
  if (!(value == value)) return 0;
  // 2147483647 has no exact float, so the upper test uses 2^31 with >=; -2^31 is exact and still
  // fits, hence < below. Converting a value outside these bounds would be undefined.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::nearbyint(value));
}

int32_t saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// 16.16 product of 64-bit operands (the operands here stay far below 2^47).
int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Converts a row stored as (world y, world z, world x) to world order.
CVector3f row_to_world(const CVector3f& row) { return {row.z, row.x, row.y}; }

// One edge walk against a depth plane. `inside` tells whether a depth lies inside; the
// intersection takes `plane` as its depth and `plane_reciprocal` as its reciprocal depth.
template <typename Inside>
int clip_depth(const RenderVertex* list, int count, RenderVertex* output, int capacity, float plane,
               float plane_reciprocal, Inside inside) {
  int written = 0;
  auto append = [&](const RenderVertex& v) {
    if (written >= capacity) {
      written = -1;
      return;
    }
    output[written++] = v;
  };
  // Walks the closed polygon edge by edge and emits the end vertex b when it is inside, with a cut
  // point before it where the edge crosses the plane. The winding is kept. The output must not be
  // the input list, because the last edge reads vertex 0 again.
  for (int i = 0; i < count && written >= 0; ++i) {
    const RenderVertex& a = list[i];
    const RenderVertex& b = list[(i + 1) % count];
    const bool a_in = inside(a.depth);
    const bool b_in = inside(b.depth);
    if (a_in != b_in) {
      const RenderVertex& in = a_in ? a : b;
      // The ends lie on different sides, so the divisor is not zero. With the plane at 8, depths 4
      // and 12 give t = 0.5.
      const float t = (plane - a.depth) / (b.depth - a.depth);
      RenderVertex cut = in;
      cut.lateral = lerp(a.lateral, b.lateral, t);
      cut.vertical = lerp(a.vertical, b.vertical, t);
      cut.u = lerp(a.u, b.u, t);
      cut.v = lerp(a.v, b.v, t);
      cut.depth = plane;
      cut.inverse_depth = plane_reciprocal;
      // An inside end lying exactly on the plane is emitted by itself as a kept vertex, so the
      // equal cut point would only duplicate it.
      if (!(cut.depth == in.depth && cut.lateral == in.lateral && cut.vertical == in.vertical))
        append(cut);
    }
    if (b_in && written >= 0) {
      RenderVertex kept = b;
      kept.inverse_depth = 1.0f / (b.depth + kReciprocalBias);
      append(kept);
    }
  }
  if (written < 3) return 0;  // also an overflow (-1)
  return written;
}

}  // namespace

// Yaw 0 looks along +x, and lateral grows to the left: a vertex 100 east and 20 north of the
// camera gets depth 100 and lateral 20. That is why terrain_project_vertex subtracts lateral from
// the screen centre.
void terrain_transform_vertex(RenderVertex& v) {
  const OutdoorCamera& cam = outdoor_camera;
  const float dx = v.world_x - static_cast<float>(cam.x);
  const float dy = v.world_y - static_cast<float>(cam.y);
  const float dz = v.world_z - static_cast<float>(cam.z);
  const float depth = cam.sin_yaw * dy + cam.cos_yaw * dx;
  v.lateral = cam.cos_yaw * dy - cam.sin_yaw * dx;
  if (cam.pitch != 0) {
    v.depth = depth * cam.cos_pitch + dz * cam.sin_pitch;
    v.vertical = dz * cam.cos_pitch - cam.sin_pitch * depth;
  } else {
    v.depth = depth;
    v.vertical = dz;
  }
}

void terrain_project_vertex(RenderVertex& v) {
  const float focal = static_cast<float>(core3d_outdoor_view.focal_length);
  v.inverse_depth = 1.0f / (v.depth + kReciprocalBias);
  v.screen_x = static_cast<float>(viewport.centre_x) - v.inverse_depth * focal * v.lateral;
  v.screen_y = static_cast<float>(viewport.centre_y) - v.inverse_depth * focal * v.vertical;
}

// Builds the three view axes as rows in the order (world y, world z, world x). This must run
// before update_frustum_planes, which takes the axes, the field of view and the scale factors from
// here.
void CCore3D::update_view_matrix() {
  const float cy = outdoor_camera.cos_yaw, sy = outdoor_camera.sin_yaw;
  const float cp = outdoor_camera.cos_pitch, sp = outdoor_camera.sin_pitch;
  const float roll[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float pitch[9] = {1, 0, 0, 0, cp, sp, 0, -sp, cp};
  const float yaw[9] = {cy, 0, -sy, 0, 1, 0, sy, 0, cy};
  float roll_yaw[9];
  float e[9];
  multiply_matrix3(roll, yaw, roll_yaw);
  multiply_matrix3(pitch, roll_yaw, e);
  lateral = CVector3f(e[0], e[1], e[2]);
  up = CVector3f(e[3], e[4], e[5]);
  forward = CVector3f(e[6], e[7], e[8]);

  field_of_view = 1.134464f;
  width_factor = static_cast<float>(viewport.width) * 0.8814736f;
  height_factor = static_cast<float>(viewport.height) * 0.8814736f;
  // One scale serves both screen axes so that the picture isn't stretched. A 640 x 480 viewport
  // gives factors of about 564.1 and 423.1, and 564.1 is used.
  projection_scale = std::max(width_factor, height_factor);
  centre_x = static_cast<float>(viewport.centre_x);
  centre_y_offset = static_cast<float>(static_cast<int64_t>(viewport.centre_y) - viewport.y1);
}

// Each side plane is turned so that it meets the edge of the projected picture. At 640 x 480 k /
// width_factor is about 1.763, so the plane passes where lateral / depth is 0.567, and 564.1 x
// 0.567 is about 320 pixels, half the width.
void CCore3D::update_frustum_planes() {
  const double k = 2.0 / field_of_view * projection_scale;
  const float a = static_cast<float>(std::atan(k / width_factor));
  const float b = static_cast<float>(std::atan(k / (height_factor + 0.5)));
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  // View normals as (lateral, up, depth).
  const float view_normals[4][3] = {{-sa, 0, ca}, {sa, 0, ca}, {0, sb, cb}, {0, -sb, cb}};
  const CVector3f l = row_to_world(lateral), u = row_to_world(up), d = row_to_world(forward);
  const CVector3f eye(static_cast<float>(outdoor_camera.x), static_cast<float>(outdoor_camera.y),
                      static_cast<float>(outdoor_camera.z));
  for (int i = 0; i < 4; ++i) {
    const CVector3f n = l * view_normals[i][0] + u * view_normals[i][1] + d * view_normals[i][2];
    // All four planes pass through the eye, which makes the distance the dot product of normal and
    // eye; the 0.0001 shifts each one that little along its normal.
    frustum[i] = CPlane3f(n, n.dot(eye) + 0.0001f);
  }
}

float CCore3D::far_clip_distance() const {
  return map_kind == MAP_KIND_OUTDOOR ? core3d_outdoor_view.view_distance : kIndoorFarDistance;
}

float CCore3D::mist_distance() const {
  return map_kind == MAP_KIND_OUTDOOR ? static_cast<float>(outdoor_render_settings.mist_distance) : kIndoorFarDistance;
}

void CCore3D::transform_to_view(RenderVertex* list, int count) const {
  if (map_kind == MAP_KIND_OUTDOOR) {
    for (int i = 0; i < count; ++i) terrain_transform_vertex(list[i]);
    return;
  }
  const OutdoorCamera& cam = outdoor_camera;
  const float cy = cam.cos_yaw, sy = cam.sin_yaw, cp = cam.cos_pitch, sp = cam.sin_pitch;
  const bool hardware = viewport.hardware_path;
  for (int i = 0; i < count; ++i) {
    RenderVertex& v = list[i];
    const float dx = v.world_x - static_cast<float>(cam.x);
    const float dy = v.world_y - static_cast<float>(cam.y);
    const float dz = v.world_z - static_cast<float>(cam.z);
    // The two drawing paths use opposite signs for the sine terms, and at yaw 0 a point 20 north
    // gets lateral -20 with hardware and +20 without. transform_point_fixed makes the same choice
    // and has to stay in step.
    const float a = hardware ? dx * cy + dy * sy : dx * cy - dy * sy;
    const float b = hardware ? dx * sy - dy * cy : dx * sy + dy * cy;
    if (cam.pitch != 0) {
      v.depth = a * cp - dz * sp;
      v.lateral = b;
      v.vertical = a * sp + dz * cp;
    } else {
      v.depth = a;
      v.lateral = b;
      v.vertical = dz;
    }
  }
}

void CCore3D::transform_with_texture_offset(const RenderVertex* source, int count,
                                            RenderVertex* destination, int32_t u_offset,
                                            int32_t v_offset) const {
  for (int i = 0; i < count; ++i) {
    destination[i].world_x = source[i].world_x;
    destination[i].world_y = source[i].world_y;
    destination[i].world_z = source[i].world_z;
    destination[i].u = source[i].u + static_cast<float>(u_offset);
    destination[i].v = source[i].v + static_cast<float>(v_offset);
  }
  transform_to_view(destination, count);
}

// The outputs are written even when the range check returns false. The accepted depths are 4.0 to
// 8000.0 in 16.16, both ends included, and the test uses the 64-bit value rather than the
// saturated output.
bool CCore3D::transform_point_fixed(int32_t x, int32_t y, int32_t z, int32_t* depth,
                                    int32_t* lateral, int32_t* vertical, bool check) const {
  const IndoorEye& eye = core3d_indoor_eye;
  // Offsets in 16.16, kept in 64 bits: world offsets beyond 32767 units would wrap in 32.
  const int64_t dx = (int64_t{x} - eye.x) * 65536;
  const int64_t dy = (int64_t{y} - eye.y) * 65536;
  const int64_t dz = (int64_t{z} - eye.z) * 65536;
  const int64_t c = eye.cos_yaw, s = eye.sin_yaw;
  int64_t f, l;
  if (viewport.hardware_path) {
    f = mul16(c, dx) + mul16(s, dy);
    l = mul16(s, dx) - mul16(c, dy);
  } else {
    f = mul16(c, dx) - mul16(s, dy);
    l = mul16(s, dx) + mul16(c, dy);
  }
  int64_t d, v;
  if (eye.pitch != 0) {
    d = mul16(eye.cos_pitch, f) - mul16(eye.sin_pitch, dz);
    v = mul16(eye.sin_pitch, f) + mul16(eye.cos_pitch, dz);
  } else {
    d = f;
    v = dz;
  }
  *depth = saturate32(d);
  *lateral = saturate32(l);
  *vertical = saturate32(v);
  if (check && (d < 0x40000 || d > 0x1F400000)) return false;
  return true;
}

// Indoors the division uses the depth itself with no bias, so the list has to be clipped to the
// near plane first. Clamping moves corners onto the clip rectangle without cutting edges, which
// can bend a polygon's outline.
void CCore3D::project(RenderVertex* list, int count, bool clamp) const {
  const bool outdoor = map_kind == MAP_KIND_OUTDOOR;
  const float bottom = static_cast<float>(viewport.clip_y2);
  for (int i = 0; i < count; ++i) {
    RenderVertex& v = list[i];
    if (outdoor) {
      terrain_project_vertex(v);
    } else {
      v.screen_x = projection_scale * v.lateral / v.depth + centre_x;
      v.screen_y = bottom - (projection_scale * v.vertical / v.depth + centre_y_offset);
    }
    if (clamp) {
      v.screen_x = std::clamp(v.screen_x, static_cast<float>(viewport.clip_x1),
                              static_cast<float>(viewport.clip_x2));
      v.screen_y = std::clamp(v.screen_y, static_cast<float>(viewport.clip_y1), bottom);
    }
  }
}

void CCore3D::project_point(int32_t depth, int32_t lateral, int32_t vertical, int32_t* screen_x,
                            int32_t* screen_y) const {
  if (viewport.hardware_path) {
    // A zero depth needs no test here: the float division gives infinity or NaN, which
    // round_to_int32 turns into an end of the range or 0.
    const float d = static_cast<float>(depth);
    *screen_x = round_to_int32(projection_scale * static_cast<float>(lateral) / d + centre_x);
    *screen_y = saturate32(int64_t{viewport.clip_y2} -
                           round_to_int32(projection_scale * static_cast<float>(vertical) / d +
                                          centre_y_offset));
    return;
  }
  const IndoorEye& eye = core3d_indoor_eye;
  // A zero depth has no projection: the point lands on the centre. The products need more than
  // 64 bits for points very near the eye.
  const int64_t k = depth == 0 ? 0 : (int64_t{eye.focal_length} * 65536) / depth;
  auto offset = [k](int32_t value) -> int64_t {
    // Adding 0x8000 rounds to the nearest pixel. With a 16.16 focal length of 600 and depth of
    // 1200, k is 0x8000, and a value of 100.0 becomes 50 pixels.
    const __int128 scaled = ((static_cast<__int128>(value) * k) >> 16) + 0x8000;
    const __int128 limit = std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(std::clamp<__int128>(scaled >> 16, -limit, limit));
  };
  *screen_x = saturate32(int64_t{eye.centre_x} - offset(lateral));
  *screen_y = saturate32(int64_t{eye.centre_y} - offset(vertical));
}

// An empty list leaves out_count as it was, so the caller sets it beforehand; clip_far writes 0
// instead. The literal 0.125 goes with kNearPlaneDepth as its reciprocal, and the two have to
// change together.
void CCore3D::clip_near(const RenderVertex* list, int count, RenderVertex* output, int* out_count,
                        int output_capacity) const {
  if (count <= 0) return;
  *out_count = clip_depth(list, count, output, output_capacity, kNearPlaneDepth, 0.125f,
                          [](float d) { return d >= kNearPlaneDepth; });
}

void CCore3D::clip_far(const RenderVertex* list, int count, RenderVertex* output, int* out_count,
                       int output_capacity) const {
  if (count <= 0) {
    *out_count = 0;
    return;
  }
  const float far = static_cast<float>(outdoor_render_settings.mist_distance);
  *out_count = clip_depth(list, count, output, output_capacity, far, 1.0f / far,
                          [far](float d) { return d <= far; });
}

void CCore3D::project_outdoor_vertices(int count, RenderVertex* output, const RenderVertex* input,
                                       int* out_count) const {
  const float focal = static_cast<float>(core3d_outdoor_view.focal_length);
  const float cx = static_cast<float>(viewport.centre_x);
  const float cy = static_cast<float>(viewport.centre_y);
  for (int i = 0; i < count; ++i) {
    const float r = 1.0f / (input[i].depth + kReciprocalBias);
    output[i] = input[i];
    output[i].inverse_depth = r;
    output[i].screen_x = cx - focal * r * input[i].lateral;
    output[i].screen_y = cy - focal * r * input[i].vertical;
  }
  *out_count = std::max(count, 0);
}

bool CCore3D::clip_to_frustum(const RenderVertex* source, int* count, RenderVertex* output,
                              const CPlane3f* planes, int plane_count, bool allow_small) const {
  static RenderVertex work[2][kWorkListSize];
  const int minimum = allow_small ? 1 : 3;
  if (*count > kWorkListSize) {
    *count = 0;
    return true;
  }
  if (plane_count <= 0) {
    std::copy(source, source + std::max(*count, 0), output);
    return false;
  }
  static const CPolygonClipper clipper;  // no state of its own
  uint8_t cut = 0;
  const RenderVertex* from = source;
  if (source == output) {
    // The walk must not write the list it reads.
    std::copy(source, source + std::max(*count, 0), work[1]);
    from = work[1];
  }
  for (int k = 0; k < plane_count; ++k) {
    // The passes alternate between the work lists and the last one writes the caller's output:
    // four planes go to work[0], work[1], work[0], output. An in-place source therefore sits in
    // work[1], which the first pass doesn't write.
    RenderVertex* to = k == plane_count - 1 ? output : work[k & 1];
    const float normal[3] = {planes[k].normal.x, planes[k].normal.y, planes[k].normal.z};
    // A result that does not fit the list comes back as 0 vertices.
    int n = 0;
    clipper.clip_to_plane(from, *count, to, &n, kWorkListSize, normal, planes[k].distance, &cut);
    *count = n;
    // True means the polygon was changed, and that includes being dropped altogether, so callers
    // look at count too. allow_small lets results of one or two vertices through.
    if (n < minimum) {
      *count = 0;
      return true;
    }
    from = to;
  }
  return cut != 0;
}

// Uses the planes from the last update_frustum_planes. Only world position and texture coordinates
// are carried over from the list, so view and screen fields have to be computed again afterwards.
bool CCore3D::clip_world_polygon_to_frustum(RenderVertex* list, int* count) const {
  static RenderVertex work[kWorkListSize];
  if (*count > kWorkListSize || *count < 0) {
    *count = 0;
    return true;
  }
  for (int i = 0; i < *count; ++i) {
    work[i].world_x = list[i].world_x;
    work[i].world_y = list[i].world_y;
    work[i].world_z = list[i].world_z;
    work[i].u = list[i].u;
    work[i].v = list[i].v;
  }
  return clip_to_frustum(work, count, list, frustum, 4, false);
}

// Works on screen positions, so the list must be projected first. It drops corners that are
// straight or turn against the facet's winding. Only the entry count is held to more than 3: a
// longer list can shrink below 3, so callers check count.
bool CCore3D::remove_backfacing_vertices(const float* normal, RenderVertex* list, int* count) const {
  int n = *count;
  if (n <= 3) return false;
  const IndoorEye& eye = core3d_indoor_eye;
  const CVector3f to_vertex(list[0].world_x - static_cast<float>(eye.x),
                            list[0].world_y - static_cast<float>(eye.y),
                            list[0].world_z - static_cast<float>(eye.z));
  // The side of the facet that the eye sees decides which turning direction is right, so a facet
  // seen from behind isn't emptied.
  const float sign = to_vertex.dot(CVector3f(normal[0], normal[1], normal[2])) < 0.0f ? 1.0f : -1.0f;
  bool removed = false;
  int k = 1;
  while (k - 1 < n) {
    const RenderVertex& prev = list[(k - 1) % n];
    const int cur_index = k % n;
    const RenderVertex& cur = list[cur_index];
    const RenderVertex& next = list[(k + 1) % n];
    const float cross = (cur.screen_x - prev.screen_x) * (next.screen_y - prev.screen_y) -
                        (cur.screen_y - prev.screen_y) * (next.screen_x - prev.screen_x);
    if (sign * cross < -0.01f) {
      ++k;
    } else {
      // k stays put after a removal, so the same previous vertex is tried against the vertex that
      // moved into the gap. For (0,0), (5,0), (10,0) the cross product is 0 and the middle vertex
      // goes.
      std::copy(list + cur_index + 1, list + n, list + cur_index);
      --n;
      removed = true;
    }
  }
  *count = n;
  return removed;
}

// Only the sign of the dot product counts, so the fixed-point normal needs no scaling. A facet
// seen exactly edge-on counts as back-facing, and attribute bit 0 makes the answer false from
// either side.
bool CCore3D::is_back_facing(const CVector3f& first_vertex, int32_t nx, int32_t ny, int32_t nz,
                             uint32_t attributes) const {
  const IndoorEye& eye = core3d_indoor_eye;
  const CVector3f offset = first_vertex - CVector3f(static_cast<float>(eye.x), static_cast<float>(eye.y),
                                                    static_cast<float>(eye.z));
  const CVector3f n(static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz));
  return offset.dot(n) >= 0.0f && (attributes & 1u) == 0;
}

bool CCore3D::is_facet_back_facing(const CIndoorLevel& level, int facet) const {
  // A facet that cannot be read has nothing to show.
  if (!level.facets || !level.vertices || facet < 0 || facet >= level.facet_count) return true;
  const BLVFacet& f = level.facets[facet];
  const int16_t* ids = level.facet_lists(facet).vertex_ids;
  if (f.vertex_count < 1 || !ids || ids[0] < 0 || ids[0] >= level.vertex_count) return true;
  const BLVVertex& v = level.vertices[ids[0]];
  return is_back_facing(CVector3f(v.x, v.y, v.z), f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed,
                        f.attributes);
}

void* CCore3D::hardware_texture_by_name(const char* name) const {
  const int slot = bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures) return nullptr;
  return bitmaps_archive.hw_texture(slot);
}

bool facet_texture_axes(int polygon_kind, const CVector3f& normal, CVector3f* u_axis, CVector3f* v_axis) {
  auto flat = [&] {
    *u_axis = CVector3f(1, 0, 0);
    *v_axis = CVector3f(0, 1, 0);
  };
  switch (polygon_kind) {
    // The normal turned a quarter circle in the horizontal plane gives u: (1, 0, 0) becomes (0, 1,
    // 0). It isn't normalized here, so u has length 1 only for a level unit normal.
    case 1:
      *u_axis = CVector3f(-normal.y, normal.x, 0);
      *v_axis = CVector3f(0, 0, 1);
      break;
    case 3:
    case 5:
      flat();
      break;
    case 4:
    case 6:
      // Slopes near 45 degrees divide the two mappings: normal (0.6, 0, 0.8) is mapped like a
      // floor, (0.8, 0, 0.6) like a wall with u (0, 0.8, 0) stretched to (0, 1, 0).
      if (std::fabs(normal.z) >= 0.7081136f) {
        flat();
      } else {
        *u_axis = CVector3f(-normal.y, normal.x, 0);
        normalize_float_vector(*u_axis);
        *v_axis = CVector3f(0, 0, 1);
      }
      break;
    // Other kinds leave both axes untouched and still return true, so the caller needs to have set
    // them.
    default:
      break;
  }
  return true;
}

void normalize_float_vector(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector, or one with a NaN, stays as it is instead of being divided.
  if (!(length > 0.0f)) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

void normalize_float_vector(CVector3f& v) {
  float f[3] = {v.x, v.y, v.z};
  normalize_float_vector(f);
  v = CVector3f(f[0], f[1], f[2]);
}

// An empty list gives the lowest finite float, which a real height then replaces in further
// comparisons.
float vertices_max_z(const RenderVertex* list, int count) {
  float z = -3.4028235e38f;
  for (int i = 0; i < count; ++i) z = std::max(z, list[i].world_z);
  return z;
}

float vertices_min_z(const RenderVertex* list, int count) {
  float z = 3.4028235e38f;
  for (int i = 0; i < count; ++i) z = std::min(z, list[i].world_z);
  return z;
}

// out must not be a or b, because their elements are read again after the first results are
// written. Applied to a column vector, b acts first.
void multiply_matrix3(const float* a, const float* b, float* out) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}
