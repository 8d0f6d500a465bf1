/*
 * Finds the lights that reach an indoor facet and, on the Direct3D path, turns each into a
 * textured polygon added over the surface. gather_facet_lights refills the shared gathered_lights,
 * which build_for_facet then reads, so a gather must come before a build. Each light becomes a
 * square on the plane that is clipped to the facet, welded to its corners, projected, and counted
 * in one of two fixed arrays. draw and draw_pass later send those arrays to the device between
 * set_states and restore_states. Emptying an array only resets its count, and the records are
 * overwritten in place.
 */
#include "world/LightmapBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/MobileLightStack.h"
#include "world/PolygonClipper.h"
#include "world/StationaryLightStack.h"

CLightmapBuilder* lightmap_builder = nullptr;

namespace {

constexpr const char* kSource = "Light";
// The vertices arrive already projected and coloured, so Direct3D is told to skip its own lighting
// and its screen extent tracking.
constexpr plat::DWORD kFanFlags = plat::D3DDP_DONOTUPDATEEXTENTS | plat::D3DDP_DONOTLIGHT;
const CPolygonClipper clipper;

// The facet plane the builder works on and its texture axes.
CFacePlane facet_plane;
CVector3f facet_u, facet_v;

plat::Direct3DDevice* device() { return screen.D3Drend ? screen.D3Drend->device : nullptr; }

void check(plat::HRESULT result, int line) { CFatalException::check(result, kSource, line, 0); }

void render_state(plat::D3DRENDERSTATETYPE state, plat::DWORD value, int line) {
  if (plat::Direct3DDevice* d = device()) check(d->SetRenderState(state, value), line);
}

// The octagonal distance estimate of an integer offset: max + 11/32 mid + 1/4 min.
uint32_t octagonal(int32_t dx, int32_t dy, int32_t dz) {
  // Three swaps sort the offsets into descending order before the weights are applied. For (3, 4,
  // 12) the result is 12 + 4 * 11 / 32 + 3 / 4 = 12 + 1 + 0 = 13, with each division rounding
  // down.
  uint32_t a = static_cast<uint32_t>(std::abs(dx)), b = static_cast<uint32_t>(std::abs(dy)),
           c = static_cast<uint32_t>(std::abs(dz));
  if (a < b) std::swap(a, b);
  if (a < c) std::swap(a, c);
  if (b < c) std::swap(b, c);
  return a + b * 11 / 32 + c / 4;
}

float to_float_colour(uint8_t c) { return static_cast<float>(c) / 255.0f; }

uint32_t packed_colour(const GatheredLight& l) {
  // Rounding recovers the original byte from byte / 255, where truncation could land one too low.
  // The clamp keeps a channel from spilling into its neighbour when packed.
  auto byte = [](float c) { return static_cast<uint32_t>(std::clamp<long>(std::lrint(c * 255.0f), 0, 255)); };
  const uint32_t c = byte(l.red) << 16 | byte(l.green) << 8 | byte(l.blue);
  // A light with no colour at all is drawn white, because black would add nothing under additive
  // blending.
  return c == 0 ? 0xFFFFFFu : c;
}

// Welds the lightmap's vertices to the facet's: a vertex within 2 units on every axis of facet
// vertices takes the nearest of them (smallest sum of the three differences); when some but not
// all were welded, the others lying within 1 unit per axis of a facet edge move onto it.
void weld(RenderVertex* v, int count, const RenderVertex* facet, int facet_count) {
  // count must not exceed kMaxVertices, the size of is_welded. The facet's vertices are only read;
  // the lightmap's are the ones that move.
  int welded = 0;
  bool is_welded[ProjectedPolygon::kMaxVertices] = {};
  for (int i = 0; i < count; ++i) {
    // The start value lies above 6, the largest sum the per-axis test lets through, so the first
    // vertex that passes is always accepted. On a tie the earlier facet vertex stays.
    float best = 7.0f;
    int pick = -1;
    for (int k = 0; k < facet_count; ++k) {
      const float dx = std::fabs(v[i].world_x - facet[k].world_x), dy = std::fabs(v[i].world_y - facet[k].world_y),
                  dz = std::fabs(v[i].world_z - facet[k].world_z);
      if (dx > 2.0f || dy > 2.0f || dz > 2.0f) continue;
      if (dx + dy + dz < best) best = dx + dy + dz, pick = k;
    }
    if (pick < 0) continue;
    v[i].world_x = facet[pick].world_x, v[i].world_y = facet[pick].world_y, v[i].world_z = facet[pick].world_z;
    is_welded[i] = true;
    ++welded;
  }
  if (welded == 0 || welded == count) return;
  for (int i = 0; i < count; ++i) {
    if (is_welded[i]) continue;
    const CVector3f p = v[i].world();
    for (int k = 0; k < facet_count; ++k) {
      const CVector3f a = facet[k].world(), b = facet[(k + 1) % facet_count].world();
      const CVector3f e = b - a;
      const float length2 = e.dot(e);
      // A zero-length edge has no direction and would divide by zero in the next step.
      if (length2 <= 0.0f) continue;
      // Clamping t keeps the nearest point on the edge itself and not on its extension. With t =
      // 1.3 the point becomes the end vertex b.
      const float t = std::clamp((p - a).dot(e) / length2, 0.0f, 1.0f);
      const CVector3f q = a + e * t;
      if (std::fabs(q.x - p.x) <= 1.0f && std::fabs(q.y - p.y) <= 1.0f && std::fabs(q.z - p.z) <= 1.0f) {
        // The first edge within reach wins, even if a later one is closer.
        v[i].set_world(q);
        break;
      }
    }
  }
}

}  // namespace

