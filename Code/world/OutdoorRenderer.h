// The outdoor renderer `outdoor_renderer` (`COutdoorRenderer`): its view constants (focal length,
// view distance, the camera's 16.16 sines and cosines, the frame stamp), the texture planes
// (`TexturePlane`) through which the software path maps textures, the outdoor polygon list
// (`outdoor_polygons`, `sky_polygon`) with each polygon's view-space plane, back-face test and 1/z
// gradient, and the outdoor frame driver `render_outdoor_frame` that runs the software or the
// hardware path of one frame and its billboards.
//
// Owned by the 3D world. The shell's outdoor settings call setup_view; the level entry
// (enter_outdoor_level) sets the view and resets the polygon list; the frame composition calls
// render_outdoor_frame once per outdoor frame inside the display's 3D phase. The terrain renderer
// (OutdoorTerrain.h) fills the polygon list, the rasteriser and the span drawing pass
// (OutdoorSpans.h) read it; the buildings' renderer adds its faces to the same list.
//
// Fixed point is 16.16 throughout (products of two 16.16 values formed in 64 bits and shifted
// right by 16). Texture-plane terms and the plane distances are kept in 64 bits: a camera near
// the map's corners sees the world origin more than 32768 units away, beyond 16.16 in 32 bits.
//
// View space is (depth, lateral, vertical), lateral growing to the left and vertical upwards; a
// polygon's plane satisfies n . X + d = 0 in view space with n a 16.16 unit vector and d in 16.16
// world units (positive for a face turned to the camera).
//
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "world/Geometry.h"

struct Billboard;
struct LODTexture;
struct ODMFacet;
struct SpriteFrame;
struct Span;
struct SpanEdge;

// The frame buffer and the depth and object-id buffer a software frame draws into.
struct OutdoorFrameTarget {
  uint16_t* pixels = nullptr;
  int32_t pitch = 640;         // pixels per row of `pixels`
  uint32_t* depth = nullptr;   // 640 words per row
};

class COutdoorRenderer {
 public:
  static constexpr int32_t kFieldOfView = 75;
  static constexpr int32_t kMaxFrameStamp = 1000;

  // Field of view 75, the focal length from the view rectangle of `view_settings` and its
  // reciprocal, frame stamp 1, then the camera's angles (update_outdoor_view_angles).
  void setup_view();

  int32_t view_distance = 12800;      // grid band 3 x 512 (the terrain's detail rings set it)
  int32_t field_of_view = kFieldOfView;
  int32_t focal_length = 300;         // pixels
  int32_t reciprocal_focal_length = 0x10000 / 300;  // 16.16
  int32_t sin_yaw = 0, cos_yaw = 0x10000, sin_pitch = 0, cos_pitch = 0x10000;  // 16.16
  int32_t frame_stamp = 1;            // 0..1000
  int32_t span_count = 0;             // spans of the last sweep
  int32_t strips_drawn = 0;           // terrain strips of the last frame
  int32_t building_polygons = 0;      // building polygons of the last frame
  int32_t billboard_counter = 0;      // counter of the billboard pass
  int32_t ground_tile_type = 0;       // the type of the map's first tile set
};
extern COutdoorRenderer outdoor_renderer;

// The camera's 16.16 sines and cosines of yaw and pitch from `outdoor_camera`.
void update_outdoor_view_angles();
// Stamp + 1, and 0 after 1000; called at the end of every outdoor frame.
void advance_outdoor_frame_stamp();

// A texture plane in view space (all 16.16): a view-space point X has u = X . M - P . M and
// v = X . N - P . N, the projections of its world position on the plane's two world axes (v
// negated).
struct TexturePlane {
  int64_t origin[3] = {};  // P: the world origin as seen from the camera
  int64_t u_axis[3] = {};  // M
  int64_t v_axis[3] = {};  // N, stored negated
  int64_t origin_u = 0;    // P . M
  int64_t origin_v = 0;    // P . N

  // From world-space axes u = (a, b, c) and v = (d, e, f) (16.16) for the outdoor camera.
  void set_outdoor(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
  // Negates the stored v axis and recomputes both dot products.
  void flip_v();
};
// The plane of the terrain (u along world x, v along world y), set once per frame.
extern TexturePlane terrain_texture_plane;

// Polygon kinds.
constexpr uint8_t OUTDOOR_POLYGON_TERRAIN = 1;
constexpr uint8_t OUTDOOR_POLYGON_FACE = 5;

// Polygon attribute bits beyond the tile's and facet's own.
constexpr uint32_t POLYGON_LEVEL = 0x10;          // a level plane: one depth along a screen row
constexpr uint32_t POLYGON_WATER = 0x2;           // a water surface (tile TTattr_Water, fluid facet)
constexpr uint32_t POLYGON_WATER2 = 0x100;        // a tile drawn over water (TTattr_Water2)
constexpr uint32_t POLYGON_TRANSITION = 0x200;    // a transition tile: its texture is clamped to the cell
constexpr uint32_t POLYGON_SCROLL_V_MINUS = 0x400;
constexpr uint32_t POLYGON_SCROLL_V_PLUS = 0x800;
constexpr uint32_t POLYGON_SCROLL_U_MINUS = 0x1000;
constexpr uint32_t POLYGON_SCROLL_U_PLUS = 0x2000;
constexpr uint32_t POLYGON_ANIMATED = 0x4000;     // refused by the rasteriser's report
constexpr uint32_t POLYGON_TERRAIN = 0x8000;      // every terrain polygon
constexpr uint32_t POLYGON_FACE_LEVEL = 0x10000;  // a building face whose vertices share one z
constexpr uint32_t POLYGON_DRAWN = 0x20000;       // drawn by the span pass of the last sweep
constexpr uint32_t POLYGON_NIGHT_DARK = 0x40000;

// One polygon of the software outdoor path.
struct OutdoorPolygon {
  static constexpr int kMaxLitEdges = 20;

