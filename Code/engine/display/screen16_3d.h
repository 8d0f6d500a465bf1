// Hardware polygon drawing and the sorted translucent list of the display (HiScreen16's hardware
// 3D family, source component screen16_3d), with two software routines for blended particles.
//
// Owned by the display. On the hardware path the renderers hand finished, projected polygons to
// the display, which turns them into transformed, lit vertices: opaque faces (building faces,
// terrain, sky, indoor faces and indoor sky faces) are drawn at once; billboards, particles and
// light polygons are filed into `sorted_polygons`, kept in ascending order of depth, and drawn far
// to near when the 3D phase ends (HiScreen16::End3D); spell trails are drawn at once additively.
// Begin3D empties the list. Picking reads the list (sorted_polygon_count, the entries' vertices
// and billboard indices).
//
// Lit faces with light maps are drawn in passes around the light maps of the face (FaceLightmaps,
// the lightmap builder's first list). Outdoor faces, the sky and outdoor billboards come with their
// light (VertexLight): the outdoor light model lies in the world, which works the colours out as it
// hands the polygons over.
//
// No allocation per polygon: one vertex array for immediate draws and the fixed list. Main
// thread only.
#pragma once
#include <cstdint>

#include "plat/d3d.h"

// ---- the sorted translucent list ----

// Kinds of entries.
constexpr int32_t SORTED_ALPHA = 0;              // alpha-blended billboard
constexpr int32_t SORTED_PARTICLE = 1;           // additive
constexpr int32_t SORTED_LIGHT_POLYGON = 2;      // additive
constexpr int32_t SORTED_ADDITIVE_BILLBOARD = 3; // additive

struct SortedPolygon {
  plat::Direct3DTexture* texture;  // null for untextured entries
  uint32_t vertex_count;           // 3 or 4
  plat::D3DTLVERTEX vertices[4];
  float depth;                     // sort key: view distance
  int32_t kind;
  int32_t billboard;               // the billboard that made it in this frame's list, else -1
};

constexpr int kSortedPolygonCapacity = 1000;
// The list takes entries while fewer than this many are in use; a further polygon is dropped
// (with a debugger warning).
constexpr int kSortedPolygonLimit = 999;
extern SortedPolygon sorted_polygons[kSortedPolygonCapacity];
extern int32_t num_sorted_polygons;
// The list's drawing switched fog off for additive entries.
extern bool fog_suspended;

// Start-up marks: every entry vertex count 4, kind 0, billboard -1; the list empty.
void reset_sorted_polygons();
// The slot for a new entry of this depth (before older entries of equal depth); the entries
// from it on move up. -1 when the list is full.
int insert_sorted_polygon(float depth);
// Far to near, with the blend of each kind (at End3D), on the display's device (the game's
// `screen` without an argument).
class HiScreen16;
void draw_sorted_polygons();
void draw_sorted_polygons(const HiScreen16& display);
int sorted_polygon_count();
int sorted_polygon_billboard(int entry);

// ---- inputs of the draws ----

// A projected vertex of the 3D core's lists: view depth (world units), screen position and
// texture coordinates (indoor faces in texels).
struct ProjectedVertex {
  float depth;
  float screen_x, screen_y;
  float u, v;
};

// The light of an outdoor vertex on the hardware path, from the world's light model: the shade
// colour (0x00RRGGBB; the top byte is not used) and the fog factor (alpha in the top byte; the
// rest is not used), which counts only while the 3D phase's fog is on.
struct VertexLight {
  uint32_t shade = 0;
  uint32_t fog = 0;
};

// A billboard as the hardware path draws it: its anchor (bottom centre of the sprite frame) on
// the screen, 16.16 scales, 16.16 view depth, light level, tint, flags and its index in the
// frame's billboard list; outdoors also its light at its depth.
struct BillboardQuad {
  int32_t screen_x = 0, screen_y = 0;
  int32_t x_scale = 0, y_scale = 0;
  int32_t depth = 0;
  int32_t light_level = 0;
  int32_t tint = 0;
  bool mirrored = false;
  int32_t index = -1;
  VertexLight outdoor_light;
};

// A particle: screen position, 16.16 screen scale and depth, billboard index.
struct ParticleQuad {
  float screen_x = 0, screen_y = 0;
  int32_t scale = 0;
  int32_t depth = 0;
  int32_t billboard = -1;
};

// A polygon of the light polygons: screen position, depth and ARGB colour per vertex.
struct SortedPolygonVertex {
  float screen_x, screen_y, depth;
  uint32_t colour;
};

struct HardwareSprite;

// The light maps of the face being drawn, as the lit-face draws see them (the lightmap builder of
// the 3D world answers for its first list).
class FaceLightmaps {
 public:
  virtual bool face_has_lightmaps() const = 0;
  // Draws them additively over the face (the builder sets and restores its own states).
  virtual void draw_face_lightmaps() = 0;

 protected:
  ~FaceLightmaps() = default;
};

// What the display draws at the end of every 3D phase (after the sorted list on the hardware path):
// the spell effects' trails, flash and full-view animation.
class ScreenEffects {
 public:
  virtual void draw_screen_effects() = 0;

 protected:
  ~ScreenEffects() = default;
};

// ---- colour helpers ----

// Per channel round(a x b / 255) for alpha, red, green and blue.
uint32_t modulate_argb(uint32_t a, uint32_t b);
// The z of a view depth: outdoors 1 - 1 / (depth x 1000 / dist_mist), indoors
// 1 - 1 / (depth x 0.061758894).
float outdoor_depth_to_z(float depth);
float indoor_depth_to_z(float depth);
