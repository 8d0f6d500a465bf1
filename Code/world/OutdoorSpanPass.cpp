// The span drawing pass of the software outdoor view: every polygon's spans through its mapper,
// then the background (sky, fog or a plain colour) over every span left unstamped.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/Party.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/TileTable.h"

namespace {

// The largest value the depth half can hold, so the background compares as farther than the
// surfaces.
constexpr uint32_t kEmptyDepth = 0xFFFF0000u;

// The polygons drawn in the last sweeping frame.
OutdoorPolygon* remembered[kMaxOutdoorPolygons];
// Lets a pass without a new sweep redraw the same polygons without going through the whole table.
int remembered_count = 0;
// The texture planes of the building faces (one per polygon record).
TexturePlane face_planes[kMaxOutdoorPolygons + 1];
// "wtrtyl" and "wtrtyla": -2 until looked up for this level.
int water_slot = -2, water_animated_slot = -2;

int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// Gives null for a slot out of range, unused or without pixels, so callers need a single test.
LODTexture* bitmap_texture(int slot) {
  if (slot < 0 || slot >= LODTextureArchive::kMaxTextures || slot >= bitmaps_archive.count()) return nullptr;
  LODTexture& t = bitmaps_archive.texture(slot);
  return t.in_use() && t.pixels ? &t : nullptr;
}

// The slot is passed by reference, so the lookup result is kept and the archive isn't asked again.
// The palette is loaded apart from the texture, and only once the texture has proved usable.
LODTexture* water_texture(int& slot, const char* name) {
  if (slot == -2) {
    slot = bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
    if (LODTexture* t = bitmap_texture(slot)) t->palette_slot = int16_t(palette_manager.load_palette(t->palette_id));
  }
  return bitmap_texture(slot);
}

// Game time counts 256 to the minute: 138240 is 540 minutes, which gives hour 9. A time of 0 or
// less counts as midnight.
int party_hour() {
  const int64_t minutes = party.game_time > 0 ? (party.game_time >> 8) : 0;
  return static_cast<int>((minutes / 60) % 24);
}

// The clamp of a terrain polygon's texture to its cell.
void clamp_to_cell(const OutdoorPolygon& p) {
  const int column = p.cell_column, row = p.cell_row_plus1 - 1;
  // Cells are 512 units wide and cell 64 starts at 0. Column 0 begins at -32768 and column 127
  // ends at 32767, which just fits a signed 16.16 value.
  const int64_t u0 = int64_t{column - 64} * 512, v0 = int64_t{row - 64} * 512;
  span_clamp.u_min = static_cast<int32_t>(u0 << 16);
  span_clamp.u_max = static_cast<int32_t>((u0 + 511) << 16);
  span_clamp.v_min = static_cast<int32_t>(v0 << 16);
  span_clamp.v_max = static_cast<int32_t>((v0 + 511) << 16);
  // The limits are set for every terrain polygon, but clamping is switched on only for transition
  // tiles.
  span_clamp.on = (outdoor_map.tile_attributes_at_cell(column, row) & TILE_TRANSITION) != 0;
}

uint16_t* frame_at(int32_t x, int32_t y) {
  const OutdoorFrameTarget& t = span_context.target;
  return t.pixels + size_t(y) * size_t(t.pitch) + size_t(x);
}
uint32_t* depth_at(int32_t x, int32_t y) { return span_context.target.depth + size_t(y) * 640 + size_t(x); }

// A count of 0 or less returns before the addresses are formed.
void fill_run(int32_t x, int32_t y, int32_t count, uint16_t colour, uint32_t depth) {
  if (count <= 0) return;
  uint16_t* px = frame_at(x, y);
  uint32_t* dz = depth_at(x, y);
  for (int32_t i = 0; i < count; ++i) px[i] = colour, dz[i] = depth;
}

// The stamp marks a span as dealt with in this frame. The background loop later skips stamped
// spans, so whatever stays unstamped is left to it.
void stamp(Span& s) { s.stamp = static_cast<int16_t>(outdoor_renderer.frame_stamp); }
bool stamped(const Span& s) { return s.stamp == outdoor_renderer.frame_stamp; }

// The spans of one terrain polygon drawn with `draw`; a refused span is filled (`fill`) or ends
// the polygon.
template <class Draw>
void each_span(OutdoorPolygon& p, bool fill_refused, bool stamp_refused, Draw draw) {
  // A refusal has three outcomes: fill and stamp, stamp without drawing, or stop. Stopping leaves
  // this span and the rest of the list unstamped, so the background covers them.
  for (Span* s = p.first_span; s; s = s->next) {
    if (draw(*s)) {
      stamp(*s);
      continue;
    }
    if (fill_refused) {
      fill_span_flat(*s, frame_at(s->start_x, s->y), depth_at(s->start_x, s->y));
      stamp(*s);
    } else if (stamp_refused) {
      stamp(*s);
    } else {
      return;
    }
  }
}

// Level water (wavy unless switched off); a refused span gets the plain colour.
int water_span(const Span& s) {
  if (outdoor_render_settings.wavy_water) return terrain_span_wavy_water(s);
  return terrain_span_level(s);
}

// Picks the mapper from the tile's shape and water flags. The clamp has to be set first, because
// the mappers copy it while setting up.
void draw_terrain_polygon(OutdoorPolygon& p) {
  clamp_to_cell(p);
  const bool level = (p.attributes & POLYGON_LEVEL) != 0;
  if (level) {
    if (p.attributes & TILE_WATER) {
      each_span(p, true, true, [](const Span& s) { return water_span(s); });
    } else if (p.attributes & TILE_WATER2) {
      // Two layers: water below, then the tile's own texture with its zero texels left open. The
      // polygon's texture is swapped for the first layer and put back before the second.
      LODTexture* own = p.texture;
      LODTexture* water = water_texture(water_slot, "wtrtyl");
      for (Span* s = p.first_span; s; s = s->next) {
        bool drawn = false;
        if (water) {
          p.texture = water;
          // The cell clamp is meant for the tile's own texture, so it is off while the water is
          // drawn.
          const bool was = span_clamp.on;
          span_clamp.on = false;
          drawn = water_span(*s) != 0;
          span_clamp.on = was;
          p.texture = own;
        }
        clamp_to_cell(p);
        // Without water the plain colour goes underneath, so the open texels of the layer above
        // don't show old pixels.
        if (!drawn) fill_span_flat(*s, frame_at(s->start_x, s->y), depth_at(s->start_x, s->y));
        terrain_span_level_transparent(*s);
        stamp(*s);
      }
    } else {
      each_span(p, false, false, [](const Span& s) { return terrain_span_level(s); });
    }
    return;
  }
  // Sloped water also goes under the tile's texture, but a refused span ends the polygon here and
  // leaves the rest to the background.
  if (p.attributes & TILE_WATER) {
    LODTexture* own = p.texture;
    LODTexture* water = water_texture(water_animated_slot, "wtrtyla");
    for (Span* s = p.first_span; s; s = s->next) {
      int drawn = 0;
      if (water) {
        p.texture = water;
        drawn = terrain_span_subdivided(*s);
        p.texture = own;
      }
      if (!drawn) return;
      terrain_span_level_transparent(*s);
      stamp(*s);
    }
    return;
  }
  each_span(p, true, false, [](const Span& s) { return terrain_span_subdivided(s); });
}

void draw_face_polygon(OutdoorPolygon& p, int index) {
  // The face's plane and offsets, scrolled from its own offsets in every frame.
  p.texture_plane = &face_planes[index];
  // Has to come before the scrolling, since it copies the facet's stored offsets over the
  // polygon's; otherwise the scroll would add up from frame to frame.
  building_texture_axes(p);
  if (p.texture) {
    // One step for 8 ticks, wrapped by the mask at the texture size. With height 128, tick 1040
    // gives 130, and 130 & 127 moves the texture by 2. When both directions are flagged, minus
    // wins.
    const int32_t t = static_cast<int32_t>(span_context.tick_count / 8);
    const int32_t h = std::max<int32_t>(p.texture->height, 1), w = std::max<int32_t>(p.texture->width, 1);
    if (p.attributes & POLYGON_SCROLL_V_MINUS)
      p.texture_offset_v -= (h - 1) & t;
    else if (p.attributes & POLYGON_SCROLL_V_PLUS)
      p.texture_offset_v += (h - 1) & t;
    if (p.attributes & POLYGON_SCROLL_U_MINUS)
      p.texture_offset_u -= (w - 1) & t;
    else if (p.attributes & POLYGON_SCROLL_U_PLUS)
      p.texture_offset_u += (w - 1) & t;
  }
  // Subdivision: finer where the texture's u axis runs along the view.
  if (std::llabs(p.texture_plane->u_axis[0]) > 52428) {
    // The limit is 0.8 in 16.16. Length and shift must stay a pair (8 = 1 << 3), because the
    // mapper divides whole pieces by shifting.
    p.subdivision_length = 8;
    p.subdivision_shift = 3;
  } else {
    p.subdivision_length = 32;
    p.subdivision_shift = 5;
  }
  int (*draw)(const Span&) = face_span_subdivided;
  // Water comes before the level flag: a level water face still goes to the wavy mapper.
  if ((p.attributes & POLYGON_FACE_LEVEL) && !(p.attributes & POLYGON_WATER)) {
    draw = face_span_level;
  } else if (p.attributes & POLYGON_WATER) {
    draw = face_span_wavy_water;
  } else if (p.clamp && p.facet) {
    // The limits are the box around the facet's texture coordinates, reading no more than 20
    // vertices.
    int32_t u0 = INT32_MAX, u1 = INT32_MIN, v0 = INT32_MAX, v1 = INT32_MIN;
    for (int k = 0; k < p.facet->vertex_count && k < 20; ++k) {
      u0 = std::min<int32_t>(u0, p.facet->texture_u[k]), u1 = std::max<int32_t>(u1, p.facet->texture_u[k]);
      v0 = std::min<int32_t>(v0, p.facet->texture_v[k]), v1 = std::max<int32_t>(v1, p.facet->texture_v[k]);
    }
    span_clamp.u_min = (u0 + p.texture_offset_u) << 16;
    // One texel less than the far edge, because the limit is inclusive: coordinates 0 to 128 allow
    // 0 to 127. The offset is included so that the limits move with a scrolling texture.
    span_clamp.u_max = ((u1 + p.texture_offset_u) << 16) - 0x10000;
    span_clamp.v_min = (v0 + p.texture_offset_v) << 16;
    span_clamp.v_max = ((v1 + p.texture_offset_v) << 16) - 0x10000;
  }
  for (Span* s = p.first_span; s; s = s->next) {
    // A refused span is filled and stamped, so the sky doesn't show through a building.
    if (!draw(*s)) fill_span_flat(*s, frame_at(s->start_x, s->y), depth_at(s->start_x, s->y));
    stamp(*s);
  }
}

// The colour of a background that cannot show the sky: the fog colour (the sky palette's fog
// row, or slot 0's).
uint16_t background_colour(const LODTexture* sky) {
  const int slot = sky ? sky->palette_slot : 0;
  return palette_manager.fog_row(slot, 31)[0];
}

}  // namespace

