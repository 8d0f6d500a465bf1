// The height field, its slope shading, the cell queries of the outdoor map and the ground height
// and steepness at a point.
#include "world/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "creatures/Collision.h"
#include "engine/data/PaletteManager.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorMap.h"
#include "world/TileTable.h"

// Shared scratch for the point queries: every height or steepness query overwrites it, so its
// contents describe only the cell asked about last.
TerrainCorners terrain_corners;

namespace {

uint8_t* take_map(int bytes, const char* tag) {
  return static_cast<uint8_t*>(memory_manager.alloc(nullptr, bytes, tag));
}

void free_map(uint8_t*& map) {
  memory_manager.free(map);
  // Nulling the pointer lets the null tests in the other methods see that the map is gone.
  map = nullptr;
}

// The light-independent shade direction, (1, -1, -1) / sqrt(3) (x east, y north, z up).
constexpr double kShadeX = 0.57735026918962584, kShadeY = -0.57735026918962584, kShadeZ = -0.57735026918962584;

// Normalises the vector and scales its dot product with the shade direction to 0..31. Faces turned
// away clamp to 0, and so does flat ground, whose raw value is about -17.9.
int shade_level(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length > 0.0) x /= length, y /= length, z /= length;
  const double level = 31.0 * (x * kShadeX + y * kShadeY + z * kShadeZ);
  return static_cast<int>(std::clamp(level, 0.0, 31.0));
}

// Fills terrain_corners for the cell under (x, y).
void fill_corners(int32_t x, int32_t y) {
  const int c = COutdoorMap::world_to_cell_x(x);
  const int r = COutdoorMap::world_to_cell_y(y);
  TerrainCorners& k = terrain_corners;
  // The corners go round the cell: 0 and 1 on row r - 1, 2 and 3 on row r. World y falls as the
  // row grows, so corners 0 and 1 have the larger y. The height and steepness formulas depend on
  // this order.
  const int columns[4] = {c, c + 1, c + 1, c};
  const int rows[4] = {r - 1, r - 1, r, r};
  for (int i = 0; i < 4; ++i) {
    k.x[i] = COutdoorMap::cell_to_world_x(columns[i]);
    k.y[i] = COutdoorMap::cell_to_world_y(rows[i]);
    k.height[i] = outdoor_map.height_at_cell(columns[i], rows[i]);
  }
}

// (d x 128 x t) >> 16 in 64 bits: d x t / 512 rounded down.
int64_t along(int64_t d, int64_t t) { return (d * 128 * t) >> 16; }

// The cell is split along the diagonal from corner 0 to corner 2. A point nearer to corner 0 in y
// than in x lies in the triangle with corner 1; points on the diagonal go to the one with corner
// 3. fill_corners must have run for the same point.
bool in_first_triangle(int32_t x, int32_t y) {
  const TerrainCorners& k = terrain_corners;
  return std::llabs(int64_t{k.y[0]} - y) < std::llabs(int64_t{x} - k.x[0]);
}

}  // namespace

// ---- COutdoorTerrain ----

bool COutdoorTerrain::allocate() {
  // Existing maps are freed first, so a repeated call does not leak them, but their contents are
  // lost.
  free_map(shade_map);
  free_map(attribute_map);
  free_map(tile_map);
  free_map(height_map);
  height_map = take_map(kCells, "HMAP");
  tile_map = take_map(kCells, "TMAP");
  attribute_map = take_map(kCells, "AMAP");
  // Two bytes per cell, one for each of its triangles.
  shade_map = take_map(2 * kCells, "DMAP");
  if (height_map && tile_map && attribute_map && shade_map) return true;
  // All or nothing: if one allocation fails, the others are given back as well.
  release();
  return false;
}

int COutdoorTerrain::set_defaults() {
  if (height_map) std::memset(height_map, 0, kCells);
  // Tile byte 90 is the first tile of the first tile set, as tile_index_of_byte maps it.
  if (tile_map) std::memset(tile_map, 90, kCells);
  if (attribute_map) std::memset(attribute_map, 0, kCells);
  if (shade_map) std::memset(shade_map, 0, 2 * kCells);
  width = height = kSize;
  x_shift = y_shift = 7;
  x_mask = y_mask = kSize - 1;
  return 1;
}