// ---- gathering ----

uint8_t fog_time_light_type(uint8_t type) {
  if (!(type & LIGHT_TYPE_ANGLE)) return type;
  return static_cast<uint8_t>((type & ~LIGHT_TYPE_ANGLE) | LIGHT_TYPE_CONSTANT);
}

void apply_fog_time_light(GatheredLight& light) {
  // Lights without the angle bit keep both their type and their full colour.
  if (!(light.type & LIGHT_TYPE_ANGLE)) return;
  light.type = fog_time_light_type(light.type);
  light.red *= 0.33f, light.green *= 0.33f, light.blue *= 0.33f;
}

bool CLightmapBuilder::test_light_for_facet(const LightSource& l, const BLVFacet& f, bool both_sides) {
  GatheredLightList& list = gathered_lights;
  // Rejecting a zero radius here also protects the division for inverse_radius below.
  if (list.count >= GatheredLightList::kMaxLights || l.radius <= 0) return false;
  const int32_t r = l.radius;
  if (!(l.x > f.min_x - r && l.x < f.max_x + r && l.y > f.min_y - r && l.y < f.max_y + r && l.z > f.min_z - r &&
        l.z < f.max_z + r))
    return false;
  // The products need 64 bits: a 16.16 normal component of 65536 times a coordinate of 32767
  // already nearly fills 32. The shift rounds down, so a light half a unit behind the plane gets
  // -1, not 0, and still counts as behind it.
  const int64_t distance = (int64_t{f.normal_x_fixed} * l.x + int64_t{f.normal_y_fixed} * l.y +
                            int64_t{f.normal_z_fixed} * l.z + f.distance_fixed) >>
                           16;
  if (distance > r || (!both_sides && distance < 0)) return false;
  GatheredLight& g = list.lights[list.count++];
  g.radius = r;
  g.inverse_radius = 65536 / r;
  g.x = l.x, g.y = l.y, g.z = l.z;
  g.red = to_float_colour(l.red), g.green = to_float_colour(l.green), g.blue = to_float_colour(l.blue);
  // The sign is dropped here, so later steps cannot tell which side of the facet the light is on.
  g.plane_distance = static_cast<int32_t>(std::llabs(distance));
  g.type = l.type;
  return true;
}

void CLightmapBuilder::gather_facet_lights(int facet, int32_t light_offset) {
  GatheredLightList& list = gathered_lights;
  // The reset comes before the index check, so an invalid facet leaves an empty list and not the
  // lights of the previous one.
  list.count = 0;
  list.base_light = 0;
  if (!indoor_level.facets || facet < 0 || facet >= indoor_level.facet_count) return;
  const BLVFacet& f = indoor_level.facets[facet];
  const int front = f.front_sector;
  const bool front_ok = indoor_level.sectors && front >= 0 && front < indoor_level.sector_count;
  // Multiplying instead of shifting keeps a negative sum well defined. A base light of 10 with an
  // offset of 2 gives 786432, which is 12 in 16.16.
  list.base_light = ((front_ok ? indoor_level.sectors[front].base_light : 0) + light_offset) * 65536;
  // The order decides who gets a place: once 20 lights are taken every further test returns false,
  // so mobile lights win over static ones and stationary lights come last.
  for (int i = 0; i < mobile_lights.count(); ++i) {
    const MobileLight& l = mobile_lights[i];
    test_light_for_facet({l.x, l.y, l.z, l.radius, l.red, l.green, l.blue, l.type}, f, true);
  }
  if (front_ok) {
    const int16_t* ids = indoor_level.sector_lists(front).lights;
    const int count = indoor_level.sectors[front].lights.count;
    for (int i = 0; i < count && ids; ++i) {
      // Light ids that fall outside the level's light array are skipped, not reported.
      if (ids[i] < 0 || ids[i] >= indoor_level.light_count) continue;
      const BLVLight& l = indoor_level.lights[ids[i]];
      if (l.flags & LIGHT_OFF) continue;
      test_light_for_facet({l.x, l.y, l.z, l.radius, l.red, l.green, l.blue, l.type}, f, false);
    }
  }
  for (int i = 0; i < stationary_lights.count(); ++i) {
    const StationaryLight& l = stationary_lights[i];
    test_light_for_facet({l.x, l.y, l.z, l.radius, l.red, l.green, l.blue, l.type}, f, false);
  }
}