// Back to the not-looked-up value, so the next use of either texture loads it again.
void reset_water_texture_slots() { water_slot = water_animated_slot = -2; }

// Chooses the texture directions from the facet's normal. Without a facet it returns and leaves
// plane and offsets as they were.
void building_texture_axes(OutdoorPolygon& p) {
  const ODMFacet* f = p.facet;
  if (!f) return;
  p.texture_offset_u = f->texture_offset_u;
  p.texture_offset_v = f->texture_offset_v;
  int32_t u[3], v[3];
  if (f->normal_z == 0) {
    // A vertical wall: u runs level along the wall, at right angles to the normal, and v runs
    // straight up. The normal has no vertical part, so u already has its full length.
    u[0] = -f->normal_y, u[1] = f->normal_x, u[2] = 0;
    v[0] = 0, v[1] = 0, v[2] = 0x10000;
  } else if ((f->normal_x == 0 && f->normal_y == 0) || std::abs(f->normal_z) >= 0xE6CA) {
    // 0xE6CA is about 0.9 in 16.16. Floors and roofs this close to level are mapped from above
    // along the world axes, with v turned round.
    u[0] = 0x10000, u[1] = 0, u[2] = 0;
    v[0] = 0, v[1] = -0x10000, v[2] = 0;
  } else {
    u[0] = -f->normal_y, u[1] = f->normal_x, u[2] = 0;
    // On a tilted face the level part of the normal is shorter than 1, so u is brought to unit
    // length or the texture would stretch.
    normalize_fixed_vector(&u[0], &u[1], &u[2]);
    v[0] = 0, v[1] = 0, v[2] = 0x10000;
  }
  // The extra last record serves a polygon that comes without a plane, so two such polygons share
  // it.
  if (!p.texture_plane) p.texture_plane = &face_planes[kMaxOutdoorPolygons];
  p.texture_plane->set_outdoor(u[0], u[1], u[2], v[0], v[1], v[2]);
}

