// The terrain renderer: detail rings, the view wedge and its strips, and each cell's polygons in
// the software and hardware paths.
#include "world/OutdoorTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Settings.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/Light.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/PolyWork.h"
#include "world/PolygonClipper.h"
#include "world/TileTable.h"

// Holds one quadrant only: cell_input folds the row and column offsets with abs, so the same entry
// serves the four directions around the camera cell.
TerrainRing terrain_detail_rings[128 * 128];
RenderVertex terrain_strip_rows[2][kStripVertices];

namespace {

// Half the side, in cells, of the square draw_terrain searches; 25 holds until
// build_terrain_detail_rings first runs.
int band3_cells = 25;
// Raised by take_polygon when the list has no room. It ends the loops over cells and over strips,
// and stays up until begin_outdoor_polygon_list lowers it.
bool polygon_list_full = false;

int mist() { return std::max(1, outdoor_render_settings.mist_distance); }

// The cell walked by an edge of the wedge.
struct Cell {
  int16_t column, row;
};
// Size of draw_terrain's two walk arrays; the limits it passes to walk_edge, 128 and 127, must not
// exceed it.
constexpr int kMaxWalk = 128;

// |tan| of a grid angle in 16.16 (a quarter turn gives the largest value).
int64_t abs_tangent(int32_t angle) {
  // A turn is 2048 units and the tangent repeats every half turn, so 1023 masks the angle. The
  // second quarter is mirrored into the first: 768 reads entry 256.
  const int32_t a = angle & 1023;
  if (a == 512) return INT64_MAX / 4;
  const int32_t t = a < 512 ? trig_tables.tangent[a] : trig_tables.tangent[1024 - a];
  return std::llabs(int64_t{t});
}

// Walks one edge of the wedge from (c0, r0); records at most `limit` cells inside the square.
int walk_edge(int32_t angle, int c0, int r0, int cmin, int cmax, int rmin, int rmax, int limit, Cell* out) {
  // Steps one cell at a time along the longer axis and carries the shorter axis as a 16.16
  // fraction. With a slope of 2.0 (0x20000) the inverse is 0x8000, so the column moves on every
  // second row. Both increments are at most 0x10000, so one subtraction per step is enough to
  // bring the fraction back into range.
  const int64_t slope = abs_tangent(angle);
  const int column_step = trig_tables.cos(angle) >= 0 ? 1 : -1;
  const int row_step = trig_tables.sin(angle) >= 0 ? 1 : -1;
  const int64_t inverse = slope >= 0x10000 ? (int64_t{1} << 32) / slope : 0;
  int c = c0, r = r0, n = 0;
  int64_t fraction = 0;
  while (n < limit) {
    if (slope >= 0x10000) {
      r += row_step;
      fraction += inverse;
      if (fraction >= 0x10000) {
        fraction -= 0x10000;
        c += column_step;
      }
    } else {
      c += column_step;
      fraction += slope;
      if (fraction >= 0x10000) {
        fraction -= 0x10000;
        r += row_step;
      }
    }
    // Tested after the step and before recording: the start cell is never in the list, and the
    // walk ends at the first cell outside the square.
    if (c < cmin || c > cmax || r < rmin || r > rmax) break;
    out[n++] = {int16_t(c), int16_t(r)};
  }
  return n;
}

// A polygon record taken from the list, reset for this frame.
OutdoorPolygon* take_polygon() {
  // A full list gives null and raises the flag. Records are reused from frame to frame, so the
  // fields reset below must not carry over; the remaining ones are set by fill_polygon and the
  // path that draws the piece.
  if (outdoor_polygon_count >= kMaxOutdoorPolygons) {
    polygon_list_full = true;
    return nullptr;
  }
  OutdoorPolygon& p = outdoor_polygons[outdoor_polygon_count++];
  p.attributes = 0;
  p.first_span = p.last_span = nullptr;
  p.lit = 0;
  p.lit_leading_count = p.lit_trailing_count = 0;
  p.texture_offset_u = p.texture_offset_v = 0;
  p.mip_floor = 0;
  p.object_id = 0;
  p.facet = nullptr;
  p.clamp = 0;
  p.normal_index = 0xFFFF;
  return &p;
}

// Gives back the newest record only, so a piece must be dropped before the next one is taken.
void drop_polygon() { --outdoor_polygon_count; }

// A cell without normals carries 0xFFFF, which arrives here as 65535 rather than -1; it is the
// count that turns it away, as long as there are no more than 65535 normals.
bool normal_valid(int index) { return index >= 0 && index < terrain_normal_count && terrain_normals; }

// n . sun with the triangle's upward normal (floats) and the sun (16.16). Both come from the map
// file unchecked, so the product is kept to -1..1 (not a number counts as 0): a unit normal and a
// unit sun never leave that range, and the light levels stay in theirs.
double sun_dot(int normal_index) {
  const float* n = terrain_normals + size_t(normal_index) * 3;
  const int32_t* s = outdoor_map.sun_direction;
  const double d = (double(n[0]) * s[0] + double(n[1]) * s[1] + double(n[2]) * s[2]) / 65536.0;
  if (std::isnan(d)) return 0.0;
  return std::clamp(d, -1.0, 1.0);
}

// The cell of a strip: its polygons' shared inputs.
struct CellInput {
  int column, row;
  int bitmap;
  uint32_t attributes;
  uint16_t ring_distance;
  uint16_t pair[2];  // the cell's normal indices: north-east, south-west triangle
};

// Gathers what a cell's one or two polygons have in common. False means that the cell is skipped:
// off the grid, outside the ring table or beyond the last band.
bool cell_input(int column, int row, CellInput& out) {
  if (!COutdoorMap::on_grid(column, row)) return false;  // bitmap -1 outside the map
  const int dc = std::abs(column - outdoor_camera.cell_x), dr = std::abs(row - outdoor_camera.cell_y);
  // The ring table has 128 entries each way, so a larger offset would read another row's entry or
  // run past the end.
  if (dc >= 128 || dr >= 128) return false;
  const TerrainRing& ring = terrain_detail_rings[dr * 128 + dc];
  if (ring.level == 0) return false;
  out.column = column;
  out.row = row;
  out.bitmap = outdoor_map.tile_at_cell(column, row);
  out.attributes = uint32_t(outdoor_map.tile_attributes_at_cell(column, row));
  out.ring_distance = ring.distance;
  // The normal map runs column by column, one entry ahead of the row. Column 127, row 127 gives
  // 127 x 128 + 128 = 16384, one past the last index accepted, and so gets no normals.
  const int entry = column * 128 + row + 1;
  if (entry < 16384) {
    out.pair[0] = terrain_normal_map[entry][0];
    out.pair[1] = terrain_normal_map[entry][1];
  } else {
    out.pair[0] = out.pair[1] = 0xFFFF;
  }
  return true;
}

// Must run before either drawing path, since both take the light level from the record for the
// light gather. The row is stored plus one, and 127 + 1 still fits the byte.
void fill_polygon(OutdoorPolygon& p, const CellInput& cell, uint32_t attributes, uint16_t normal_index) {
  p.kind = OUTDOOR_POLYGON_TERRAIN;
  p.attributes = attributes;
  p.ring_distance = cell.ring_distance;
  p.cell_column = uint8_t(cell.column);
  p.cell_row_plus1 = uint8_t(cell.row + 1);
  p.bitmap = int16_t(cell.bitmap);
  p.normal_index = normal_index;
  // Both paths by the software rule, so that they shade alike.
  p.light_level = uint8_t(terrain_light_level(normal_index));
}

// The box and the world plane of a terrain polygon for the light gather.
TerrainStrip strip_of(const RenderVertex* v, int n, int level) {
  // The callers pass three plane corners even for a level quad. That loses nothing: s, l and q
  // form the right angle of the square, so their box is already the box of all four corners.
  TerrainStrip s;
  s.min_x = s.max_x = v[0].world_x;
  s.min_y = s.max_y = v[0].world_y;
  s.min_z = s.max_z = v[0].world_z;
  for (int i = 1; i < n; ++i) {
    s.min_x = std::min(s.min_x, v[i].world_x), s.max_x = std::max(s.max_x, v[i].world_x);
    s.min_y = std::min(s.min_y, v[i].world_y), s.max_y = std::max(s.max_y, v[i].world_y);
    s.min_z = std::min(s.min_z, v[i].world_z), s.max_z = std::max(s.max_z, v[i].world_z);
  }
  // (v2 - v1) x (v0 - v1) points up for the corners in the plane's order.
  const CVector3f a = v[0].world(), b = v[1].world(), c = v[2].world();
  // With x east and y north, s (0,0), l (1,0) and q (0,1) give (q - l) x (s - l) = (-1,1) x
  // (-1,0), whose z is +1, so the normal points up.
  CVector3f up = (c - b).cross(a - b);
  normalize_float_vector(up);
  s.normal[0] = up.x, s.normal[1] = up.y, s.normal[2] = up.z;
  // Chosen so that normal . point + distance is 0 for points on the plane; b is one of them.
  s.distance = -up.dot(b);
  s.light_level = level;
  return s;
}

// One terrain polygon through the software path: corners in plane order (3) or the quad.
void software_polygon(OutdoorPolygon& p, const RenderVertex* corners, int n, const RenderVertex* plane_corners) {
  // The work passes through the shared clip buffers: corners go into the input list, a near or far
  // cut fills the output list, project_clipped_vertices brings that back into input, and the view
  // cut leaves the result in view[3]. Nothing else may use these buffers in between. Each failure
  // drops the record, which is still the newest one.
  RenderVertex* in = clip_vertex_buffers.input;
  for (int i = 0; i < n; ++i) {
    in[i] = corners[i];
    in[i].user = 0;
  }
  const TerrainStrip strip = strip_of(plane_corners, 3, p.light_level);
  // Lights are applied before any cut, while the input list still holds exactly the n original
  // corners.
  if (gather_terrain_strip_lights(strip, n == 3 ? TERRAIN_STRIP_TRIANGLE : TERRAIN_STRIP_QUAD) > 0) {
    p.lit = 1;
    light_vertices(gathered_lights, in, n, strip.normal);
  } else {
    p.lit = 0;
  }
  bool near = false, far = false;
  const float mist_f = float(mist());
  for (int i = 0; i < n; ++i) {
    near = near || in[i].depth < kNearPlaneDepth;
    far = far || in[i].depth > mist_f;
  }
  int m = n;
  if (near || far) {
    // When the polygon crosses both limits the near cut is chosen and the far one is not run.
    // Either may leave fewer than three vertices, and then there is nothing to draw.
    m = near ? clip_work_near_shade(n) : clip_work_far_shade(n);
    if (m >= 3) m = project_clipped_vertices(m);
    if (m < 3) {
      drop_polygon();
      return;
    }
    // After a cut the original corners may lie behind the near plane, where their screen positions
    // are of no use, so the gradient is taken from vertices of the cut polygon.
    pick_gradient_vertices(in, m, p);
  } else if (n == 4) {
    // A quad is only made for a level cell, so it is flat and three of its corners fix the
    // gradient for all of it.
    polygon_inverse_depth_gradient(in[0], in[1], in[3], p);  // q, s, r
  } else {
    polygon_inverse_depth_gradient(plane_corners[0], plane_corners[1], plane_corners[2], p);
  }
  m = clip_work_to_view(m);
  if (m < 3 || !submit_terrain_polygon_software(clip_vertex_buffers.view[3], m, p)) drop_polygon();
}

// A slot outside the archive's range gives null instead of an index past its end.
plat::Direct3DTexture* hardware_texture(int slot) {
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures) return nullptr;
  return bitmaps_archive.hw_texture(slot);
}

