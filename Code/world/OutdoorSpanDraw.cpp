// The span texture mappers and the span drawing pass of the software outdoor view.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/Party.h"
#include "plat/clock.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/TileTable.h"

// Shared texture limits in 16.16 before the mip shift. The span pass fills them before it calls a
// mapper that clamps, and set_clamp scales them to the chosen level.
SpanClamp span_clamp;
SpanDrawContext span_context;

namespace {

// The two must agree (16 = 1 << 4), because whole pieces are divided by shifting.
constexpr int kTerrainPiece = 16, kTerrainPieceShift = 4;
// 16384 units in 16.16, used where a face's plane gives no depth at a pixel.
constexpr int64_t kFaceFarDepth = 0x40000000;

int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// Rounds down, so 100 gives 6; values of 1 or less give 0.
int log2_floor(int v) {
  int k = 0;
  while (v > 1) {
    v >>= 1;
    ++k;
  }
  return k;
}

int low_resolution() { return textures_low_resolution() ? 1 : 0; }

bool usable(const LODTexture* t) { return t && t->pixels && t->width > 0 && t->height > 0; }

// The mip level that has pixels (a missing level falls back to level 0).
int level_with_pixels(const LODTexture& t, int mip) { return t.level_pixels(mip) ? mip : 0; }

// Sizes are cut to a power of two so that a mask does the wrapping. The v mask keeps whole texels
// in the upper half, and shifting by 16 - lw turns them straight into a row offset: at width 128
// the shift is 9, and row 3 becomes (3 << 16) >> 9 = 384 = 3 x 128.
void set_texture(SpanMapState& m, const LODTexture& t, int mip) {
  const int w = std::max(1, t.width >> mip), h = std::max(1, t.height >> mip);
  const int lw = log2_floor(w), lh = log2_floor(h);
  m.u_mask = (1 << lw) - 1;
  m.v_mask = ((1 << lh) - 1) << 16;
  m.v_shift = 16 - lw;
  m.texels = t.level_pixels(mip);
}

// u and v (16.16 world or texel units) of the ray (1, rx, ry) at depth w.
int64_t plane_u(const TexturePlane& tp, int64_t w, int32_t rx, int32_t ry) {
  // The axes are combined with the ray first and scaled by the depth afterwards, so a single depth
  // serves both coordinates.
  return mul16(w, tp.u_axis[0] + mul16(tp.u_axis[1], rx) + mul16(tp.u_axis[2], ry)) - tp.origin_u;
}
int64_t plane_v(const TexturePlane& tp, int64_t w, int32_t rx, int32_t ry) {
  return mul16(w, tp.v_axis[0] + mul16(tp.v_axis[1], rx) + mul16(tp.v_axis[2], ry)) - tp.origin_v;
}

void place(SpanMapState& m, int32_t x, int32_t y) {
  const OutdoorFrameTarget& t = span_context.target;
  m.pixels = t.pixels + size_t(y) * size_t(t.pitch) + size_t(x);
  // The depth buffer has a fixed row length of 640, while the pixel rows follow the target's own
  // pitch.
  m.depth = t.depth + size_t(y) * 640 + size_t(x);
}

// One body for six loops: the flags are compile-time constants, so the tests on them cost nothing
// per pixel. An unlit span uses one shade row throughout; a lit one picks a row per pixel.
template <bool kClamp, bool kTransparent, bool kBackward>
void span_loop(SpanMapState& m, SpanLightState& l) {
  uint16_t* px = m.pixels;
  uint32_t* dz = m.depth;
  int32_t u = m.u, v = m.v;
  const int32_t du = m.du, dv = m.dv, um = m.u_mask, vm = m.v_mask, vs = m.v_shift;
  const uint8_t* tex = m.texels;
  const uint32_t word = m.depth_word;
  const int step = kBackward ? -1 : 1;
  if (!l.lit) {
    const uint16_t* shade = m.shade;
    for (int32_t n = m.count; n > 0; --n) {
      if (kClamp) {
        // Limits the running coordinate itself, so a value that has left the range restarts from
        // its edge on the next step.
        u = std::max(std::min(u, m.u_max), m.u_min);
        v = std::max(std::min(v, m.v_max), m.v_min);
      }
      const uint8_t t = tex[((v & vm) >> vs) + ((u >> 16) & um)];
      // Texel 0 is the see-through one. The depth word below is written for it as well, although
      // the pixel keeps its colour.
      if (!kTransparent || t) *px = shade[t];
      *dz = word;
      px += step;
      dz += step;
      u += du;
      v += dv;
    }
  } else {
    // A backward span starts at the right-hand light value and walks it down towards the left.
    int32_t light = kBackward ? l.end : l.position;
    const int32_t light_step = kBackward ? -l.step : l.step;
    const uint16_t* block = l.block;
    for (int32_t n = m.count; n > 0; --n) {
      if (kClamp) {
        u = std::max(std::min(u, m.u_max), m.u_min);
        v = std::max(std::min(v, m.v_max), m.v_min);
      }
      const uint8_t t = tex[((v & vm) >> vs) + ((u >> 16) & um)];
      if (!kTransparent || t) {
        // Light lowers the level, which brightens it: a base of 20 with a light of 6 uses row 14.
        // The clamp keeps the index within the 32 rows of the block.
        const int level = std::clamp(l.base - std::min(light >> 16, l.cap), 0, 31);
        *px = block[level * 256 + t];
      }
      *dz = word;
      px += step;
      dz += step;
      light += light_step;
      u += du;
      v += dv;
    }
    if (kBackward)
      l.end = light;
    else
      l.position = light;
  }
  // The positions go back into the state so that the next piece of the span can continue from
  // here.
  m.pixels = px;
  m.depth = dz;
  m.u = u;
  m.v = v;
}

// One piece of a span drawn with the loop the flags choose.
void draw_piece(SpanMapState& m, SpanLightState& l, bool clamp, bool transparent, bool backward) {
  // Backward is tested first and has no transparent form, so it wins if both are asked for; the
  // callers here don't combine them.
  if (backward)
    clamp ? span_loop_backward_clamped(m, l) : span_loop_backward(m, l);
  else if (transparent)
    clamp ? span_loop_transparent_clamped(m, l) : span_loop_transparent(m, l);
  else
    clamp ? span_loop_forward_clamped(m, l) : span_loop_forward(m, l);
}

// The shift must be the one used for the coordinates, or the limits and u, v would be on different
// scales.
void set_clamp(SpanMapState& m, int shift) {
  m.u_min = int32_t(span_clamp.u_min >> shift);
  m.u_max = int32_t(span_clamp.u_max >> shift);
  m.v_min = int32_t(span_clamp.v_min >> shift);
  m.v_max = int32_t(span_clamp.v_max >> shift);
}

// Texture coordinates of a pixel of a polygon at its depth, shifted to the level's texels.
struct Coordinates {
  int64_t depth;
  int32_t u, v;
};
// The ray and depth at one pixel become level-scaled texture coordinates. Without a depth, terrain
// reports failure, but a face carries on at the far depth, so this doesn't fail for faces.
bool coordinates_at(const OutdoorPolygon& p, int32_t x, int32_t y, int shift, bool face, Coordinates& c) {
  int32_t rx, ry;
  if (!polygon_depth_at(p, x, y, &c.depth, &rx, &ry)) {
    if (!face) return false;
    c.depth = kFaceFarDepth;
    const int32_t recip = outdoor_renderer.reciprocal_focal_length;
    // The ray is worked out from the view centre, with the reciprocal turning columns and rows
    // into 16.16 slopes.
    rx = (viewport.centre_x - x) * recip;
    ry = (viewport.centre_y - y) * recip;
  }
  int64_t u = plane_u(*p.texture_plane, c.depth, rx, ry);
  int64_t v = plane_v(*p.texture_plane, c.depth, rx, ry);
  if (face) {
    // Face offsets are whole texels of level 0, so they are added before the shift to the mip
    // level.
    u += int64_t{p.texture_offset_u} << 16;
    v += int64_t{p.texture_offset_v} << 16;
  }
  c.u = static_cast<int32_t>(u >> shift);
  c.v = static_cast<int32_t>(v >> shift);
  return true;
}

// A level plane: one depth along the span. Shared by the level, transparent and wavy set-ups.
struct LevelSetup {
  SpanMapState m;
  SpanLightState l;
  int mip = 0;
};
// Prepares a whole span from its first pixel: texture level, coordinates, steps, limits, depth
// word, target position and light. It returns false before anything is drawn, so the caller is
// free to fill the span another way.
bool level_setup(const Span& span, bool face, LevelSetup& out) {
  const OutdoorPolygon& p = *span.polygon;
  if (!usable(p.texture) || !p.texture_plane) return false;
  int64_t w;
  int32_t rx, ry;
  if (!polygon_depth_at(p, span.start_x, span.y, &w, &rx, &ry)) return false;
  int mip = span_mip_level(w, face);
  // The face's floor can only make the level coarser. It comes before the check for pixels, which
  // may still drop the result to level 0.
  if (face) mip = std::max(mip, std::clamp(p.mip_floor, 0, 3));
  mip = level_with_pixels(*p.texture, mip);
  // Terrain has 4 world units to a texel, hence the extra 2: a 512-unit cell covers 128 texels at
  // level 0 and 64 at level 1.
  const int shift = low_resolution() + mip + (face ? 0 : 2);
  Coordinates c;
  // The result needs no check, because this same pixel has just given a depth.
  coordinates_at(p, span.start_x, span.y, shift, face, c);
  // The texture distance covered by one column at this depth. At depth 1024 with a reciprocal of
  // 128 it is 2 world units, or half a texel at a shift of 2.
  const int64_t s = ((w * outdoor_renderer.reciprocal_focal_length) >> 16) >> shift;
  SpanMapState& m = out.m;
  m = SpanMapState{};
  m.u = c.u;
  m.v = c.v;
  // On a level plane the view's yaw alone divides that distance between u and v, so both steps
  // hold for the whole span.
  m.du = static_cast<int32_t>(mul16(outdoor_renderer.sin_yaw, s));
  m.dv = static_cast<int32_t>(face ? -mul16(outdoor_renderer.cos_yaw, s) : mul16(outdoor_renderer.cos_yaw, s));
  set_texture(m, *p.texture, mip);
  set_clamp(m, shift);
  // Whole depth units go in the upper half and a face's object id in the lower: depth 0x01238000
  // with id 0x45 gives 0x01230045. Terrain leaves the lower half 0.
  m.depth_word = (static_cast<uint32_t>(w) & 0xFFFF0000u) | (face ? p.object_id : 0u);
  m.count = span.count;
  place(m, span.start_x, span.y);
  const int gamma = face ? outdoor_render_settings.building_gamma : outdoor_render_settings.terrain_gamma;
  m.shade = prepare_span_light(out.l, span, w, p, gamma, 0, true);
  out.mip = mip;
  return true;
}

// Draws a level span in pieces of 16 with the wave's offsets at the start of each piece.
void draw_wavy(LevelSetup& s) {
  SpanMapState& m = s.m;
  const int32_t t = 2 * span_context.action_time;
  // Coordinates halve with each coarser level, so one shift less keeps the same wave across the
  // texture.
  const int sh = 12 - s.mip;
  int32_t left = m.count;
  int32_t u = m.u, v = m.v;
  while (left > 0) {
    const int32_t len = std::min(left, 16);
    // The wave is added to a copy. The plain u and v are kept apart and stepped below, so one
    // piece's offset doesn't build up in the next.
    m.u = u + 4 * trig_tables.cos(t + (v >> sh));
    m.v = v + 4 * trig_tables.cos((u >> sh) + t - 512);
    m.count = len;
    span_loop_forward(m, s.l);
    u += 16 * m.du;
    v += 16 * m.dv;
    left -= len;
  }
}

// A sloped plane in pieces: terrain from the left in pieces aligned to 16 columns; faces from the
// nearer end in pieces of their subdivision. `wavy` adds the wave (pieces of 16, forward).
int subdivided(const Span& span, bool face, bool wavy) {
  // Depth and coordinates are exact at the piece ends and linear in between, which limits the
  // perspective error to one piece. A return of 0 means refused; for terrain this can come after
  // some pieces have been drawn.
  const OutdoorPolygon& p = *span.polygon;
  if (!usable(p.texture) || !p.texture_plane || span.count <= 0) return 0;
  const int32_t x0 = span.start_x, x1 = span.start_x + span.count - 1, y = span.y;
  int64_t w0;
  int32_t rx, ry;
  bool backward = false;
  int64_t near_depth;
  if (face) {
    int64_t wl = kFaceFarDepth, wr = kFaceFarDepth;
    if (!polygon_depth_at(p, x0, y, &wl, &rx, &ry)) wl = kFaceFarDepth;
    if (!polygon_depth_at(p, x1, y, &wr, &rx, &ry)) wr = kFaceFarDepth;
    // The walk starts at the nearer end, and the mip level is chosen from that end too. Wavy faces
    // stay forward.
    backward = !wavy && wr < wl;
    near_depth = std::min(wl, wr);
  } else {
    if (!polygon_depth_at(p, x0, y, &w0, &rx, &ry)) return 0;
    near_depth = w0;
  }
  const int mip = level_with_pixels(*p.texture, span_mip_level(near_depth, face));
  const int shift = low_resolution() + mip + (face ? 0 : 2);
  int piece = face ? std::max<int>(p.subdivision_length, 1) : kTerrainPiece;
  int piece_shift = face ? p.subdivision_shift : kTerrainPieceShift;
  if (wavy) piece = 16, piece_shift = 4;
  // A face brings its own clamp flag, while terrain uses the switch set for its cell.
  const bool clamp = face ? p.clamp != 0 : span_clamp.on;

  SpanMapState m;
  set_texture(m, *p.texture, mip);
  set_clamp(m, shift);
  const int32_t start = backward ? x1 : x0;
  Coordinates c;
  if (!coordinates_at(p, start, y, shift, face, c)) return 0;
  SpanLightState l;
  const int gamma = face ? outdoor_render_settings.building_gamma : outdoor_render_settings.terrain_gamma;
  m.shade = prepare_span_light(l, span, c.depth, p, gamma, backward ? 1 : 0, true);
  place(m, start, y);

  int32_t lengths[kMaxSpanPieces];
  // Alignment is asked for only with terrain, which runs left to right, so the lengths don't
  // depend on the direction of a backward face.
  const int pieces = span_piece_lengths(x0, span.count, piece, !face && !wavy, lengths);
  const int32_t t = 2 * span_context.action_time;
  const int sh = 12 - mip;
  int32_t px = start;
  for (int k = 0; k < pieces; ++k) {
    const int32_t len = lengths[k];
    // One pixel past the piece, which is the first pixel of the next, so neighbouring pieces meet
    // without a jump.
    const int32_t ex = backward ? px - len : px + len;
    Coordinates e;
    if (!coordinates_at(p, ex, y, shift, face, e)) return 0;  // terrain only: the whole span is refused
    // A full piece divides by shifting. The first terrain piece may be shortened by the alignment,
    // so it is divided by its length even if that happens to be 16.
    const bool whole = len == piece && !(k == 0 && !face && !wavy);
    if (whole) {
      m.du = static_cast<int32_t>((int64_t{e.u} - c.u) >> piece_shift);
      m.dv = static_cast<int32_t>((int64_t{e.v} - c.v) >> piece_shift);
    } else {
      m.du = static_cast<int32_t>((int64_t{e.u} - c.u) / len);
      m.dv = static_cast<int32_t>((int64_t{e.v} - c.v) / len);
    }
    // Terrain stores the deeper of the two ends; a face stores the end the walk is heading for.
    const int64_t word_depth = face ? e.depth : std::max(c.depth, e.depth);
    m.depth_word = (static_cast<uint32_t>(word_depth) & 0xFFFF0000u) | (face ? p.object_id : 0u);
    m.count = len;
    // Restarts from the exact coordinates, so the rounding in du and dv doesn't add up along the
    // span.
    m.u = c.u;
    m.v = c.v;
    if (wavy) {
      m.u = c.u + 4 * trig_tables.cos(t + (c.v >> sh));
      m.v = c.v + 4 * trig_tables.cos((c.u >> sh) + t - 512);
    }
    draw_piece(m, l, clamp && !wavy, false, backward);
    // Renews the levels for the next piece from its starting depth. Passing false keeps the
    // running light position, which has to continue across pieces.
    m.shade = prepare_span_light(l, span, e.depth, p, gamma, backward ? 1 : 0, false);
    c = e;
    px = ex;
  }
  return 1;
}

}  // namespace

