#include "world/PolyWork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/IndoorLevel.h"

ClipVertexBuffers clip_vertex_buffers;
FixedFacetWork fixed_facet_work;

namespace {

constexpr int32_t kNearFixed = 0x80000;  // 8.0
constexpr int kFixedCapacity = FixedFacetWork::kCapacity;
// Clip results leave room for the closing copy.
constexpr int kClipCapacity = kClipListSize - 1;

// Whether the eye is in front of the facet (first vertex, 16.16 normal, integer world units).
bool eye_in_front(const CIndoorLevel& level, const BLVFacet& f, const int16_t* ids) {
  const IndoorEye& eye = core3d_indoor_eye;
  const BLVVertex& v = level.vertices[ids[0]];
  const int64_t d = (int64_t{v.x} - eye.x) * f.normal_x_fixed + (int64_t{v.y} - eye.y) * f.normal_y_fixed +
                    (int64_t{v.z} - eye.z) * f.normal_z_fixed;
  return d < 0;
}

// lateral / depth in 16.16, saturated to +-64.0 where the quotient would overflow.
int32_t projected_ratio(int32_t lateral, int32_t depth) {
  const int64_t l = lateral, d = depth;
  if ((std::llabs(l) >> 13) > std::llabs(d)) return ((l < 0) != (d < 0)) ? -0x400000 : 0x400000;
  return static_cast<int32_t>(l * 65536 / d);
}

void close_screen(int count) {
  FixedFacetWork& w = fixed_facet_work;
  if (count > 0) {
    w.screen_x[count] = w.screen_x[0];
    w.screen_y[count] = w.screen_y[0];
    w.screen_x_fixed[count] = w.screen_x_fixed[0];
    w.screen_y_fixed[count] = w.screen_y_fixed[0];
  }
}

// floor(a / b) for b > 0.
int64_t floor_div(__int128 a, int64_t b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<int64_t>(q);
}

float mist_distance() { return std::max(1.0f, static_cast<float>(outdoor_render_settings.mist_distance)); }

// Whether b comes before a in the fixed order of edge ends (view position, then screen position).
bool edge_order_swapped(const RenderVertex& a, const RenderVertex& b) {
  if (a.depth != b.depth) return b.depth < a.depth;
  if (a.lateral != b.lateral) return b.lateral < a.lateral;
  if (a.vertical != b.vertical) return b.vertical < a.vertical;
  if (a.screen_x != b.screen_x) return b.screen_x < a.screen_x;
  return b.screen_y < a.screen_y;
}

// The near and far clips of the input list into the output list.
template <bool kNear, bool kShade>
int clip_work(int count) {
  if (count < 1 || count > kClipCapacity) return 0;
  RenderVertex* in = clip_vertex_buffers.input;
  RenderVertex* out = clip_vertex_buffers.output;
  in[count] = in[0];
  const float plane = kNear ? kNearPlaneDepth : mist_distance();
  const float plane_inverse = kNear ? 0.125f : 1.0f / plane;
  auto inside = [&](const RenderVertex& v) { return kNear ? v.depth >= plane : v.depth <= plane; };
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const RenderVertex& a = in[i];
    const RenderVertex& b = in[i + 1];
    const bool in_a = inside(a), in_b = inside(b);
    if (in_a) {
      if (n >= kClipCapacity) return 0;
      out[n] = a;
      out[n].inverse_depth = 1.0f / (a.depth + 0.0000001f);
      ++n;
    }
    if (in_a == in_b) continue;
    // The cut is worked out from the edge's ends in one fixed order, so polygons sharing the edge
    // (which walk it in opposite directions) cut it at the same point.
    const bool swap = edge_order_swapped(a, b);
    const RenderVertex& p0 = swap ? b : a;
    const RenderVertex& p1 = swap ? a : b;
    const float t = (plane - p0.depth) / (p1.depth - p0.depth);
    const RenderVertex& inner = in_a ? a : b;
    RenderVertex x = inner;
    x.depth = plane;
    x.lateral = p0.lateral + t * (p1.lateral - p0.lateral);
    x.vertical = p0.vertical + t * (p1.vertical - p0.vertical);
    x.inverse_depth = plane_inverse;
    if (kShade) {
      x.set_user_float(p0.user_float() + t * (p1.user_float() - p0.user_float()));
    } else {
      x.u = p0.u + t * (p1.u - p0.u);
      x.v = p0.v + t * (p1.v - p0.v);
    }
    if (x.depth == inner.depth && x.lateral == inner.lateral && x.vertical == inner.vertical) continue;
    if (n >= kClipCapacity) return 0;
    out[n++] = x;
  }
  return n < 3 ? 0 : n;
}

}  // namespace

