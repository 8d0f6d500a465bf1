// The software outdoor view's visibility and drawing: the edge, span and surface rasteriser (the
// pools `edge_pool`, `surface_pool`, `span_pool`, the new-edge rows, `add_polygon_edges`,
// `scan_edges_to_spans`, `light_polygon_list`), the span texture mappers (seven set-ups, six inner
// loops, `prepare_span_light`) and the span drawing pass (`draw_outdoor_spans` with the sky, the
// plain fill and the fog fill).
//
// Owned by the 3D world. The level entry allocates the pools (alloc_span_buffers) and the map's
// release frees them; the terrain and building renderers add their polygons' edges; the outdoor
// frame driver sweeps, lights and draws (OutdoorRenderer.h).
//
// Rules the view relies on: every view pixel lies in exactly one span of a sweep (the head edge
// sits at the clip rectangle's left column, the tail edge one past its right column, polygons are
// clipped to right + 1 and bottom + 1, and a sweep that runs out of span records leaves the rest
// of the view to the drawing pass, which fills it); each span drawn in a frame is stamped with the
// frame stamp, and every span left unstamped (the background, and spans a polygon refused) gets
// the sky, the fog colour or a plain colour, never what the buffer held before. Pools never
// overflow: a polygon is refused whole when the edge counter plus its vertices would pass the
// pool or no surface is free, and the span pool's last record is kept for the list's end record.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "world/OutdoorRenderer.h"

struct SpanSurface;

struct SpanEdge {
  float x = 0.0f;      // at the current line
  float step = 0.0f;   // per line
  int32_t leading = 0; // 1: a surface begins here moving right; 0: it ends
  SpanSurface* surface = nullptr;
  SpanEdge* next = nullptr;
  SpanEdge* previous = nullptr;
  SpanEdge* next_removed = nullptr;
  // Lit polygons: the light word of the upper and lower end, and the two end points.
  float light_top = 0.0f, light_bottom = 0.0f;
  float x_top = 0.0f, x_bottom = 0.0f;
  float y_top = 0.0f, y_bottom = 0.0f;
};

struct SpanSurface {
  float inverse_depth = 0.0f, inverse_depth_dx = 0.0f, inverse_depth_dy = 0.0f;
  float reference_x = 0.0f, reference_y = 0.0f;
  SpanSurface* next = nullptr;
  SpanSurface* previous = nullptr;
  OutdoorPolygon* polygon = nullptr;  // none for the background
  int16_t start_x = 0;
  int16_t nesting = 0;

  float inverse_depth_at(float x, float y) const {
    return inverse_depth + (x - reference_x) * inverse_depth_dx + (y - reference_y) * inverse_depth_dy;
  }
};

struct Span {
  Span* next = nullptr;                 // the next span of the same polygon
  OutdoorPolygon* polygon = nullptr;    // none for the background
  int16_t start_x = 0, y = 0, count = 0;
  int16_t stamp = -1;                   // written by the drawing pass
  float light_start = 0.0f, light_end = 0.0f;
};

constexpr int kSpanEdges = 6000;
constexpr int kSpanSurfaces = 2000;
constexpr int kSpanRecords = 12500;
constexpr int kSpanRows = 480;
// Spans a sweep may emit: the last record ends the list.
constexpr int kMaxSpans = kSpanRecords - 1;

struct SpanBuffers {
  SpanEdge* edges = nullptr;       // "EDGES"
  SpanSurface* surfaces = nullptr; // "SURFS"
  Span* spans = nullptr;           // "SPANS"
  SpanEdge* new_edge_rows = nullptr;  // "NEWEDGES": one head per line
  SpanEdge* removal_rows[kSpanRows] = {};
  int32_t edge_counter = 0;        // one per vertex of every added polygon
  int32_t edges_used = 0;
  int32_t surfaces_used = 0;
  int32_t span_count = 0;
  // Where the sweep stopped when the span records ran out (-1: it did not); the drawing pass fills
  // the view from that point on.
  int32_t stopped_y = -1, stopped_x = 0;
  // A sweep ran since the last drawing pass: that pass draws every polygon of the list (and
  // remembers the drawn ones); later passes redraw the remembered polygons.
  bool swept = false;
};
extern SpanBuffers span_buffers;

// ---- the rasteriser ----