void set_depth_writes(bool on) {
  if (screen.D3Drend && screen.D3Drend->device)
    screen.D3Drend->device->SetRenderState(plat::D3DRENDERSTATE_ZWRITEENABLE, on ? 1 : 0);
}

// One terrain polygon through the hardware path (corners with their texture coordinates, and the
// three corners in the plane's order).
void hardware_polygon(const OutdoorPolygon& p, RenderVertex* corners, int n, const RenderVertex* plane_corners) {
  // Draws at once on the device instead of adding edges. The shared clip buffers are used as in
  // the software path, but with the cuts that carry texture coordinates.
  RenderVertex* in = clip_vertex_buffers.input;
  bool near = false, far = false;
  const float mist_f = float(mist());
  for (int i = 0; i < n; ++i) {
    // The small addend keeps a depth of exactly 0 from dividing by zero. The value is written to
    // the corners themselves, because the lightmap builder is given them and not the clip list.
    corners[i].inverse_depth = 1.0f / (corners[i].depth + 0.0000001f);
    corners[i].user = 0;
    in[i] = corners[i];
    near = near || in[i].depth < kNearPlaneDepth;
    far = far || in[i].depth > mist_f;
  }
  // The lightmaps of the lights that reach the polygon, cut as the polygon will be.
  CLightmapBuilder* builder = lightmap_builder;
  if (builder) {
    // Needed even when no light reaches the polygon, since the same builder is passed to the draw
    // calls below in either case.
    builder->begin_facet();
    const TerrainStrip strip = strip_of(plane_corners, 3, p.light_level);
    if (gather_terrain_strip_lights(strip, n == 3 ? TERRAIN_STRIP_TRIANGLE : TERRAIN_STRIP_QUAD) > 0) {
      CFacePlane plane;
      plane.set(strip.normal, strip.distance);
      // Near goes before far here just as in the cut further down; the two choices must stay
      // alike, or lightmaps and polygon would be cut at different planes.
      const int clip = near  ? CLightmapBuilder::kClip | CLightmapBuilder::kClipNear
                       : far ? CLightmapBuilder::kClip | CLightmapBuilder::kClipFar
                             : 0;
      builder->build_for_facet(0, plane, n, corners, nullptr, 0, clip);
    }
  }
  int m = n;
  if (near || far) {
    m = near ? clip_work_near_uv(n) : clip_work_far_uv(n);
    if (m >= 3) m = project_clipped_vertices(m);
  }
  if (m < 3) return;
  ProjectedVertex v[kClipListSize];
  VertexLight light[kClipListSize];
  for (int i = 0; i < m; ++i) {
    v[i] = {in[i].depth, in[i].screen_x, in[i].screen_y, in[i].u, in[i].v};
    light[i] = vertex_light(p.light_level, in[i].depth, false);
  }
  const bool water = (p.attributes & TILE_WATER) != 0;
  // Only a water tile that uses the plain water bitmap is replaced by the animated frame; other
  // water tiles keep their own picture.
  const bool water_frame = water && p.bitmap == screen.water_texture;
  plat::Direct3DTexture* own = hardware_texture(p.bitmap);
  plat::Direct3DTexture* frame = hardware_texture(screen.water_textures[std::clamp(screen.water_frame, 0, 6)]);
  // Both passes use the same vertices and so the same depths. Depth writes are off for the water
  // so that the tile is not tested against it, and are on again before the tile, which then leaves
  // the depth for both.
  if (p.attributes & TILE_WATER2) {
    // The water under the shore tile, then the tile over it.
    set_depth_writes(false);
    screen.DrawTerrainPolygon(m, v, light, frame, false, false, builder);
    set_depth_writes(true);
    screen.DrawTerrainPolygon(m, v, light, own, true, true, builder);
    return;
  }
  if (water_frame)
    screen.DrawTerrainPolygon(m, v, light, frame, false, false, builder);
  else
    screen.DrawTerrainPolygon(m, v, light, own, false, true, builder);
}

