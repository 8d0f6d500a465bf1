/*
 * Draws indoor facets in software, with perspective texturing, lighting and depth, into the
 * camera's frame buffer. draw_facet_software picks the ordinary, fluid or sky path; the first two
 * share begin_facet, which sets up facet_setup and cuts the facet's rows to the current portal
 * node, and fill_rows, which samples each row at intervals and interpolates between the samples.
 * The sky path computes its own plane row by row. The work state is global and holds one facet at
 * a time, so set-up, shade rows and filling must follow each other without another facet in
 * between.
 */
#include "world/IndoorDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "plat/clock.h"
#include "world/Core3D.h"
#include "world/FacetHighlight.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"

FacetSetup facet_setup;
bool facet_half_size_textures = false;

namespace {

// World positions of the gathered lights, converted to texture positions per fill path.
int32_t light_world[FacetSetup::kMaxLights][3];
// The current facet's rows after cutting by the portal node; written by begin_facet or the sky
// drawer and read by the fill that follows.
PortalSpanRows facet_spans;
// One palette row per light level 0 to 31, so shading a pixel is a single table lookup.
const uint16_t* shade_rows[32];

uint32_t tick_count() { return plat::GetTickCount(); }

bool facet_ok(int f) { return indoor_level.facets && f >= 0 && f < indoor_level.facet_count; }

int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// A world direction (16.16) in view space (depth, lateral, vertical), as the 3D core turns points.
void to_view(int64_t wx, int64_t wy, int64_t wz, int64_t out[3]) {
  const IndoorEye& e = core3d_indoor_eye;
  int64_t f, l;
  // setup negates the yaw on the software path, which flips the sine. With these signs the forward
  // part comes out the same on both paths, while the lateral part has opposite signs.
  if (viewport.hardware_path) {
    f = mul16(e.cos_yaw, wx) + mul16(e.sin_yaw, wy);
    l = mul16(e.sin_yaw, wx) - mul16(e.cos_yaw, wy);
  } else {
    f = mul16(e.cos_yaw, wx) - mul16(e.sin_yaw, wy);
    l = mul16(e.sin_yaw, wx) + mul16(e.cos_yaw, wy);
  }
  // Level view needs no pitch turn, so forward and height pass through unchanged.
  if (e.pitch != 0) {
    out[0] = mul16(e.cos_pitch, f) - mul16(e.sin_pitch, wz);
    out[2] = mul16(e.sin_pitch, f) + mul16(e.cos_pitch, wz);
  } else {
    out[0] = f;
    out[2] = wz;
  }
  out[1] = l;
}

uint32_t depth_word(int64_t depth) {
  const uint32_t id = facet_setup.id_key;
  // The upper 16 bits hold the depth in whole units and the lower 16 the facet's key. A depth of
  // 300.5 (0x012C8000) with key 0x56 gives 0x012C0056. The clamp stops a negative depth from
  // wrapping to a very far one.
  return (static_cast<uint32_t>(std::clamp<int64_t>(depth, 0, 0x7FFFFFFF)) & 0xFFFF0000u) | id;
}

int palette_slot_of(const LODTexture* t) {
  LODTexture& texture = const_cast<LODTexture&>(*t);
  // The palette is loaded on first use and its slot is kept in the texture itself, hence the
  // const_cast. A slot of 0 or less counts as not loaded.
  if (texture.palette_slot <= 0) texture.palette_slot = static_cast<int16_t>(palette_manager.load_palette(texture.palette_id));
  return texture.palette_slot;
}

// Converts the gathered lights to texture positions: by the facet's kind, or as a floor. The
// positions follow the texture axes the pixels are sampled with, mirrored ones included, so a
// light falls where it shines on a mirrored facet too.
void convert_lights(const BLVFacet& f, bool as_floor) {
  FacetSetup& s = facet_setup;
  int32_t ua[3] = {0, 0, 0}, va[3] = {0, 0, 0};
  const int kind = as_floor ? POLYGON_FLOOR : f.kind;
  if (as_floor) {
    // As a floor, u runs along +x and v along -y, whatever the facet's own kind.
    ua[0] = 65536, va[1] = -65536;
    if (f.attributes & FACET_MIRROR_U) ua[0] = -ua[0];
    if (f.attributes & FACET_MIRROR_V) va[1] = -va[1];
  } else {
    f.texture_axes(ua, va);
  }
  for (int i = 0; i < s.light_count; ++i) {
    int64_t x = light_world[i][0], y = light_world[i][1], z = light_world[i][2];
    FacetLight& l = s.lights[i];
    if (kind == POLYGON_WALL || kind == POLYGON_FLOOR || kind == POLYGON_CEILING || kind == POLYGON_SLOPED_FLOOR ||
        kind == POLYGON_SLOPED_CEILING) {
      if (kind == POLYGON_SLOPED_FLOOR || kind == POLYGON_SLOPED_CEILING) {
        // The light's foot on the plane.
        const int64_t t =
            (f.normal_x_fixed * x + f.normal_y_fixed * y + f.normal_z_fixed * z + f.distance_fixed) >> 16;
        // t is the signed distance from the plane in whole units; moving back by t along the
        // normal leaves the point on the plane.
        x -= mul16(t, f.normal_x_fixed), y -= mul16(t, f.normal_y_fixed), z -= mul16(t, f.normal_z_fixed);
      }
      // The same offsets are added as in facet_span_sample, so lights and texels share one
      // coordinate system even while the texture scrolls.
      l.u = static_cast<int32_t>(((x * ua[0] + y * ua[1] + z * ua[2]) >> 16) + s.offset_u);
      l.v = static_cast<int32_t>(((x * va[0] + y * va[1] + z * va[2]) >> 16) + s.offset_v);
    } else {
      l.u = static_cast<int32_t>(x);
      l.v = static_cast<int32_t>(y);
    }
  }
}

struct LevelTexture {
  const uint8_t* pixels;
  int32_t width_mask, height_mask, width_log2;
};

// Steps back towards level 0 until a level has pixels and a size of at least 1 by 1. The masks are
// size minus one, which tiles correctly for power of two sizes.
LevelTexture texture_level(const LODTexture& t, int level) {
  while (level > 0 && (!t.level_pixels(level) || (t.width >> level) < 1 || (t.height >> level) < 1)) --level;
  const int32_t w = std::max(t.width >> level, 1), h = std::max(t.height >> level, 1);
  return {t.level_pixels(level), w - 1, h - 1, std::max(t.width_log2 - level, 0)};
}

// The ordinary and fluid fill paths.
void fill_rows(const LODTexture& texture, bool fluid, bool interpolate) {
  const IndoorCamera& c = indoor_camera;
  const FacetSetup& s = facet_setup;
  // The shift must match the length (16 is 1 << 4), because full pieces divide by shifting.
  const int32_t length = fluid ? 16 : s.piece_length;
  const int32_t shift = fluid ? 4 : s.piece_shift;
  const int32_t last_row = std::min<int32_t>(facet_spans.last_row, std::min(c.screen_height, 480) - 1);
  const int32_t max_x = std::min(c.screen_width, 640) - 1;
  const int64_t phase = 2 * int64_t{c.time};
  for (int32_t y = std::max(facet_spans.first_row, 0); y <= last_row; ++y) {
    const int32_t a = std::max<int32_t>(facet_spans.left[y], 0);
    const int32_t b = std::min<int32_t>(facet_spans.right[y], max_x);
    if (a > b) continue;
    uint16_t* row = c.frame_buffer + static_cast<size_t>(y) * static_cast<size_t>(c.screen_width);
    // The depth buffer has a fixed stride of 640 while the frame buffer uses screen_width, which
    // is why columns are also limited to 640.
    uint32_t* depth_row = c.depth_buffer ? c.depth_buffer + static_cast<size_t>(y) * 640 : nullptr;
    SpanSample start;
    facet_span_sample(a, y, &start);
    int32_t light_start = facet_light_at(static_cast<int32_t>(start.u >> 16), static_cast<int32_t>(start.v >> 16));
    uint32_t word = depth_word(start.depth);
    for (int32_t x = a; x <= b;) {
      // The last piece may be shorter: columns 0 to 99 with length 32 give pieces of 32, 32, 32
      // and 4. A piece that ends exactly at the edge still counts as full.
      const bool last = x + length > b + 1;
      const int32_t count = last ? b - x + 1 : length;
      SpanSample end;
      // The end is sampled at the first pixel of the next piece, so it can serve as that piece's
      // start and costs one perspective division per piece.
      facet_span_sample(x + count, y, &end);
      const int32_t light_end = facet_light_at(static_cast<int32_t>(end.u >> 16), static_cast<int32_t>(end.v >> 16));
      // A piece stores one depth word for all its pixels, at least as far as both of its ends.
      const uint32_t piece_word = std::max(word, depth_word(end.depth));
      // With half-size textures the sampled level is at most 2, so the added step still fits in
      // the limit of 3.
      const int level = std::min(start.mip + (facet_half_size_textures ? 1 : 0), 3);
      const LevelTexture t = texture_level(texture, level);
      int64_t u0 = start.u, v0 = start.v, u1 = end.u, v1 = end.v;
      if (fluid) {
        const int k = 11 - start.mip;
        // Undisturbed copies are needed because u's ripple depends on v and v's on u; using the
        // new u0 for v0 would mix the two.
        const int64_t su = u0, sv = v0, eu = u1, ev = v1;
        // Shifts the texture by up to 4 texels as time advances. At mip 0 the shift k is 11, so
        // the wave repeats every 64 texels (2048 << 11 is 64 in 16.16).
        u0 = su + 4 * int64_t{trig_tables.cos(static_cast<int32_t>(((sv >> k) + phase) & 2047))};
        v0 = sv + 4 * int64_t{trig_tables.cos(static_cast<int32_t>(((su >> k) + phase - 512) & 2047))};
        u1 = eu + 4 * int64_t{trig_tables.cos(static_cast<int32_t>(((ev >> k) + phase) & 2047))};
        v1 = ev + 4 * int64_t{trig_tables.cos(static_cast<int32_t>(((eu >> k) + phase - 512) & 2047))};
      }
      int64_t u = u0 >> level, v = v0 >> level;
      // Full pieces have a power of two length and use the shift; the short last piece needs a
      // real division.
      const int64_t du = last ? ((u1 >> level) - u) / count : ((u1 >> level) - u) >> shift;
      const int64_t dv = last ? ((v1 >> level) - v) / count : ((v1 >> level) - v) >> shift;
      // Light is interpolated just when the whole level changes across the piece. From 5.2 to 5.8
      // one shade row serves all its pixels.
      const bool vary = interpolate && (light_start >> 16) != (light_end >> 16);
      int64_t lv = light_start;
      const int64_t dl = vary ? (int64_t{light_end} - light_start) / count : 0;
      const uint16_t* shade = shade_rows[std::clamp(light_start >> 16, 0, 31)];
      for (int32_t i = 0; i < count; ++i) {
        // The masks wrap the coordinates, negative ones too, so the texture tiles over the facet.
        const uint8_t texel = t.pixels[((((v >> 16) & t.height_mask) << t.width_log2)) + ((u >> 16) & t.width_mask)];
        row[x + i] = vary ? shade_rows[std::clamp(static_cast<int32_t>(lv >> 16), 0, 31)][texel] : shade[texel];
        if (depth_row) depth_row[x + i] = piece_word;
        u += du, v += dv, lv += dl;
      }
      x += count;
      start = end;
      light_start = light_end;
      word = piece_word;
    }
  }
}

// Projection, span rows, texture, drawn bit and set-up shared by the ordinary and fluid paths;
// null when nothing is to be drawn.
const LODTexture* begin_facet(int facet) {
  const LODTexture* texture = facet_texture(facet);
  if (!texture || !texture->pixels || !indoor_camera.frame_buffer || !indoor_camera.spans) return nullptr;
  indoor_level.facets[facet].attributes |= FACET_DRAWN;
  setup_facet_texturing(facet, texture);
  const int count = project_indoor_facet_fixed(indoor_core(), indoor_level, facet);
  if (count == 0) return nullptr;
  // False when no part of the facet lies within the node's rows.
  if (!build_portal_span_rows(count, facet_spans, *indoor_camera.spans)) return nullptr;
  return texture;
}

void set_shade_rows(const LODTexture& texture, uint32_t flags) {
  const int slot = palette_slot_of(&texture);
  for (int l = 0; l < 32; ++l) shade_rows[l] = palette_shade_row(slot, l, flags);
}

}  // namespace

