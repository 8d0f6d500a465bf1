// The buildings of the outdoor map: the view test of a whole model (`is_model_in_view`, which
// picking shares), the software building pass `RenderBuildings`, which turns every visible facet of
// every model into a polygon of the outdoor polygon list (kind 5) beside the terrain, with its light
// level from the sun, its texture (animated facets through the texture frame table), its classes
// (water, the two scroll directions), the lights that reach it, and its edges in the rasteriser (the
// span drawing pass, OutdoorSpans.h, maps it later); and the hardware path's building pass and sky,
// drawn at once on the display's device.
//
// Owned by the 3D world. The outdoor frame driver calls RenderBuildings first in every software
// frame that redraws (before the terrain), draw_outdoor_sky and RenderBuildingsD3D in every
// hardware frame: it sets each model's view bit (flags bit 0) and each
// facet's `drawn` byte, and counts the frame's building polygons (outdoor_renderer.building_polygons).
//
// A facet's polygon: vertices are the model's plus (4, 4, 4); attributes 0x10000 when all share
// one z, then 0x2 for a fluid facet (0x10), 0x400 for 0x4 or 0x400000, else 0x800 for 0x20, 0x2000
// for 0x800, else 0x1000 for 0x40; never 0x4000 (an animated facet shows the frame of the game
// time). Object id ((model << 6) | facet) << 3 | 6. Facets with 0x2000 (invisible), facing away
// from the camera or degenerate never become polygons; the 1999th polygon of the list ends the pass.
//
// Main thread only.
#pragma once
#include <cstdint>

struct ODMFacet;

// Whether model `model` of `outdoor_map` may be seen from `outdoor_camera`: nearer than the view
// distance + 2048 (`approx_distance` of its centre) and its sphere (radius + 512) not wholly
// outside the 75-degree wedge (16.16 products). *near = 1 when the camera lies within radius + 256
// of the centre. False for a model index outside the map.
bool is_model_in_view(int model, int* near);

// The software building pass of one frame.
void RenderBuildings();

// The hardware building pass of one frame: the same facets in the same order, drawn at once on
// the display's device (`HiScreen16::DrawOutdoorModelPolygon`) with the model's own vertices,
// the facet's texture coordinates (offsets scrolled by the tick / 16 within the texture's size;
// nearly horizontal facets scroll v the other way), the software path's light level, the
// lightmaps of the lights and the decals of the splats that reach it, near and far clips; a
// fluid facet shows the display's current water frame (frame 0 when it also scrolls). Reports
// "D3D version of RenderBuildings called in software!" and draws nothing without a Direct3D
// renderer.
void RenderBuildingsD3D();
// The texture offsets of a facet on the hardware path at the tick `tick_ms`: its own, scrolled by
// tick / 16 within the texture's masks. With 0x4 or 0x400000 (or 0x20 for the other sense) v runs
// down a facet that is not nearly horizontal (|normal z| < 0xE6CA) and up a nearly horizontal one;
// 0x800 moves u up, else 0x40 down.
void building_texture_scroll(const ODMFacet& facet, int32_t width_mask, int32_t height_mask, uint32_t tick_ms,
                             int32_t* u, int32_t* v);

// The outdoor sky on the hardware path, before the buildings and the terrain: a quad from the
// view's top down to the row of the view distance and a band 30 rows below it, mapped to the plane
// 512 units above the eye with the software sky's drift (`action_timer` x 224), drawn with
// `HiScreen16::DrawSkyPolygon`. Nothing without the map's sky texture or when that row lies above
// the view.
void draw_outdoor_sky();

// The object id of a building facet's pixels.
constexpr uint16_t building_object_id(int model, int facet) {
  return static_cast<uint16_t>((((model << 6) | facet) << 3) | 6);
}