int fill_span_flat(const Span& span, uint16_t* pixels, uint32_t* depth) {
  const OutdoorPolygon* p = span.polygon;
  // The mist distance is the depth when there is no polygon, and again below when the plane gives
  // none or one that isn't positive. The minimum of 1 keeps it above zero.
  int64_t w = int64_t{std::max(outdoor_render_settings.mist_distance, 1)} << 16;
  uint16_t colour = 0;
  if (p) {
    int32_t rx, ry;
    if (!polygon_depth_at(*p, span.start_x, span.y, &w, &rx, &ry) || w <= 0)
      w = int64_t{std::max(outdoor_render_settings.mist_distance, 1)} << 16;
    const uint16_t* row = polygon_palette_row(*p, w, outdoor_render_settings.terrain_gamma, false);
    // The texture's mean colour is an index into the shaded row. A bitmap number outside 0 to 999
    // takes index 0 and doesn't read past the table.
    const int index = (p->bitmap >= 0 && p->bitmap < 1000) ? texture_mean_colours[p->bitmap] : 0;
    colour = row[index];
  }
  // Limited to 32 bits before the fraction is cleared, so a very large depth doesn't wrap round to
  // a near one.
  const uint32_t word = static_cast<uint32_t>(std::clamp<int64_t>(w, 0, 0xFFFFFFFF)) & 0xFFFF0000u;
  for (int i = 0; i < span.count; ++i) pixels[i] = colour, depth[i] = word;
  return 1;
}

