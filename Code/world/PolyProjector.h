// Decals and blood splats: the splat ring `pending_splats` (the last 64 splats of the level, each a
// sphere with a colour), `add_blood_splat`, and the decal projector `poly_projector`, which lays a
// textured square ("hwsplat04") on every drawn surface that a splat's sphere meets, cut to the
// surface polygon, and draws the frame's decals additively after the scene (hardware path). Also
// the base of decals and lightmaps, `ProjectedPolygon`.
//
// Owned by the 3D world. The damage code queues splats through add_blood_splat; the game object
// pushes its decal sources into the ring (CGame::push_decal_sources) and empties the decals at the
// start of every frame (CPolyProjector::begin_frame); the hardware surface drawers call the
// near-surface search of their surface and then build_for_facet; the frame composition calls
// draw after the scene; the level load calls reset. Everything is preallocated (about 3 MB of
// decals for the life of the program). Main thread only.
#pragma once
#include <cstdint>

#include "world/Geometry.h"

class CFacePlane;
struct ODMFacet;

// A polygon laid on a surface: its vertex count (-1 until first built), its vertices (world, view
// and screen positions, 1/z, texture u, v) and four words its kind gives a meaning to.
class ProjectedPolygon {
 public:
  static constexpr int kMaxVertices = 64;
  virtual ~ProjectedPolygon() = default;

  int32_t vertex_count = -1;
  RenderVertex vertices[kMaxVertices];
  uint32_t words[4] = {};
};

// A splat: a sphere in the world with a colour. `plane_distance` is written by the near-surface
// searches for the surface being processed.
class Splat {
 public:
  static constexpr uint32_t kFading = 0x1;
  // A fading splat vanishes this many game-timer ticks after its fade started.
  static constexpr int kFadeTicks = 384;

  virtual ~Splat() = default;
  // 1.0 unless fading; else (fade start + 384 - now) / 384 with the game timer's total, 0 below 0.
  float fade_factor() const;

  float x = 0, y = 0, z = 0;
  float radius = 0;
  float plane_distance = 0;
  uint8_t red = 0, green = 0, blue = 0;
  uint32_t flags = 0;
  uint64_t fade_start = 0;
};

class SplatList {
 public:
  static constexpr int kCapacity = 64;
  virtual ~SplatList() = default;

  // Writes the splat at the next index (wrapping after 64), unfaded; the count grows to 64 at most.
  void add(float x, float y, float z, float radius, uint8_t red, uint8_t green, uint8_t blue);
  void clear();

  Splat splats[kCapacity];
  int32_t count = 0;
  int32_t next = 0;
};
extern SplatList pending_splats;

// A splat at (x, y, z) with colour components 0..1 and a radius.
void add_blood_splat(float x, float y, float z, float red, float green, float blue, float radius);

// A decal: words[2] is its colour (0x00RRGGBB), words[3] its light level.
class Decal : public ProjectedPolygon {
 public:
  static constexpr uint32_t kNeverFades = 0x1;
  Splat* splat = nullptr;
  uint32_t flags = 0;
};

class CPolyProjector {
 public:
  static constexpr int kMaxDecals = 1024;
  static constexpr int kWorkVertices = 256;
  static constexpr const char* kTexture = "hwsplat04";
  // Clip flags of build_for_facet (outdoor surfaces only).
  static constexpr int kClip = 0x1, kClipNear = 0x2, kClipFar = 0x4;

  virtual ~CPolyProjector() = default;

  // Empties the decals; unless `keep_splats`, also the splat ring (level load).
  void reset(bool keep_splats);
  // The start of a frame: no decals yet.
  void begin_frame() { decal_count = next_decal = 0; }

  // Fill the near list with the splats whose sphere meets the surface; each such splat's plane
  // distance is the surface's. Always true.
  bool splats_near_indoor_facet(int facet);
  bool splats_near_model_facet(const ODMFacet& facet);
  // A terrain strip of `kind` 3 (triangle) or 4 (quadrilateral) with its four (three) vertices;
  // `tile_attributes` bit 2 or 0x100 (water and the like) starts a splat's fade; *plane_constant
  // gets the strip plane's constant.
  bool splats_near_terrain_strip(uint32_t tile_attributes, const float normal[3], float* plane_constant,
                                 const RenderVertex* vertices, int kind, bool orientation);
  // Decals of the near list on one surface: the polygon (count vertices with world positions,
  // projected), its plane, its attribute word (bit 2: its decals never fade), the light base and
  // sector for the decals' light level. With `clean_up`, vertices that turn the wrong way on the
  // screen are dropped first. False when the polygon has no vertices or clean-up left none.
  bool build_for_facet(int light_base, uint32_t attributes, const CFacePlane& plane, int count,
                       const RenderVertex* vertices, bool clean_up, int clip_flags, int light_sector);
  // Every decal of the frame, additively with "hwsplat04" (hardware path only).
  void draw();

  int32_t near_count() const { return near_count_; }
  const int32_t* near_list() const { return near_; }

  Decal decals[kMaxDecals];
  int32_t decal_count = 0;
  int32_t next_decal = 0;

 private:
  // One decal of splat `s` on the surface; false when it left no vertex.
  bool build_decal(Splat& s, uint32_t attributes, const float normal[3], float constant, const CVector3f& u_axis,
                   const CVector3f& v_axis, const RenderVertex* surface, int surface_count, int clip_flags,
                   uint32_t colour, int light);

  RenderVertex work_[kWorkVertices];
  int32_t near_[kMaxDecals] = {};
  int32_t near_count_ = 0;
};
extern CPolyProjector poly_projector;

// An entry of the game object's light-source and decal-source lists.
// Moves a polygon lying on a surface into view space and onto the screen; when the clip flags ask
// (outdoors only), clips it at the near or far plane through the work buffer. `count` becomes the
// vertices left; `source` names the caller in error reports. Shared by decals and lightmaps.
void project_surface_polygon(RenderVertex* vertices, int* count, int clip_flags, RenderVertex* work,
                             int work_capacity, const char* source);

struct SourceEntry {
  float x, y, z;
  float red, green, blue;  // 0..255
  float radius;
};
struct SourceList {
  static constexpr int kCapacity = 64;
  SourceEntry entries[kCapacity] = {};
  int32_t count = 0;
};
// The game object's decal sources while it exists (null otherwise).
extern SourceList* decal_sources;
// Every decal source into the splat ring: position, radius and the colour as three bytes (the
// indoor scene preparation does it every frame).
void push_decal_sources();
