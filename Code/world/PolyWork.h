// The transform and clipping work lists shared by the software and hardware polygon paths, and the
// routines that fill them: indoor facet to screen polygon (fixed and floating point), the span
// rows of a portal view node, the near and far clips over the work lists, the clip of a projected
// polygon to the view rectangle, and the near clip of a line segment.
//
// Owned by the 3D world. The portal traversal and the indoor facet drawers call the indoor
// routines for every visible facet; the outdoor building and terrain drawers call the list clips;
// the spell effects clip their segments.
//
// The indoor routines read the indoor eye the indoor camera leaves in `core3d_indoor_eye` (eye,
// 16.16 sines and cosines as the camera keeps them, focal length, projection centre), the view
// rectangle and clip rectangle of `viewport`, and `viewport.hardware_path`. The far clips use the
// "dist_mist" setting.
//
// Every list has a capacity. A polygon whose clipped result would not fit its list gives count 0
// (nothing drawn) instead of overrunning; facets are refused at load when they have more
// vertices than these lists can take after every clip (CIndoorLevel::kMaxFacetVertices).
#pragma once
#include <cstdint>

#include "world/Geometry.h"

class CCore3D;
class CIndoorLevel;

constexpr int kClipListSize = 50;

// The six floating-point work lists.
struct ClipVertexBuffers {
  RenderVertex input[kClipListSize];       // callers write the polygon here
  RenderVertex output[kClipListSize];      // near and far clips, the floating-point facet routine
  RenderVertex view[4][kClipListSize];     // stages of the view clip; view[3] is its output
};
extern ClipVertexBuffers clip_vertex_buffers;

// The fixed-point arrays of the last facet projected by project_indoor_facet_fixed: 16.16 view
// coordinates per facet vertex, their near-clipped copies, and the screen polygon (closed: entry
// `count` repeats entry 0) in 16.16 screen units and in whole pixels (rounded down). `facing` is 1
// when the eye is in front of that facet.
struct FixedFacetWork {
  static constexpr int kCapacity = 96;
  int32_t depth[kCapacity], lateral[kCapacity], vertical[kCapacity];
  int32_t clipped_depth[kCapacity], clipped_lateral[kCapacity], clipped_vertical[kCapacity];
  int64_t screen_x_fixed[kCapacity], screen_y_fixed[kCapacity];
  int32_t screen_x[kCapacity], screen_y[kCapacity];
  int32_t facing = 0;
};
extern FixedFacetWork fixed_facet_work;

// The span rows of a portal view node: the rows from first_row to last_row with a left and a
// right limit each (an empty row has left 640 and right -1), the leftmost column with its row and
// the rightmost column with its row.
struct PortalSpanRows {
  static constexpr int kRows = 480;
  static constexpr int16_t kEmptyLeft = 640;
  static constexpr int16_t kEmptyRight = -1;

  int32_t first_row = 0, last_row = -1;
  int32_t left_column = 0, left_column_row = 0;
  int32_t right_column = 0, right_column_row = 0;
  int16_t left[kRows], right[kRows];

  PortalSpanRows() { clear(); }
  void clear();
  // Rows y1 to y2 span x1 to x2; every other row is empty.
  void set_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
};

// Indoor facet to screen polygon in 16.16, into fixed_facet_work: near-clipped at depth 8 (the
// cut point of an edge worked out from its inside end) and projected. The view
// rectangle is not cut into it: the span builder limits rows and columns, so that two facets
// sharing an edge rasterise it alike. Result: the screen polygon's vertex count, 0 when nothing is
// visible (a facet facing away that is not a portal, behind the eye, or wholly outside the view
// rectangle of `viewport`).
int project_indoor_facet_fixed(const CCore3D& core, const CIndoorLevel& level, int facet);
// Indoor facet in floating point with texture placement: world positions and u, v into the input
// list, view transform, near clip and projection into the clip output list (closed). Result: its
// count.
int project_indoor_facet_float(const CCore3D& core, const CIndoorLevel& level, int facet, int32_t u_offset,
                               int32_t v_offset);
// Narrows `parent` to the screen polygon of the last project_indoor_facet_fixed (count
// vertices) into `node`. One fill rule for every facet and portal: pixel (x, y) belongs to the
// polygon when the screen point (x, y) lies inside it, points on its left and top edges inside and
// on its right and bottom edges outside, each edge stepped from its upper end; facets sharing an
// edge split its pixels between them, without a crack or an overlap. 0 when no pixel of the
// polygon is left inside the parent, else 1.
int build_portal_span_rows(int count, PortalSpanRows& node, const PortalSpanRows& parent);

// Clips the input list (count vertices, at most 49) against the near plane (depth 8.0) or the far
// plane ("dist_mist") into the output list, carrying u and v, or the last word as a float shade.
// Result: the output count, 0 below 3.
int clip_work_near_uv(int count);
int clip_work_far_uv(int count);
int clip_work_near_shade(int count);
int clip_work_far_shade(int count);

// Clips the projected input list (count vertices) to the clip rectangle of `viewport` widened by
// one column on the right and one row at the bottom (an edge there closes the last column and
// row). Result: the count in view[3] (the input copied unchanged when nothing needed clipping), 0
// when fewer than 3 vertices remain. Every clip here cuts an edge from its ends in one fixed
// order, so polygons sharing an edge cut it at the same point.
int clip_work_to_view(int count);

// Moves the nearer end of a view-space segment to depth 300 when the segment crosses it. False when
// both ends lie nearer than 300.
bool clip_segment_near300(RenderVertex& a, RenderVertex& b);