// Allocates the four blocks (keeping existing ones when `keep` is set), zeroed.
void alloc_span_buffers(bool keep);
void free_span_buffers();
void release_span_buffers();
// Empties the new-edge rows, the removal lists and the pools' counters.
void reset_new_edge_rows();
// Clears the lit flag of the 1999 list polygons and of the sky polygon.
void clear_polygon_lit_flags();
// Adds the edges and the surface of one projected polygon: integer screen coordinates x, y and the
// vertex records (for their light words). False when the polygon was refused.
bool add_polygon_edges(const RenderVertex* vertices, const int32_t* xs, const int32_t* ys, OutdoorPolygon& polygon);
// The sweep over the clip rectangle of `viewport`: fills the span pool and the polygons' lists.
void scan_edges_to_spans();
// The start and end light of every span of every lit polygon.
void light_polygon_list();

// ---- the span mappers ----

struct SpanMapState {
  int32_t dv = 0, du = 0;           // per pixel, 16.16 texels
  int32_t v_mask = 0, u_mask = 0;
  int32_t v_shift = 0;
  int32_t u_min = 0, u_max = 0, v_min = 0, v_max = 0;
  uint32_t depth_word = 0;
  int32_t count = 0;
  int32_t v = 0, u = 0;
  const uint16_t* shade = nullptr;
  uint32_t* depth = nullptr;
  uint16_t* pixels = nullptr;
  const uint8_t* texels = nullptr;
};

struct SpanLightState {
  int32_t base = 0, cap = 0;
  int32_t position = 0, end = 0, step = 0;  // 16.16
  int32_t direction = 0;
  bool lit = false;
  const uint16_t* block = nullptr;  // 32 x 256 colours
};

// The clamp of terrain textures to their cell (16.16 world units before the mip shift).
struct SpanClamp {
  bool on = false;
  int32_t u_min = 0, u_max = 0, v_min = 0, v_max = 0;
};
extern SpanClamp span_clamp;

// The frame buffer, the depth buffer and the clock the mappers draw with.
struct SpanDrawContext {
  OutdoorFrameTarget target;
  int32_t action_time = 0;   // the action timer's total
  uint32_t tick_count = 0;   // milliseconds
};
extern SpanDrawContext span_context;

int terrain_span_level(const Span& span);
int terrain_span_level_transparent(const Span& span);
int terrain_span_wavy_water(const Span& span);
int terrain_span_subdivided(const Span& span);
int face_span_level(const Span& span);
int face_span_subdivided(const Span& span);
int face_span_wavy_water(const Span& span);

void span_loop_forward(SpanMapState& m, SpanLightState& l);
void span_loop_forward_clamped(SpanMapState& m, SpanLightState& l);
void span_loop_backward(SpanMapState& m, SpanLightState& l);
void span_loop_backward_clamped(SpanMapState& m, SpanLightState& l);
void span_loop_transparent(SpanMapState& m, SpanLightState& l);
void span_loop_transparent_clamped(SpanMapState& m, SpanLightState& l);

// Fills the light state for a depth (16.16) and returns the single shade table.
const uint16_t* prepare_span_light(SpanLightState& light, const Span& span, int64_t depth,
                                   const OutdoorPolygon& polygon, int gamma, int direction, bool first_piece);
// The pieces of a subdivided span of `count` pixels from x (at most 640): with `aligned` (terrain)
// a span at least one piece long first runs to the next multiple of `piece`; then whole pieces and
// the remainder. Returns the number of pieces; `lengths` holds kMaxSpanPieces.
constexpr int kMaxSpanPieces = 648;
int span_piece_lengths(int32_t x, int32_t count, int piece, bool aligned, int32_t* lengths);
// The mip level of a depth against the terrain (false) or building (true) distances.
int span_mip_level(int64_t depth, bool building);

// ---- the drawing pass ----

// Draws every polygon's spans and then the background; frames without a sweep redraw the
// remembered polygons.
void draw_outdoor_spans(const OutdoorFrameTarget& target);
// One background span with the sky: 1 when drawn, 0 when refused.
int draw_sky_span(const Span& span, const OutdoorPolygon& sky, int32_t horizon);
// One plain colour over a refused span.
int fill_span_flat(const Span& span, uint16_t* pixels, uint32_t* depth);
// The texture of a face's plane and its offsets, for the span drawing (buildings).
void building_texture_axes(OutdoorPolygon& polygon);
// The slots of "wtrtyl" and "wtrtyla" for this level (looked up once after each load).
void reset_water_texture_slots();
