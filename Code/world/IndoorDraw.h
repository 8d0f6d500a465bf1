// Indoor facet drawing in software: each visible facet is drawn into the 16-bit frame buffer row by
// row inside the span rows of the portal view node it is seen through, perspective-correct in
// pieces of 8 to 64 pixels, with a mip level per piece, light from every light that reaches the
// facet, and the facet's depth and object id (facet index x 8 + 6) in the depth and id buffer.
// Fluid facets ripple; sky facets show a drifting texture plane above the eye.
//
// Owned by the 3D world. `draw_visible_facets` (IndoorCamera.h) calls draw_facet_software for every
// visible facet after setting the camera's span rows. Reads `indoor_level`, `indoor_camera`, the
// light stacks, `bitmaps_archive`, `texture_frame_table` and `palette_manager`. Nothing is
// allocated per frame; the set-up state is fixed.
//
// Object ids of facets whose index is 8192 or more do not fit the 16 bits of the buffer; those
// facets write id 0 (like the background: not pickable).
#pragma once
#include <cstdint>
#include <functional>

struct LODTexture;

struct FacetLight {
  int32_t radius;
  int32_t inverse_radius;  // 65536 / radius
  int32_t u, v;            // texture position (texels)
  int32_t plane_distance;  // world units from the facet plane
  float red, green, blue;
  uint8_t flags;
};

struct FacetSetup {
  static constexpr int kMaxLights = 20;

  int32_t facet = -1;
  uint16_t id_key = 0;
  int32_t offset_u = 0, offset_v = 0;  // texels, after scrolling
  // View-space plane: denominator D = d0 + dx * (centre x - x) + dy * (centre y - y), numerator N.
  int64_t plane_d0 = 0, plane_dx = 0, plane_dy = 0, numerator = 0;
  // Texture gradients in the same form and the texture origins U . E, V . E (16.16 texels).
  int64_t u_d0 = 0, u_dx = 0, u_dy = 0, u_origin = 0;
  int64_t v_d0 = 0, v_dx = 0, v_dy = 0, v_origin = 0;
  int64_t nearest_depth = 0;
  int32_t piece_length = 64, piece_shift = 6;
  int32_t light_count = 0;
  FacetLight lights[kMaxLights] = {};
  int32_t base_light = 0;  // 16.16
  bool gradient = false;
  int32_t gradient_u = 0, gradient_v = 0, gradient_origin_u = 0, gradient_origin_v = 0;
};
extern FacetSetup facet_setup;

struct SpanSample {
  int64_t depth = 0;  // 16.16
  int64_t u = 0, v = 0;
  int32_t mip = 0;
};

// The half-size textures of the "resolution" setting.
extern bool facet_half_size_textures;

void draw_facet_software(int facet);
void draw_fluid_facet_software(int facet);
void draw_sky_facet_software(int facet);
// Fills facet_setup for facet f with texture `texture` (null: no scrolling).
void setup_facet_texturing(int facet, const LODTexture* texture);
void facet_span_sample(int32_t x, int32_t y, SpanSample* out);
// Light level in 16.16 (0 brightest .. 31 darkest) at a texture point (texels).
int32_t facet_light_at(int32_t u, int32_t v);
// The texture of the facet's bitmap now, or null.
const LODTexture* facet_texture(int facet);
