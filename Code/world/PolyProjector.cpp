/*
 * Turns splats into flat textured polygons on the surfaces they touch and adds them to the
 * rendered picture. A search for one surface lists the ring indices of nearby splats and stores
 * the plane distance in each splat; the build step then makes, clips and projects a decal per
 * listed splat. The near list and the distances are overwritten by the next search, so a surface
 * must be built before another is searched. Decals gather over the frame and are drawn in one
 * pass, which reads light and fade only then, through each decal's pointer to its splat.
 */
#include "world/PolyProjector.h"

#include <algorithm>
#include <cmath>

#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/Timer.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorShade.h"
#include "world/PolygonClipper.h"

SplatList pending_splats;
CPolyProjector poly_projector;
SourceList* decal_sources = nullptr;

namespace {

constexpr const char* kSource = "PolyProjector";
const CPolygonClipper clipper;

int32_t nearest(double v) { return static_cast<int32_t>(std::lrint(v)); }

// Indices past the capacity are dropped silently. One search adds a ring index at most once, so it
// stays within the 64 splats of the ring.
void add_near(int32_t* list, int32_t* count, int index) {
  if (*count < CPolyProjector::kMaxDecals) list[(*count)++] = index;
}

// Strictly inside the box grown by r on every side.
bool in_box(float x, float y, float z, float r, float min_x, float max_x, float min_y, float max_y, float min_z,
            float max_z) {
  // The box is a cheap first test: near a corner it also accepts spheres that miss the facet, and
  // the plane distance and the polygon clip sort those out later.
  return x > min_x - r && x < max_x + r && y > min_y - r && y < max_y + r && z > min_z - r && z < max_z + r;
}

// The vertex colour of a light level at a depth in the open 3D phase: indoors grey, outdoors the
// outdoor light model's.
uint32_t phase_shade(float depth, int level) {
  if (screen.outdoor_3d) return vertex_light(level, depth, false).shade;
  // Level 0 is the brightest: it gives 31 * 8 = 248 per channel, and level 31 gives 0. Depth plays
  // no part indoors.
  const uint32_t g = uint32_t((31 - std::clamp(level, 0, 31)) * 8);
  return (g << 16) | (g << 8) | g;
}

}  // namespace

void project_surface_polygon(RenderVertex* vertices, int* count, int clip_flags, RenderVertex* work,
                             int work_capacity, const char* source) {
  const CCore3D& core = indoor_core();
  core.transform_to_view(vertices, *count);
  core.project(vertices, *count, false);
  // Without kClip the vertices are final here and the count is unchanged.
  if (!(clip_flags & CPolyProjector::kClip)) return;
  if (map_kind != MAP_KIND_OUTDOOR) {
    CFatalException::report("Lightpoly builder native indoor clipping not implemented", source, __LINE__);
  } else if (clip_flags & (CPolyProjector::kClipNear | CPolyProjector::kClipFar)) {
    int clipped = 0;
    if (clip_flags & CPolyProjector::kClipNear)
      core.clip_near(vertices, *count, work, &clipped, work_capacity);
    else
      core.clip_far(vertices, *count, work, &clipped, work_capacity);
    // The work buffer can hold more vertices than a ProjectedPolygon, so the count is capped at 64
    // before the vertices are projected again.
    clipped = std::min(clipped, ProjectedPolygon::kMaxVertices);
    core.project_outdoor_vertices(clipped, vertices, work, count);
  } else {
    CFatalException::report("Undefined clip flag specified", source, __LINE__);
  }
}

// ---- splats ----

float Splat::fade_factor() const {
  if (!(flags & kFading)) return 1.0f;
  // The clock is cut to 32 bits because the fade start was stored from the same 32-bit value; both
  // sides of the subtraction must use the same width.
  const double now = static_cast<double>(static_cast<uint32_t>(game_timer.total));
  // A fade begun at tick 1000 and read at tick 1096 gives (1000 + 384 - 1096) / 384 = 0.75.
  const double f = (static_cast<double>(fade_start) + kFadeTicks - now) / kFadeTicks;
  return f < 0.0 ? 0.0f : static_cast<float>(std::min(f, 1.0));
}

void SplatList::add(float x, float y, float z, float radius, uint8_t red, uint8_t green, uint8_t blue) {
  // After the 64th splat `next` stands at 64, and the wrap happens here, on the following add.
  // From then on each new splat replaces the oldest one.
  if (next < 0 || next >= kCapacity) next = 0;
  Splat& s = splats[next];
  s.x = x, s.y = y, s.z = z;
  s.radius = radius;
  s.plane_distance = 0;
  s.red = red, s.green = green, s.blue = blue;
  // The slot may have held a fading splat, so its flag and start time are reset or the new splat
  // would inherit the fade.
  s.flags = 0;
  s.fade_start = 0;
  ++next;
  count = std::min(count + 1, kCapacity);
}