// ---- lightmaps ----

void Lightmap::set_centre(int16_t x, int16_t y, int16_t z) {
  // Each coordinate passes through uint16_t first, otherwise the sign bits of a negative x would
  // overwrite y. For x = -2 and y = 3 the word is 0x0003FFFE.
  words[0] = static_cast<uint16_t>(x) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
  words[1] = static_cast<uint16_t>(z);
}

void Lightmap::centre(int16_t* x, int16_t* y, int16_t* z) const {
  *x = static_cast<int16_t>(words[0] & 0xFFFF);
  *y = static_cast<int16_t>(words[0] >> 16);
  *z = static_cast<int16_t>(words[1] & 0xFFFF);
}

// The word holds the bit pattern of the float, so it is copied bytewise; a numeric cast would
// convert the value instead.
float Lightmap::intensity() const {
  float f;
  std::memcpy(&f, &words[3], sizeof f);
  return f;
}

void Lightmap::set_intensity(float value) { std::memcpy(&words[3], &value, sizeof value); }

CLightmapBuilder::CLightmapBuilder() = default;
CLightmapBuilder::~CLightmapBuilder() = default;

void CLightmapBuilder::begin_frame() {
  first_count = 0;
  second_count = 0;
}

bool CLightmapBuilder::build_for_facet(uint32_t /*facet_key*/, const CFacePlane& plane, int count,
                                       const RenderVertex* polygon, const CPlane3f* planes, int plane_count,
                                       int clip_flags) {
  if (count <= 0 || !polygon) return false;
  const RenderVertex* outline = polygon;
  // The outline is cut to kMaxVertices, so vertices beyond that are ignored.
  int outline_count = std::min(count, ProjectedPolygon::kMaxVertices);
  if (planes && plane_count > 0) {
    // The planes cut a copy, because the caller's polygon is const and must stay whole.
    std::copy(polygon, polygon + outline_count, scratch_);
    indoor_core().clip_to_frustum(scratch_, &outline_count, scratch_, planes, plane_count, false);
    if (outline_count <= 0) return false;
    outline = scratch_;
  }
  facet_plane = plane;
  const CVector3f n(plane.normal_x, plane.normal_y, plane.normal_z);
  if (!facet_texture_axes(plane.kind, n, &facet_u, &facet_v))
    CFatalException::report("Error: Failed to get the facet orientation", kSource, __LINE__);
  for (int i = 0; i < gathered_lights.count; ++i)
    if (!build_light_polygon(gathered_lights.lights[i], plane, outline, outline_count, clip_flags))
      CFatalException::report("Error: Failed to build light polygon", kSource, __LINE__);
  return true;
}