// The cells of one strip, both paths.
void draw_strip(int count, bool flip, int strip_column, int strip_row, bool d3d) {
  // Row 0 holds the corners on the strip's line and row 1 those on the next line. q is a[i] and l
  // is b[i + 1] in either direction; only s and r change places with `flip`, because the strip
  // then runs along rows instead of columns. `count` corner pairs make count - 1 cells, and fewer
  // than two make none.
  const RenderVertex* a = terrain_strip_rows[0];
  const RenderVertex* b = terrain_strip_rows[1];
  for (int i = 0; i + 1 < count && !polygon_list_full; ++i) {
    const RenderVertex& q = a[i];
    const RenderVertex& l = b[i + 1];
    const RenderVertex& s = flip ? a[i + 1] : b[i];
    const RenderVertex& r = flip ? b[i] : a[i + 1];
    CellInput cell;
    if (!cell_input(strip_column + (flip ? 0 : i), strip_row + (flip ? i : 0), cell)) continue;
    if (!terrain_cell_in_depth_range(q, s, r, l)) continue;
    // An exact comparison: one differing height is enough to split the cell, since four corners at
    // different heights need not lie in one plane.
    const bool level = q.world_z == s.world_z && s.world_z == l.world_z && l.world_z == r.world_z;
    // `corners` is the drawing order, with u growing east and v south; `plane` is the order from
    // which the cross product points up. The two orders differ and must not be swapped.
    struct Piece {
      const RenderVertex* corners[4];
      int n;
      const RenderVertex* plane[3];
      uint16_t normal;
      float u[4], v[4];
    };
    Piece pieces[2];
    int piece_count = 0;
    if (level) {
      // The whole quad takes the south-west triangle's normal.
      pieces[piece_count++] = {{&q, &s, &l, &r}, 4, {&s, &l, &q}, cell.pair[1], {0, 0, 1, 1}, {0, 1, 1, 0}};
    } else {
      // Both triangles contain q and l, so they meet along that diagonal without a gap.
      pieces[piece_count++] = {{&q, &s, &l, nullptr}, 3, {&s, &l, &q}, cell.pair[1], {0, 0, 1, 0}, {0, 1, 1, 0}};
      pieces[piece_count++] = {{&q, &l, &r, nullptr}, 3, {&r, &q, &l}, cell.pair[0], {0, 1, 1, 0}, {0, 1, 0, 0}};
    }
    const uint32_t attributes = cell.attributes | POLYGON_TERRAIN | (level ? POLYGON_LEVEL : 0);
    for (int k = 0; k < piece_count; ++k) {
      const Piece& piece = pieces[k];
      OutdoorPolygon* p = take_polygon();
      // Leaves the loop over pieces; the full flag then ends the loop over cells as well.
      if (!p) break;
      fill_polygon(*p, cell, attributes, piece.normal);
      // A piece that yields no plane gives its record back, and the cell's other triangle still
      // gets its turn.
      if (!polygon_plane_from_triangle(*piece.plane[0], *piece.plane[1], *piece.plane[2], *p)) {
        drop_polygon();
        continue;
      }
      // Copies are needed: neighbouring cells share the strip's corners but want other texture
      // coordinates, and both drawing paths work on vertices they may change.
      RenderVertex corners[4];
      for (int c = 0; c < piece.n; ++c) {
        corners[c] = *piece.corners[c];
        corners[c].u = piece.u[c];
        corners[c].v = piece.v[c];
      }
      RenderVertex plane[3] = {*piece.plane[0], *piece.plane[1], *piece.plane[2]};
      if (d3d)
        hardware_polygon(*p, corners, piece.n, plane);
      else
        software_polygon(*p, corners, piece.n, plane);
    }
  }
}