void SplatList::clear() {
  // Only the indices are reset; the old slots keep their contents, unread until add fills them
  // again.
  count = 0;
  next = 0;
}

void add_blood_splat(float x, float y, float z, float red, float green, float blue, float radius) {
  // Scales 0..1 to a byte by rounding, with values outside the range clamped: 0.5 becomes 127.5
  // and then 128.
  auto byte = [](float c) { return static_cast<uint8_t>(std::clamp<long>(std::lrint(c * 255.0f), 0, 255)); };
  pending_splats.add(x, y, z, radius, byte(red), byte(green), byte(blue));
}

// ---- the projector ----

void CPolyProjector::reset(bool keep_splats) {
  begin_frame();
  near_count_ = 0;
  if (!keep_splats) pending_splats.clear();
}

bool CPolyProjector::splats_near_indoor_facet(int facet) {
  // Cleared before the early returns, so a sky, fluid or invalid facet leaves an empty list and a
  // following build makes no decals.
  near_count_ = 0;
  if (!indoor_level.facets || facet < 0 || facet >= indoor_level.facet_count) return true;
  const BLVFacet& f = indoor_level.facets[facet];
  if (f.attributes & (FACET_SKY | FACET_FLUID)) return true;
  for (int i = 0; i < pending_splats.count; ++i) {
    Splat& s = pending_splats.splats[i];
    const float r = s.radius;
    if (!in_box(s.x, s.y, s.z, r, f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z)) continue;
    const float d = f.normal_x * s.x + f.normal_y * s.y + f.normal_z * s.z + f.distance;
    // The test is one-sided: a centre behind the plane has a negative distance and passes here.
    // build_decal compares the absolute value and rejects those deeper than the radius.
    if (d <= r) {
      s.plane_distance = d;
      add_near(near_, &near_count_, i);
    }
  }
  return true;
}

bool CPolyProjector::splats_near_model_facet(const ODMFacet& f) {
  near_count_ = 0;
  for (int i = 0; i < pending_splats.count; ++i) {
    Splat& s = pending_splats.splats[i];
    const float r = s.radius;
    if (!in_box(s.x, s.y, s.z, r, f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z)) continue;
    // Model normals and distances are 16.16 fixed point, so the centre is rounded to whole units
    // and the sum shifted back by 16. With normal_z 65536, z 100.4 and distance -90 * 65536 the
    // result is 10. The 64-bit products are needed because a coordinate times 65536 soon exceeds
    // 32 bits.
    const int64_t d = (int64_t{nearest(s.x)} * f.normal_x + int64_t{nearest(s.y)} * f.normal_y +
                       int64_t{nearest(s.z)} * f.normal_z + f.distance) >>
                      16;
    if (static_cast<float>(d) <= r) {
      s.plane_distance = static_cast<float>(d);
      add_near(near_, &near_count_, i);
    }
  }
  return true;
}

bool CPolyProjector::splats_near_terrain_strip(uint32_t tile_attributes, const float normal[3], float* constant,
                                               const RenderVertex* v, int kind, bool orientation) {
  near_count_ = 0;
  float min_x, max_x, min_y, max_y;
  // The horizontal extent is read from fixed corners instead of a scan, so the caller's vertex
  // order matters. In a quadrilateral vertex 0 holds the lowest x and highest y, vertex 1 the
  // lowest y and vertex 3 the highest x; for triangles `orientation` says which corners hold the
  // extremes.
  if (kind == 4) {
    min_x = v[0].world_x, max_x = v[3].world_x, min_y = v[1].world_y, max_y = v[0].world_y;
  } else if (kind == 3 && orientation) {
    min_x = v[0].world_x, max_x = v[2].world_x, min_y = v[1].world_y, max_y = v[2].world_y;
  } else if (kind == 3) {
    min_x = v[1].world_x, max_x = v[2].world_x, min_y = v[1].world_y, max_y = v[0].world_y;
  } else {
    CFatalException::report("Uknown strip type detected!", kSource, __LINE__);
    return true;
  }
  const int n = kind == 4 ? 4 : 3;
  const float min_z = vertices_min_z(v, n), max_z = vertices_max_z(v, n);
  const CVector3f nv(normal[0], normal[1], normal[2]);
  // Computed before the loop, so the caller gets the constant even when no splat is near. An
  // unknown strip kind returns earlier and leaves it untouched.
  plane_constant(nv, v[0].world(), constant);
  for (int i = 0; i < pending_splats.count; ++i) {
    Splat& s = pending_splats.splats[i];
    const float r = s.radius;
    if (!in_box(s.x, s.y, s.z, r, min_x, max_x, min_y, max_y, min_z, max_z)) continue;
    const float d = static_cast<float>(nearest(nv.dot(CVector3f(s.x, s.y, s.z)) + *constant));
    if (d > r) continue;
    // The fade starts at the first contact only. Without the flag test each later frame would
    // restart the clock and the splat would never vanish.
    if ((tile_attributes & (0x2 | 0x100)) && !(s.flags & Splat::kFading)) {
      s.flags |= Splat::kFading;
      s.fade_start = static_cast<uint32_t>(game_timer.total);
    }
    s.plane_distance = d;
    add_near(near_, &near_count_, i);
  }
  return true;
}