void PortalSpanRows::clear() {
  first_row = 0;
  last_row = -1;
  left_column = left_column_row = right_column = right_column_row = 0;
  std::fill(left, left + kRows, kEmptyLeft);
  std::fill(right, right + kRows, kEmptyRight);
}

void PortalSpanRows::set_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  clear();
  y1 = std::max(y1, 0);
  y2 = std::min(y2, kRows - 1);
  for (int32_t y = y1; y <= y2; ++y) {
    left[y] = static_cast<int16_t>(x1);
    right[y] = static_cast<int16_t>(x2);
  }
  first_row = y1;
  last_row = y2;
  left_column = x1, left_column_row = y1;
  right_column = x2, right_column_row = y1;
}

int project_indoor_facet_fixed(const CCore3D& core, const CIndoorLevel& level, int facet) {
  FixedFacetWork& w = fixed_facet_work;
  if (!level.facets || facet < 0 || facet >= level.facet_count) return 0;
  const BLVFacet& f = level.facets[facet];
  const int16_t* ids = level.facet_lists(facet).vertex_ids;
  const int n = f.vertex_count;
  if (n < 1 || n + 1 > kFixedCapacity) return 0;

  w.facing = eye_in_front(level, f, ids) ? 1 : 0;
  if (!w.facing && !f.is_portal()) return 0;
  bool reaches_near = false;
  for (int i = 0; i < n; ++i) {
    const BLVVertex& v = level.vertices[ids[i]];
    core.transform_point_fixed(v.x, v.y, v.z, &w.depth[i], &w.lateral[i], &w.vertical[i], false);
    reaches_near |= w.depth[i] >= kNearFixed;
  }
  if (!reaches_near) return 0;
  w.depth[n] = w.depth[0], w.lateral[n] = w.lateral[0], w.vertical[n] = w.vertical[0];

  // Near clip at depth 8.0. The point where an edge crosses it is worked out from the edge's
  // inside end, so that the two facets sharing an edge (which walk it in opposite directions) cut
  // it at the same point.
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const bool in_a = w.depth[i] >= kNearFixed, in_b = w.depth[i + 1] >= kNearFixed;
    if (in_a) {
      if (m >= kFixedCapacity - 1) return 0;
      w.clipped_depth[m] = w.depth[i], w.clipped_lateral[m] = w.lateral[i], w.clipped_vertical[m] = w.vertical[i];
      ++m;
    }
    if (in_a != in_b) {
      if (m >= kFixedCapacity - 1) return 0;
      const int in = in_a ? i : i + 1, out = in_a ? i + 1 : i;
      const int64_t t = ((int64_t{kNearFixed} - w.depth[in]) << 16) / (int64_t{w.depth[out]} - w.depth[in]);
      w.clipped_depth[m] = kNearFixed;
      w.clipped_lateral[m] =
          static_cast<int32_t>(w.lateral[in] + (((int64_t{w.lateral[out]} - w.lateral[in]) * t) >> 16));
      w.clipped_vertical[m] =
          static_cast<int32_t>(w.vertical[in] + (((int64_t{w.vertical[out]} - w.vertical[in]) * t) >> 16));
      ++m;
    }
  }
  w.clipped_depth[m] = w.clipped_depth[0], w.clipped_lateral[m] = w.clipped_lateral[0],
  w.clipped_vertical[m] = w.clipped_vertical[0];

  // Projection, in 16.16 screen units and in whole pixels (rounded down).
  const IndoorEye& eye = core3d_indoor_eye;
  const int64_t focal = eye.focal_length;
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  for (int i = 0; i < m; ++i) {
    const int32_t rx = projected_ratio(w.clipped_lateral[i], w.clipped_depth[i]);
    const int32_t ry = projected_ratio(w.clipped_vertical[i], w.clipped_depth[i]);
    w.screen_x_fixed[i] = (int64_t{eye.centre_x} << 16) - ((focal * rx) >> 16);
    w.screen_y_fixed[i] = (int64_t{eye.centre_y} << 16) - ((focal * ry) >> 16);
    w.screen_x[i] = static_cast<int32_t>(w.screen_x_fixed[i] >> 16);
    w.screen_y[i] = static_cast<int32_t>(w.screen_y_fixed[i] >> 16);
    min_x = std::min(min_x, w.screen_x[i]), max_x = std::max(max_x, w.screen_x[i]);
    min_y = std::min(min_y, w.screen_y[i]), max_y = std::max(max_y, w.screen_y[i]);
  }
  close_screen(m);

  // The view rectangle is not cut into the polygon: cutting moves the shared edges of two facets
  // by different roundings. The span builder limits the rows and columns instead; here only a
  // polygon wholly outside the rectangle is dropped.
  if (m < 3 || max_x < viewport.x1 || min_x > viewport.x2 || max_y < viewport.y1 || min_y > viewport.y2) return 0;
  return m;
}

