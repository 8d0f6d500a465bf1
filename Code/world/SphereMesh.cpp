/*
 * Builds a unit sphere once and draws scaled copies of it triangle by triangle. For each triangle,
 * draw fills the world list, then transform, clip and project hand the polygon on through the
 * view, clipped and screen lists. These lists and working_count are members shared by the steps,
 * so the steps must run in that order. A triangle that fails clipping or projection is skipped;
 * the others go to the display's sorted list. Until create has run, or after release, draw submits
 * nothing.
 */
#include "world/SphereMesh.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/display/Screen16.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/OutdoorCamera.h"

namespace {

struct UnitSphere {
  std::vector<std::array<float, 3>> vertices;
  std::vector<CSphereMesh::Triangle> triangles;
};

// The octahedron subdivided twice, every new edge midpoint normalised onto the sphere.
const UnitSphere& unit_sphere() {
  // Built on the first call and kept for the program's life; each create copies from it.
  static const UnitSphere sphere = [] {
    UnitSphere s;
    s.vertices = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // All eight faces are wound the same way seen from outside, and the subdivision below keeps
    // that winding.
    s.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    // Each round adds one vertex per edge and splits each face into four: 6, 18, 66 vertices and
    // 8, 32, 128 triangles. create copies by the class constants, so a different number of rounds
    // needs different constants.
    for (int round = 0; round < 2; ++round) {
      std::map<std::pair<int, int>, int> midpoints;
      auto midpoint = [&](int a, int b) {
        // Neighbouring faces name their common edge in opposite directions. Ordering the pair lets
        // both find the same midpoint; otherwise vertices would be duplicated and the counts would
        // no longer match.
        const std::pair<int, int> key = a < b ? std::pair{a, b} : std::pair{b, a};
        auto it = midpoints.find(key);
        if (it != midpoints.end()) return it->second;
        std::array<float, 3> m;
        for (int k = 0; k < 3; ++k) m[size_t(k)] = (s.vertices[size_t(a)][size_t(k)] + s.vertices[size_t(b)][size_t(k)]) / 2;
        const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        for (float& c : m) c /= length;
        s.vertices.push_back(m);
        return midpoints[key] = int(s.vertices.size()) - 1;
      };
      std::vector<CSphereMesh::Triangle> finer;
      for (const CSphereMesh::Triangle& t : s.triangles) {
        const int ab = midpoint(t.a, t.b), bc = midpoint(t.b, t.c), ca = midpoint(t.c, t.a);
        // Three corner triangles and the middle one. They hold indices, not pointers, so growth of
        // the vertex list does not disturb them.
        finer.push_back({t.a, ab, ca});
        finer.push_back({ab, t.b, bc});
        finer.push_back({ca, bc, t.c});
        finer.push_back({ab, bc, ca});
      }
      s.triangles = std::move(finer);
    }
    return s;
  }();
  return sphere;
}

bool indoors() { return map_kind == MAP_KIND_INDOOR; }

}  // namespace

void CSphereMesh::create(uint32_t colour) {
  const UnitSphere& s = unit_sphere();
  vertex_count = kVertexCount;
  triangle_count = kTriangleCount;
  vertices = std::make_unique<Vertex[]>(kVertexCount);
  triangles = std::make_unique<Triangle[]>(kTriangleCount);
  for (int i = 0; i < kVertexCount; ++i)
    vertices[i] = {s.vertices[size_t(i)][0], s.vertices[size_t(i)][1], s.vertices[size_t(i)][2], colour};
  for (int i = 0; i < kTriangleCount; ++i) triangles[i] = s.triangles[size_t(i)];
}

void CSphereMesh::release() {
  vertices.reset();
  triangles.reset();
}

