// The software building pass of the outdoor view and the view test of a model.
#include "world/OutdoorBuildings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/D3DRenderer.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "plat/clock.h"
#include "world/Core3D.h"
#include "world/Light.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/PolyProjector.h"
#include "world/PolyWork.h"
#include "world/PolygonClipper.h"

namespace {

// The current facet's vertices.
RenderVertex building_vertices[ODMFacet::kMaxVertices];
// The hardware path's copies of them after the view transform, with 1/z and their texture
// coordinates in whole textures: what the lightmap and decal builders receive.
RenderVertex building_view_vertices[ODMFacet::kMaxVertices];

LODTexture* facet_texture(int slot) {
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures || slot >= bitmaps_archive.count()) return nullptr;
  LODTexture& t = bitmaps_archive.texture(slot);
  return t.in_use() && t.pixels ? &t : nullptr;
}

// A texture slot in use, with or without 8-bit pixels (on the hardware path the device's texture
// replaces them; the record keeps the size and masks).
LODTexture* device_texture_record(int slot) {
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures || slot >= bitmaps_archive.count()) return nullptr;
  LODTexture& t = bitmaps_archive.texture(slot);
  return t.in_use() ? &t : nullptr;
}

// The facet's bitmap, through the texture frame table for an animated facet.
int facet_bitmap(const ODMFacet& f) {
  if (f.attributes & FACET_ANIMATED) return texture_frame_table.texture_at(f.bitmap, static_cast<int32_t>(game_timer.total));
  return f.bitmap;
}

// The polygon classes of a facet's attributes.
uint32_t facet_classes(uint32_t a) {
  uint32_t c = 0;
  if (a & 0x10) c |= POLYGON_WATER;
  if (a & (0x4 | FACET_SCROLL_V_DOWN_ALT))
    c |= POLYGON_SCROLL_V_MINUS;
  else if (a & 0x20)
    c |= POLYGON_SCROLL_V_PLUS;
  if (a & 0x800)
    c |= POLYGON_SCROLL_U_PLUS;
  else if (a & 0x40)
    c |= POLYGON_SCROLL_U_MINUS;
  return c;
}

OutdoorPolygon& take_face_polygon() {
  OutdoorPolygon& p = outdoor_polygons[outdoor_polygon_count++];
  ++outdoor_renderer.building_polygons;
  p.first_span = p.last_span = nullptr;
  p.lit = 0;
  p.lit_leading_count = p.lit_trailing_count = 0;
  p.texture_offset_u = p.texture_offset_v = 0;
  p.mip_floor = 0;
  p.clamp = 0;
  p.normal_index = 0xFFFF;
  p.cell_column = p.cell_row_plus1 = 0;
  p.ring_distance = 0;
  return p;
}

void drop_face_polygon() {
  --outdoor_polygon_count;
  --outdoor_renderer.building_polygons;
}

// What both passes set up for one facet: the view positions of its vertices (each world position
// moved by `offset` on every axis: the software pass's +4) and its polygon in the list, with the
// light level by the one rule both paths share and the texture record `texture_of` gives.
struct FacetSetUp {
  OutdoorPolygon* polygon = nullptr;  // null: the facet is skipped (or the list is full)
  bool full = false;                  // the polygon list is full: the pass ends
  int n = 0;
  bool near = false, far = false;
  int bitmap = 0;
};