const LODTexture* facet_texture(int facet) {
  if (!facet_ok(facet)) return nullptr;
  const BLVFacet& f = indoor_level.facets[facet];
  int slot = f.bitmap;
  if (slot == -1) return nullptr;
  // For an animated facet `bitmap` is an index into the frame table, which gives the slot for the
  // camera's time. The range check follows because the slot may have changed here.
  if (f.attributes & FACET_ANIMATED) slot = texture_frame_table.texture_at(slot, indoor_camera.time);
  if (slot < 0 || slot >= bitmaps_archive.count()) return nullptr;
  const LODTexture& t = bitmaps_archive.texture(slot);
  if (!t.in_use() || t.width <= 0 || t.height <= 0) return nullptr;
  return &t;
}

// Expresses the facet's plane and texture axes as values at the view centre plus a change per
// pixel, then gathers and places its lights. facet_span_sample and facet_light_at depend on this
// having run for the same facet.
void setup_facet_texturing(int facet, const LODTexture* texture) {
  FacetSetup& s = facet_setup;
  const BLVFacet& f = indoor_level.facets[facet];
  const BLVFacetExtra* extra =
      f.extra >= 0 && f.extra < indoor_level.facet_extra_count ? &indoor_level.facet_extras[f.extra] : nullptr;
  s.facet = facet;
  const uint32_t key = static_cast<uint32_t>(facet) * 8 + 6;
  // Facet 10 gets key 86. The last index whose key fits in 16 bits is 8191 (65534); from 8192 on
  // the key is 0.
  s.id_key = key > 0xFFFF ? 0 : static_cast<uint16_t>(key);
  s.offset_u = extra ? extra->texture_u : 0;
  s.offset_v = extra ? extra->texture_v : 0;
  if (texture) {
    // Scrolls one texel per 8 milliseconds. The mask keeps the offset within one texture size, and
    // the down flags win where both directions are set.
    const int32_t t = static_cast<int32_t>(tick_count() >> 3);
    if (f.attributes & FACET_SCROLL_V_DOWN) s.offset_v -= t & texture->height_mask;
    else if (f.attributes & FACET_SCROLL_V_UP) s.offset_v += t & texture->height_mask;
    if (f.attributes & FACET_SCROLL_U_DOWN) s.offset_u -= t & texture->width_mask;
    else if (f.attributes & FACET_SCROLL_U_UP) s.offset_u += t & texture->width_mask;
  }
  int32_t ua[3] = {0, 0, 0}, va[3] = {0, 0, 0};
  f.texture_axes(ua, va);
  const IndoorCamera& c = indoor_camera;
  const int64_t recip = c.reciprocal_focal_length;
  int64_t n[3], u[3], v[3];
  to_view(f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed, n);
  to_view(ua[0], ua[1], ua[2], u);
  to_view(va[0], va[1], va[2], v);
  const int64_t at_eye = int64_t{f.normal_x_fixed} * c.eye_x + int64_t{f.normal_y_fixed} * c.eye_y +
                         int64_t{f.normal_z_fixed} * c.eye_z + f.distance_fixed;
  // For a view ray (1, dx / f, dy / f) the depth is this numerator over the normal's product with
  // the ray. Storing the lateral and vertical parts already multiplied by 1 / f leaves one
  // multiplication per axis for each sample.
  s.numerator = -at_eye;
  s.plane_d0 = n[0], s.plane_dx = mul16(n[1], recip), s.plane_dy = mul16(n[2], recip);
  s.u_d0 = u[0], s.u_dx = mul16(u[1], recip), s.u_dy = mul16(u[2], recip);
  s.v_d0 = v[0], s.v_dx = mul16(v[1], recip), s.v_dy = mul16(v[2], recip);
  s.u_origin = int64_t{ua[0]} * c.eye_x + int64_t{ua[1]} * c.eye_y + int64_t{ua[2]} * c.eye_z;
  s.v_origin = int64_t{va[0]} * c.eye_x + int64_t{va[1]} * c.eye_y + int64_t{va[2]} * c.eye_z;

  s.gradient = extra && (extra->light_gradient_u != 0 || extra->light_gradient_v != 0);
  if (s.gradient) {
    s.gradient_u = extra->light_gradient_u, s.gradient_v = extra->light_gradient_v;
    s.gradient_origin_u = extra->gradient_origin_u, s.gradient_origin_v = extra->gradient_origin_v;
  }
  // The lights that reach the facet, from the one gathered list, and its base level.
  const int32_t offset = (extra && !(f.attributes & FACET_SKY)) ? extra->light_level_offset : 0;
  // The facet's own offset changes its base light, except on sky facets, which pass 0.
  CLightmapBuilder::gather_facet_lights(facet, offset);
  s.base_light = gathered_lights.base_light;
  s.light_count = std::min<int32_t>(gathered_lights.count, FacetSetup::kMaxLights);
  for (int i = 0; i < s.light_count; ++i) {
    const GatheredLight& g = gathered_lights.lights[i];
    FacetLight& l = s.lights[i];
    l.radius = g.radius;
    l.inverse_radius = g.inverse_radius;
    l.plane_distance = g.plane_distance;
    l.red = g.red, l.green = g.green, l.blue = g.blue;
    l.flags = 0;
    // The world position is kept as well, because a fluid facet places its lights a second time.
    light_world[i][0] = g.x, light_world[i][1] = g.y, light_world[i][2] = g.z;
  }

  // Has to follow the scrolling above, since it adds the final offsets.
  convert_lights(f, false);

  auto axis_gap = [](int32_t e, int32_t lo, int32_t hi) -> double { return e < lo ? lo - e : e > hi ? e - hi : 0; };
  const double gx = axis_gap(c.eye_x, f.min_x, f.max_x), gy = axis_gap(c.eye_y, f.min_y, f.max_y),
               gz = axis_gap(c.eye_z, f.min_z, f.max_z);
  // Distance from the eye to the facet's bounding box: gaps of 30, 40 and 0 give 50, and an eye
  // inside the box gives 0. It is the lower limit for the depths written.
  s.nearest_depth = static_cast<int64_t>(std::sqrt(gx * gx + gy * gy + gz * gz)) << 16;

  // The lateral part of the normal tells how fast depth changes along a row. Near 0 the depth is
  // almost constant and 64-pixel pieces are exact enough; a wall turned 45 degrees has about 46341
  // and gets 8-pixel pieces. The limits are 0.01, 0.4 and 0.7 in 16.16.
  const float m = static_cast<float>(std::llabs(n[1]));
  if (m < 655.36f) s.piece_length = 64, s.piece_shift = 6;
  else if (m < 26214.4f) s.piece_length = 32, s.piece_shift = 5;
  else if (m < 45875.2f) s.piece_length = 16, s.piece_shift = 4;
  else s.piece_length = 8, s.piece_shift = 3;
}