// The corner of grid column c and row r: world position, view position and projection.
void make_corner(RenderVertex& v, int column, int row) {
  // The view position must be computed before the projection, which works from it.
  v = RenderVertex{};
  v.world_x = float(COutdoorMap::cell_to_world_x(column));
  v.world_y = float(COutdoorMap::cell_to_world_y(row));
  v.world_z = float(outdoor_map.height_at_cell(column, row));
  terrain_transform_vertex(v);
  terrain_project_vertex(v);
}

}  // namespace

// ---- rings ----

void build_terrain_detail_rings(int band1, int band2, int band3) {
  // Clamped first and then raised in turn, so that the bands never shrink outwards: 30, 20, 10
  // becomes 30, 30, 30.
  band1 = std::clamp(band1, 1, 127);
  band2 = std::clamp(band2, 1, 127);
  band3 = std::clamp(band3, 1, 127);
  band2 = std::max(band2, band1);
  band3 = std::max(band3, band2);
  for (int dy = 0; dy < 128; ++dy)
    for (int dx = 0; dx < 128; ++dx) {
      // Measured to the cell's centre, 512 units to a cell. An offset of 3 columns and 4 rows
      // gives (1792, 2304) and a distance of 2919, which is outside a band of 5 cells (2560) but
      // inside one of 6 (3072).
      const double x = 512.0 * dx + 256.0, y = 512.0 * dy + 256.0;
      const int64_t distance = std::llrint(std::sqrt(x * x + y * y));
      TerrainRing& ring = terrain_detail_rings[dy * 128 + dx];
      // The far corner of the table exceeds 65535 and wraps in 16 bits. Only cells of level 0 are
      // affected: the widest band ends at 127 x 512 = 65024, and the level is taken from the full
      // distance.
      ring.distance = static_cast<uint16_t>(distance);
      ring.level = distance < band1 * 512 ? 1 : distance < band2 * 512 ? 2 : distance < band3 * 512 ? 2 : 0;
    }
  band3_cells = band3;
  outdoor_renderer.view_distance = band3 * 512;
  core3d_outdoor_view.view_distance = float(band3 * 512);
}