int project_indoor_facet_float(const CCore3D&, const CIndoorLevel& level, int facet, int32_t u_offset,
                               int32_t v_offset) {
  if (!level.facets || facet < 0 || facet >= level.facet_count) return 0;
  const BLVFacet& f = level.facets[facet];
  const BLVFacetLists& lists = level.facet_lists(facet);
  const int n = f.vertex_count;
  if (n < 1 || n > kClipCapacity) return 0;
  fixed_facet_work.facing = eye_in_front(level, f, lists.vertex_ids) ? 1 : 0;
  if (!fixed_facet_work.facing && !f.is_portal()) return 0;

  const IndoorEye& eye = core3d_indoor_eye;
  const float c = eye.cos_yaw / 65536.0f, s = eye.sin_yaw / 65536.0f;
  const float cp = eye.cos_pitch / 65536.0f, sp = eye.sin_pitch / 65536.0f;
  bool reaches_near = false;
  for (int i = 0; i < n; ++i) {
    const BLVVertex& p = level.vertices[lists.vertex_ids[i]];
    RenderVertex& v = clip_vertex_buffers.input[i];
    v.world_x = p.x, v.world_y = p.y, v.world_z = p.z;
    v.u = static_cast<float>(lists.texture_u[i] + u_offset);
    v.v = static_cast<float>(lists.texture_v[i] + v_offset);
    const float dx = v.world_x - static_cast<float>(eye.x), dy = v.world_y - static_cast<float>(eye.y),
                dz = v.world_z - static_cast<float>(eye.z);
    const float a = dx * c - dy * s;
    v.lateral = dx * s + dy * c;
    if (eye.pitch != 0) {
      v.depth = a * cp - dz * sp;
      v.vertical = a * sp + dz * cp;
    } else {
      v.depth = a;
      v.vertical = dz;
    }
    reaches_near |= v.depth >= kNearPlaneDepth;
  }
  if (!reaches_near) return 0;
  const int m = clip_work_near_uv(n);
  const float focal = eye.focal_length / 65536.0f;
  RenderVertex* out = clip_vertex_buffers.output;
  for (int i = 0; i < m; ++i) {
    out[i].screen_x = static_cast<float>(eye.centre_x) - out[i].lateral / out[i].depth * focal;
    out[i].screen_y = static_cast<float>(eye.centre_y) - out[i].vertical / out[i].depth * focal;
  }
  if (m > 0) out[m] = out[0];
  return m;
}