void CSphereMesh::draw(float x, float y, float z, float radius, uint32_t colour) {
  submitted = 0;
  if (!vertices || !triangles) return;
  for (int t = 0; t < triangle_count; ++t) {
    const int32_t ids[3] = {triangles[t].a, triangles[t].b, triangles[t].c};
    for (int k = 0; k < 3; ++k) {
      const Vertex& u = vertices[ids[k]];
      // The unit vertex is also the direction from the centre, so scaling and adding the centre is
      // enough.
      world[k] = {x + radius * u.x, y + radius * u.y, z + radius * u.z, u.colour};
    }
    working_count = 3;
    transform();
    // The short circuit matters: project must not run on an empty polygon.
    if (!clip() || !project()) continue;
    SortedPolygonVertex polygon[kWorkVertices];
    for (int k = 0; k < working_count; ++k)
      polygon[k] = {screen_list[k].x, screen_list[k].y, screen_list[k].z, screen_list[k].colour};
    screen.AddSortedPolygon(working_count, polygon, colour);
    ++submitted;
  }
}

bool CSphereMesh::transform() {
  if (indoors()) {
    const IndoorCamera& c = indoor_camera;
    const float cy = c.cos_yaw_f, sy = c.sin_yaw_f, cp = c.cos_pitch_f, sp = c.sin_pitch_f;
    const bool hardware = viewport.hardware_path;
    for (int i = 0; i < 3; ++i) {
      const float dx = world[i].x - static_cast<float>(c.eye_x), dy = world[i].y - static_cast<float>(c.eye_y),
                  dz = world[i].z - static_cast<float>(c.eye_z);
      // The two indoor paths use opposite signs for the yaw sine, and at yaw 0 their lateral axes
      // are mirrored: -dy in hardware, +dy in software. Each matches its own branch in project.
      const float a = hardware ? dx * cy + dy * sy : dx * cy - dy * sy;
      const float lateral = hardware ? dx * sy - dy * cy : dx * sy + dy * cy;
      float depth = a, vertical = dz;
      if (c.pitch != 0) depth = a * cp - dz * sp, vertical = dz * cp + a * sp;
      view[i] = {depth, lateral, vertical, world[i].colour};
    }
  } else {
    const OutdoorCamera& c = outdoor_camera;
    // The sine is read from the cosine table a quarter turn (512) back, and the mask wraps
    // negative angles: yaw 100 reads entry 1636. Table values are 16.16 fixed point.
    const float cy = trig_tables.cos(c.yaw & 2047) / 65536.0f, sy = trig_tables.cos((c.yaw - 512) & 2047) / 65536.0f;
    const float cp = trig_tables.cos(c.pitch & 2047) / 65536.0f, sp = trig_tables.cos((c.pitch - 512) & 2047) / 65536.0f;
    for (int i = 0; i < 3; ++i) {
      const float dx = world[i].x - static_cast<float>(c.x), dy = world[i].y - static_cast<float>(c.y),
                  dz = world[i].z - static_cast<float>(c.z);
      const float a = cy * dx + sy * dy;
      const float lateral = cy * dy - sy * dx;
      float depth = a, vertical = dz;
      // The pitch sine enters with the opposite sign to the indoor formulas.
      if (cp != 0.0f) depth = cp * a + sp * dz, vertical = cp * dz - sp * a;
      view[i] = {depth, lateral, vertical, world[i].colour};
    }
  }
  working_count = 3;
  return true;
}

bool CSphereMesh::clip() {
  float near, far;
  if (indoors()) {
    near = static_cast<float>(indoor_camera.focal_length) / 65536.0f;
    far = 16192.0f;
  } else {
    near = 8.0f;
    far = core3d_outdoor_view.view_distance;
  }
  bool near_crossed = false, far_crossed = false;
  for (int i = 0; i < working_count; ++i) {
    // A vertex exactly on a plane counts as crossing, in line with the strict test in clip_plane.
    // The near plane takes precedence because project divides by the depth.
    if (view[i].x <= near)
      near_crossed = true;
    else if (view[i].x >= far)
      far_crossed = true;
  }
  if (near_crossed)
    clip_near(near);
  else if (far_crossed)
    clip_far(far);
  else
    for (int i = 0; i < working_count; ++i) clipped[i] = view[i];
  // Nothing remains when the whole triangle lies beyond the plane that was applied.
  return working_count != 0;
}