// Cuts a span into pieces and returns how many. With x 5, count 40 and aligned pieces of 16, the
// lengths are 11, 16 and 13. A span shorter than a piece stays whole. Alignment masks x, so it
// needs a power-of-two piece, and the caller's array must have room for the pieces of up to 640
// pixels.
int span_piece_lengths(int32_t x, int32_t count, int piece, bool aligned, int32_t* lengths) {
  int pieces = 0;
  int32_t left = std::clamp<int32_t>(count, 0, 640);
  piece = std::max(piece, 1);
  if (aligned && left >= piece) {
    const int32_t first = std::min(piece - (x & (piece - 1)), left);
    lengths[pieces++] = first;
    left -= first;
  }
  while (left > 0) {
    lengths[pieces++] = std::min<int32_t>(left, piece);
    left -= lengths[pieces - 1];
  }
  return pieces;
}

// ---- the inner loops ----

void span_loop_forward(SpanMapState& m, SpanLightState& l) { span_loop<false, false, false>(m, l); }
void span_loop_forward_clamped(SpanMapState& m, SpanLightState& l) { span_loop<true, false, false>(m, l); }
void span_loop_backward(SpanMapState& m, SpanLightState& l) { span_loop<false, false, true>(m, l); }
void span_loop_backward_clamped(SpanMapState& m, SpanLightState& l) { span_loop<true, false, true>(m, l); }
void span_loop_transparent(SpanMapState& m, SpanLightState& l) { span_loop<false, true, false>(m, l); }
void span_loop_transparent_clamped(SpanMapState& m, SpanLightState& l) { span_loop<true, true, false>(m, l); }

