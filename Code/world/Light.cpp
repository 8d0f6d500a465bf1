// Light gathering for terrain strips and the software light routines.
#include "world/Light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/system/Errors.h"
#include "engine/system/FixedPoint.h"
#include "world/Geometry.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorSpans.h"
#include "world/StationaryLightStack.h"

// Shared by both gather functions, which overwrite it from the start; its contents last only until
// the next gather.
GatheredLightList gathered_lights;

namespace {

constexpr const char* kSource = "Light";

// Whether a light at (x, y, z) with radius r reaches the strip; its distance from the plane.
bool reaches(const TerrainStrip& s, float x, float y, float z, int32_t r, bool both_sides, float* plane_distance) {
  if (r <= 0) return false;
  const float rf = float(r);
  // A cheap box test comes first: with a radius of 100, a strip spanning x 0 to 512 takes lights
  // strictly between -100 and 612.
  if (!(x > s.min_x - rf && x < s.max_x + rf && y > s.min_y - rf && y < s.max_y + rf && z > s.min_z - rf &&
        z < s.max_z + rf))
    return false;
  const float d = s.normal[0] * x + s.normal[1] * y + s.normal[2] * z + s.distance;
  // With a radius of 100, a light 50 units behind the plane passes when both sides count and fails
  // otherwise. The gather functions ask for both sides for mobile lights and for the front only
  // for stationary ones.
  if (both_sides ? std::fabs(d) > rf : (d < 0.0f || d > rf)) return false;
  *plane_distance = d;
  return true;
}

template <typename L>
void take(const L& l, float plane_distance) {
  GatheredLightList& list = gathered_lights;
  // There is no bounds check here; the callers' loops stop once the list holds kMaxLights.
  GatheredLight& g = list.lights[list.count++];
  g.radius = l.radius;
  // The inverse is 16.16 fixed point, so a radius of 256 gives 256. A zero radius gives 0 instead
  // of a division by zero.
  g.inverse_radius = l.radius ? 65536 / l.radius : 0;
  g.x = l.x, g.y = l.y, g.z = l.z;
  g.red = float(l.red) / 255.0f;
  g.green = float(l.green) / 255.0f;
  g.blue = float(l.blue) / 255.0f;
  // The sign is dropped, since a mobile light may lie behind the plane: -12.6 is stored as 13.
  g.plane_distance = static_cast<int32_t>(std::lrint(std::fabs(plane_distance)));
  g.type = l.type;
}

}  // namespace

int gather_terrain_strip_lights(const TerrainStrip& strip, int kind) {
  GatheredLightList& list = gathered_lights;
  // The list is reset before the kind is checked, so an unknown kind leaves an empty list and not
  // the lights of the previous strip.
  list.count = 0;
  list.base_light = strip.light_level << 16;
  if (kind != TERRAIN_STRIP_TRIANGLE && kind != TERRAIN_STRIP_QUAD) {
    CFatalException::report("Uknown strip type detected!", kSource, __LINE__);
    return 0;
  }
  float d = 0.0f;
  // Mobile lights are taken first, so when the list fills up it is the stationary ones that are
  // left out.
  for (int i = 0; i < mobile_lights.count() && list.count < GatheredLightList::kMaxLights; ++i) {
    const MobileLight& l = mobile_lights[i];
    if (reaches(strip, l.x, l.y, l.z, l.radius, true, &d)) take(l, d);
  }
  for (int i = 0; i < stationary_lights.count() && list.count < GatheredLightList::kMaxLights; ++i) {
    const StationaryLight& l = stationary_lights[i];
    if (reaches(strip, l.x, l.y, l.z, l.radius, false, &d)) take(l, d);
  }
  return list.count;
}

// The integer counterpart of the strip version, for facets whose plane is in 16.16 fixed point. It
// fills the same shared list.
int gather_model_facet_lights(const ODMFacet& f, int32_t light_level) {
  GatheredLightList& list = gathered_lights;
  list.count = 0;
  list.base_light = light_level << 16;
  auto test = [&](int32_t x, int32_t y, int32_t z, int32_t r, bool both_sides, float* plane_distance) {
    if (r <= 0) return false;
    if (!(x > f.min_x - r && x < f.max_x + r && y > f.min_y - r && y < f.max_y + r && z > f.min_z - r &&
          z < f.max_z + r))
      return false;
    // The products need 64 bits: a normal component of 65536, which is 1.0, times 32768 already
    // exceeds a signed 32-bit value. The shift rounds down, so a light half a unit behind the
    // plane gets -1 and fails the front-only test.
    const int64_t d =
        (int64_t{f.normal_x} * x + int64_t{f.normal_y} * y + int64_t{f.normal_z} * z + f.distance) >> 16;
    if (d > r || (!both_sides && d < 0)) return false;
    *plane_distance = float(d);
    return true;
  };
  float d = 0.0f;
  for (int i = 0; i < mobile_lights.count() && list.count < GatheredLightList::kMaxLights; ++i) {
    const MobileLight& l = mobile_lights[i];
    if (test(l.x, l.y, l.z, l.radius, true, &d)) take(l, d);
  }
  for (int i = 0; i < stationary_lights.count() && list.count < GatheredLightList::kMaxLights; ++i) {
    const StationaryLight& l = stationary_lights[i];
    if (test(l.x, l.y, l.z, l.radius, false, &d)) take(l, d);
  }
  return list.count;
}

