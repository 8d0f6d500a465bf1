/*
 * Reduces a portal facet, whole or clipped, to four planes through the eye. Both public methods
 * first pick four extreme points in the order lowest a, lowest b, highest a, highest b, where a
 * and b are the axes chosen by the facet's plane bits. The shared build step relies on that order
 * to get the rectangle's centre and half sizes. The clipped variant finds the facet's own extremes
 * first, then replaces each with the nearest polygon vertex. Callers may use the planes and the
 * quad only when the result is true.
 */
#include "world/PortalFrustum.h"

#include <cmath>

#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"

namespace {

// In-plane axes of the facet's plane bit: 0 x, 1 y, 2 z.
void plane_axes(uint32_t attributes, int* a, int* b) {
  // The bits are tested in the same order as in build, so both agree on the axes even if several
  // bits are set.
  if (attributes & FACET_PLANE_XY) *a = 0, *b = 1;
  else if (attributes & FACET_PLANE_XZ) *a = 0, *b = 2;
  else *a = 1, *b = 2;
}

float component(const CVector3f& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

bool facet_corners(const CIndoorLevel& level, int facet, CVector3f corners[4]) {
  if (!level.facets || facet < 0 || facet >= level.facet_count) return false;
  const BLVFacet& f = level.facets[facet];
  const BLVFacetLists& lists = level.facet_lists(facet);
  if (f.vertex_count < 1 || !lists.vertex_ids) return false;
  int a_axis, b_axis;
  plane_axes(f.attributes, &a_axis, &b_axis);
  const int16_t* disp[3] = {lists.x_displacements, lists.y_displacements, lists.z_displacements};
  int min_a = 0, max_a = 0, min_b = 0, max_b = 0;
  float lo_a = 0, hi_a = 0, lo_b = 0, hi_b = 0;
  for (int i = 0; i < f.vertex_count; ++i) {
    const BLVVertex& v = level.vertices[lists.vertex_ids[i]];
    const float p[3] = {float(v.x), float(v.y), float(v.z)};
    const float a = p[a_axis] + (disp[a_axis] ? disp[a_axis][i] : 0);
    const float b = p[b_axis] + (disp[b_axis] ? disp[b_axis][i] : 0);
    // Strict comparisons keep the first vertex on a tie. Displacements only influence which vertex
    // is picked; the corner stored below is its plain position.
    if (i == 0 || a < lo_a) lo_a = a, min_a = i;
    if (i == 0 || a > hi_a) hi_a = a, max_a = i;
    if (i == 0 || b < lo_b) lo_b = b, min_b = i;
    if (i == 0 || b > hi_b) hi_b = b, max_b = i;
  }
  const int pick[4] = {min_a, min_b, max_a, max_b};
  for (int k = 0; k < 4; ++k) {
    const BLVVertex& v = level.vertices[lists.vertex_ids[pick[k]]];
    corners[k] = CVector3f(v.x, v.y, v.z);
  }
  return true;
}

bool normalise(CVector3f& v) {
  const float length = std::sqrt(v.dot(v));
  if (length == 0.0f) return false;
  v = v * (1.0f / length);
  return true;
}

bool build(const BLVFacet& f, const CVector3f c[4], CPlane3f planes[4], RenderVertex quad[4]) {
  CVector3f u, v;
  if (f.kind == POLYGON_WALL) {
    // The wall's normal turned a quarter turn in the ground plane, so u runs horizontally along
    // the wall.
    u = CVector3f(-f.normal_y, f.normal_x, 0.0f);
    normalise(u);
    v = CVector3f(0.0f, 0.0f, 1.0f);
  } else if (f.kind == POLYGON_FLOOR || f.kind == POLYGON_CEILING) {
    u = CVector3f(1.0f, 0.0f, 0.0f);
    v = CVector3f(0.0f, 1.0f, 0.0f);
  }
  CVector3f centre;
  float hu, hv;
  if (f.attributes & FACET_PLANE_XY) {
    centre = CVector3f((c[0].x + c[2].x) / 2, (c[1].y + c[3].y) / 2, (c[0].z + c[2].z) / 2);
    hu = centre.x - c[0].x;
    hv = centre.y - c[1].y;
  } else if (f.attributes & FACET_PLANE_XZ) {
    centre = CVector3f((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, (c[1].z + c[3].z) / 2);
    hu = centre.x - c[0].x;
    hv = centre.z - c[1].z;
    // hu is so far an extent along x, while the quad is laid out along u. With u.x = 0.8, a half
    // width of 40 in x becomes 50 along the wall.
    if (f.kind == POLYGON_WALL && u.x != 1.0f && u.x != 0.0f) hu /= u.x;
  } else {
    centre = CVector3f((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, (c[1].z + c[3].z) / 2);
    hu = centre.y - c[0].y;
    hv = centre.z - c[1].z;
    if (f.kind == POLYGON_WALL && u.x != 1.0f && u.y != 0.0f) hu /= u.y;
  }
  CVector3f q[4] = {centre - u * hu + v * hv, centre - u * hu - v * hv, centre + u * hu - v * hv,
                    centre + u * hu + v * hv};
  // A zero half size makes this cross product zero, which rejects the quad.
  CVector3f n = (q[1] - q[0]).cross(q[2] - q[1]);
  if (!normalise(n)) return false;
  const CVector3f eye(float(indoor_camera.eye_x), float(indoor_camera.eye_y), float(indoor_camera.eye_z));
  // Swapping two opposite corners reverses the winding but keeps q[0] first. Afterwards n points
  // away from the eye, which makes all four edge normals below point inwards.
  if ((q[0] - eye).dot(n) < 0.0f) std::swap(q[1], q[3]);
  for (int k = 0; k < 4; ++k) {
    quad[k] = RenderVertex{};
    quad[k].set_world(q[k]);
  }
  for (int k = 0; k < 4; ++k) {
    const CVector3f& a = q[k];
    const CVector3f& b = q[(k + 1) & 3];
    // Zero when the eye lies on the line of this edge, where no single plane is defined.
    CVector3f e = (a - eye).cross(b - a);
    if (!normalise(e)) return false;
    planes[k] = CPlane3f(e, e.dot(eye));
  }
  return true;
}

}  // namespace

bool CPortalFrustum::build_from_facet(const CIndoorLevel& level, int facet, CPlane3f planes[4],
                                      RenderVertex quad[4]) const {
  CVector3f corners[4];
  if (!facet_corners(level, facet, corners)) return false;
  return build(level.facets[facet], corners, planes, quad);
}

bool CPortalFrustum::build_from_polygon(const CIndoorLevel& level, int facet, const RenderVertex* polygon, int count,
                                        CPlane3f planes[4], RenderVertex quad[4]) const {
  CVector3f corners[4];
  if (count < 1 || !polygon || !facet_corners(level, facet, corners)) return false;
  int a_axis, b_axis;
  plane_axes(level.facets[facet].attributes, &a_axis, &b_axis);
  CVector3f out[4];
  for (int k = 0; k < 4; ++k) {
    // Even corners are extremes along a, odd ones along b. If the facet spans 0 to 100 along a and
    // the polygon 30 to 70, corners 0 and 2 pick the vertices at 30 and 70, giving centre 50 and
    // half size 20.
    const int axis = (k & 1) ? b_axis : a_axis;
    const float target = component(corners[k], axis);
    int best = 0;
    float best_difference = 0.0f;
    for (int i = 0; i < count; ++i) {
      const float difference = std::fabs(component(polygon[i].world(), axis) - target);
      if (i == 0 || difference < best_difference) best = i, best_difference = difference;
    }
    out[k] = polygon[best].world();
  }
  return build(level.facets[facet], out, planes, quad);
}
