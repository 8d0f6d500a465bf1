// The outdoor light model as the drawers use it: light levels (0 brightest .. 31 black) and
// palette rows of the software path for terrain and building spans and outdoor billboards, and the
// shade colours and fog factors of the hardware path, from the time of day (`outdoor_map`'s
// darkness and sun, `is_night`), the map's distance fog (`fog_flags`, `fog_start`, `fog_end`), the
// special map "out15.odm", the party's light and the party's red flash.
//
// Owned by the 3D world. The span mappers, the sky, the plain fill, the billboard drawer
// (OutdoorSpans.h, OutdoorBillboards.h) call it; on the hardware path the outdoor drawers hand the
// display each vertex's light (vertex_light) and the frame its fog (fog_for_3d_phase). The clock's side (OutdoorTime.cpp: darkness, `is_night`, the
// sun, the daily fog roll) fills the inputs: the frame driver updates the sun and the darkness
// every outdoor frame, the level entry once, the party's new day rolls the fog.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>

#include "engine/display/screen16_3d.h"

struct OutdoorPolygon;
struct Billboard;

// 1 while the hour is below 5 or at least 21.
extern bool is_night;
// The party's red-flash countdown as the drawers see it (above 0 while the flash lasts): every
// outdoor drawer then uses a palette's red table.
extern int32_t party_red_flash;

// ---- the time of day (OutdoorTime.cpp) ----

// The darkness of the party's clock: 1 before 5:00 and from 21:00 (night), fading out over the
// hour from 5:00 and in over the hour from 20:00, 0 in between. Sets is_night.
float darkness_for_hour();
// The party's clock: hour 0..23 and minute 0..59.
int party_clock_hour();
int party_clock_minute();
// A new day's fog for the outdoor map: by its map statistics row (rows 1..15, except 7 and 8, roll
// the runtime's generator for a fog range; other rows keep what they had), the dense fog of
// "out15.odm", the result kept in the map's location block. Nothing indoors.
void roll_daily_fog();
// The light level of a building facet from the sun: 31 - round(31 x max(0, sun . n)), n its
// stored 16.16 normal (64-bit products).
int building_light_level(const int32_t normal[3]);

// The night light radius: power x 1024 while the party's light effect lasts, else 1024 (world
// units).
int32_t night_light_radius();

struct ShadeLevels {
  int32_t near = 0, far = 0;
  bool red = false, fog = false;
};
// The light levels of a polygon at a 16.16 depth (negative: the polygon's ring distance).
ShadeLevels polygon_shade_levels(int64_t depth, const OutdoorPolygon& polygon, int bias, bool flat);

// The palette row of those levels (the texture's palette; the red table, the fog row or the shade
// row); a highlighted face takes its pulsed level in place of the near level.
const uint16_t* palette_row_for_levels(const OutdoorPolygon& polygon, bool fog, int near, int far);
const uint16_t* polygon_palette_row(const OutdoorPolygon& polygon, int64_t depth, int bias, bool flat);
// The first row of the 32-row table those levels choose (shade, fog or red).
const uint16_t* polygon_shade_tables(const OutdoorPolygon& polygon, bool fog, int near, int far);
// The palette row of an outdoor billboard of palette `slot` at its depth key.
const uint16_t* outdoor_billboard_palette_row(const Billboard& billboard, int slot, int32_t depth_key, int bias);

// Table accessors (32 rows of 256 colours per slot); bit 1 of `flags` gives the red table.
const uint16_t* red_table_of_slot(int slot);
const uint16_t* fog_table_row(int slot, int level, uint32_t flags);
const uint16_t* fog_table_of_slot(int slot, uint32_t flags);
const uint16_t* shade_table_of_slot(int slot, uint32_t flags);

// Hardware: the fog colour (0xAARRGGBB; 0 without fog), the fog factor (alpha in the top byte) and the shade colour (0x00RRGGBB) of a light
// level at a distance; `billboard` is an index of the frame's billboard list or -1.
uint32_t fog_color();
uint32_t fog_factor(float distance, bool flat);
uint32_t shade_color(int level, int bias, float distance, bool flat, int billboard);
// Both for the display's draws: shade_color (bias 0) and fog_factor of a vertex at `distance`.
VertexLight vertex_light(int level, float distance, bool flat, int billboard = -1);
// The fog of a 3D phase for the display's Begin3D: fog_color() on an outdoor map, none on any
// other (the phase then draws by the indoor rules).
std::optional<uint32_t> fog_for_3d_phase();