FacetSetUp set_up_facet(int model, int index, const ODMVertex* model_vertices, ODMFacet& f, int offset,
                        LODTexture* (*texture_of)(int)) {
  FacetSetUp out;
  const COutdoorRenderer& r = outdoor_renderer;
  const int n = std::clamp<int>(f.vertex_count, 0, ODMFacet::kMaxVertices);
  if (n < 3) return out;
  // 2. World positions, view positions, projection.
  int same_z = 0;
  const float view_distance = float(r.view_distance);
  for (int i = 0; i < n; ++i) {
    const ODMVertex& m = model_vertices[f.vertex_ids[i]];
    RenderVertex& v = building_vertices[i];
    v = RenderVertex{};
    v.world_x = float(m.x + offset);
    v.world_y = float(m.y + offset);
    v.world_z = float(m.z + offset);
    if (v.world_z == building_vertices[0].world_z) ++same_z;
    terrain_transform_vertex(v);
    if (v.depth < kNearPlaneDepth)
      out.near = true;
    else if (v.depth > view_distance)
      out.far = true;
    else
      terrain_project_vertex(v);
  }
  // 6. A full list ends the pass.
  if (outdoor_polygon_count >= kMaxOutdoorPolygons) {
    out.full = true;
    return out;
  }
  OutdoorPolygon& p = take_face_polygon();
  // 3-5.
  p.attributes = same_z == n ? POLYGON_FACE_LEVEL : 0;
  p.facet = &f;
  p.vertex_count = n;
  p.kind = OUTDOOR_POLYGON_FACE;
  const int32_t normal[3] = {f.normal_x, f.normal_y, f.normal_z};
  p.light_level = uint8_t(building_light_level(normal));
  out.bitmap = facet_bitmap(f);
  p.bitmap = int16_t(out.bitmap);
  p.texture = texture_of(out.bitmap);
  // 7. The plane; a face turned away or degenerate goes.
  if (!polygon_plane_from_face(building_vertices, n, p)) {
    drop_face_polygon();
    return out;
  }
  // 8-9.
  f.drawn = 1;
  p.model_index = uint8_t(model);
  p.facet_index = uint8_t(index);
  p.object_id = building_object_id(model, index);
  p.attributes |= facet_classes(f.attributes);
  out.polygon = &p;
  out.n = n;
  return out;
}

// One facet; false when the polygon list is full (the pass ends).
bool draw_facet(int model, int index, const ODMVertex* model_vertices, ODMFacet& f) {
  const FacetSetUp set_up = set_up_facet(model, index, model_vertices, f, 4, facet_texture);
  if (!set_up.polygon) return !set_up.full;
  OutdoorPolygon& p = *set_up.polygon;
  const int n = set_up.n;
  const bool near = set_up.near, far = set_up.far;
  // 11. Lights.
  RenderVertex* in = clip_vertex_buffers.input;
  for (int i = 0; i < n; ++i) {
    in[i] = building_vertices[i];
    in[i].user = 0;
  }
  if (gather_model_facet_lights(f, p.light_level) > 0) {
    p.lit = 1;
    CFacePlane plane;
    plane.set_from_model_facet(f, model_vertices);
    const float plane_normal[3] = {plane.normal_x, plane.normal_y, plane.normal_z};
    light_vertices(gathered_lights, in, n, plane_normal);
  } else {
    p.lit = 0;
  }
  // 12. Clips and the 1/z gradient.
  int m = n;
  if (near || far) {
    m = near ? clip_work_near_shade(n) : clip_work_far_shade(n);
    if (m >= 3) m = project_clipped_vertices(m);
    if (m >= 3) pick_gradient_vertices(in, m, p);
  } else {
    const uint8_t* g = f.gradient_vertices;
    if (g[0] < n && g[1] < n && g[2] < n && g[0] != g[1] && g[1] != g[2] && g[0] != g[2])
      polygon_inverse_depth_gradient(in[g[0]], in[g[1]], in[g[2]], p);
    else
      pick_gradient_vertices(in, m, p);
  }
  if (m >= 3) m = clip_work_to_view(m);
  if (m < 3) {
    drop_face_polygon();
    return true;
  }
  // 13. The edges.
  const RenderVertex* out = clip_vertex_buffers.view[3];
  int32_t xs[kClipListSize], ys[kClipListSize];
  for (int i = 0; i < m; ++i) {
    xs[i] = static_cast<int32_t>(std::lrint(out[i].screen_x));
    ys[i] = static_cast<int32_t>(std::lrint(out[i].screen_y));
  }
  p.vertex_count = m;
  if (!add_polygon_edges(out, xs, ys, p)) drop_face_polygon();
  return true;
}

