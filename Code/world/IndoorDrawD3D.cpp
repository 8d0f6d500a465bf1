/*
 * Turns one indoor facet at a time into a clipped, lit and textured polygon for the hardware
 * display. draw_facet_d3d gathers the corners, clips them, collects lights and splats, transforms
 * and projects, lets the lightmap and decal builders work on the result, picks the bitmap slot and
 * submits; sky facets branch off just before submission. The work passes through shared static
 * arrays, from `polygon` to `view` to `projected`, so one facet must be finished before the next
 * begins. Scrolling offsets must be computed before the transform, which takes them in.
 */
#include "world/IndoorDrawD3D.h"

#include <algorithm>
#include <cmath>

#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/TrigTables.h"
#include "plat/clock.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"
#include "world/PolyProjector.h"
#include "world/PolygonClipper.h"

FacetTextureOffsets facet_texture_offset;

namespace {

const CPolygonClipper clipper;

// The facet's polygon in world space and after the view transform.
RenderVertex polygon[CCore3D::kWorkListSize];
// The lightmap and decal builders and the sky drawing read these vertices too; a fluid facet
// shifts their v in place.
RenderVertex view[CCore3D::kWorkListSize];
ProjectedVertex projected[CCore3D::kWorkListSize];

uint32_t tick_count() { return plat::GetTickCount(); }

bool facet_ok(int f) { return indoor_level.facets && f >= 0 && f < indoor_level.facet_count; }

// Null when the facet's index names no extra; the callers here then work with zero offsets.
const BLVFacetExtra* extra_of(const BLVFacet& f) {
  return f.extra >= 0 && f.extra < indoor_level.facet_extra_count ? &indoor_level.facet_extras[f.extra] : nullptr;
}

// Copies depth, screen position and texture position, so it has to run after projection and after
// the fluid shift of v.
void fill_projected(int count) {
  for (int i = 0; i < count; ++i)
    projected[i] = ProjectedVertex{view[i].depth, view[i].screen_x, view[i].screen_y, view[i].u, view[i].v};
}

// The facet's float plane and polygon kind, as the lightmap and decal builders take them.
CFacePlane face_plane(const BLVFacet& f) {
  CFacePlane plane;
  const float n[3] = {f.normal_x, f.normal_y, f.normal_z};
  plane.set(n, f.distance);
  plane.kind = f.kind == POLYGON_FLOOR || f.kind == POLYGON_CEILING ? CFacePlane::kHorizontal
               : f.kind == POLYGON_WALL                            ? CFacePlane::kVertical
                                                                   : CFacePlane::kSloped;
  return plane;
}

}  // namespace

void facet_texture_offsets(int facet) {
  // Cleared first, so a facet index out of range leaves 0, 0 instead of the offsets of the facet
  // before it.
  facet_texture_offset = {};
  if (!facet_ok(facet)) return;
  const BLVFacet& f = indoor_level.facets[facet];
  if (const BLVFacetExtra* extra = extra_of(f)) facet_texture_offset = {extra->texture_u, extra->texture_v};
  const LODTexture* texture = facet_texture(facet);
  if (!texture) return;
  // One step per 8 ms; the masks below wrap it at the texture size. With a height_mask of 127,
  // tick 1600 gives t = 200 and a shift of 200 & 127 = 72 texels.
  const int32_t t = static_cast<int32_t>(tick_count() >> 3);
  if (f.attributes & FACET_SCROLL_V_DOWN)
    facet_texture_offset.v -= t & texture->height_mask;
  else if (f.attributes & FACET_SCROLL_V_UP)
    facet_texture_offset.v += t & texture->height_mask;
  if (f.attributes & FACET_SCROLL_U_DOWN)
    facet_texture_offset.u -= t & texture->width_mask;
  else if (f.attributes & FACET_SCROLL_U_UP)
    facet_texture_offset.u += t & texture->width_mask;
}