bool CLightmapBuilder::build_light_polygon(const GatheredLight& light, const CFacePlane& plane,
                                           const RenderVertex* polygon, int count, int clip_flags) {
  const float r = static_cast<float>(light.radius);
  if (light.radius <= 0) return true;
  const bool to_first = (light.type & LIGHT_TYPE_FIRST_LIST) != 0;
  // The count never passes capacity - 1, so this index stays inside the array. The count is raised
  // only at the very end, so a light given up on the way leaves its record to be reused by the
  // next one. True therefore does not mean that a lightmap was added.
  const int32_t counted = to_first ? first_count : second_count;
  Lightmap& map = to_first ? first[counted] : second[counted];
  map.vertex_count = 0;
  const float e = static_cast<float>(light.plane_distance);
  // A light farther than its radius from the plane lights nothing on it.
  if (e > r) return true;
  // R is the radius of the circle in which the light's sphere cuts the plane. For r = 100 and e =
  // 60 it is sqrt(40 * 160) = 80. The early return above keeps the product from going negative.
  const float R = std::sqrt((r - e) * (r + e));
  const CVector3f n(plane.normal_x, plane.normal_y, plane.normal_z);
  const CVector3f P(static_cast<float>(light.x), static_cast<float>(light.y), static_cast<float>(light.z));
  const CVector3f foot = P - n * e;
  // The foot is rounded to whole units, which is also how set_centre stores it.
  const CVector3f C(std::nearbyint(foot.x), std::nearbyint(foot.y), std::nearbyint(foot.z));
  CVector3f u_axis = facet_u, v_axis = facet_v;
  facet_texture_axes(plane.kind, n, &u_axis, &v_axis);
  const CVector3f U = u_axis * R, V = v_axis * R;
  // The corners run round the square in order, as both the clipper and the triangle fan need. The
  // texture coordinates below follow the same order and must change with it.
  const CVector3f corners[4] = {C + U - V, C - U - V, C - U + V, C + U + V};
  static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    CVector3f p = corners[i];
    // C is rounded and plane_distance is a whole number, so a corner can lie slightly off the
    // plane. This slides it back along the normal, which must have unit length.
    p = p - n * (n.dot(p) + plane.constant);
    map.vertices[i] = RenderVertex{};
    map.vertices[i].set_world(p);
    map.vertices[i].u = uv[i][0];
    map.vertices[i].v = uv[i][1];
  }
  const int32_t dx = static_cast<int32_t>(P.x - C.x), dy = static_cast<int32_t>(P.y - C.y),
                dz = static_cast<int32_t>(P.z - C.z);
  const uint32_t d = octagonal(dx, dy, dz);
  // The estimate can exceed the true length, so this may drop a light that passed the plane test.
  // An offset of (91, 32, 23) is about 99 long but is estimated at 107, beyond a radius of 100. It
  // also keeps the intensity below from going negative.
  if (static_cast<float>(d) > r) return true;
  float strength;
  // The direction runs from the light's own foot and so nearly along the normal. The strength
  // stays close to 1 and departs from it only through the rounding of C.
  if (light.type & LIGHT_TYPE_ANGLE) {
    const CVector3f to_light = P - C;
    const float length = std::sqrt(to_light.dot(to_light));
    // A light lying on the plane: no direction from its foot; it shines at full strength.
    strength = length > 0.0f ? std::fabs(n.dot(to_light) / length) : 1.0f;
  } else if (light.type & LIGHT_TYPE_CONSTANT) {
    strength = 1.0f;
  } else {
    CFatalException::report("Invalid light type!", kSource, __LINE__);
    return true;
  }
  // The light fades linearly with distance: strength 1, d = 25 and r = 100 give 0.75.
  map.set_intensity(strength * (1.0f - static_cast<float>(d) / r));
  map.set_centre(static_cast<int16_t>(C.x), static_cast<int16_t>(C.y), static_cast<int16_t>(C.z));
  map.words[2] = packed_colour(light);
  int n_count = 4;
  const float normal[3] = {n.x, n.y, n.z};
  clipper.clip_to_polygon(polygon, count, normal, map.vertices, &n_count);
  if (n_count <= 0) return true;
  // Welding works on world positions, so it has to come before the projection. It takes out the
  // small differences left by clipping, which could show as gaps along the facet's edges.
  weld(map.vertices, n_count, polygon, count);
  project_surface_polygon(map.vertices, &n_count, clip_flags, scratch_, kScratchVertices, kSource);
  map.vertex_count = n_count;
  if (n_count <= 0) return true;
  // The record after the last counted one is the spare in which further lightmaps of a full list
  // are built; they are not drawn.
  if (to_first) {
    if (first_count < kFirstCapacity - 1) ++first_count;
  } else {
    if (second_count < kSecondCapacity - 1) ++second_count;
  }
  return true;
}

void CLightmapBuilder::set_states(bool second_pass) {
  plat::Direct3DDevice* d = device();
  if (!d) return;
  // The texture coordinates reach exactly 0 and 1 at the square's borders. Clamping stops
  // filtering there from blending in texels of the opposite side.
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_CLAMP), __LINE__);
  check(d->SetTexture(0, static_cast<plat::Direct3DTexture*>(indoor_core().hardware_texture_by_name(kTexture))),
        __LINE__);
  // Fog is off while lightmaps are added, since a fogged layer would add the fog colour to the
  // surface a second time.
  if (screen.fog_on) render_state(plat::D3DRENDERSTATE_FOGENABLE, 0, __LINE__);
  render_state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1, __LINE__);
  render_state(plat::D3DRENDERSTATE_DITHERENABLE, 0, __LINE__);
  render_state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE, __LINE__);
  render_state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE, __LINE__);
  if (second_pass) {
    render_state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE, __LINE__);
    render_state(plat::D3DRENDERSTATE_ZWRITEENABLE, 0, __LINE__);
  }
}