void facet_span_sample(int32_t x, int32_t y, SpanSample* out) {
  const FacetSetup& s = facet_setup;
  const IndoorCamera& c = indoor_camera;
  const int64_t dx = c.centre_x - x, dy = c.centre_y - y;
  const int64_t d = s.plane_d0 + s.plane_dx * dx + s.plane_dy * dy;
  const int64_t n = s.numerator;
  int64_t z;
  // Where the ray runs almost along the plane the quotient would pass 16384 units, so depth is
  // held at that value (0x40000000). This also covers the division by zero.
  if (d == 0 || std::llabs(d) < (std::llabs(n) >> 14))
    z = 0x40000000;
  else
    z = (n * 65536) / d;
  // The limit affects the stored depth alone; the texture coordinates below use the unlimited z.
  out->depth = std::max(z, s.nearest_depth);
  const int64_t ur = s.u_d0 + s.u_dx * dx + s.u_dy * dy;
  const int64_t vr = s.v_d0 + s.v_dx * dx + s.v_dy * dy;
  // The texture position at the eye plus depth times the change along the ray.
  out->u = (int64_t{s.offset_u} << 16) + s.u_origin + ((z * ur) >> 16);
  out->v = (int64_t{s.offset_v} << 16) + s.v_origin + ((z * vr) >> 16);
  // World units covered by one pixel, in 16.16. At depth 1000 with f = 512 it is 128000, about
  // 1.95 units, which selects level 1.
  const int64_t footprint = std::llabs((z * c.reciprocal_focal_length) >> 16);
  if (footprint >= 369620) out->mip = facet_half_size_textures ? 2 : 3;
  else if (footprint >= 184810) out->mip = 2;
  else if (footprint > 92405) out->mip = 1;
  else out->mip = 0;
}