float light_contribution(const GatheredLight& light, const float* normal, const RenderVertex& vertex) {
  const int32_t vx = static_cast<int32_t>(std::lrint(vertex.world_x));
  const int32_t vy = static_cast<int32_t>(std::lrint(vertex.world_y));
  const int32_t vz = static_cast<int32_t>(std::lrint(vertex.world_z));
  const int32_t dx = light.x - vx, dy = light.y - vy, dz = light.z - vz;
  const int32_t d = approx_distance(std::abs(dx), std::abs(dy), std::abs(dz));
  // The radius test also protects the division at the end. Past this point d is at most the
  // radius, so the falloff stays between 0 and 1.
  if (light.radius <= 0 || d > light.radius) return 0.0f;
  float strength;
  // The 0x4 bit wins if both are set. Its strength depends on the angle to the normal, and the
  // absolute value makes a light behind the surface count like one in front.
  if (light.type & 0x4) {
    const float length = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy) + float(dz) * float(dz));
    // A light on the vertex itself has no direction: full strength.
    const float cosine =
        length > 0.0f ? std::fabs(normal[0] * float(dx) + normal[1] * float(dy) + normal[2] * float(dz)) / length : 1.0f;
    strength = cosine * 2.0f;
  } else if (light.type & 0x8) {
    strength = 1.3f;
  } else {
    CFatalException::report("Invalid light type detected!", kSource, __LINE__);
    return 0.0f;
  }
  // Fades linearly with distance: a 0x8 light of radius 200 at distance 50 gives 1.3 x 0.75 =
  // 0.975.
  return strength * (1.0f - float(d) / float(light.radius));
}

// Replaces each vertex's user float with the sum over the list, or 0 for an empty list. The sum
// can exceed 1; clamp_vertex_lights brings it back into range.
void light_vertices(const GatheredLightList& list, RenderVertex* vertices, int count, const float* normal) {
  for (int i = 0; i < count; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < list.count; ++k) sum += light_contribution(list.lights[k], normal, vertices[i]);
    vertices[i].set_user_float(sum);
  }
}

void clamp_vertex_lights(RenderVertex* vertices, int count) {
  for (int i = 0; i < count; ++i) {
    const float f = vertices[i].user_float();
    vertices[i].set_user_float(f > 0.0f ? std::min(f, 1.0f) : 0.0f);
  }
}

namespace {

float clamp01(float f) { return f > 0.0f ? std::min(f, 1.0f) : 0.0f; }

// The edge of the list that covers row y, its x and light there.
bool edge_at(SpanEdge* const* edges, int count, float y, float* x, float* light) {
  for (int i = 0; i < count; ++i) {
    const SpanEdge* e = edges[i];
    // The top row belongs to an edge and the bottom row does not, so where two edges meet at y 20
    // the lower one is used and the row is not matched twice.
    if (!(y >= e->y_top && y < e->y_bottom)) continue;
    const float t = (e->y_bottom > e->y_top) ? (y - e->y_top) / (e->y_bottom - e->y_top) : 0.0f;
    *x = e->x_top + t * (e->x_bottom - e->x_top);
    *light = clamp01(e->light_top + t * (e->light_bottom - e->light_top));
    return true;
  }
  return false;
}

}  // namespace

void interpolate_span_lights(OutdoorPolygon& p) {
  // last_span is still processed, but its next pointer is not followed.
  for (Span* s = p.first_span; s; s = (s == p.last_span) ? nullptr : s->next) {
    const float y = float(s->y);
    float xl = 0.0f, xr = 0.0f, l = 0.0f, r = 0.0f;
    const bool left = edge_at(p.lit_leading, p.lit_leading_count, y, &xl, &l);
    const bool right = edge_at(p.lit_trailing, p.lit_trailing_count, y, &xr, &r);
    // A row covered on one side only gets that side's light across its whole width, and a row
    // covered on neither side gets 0.
    if (!left || !right) {
      const float only = left ? l : right ? r : 0.0f;
      s->light_start = s->light_end = only;
      continue;
    }
    const float il = std::nearbyint(xl - 0.5f), ir = std::nearbyint(xr + 0.5f);
    // Light per pixel between the rounded edges. With x from 10 to 20 and light from 0.2 to 0.8
    // the step is 0.06, and a span starting at 12 with 5 pixels gets 0.32 at its start and 0.62 at
    // its end. Edges that round to the same x get a step of 0.
    const float k = ir != il ? (r - l) / (ir - il) : 0.0f;
    s->light_start = clamp01(l + (float(s->start_x) - il) * k);
    s->light_end = clamp01(r - (ir - float(s->start_x + s->count)) * k);
  }
}