int build_portal_span_rows(int count, PortalSpanRows& node, const PortalSpanRows& parent) {
  const FixedFacetWork& w = fixed_facet_work;
  if (count < 2 || count >= kFixedCapacity) return 0;
  constexpr int64_t kOne = 65536;
  auto row_at_or_below = [](int64_t y) { return (y + kOne - 1) >> 16; };  // the first whole row >= y
  int64_t y_top = w.screen_y_fixed[0], y_bottom = w.screen_y_fixed[0];
  for (int i = 1; i < count; ++i)
    y_top = std::min(y_top, w.screen_y_fixed[i]), y_bottom = std::max(y_bottom, w.screen_y_fixed[i]);
  // The rows whose sample points lie inside: y_top <= row < y_bottom.
  const int64_t row_top = row_at_or_below(y_top), row_bottom = row_at_or_below(y_bottom) - 1;
  if (row_bottom < row_top) return 0;
  if (row_bottom < parent.first_row || row_top > parent.last_row) return 0;
  const int32_t first = static_cast<int32_t>(std::max<int64_t>({row_top, parent.first_row, 0}));
  const int32_t last = static_cast<int32_t>(std::min<int64_t>({row_bottom, parent.last_row, PortalSpanRows::kRows - 1}));
  if (first > last) return 0;

  // One fill rule for every facet and portal: pixel (x, y) is covered when its sample point, the
  // screen point (x, y) itself, lies inside the polygon, a point on a left or top edge counting as
  // inside and one on a right or bottom edge as outside. Each edge is stepped from its upper end
  // whichever way the polygon walks it (x in exact 16.16 quotients), so two facets sharing an edge
  // split its pixels between them without a crack or an overlap.
  static int64_t row_left[PortalSpanRows::kRows], row_right[PortalSpanRows::kRows];
  std::fill(row_left + first, row_left + last + 1, INT64_MAX);
  std::fill(row_right + first, row_right + last + 1, INT64_MIN);
  for (int i = 0; i < count; ++i) {
    int64_t xa = w.screen_x_fixed[i], ya = w.screen_y_fixed[i], xb = w.screen_x_fixed[i + 1],
            yb = w.screen_y_fixed[i + 1];
    if (ya == yb) continue;
    if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
    const int64_t from = std::max<int64_t>(row_at_or_below(ya), first);
    const int64_t to = std::min<int64_t>(row_at_or_below(yb) - 1, last);
    if (from > to) continue;
    // x at row y: xa + floor((y - ya) * (xb - xa) / (yb - ya)), stepped one row at a time as a
    // quotient and remainder.
    const int64_t dx = xb - xa, dy = yb - ya;
    int64_t q = floor_div(static_cast<__int128>((from << 16) - ya) * dx, dy);
    int64_t r = static_cast<int64_t>(static_cast<__int128>((from << 16) - ya) * dx - static_cast<__int128>(q) * dy);
    const int64_t step_q = floor_div(static_cast<__int128>(kOne) * dx, dy);
    const int64_t step_r = static_cast<int64_t>(static_cast<__int128>(kOne) * dx - static_cast<__int128>(step_q) * dy);
    for (int64_t y = from; y <= to; ++y) {
      const int64_t x = xa + q;
      row_left[y] = std::min(row_left[y], x);
      row_right[y] = std::max(row_right[y], x);
      q += step_q;
      r += step_r;
      if (r >= dy) ++q, r -= dy;
    }
  }
  // Whole columns: from the first at or right of the left edge to the last left of the right one.
  for (int32_t y = first; y <= last; ++y) {
    if (row_left[y] > row_right[y]) continue;
    row_left[y] = row_at_or_below(row_left[y]);
    row_right[y] = row_at_or_below(row_right[y]) - 1;
  }

  // Rows at the top and the bottom that miss the parent's spans are dropped; the rest are
  // narrowed to them.
  auto overlaps = [&](int32_t y) {
    return row_left[y] <= row_right[y] && row_left[y] <= parent.right[y] && row_right[y] >= parent.left[y];
  };
  int32_t top = first, bottom = last;
  while (top <= bottom && !overlaps(top)) ++top;
  while (bottom >= top && !overlaps(bottom)) --bottom;
  if (top > bottom) return 0;
  node.clear();
  node.first_row = top;
  node.last_row = bottom;
  node.left_column = INT32_MAX;
  node.right_column = INT32_MIN;
  for (int32_t y = top; y <= bottom; ++y) {
    const int64_t l = std::max<int64_t>(row_left[y], parent.left[y]);
    const int64_t r = std::min<int64_t>(row_right[y], parent.right[y]);
    if (l > r) continue;  // stays empty
    node.left[y] = static_cast<int16_t>(l);
    node.right[y] = static_cast<int16_t>(r);
    if (node.left[y] < node.left_column) node.left_column = node.left[y], node.left_column_row = y;
    if (node.right[y] > node.right_column) node.right_column = node.right[y], node.right_column_row = y;
  }
  return 1;
}

int clip_work_near_uv(int count) { return clip_work<true, false>(count); }
int clip_work_far_uv(int count) { return clip_work<false, false>(count); }
int clip_work_near_shade(int count) { return clip_work<true, true>(count); }
int clip_work_far_shade(int count) { return clip_work<false, true>(count); }