// Meets the view ray with a plane 512 units away and draws the whole span at the depth of its
// first pixel. It returns 0 with nothing drawn if the texture, the focal length or the ray can't
// be used.
int draw_sky_span(const Span& span, const OutdoorPolygon& sky, int32_t horizon) {
  const CViewport& vp = viewport;
  const LODTexture* t = sky.texture;
  if (!t || !t->pixels || !sky.texture_plane) return 0;
  // The focal length in pixels from half the view's width and a half angle of 37 degrees; a width
  // of 639 gives about 424.
  const double half = (vp.clip_x2 - vp.clip_x1) * 0.5 / std::tan(0.6457717) + 0.5;
  const int32_t fs = static_cast<int32_t>(std::lrint(half));
  if (fs <= 0) return 0;
  // The slope of one pixel in 16.16, about 154 at that focal length.
  const int32_t step = 65536 / fs;
  const int32_t y = span.y, x = span.start_x;
  const int64_t dv = int64_t{horizon - y} * step, du = int64_t{vp.centre_x - x} * step;
  const int64_t nx = sky.normal[0], nz = sky.normal[2];
  // This comes to 2048. A smaller d would put the plane beyond 16384 units, which is too near the
  // horizon to map.
  const int64_t limit = std::llabs(int64_t{-512 * 65536} >> 14);
  auto usable_d = [&](int64_t d) { return d != 0 && std::llabs(d) >= limit; };
  int64_t d = nx + mul16(dv, nz);
  if (!usable_d(d)) {
    // Goes up the rows until a ray is usable. As k is lowered before the test, it ends one row
    // above the row that passed.
    int32_t k = y - 1;
    bool searched = false;
    while (k > vp.clip_y1) {
      d = nx + mul16(int64_t{horizon - k} * step, nz);
      --k;
      searched = true;
      if (usable_d(d)) break;
    }
    // Uses the row mirrored about k, so the texture runs backwards towards the horizon: from y 100
    // with k at 89, row 78 is taken.
    if (searched) d = nx + mul16(int64_t{y + horizon - 2 * k} * step, nz);
  }
  if (d == 0) return 0;  // no usable ray: refused
  // The numerator carries two factors of 65536, so the quotient stays 16.16: a d of -65536 gives a
  // depth of 512.
  const int64_t w = (int64_t{-512} * 65536 * 65536) / d;
  const uint16_t* shade = polygon_palette_row(sky, w, 0, false);
  const TexturePlane& tp = *sky.texture_plane;
  const int64_t mray = tp.u_axis[0] + mul16(tp.u_axis[1], du) + mul16(tp.u_axis[2], dv);
  const int64_t nray = tp.v_axis[0] + mul16(tp.v_axis[1], du) + mul16(tp.v_axis[2], dv);
  // 16 of the 19 bits remove the fixed-point scale and the other 3 divide by 8, so the sky moves
  // slowly under the view. The steps below need the same shift.
  int32_t u = static_cast<int32_t>(sky.texture_offset_u + ((w * mray) >> 19));
  int32_t v = static_cast<int32_t>(sky.texture_offset_v + ((w * nray) >> 19));
  const int64_t s = w / fs;
  const int32_t su = static_cast<int32_t>((outdoor_renderer.sin_yaw * s) >> 19);
  const int32_t sv = static_cast<int32_t>((outdoor_renderer.cos_yaw * s) >> 19);
  int lw = 0, lh = 0;
  while ((2 << lw) <= t->width) ++lw;
  while ((2 << lh) <= t->height) ++lh;
  // The same wrapping as in the span mappers: power-of-two masks, with v shifted straight to a row
  // offset.
  const int32_t um = (1 << lw) - 1, vm = ((1 << lh) - 1) << 16, vs = 16 - lw;
  const OutdoorFrameTarget& target = span_context.target;
  uint16_t* px = target.pixels + size_t(y) * size_t(target.pitch) + size_t(x);
  uint32_t* dz = target.depth + size_t(y) * 640 + size_t(x);
  for (int i = 0; i < span.count; ++i) {
    px[i] = shade[t->pixels[((v & vm) >> vs) + ((u >> 16) & um)]];
    // Sky pixels keep the empty depth instead of w, so they count as background.
    dz[i] = kEmptyDepth;
    u += su;
    v += sv;
  }
  return 1;
}