// One facet on the hardware path; false when the polygon list is full (the pass ends). The device
// takes the stored positions as they are.
bool draw_facet_d3d(int model, int index, const ODMVertex* model_vertices, ODMFacet& f) {
  const FacetSetUp set_up = set_up_facet(model, index, model_vertices, f, 0, device_texture_record);
  if (!set_up.polygon) return !set_up.full;
  OutdoorPolygon& p = *set_up.polygon;
  const int n = set_up.n, bitmap = set_up.bitmap;
  const bool near = set_up.near, far = set_up.far;
  // Texture coordinates in whole textures, with the facet's scrolled offsets.
  int32_t offset_u = 0, offset_v = 0;
  float width = 1.0f, height = 1.0f;
  if (p.texture) {
    building_texture_scroll(f, p.texture->width_mask, p.texture->height_mask, plat::current_clock().tick_ms(),
                            &offset_u, &offset_v);
    width = float(std::max<int>(p.texture->width, 1));
    height = float(std::max<int>(p.texture->height, 1));
  }
  RenderVertex* in = clip_vertex_buffers.input;
  for (int i = 0; i < n; ++i) {
    RenderVertex& v = building_view_vertices[i];
    v = building_vertices[i];
    v.inverse_depth = 1.0f / (v.depth + 0.0000001f);
    v.u = float(f.texture_u[i] + offset_u) / width;
    v.v = float(f.texture_v[i] + offset_v) / height;
    v.user = 0;
    in[i] = v;
  }
  // Lights and splats reaching the facet: its lightmaps and decals, cut as the face will be.
  CLightmapBuilder* builder = lightmap_builder;
  if (builder) builder->begin_facet();
  const bool lights = gather_model_facet_lights(f, p.light_level) > 0 && builder;
  const bool splats = poly_projector.splats_near_model_facet(f) && poly_projector.near_count() > 0;
  if (lights || splats) {
    CFacePlane plane;
    plane.set_from_model_facet(f, model_vertices);
    const int clip = near  ? CPolyProjector::kClip | CPolyProjector::kClipNear
                     : far ? CPolyProjector::kClip | CPolyProjector::kClipFar
                           : 0;
    if (splats)
      poly_projector.build_for_facet(31 - p.light_level, f.attributes, plane, n, building_view_vertices, false, clip, 0);
    if (lights) builder->build_for_facet(p.object_id, plane, n, building_view_vertices, nullptr, 0, clip);
  }
  int m = n;
  if (near || far) {
    m = near ? clip_work_near_uv(n) : clip_work_far_uv(n);
    if (m >= 3) m = project_clipped_vertices(m);
  }
  if (m < 3) {
    drop_face_polygon();
    return true;
  }
  ProjectedVertex projected[kClipListSize];
  for (int i = 0; i < m; ++i) projected[i] = {in[i].depth, in[i].screen_x, in[i].screen_y, in[i].u, in[i].v};
  // A water face shows the current water frame, frame 0 when it also scrolls.
  int slot = bitmap;
  if (p.attributes & POLYGON_WATER) {
    const bool scrolls = (p.attributes & (POLYGON_SCROLL_V_MINUS | POLYGON_SCROLL_V_PLUS | POLYGON_SCROLL_U_MINUS |
                                          POLYGON_SCROLL_U_PLUS)) != 0;
    slot = screen.water_textures[scrolls ? 0 : std::clamp(screen.water_frame, 0, 6)];
  }
  plat::Direct3DTexture* texture =
      slot >= 0 && slot < LODTextureArchive::kMaxTextures ? bitmaps_archive.hw_texture(slot) : nullptr;
  VertexLight light[kClipListSize];
  for (int i = 0; i < m; ++i) light[i] = vertex_light(p.light_level, projected[i].depth, false);
  screen.DrawOutdoorModelPolygon(m, projected, light, texture, builder);
  return true;
}

// Every visible facet of every model in view, in order, through `draw` (the software or the
// hardware form); clears and sets the models' view bits and the facets' drawn bytes. Ends when
// `draw` answers false (the polygon list is full).
void draw_visible_facets(bool (*draw)(int, int, const ODMVertex*, ODMFacet&)) {
  COutdoorMap& map = outdoor_map;
  if (!map.models) return;
  for (int mi = 0; mi < map.model_count; ++mi) {
    ODMModel& model = map.models[mi];
    model.flags &= ~1u;
    const ODMModelBuffers& b = map.buffers(mi);
    for (int fi = 0; b.facets && fi < model.facet_count; ++fi) b.facets[fi].drawn = 0;
  }
  for (int mi = 0; mi < map.model_count; ++mi) {
    ODMModel& model = map.models[mi];
    int near = 0;
    if (!is_model_in_view(mi, &near)) continue;
    model.flags |= 1;
    const ODMModelBuffers& b = map.buffers(mi);
    if (!b.facets || !b.vertices) continue;
    for (int fi = 0; fi < model.facet_count; ++fi) {
      ODMFacet& f = b.facets[fi];
      if (f.attributes & FACET_INVISIBLE) continue;
      if (!draw(mi, fi, b.vertices, f)) return;
    }
  }
}

}  // namespace

