// The sphere mesh: a translucent, flat-coloured sphere of any radius at any world point, drawn as
// triangles handed to the display's sorted translucent list (HiScreen16::AddSortedPolygon). The
// unit sphere is an octahedron whose faces are subdivided twice, each new edge midpoint pushed out
// to the sphere: 66 vertices and 128 triangles. The mesh has its own transform, clip and projection
// of a working polygon of at most 5 vertices (indoors and outdoors, both paths), so it touches no
// shared vertex list of the 3D core.
//
// Owned by the spell effects (one instance, created with the colour 0xFF3C1E and released with
// them). Main thread, inside the 3D phase; no allocation while drawing.
#pragma once
#include <cstdint>
#include <memory>

class CSphereMesh {
 public:
  struct Vertex {
    float x, y, z;
    uint32_t colour;
  };
  struct Triangle {
    int32_t a, b, c;
  };
  static constexpr int kVertexCount = 66;
  static constexpr int kTriangleCount = 128;
  static constexpr int kWorkVertices = 5;

  CSphereMesh() = default;
  ~CSphereMesh() { release(); }
  CSphereMesh(const CSphereMesh&) = delete;
  CSphereMesh& operator=(const CSphereMesh&) = delete;

  // The unit sphere with `colour` in every vertex.
  void create(uint32_t colour);
  // Frees both arrays (the counts stay).
  void release();
  // Every triangle scaled by `radius` about the centre, transformed, clipped and projected, and
  // filed into the sorted list with `colour` (alpha 0: every vertex takes it) when a vertex lies in
  // the view's clip rectangle.
  void draw(float x, float y, float z, float radius, uint32_t colour);

  // The steps of the working polygon: world to view list (always true); view to clipped list
  // against the near plane or else the far plane (true while vertices remain); clipped to screen
  // list (true when a vertex lies in the clip rectangle).
  bool transform();
  bool clip();
  void clip_near(float plane);
  void clip_far(float plane);
  bool project();

  int32_t vertex_count = 0;
  std::unique_ptr<Vertex[]> vertices;
  int32_t triangle_count = 0;
  std::unique_ptr<Triangle[]> triangles;
  int32_t working_count = 0;
  Vertex world[kWorkVertices] = {};
  Vertex view[kWorkVertices] = {};     // depth, lateral, vertical, colour
  Vertex clipped[kWorkVertices] = {};
  Vertex screen_list[kWorkVertices] = {};  // screen x, screen y, depth, colour
  // Triangles filed into the sorted list by the last draw.
  int32_t submitted = 0;

 private:
  void clip_plane(float plane, bool keep_farther);
};
