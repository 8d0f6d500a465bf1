// The software building pass of the outdoor view and the view test of a model.
#include "world/OutdoorBuildings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "world/Core3D.h"
#include "world/Light.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/PolyWork.h"
#include "world/PolygonClipper.h"

namespace {

// The current facet's vertices.
RenderVertex building_vertices[ODMFacet::kMaxVertices];

LODTexture* facet_texture(int slot) {
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures || slot >= bitmaps_archive.count()) return nullptr;
  LODTexture& t = bitmaps_archive.texture(slot);
  return t.in_use() && t.pixels ? &t : nullptr;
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

// One facet; false when the polygon list is full (the pass ends).
bool draw_facet(int model, int index, const ODMVertex* model_vertices, ODMFacet& f) {
  const COutdoorRenderer& r = outdoor_renderer;
  const int n = std::clamp<int>(f.vertex_count, 0, ODMFacet::kMaxVertices);
  if (n < 3) return true;
  // 2. World positions (+4 on each axis), view positions, projection.
  bool near = false, far = false;
  int same_z = 0;
  const float view_distance = float(r.view_distance);
  for (int i = 0; i < n; ++i) {
    const ODMVertex& m = model_vertices[f.vertex_ids[i]];
    RenderVertex& v = building_vertices[i];
    v = RenderVertex{};
    v.world_x = float(m.x + 4);
    v.world_y = float(m.y + 4);
    v.world_z = float(m.z + 4);
    if (v.world_z == building_vertices[0].world_z) ++same_z;
    terrain_transform_vertex(v);
    if (v.depth < kNearPlaneDepth)
      near = true;
    else if (v.depth > view_distance)
      far = true;
    else
      terrain_project_vertex(v);
  }
  // 6. A full list ends the pass.
  if (outdoor_polygon_count >= kMaxOutdoorPolygons) return false;
  OutdoorPolygon& p = take_face_polygon();
  // 3-5.
  p.attributes = same_z == n ? POLYGON_FACE_LEVEL : 0;
  p.facet = &f;
  p.vertex_count = n;
  p.kind = OUTDOOR_POLYGON_FACE;
  const int32_t normal[3] = {f.normal_x, f.normal_y, f.normal_z};
  p.light_level = uint8_t(building_light_level(normal));
  const int bitmap = facet_bitmap(f);
  p.bitmap = int16_t(bitmap);
  p.texture = facet_texture(bitmap);
  // 7. The plane; a face turned away or degenerate goes.
  if (!polygon_plane_from_face(building_vertices, n, p)) {
    drop_face_polygon();
    return true;
  }
  // 8-9.
  f.drawn = 1;
  p.model_index = uint8_t(model);
  p.facet_index = uint8_t(index);
  p.object_id = building_object_id(model, index);
  p.attributes |= facet_classes(f.attributes);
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

void RenderBuildings() {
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
      if (!draw_facet(mi, fi, b.vertices, f)) return;
    }
  }
}
