/*
 * Builds facet planes and clips convex-edged regions out of textured polygons by walking their
 * edges in order. The plane setters fill the normal and constant, and the kind is worked out by a
 * separate classification step. Clipping to a single plane writes a separate list and can carry on
 * into a further plane; clipping to a polygon runs one pass per clip edge, each pass working on
 * what the last one left in the subject. Both count points on the boundary as inside and
 * interpolate position and texture coordinates at a cut.
 */
#include "world/PolygonClipper.h"

#include <algorithm>
#include <cmath>

void plane_constant(const CVector3f& normal, const CVector3f& point, float* out) { *out = -normal.dot(point); }

uint8_t CFacePlane::classify(bool x_zero, bool y_zero, bool z_zero) {
  // Tested first, so an all-zero normal also comes out as vertical.
  if (z_zero) return kVertical;
  return x_zero && y_zero ? kHorizontal : kSloped;
}

void CFacePlane::set(const float normal[3], float plane_constant_value) {
  normal_x = normal[0];
  normal_y = normal[1];
  normal_z = normal[2];
  constant = plane_constant_value;
  kind = classify(normal_x == 0.0f, normal_y == 0.0f, normal_z == 0.0f);
}

bool CFacePlane::set_from_triple(const CVector3f& a, const CVector3f& b, const CVector3f& c) {
  // Repeated or collinear points give a zero product, and the caller then tries the next three
  // vertices.
  CVector3f n = (b - a).cross(c - b);
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return false;
  const float length = std::sqrt(n.dot(n));
  // A tiny normal can underflow to length 0 when squared and a huge one can overflow; both are
  // refused before the division. The negated test also catches NaN.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  n = n * (1.0f / length);
  normal_x = n.x;
  normal_y = n.y;
  normal_z = n.z;
  constant = -a.dot(n);
  return true;
}

void CFacePlane::set_from_stored(const int32_t stored_plane[4]) {
  // Low 16 bits as the fraction, high 16 bits (signed) as the whole part.
  auto to_float = [](int32_t v) {
    // The scale is about 1/65535. For -0.5, stored as 0xFFFF8000, the high half gives -1 and the
    // low half about 0.5; masking keeps the fraction positive, so the signed whole part must be
    // the floor.
    return static_cast<float>(v & 0xFFFF) * 1.5259022e-5f + static_cast<float>(static_cast<int16_t>(v >> 16));
  };
  normal_x = to_float(stored_plane[0]);
  normal_y = to_float(stored_plane[1]);
  normal_z = to_float(stored_plane[2]);
  constant = to_float(stored_plane[3]);
}

bool CPolygonClipper::clip_to_plane(const RenderVertex* source, int count, RenderVertex* destination,
                                    int* destination_count, int capacity, const float normal[3], float distance,
                                    uint8_t* cut) const {
  *destination_count = 0;
  if (count < 1) return false;
  auto side = [&](const RenderVertex& v) {
    return normal[0] * v.world_x + normal[1] * v.world_y + normal[2] * v.world_z;
  };
  int written = 0;
  float s = side(source[0]);
  bool inside = s >= distance;
  for (int i = 0; i < count; ++i) {
    const RenderVertex& v = source[i];
    if (inside) {
      if (written >= capacity) return false;
      destination[written++] = v;
    }
    // The modulo closes the polygon, so source[0] is read again at the end and must not have been
    // overwritten through destination.
    const RenderVertex& next = source[(i + 1) % count];
    const float s_next = side(next);
    const bool next_inside = s_next >= distance;
    if (next_inside != inside) {
      if (written >= capacity) return false;
      // The ends lie on different sides, so the divisor is not zero. With distance 1, s = 2 and
      // s_next = -2, t is -1 / -4 = 0.25.
      const float t = (distance - s) / (s_next - s);
      RenderVertex& out = destination[written++];
      out.world_x = v.world_x + t * (next.world_x - v.world_x);
      out.world_y = v.world_y + t * (next.world_y - v.world_y);
      out.world_z = v.world_z + t * (next.world_z - v.world_z);
      out.u = v.u + t * (next.u - v.u);
      out.v = v.v + t * (next.v - v.v);
      *cut = 1;
    }
    s = s_next;
    inside = next_inside;
  }
  *destination_count = written;
  return written > 2;
}

