// The outdoor time of day: darkness, night, the sun and the daily fog roll; the fog colour.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/TrigTables.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorShade.h"

namespace {

int64_t party_minutes() { return party.game_time > 0 ? (party.game_time >> 8) : 0; }

// The fog chances (a, b, c) of a map statistics row; false for a row that keeps its fog.
struct FogChances {
  int a, b, c;
};
bool fog_chances(int row, FogChances* out) {
  switch (row) {
    case 1: case 2: case 3: case 4: case 5: case 12: case 13: case 14:
      *out = {20, 10, 5};
      return true;
    case 6: case 11:
      *out = {10, 5, 0};
      return true;
    case 9:
      *out = {20, 30, 50};
      return true;
    case 10:
      *out = {30, 20, 10};
      return true;
    case 15:
      *out = {0, 100, 0};
      return true;
    default:
      return false;  // rows 7 and 8, and maps the first fifteen rows do not hold
  }
}

}  // namespace

int party_clock_hour() { return static_cast<int>((party_minutes() / 60) % 24); }
int party_clock_minute() { return static_cast<int>(party_minutes() % 60); }

float darkness_for_hour() {
  const int h = party_clock_hour(), m = party_clock_minute();
  if (h < 5 || h >= 21) {
    is_night = true;
    return 1.0f;
  }
  is_night = false;
  if (h == 5) return float(60 - m) * (1.0f / 60.0f);
  if (h == 20) return float(m) * (1.0f / 60.0f);
  return 0.0f;
}

void COutdoorMap::update_sun() {
  const int h = party_clock_hour(), m = party_clock_minute();
  if (h < 5 || h >= 21) return;
  const int t = (h - 5) * 60 + m;
  const int a = 1024 * t / 960;
  sun_direction[0] = trig_tables.cos(a);
  sun_direction[1] = 0;
  sun_direction[2] = trig_tables.cos(a - 512);
  for (int i = 0; i < 3; ++i) sun_direction_negated[i] = -sun_direction[i];
  const int tt = t < 480 ? t : 960 - t;
  sun_level = static_cast<int32_t>(20.0f - float(tt) * (1.0f / 480.0f) * 20.0f);
  // The minute of the day: an update an exact number of hours later still counts as a change.
  sun_minute = h * 60 + m;
}

void COutdoorMap::update_daylight() { darkness = darkness_for_hour(); }

int building_light_level(const int32_t normal[3]) {
  const int32_t* s = outdoor_map.sun_direction;
  const int64_t dot =
      (int64_t{normal[0]} * s[0] + int64_t{normal[1]} * s[1] + int64_t{normal[2]} * s[2]) >> 16;  // 16.16
  const double lit = std::max(0.0, double(dot) / 65536.0);
  return std::clamp(31 - static_cast<int>(std::lrint(std::min(31.0 * lit, 1e6))), 0, 31);
}

void roll_daily_fog() {
  if (map_kind != MAP_KIND_OUTDOOR) return;
  COutdoorMap& map = outdoor_map;
  FogChances chances;
  if (fog_chances(map_stats.find_by_file_name(map.name), &chances)) {
    fog_flags &= ~1;
    const int r = plat::crt_rand() % 100;
    if (r < chances.a) {
      fog_start = 4096, fog_end = 8192;
      fog_flags |= 1;
    } else if (r < chances.a + chances.b) {
      fog_start = 0, fog_end = 4096;
      fog_flags |= 1;
    } else if (chances.c > 0 && r < chances.a + chances.b + chances.c) {
      fog_start = 0, fog_end = 2048;
      fog_flags |= 1;
    }
  }
  if (map_is_out15 || strcasecmp(map.name, "out15.odm") == 0) fog_start = 50, fog_end = 5000;  // the dense fog of the special map
  map.location.fog_flags = fog_flags;
  map.location.fog_start = fog_start;
  map.location.fog_end = fog_end;
}