bool CPolyProjector::build_for_facet(int light_base, uint32_t attributes, const CFacePlane& plane, int count,
                                     const RenderVertex* vertices, bool clean_up, int clip_flags,
                                     int light_sector) {
  if (count <= 0 || !vertices) return false;
  const RenderVertex* surface = vertices;
  int surface_count = std::min(count, ProjectedPolygon::kMaxVertices);
  if (clean_up) {
    // The removal edits its array in place and the caller's vertices are const, so it works on a
    // copy.
    std::copy(vertices, vertices + surface_count, work_);
    const float n[3] = {plane.normal_x, plane.normal_y, plane.normal_z};
    indoor_core().remove_backfacing_vertices(n, work_, &surface_count);
    if (surface_count <= 0) return false;
    surface = work_;
  }
  const float normal[3] = {plane.normal_x, plane.normal_y, plane.normal_z};
  CVector3f u_axis, v_axis;
  // The axes depend only on the plane, so one pair serves every splat on this surface.
  facet_texture_axes(plane.kind, CVector3f(normal[0], normal[1], normal[2]), &u_axis, &v_axis);
  for (int k = 0; k < near_count_; ++k) {
    Splat& s = pending_splats.splats[near_[k]];
    // One level is taken at the splat's centre and used for the whole decal.
    const int light = point_light_level(light_base, light_sector, s.x, s.y, s.z);
    const uint32_t colour = uint32_t(s.red) << 16 | uint32_t(s.green) << 8 | s.blue;
    build_decal(s, attributes, normal, plane.constant, u_axis, v_axis, surface, surface_count, clip_flags, colour,
                light);
  }
  return true;
}

bool CPolyProjector::build_decal(Splat& s, uint32_t attributes, const float normal[3], float constant,
                                 const CVector3f& u_axis, const CVector3f& v_axis, const RenderVertex* surface,
                                 int surface_count, int clip_flags, uint32_t colour, int light) {
  const float r = s.radius, d = s.plane_distance;
  // A sphere that does not reach the plane makes no decal (the circle's radius would be imaginary);
  // one that touches it (|d| = r) makes an empty one.
  if (r == 0.0f || std::fabs(d) > r) return false;
  // The slot is claimed only at the end: a failed build leaves `next_decal` alone and the next
  // decal reuses the slot. Past 1024 decals the oldest are overwritten.
  if (next_decal < 0 || next_decal >= kMaxDecals) next_decal = 0;
  Decal& decal = decals[next_decal];
  decal.splat = &s;
  // The flag belongs to the decal, not the splat, so the same splat can still fade on its other
  // surfaces.
  decal.flags = (attributes & 0x2) ? Decal::kNeverFades : 0;
  // The radius of the circle where the sphere cuts the plane, sqrt(r * r - d * d) in factored
  // form. With r = 50 and d = 30 it is sqrt(20 * 80) = 40.
  const float rho = std::sqrt((r - d) * (2.0f * r - (r - d)));
  const CVector3f n(normal[0], normal[1], normal[2]);
  const CVector3f p(static_cast<float>(nearest(s.x)), static_cast<float>(nearest(s.y)),
                    static_cast<float>(nearest(s.z)));
  const CVector3f on_plane = p - n * d;
  // The centre is cut to whole 16-bit units, which can move it slightly off the plane; the corner
  // loop below corrects for that.
  const CVector3f c(static_cast<float>(static_cast<int16_t>(on_plane.x)),
                    static_cast<float>(static_cast<int16_t>(on_plane.y)),
                    static_cast<float>(static_cast<int16_t>(on_plane.z)));
  const CVector3f a = u_axis * rho, b = v_axis * rho;
  // The corners run around the square, as clipping and the triangle fan need. Texture u grows
  // along `v_axis` and texture v against `u_axis`, matching the table below.
  const CVector3f corners[4] = {c - b + a, c - b - a, c + b - a, c + b + a};
  static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    CVector3f q = corners[i];
    // Drops the corner back onto the plane along the normal, undoing the shift left by the rounded
    // centre.
    q = q - n * (n.dot(q) + constant);
    RenderVertex& out = decal.vertices[i];
    out = RenderVertex{};
    out.set_world(q);
    out.u = uv[i][0];
    out.v = uv[i][1];
  }
  decal.words[2] = colour;
  decal.words[3] = static_cast<uint32_t>(light);
  decal.vertex_count = 4;
  int n_count = 4;
  // Clipping uses world positions and so comes before projection. It can leave more than the four
  // starting corners, or none.
  clipper.clip_to_polygon(surface, surface_count, normal, decal.vertices, &n_count);
  if (n_count <= 0) {
    decal.vertex_count = 0;
    return false;
  }
  project_surface_polygon(decal.vertices, &n_count, clip_flags, work_, kWorkVertices, kSource);
  decal.vertex_count = n_count;
  if (n_count <= 0) return false;
  next_decal = next_decal + 1 >= kMaxDecals ? 0 : next_decal + 1;
  decal_count = std::min(decal_count + 1, kMaxDecals);
  return true;
}

