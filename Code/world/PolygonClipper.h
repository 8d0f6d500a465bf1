// The polygon clipper `CPolygonClipper` (Sutherland-Hodgman over world-space `RenderVertex`
// polygons, carrying texture u and v) and the facet plane `CFacePlane` with `plane_constant`.
//
// Owned by the game object (one clipper). The 3D core clips to the frustum with clip_to_plane;
// the lightmap and decal builders clip their polygons to the facet they lie on
// (clip_to_polygon); the hardware indoor facet drawer clips facets to the planes of a portal view
// node (clip_to_polygon_planes). The outdoor building and terrain drawers and the hardware indoor
// drawer build `CFacePlane`s on the stack and hand them to the light and decal projectors.
//
// Clip polygons wind counter-clockwise seen from the side their normal N points to, so that
// N x (q - p) of an edge p -> q points into the polygon. No call allocates: each polygon clip
// keeps its own static output list of kMaxVertices vertices; a result that would not fit a list
// gives count 0 instead of overrunning it.
#pragma once
#include <cstdint>

#include "world/Geometry.h"

struct ODMFacet;
struct ODMVertex;

// out = -(normal . point).
void plane_constant(const CVector3f& normal, const CVector3f& point, float* out);

// The plane of a facet: normal . p + constant = 0, and its kind by the numbers of the polygon
// kinds: 1 vertical (normal z = 0), 3 horizontal (x = y = 0, z != 0), 4 sloped.
class CFacePlane {
 public:
  static constexpr uint8_t kVertical = 1;
  static constexpr uint8_t kHorizontal = 3;
  static constexpr uint8_t kSloped = 4;

  virtual ~CFacePlane() = default;

  // Stores the normal and the constant and classifies the kind from that normal.
  void set(const float normal[3], float constant);
  // From a facet's outline: the first non-zero (b - a) x (c - b) over consecutive vertices, made
  // unit length, with constant -(a . n); when every such product is zero, the facet's stored
  // 16.16 plane (nx, ny, nz, d). The kind comes from the stored 16.16 normal. `vertex(i)` gives
  // outline vertex i of `count` as a CVector3f. (Outdoor model facets call this with their
  // model's vertices and their stored plane.)
  template <class VertexAt>
  void set_from_outline(int count, VertexAt vertex, const int32_t stored_plane[4]);
  // The same for an outdoor building facet over its model's vertices.
  void set_from_model_facet(const ODMFacet& facet, const ODMVertex* model_vertices);

  float normal_x = 0.0f, normal_y = 0.0f, normal_z = 0.0f;
  float constant = 0.0f;
  uint8_t kind = 0;

 private:
  void set_from_stored(const int32_t stored_plane[4]);
  static uint8_t classify(bool x_zero, bool y_zero, bool z_zero);
  bool set_from_triple(const CVector3f& a, const CVector3f& b, const CVector3f& c);
};

class CPolygonClipper {
 public:
  static constexpr int kMaxVertices = 64;

  virtual ~CPolygonClipper() = default;

  // Keeps the part of the closed polygon `source` (count vertices) with normal . p >= distance,
  // written to `destination` (room for `capacity` vertices). Inside vertices are copied whole;
  // an intersection gets world x, y, z, u and v (its other fields are left as they were) and
  // sets *cut to 1 (never cleared). Result: *destination_count > 2. A count below 1, or a result
  // that would not fit, gives count 0.
  bool clip_to_plane(const RenderVertex* source, int count, RenderVertex* destination, int* destination_count,
                     int capacity, const float normal[3], float distance, uint8_t* cut) const;
  // Keeps the part of `subject` (in place, *subject_count vertices; room for kMaxVertices) inside
  // every edge of the clip polygon, both lying in the plane with normal N. Only world x, y, z,
  // u and v of the subject are written. A clip polygon with two or fewer distinct edges empties
  // the subject. Always true.
  bool clip_to_polygon(const RenderVertex* clip, int clip_count, const float normal[3], RenderVertex* subject,
                       int* subject_count) const;
  // The same, with edge k's inward normal given by planes[k].normal (one plane per clip edge).
  bool clip_to_polygon_planes(const RenderVertex* clip, int clip_count, const CPlane3f* planes,
                              RenderVertex* subject, int* subject_count) const;

 private:
  bool clip_edges(const RenderVertex* clip, int clip_count, const CVector3f* normal, const CPlane3f* planes,
                  RenderVertex* subject, int* subject_count, RenderVertex* out) const;
};

template <class VertexAt>
void CFacePlane::set_from_outline(int count, VertexAt vertex, const int32_t stored_plane[4]) {
  bool found = false;
  for (int i = 0; i < count - 2 && !found; ++i) found = set_from_triple(vertex(i), vertex(i + 1), vertex(i + 2));
  if (!found) set_from_stored(stored_plane);
  kind = classify(stored_plane[0] == 0, stored_plane[1] == 0, stored_plane[2] == 0);
}