// Draws the polygons first, then gives the background what is still unstamped, so the sky isn't
// painted under terrain or buildings. The target goes into the shared context first because the
// mappers take their addresses from it.
void draw_outdoor_spans(const OutdoorFrameTarget& target) {
  span_context.target = target;
  if (!target.pixels || !target.depth || !span_buffers.spans) return;
  SpanBuffers& b = span_buffers;
  // A sweep since the last pass: every polygon; else the ones drawn after that sweep.
  const bool fresh = b.swept;
  // Cleared here, so a second call without a new sweep uses the remembered list.
  b.swept = false;
  const int n = fresh ? std::min(outdoor_polygon_count, kMaxOutdoorPolygons) : remembered_count;
  for (int i = 0; i < n; ++i) {
    OutdoorPolygon& p = fresh ? outdoor_polygons[i] : *remembered[i];
    if (!p.first_span || !p.texture) continue;
    // Set on a fresh pass so that the loop below can tell the drawn polygons from those without
    // spans or texture.
    p.attributes |= POLYGON_DRAWN;
    if (p.kind == OUTDOOR_POLYGON_TERRAIN)
      draw_terrain_polygon(p);
    else if (p.kind == OUTDOOR_POLYGON_FACE)
      draw_face_polygon(p, int(&p - outdoor_polygons));
  }
  if (fresh) {
    remembered_count = 0;
    for (int i = 0; i < n; ++i) {
      OutdoorPolygon& p = outdoor_polygons[i];
      if (!(p.attributes & POLYGON_DRAWN)) continue;
      // Pointers into the polygon table are kept, not copies, so they stand for these polygons
      // until the next sweep fills the table again.
      remembered[remembered_count++] = &p;
      p.attributes &= ~POLYGON_DRAWN;
    }
  }

  // The background.
  const CViewport& vp = viewport;
  set_polygon_texture_plane(sky_polygon, &terrain_texture_plane);
  LODTexture* sky = bitmap_texture(outdoor_map.sky_texture);
  LODTexture* ground = bitmap_texture(outdoor_map.ground_texture);
  const uint16_t plain = background_colour(sky);
  // A full table may have left polygons out, so the gaps get the plain colour and not sky.
  const bool full = outdoor_polygon_count >= kMaxOutdoorPolygons;
  const int hour = party_hour();
  // The fog colour replaces the sky from hour 5 up to and including hour 20; on the special map it
  // does so at any hour.
  const bool fog = ((fog_flags & 1) && hour >= 5 && hour <= 20) || map_is_out15;
  const int32_t focal = outdoor_renderer.focal_length;
  // A higher camera moves the horizon down the screen: at height 1024 and focal length 512 it lies
  // 1024 x 512 / 8704 = 60 rows below the centre.
  const int32_t horizon =
      vp.centre_y + static_cast<int32_t>(double(outdoor_camera.z) * focal / (focal + 8192.0));
  sky_polygon.kind = 0;
  sky_polygon.light_level = 0;
  sky_polygon.normal[0] = -trig_tables.sin(outdoor_camera.pitch + 16);
  sky_polygon.normal[1] = 0;
  sky_polygon.normal[2] = -trig_tables.cos(outdoor_camera.pitch + 16);
  sky_polygon.distance = int64_t{512} << 16;
  // The scroll wraps (only its position within the texture counts).
  sky_polygon.texture_offset_u = sky_polygon.texture_offset_v =
      static_cast<int32_t>(static_cast<uint32_t>(span_context.action_time) * 224u);
  sky_polygon.texture = sky;
  sky_polygon.ring_distance = outdoor_render_settings.mist_distance;
  const bool plain_only = full || !sky || !ground;
  for (int i = b.span_count - 1; i >= 0; --i) {
    Span& s = b.spans[i];
    if (stamped(s)) continue;
    // Stamped before the choice below, so a span counts as done even when the sky is off and
    // nothing is written.
    stamp(s);
    if (plain_only || fog) {
      fill_run(s.start_x, s.y, s.count, plain, kEmptyDepth);
      continue;
    }
    if (!outdoor_render_settings.sky) continue;  // "nosky": the background keeps what it held
    s.polygon = &sky_polygon;
    if (!draw_sky_span(s, sky_polygon, horizon)) fill_run(s.start_x, s.y, s.count, plain, kEmptyDepth);
  }
  // A sweep that ran out of span records left the rest of the view.
  if (b.stopped_y >= 0) {
    // The first row starts where the sweep stopped, and the rows below are filled over their full
    // width. The right clip edge is inclusive, hence the + 1 in the count.
    for (int32_t y = b.stopped_y; y <= vp.clip_y2; ++y) {
      const int32_t x = y == b.stopped_y ? std::max(b.stopped_x, vp.clip_x1) : vp.clip_x1;
      fill_run(x, y, vp.clip_x2 + 1 - x, plain, kEmptyDepth);
    }
  }
}
