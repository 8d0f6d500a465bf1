// Light gathering and the software light routines (source module `Light`): the one gathered light
// list `gathered_lights` (at most 20 lights that reach the surface being drawn, from the mobile and
// stationary light stacks), its gathering for terrain strips, the per-vertex light words of the
// software outdoor path (`light_vertices`, `light_contribution`, `clamp_vertex_lights`) and the
// spans' start and end lights (`interpolate_span_lights`).
//
// Owned by the 3D world. The terrain renderer gathers the lights of each terrain polygon and
// lights its vertices; the rasteriser clamps the light words and interpolates them along its
// spans; the span mappers read each span's lights. The lightmap builder of the hardware path
// (CLightmapBuilder) and the facet gathers join this module.
//
// Light type bits: 0x1 (hardware: drawn with its facet), 0x4 the strength follows the angle to
// the surface, 0x8 constant strength. Main thread only.
#pragma once
#include <cstdint>

struct RenderVertex;
struct ODMFacet;
struct OutdoorPolygon;

// Light type bits.
constexpr uint8_t LIGHT_TYPE_FIRST_LIST = 0x1;  // hardware: drawn with its facet (else in pass 2)
constexpr uint8_t LIGHT_TYPE_ANGLE = 0x4;       // strength follows the angle to the surface
constexpr uint8_t LIGHT_TYPE_CONSTANT = 0x8;    // constant strength

struct GatheredLight {
  int32_t radius = 0;
  int32_t inverse_radius = 0;  // 65536 / radius
  int32_t x = 0, y = 0, z = 0;
  float red = 0.0f, green = 0.0f, blue = 0.0f;  // byte / 255
  int32_t plane_distance = 0;                    // absolute, rounded
  uint8_t type = 0;
};

struct GatheredLightList {
  static constexpr int kMaxLights = 20;
  int32_t count = 0;
  GatheredLight lights[kMaxLights];
  int32_t base_light = 0;  // 16.16
};
extern GatheredLightList gathered_lights;

// The surface a terrain gather tests against: its box and its plane (world space; n . p + d = 0,
// n a unit vector, positive in front).
struct TerrainStrip {
  float min_x = 0, min_y = 0, min_z = 0, max_x = 0, max_y = 0, max_z = 0;
  float normal[3] = {0, 0, 1};
  float distance = 0;
  int32_t light_level = 0;
};

// Terrain strip kinds the gather knows.
constexpr int TERRAIN_STRIP_TRIANGLE = 3;
constexpr int TERRAIN_STRIP_QUAD = 4;

// Resets the list and gathers the mobile lights (either side of the plane) and the stationary
// lights (its front) that reach the strip: radius above 0, strictly inside the box widened by the
// radius, and no farther from the plane than the radius. Any other strip kind is reported
// ("Uknown strip type detected!") and gathers nothing. Returns the count.
int gather_terrain_strip_lights(const TerrainStrip& strip, int kind);
// Resets the list with base level light_level << 16 and gathers the mobile lights (either side)
// and the stationary lights (its front) that reach an outdoor building facet: radius above 0,
// strictly inside the facet's box widened by the radius, and a signed distance from its 16.16
// plane ((n . p + d) >> 16) at most the radius (and not negative for the front-only ones).
// Returns the count.
int gather_model_facet_lights(const ODMFacet& facet, int32_t light_level);
// The light of one gathered light at a vertex (world position), for a surface normal (3 floats):
// 0 beyond its radius, else strength x (1 - d / radius) with d the octagonal distance estimate;
// the strength is 2 |n . direction| for type bit 0x4, 1.3 for 0x8 (another type is reported,
// "Invalid light type detected!", and gives 0).
float light_contribution(const GatheredLight& light, const float* normal, const RenderVertex& vertex);
// Each vertex's light word (its last word, a float) becomes the sum of every gathered light.
void light_vertices(const GatheredLightList& list, RenderVertex* vertices, int count, const float* normal);
// Each vertex's light word limited to 0 .. 1.
void clamp_vertex_lights(RenderVertex* vertices, int count);
// The start and end light of every span of a lit polygon, from its lit edges.
void interpolate_span_lights(OutdoorPolygon& polygon);