// A width of 0 also makes compute_shades return at once.
void COutdoorTerrain::reset_size() {
  width = height = 0;
  x_shift = y_shift = 0;
  x_mask = y_mask = 0;
}

void COutdoorTerrain::release() {
  free_map(shade_map);
  free_map(attribute_map);
  free_map(tile_map);
  free_map(height_map);
  reset_size();
}

// Returns the raw byte and repeats the border outside the grid, unlike height_at_cell, which
// scales by 32 and gives 0 there. compute_shades relies on this when it reads one column or row
// past the edge.
int COutdoorTerrain::height_byte(int column, int row) const {
  if (!height_map) return 0;
  column = std::clamp(column, 0, kSize - 1);
  row = std::clamp(row, 0, kSize - 1);
  return height_map[row * kSize + column];
}

void COutdoorTerrain::compute_shades(int x1, int y1, int x2, int y2) {
  if (!height_map || !shade_map || width != kSize) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The range starts one cell early because a cell's shade also uses the heights at c + 1 and r +
  // 1. A change at (10, 10) therefore re-shades columns and rows 9 and 10.
  for (int r = std::max(y1 - 1, 0); r <= std::min(y2, kSize - 1); ++r)
    for (int c = std::max(x1 - 1, 0); c <= std::min(x2, kSize - 1); ++c) {
      const double h00 = height_byte(c, r) * 32.0, h01 = height_byte(c + 1, r) * 32.0;
      const double h10 = height_byte(c, r + 1) * 32.0, h11 = height_byte(c + 1, r + 1) * 32.0;
      // Unnormalised normals of the two triangles, for cells 512 wide (262144 is 512 squared).
      // Ground that drops 1024 from west to east and is level from north to south gives the
      // direction (2, 0, 1) and shade 8.
      const int first = shade_level(512.0 * (h00 - h01), 512.0 * (h11 - h01), 262144.0);
      const int second = shade_level(-512.0 * (h11 - h10), -512.0 * (h00 - h10), 262144.0);
      // The triangle with corner 1 takes the odd byte, the one with corner 3 the even byte.
      shade_map[2 * (r * width + c) + 1] = static_cast<uint8_t>(first);
      shade_map[2 * (r * width + c)] = static_cast<uint8_t>(second);
    }
}

// ---- COutdoorMap's cell queries ----

int COutdoorMap::tile_byte_at_cell(int column, int row) const {
  if (!on_grid(column, row) || !terrain.tile_map) return 0;
  return terrain.tile_map[row * COutdoorTerrain::kSize + column];
}

int COutdoorMap::tile_index_of_byte(int byte) const {
  if (byte < 90) return byte;
  // Three sets of 36 tiles: byte 130 is 40 past the start, so it is tile 4 of set 1. Bytes 198 to
  // 233 continue with set 3.
  if (byte < 198) return tile_sets[(byte - 90) / 36].first + (byte - 90) % 36;
  if (byte < 234) return tile_sets[3].first + (byte - 198);
  return 0;  // no tile: the first record
}

int COutdoorMap::tile_at_cell(int column, int row) const {
  if (!on_grid(column, row)) return 0;
  return tile_table.record(tile_index_of_byte(tile_byte_at_cell(column, row))).bitmap;
}

int COutdoorMap::tile_attributes_at_cell(int column, int row) const {
  if (!on_grid(column, row)) return 0;
  return tile_table.record(tile_index_of_byte(tile_byte_at_cell(column, row))).attributes;
}

int COutdoorMap::height_at_cell(int column, int row) const {
  if (!on_grid(column, row) || !terrain.height_map) return 0;
  return terrain.height_map[row * COutdoorTerrain::kSize + column] * 32;
}

// Reduces a tile byte to the first tile of its set, so that all tiles of a set are classed alike.
// Bytes from 234 up belong to no set and come back unchanged.
int COutdoorMap::tile_set_base(int byte) const {
  if (byte < 90) return 0;
  const int set = (byte - 90) / 36;
  return set <= 3 ? tile_sets[set].first : byte;
}

int COutdoorMap::tile_attributes_at_world(int32_t x, int32_t y) const {
  const int c = world_to_cell_x(x), r = world_to_cell_y(y);
  return on_grid(c, r) ? tile_attributes_at_cell(c, r) : 0;
}

