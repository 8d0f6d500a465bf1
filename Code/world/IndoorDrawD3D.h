// Indoor facet drawing with Direct3D: every visible facet of the portal traversal becomes a
// floating-point polygon, clipped to the frustum of the portal view node it is seen through and to
// the view frustum, lit by a flat grey from its sector's base light, textured (scrolling, animated
// and fluid textures included) and handed to the display (HiScreen16::DrawIndoorPolygon), with the
// lightmaps of the lights and the decals of the splats that reach it built as extra polygons. Sky
// facets go to draw_indoor_sky_facet.
//
// Owned by the 3D world. draw_visible_facets (IndoorCamera.h) calls draw_facet_d3d for every
// visible facet on the hardware path. Reads `indoor_level`, `indoor_camera`, the 3D core, the
// light stacks and the splat ring; fills `lightmap_builder`'s first list (when the game object's
// builder exists) and `poly_projector`'s decals. Main thread only; nothing is allocated.
#pragma once
#include <cstdint>

#include "world/Geometry.h"

// The facet's texture offsets now (the extra's offsets plus scrolling, one texel per 8 ms).
struct FacetTextureOffsets {
  int32_t u = 0, v = 0;
};
extern FacetTextureOffsets facet_texture_offset;

// Facet f, seen through a node with the four planes and portal corners given (or none).
void draw_facet_d3d(int facet, const CPlane3f* planes, int plane_count, const RenderVertex* corners);
// Sets facet_texture_offset for facet f.
void facet_texture_offsets(int facet);
// An indoor sky facet: floors drift their texture with time against the eye; other sky facets are
// drawn grey-lit with a drifting texture.
void draw_indoor_sky_facet(int count, int facet, const RenderVertex* polygon);
