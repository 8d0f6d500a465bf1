/*
 * Builds one fixed 128 x 128 outdoor map in memory. Heights come first, then the cell classes that
 * become tile bytes, and last the decorations and the spawn point, which take their z from the
 * finished heights. A generator with a constant seed scatters the trees, so every run draws the
 * same sequence.
 */
#include "datagen/outdoor_second.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "datagen/outdoor_demo.h"

namespace datagen {

namespace {

constexpr int kGrid = 128;
constexpr int kRoadColumn = 64;  // x 0..512: the side starts stand on it

struct Lcg {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

double gauss(double dx, double dy, double sigma) { return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)); }

int meadow_height(int c, int r) {
  double h = 10 + 6 * std::sin(c * 0.11) * std::cos(r * 0.09);
  h += 40 * gauss(c - 30, r - 34, 9) + 28 * gauss(c - 98, r - 52, 11) + 34 * gauss(c - 44, r - 100, 8);
  // The road runs along a level strip.
  const double from_road = std::abs(c + 0.5 - (kRoadColumn + 0.5));
  // The factor is 0 up to two columns from the road and 1 from seven on: columns 62 to 66 are flat
  // at height 0, column 67 keeps a fifth of its height, column 71 all of it.
  h *= std::clamp((from_road - 2.0) / 5.0, 0.0, 1.0);
  return std::clamp(int(std::lround(h)), 0, 255);
}

OdmDecoration placed(const OdmMap& map, const char* name, int32_t x, int32_t y, int32_t yaw, int16_t degrees = 0) {
  OdmDecoration d;
  d.name = name;
  // Reads the ground under the point, so the heights must be final before anything is placed.
  d.at = {x, y, odm_ground_height(map, x, y)};
  d.yaw = yaw;
  d.degrees = degrees;
  return d;
}

}  // namespace

OdmMap make_second_map() {
  OdmMap map;
  map.name = "out07";
  map.file_name = kSecondMapName;
  map.sky = "plansky1";
  map.ground = "grastyl";
  for (int r = 0; r <= kGrid - 1; ++r)
    for (int c = 0; c <= kGrid - 1; ++c) map.heights[size_t(r) * kGrid + size_t(c)] = uint8_t(meadow_height(c, r));
  std::vector<OdmGround> g(size_t(kGrid) * kGrid, OdmGround::grass);
  for (int r = 0; r < kGrid; ++r) {
    // The road is laid before the pond, so water would win where they overlap; the pond's columns
    // start far east of 64.
    g[size_t(r) * kGrid + kRoadColumn] = OdmGround::road;
    for (int c = 0; c < kGrid; ++c)
      if (std::hypot(c - 90.5, r - 92.5) < 5.5) g[size_t(r) * kGrid + size_t(c)] = OdmGround::water;
  }
  // The pond's bed lies below its shore.
  for (int r = 84; r <= 101; ++r)
    for (int c = 82; c <= 99; ++c)
      if (std::hypot(c - 90.5, r - 92.5) < 7) map.heights[size_t(r) * kGrid + size_t(c)] = 2;
  map.tiles = outdoor_tile_bytes(g);
  map.decorations.push_back(placed(map, "Party Start", 256, 0, 1536));
  map.decorations.push_back(placed(map, "North Start", 256, 21248, 1536));
  map.decorations.push_back(placed(map, "South Start", 256, -21248, 512));
  map.decorations.push_back(placed(map, "East Start", 21248, 256, 1024));
  map.decorations.push_back(placed(map, "West Start", -21248, 256, 0, 0));
  // Copses of trees, kept off the road.
  Lcg rng{4077u};
  for (int copse = 0; copse < 14; ++copse) {
    const int32_t cx = int32_t(rng.next() % 56000) - 28000, cy = int32_t(rng.next() % 56000) - 28000;
    for (int i = 0; i < 9; ++i) {
      const int32_t x = cx + int32_t(rng.next() % 2400) - 1200, y = cy + int32_t(rng.next() % 2400) - 1200;
      // A tree dropped here has used two draws but not the one for its angle, so changing this
      // limit shifts all later trees.
      if (std::abs(x - 256) < 1200) continue;
      map.decorations.push_back(placed(map, "tree01", x, y, 0, int16_t(rng.next() % 360)));
    }
  }
  // A line of trees along the road south of the arrival, to show the way.
  for (int i = 0; i < 8; ++i) {
    map.decorations.push_back(placed(map, "tree01", -900, 19000 - i * 1400, 0, int16_t(i * 40)));
    map.decorations.push_back(placed(map, "tree01", 1400, 18300 - i * 1400, 0, int16_t(i * 55)));
  }
  map.spawns.push_back({{8192, -8192, odm_ground_height(map, 8192, -8192)}, 1024, 3, 1});
  return map;
}

}  // namespace datagen