int terrain_band3() { return band3_cells; }

// ---- the polygon list ----

void begin_outdoor_polygon_list() {
  // Must run before draw_terrain in each frame: with the old count the list would go on growing,
  // and a full flag left up would keep the strips from being drawn.
  terrain_texture_plane.set_outdoor(0x10000, 0, 0, 0, 0x10000, 0);
  outdoor_polygon_count = 0;
  polygon_list_full = false;
  span_buffers.edge_counter = span_buffers.edges_used = 0;
  span_buffers.surfaces_used = 0;
  span_buffers.span_count = 0;
  outdoor_renderer.building_polygons = 0;
  outdoor_renderer.billboard_counter = 0;
}

// Goes by the previous frame's count, so it must run before begin_outdoor_polygon_list zeroes it.
void reset_polygon_span_lists() {
  for (int i = 0; i < outdoor_polygon_count && i < kMaxOutdoorPolygons; ++i) {
    OutdoorPolygon& p = outdoor_polygons[i];
    p.attributes = 0;
    p.first_span = p.last_span = nullptr;
  }
}

// Covers the whole array whatever the count is, so that records not yet used have a texture plane
// too. The full flag is left alone.
void reset_outdoor_polygon_list() {
  for (OutdoorPolygon& p : outdoor_polygons) {
    set_polygon_texture_plane(p, &terrain_texture_plane);
    p.attributes = 0;
    p.first_span = p.last_span = nullptr;
  }
  outdoor_polygon_count = 0;
}