// ---- the set-ups ----

int span_mip_level(int64_t depth, bool building) {
  // A depth equal to a limit belongs to the coarser level: with limits 1024, 2048 and 4096, depth
  // 1500 gives level 1 and depth 2048 gives level 2.
  const int32_t* d = building ? outdoor_render_settings.building_mip : outdoor_render_settings.terrain_mip;
  int level = depth < int64_t{d[0]} << 16 ? 0 : depth < int64_t{d[1]} << 16 ? 1 : depth < int64_t{d[2]} << 16 ? 2 : 3;
  if (level == 3 && low_resolution()) level = 2;
  return level;
}

// Sets up both ways of lighting: the returned row serves unlit spans, and the block with base and
// cap serves lit ones.
const uint16_t* prepare_span_light(SpanLightState& light, const Span& span, int64_t depth, const OutdoorPolygon& p,
                                   int gamma, int direction, bool first_piece) {
  const ShadeLevels s = polygon_shade_levels(depth, p, gamma, false);
  light.base = s.near;
  light.cap = s.far;
  light.direction = direction;
  light.lit = p.lit != 0;
  light.block = polygon_shade_tables(p, s.fog, s.near, s.far);
  if (!light.lit) {
    light.position = light.end = light.step = 0;
  } else if (first_piece) {
    // Light fractions become levels of 0 to 31 in 16.16. From 0 to 0.5 the end is 15.5 rounded to
    // 16, and over 64 columns that steps a quarter level per pixel.
    light.position = static_cast<int32_t>(std::lrint(span.light_start * 31.0f)) << 16;
    light.end = static_cast<int32_t>(std::lrint(span.light_end * 31.0f)) << 16;
    light.step = span.count > 0 ? (light.end - light.position) / span.count : 0;
  }
  return palette_row_for_levels(p, s.fog, s.near, s.far);
}

int terrain_span_level(const Span& span) {
  LevelSetup s;
  if (!level_setup(span, false, s)) return 0;
  draw_piece(s.m, s.l, span_clamp.on, false, false);
  return 1;
}

int terrain_span_level_transparent(const Span& span) {
  LevelSetup s;
  if (!level_setup(span, false, s)) return 0;
  draw_piece(s.m, s.l, span_clamp.on, true, false);
  return 1;
}

int terrain_span_wavy_water(const Span& span) {
  LevelSetup s;
  if (!level_setup(span, false, s)) return 0;
  draw_wavy(s);
  return 1;
}

int terrain_span_subdivided(const Span& span) { return subdivided(span, false, false); }

int face_span_level(const Span& span) {
  LevelSetup s;
  if (!level_setup(span, true, s)) return 0;
  // The plain forward loop, so a level face wraps its texture even when its clamp flag is set.
  span_loop_forward(s.m, s.l);
  return 1;
}

int face_span_subdivided(const Span& span) { return subdivided(span, true, false); }
int face_span_wavy_water(const Span& span) { return subdivided(span, true, true); }
