// Highlighted faces: a face whose attributes carry FACET_HIGHLIGHT pulses while the party's
// perception beats the map's. The game frame sets `facet_highlight.pulsing` each frame and the
// game object's per-frame update the pulse; the indoor facet drawer, the outdoor shading and the
// hardware path call these directly.
#pragma once
#include <cstdint>

struct ODMFacet;
struct OutdoorPolygon;

struct FacetHighlight {
  bool pulsing = false;  // faces with the highlight attribute pulse
  // Rises from 0 to 1 over one second of the game timer and falls back over the next; with
  // Direct3D that value, else 0.5 + half of it.
  float pulse = 0.0f;
};
extern FacetHighlight facet_highlight;

// While faces pulse and the face carries the highlight attribute: sets 0x2 in *mark (no light
// interpolation across the face) and returns the pulsed level min(light, max(0, round((1 - pulse)
// x light))); otherwise -1 and *mark untouched. Indoor faces by index (of the indoor level);
// outdoor polygons only of the building-face kind.
int32_t facet_highlight_light(int facet, int32_t* mark, int32_t light);
int32_t facet_highlight_light_outdoor(const OutdoorPolygon& polygon, int32_t* mark, int32_t light);
// The hardware path's form: a highlighted face's colour (0xAARRGGBB) takes hue 1 and the pulse
// as its saturation, its value kept; true. A face that is not highlighted keeps its colour: false.
bool recolor_highlighted(const ODMFacet& face, uint32_t* colour);
bool recolor_highlighted(int facet, uint32_t* colour);
