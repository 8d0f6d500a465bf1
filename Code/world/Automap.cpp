/*
 * Keeps the zooms and centres of the minimap and the map book's automap, and decides which indoor
 * outline lines count as discovered. reset_for_level prepares a level by working out its middle;
 * panning and zooming then move the automap centre and finish with clamp, which measures from that
 * middle, so the reset has to come first. The minimap zoom is separate: outdoors it is also
 * written to a global that the next outdoor reset reads back. outline_passes_seen_rule is a test
 * with a side effect, since it records a line as seen in the level data.
 */
#include "world/Automap.h"

#include <algorithm>

#include "engine/display/PixelFormat.h"
#include "party/CharacterEnums.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

CAutomapView automap_view;
int32_t outdoor_minimap_zoom = 512;
MinimapEventLines minimap_event_lines;
uint16_t minimap_cache[kMinimapWidth * kMinimapHeight] = {};

namespace {

constexpr int32_t kIndoorMinimapMin = 256, kIndoorMinimapMax = 4096;
constexpr int32_t kOutdoorMinimapMin = 512, kOutdoorMinimapMax = 2048;
constexpr int kWizardEyeProfession = 38;

}  // namespace

void CAutomapView::build_palette() {
  for (int i = 0; i < 256; ++i) greys[i] = rgb_to_pixel16(uint32_t(i), uint32_t(i), uint32_t(i));
}

void CAutomapView::reset_for_level() {
  build_palette();
  if (map_kind == MAP_KIND_INDOOR) {
    // The bounds start inverted so that the first vertex replaces them. With no usable vertex they
    // still add up to 0, which puts the middle at (0, 0).
    int32_t min_x = 0x40000000, max_x = -0x40000000, min_y = 0x40000000, max_y = -0x40000000;
    const CIndoorLevel& level = indoor_level;
    if (level.map_outline && level.vertices) {
      for (int i = 0; i < level.map_outline->count; ++i) {
        const BLVMapOutline& o = level.map_outline->records[i];
        for (int v : {int(o.vertex1), int(o.vertex2)}) {
          if (v < 0 || v >= level.vertex_count) continue;
          const BLVVertex& p = level.vertices[v];
          min_x = std::min<int32_t>(min_x, p.x), max_x = std::max<int32_t>(max_x, p.x);
          min_y = std::min<int32_t>(min_y, p.y), max_y = std::max<int32_t>(max_y, p.y);
        }
      }
    }
    map_centre_x = static_cast<int16_t>((min_x + max_x) / 2);
    map_centre_y = static_cast<int16_t>((min_y + max_y) / 2);
    minimap_zoom = 1024;
  } else {
    map_centre_x = map_centre_y = 0;
    minimap_zoom = outdoor_minimap_zoom;
  }
  automap_zoom = kMinAutomapZoom;
}

void CAutomapView::pan_north() {
  automap_centre_y += kPanStep;
  clamp();
}

void CAutomapView::pan_south() {
  automap_centre_y -= kPanStep;
  clamp();
}

void CAutomapView::pan_east() {
  automap_centre_x += kPanStep;
  clamp();
}

void CAutomapView::pan_west() {
  automap_centre_x -= kPanStep;
  clamp();
}

void CAutomapView::zoom_in() {
  const int32_t limit = map_kind == MAP_KIND_OUTDOOR ? kMaxOutdoorAutomapZoom : kMaxIndoorAutomapZoom;
  automap_zoom = std::min(static_cast<int32_t>((int64_t{automap_zoom} * 0x20000) >> 16), limit);
  automap_centre_x = party.x;
  automap_centre_y = party.y;
  clamp();
}

void CAutomapView::zoom_out() {
  automap_zoom = std::max(static_cast<int32_t>((int64_t{automap_zoom} * 0x8000) >> 16), kMinAutomapZoom);
  automap_centre_x = party.x;
  automap_centre_y = party.y;
  clamp();
}

void CAutomapView::clamp() {
  // At zoom 768 k is 2, b is 88 >> 2 = 22 and m is 22 x 512 = 11264. At the lowest zoom k is 1 and
  // m is 0, so panning is undone at once and the centre stays on the map's middle.
  const int32_t k = automap_zoom / kMinAutomapZoom;
  // Shifting by a negative count or by 32 and more is undefined, hence the range test on k.
  const int32_t b = k >= 0 && k < 31 ? 88 >> k : 0;
  const int32_t m = (44 - b) * 512;
  if (automap_centre_y > map_centre_y + m) automap_centre_y = map_centre_y + m;
  if (automap_centre_x < map_centre_x - m) automap_centre_x = map_centre_x - m;
  if (automap_centre_y < map_centre_y - m) automap_centre_y = map_centre_y - m;
  if (automap_centre_x > map_centre_x + m) automap_centre_x = map_centre_x + m;
}

void CAutomapView::zoom_minimap_in() {
  const bool outdoors = map_kind == MAP_KIND_OUTDOOR;
  minimap_zoom = std::min(minimap_zoom * 2, outdoors ? kOutdoorMinimapMax : kIndoorMinimapMax);
  if (outdoors) outdoor_minimap_zoom = minimap_zoom;
}

void CAutomapView::zoom_minimap_out() {
  const bool outdoors = map_kind == MAP_KIND_OUTDOOR;
  minimap_zoom = std::max(minimap_zoom / 2, outdoors ? kOutdoorMinimapMin : kIndoorMinimapMin);
  if (outdoors) outdoor_minimap_zoom = minimap_zoom;
}

bool outline_passes_seen_rule(int i) {
  CIndoorLevel& level = indoor_level;
  if (!level.map_outline || !level.facets || i < 0 || i >= level.map_outline->count) return false;
  BLVMapOutline& o = level.map_outline->records[i];
  if (o.facet1 < 0 || o.facet1 >= level.facet_count || o.facet2 < 0 || o.facet2 >= level.facet_count) return false;
  const uint32_t a1 = level.facets[o.facet1].attributes, a2 = level.facets[o.facet2].attributes;
  // Tested before the seen flag, so a line already discovered disappears while one of its facets
  // is invisible.
  if ((a1 | a2) & FACET_INVISIBLE) return false;
  if (o.flags & 1) return true;
  if (!((a1 | a2) & FACET_DRAWN)) return false;
  o.flags |= 1;
  // Bits run from the high end of each byte: record 10 sets bit 5 (0x20) of byte 1.
  if (i / 8 < CIndoorLevel::kSeenBytes) level.seen_outline[i / 8] |= uint8_t(1 << (7 - i % 8));
  return true;
}

int wizard_eye_level() {
  if (party_has_npc_profession(kWizardEyeProfession)) return 2;
  const TimedEffect& eye = party.effects[PARTY_BUFF_WIZARD_EYE];
  return eye.expiry > 0 ? eye.mastery : 0;
}

const char* automap_arrow_name(int32_t yaw) {
  // Masking wraps negative yaws too: -100 becomes 1948, which is east. Each picture covers about
  // 256 units centred on a multiple of 256.
  const int32_t y = yaw & 2047;
  if (y < 128 || y > 1920) return "MAPDIR8";
  if (y <= 384) return "MAPDIR1";
  if (y <= 639) return "MAPDIR2";
  if (y <= 896) return "MAPDIR3";
  if (y <= 1151) return "MAPDIR4";
  if (y <= 1408) return "MAPDIR5";
  if (y <= 1663) return "MAPDIR6";
  return "MAPDIR7";
}