// ---- the frame pass ----

bool terrain_cell_in_depth_range(const RenderVertex& q, const RenderVertex& s, const RenderVertex& r,
                                 const RenderVertex& l) {
  // The order of the corners does not matter. A cell that only straddles a limit passes, and its
  // polygons are cut there later.
  const RenderVertex* c[4] = {&q, &s, &r, &l};
  bool all_near = true, any_before_mist = false;
  const float mist_f = float(mist());
  for (const RenderVertex* v : c) {
    all_near = all_near && v->depth < kNearPlaneDepth;
    any_before_mist = any_before_mist || v->depth < mist_f;
  }
  return !all_near && any_before_mist;
}

// Cut vertices have no valid screen position of their own, so it is worked out again from lateral,
// vertical and inverse depth. The signs put positive lateral left of the centre and positive
// vertical above it: focal length 500, depth 100 and lateral 20 give 100 pixels to the left.
int project_clipped_vertices(int count) {
  const RenderVertex* out = clip_vertex_buffers.output;
  RenderVertex* in = clip_vertex_buffers.input;
  const float focal = float(outdoor_renderer.focal_length);
  const float cx = float(viewport.centre_x), cy = float(viewport.centre_y);
  for (int i = 0; i < count; ++i) {
    in[i] = out[i];
    const float iz = in[i].inverse_depth;
    in[i].screen_x = cx - focal * iz * in[i].lateral;
    in[i].screen_y = cy - focal * iz * in[i].vertical;
  }
  return count;
}