int32_t facet_light_at(int32_t u, int32_t v) {
  const FacetSetup& s = facet_setup;
  int64_t level = s.base_light;
  for (int i = 0; i < s.light_count; ++i) {
    const FacetLight& l = s.lights[i];
    uint32_t a = static_cast<uint32_t>(std::llabs(int64_t{u} - l.u));
    uint32_t b = static_cast<uint32_t>(std::llabs(int64_t{v} - l.v));
    uint32_t e = static_cast<uint32_t>(std::abs(l.plane_distance));
    // After the three swaps a is the largest, b the middle and e the smallest part.
    if (a < b) std::swap(a, b);
    if (a < e) std::swap(a, e);
    if (b < e) std::swap(b, e);
    // Estimates the distance without a square root: parts of 300, 400 and 0 give 400 + 0 + 103 =
    // 503, where the true value is 500.
    const int64_t d = int64_t{a} + e / 4 + b * 11 / 32;
    // Lower levels are brighter. At distance 0 a light takes off 30 full levels, and its effect
    // shrinks as d grows; beyond the radius it adds nothing.
    if (d < l.radius) level += (d * l.inverse_radius - 65536) * 30;
  }
  if (s.gradient)
    level -= (int64_t{v} - s.gradient_origin_v) * s.gradient_v + (int64_t{u} - s.gradient_origin_u) * s.gradient_u;
  // Keeps the result in 0 to 31 in 16.16, the range of the shade rows.
  return static_cast<int32_t>(std::clamp<int64_t>(level, 0, 0x1F0000));
}