void CFacePlane::set_from_model_facet(const ODMFacet& facet, const ODMVertex* vertices) {
  const int32_t stored[4] = {facet.normal_x, facet.normal_y, facet.normal_z, facet.distance};
  const int n = std::clamp<int>(facet.vertex_count, 0, ODMFacet::kMaxVertices);
  set_from_outline(
      n,
      [&](int i) {
        const ODMVertex& v = vertices[facet.vertex_ids[i]];
        return CVector3f(float(v.x), float(v.y), float(v.z));
      },
      stored);
}

bool is_model_in_view(int model, int* near) {
  if (near) *near = 0;
  if (model < 0 || model >= outdoor_map.model_count || !outdoor_map.models) return false;
  const ODMModel& m = outdoor_map.models[model];
  const int32_t h = (outdoor_renderer.field_of_view * 2048 / 360) >> 1;
  const int64_t dx = int64_t{m.centre_x} - outdoor_camera.x, dy = int64_t{m.centre_y} - outdoor_camera.y;
  const int64_t cos_yaw = trig_tables.cos(outdoor_camera.yaw), sin_yaw = trig_tables.sin(outdoor_camera.yaw);
  int64_t forward = dx * cos_yaw + dy * sin_yaw;
  if (outdoor_camera.pitch != 0) forward = (forward * trig_tables.cos(outdoor_camera.pitch)) >> 16;
  const int64_t side = dy * cos_yaw - dx * sin_yaw;
  const int32_t distance = approx_distance(int32_t(std::min<int64_t>(std::llabs(dx), INT32_MAX)),
                                           int32_t(std::min<int64_t>(std::llabs(dy), INT32_MAX)), 0);
  const int64_t radius = m.radius;
  if (near) *near = distance < radius + 256 ? 1 : 0;
  const int64_t sin_h = trig_tables.sin(h), cos_h = trig_tables.cos(h);
  int64_t v = side < 0 ? ((forward * sin_h) >> 16) + ((side * cos_h) >> 16)
                       : ((forward * sin_h) >> 16) - ((side * cos_h) >> 16);
  v >>= 16;
  if (distance > int64_t{outdoor_renderer.view_distance} + 2048) return false;
  if (std::llabs(v) <= radius + 512) return true;
  return v >= 0;
}

void building_texture_scroll(const ODMFacet& f, int32_t width_mask, int32_t height_mask, uint32_t tick_ms,
                             int32_t* u, int32_t* v) {
  const uint32_t classes = facet_classes(f.attributes);
  *u = f.texture_offset_u, *v = f.texture_offset_v;
  const int32_t t = static_cast<int32_t>(tick_ms / 16);
  const bool upright = f.normal_z == 0 || std::abs(f.normal_z) < 0xE6CA;
  const int32_t dv = t & height_mask, du = t & width_mask;
  if (classes & POLYGON_SCROLL_V_MINUS) *v += upright ? -dv : dv;
  if (classes & POLYGON_SCROLL_V_PLUS) *v += upright ? dv : -dv;
  if (classes & POLYGON_SCROLL_U_MINUS) *u -= du;
  if (classes & POLYGON_SCROLL_U_PLUS) *u += du;
}

void RenderBuildings() { draw_visible_facets(draw_facet); }

void RenderBuildingsD3D() {
  if (!screen.D3Drend) {
    CFatalException::report("D3D version of RenderBuildings called in software!", "Odbuild", __LINE__);
    return;
  }
  draw_visible_facets(draw_facet_d3d);
}

