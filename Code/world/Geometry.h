// Shared geometry of the floating-point 3D pipeline: the vertex record `RenderVertex` that every
// transform, clip and projection list is made of, the vector `CVector3f` and the plane `CPlane3f`.
//
// Owned by the 3D core. Used by the 3D core (Core3D.h), the polygon clipper, the portal frustum
// builder, the indoor and outdoor drawers, lightmaps, decals, picking, particles and spell effects.
// Value types only: no state, no allocation.
#pragma once
#include <bit>
#include <cstdint>

// Three floats. World vectors are (x, y, z) with z up.
struct CVector3f {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr CVector3f() = default;
  constexpr CVector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr float dot(const CVector3f& o) const { return x * o.x + y * o.y + z * o.z; }
  // out = this x other.
  constexpr void cross(const CVector3f& o, CVector3f& out) const {
    out = CVector3f(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
  }
  constexpr CVector3f cross(const CVector3f& o) const {
    CVector3f out;
    cross(o, out);
    return out;
  }
  constexpr CVector3f operator+(const CVector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr CVector3f operator-(const CVector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr CVector3f operator*(float k) const { return {x * k, y * k, z * k}; }
  constexpr bool operator==(const CVector3f&) const = default;
};

// A plane: a point p is inside when normal . p >= distance.
struct CPlane3f {
  CVector3f normal;
  float distance = 0.0f;

  constexpr CPlane3f() = default;
  constexpr CPlane3f(const CVector3f& n, float d) : normal(n), distance(d) {}
  constexpr bool inside(const CVector3f& p) const { return normal.dot(p) >= distance; }
  constexpr bool operator==(const CPlane3f&) const = default;
};

// The vertex of the floating-point pipeline: twelve 32-bit words (48 bytes). View space is ordered
// (depth, lateral, vertical); the near plane is depth 8.0. The last word belongs to the list's
// user (a light word, a colour, or a float shade: use user_float / set_user_float for the latter).
struct RenderVertex {
  float world_x = 0.0f, world_y = 0.0f, world_z = 0.0f;
  float depth = 0.0f, lateral = 0.0f, vertical = 0.0f;
  float screen_x = 0.0f, screen_y = 0.0f;
  float inverse_depth = 0.0f;  // 1 / depth, written by the clips
  float u = 0.0f, v = 0.0f;    // texture coordinates
  uint32_t user = 0;

  constexpr float user_float() const { return std::bit_cast<float>(user); }
  constexpr void set_user_float(float f) { user = std::bit_cast<uint32_t>(f); }
  constexpr CVector3f world() const { return {world_x, world_y, world_z}; }
  constexpr void set_world(const CVector3f& p) {
    world_x = p.x;
    world_y = p.y;
    world_z = p.z;
  }
};
static_assert(sizeof(RenderVertex) == 48);

// The near plane of view space (depth units).
constexpr float kNearPlaneDepth = 8.0f;