void draw_facet_software(int facet) {
  if (!facet_ok(facet)) return;
  const BLVFacet& f = indoor_level.facets[facet];
  if (f.attributes & FACET_INVISIBLE) return;
  if (f.attributes & FACET_SKY) return draw_sky_facet_software(facet);
  if (f.attributes & FACET_FLUID) return draw_fluid_facet_software(facet);
  const LODTexture* texture = begin_facet(facet);
  if (!texture) return;
  int32_t flags = 0;
  const int32_t highlight = facet_highlight_light(facet, &flags, 31);
  // Must come before the highlight, which overwrites the rows set here.
  set_shade_rows(*texture, 0);
  if (highlight >= 0) {
    // The pulsed level overrides the light everywhere on the facet.
    const uint16_t* row = palette_shade_row(palette_slot_of(texture), std::min(highlight, 31), 0);
    // With the 32 rows all pointing to one, the filler gets the highlight level whatever light it
    // computes.
    for (const uint16_t*& r : shade_rows) r = row;
  }
  // Flag 0x2 turns off the interpolation, so each piece takes the light at its start.
  fill_rows(*texture, false, (flags & 0x2) == 0);
}

void draw_fluid_facet_software(int facet) {
  if (viewport.hardware_path || !facet_ok(facet)) return;
  const LODTexture* texture = begin_facet(facet);
  if (!texture) return;
  // Replaces the positions begin_facet derived from the facet's kind.
  convert_lights(indoor_level.facets[facet], true);
  set_shade_rows(*texture, 0);
  fill_rows(*texture, true, true);
}