  // The 1/z gradient: 1/z at the reference point, its change per pixel in x and y, the point.
  float inverse_depth = 0.0f, inverse_depth_dx = 0.0f, inverse_depth_dy = 0.0f;
  float reference_x = 0.0f, reference_y = 0.0f;
  int32_t vertex_count = 0;
  int32_t normal[3] = {};   // 16.16 unit vector in view space
  int64_t distance = 0;     // 16.16: n . X + distance = 0
  int32_t texture_offset_u = 0, texture_offset_v = 0;
  uint32_t attributes = 0;
  int32_t ring_distance = 0;  // terrain: the cell's ring distance (shading without a usable depth)
  TexturePlane* texture_plane = nullptr;
  LODTexture* texture = nullptr;
  Span* first_span = nullptr;
  Span* last_span = nullptr;
  int32_t mip_floor = 0;        // faces: the coarsest level that must at least be used
  int16_t bitmap = -1;          // texture slot of the bitmaps archive
  uint16_t object_id = 0;       // written with the depth (terrain 0)
  int16_t subdivision_length = 32;
  const ODMFacet* facet = nullptr;
  uint8_t light_level = 0;      // 0 brightest .. 31
  uint8_t kind = 0;             // OUTDOOR_POLYGON_TERRAIN or OUTDOOR_POLYGON_FACE
  uint8_t subdivision_shift = 5;
  uint8_t cell_column = 0;
  uint8_t cell_row_plus1 = 0;   // the cell's row + 1 (the row of its centre)
  uint8_t lit = 0;              // lights reach the polygon
  uint8_t clamp = 0;            // faces: the texture is clamped to the vertices' coordinates
  uint8_t model_index = 0, facet_index = 0;
  uint16_t normal_index = 0xFFFF;  // terrain: its triangle's entry of terrain_normals
  int32_t lit_leading_count = 0, lit_trailing_count = 0;
  SpanEdge* lit_leading[kMaxLitEdges] = {};
  SpanEdge* lit_trailing[kMaxLitEdges] = {};
};

constexpr int kMaxOutdoorPolygons = 1999;
// 1999 polygons and, after them, the sky polygon.
extern OutdoorPolygon outdoor_polygons[kMaxOutdoorPolygons + 1];
extern OutdoorPolygon& sky_polygon;
extern int32_t outdoor_polygon_count;

// The polygon's texture plane becomes `plane` and its texture none.
void set_polygon_texture_plane(OutdoorPolygon& polygon, TexturePlane* plane);
// The view-space plane of a terrain triangle A, B, C (world and view coordinates): 0 for a face
// turned away from the camera, else the plane is set and 1. Sets POLYGON_LEVEL when the three
// share one world z.
int polygon_plane_from_triangle(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c,
                                OutdoorPolygon& polygon);
// The same for a building face of `count` vertices (first, second and last vertex; the last moves
// back while the three are collinear); 0 for fewer than 3 vertices.
int polygon_plane_from_face(const RenderVertex* vertices, int count, OutdoorPolygon& polygon);
// Scales the polygon's normal to length 1.0 (0x10000); a zero normal becomes (0, 0, 1.0).
void normalize_plane_normal(OutdoorPolygon& polygon);
// The 1/z gradient from three projected vertices (screen x, y and view depth); a zero area is
// taken as 1e-7.
void polygon_inverse_depth_gradient(const RenderVertex& v0, const RenderVertex& v1, const RenderVertex& v2,
                                    OutdoorPolygon& polygon);
// The 1/z gradient of a clipped polygon from three well-spread vertices of `vertices`.
void pick_gradient_vertices(const RenderVertex* vertices, int count, OutdoorPolygon& polygon);

// Depth (16.16) of the pixel (x, y) on the polygon's plane; false when the ray runs too near the
// plane (|D| < |d >> 14|). The ray components are returned for the texture terms.
bool polygon_depth_at(const OutdoorPolygon& polygon, int32_t x, int32_t y, int64_t* depth, int32_t* ray_lateral,
                      int32_t* ray_vertical);

// The 3D part of one outdoor frame on the game's display (screen's buffers on the software path).
void render_outdoor_frame(bool redraw);
// The same into the given buffers (tests, thumbnails).
void render_outdoor_frame(bool redraw, const OutdoorFrameTarget& target);
// Whether the frame driver takes the hardware path (the display's Direct3D renderer runs).
bool outdoor_hardware_path();
// Frames without a sweep: every polygon's light level again from the sun (terrain through its
// triangle's normal, building faces through their facet's) and an animated facet's frame.
void shade_polygon_list();

// ---- outdoor billboards ----

// The common steps of an outdoor billboard (view transform, the 4.0 .. view distance depth range,
// the kind's wedge, projection and scale, the record). `decoration_wedge`: |lateral| <= 2|depth|
// and the scaled sprite overlaps the view in x; otherwise |lateral| <= |depth|. Null when not
// visible or the list holds 500.
Billboard* make_outdoor_billboard(const SpriteFrame& frame, int32_t x, int32_t y, int32_t z, int32_t facing, int index,
                                  int kind, bool decoration_wedge);
// The quest-gated decoration (flag 0x40 of its 32-byte record): shown only in the hour after
// midnight while quest bits 164-177 are set and 178 is clear; sets or clears its hidden flag 0x20.
bool quest_decoration_visible(uint8_t* record);
// Every decoration of the map into `billboards` (emitters start their particle instead).
void collect_outdoor_decorations();
// Draws the frame's billboards into the target (software path).
void submit_billboards(const OutdoorFrameTarget& target);
