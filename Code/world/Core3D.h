// The 3D core `CCore3D`: the per-frame view rotation, frustum planes and projection factors of
// the floating-point pipeline, and the transforms, projections and clips of `RenderVertex` lists
// that every 3D user of a frame goes through. Also the free helpers `facet_texture_axes`,
// `normalize_float_vector`, `vertices_max_z`, `vertices_min_z` and `multiply_matrix3`, and the two
// seams through which the core reads the indoor camera (`core3d_indoor_eye`) and the outdoor
// renderer (`core3d_outdoor_view`).
//
// Owned by the game object (one instance). The frame composition calls update_view_matrix and
// update_frustum_planes once per drawn frame after setting `outdoor_camera`; the indoor and
// outdoor drawers, lightmaps, decals, picking, particles and spell effects use the rest.
//
// Two sign conventions coexist: the hardware path (`viewport.hardware_path`) and the software path
// differ in the sign of the yaw terms of the indoor transforms. Outdoors (map kind 2) the outdoor
// transform and projection (terrain_transform_vertex, terrain_project_vertex) replace the indoor
// ones.
//
// No call allocates: the work lists are static buffers. Every list that a call writes has a
// capacity; a clip whose result would not fit gives count 0 (nothing drawn) instead of overrunning.
#pragma once
#include <cstdint>

#include "world/Geometry.h"
#include "world/OutdoorCamera.h"

class CIndoorLevel;

// What the core reads of the indoor camera: the eye position, the pitch, the 16.16 cosines and
// sines as the indoor camera keeps them (the pitch negated; in the software path the yaw negated
// too), the 16.16 focal length and the projection centre. The indoor camera writes it every indoor
// frame.
struct IndoorEye {
  int32_t x = 0, y = 0, z = 0;
  int32_t pitch = 0;
  int32_t cos_yaw = 0x10000, sin_yaw = 0;
  int32_t cos_pitch = 0x10000, sin_pitch = 0;
  int32_t focal_length = 0;  // 16.16
  int32_t centre_x = 0, centre_y = 0;
};
extern IndoorEye core3d_indoor_eye;

// What the core reads of the outdoor renderer: its integer focal length and its view distance
// (grid band 3 x 512). The outdoor renderer writes them when it sets its view.
struct OutdoorView {
  int32_t focal_length = 0;
  float view_distance = 25 * 512.0f;
};
extern OutdoorView core3d_outdoor_view;

// Outdoor transform of one vertex: view coordinates from world coordinates with the sines and
// cosines of `outdoor_camera`.
void terrain_transform_vertex(RenderVertex& v);
// Outdoor projection of one vertex: reciprocal depth and screen x, y with the outdoor focal length
// about the projection centre of `viewport`.
void terrain_project_vertex(RenderVertex& v);

class CCore3D {
 public:
  static constexpr int kWorkListSize = 64;
  // Distance of both far queries when not outdoors.
  static constexpr float kIndoorFarDistance = 16192.0f;

  CCore3D() = default;
  virtual ~CCore3D() = default;
  CCore3D(const CCore3D&) = delete;
  CCore3D& operator=(const CCore3D&) = delete;

  // Rebuilds the rotation rows and projection factors from `outdoor_camera` and `viewport`.
  void update_view_matrix();
  // Rebuilds the four frustum planes (left, right, upper, lower) in world space. Call after
  // update_view_matrix.
  void update_frustum_planes();

  // Outdoors the outdoor renderer's view distance, else 16192.0.
  float far_clip_distance() const;
  // Outdoors the mist distance of the outdoor renderer's settings ("dist_mist"), else 16192.0.
  float mist_distance() const;

  // View coordinates of each vertex from its world coordinates.
  void transform_to_view(RenderVertex* list, int count) const;
  // destination[i] gets source world x, y, z and u + u_offset, v + v_offset, then the view
  // transform.
  void transform_with_texture_offset(const RenderVertex* source, int count, RenderVertex* destination,
                                     int32_t u_offset, int32_t v_offset) const;
  // One world point through the indoor eye in 16.16. With `check`, false when the depth lies
  // outside [4.0, 8000.0]; else true.
  bool transform_point_fixed(int32_t x, int32_t y, int32_t z, int32_t* depth, int32_t* lateral,
                             int32_t* vertical, bool check) const;
  // Screen x, y from view coordinates; with `clamp`, clamped to the clip rectangle of `viewport`.
  void project(RenderVertex* list, int count, bool clamp) const;
  // One view-space point (16.16 in the software path) to integer screen coordinates.
  void project_point(int32_t depth, int32_t lateral, int32_t vertical, int32_t* screen_x,
                     int32_t* screen_y) const;