void draw_outdoor_sky() {
  const CViewport& vp = viewport;
  LODTexture* sky = device_texture_record(outdoor_map.sky_texture);
  if (!sky || !screen.D3Drend) return;
  const COutdoorRenderer& r = outdoor_renderer;
  const double focal = r.focal_length;
  // The camera-height row (as the software sky takes it) and the row of the view distance.
  const int32_t horizon = vp.centre_y + static_cast<int32_t>(double(outdoor_camera.z) * focal / (focal + 8192.0));
  const double pitch = outdoor_camera.pitch * 6.283185307179586 / 2048.0;
  const double distance = r.view_distance;
  int32_t far_row = static_cast<int32_t>(std::lrint(
      vp.centre_y - focal * (-distance * std::sin(pitch) - outdoor_camera.z) / (distance * std::cos(pitch) + 1e-7)));
  far_row = std::min(far_row, vp.clip_y2 + 1);
  if (far_row <= vp.clip_y1) return;
  // The plane 512 units above the eye, as the software sky's background spans map it (through the
  // terrain's texture plane, which begin_outdoor_polygon_list set for this camera).
  const int64_t a = -trig_tables.sin(outdoor_camera.pitch + 16), b = -trig_tables.cos(outdoor_camera.pitch + 16);
  const int32_t fs = static_cast<int32_t>(std::lrint((vp.clip_x2 - vp.clip_x1) * 0.5 / std::tan(0.6457717) + 0.5));
  if (fs <= 0) return;
  const int64_t step = 65536 / fs;
  const int64_t tw = std::max<int>(sky->width, 1), th = std::max<int>(sky->height, 1);
  // The drift wraps within the texture (only its position in the texture counts).
  const int64_t drift = int64_t{static_cast<int32_t>(static_cast<uint32_t>(action_timer.total) * 224u)};
  const int64_t drift_u = drift % (tw << 16), drift_v = drift % (th << 16);
  const TexturePlane& tp = terrain_texture_plane;
  // Counter-clockwise on the screen: top-left, far row left, far row right, top-right.
  const float left = float(vp.clip_x1), right = float(vp.clip_x2 + 1);
  const float xs[4] = {left, left, right, right};
  const int32_t rows[4] = {vp.clip_y1, far_row, far_row, vp.clip_y1};
  ProjectedVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    int32_t y = rows[i];
    int64_t ray = int64_t{horizon - y} * step;
    int64_t d = a + ((ray * b) >> 16);
    if (d > 0) d = 0;
    while (d == 0 || (std::llabs(d) < 2048 && y > vp.clip_y1)) {
      --y;
      ray += step;
      d = a + ((ray * b) >> 16);
      if (d > 0) d = 0;
      if (y < vp.clip_y1 - 4096) break;
    }
    int64_t t = d < 0 ? -((int64_t{0x2000000} << 16) / d) : int64_t{r.view_distance} << 16;
    if (t <= 0) t = int64_t{r.view_distance} << 16;
    const int64_t c = int64_t(std::lrint((vp.centre_x - xs[i]))) * step;
    const int64_t U = tp.u_axis[0] + ((ray * tp.u_axis[2]) >> 16) + ((c * tp.u_axis[1]) >> 16);
    const int64_t V = tp.v_axis[0] + ((ray * tp.v_axis[2]) >> 16) + ((c * tp.v_axis[1]) >> 16);
    const int64_t u = ((t * U) >> 19) + drift_u, v = ((t * V) >> 19) + drift_v;
    quad[i] = ProjectedVertex{float(double(t) / 65536.0), xs[i], float(rows[i]), float(double(u) / double(tw << 16)),
                              float(double(v) / double(th << 16))};
  }
  plat::Direct3DTexture* texture = bitmaps_archive.hw_texture(outdoor_map.sky_texture);
  const VertexLight light = vertex_light(31, 0.0f, true);
  screen.DrawSkyPolygon(4, quad, light, texture);
  // The band below the far row, 30 rows deep, with the same texture coordinates.
  ProjectedVertex band[4] = {quad[0], quad[1], quad[2], quad[3]};
  band[0].screen_y = band[3].screen_y = float(far_row);
  band[1].screen_y = band[2].screen_y = float(far_row + 30);
  screen.DrawSkyPolygon(4, band, light, texture);
}