bool submit_terrain_polygon_software(const RenderVertex* vertices, int count, OutdoorPolygon& p) {
  if (count < 3) return false;
  int32_t xs[kClipListSize], ys[kClipListSize];
  for (int i = 0; i < count; ++i) {
    // The edges are built from whole pixels, while the unrounded vertices are passed along too.
    // `count` must not exceed kClipListSize.
    xs[i] = static_cast<int32_t>(std::lrint(vertices[i].screen_x));
    ys[i] = static_cast<int32_t>(std::lrint(vertices[i].screen_y));
  }
  p.vertex_count = count;
  p.texture_plane = &terrain_texture_plane;
  p.texture = (p.bitmap >= 0 && p.bitmap < LODTextureArchive::kMaxTextures) ? &bitmaps_archive.texture(p.bitmap) : nullptr;
  return add_polygon_edges(vertices, xs, ys, p);
}

// 0 is the brightest level and 31 the darkest. A product of 1 gives 0, one of 0.5 gives 31 - 16 =
// 15, and a slope facing away from the sun stays at 31.
int terrain_light_level(int normal_index) {
  if (!normal_valid(normal_index)) return 0;
  return 31 - static_cast<int>(std::lrint(31.0 * std::max(0.0, sun_dot(normal_index))));
}

// Has no upper limit of its own: a product of -1 gives 40.
int terrain_light_level_d3d(int normal_index) {
  if (!normal_valid(normal_index)) return 0;
  return std::max(0, static_cast<int>(std::lrint(20.0 - 20.0 * sun_dot(normal_index))));
}

void draw_terrain_software(int count, bool flip, int strip_column, int strip_row) {
  draw_strip(count, flip, strip_column, strip_row, false);
}

void draw_terrain_strip_d3d(int count, bool flip, int strip_column, int strip_row) {
  draw_strip(count, flip, strip_column, strip_row, true);
}