  // Clips the closed polygon against the near plane (depth 8.0) into `output` (room for
  // `output_capacity` vertices). An empty input leaves *out_count as it was; fewer than 3 vertices
  // give 0.
  void clip_near(const RenderVertex* list, int count, RenderVertex* output, int* out_count,
                 int output_capacity) const;
  // Clips against the far plane at the mist distance of the outdoor renderer's settings
  // ("dist_mist"), whatever the map kind. An empty input gives 0.
  void clip_far(const RenderVertex* list, int count, RenderVertex* output, int* out_count,
                int output_capacity) const;
  // Copies `count` view-space vertices and projects them with the outdoor focal length.
  void project_outdoor_vertices(int count, RenderVertex* output, const RenderVertex* input,
                                int* out_count) const;
  // Clips a world-space polygon (at most 64 vertices) against `planes` one after another with the
  // polygon clipper; `output` (which may be `source`) must have room for 64 vertices; a result
  // that would not fit gives 0. After each plane a count below the
  // minimum (1 with allow_small, else 3) becomes 0 and the result is true. Otherwise the result
  // tells whether any plane cut the polygon.
  bool clip_to_frustum(const RenderVertex* source, int* count, RenderVertex* output,
                       const CPlane3f* planes, int plane_count, bool allow_small) const;
  // Clips the list (world x, y, z, u, v; at most 64 vertices) against the four frustum planes, in
  // place. Same result as clip_to_frustum.
  bool clip_world_polygon_to_frustum(RenderVertex* list, int* count) const;
  // Drops screen-space vertices that turn the wrong way or are collinear, for a polygon with
  // plane normal `normal` (3 floats). Needs more than 3 vertices; true when any was removed.
  bool remove_backfacing_vertices(const float* normal, RenderVertex* list, int* count) const;
  // True when the indoor eye is not in front of the plane through `first_vertex` with the 16.16
  // integer normal (nx, ny, nz) and bit 0 (portal) of `attributes` is clear. The facet test of
  // the indoor level data calls this with a facet's first vertex, normal and attributes.
  bool is_back_facing(const CVector3f& first_vertex, int32_t nx, int32_t ny, int32_t nz,
                      uint32_t attributes) const;
  // is_back_facing for facet `facet` of the level (its first vertex, 16.16 normal and attributes);
  // true for a facet the level cannot give.
  bool is_facet_back_facing(const CIndoorLevel& level, int facet) const;
  // The hardware texture of the named bitmap of the bitmaps archive (loaded when needed), or null.
  void* hardware_texture_by_name(const char* name) const;

  // Rows of the view rotation, each stored as (world y, world z, world x).
  CVector3f up, lateral, forward;
  // Left, right, upper, lower; the last two stay zero.
  CPlane3f frustum[6];
  float projection_scale = 0.0f;
  float centre_x = 0.0f;
  float centre_y_offset = 0.0f;
  float width_factor = 0.0f;
  float height_factor = 0.0f;
  float field_of_view = 0.0f;  // radians
};

// u and v texture axes of a facet plane by polygon kind (1 wall; 3, 5 floor and ceiling; 4, 6
// sloped); other kinds leave both untouched. Always true.
bool facet_texture_axes(int polygon_kind, const CVector3f& normal, CVector3f* u_axis, CVector3f* v_axis);
// Divides a 3-float vector by its length (a zero vector stays zero).
void normalize_float_vector(float* v);
void normalize_float_vector(CVector3f& v);
// Largest and smallest world z of a list; an empty list gives -3.4028235e38 and 3.4028235e38.
float vertices_max_z(const RenderVertex* list, int count);
float vertices_min_z(const RenderVertex* list, int count);
// out = a . b for 3x3 row-major matrices (out may alias neither).
void multiply_matrix3(const float* a, const float* b, float* out);

// The game object's 3D core while it exists (null otherwise).
extern CCore3D* core3d;