namespace {

// The subject's fields that the polygon clips keep.
void copy_kept(RenderVertex& to, const RenderVertex& from) {
  to.world_x = from.world_x;
  to.world_y = from.world_y;
  to.world_z = from.world_z;
  to.u = from.u;
  to.v = from.v;
}

}  // namespace

bool CPolygonClipper::clip_edges(const RenderVertex* clip, int clip_count, const CVector3f* normal,
                                 const CPlane3f* planes, RenderVertex* subject, int* subject_count,
                                 RenderVertex* out) const {
  int used = 0;
  for (int k = 0; k < clip_count; ++k) {
    const CVector3f p = clip[k].world();
    const CVector3f q = clip[(k + 1) % clip_count].world();
    // A repeated clip point has no direction and is skipped, but k still advances, so planes[k]
    // stays matched to its edge.
    if (p == q) continue;
    ++used;
    if (*subject_count < 1 || *subject_count > kMaxVertices) {
      *subject_count = 0;
      return true;
    }
    // e need not be unit length: only its sign matters for the side test, and its length cancels
    // in the ratio t.
    const CVector3f e = planes ? planes[k].normal : normal->cross(q - p);
    auto inside = [&](const RenderVertex& v) { return (v.world() - p).dot(e) >= 0.0f; };
    int written = 0;
    bool overflow = false;
    auto append = [&](const RenderVertex& v) {
      if (written >= kMaxVertices) {
        overflow = true;
        return;
      }
      copy_kept(out[written++], v);
    };
    // The point where the subject edge a -> b meets the clip edge's plane; none when parallel.
    auto intersect = [&](const RenderVertex& a, const RenderVertex& b) {
      const CVector3f d = b.world() - a.world();
      const float f = d.dot(e);
      if (f == 0.0f) return;
      const float g = e.dot(a.world() - p);
      // g is a's scaled distance from the edge and f the change towards b: g = 3 and f = -4 give t
      // = 0.75. The clamp stops rounding from placing the cut beyond either end.
      const float t = std::clamp(-g / f, 0.0f, 1.0f);
      RenderVertex v;
      v.set_world(a.world() + d * t);
      v.u = a.u + t * (b.u - a.u);
      v.v = a.v + t * (b.v - a.v);
      append(v);
    };
    const int n = *subject_count;
    for (int i = 0; i < n; ++i) {
      const bool in = inside(subject[i]);
      // The cut goes in before the vertex it leads to, which keeps the outline in order.
      if (i > 0 && in != inside(subject[i - 1])) intersect(subject[i - 1], subject[i]);
      if (in) append(subject[i]);
    }
    if (written == 0 && !overflow) {
      *subject_count = 0;
      return true;
    }
    // The closing edge comes last and reads the subject, so it must precede the copy back. A
    // triangle touching the edge with only its first vertex leaves three coincident points here,
    // not an empty result.
    if (inside(subject[n - 1]) != inside(subject[0])) intersect(subject[n - 1], subject[0]);
    if (overflow) {
      *subject_count = 0;
      return true;
    }
    // The next clip edge works on this result, so the passes together keep only what is inside all
    // edges.
    for (int i = 0; i < written; ++i) copy_kept(subject[i], out[i]);
    *subject_count = written;
  }
  if (used <= 2) *subject_count = 0;
  return true;
}

bool CPolygonClipper::clip_to_polygon(const RenderVertex* clip, int clip_count, const float normal[3],
                                      RenderVertex* subject, int* subject_count) const {
  // Shared by every clipper object, so two threads must not be in this call at once.
  static RenderVertex out[kMaxVertices];
  const CVector3f n(normal[0], normal[1], normal[2]);
  return clip_edges(clip, clip_count, &n, nullptr, subject, subject_count, out);
}

bool CPolygonClipper::clip_to_polygon_planes(const RenderVertex* clip, int clip_count, const CPlane3f* planes,
                                             RenderVertex* subject, int* subject_count) const {
  static RenderVertex out[kMaxVertices];
  return clip_edges(clip, clip_count, nullptr, planes, subject, subject_count, out);
}
