// The state of the two views of the level seen from above: `CAutomapView` (the one
// `automap_view`) with the minimap's zoom, the map book's automap zoom and centre, the level's
// middle and the 256 greys the indoor minimap shades lines with; the outdoor minimap zoom carried
// from map to map (`outdoor_minimap_zoom`), the minimap's event lines (`minimap_event_lines`) and
// its cache of the resampled outdoor picture (`minimap_cache`). Also the rules both views share:
// the seen rule of an outline record, the wizard eye's level and the direction arrow's picture.
//
// Owned by the 3D world. The level loaders end with reset_for_level, the window procedure
// rebuilds the greys after a display change, the map book's buttons pan and zoom, the game
// screen's zoom buttons change the minimap zoom; the drawing lives in the interface
// (interface/Minimap.h), the hints read the zooms and centres. Main thread only.
//
// Zooms are 16.16 scales from world units to screen pixels. The minimap's: indoors 256-4096 (1024
// at each indoor load), outdoors 512-2048 (`outdoor_minimap_zoom` at each outdoor load). The
// automap's: 384, 768, 1536 or 3072 (3072 only indoors), 384 at each load.
#pragma once
#include <cstdint>

class CAutomapView {
 public:
  static constexpr int32_t kMinAutomapZoom = 384;
  static constexpr int32_t kMaxOutdoorAutomapZoom = 1536;
  static constexpr int32_t kMaxIndoorAutomapZoom = 3072;
  static constexpr int32_t kPanStep = 512;

  // The greys, then indoors the middle of the outline's bounding box and minimap zoom 1024,
  // outdoors middle (0, 0) and `outdoor_minimap_zoom`; automap zoom 384.
  void reset_for_level();
  // greys[i] = the screen colour of (i, i, i).
  void build_palette();
  // The map book's buttons: the centre moves 512 units (north: y up), then clamp.
  void pan_north();
  void pan_south();
  void pan_east();
  void pan_west();
  // Double (at most 1536 outdoors, 3072 indoors) or halve (at least 384) the automap zoom, centre
  // on the party, then clamp.
  void zoom_in();
  void zoom_out();
  // Keep the centre within m = (44 - (88 >> zoom / 384)) x 512 units of the map centre on each
  // axis (y high, x low, y low, x high): 0 at 384, 11264 at 768, 19968 at 1536, 22528 at 3072.
  void clamp();
  // The game screen's zoom buttons: double or halve the minimap zoom within its bounds (indoors
  // 256-4096, outdoors 512-2048); outdoors the new zoom also becomes `outdoor_minimap_zoom`.
  void zoom_minimap_in();
  void zoom_minimap_out();

  int32_t minimap_zoom = 1024;
  int32_t automap_zoom = kMinAutomapZoom;
  int32_t automap_centre_x = 0, automap_centre_y = 0;
  int16_t map_centre_x = 0, map_centre_y = 0;
  uint16_t greys[256] = {};
};
extern CAutomapView automap_view;

// The minimap zoom of the next outdoor map; 512 from start-up.
extern int32_t outdoor_minimap_zoom;

// The indoor minimap's outline records with events, drawn blue after the others (wizard eye 3+).
struct MinimapEventLines {
  static constexpr int kCapacity = 49;
  uint16_t records[kCapacity] = {};
  int32_t count = 0;
};
extern MinimapEventLines minimap_event_lines;

// The last resampled outdoor picture of the minimap, 137 x 117 screen pixels.
constexpr int kMinimapWidth = 137;
constexpr int kMinimapHeight = 117;
extern uint16_t minimap_cache[kMinimapWidth * kMinimapHeight];

// The seen rule of indoor outline record `i`: false (draw nothing, mark nothing) when either facet
// is invisible, or when the record is not seen yet and neither facet has been drawn; a record
// that passes for the first time gets flag bit 0 and its seen bit. False too for a record outside
// the level's outline.
bool outline_passes_seen_rule(int i);

// The wizard eye: party buff 19 while its expiry is positive, at its mastery; an NPC of profession
// 38 travelling with the party makes it level 2 whatever the buff says. Level 0 when off.
int wizard_eye_level();

// The direction arrow's picture for a yaw (any value; taken AND 2047): "MAPDIR8" east, then
// counter-clockwise "MAPDIR1" north-east to "MAPDIR7" south-east.
const char* automap_arrow_name(int32_t yaw);
