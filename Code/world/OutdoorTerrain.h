// The terrain renderer: the detail rings that bound how far terrain is drawn
// (`terrain_detail_rings`), the view wedge over the 128 x 128 height field walked in strips of two
// vertex rows, and each cell of a strip turned into one level quad or two triangles, lit from the
// sun, clipped and handed to the software rasteriser (polygon list and edges) or drawn at once on
// the Direct3D device. Also the begin and reset of the outdoor polygon list and the re-projection
// of clipped vertices.
//
// Owned by the 3D world. The shell's outdoor settings call build_terrain_detail_rings; the outdoor
// frame driver calls begin_outdoor_polygon_list and draw_terrain every hardware frame and every
// software frame that redraws the view.
//
// Cells and corners: column c, row r of the grid (OutdoorMap.h); a cell's corners q (north-west),
// r (north-east), s (south-west) and l (south-east); its diagonal runs q-l, the triangle (q, s, l)
// is its south-west one (the second normal of its pair), (q, l, r) its north-east one (the first).
//
// Main thread only.
#pragma once
#include <cstdint>

#include "world/Geometry.h"

struct OutdoorPolygon;

struct TerrainRing {
  uint8_t level = 0;      // 0: beyond band 3, not drawn
  uint16_t distance = 0;  // world units from the camera cell's corner to the cell's centre
};
// Indexed by (absolute row offset) x 128 + (absolute column offset) from the camera cell.
extern TerrainRing terrain_detail_rings[128 * 128];

// Two rows of corners of the strip being drawn.
constexpr int kStripVertices = 384;
extern RenderVertex terrain_strip_rows[2][kStripVertices];

// Fills the rings from the three bands (cells; each clamped to 1..127 and put in order), keeps
// band 3 and sets the view distance to band 3 x 512.
void build_terrain_detail_rings(int band1, int band2, int band3);
// Band 3 as the rings were last built.
int terrain_band3();

// The polygon list's start of a frame: the terrain's texture plane for the camera, the polygon
// count and the rasteriser's counters zeroed.
void begin_outdoor_polygon_list();
// Before a software redraw: clears the attribute word and both span pointers of every polygon
// used in the previous frame.
void reset_polygon_span_lists();
// Every record of the polygon list and the sky polygon pointed at the terrain's texture plane,
// with its attributes and span list cleared (the level entry).
void reset_outdoor_polygon_list();

// The frame pass over the view wedge.
void draw_terrain();
// One strip of `count` corner pairs (software and hardware forms); `flip` for strips that run
// north-south; (strip_column, strip_row) the strip's first cell.
void draw_terrain_software(int count, bool flip, int strip_column, int strip_row);
void draw_terrain_strip_d3d(int count, bool flip, int strip_column, int strip_row);
// False when all four corners lie nearer than 8 or none lies nearer than the mist distance.
bool terrain_cell_in_depth_range(const RenderVertex& q, const RenderVertex& s, const RenderVertex& r,
                                 const RenderVertex& l);
// The clipped polygon in the view list (count vertices) to the rasteriser: nothing below 3
// vertices; false when refused.
bool submit_terrain_polygon_software(const RenderVertex* vertices, int count, OutdoorPolygon& polygon);
// Copies the clip output list into the clip input list with screen x, y from the outdoor focal
// length about the viewport's projection centre; returns the count.
int project_clipped_vertices(int count);

// The light level of a terrain triangle from the sun: 31 - round(31 x max(0, n . sun)) with n its
// upward normal; 0 when the normal index is not valid; both paths light the terrain by it. The
// second rule, round(20 - 20 n . sun) at least 0, is what a device path of its own would take; the
// frame does not use it, so that both paths shade alike.
int terrain_light_level(int normal_index);
int terrain_light_level_d3d(int normal_index);