void CPolyProjector::draw() {
  if (decal_count <= 0 || !screen.D3Drend || !screen.D3Drend->device) return;
  plat::Direct3DDevice* d = screen.D3Drend->device;
  const bool fog = screen.fog_on != 0;
  // Fog is off during the pass because additive blending would add the fog colour to the picture
  // as well.
  if (fog) d->SetRenderState(plat::D3DRENDERSTATE_FOGENABLE, 0);
  d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_CLAMP);
  d->SetRenderState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  // Decals are still tested against the depth buffer but leave it unchanged, so overlapping ones
  // add up instead of hiding each other.
  d->SetRenderState(plat::D3DRENDERSTATE_ZWRITEENABLE, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE);
  d->SetRenderState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  d->SetRenderState(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE);
  d->SetRenderState(plat::D3DRENDERSTATE_DITHERENABLE, 0);
  d->SetTexture(0, static_cast<plat::Direct3DTexture*>(indoor_core().hardware_texture_by_name(kTexture)));
  const float mist = indoor_core().mist_distance();
  plat::D3DTLVERTEX v[ProjectedPolygon::kMaxVertices];
  for (int i = 0; i < decal_count; ++i) {
    const Decal& decal = decals[i];
    if (decal.vertex_count < 3) continue;
    const float fade = (decal.flags & Decal::kNeverFades) || !decal.splat ? 1.0f : decal.splat->fade_factor();
    const uint32_t colour = decal.words[2];
    for (int k = 0; k < decal.vertex_count; ++k) {
      const RenderVertex& in = decal.vertices[k];
      const uint32_t shade = phase_shade(in.depth, static_cast<int>(decal.words[3]));
      uint32_t c = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        // Light, fade and splat colour multiply: shade 248, fade 0.5 and colour 200 give about 97.
        // Since the result is added to the picture, a fully faded decal is black and changes
        // nothing.
        const double channel = ((shade >> shift) & 0xFF) / 255.0 * fade * ((colour >> shift) & 0xFF);
        c |= static_cast<uint32_t>(std::clamp<long>(std::lrint(channel), 0, 255)) << shift;
      }
      // Depth grows towards 1 with distance: at the mist distance it is 1 - 0.001 - 0.0004 =
      // 0.9986. The last term pulls the decal slightly towards the viewer, and the clamp below
      // catches very near vertices, where the formula turns negative.
      float z = 1.0f - 1.0f / (in.depth * 1000.0f / mist) - 0.0004f;
      if (z < 0.0001f) z = 0.0001f;
      v[k] = plat::D3DTLVERTEX{in.screen_x, in.screen_y, z, in.depth != 0.0f ? 1.0f / in.depth : 1.0f, c, 0, in.u, in.v};
    }
    CFatalException::check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v,
                                            plat::DWORD(decal.vertex_count),
                                            plat::D3DDP_DONOTUPDATEEXTENTS | plat::D3DDP_DONOTLIGHT),
                           kSource, __LINE__, 0);
  }
  // These are fixed values, not the states found on entry, so later drawing starts from culling
  // on, depth writes on and blending off.
  d->SetRenderState(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW);
  d->SetRenderState(plat::D3DRENDERSTATE_ZWRITEENABLE, 1);
  d->SetRenderState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  d->SetRenderState(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO);
  if (fog) d->SetRenderState(plat::D3DRENDERSTATE_FOGENABLE, 1);
}

void push_decal_sources() {
  if (!decal_sources) return;
  const int count = std::clamp(decal_sources->count, 0, SourceList::kCapacity);
  // These colours are already 0..255, so they are clamped and truncated without the scaling that
  // add_blood_splat does.
  auto byte = [](float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 255.0f)); };
  for (int i = 0; i < count; ++i) {
    const SourceEntry& e = decal_sources->entries[i];
    pending_splats.add(e.x, e.y, e.z, e.radius, byte(e.red), byte(e.green), byte(e.blue));
  }
}