// Writes fixed values and not the ones found on entry, so code that draws around the lightmaps
// must expect exactly these. The texture and the clamp mode stay as set_states left them.
void CLightmapBuilder::restore_states(bool second_pass) {
  if (!device()) return;
  render_state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE, __LINE__);
  render_state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO, __LINE__);
  render_state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0, __LINE__);
  render_state(plat::D3DRENDERSTATE_DITHERENABLE, 1, __LINE__);
  if (second_pass) {
    render_state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW, __LINE__);
    render_state(plat::D3DRENDERSTATE_ZWRITEENABLE, 1, __LINE__);
  }
  if (screen.fog_on) {
    render_state(plat::D3DRENDERSTATE_FOGENABLE, 1, __LINE__);
    render_state(plat::D3DRENDERSTATE_FOGCOLOR, screen.fog_colour & 0xFFFFFF, __LINE__);
    render_state(plat::D3DRENDERSTATE_FOGTABLEMODE, plat::D3DFOG_NONE, __LINE__);
  }
}

void CLightmapBuilder::draw_lightmap(const Lightmap& map, float depth_bias, float far) {
  plat::Direct3DDevice* d = device();
  if (!d) return;
  if (map.vertex_count < 3) {
    CDebugWarning::report("Invalid lightmap detected!", kSource, __LINE__);
    return;
  }
  const uint32_t colour = map.colour();
  const float intensity = map.intensity();
  uint32_t diffuse = 0;
  // Each colour byte is scaled by the intensity separately, so 200 at 0.5 becomes 100. The top
  // byte stays 0, which has no effect because the blend factors do not use alpha.
  for (int shift = 0; shift < 24; shift += 8) {
    const float c = static_cast<float>((colour >> shift) & 0xFF) * intensity;
    diffuse |= static_cast<uint32_t>(std::clamp<long>(std::lrint(c), 0, 255)) << shift;
  }
  plat::D3DTLVERTEX v[ProjectedPolygon::kMaxVertices];
  const int count = std::min(map.vertex_count, ProjectedPolygon::kMaxVertices);
  for (int i = 0; i < count; ++i) {
    const RenderVertex& in = map.vertices[i];
    // This equals 1 - far / (1000 * depth), which rises towards 1 with distance. With far = 8000,
    // a depth of 16 gives 0.5 and a depth of 8000 gives 0.999.
    float z = 1.0f - 1.0f / (in.depth * 1000.0f / far);
    // The bias pulls the polygon towards the viewer so that it passes the depth test against its
    // own surface. The floor keeps z above 0 for very near vertices.
    if (depth_bias != 0.0f) z = std::max(z - depth_bias, 0.0001f);
    v[i] = plat::D3DTLVERTEX{in.screen_x, in.screen_y, z, in.depth != 0.0f ? 1.0f / in.depth : 1.0f, diffuse, 0,
                             in.u, in.v};
  }
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v, plat::DWORD(count), kFanFlags),
        __LINE__);
}

void CLightmapBuilder::draw(const int* indices) {
  if (!device()) return;
  set_states(false);
  const float far = far_distance();
  if (indices) {
    // An index outside the counted lightmaps is skipped, while -1 ends the list, so a list without
    // it would be read past its end.
    for (int k = 0; indices[k] != -1; ++k)
      if (indices[k] >= 0 && indices[k] < first_count) draw_lightmap(first[indices[k]], 0.0f, far);
  } else {
    for (int i = 0; i < first_count; ++i) draw_lightmap(first[i], 0.0f, far);
  }
  restore_states(false);
}

void CLightmapBuilder::draw_pass(int pass) {
  if (pass != 2 || !device()) return;
  set_states(true);
  draw_second_list(0.0005f);
  restore_states(true);
}

float CLightmapBuilder::far_distance() const {
  return outdoor ? core3d_outdoor_view.view_distance : CCore3D::kIndoorFarDistance;
}

// Sets no render states itself, so a direct caller must put set_states and restore_states round it
// as draw_pass does.
void CLightmapBuilder::draw_second_list(float depth_bias) {
  const float far = far_distance();
  for (int i = 0; i < second_count; ++i) draw_lightmap(second[i], depth_bias, far);
}