int COutdoorMap::tile_bitmap_at_world(int32_t x, int32_t y) const {
  const int c = world_to_cell_x(x), r = world_to_cell_y(y);
  // Outside the grid the answer is -1, since 0 could be a real bitmap.
  return on_grid(c, r) ? tile_at_cell(c, r) : -1;
}

int COutdoorMap::ground_sound_at_cell(int column, int row, bool running) const {
  // Base 0 covers points off the grid as well as bytes below 90, and both get the default sound.
  const int base = on_grid(column, row) ? tile_set_base(tile_byte_at_cell(column, row)) : 0;
  int sound;
  if (base == 0) {
    sound = 92;
  } else {
    const int type = tile_table.record(base).type;
    if (type == 0 || type == 8)
      sound = 93;
    else if (type == 1)
      sound = 97;
    else if (type == 2)
      sound = 91;
    else if (type == 3)
      sound = 90;
    else if (type == 5)
      sound = 101;
    else if (type == 6)
      sound = 88;
    else if (type == 7)
      sound = 100;
    else if ((type >= 10 && type <= 17) || (type >= 22 && type <= 27))
      sound = 96;
    else
      sound = 95;
  }
  // Each running sound has a number 39 below its walking one: 93 becomes 54.
  return running ? sound - 39 : sound;
}

// Marks cells within 10 of the centre as seen and those within 7 as visited. Bits are only ever
// set here. The loops stop at +9, so the cell exactly 10 away on the high side is not reached.
int COutdoorMap::reveal_around(int column, int row, int /*unused*/) {
  for (int i = row - 10; i <= row + 9; ++i)
    for (int j = column - 10; j <= column + 9; ++j) {
      const int d = (i - row) * (i - row) + (j - column) * (j - column);
      // The bit maps cover 88 x 88 cells, starting at grid cell 20 in both directions.
      if (d > 100 || j < 20 || j > 107) continue;
      const int base = (i - 20) * 88;
      // 7656 is the base of the last row (87 x 88); rows outside the area would index past the bit
      // map.
      if (base < 0 || base > 7656) continue;
      const int bit = base + (j - 20);
      // The highest bit comes first. Column 30, row 21 is bit 98, which is mask 0x20 in byte 12.
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit & 7));
      seen_bits[bit >> 3] |= mask;
      if (d <= 49) visited_bits[bit >> 3] |= mask;
    }
  return 1;
}

namespace {

// Takes coordinates within the 88 x 88 area, so grid cells must have 20 subtracted. The bit order
// must match reveal_around.
bool reveal_bit(const uint8_t* bits, int x, int y) {
  if (x < 0 || x > 87 || y < 0 || y > 87) return false;
  const int bit = y * 88 + x;
  return (bits[bit >> 3] & (0x80 >> (bit & 7))) != 0;
}

}  // namespace

bool COutdoorMap::is_cell_visited(int x, int y) const { return reveal_bit(visited_bits, x, y); }
bool COutdoorMap::is_cell_seen(int x, int y) const { return reveal_bit(seen_bits, x, y); }

int COutdoorMap::terrain_kind_under_party(int32_t x, int32_t y, int32_t z) const {
  if (view_flags & 0x0008) return 2;
  int on_water = 0, model_facet = 0;
  // Called for its two outputs; the returned height is not used. Standing on a model or on water
  // overrides the tile below.
  get_outdoor_floor_z(x, y, z, party.height, 0, &on_water, &model_facet);
  if (model_facet != 0 || on_water) return 2;
  const int byte = tile_byte_at_cell(world_to_cell_x(x), world_to_cell_y(y) - 1);
  switch (tile_table.record(tile_set_base(byte)).type) {
    case 0: return 1;
    case 1:
    case 7: return 3;
    case 2: return 5;
    case 3:
    case 6: return 4;
    default: return 2;
  }
}

// ---- points ----