void draw_sky_facet_software(int facet) {
  if (!facet_ok(facet)) return;
  const IndoorCamera& c = indoor_camera;
  if (!c.frame_buffer || !c.spans) return;
  const int count = project_indoor_facet_fixed(indoor_core(), indoor_level, facet);
  if (count == 0 || !build_portal_span_rows(count, facet_spans, *c.spans)) return;
  const LODTexture* texture = facet_texture(facet);
  if (!texture || !texture->pixels) return;
  indoor_level.facets[facet].attributes |= FACET_DRAWN;
  const uint32_t key = static_cast<uint32_t>(facet) * 8 + 6;
  // The sky path does not run setup_facet_texturing, so it sets the key that depth_word reads;
  // otherwise the previous facet's key would be stored.
  facet_setup.id_key = key > 0xFFFF ? 0 : static_cast<uint16_t>(key);
  const uint16_t* shade = palette_shade_row(palette_slot_of(texture), 0, 0);
  const IndoorEye& e = core3d_indoor_eye;
  const int64_t recip = c.reciprocal_focal_length;
  const int64_t ticks = tick_count();
  const int32_t wlog = std::max<int32_t>(texture->width_log2, 0);
  const int32_t last_row = std::min<int32_t>(facet_spans.last_row, std::min(c.screen_height, 480) - 1);
  const int32_t max_x = std::min(c.screen_width, 640) - 1;
  for (int32_t y = std::max(facet_spans.first_row, 0); y <= last_row; ++y) {
    const int32_t a = std::max<int32_t>(facet_spans.left[y], 0);
    const int32_t b = std::min<int32_t>(facet_spans.right[y], max_x);
    if (a > b) continue;
    // The view ray at the row's centre column: (1, 0, dy / f); its world rise and forward run.
    const int64_t ry = (c.centre_y - y) * recip;  // 16.16
    const int64_t rise = e.pitch ? mul16(e.cos_pitch, ry) - e.sin_pitch : ry;
    const int64_t run = e.pitch ? e.cos_pitch + mul16(e.sin_pitch, ry) : 65536;
    // The sky is a level plane 800 units above the eye. In a level view with f = 512, a row 128
    // above the centre rises 0.25 per unit, so its depth is 3200. Rows at or below the horizon,
    // and very far ones, get the 16384 limit.
    const int64_t depth = rise > 0 ? std::min<int64_t>((int64_t{800} << 32) / rise, 0x40000000) : 0x40000000;
    // World offsets of the row's point at the centre column and per screen column.
    const int64_t forward = mul16(depth, run);
    // Taken at the row's first column a, so the loop can start there and add a fixed step per
    // pixel.
    const int64_t lateral = mul16(depth, int64_t{c.centre_x - a} * recip);
    int64_t wx, wy, sx, sy;
    const int64_t co = e.cos_yaw, si = e.sin_yaw;
    if (viewport.hardware_path) {
      wx = mul16(co, forward) + mul16(si, lateral), wy = mul16(si, forward) - mul16(co, lateral);
      sx = -mul16(si, mul16(depth, recip)), sy = mul16(co, mul16(depth, recip));
    } else {
      wx = mul16(co, forward) + mul16(si, lateral), wy = -mul16(si, forward) + mul16(co, lateral);
      sx = -mul16(si, mul16(depth, recip)), sy = -mul16(co, mul16(depth, recip));
    }
    // One texel covers eight world units, and the ticks move the texture by one texel every 256
    // milliseconds in both directions.
    int64_t u = (wx + ticks * 2048 - int64_t{c.eye_x} * 65536) / 8;
    int64_t v = (-wy + int64_t{c.eye_y} * 65536 + ticks * 2048) / 8;
    const int64_t du = sx / 8, dv = -sy / 8;
    uint16_t* row = c.frame_buffer + static_cast<size_t>(y) * static_cast<size_t>(c.screen_width);
    uint32_t* depth_row = c.depth_buffer ? c.depth_buffer + static_cast<size_t>(y) * 640 : nullptr;
    // Depth is constant along a row of a level plane, so one word serves the whole row and the
    // coordinates step linearly with no further division.
    const uint32_t word = depth_word(depth);
    for (int32_t x = a; x <= b; ++x) {
      const uint8_t texel =
          texture->pixels[(((v >> 16) & texture->height_mask) << wlog) + ((u >> 16) & texture->width_mask)];
      row[x] = shade[texel];
      if (depth_row) depth_row[x] = word;
      u += du, v += dv;
    }
  }
}
