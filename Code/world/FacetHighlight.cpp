/*
 * Decides whether a face pulses this frame and turns the shared pulse into either a lowered light
 * level or a recoloured vertex colour. The indoor and outdoor forms differ only in how they reach
 * the face's attribute word, and both then use the same arithmetic. They only read the global
 * state, so it must be set before any face is shaded.
 */
#include "world/FacetHighlight.h"

#include <algorithm>
#include <cmath>

#include "engine/data/PaletteManager.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"

FacetHighlight facet_highlight;

namespace {

int32_t pulsed_level(float pulse, int32_t light) {
  // With pulse 0.25 a light of 20 gives 15, and pulse 1 gives 0. The outer minimum hands a
  // negative light back unchanged.
  const int32_t level = static_cast<int32_t>(std::lround((1.0f - pulse) * static_cast<float>(light)));
  return std::min(light, std::max(0, level));
}

bool indoor_facet_highlighted(int facet) {
  return facet_highlight.pulsing && indoor_level.facets && facet >= 0 && facet < indoor_level.facet_count &&
         (indoor_level.facets[facet].attributes & FACET_HIGHLIGHT);
}

}  // namespace

int32_t facet_highlight_light(int facet, int32_t* mark, int32_t light) {
  if (!indoor_facet_highlighted(facet)) return -1;
  if (mark) *mark |= 0x2;
  return pulsed_level(facet_highlight.pulse, light);
}

int32_t facet_highlight_light_outdoor(const OutdoorPolygon& polygon, int32_t* mark, int32_t light) {
  if (!facet_highlight.pulsing || polygon.kind != OUTDOOR_POLYGON_FACE || !polygon.facet) return -1;
  if (!(polygon.facet->attributes & FACET_HIGHLIGHT)) return -1;
  if (mark) *mark |= 0x2;
  return pulsed_level(facet_highlight.pulse, light);
}

bool recolor_highlighted(const ODMFacet& face, uint32_t* colour) {
  if (!facet_highlight.pulsing || !(face.attributes & FACET_HIGHLIGHT) || !colour) return false;
  *colour = recolor_hsv(*colour, 1.0f, facet_highlight.pulse, -1.0f);
  return true;
}

bool recolor_highlighted(int facet, uint32_t* colour) {
  if (!colour || !indoor_facet_highlighted(facet)) return false;
  *colour = recolor_hsv(*colour, 1.0f, facet_highlight.pulse, -1.0f);
  return true;
}