// Walks both edges of the view wedge over the grid, then goes through the lines of cells from the
// far border towards the start cell. For each line it builds the two corner rows between the edges
// and hands them to the path in use.
void draw_terrain() {
  COutdoorRenderer& renderer = outdoor_renderer;
  renderer.strips_drawn = 0;
  const int32_t yaw = outdoor_camera.yaw;
  if (yaw < 0 || yaw > 2047) return;
  const int octant = yaw / 256;
  const bool d3d = outdoor_hardware_path();
  const int b3 = band3_cells;
  // The start cell: three cells behind the camera cell.
  const int c0 = int((int64_t{outdoor_camera.cell_x} * 65536 + 3 * int64_t{trig_tables.cos(1024 - yaw)}) >> 16);
  // Rows grow southwards, so the row moves by +sin(yaw) where the column moves by -cos(yaw). At
  // yaw 0 the start is three columns lower in the same row.
  const int r0 = int((int64_t{outdoor_camera.cell_y} * 65536 + 3 * int64_t{trig_tables.sin(1024 - yaw)}) >> 16);
  const int cmin = c0 - b3, cmax = c0 + b3, rmin = r0 - b3, rmax = r0 + b3;
  // Half the widened field of view in units of 2048 to a turn: 75 + 15 = 90 degrees gives 256
  // units, or 45 degrees to each side, which is also the most allowed.
  const int h = std::min(renderer.field_of_view + 15, 90) * 2048 / 720;
  // The yaw is negated because grid rows run against world y; the mask brings negative angles back
  // into the turn.
  const int32_t left_angle = (-yaw - h) & 2047, right_angle = (-yaw + h) & 2047;
  Cell left[kMaxWalk], right[kMaxWalk];
  const int left_count = walk_edge(left_angle, c0, r0, cmin, cmax, rmin, rmax, 128, left);
  const int right_count = walk_edge(right_angle, c0, r0, cmin, cmax, rmin, rmax, 127, right);

  // Strip lines: columns looking east or west, rows looking north or south; index 0 on the far
  // border, index b3 through the start cell.
  const bool columns = octant == 0 || octant == 7 || octant == 3 || octant == 4;
  const bool towards_larger = octant == 0 || octant == 7 || octant == 5 || octant == 6;
  auto line_of = [&](int k) {
    if (columns) return octant == 0 || octant == 7 ? c0 + b3 - k : c0 - b3 + k;
    return octant == 1 || octant == 2 ? r0 - b3 + k : r0 + b3 - k;
  };
  const int start_cross = columns ? r0 : c0;
  // The bound a walk gives each line.
  auto bound = [&](const Cell* cells, int n, int32_t angle, int line) {
    const int cross_step = columns ? (trig_tables.sin(angle) >= 0 ? 1 : -1) : (trig_tables.cos(angle) >= 0 ? 1 : -1);
    const int border = columns ? (cross_step < 0 ? rmin : rmax) : (cross_step < 0 ? cmin : cmax);
    int farthest = columns ? c0 : r0;
    int found = INT32_MIN;
    for (int i = 0; i < n; ++i) {
      const int on = columns ? cells[i].column : cells[i].row;
      if (on == line) found = columns ? cells[i].row : cells[i].column;
      farthest = on;
    }
    if (found != INT32_MIN) return found;
    const bool beyond = towards_larger ? line > farthest : line < farthest;
    return beyond ? border : start_cross;
  };
  // The bound on the side of larger coordinates reaches one cell further.
  const bool right_is_larger = octant == 0 || octant == 7 || octant == 1 || octant == 2;
  for (int k = b3; k >= 1 && !polygon_list_full; --k) {
    const int line = line_of(k);
    int bl = bound(left, left_count, left_angle, line);
    int br = bound(right, right_count, right_angle, line);
    if (right_is_larger)
      ++br;
    else
      ++bl;
    const int lo = std::min(bl, br), hi = std::max(bl, br);
    // Two corners are added before the lower bound and one after the upper. Bounds 60 and 64 give
    // corners 58 to 65, that is 8 corners and 7 cells. With the widest band this comes to 259 at
    // most, within kStripVertices.
    const int first = lo - 2;
    const int count = std::min(hi + 1 - first + 1, kStripVertices);
    for (int i = 0; i < count; ++i) {
      const int along = first + i;
      if (columns) {
        make_corner(terrain_strip_rows[0][i], line, along);
        make_corner(terrain_strip_rows[1][i], line + 1, along);
      } else {
        make_corner(terrain_strip_rows[0][i], along, line);
        make_corner(terrain_strip_rows[1][i], along, line + 1);
      }
    }
    // Must name the cell of corner 0 in row 0, since draw_strip counts its cells from there.
    const int strip_column = columns ? line : first;
    const int strip_row = columns ? first : line;
    if (d3d)
      draw_terrain_strip_d3d(count, columns, strip_column, strip_row);
    else
      draw_terrain_software(count, columns, strip_column, strip_row);
    ++renderer.strips_drawn;
  }
}