int terrain_height_at(int32_t x, int32_t y, int* is_water, int keep_water_surface) {
  fill_corners(x, y);
  const TerrainCorners& k = terrain_corners;
  const int column = COutdoorMap::world_to_cell_x(x), row = COutdoorMap::world_to_cell_y(y);
  // The tile belongs to the cell's upper row, row - 1, the same row as corners 0 and 1.
  const bool water = (outdoor_map.tile_attributes_at_cell(column, row - 1) & TILE_WATER) != 0;
  if (is_water) *is_water = water ? 1 : 0;
  const int offset = water && !keep_water_surface ? -60 : 0;
  const int32_t* h = k.height;
  if (h[0] == h[1] && h[1] == h[2] && h[2] == h[3]) return h[0] + offset;
  int64_t z;
  if (in_first_triangle(x, y))
    z = h[1] + along(h[0] - h[1], int64_t{k.x[1]} - x) + along(h[2] - h[1], int64_t{k.y[1]} - y);
  else
    z = h[3] + along(h[2] - h[3], int64_t{x} - k.x[3]) + along(h[0] - h[3], int64_t{y} - k.y[3]);
  return static_cast<int>(z + offset);
}

bool terrain_is_steep(int32_t x, int32_t y) {
  fill_corners(x, y);
  const int32_t* h = terrain_corners.height;
  if (h[0] == h[1] && h[1] == h[2] && h[2] == h[3]) return false;
  // Only the triangle under the point counts; the fourth corner is ignored.
  const int32_t a = in_first_triangle(x, y) ? h[1] : h[3];
  const int32_t b = in_first_triangle(x, y) ? h[0] : h[2];
  const int32_t c = in_first_triangle(x, y) ? h[2] : h[0];
  // Exactly 512, one cell's width, is not steep yet. Heights come in steps of 32, so 544 is the
  // first steep difference.
  return std::max({a, b, c}) - std::min({a, b, c}) > 512;
}

// ---- colours and vectors ----

int nearest_palette_index(const uint8_t* pixels, int palette_slot, int pixel_count) {
  if (screen.use_d3d || !pixels || pixel_count <= 0) return 0;
  const uint16_t* colours = palette_manager.shade_row(palette_slot, 0);
  const int blue_bits = palette_manager.blue_bits(), green_bits = palette_manager.green_bits();
  // The shifts assume red above green above blue in the 16-bit colour; the bit counts cover both
  // green widths.
  auto red = [&](uint16_t c) { return int((c & palette_manager.red_mask()) >> (green_bits + blue_bits)); };
  auto green = [&](uint16_t c) { return int((c & palette_manager.green_mask()) >> blue_bits); };
  auto blue = [&](uint16_t c) { return int(c & palette_manager.blue_mask()); };
  int64_t sum_r = 0, sum_g = 0, sum_b = 0, n = 0;
  for (int i = 0; i < pixel_count; ++i) {
    // Index 0 is left out of the average, though it can still be chosen as the result.
    if (pixels[i] == 0) continue;
    const uint16_t c = colours[pixels[i]];
    sum_r += red(c), sum_g += green(c), sum_b += blue(c);
    ++n;
  }
  if (n == 0) return 0;
  const int mr = int(sum_r / n), mg = int(sum_g / n), mb = int(sum_b / n);
  int best = 0, best_difference = INT32_MAX;
  for (int i = 0; i < 256; ++i) {
    const uint16_t c = colours[i];
    const int difference = std::abs(mr - red(c)) + std::abs(mg - green(c)) + std::abs(mb - blue(c));
    // A strict comparison, so the lowest index wins a tie.
    if (difference < best_difference) {
      best_difference = difference;
      best = i;
    }
  }
  return best;
}

// Scales a 16.16 vector to length 1 in place: (3.0, 4.0, 0) becomes (39322, 52429, 0). A zero
// vector stays as it is.
void normalize_fixed_vector(int32_t* x, int32_t* y, int32_t* z) {
  const float fx = static_cast<float>(*x) / 65536.0f, fy = static_cast<float>(*y) / 65536.0f;
  const float fz = static_cast<float>(*z) / 65536.0f;
  const float length = std::sqrt(fx * fx + fy * fy + fz * fz);
  if (!(length > 0.0f)) return;
  *x = static_cast<int32_t>(std::lrint(fx / length * 65536.0f));
  *y = static_cast<int32_t>(std::lrint(fy / length * 65536.0f));
  *z = static_cast<int32_t>(std::lrint(fz / length * 65536.0f));
}