void CSphereMesh::clip_near(float plane) { clip_plane(plane, true); }
void CSphereMesh::clip_far(float plane) { clip_plane(plane, false); }

void CSphereMesh::clip_plane(float plane, bool keep_farther) {
  const int n = working_count;
  // Needs a free slot after the last vertex, so at most four may come in; draw passes three.
  view[n] = view[0];  // closes the polygon
  auto kept = [&](float depth) { return keep_farther ? depth > plane : depth < plane; };
  auto cut = [&](const Vertex& a, const Vertex& b) {
    // Called only for edges whose ends lie on different sides, so the divisor is not zero. With
    // the plane at 8 and ends at 4 and 12, t is 0.5.
    const float t = (plane - a.x) / (b.x - a.x);
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int c0 = static_cast<int>((a.colour >> shift) & 0xFF), c1 = static_cast<int>((b.colour >> shift) & 0xFF);
      // Each byte is blended as a signed difference, since the second end may be darker: 200 to
      // 100 at t = 0.25 gives 175.
      colour |= static_cast<uint32_t>((c0 + std::lrint(t * static_cast<float>(c1 - c0))) & 0xFF) << shift;
    }
    // The depth is set to the plane itself rather than interpolated, which avoids rounding drift.
    return Vertex{plane, a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), colour};
  };
  int out = 0;
  for (int i = 0; i < n; ++i) {
    const Vertex& a = view[i];
    const Vertex& b = view[i + 1];
    const bool ka = kept(a.x), kb = kept(b.x);
    // A triangle with one corner cut off leaves two vertices plus two cuts, four in all; with two
    // cut off it leaves three.
    if (ka && out < kWorkVertices) clipped[out++] = a;
    if (ka != kb && out < kWorkVertices) clipped[out++] = cut(a, b);
  }
  working_count = out;
}

bool CSphereMesh::project() {
  bool in_view = false;
  for (int i = 0; i < working_count; ++i) {
    const Vertex& v = clipped[i];
    float sx, sy, sz;
    if (indoors() && viewport.hardware_path) {
      // project_point works on integers, so the view coordinates are rounded first.
      const int32_t depth = static_cast<int32_t>(std::lrint(v.x)), lateral = static_cast<int32_t>(std::lrint(v.y)),
                    vertical = static_cast<int32_t>(std::lrint(v.z));
      int32_t x = 0, y = 0;
      // A depth that rounds to 0 skips the projection and leaves the point at (0, 0).
      if (depth != 0) indoor_core().project_point(depth, lateral, vertical, &x, &y);
      sx = static_cast<float>(x), sy = static_cast<float>(y), sz = static_cast<float>(depth);
    } else if (indoors()) {
      const float f = static_cast<float>(indoor_camera.focal_length) / 65536.0f;
      // Positive lateral values go left of the centre: centre 320, focal length 400, depth 800 and
      // lateral 100 give column 270.
      sx = static_cast<float>(indoor_camera.centre_x) - f / v.x * v.y;
      sy = static_cast<float>(indoor_camera.centre_y) - f / v.x * v.z;
      sz = v.x;
    } else {
      const float f = static_cast<float>(core3d_outdoor_view.focal_length);
      sx = static_cast<float>(viewport.centre_x) - f / v.x * v.y;
      sy = static_cast<float>(viewport.centre_y) - f / v.x * v.z;
      sz = v.x;
    }
    screen_list[i] = {sx, sy, sz, v.colour};
    // The right and bottom edges are exclusive. The loop goes on after a hit because every vertex
    // still needs its screen position.
    if (sx >= static_cast<float>(viewport.clip_x1) && sx < static_cast<float>(viewport.clip_x2) &&
        sy >= static_cast<float>(viewport.clip_y1) && sy < static_cast<float>(viewport.clip_y2))
      in_view = true;
  }
  return in_view;
}