void draw_facet_d3d(int facet, const CPlane3f* planes, int plane_count, const RenderVertex* corners) {
  // 1.
  if (!facet_ok(facet)) return;
  BLVFacet& f = indoor_level.facets[facet];
  if (f.vertex_count < 3 || (f.attributes & FACET_INVISIBLE)) return;
  // 2.
  f.attributes |= FACET_DRAWN;
  const LODTexture* texture = facet_texture(facet);
  if (!texture) return;
  const CCore3D& core = indoor_core();
  if (core.is_facet_back_facing(indoor_level, facet)) return;
  // 3.
  const BLVFacetLists& lists = indoor_level.facet_lists(facet);
  if (!lists.vertex_ids) return;
  int count = std::min<int>(f.vertex_count, CCore3D::kWorkListSize);
  for (int i = 0; i < count; ++i) {
    const int id = lists.vertex_ids[i];
    if (id < 0 || id >= indoor_level.vertex_count) return;
    const BLVVertex& v = indoor_level.vertices[id];
    polygon[i] = RenderVertex{};
    polygon[i].world_x = v.x, polygon[i].world_y = v.y, polygon[i].world_z = v.z;
    polygon[i].u = lists.texture_u ? lists.texture_u[i] : 0;
    polygon[i].v = lists.texture_v ? lists.texture_v[i] : 0;
  }
  // 4.
  if (planes && corners && plane_count > 0) {
    // Portal clipping works on world positions and rewrites `polygon` and `count` in place, so the
    // frustum clip below starts from what the portal leaves visible.
    clipper.clip_to_polygon_planes(corners, plane_count, planes, polygon, &count);
    if (count <= 0) return;
  }
  if (core.clip_to_frustum(polygon, &count, polygon, core.frustum, 4, false) && count <= 0) return;
  if (count < 3) return;
  // 5.
  facet_texture_offsets(facet);
  const BLVFacetExtra* extra = extra_of(f);
  const bool sky = (f.attributes & FACET_SKY) != 0;
  // Must come before the colour and the lightmap steps, since both read `gathered_lights`.
  CLightmapBuilder::gather_facet_lights(facet, extra && !sky ? extra->light_level_offset : 0);
  poly_projector.splats_near_indoor_facet(facet);
  // 6.
  const int level = std::clamp(gathered_lights.base_light >> 16, 0, 31);
  // Level 0 gives 248 and level 31 gives 0. Level 10 gives 168, so the polygon's colour is
  // 0xA8A8A8.
  const uint32_t c = static_cast<uint32_t>(248 - 8 * level);
  const uint32_t colour = c << 16 | c << 8 | c;
  // 7.
  core.transform_with_texture_offset(polygon, count, view, facet_texture_offset.u, facet_texture_offset.v);
  core.project(view, count, false);
  CLightmapBuilder* builder = lightmap_builder;
  if (builder) builder->begin_facet();
  // 8.
  const bool lights = gathered_lights.count > 0 && builder;
  const bool splats = poly_projector.near_count() > 0;
  if (lights || splats) {
    const CFacePlane plane = face_plane(f);
    if (lights && !sky) builder->build_for_facet(static_cast<uint32_t>(facet) * 8 + 6, plane, count, view, nullptr, 0, 0);
    const int front = f.front_sector;
    const int base = indoor_level.sectors && front >= 0 && front < indoor_level.sector_count
                         ? indoor_level.sectors[front].base_light
                         : 0;
    if (splats) poly_projector.build_for_facet(base, f.attributes, plane, count, view, false, 0, front);
  }
  // 9.
  int slot = f.bitmap;
  if (f.attributes & FACET_FLUID) {
    if (slot == screen.water_texture && screen.water_texture > 0) {
      slot = screen.water_textures[std::clamp(screen.water_frame, 0, 6)];
    } else {
      // The angle runs through 2048 steps of 4 ms, a cycle of 8192 ms. The mask keeps the shift
      // inside one texture height, also when the cosine is negative.
      const int32_t sway = (trig_tables.cos(static_cast<int32_t>((tick_count() / 4 - 512) & 2047)) >> 8) &
                           texture->height_mask;
      // Added after the builders have had the vertices, so lightmaps and decals are built from the
      // unshifted v.
      for (int i = 0; i < count; ++i) view[i].v += static_cast<float>(sway);
    }
  } else if (f.attributes & FACET_ANIMATED) {
    // For an animated facet `bitmap` holds an animation id, which has to be turned into the
    // texture slot of the current time.
    slot = texture_frame_table.texture_at(slot, indoor_camera.time);
  }
  plat::Direct3DTexture* hardware = bitmaps_archive.hw_texture(slot);
  // 10.
  if (sky) {
    draw_indoor_sky_facet(count, facet, view);
    return;
  }
  fill_projected(count);
  screen.DrawIndoorPolygon(count, projected, hardware, texture->width, texture->height,
                           static_cast<uint32_t>(facet) * 8 + 6, colour, builder);
}

void draw_indoor_sky_facet(int count, int facet, const RenderVertex* vertices) {
  if (!facet_ok(facet) || count < 3) return;
  const BLVFacet& f = indoor_level.facets[facet];
  const LODTexture* texture = facet_texture(facet);
  if (!texture) return;
  int slot = f.bitmap;
  if (f.attributes & FACET_ANIMATED) slot = texture_frame_table.texture_at(slot, indoor_camera.time);
  plat::Direct3DTexture* hardware = bitmaps_archive.hw_texture(slot);
  const float t = static_cast<float>(tick_count()) / 32.0f;
  for (int i = 0; i < count; ++i) {
    // The eye position is worked into the coordinates so that the texture moves with the viewer,
    // and the factor 0.25 stretches it four times. A u of 128 with t = 64 and eye_x = 0 gives 48.
    projected[i] = ProjectedVertex{vertices[i].depth, vertices[i].screen_x, vertices[i].screen_y,
                                   (vertices[i].u + t - static_cast<float>(indoor_camera.eye_x)) * 0.25f,
                                   (vertices[i].v + t + static_cast<float>(indoor_camera.eye_y)) * 0.25f};
  }
  if (f.kind == POLYGON_FLOOR || f.kind == POLYGON_SLOPED_FLOOR) {
    screen.DrawIndoorPolygon(count, projected, hardware, texture->width, texture->height,
                             static_cast<uint32_t>(facet) * 8 + 6, 0xF8F8F8u, nullptr);
    return;
  }
  // Other sky facets: texture coordinates in whole textures, grey-lit by the sector's light.
  for (int i = 0; i < count; ++i) {
    // The lower bound of 1 keeps the division defined for a width of 0. A u of 96 on a texture 128
    // wide becomes 0.75.
    projected[i].u /= static_cast<float>(std::max<int>(texture->width, 1));
    projected[i].v /= static_cast<float>(std::max<int>(texture->height, 1));
  }
  const int front = f.front_sector;
  // Base light counts darkness, so it is turned round here: 10 becomes 21. A facet without a valid
  // front sector is drawn at 31.
  const int light = indoor_level.sectors && front >= 0 && front < indoor_level.sector_count
                        ? 31 - indoor_level.sectors[front].base_light
                        : 31;
  screen.DrawIndoorSkyPolygon(count, projected, light, 0, hardware);
}