int clip_work_to_view(int count) {
  if (count < 1 || count > kClipCapacity) return 0;
  const CViewport& vp = viewport;
  RenderVertex* in = clip_vertex_buffers.input;
  RenderVertex* out = clip_vertex_buffers.view[3];
  // Polygons reach one past the right column and the bottom row: an edge there closes the last
  // column and row, which are then drawn.
  const float left = float(vp.clip_x1), right = float(vp.clip_x2), top = float(vp.clip_y1),
              bottom = float(vp.clip_y2);
  bool all_inside = true;
  for (int i = 0; i < count && all_inside; ++i)
    all_inside = in[i].screen_x >= left && in[i].screen_x <= right + 1.0f && in[i].screen_y >= top &&
                 in[i].screen_y <= bottom + 1.0f;
  if (all_inside) {
    std::copy(in, in + count, out);
    return count;
  }

  struct Stage {
    bool on_x;
    bool low;      // outside below the edge (left, top), else above it
    int32_t limit;  // the rounded coordinate is compared with this
    float edge;     // where an intersection is put
  };
  const Stage stages[4] = {{true, true, vp.clip_x1, left},
                           {true, false, vp.clip_x2 + 1, right + 1.0f},
                           {false, true, vp.clip_y1, top},
                           {false, false, vp.clip_y2, bottom + 1.0f}};
  RenderVertex* src = in;
  int n = count;
  for (int s = 0; s < 4; ++s) {
    const Stage& st = stages[s];
    RenderVertex* dst = clip_vertex_buffers.view[s];
    src[n] = src[0];
    auto outside = [&](const RenderVertex& v) {
      const long c = std::lrint(st.on_x ? v.screen_x : v.screen_y);
      return st.low ? c < st.limit : c > st.limit;
    };
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const RenderVertex& a = src[i];
      const RenderVertex& b = src[i + 1];
      const bool in_a = !outside(a), in_b = !outside(b);
      if (in_a) {
        if (m >= kClipCapacity) return 0;
        dst[m++] = a;
      }
      if (in_a == in_b) continue;
      const bool swap = edge_order_swapped(a, b);
      const RenderVertex& p0 = swap ? b : a;
      const RenderVertex& p1 = swap ? a : b;
      const float c0 = st.on_x ? p0.screen_x : p0.screen_y, c1 = st.on_x ? p1.screen_x : p1.screen_y;
      const float t = (st.edge - c0) / (c1 - c0);
      const RenderVertex& inner = in_a ? a : b;
      RenderVertex x = inner;
      if (st.on_x) {
        x.screen_x = st.edge;
        x.screen_y = p0.screen_y + t * (p1.screen_y - p0.screen_y);
      } else {
        x.screen_y = st.edge;
        x.screen_x = p0.screen_x + t * (p1.screen_x - p0.screen_x);
      }
      x.inverse_depth = p0.inverse_depth + t * (p1.inverse_depth - p0.inverse_depth);
      x.set_user_float(p0.user_float() + t * (p1.user_float() - p0.user_float()));
      if (std::lrint(x.screen_x) == std::lrint(inner.screen_x) && std::lrint(x.screen_y) == std::lrint(inner.screen_y))
        continue;
      if (m >= kClipCapacity) return 0;
      dst[m++] = x;
    }
    if (m <= 2) return 0;
    src = dst;
    n = m;
  }

  for (int i = 0; i < n; ++i) {
    RenderVertex& v = out[i];
    if (v.inverse_depth > 0.0f) v.depth = 1.0f / v.inverse_depth;
    v.screen_x = std::clamp(v.screen_x, left, right + 1.0f);
    v.screen_y = std::clamp(v.screen_y, top, bottom + 1.0f);
  }
  if (n >= 4) {
    for (int k = 1; k - 1 < n;) {
      if (n < 3) return 0;
      const int prev = (k - 1) % n, cur = k % n, next = (k + 1) % n;
      const float cross = (out[cur].screen_x - out[prev].screen_x) * (out[next].screen_y - out[prev].screen_y) -
                          (out[next].screen_x - out[prev].screen_x) * (out[cur].screen_y - out[prev].screen_y);
      if (cross >= 0.0f) {
        std::copy(out + cur + 1, out + n, out + cur);
        --n;
      } else {
        ++k;
      }
    }
  }
  out[n] = out[0];
  return n >= 3 ? n : 0;
}

bool clip_segment_near300(RenderVertex& a, RenderVertex& b) {
  constexpr float kNear = 300.0f;
  const bool a_in = a.depth >= kNear, b_in = b.depth >= kNear;
  if (a_in && b_in) return true;
  if (!a_in && !b_in) return false;
  RenderVertex& near = a_in ? b : a;
  const RenderVertex& far = a_in ? a : b;
  const float t = (kNear - near.depth) / (far.depth - near.depth);
  near.lateral += t * (far.lateral - near.lateral);
  near.vertical += t * (far.vertical - near.vertical);
  near.depth = kNear;
  return true;
}
