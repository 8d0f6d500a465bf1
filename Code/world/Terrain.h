// The ground of an outdoor map: `COutdoorTerrain`, the four byte maps over the 128 x 128 grid of
// 512-unit cells (corner heights, tile bytes, attribute bytes and the shade levels of each cell's
// two triangles), the slope shading that fills the shade map, and the point queries on the same
// two triangles per cell that the terrain renderer draws: `terrain_height_at` and
// `terrain_is_steep`. Also two small routines used with the map: `nearest_palette_index` (a
// texture's mean colour) and `normalize_fixed_vector`.
//
// Owned by the 3D world; the terrain is a member of `outdoor_map` (OutdoorMap.h), which also
// holds the cell queries (world <-> cell, tile, attributes, heights, footstep sounds, reveal
// bits). Callers of the point queries: movement and collision, spells, the interface, and the
// outdoor level load, which puts world objects on the ground.
//
// Grid: column c spans world x from (c - 64) x 512 eastwards, row r spans world y from
// (64 - r) x 512 southwards (y grows to the north, rows to the south). Maps are row-major
// (row x 128 + column). A corner height is its byte x 32. A cell's diagonal runs from its
// north-west to its south-east corner: the north-east triangle is the first of the cell, the
// south-west triangle the second.
//
// Main thread only.
#pragma once
#include <cstdint>

class COutdoorTerrain {
 public:
  static constexpr int kSize = 128;
  static constexpr int kCells = kSize * kSize;

  COutdoorTerrain() = default;
  COutdoorTerrain(const COutdoorTerrain&) = delete;
  COutdoorTerrain& operator=(const COutdoorTerrain&) = delete;

  // (Re)allocates the four maps through the memory manager ("HMAP", "TMAP", "AMAP", "DMAP");
  // false when any allocation fails (then none is kept).
  bool allocate();
  // Heights 0, tile bytes 90, attributes 0, shades 0, size 128, shifts 7, masks 127; returns 1.
  int set_defaults();
  // Frees the four maps and zeroes the size, shifts and masks.
  void release();
  void reset_size();

  // The shade levels (0 brightest .. 31) of the cells of columns x1 - 1 .. x2 and rows
  // y1 - 1 .. y2 that lie on the grid; heights past the last row or column read those of row or
  // column 127.
  void compute_shades(int x1, int y1, int x2, int y2);

  // Height byte of a grid corner, clamped to the grid.
  int height_byte(int column, int row) const;

  uint8_t* height_map = nullptr;     // "HMAP"
  uint8_t* tile_map = nullptr;       // "TMAP"
  uint8_t* attribute_map = nullptr;  // "AMAP"
  uint8_t* shade_map = nullptr;      // "DMAP", two bytes per cell: second, first triangle
  int16_t width = 0, height = 0;
  int16_t x_shift = 0, y_shift = 0;
  int32_t x_mask = 0, y_mask = 0;
};

// The four corners of the cell under the last point asked (world x, y and height), P0 and P1 on
// the cell's north edge (west, east), P2 and P3 on its south edge (east, west).
struct TerrainCorners {
  int32_t x[4] = {}, y[4] = {}, height[4] = {};
};
extern TerrainCorners terrain_corners;

// The ground height under (x, y) on the cell's triangle; `is_water` (may be null) gets 1 when the
// cell's tile is water, and the water lies 60 units below the corners unless
// `keep_water_surface` is set. Points off the grid read heights 0.
int terrain_height_at(int32_t x, int32_t y, int* is_water, int keep_water_surface);
// True when the triangle under (x, y) rises more than 512 units from its lowest to its highest
// corner.
bool terrain_is_steep(int32_t x, int32_t y);

// The palette index (of the slot's shade level 0) nearest to the mean colour of the non-zero
// pixels; 0 on the hardware path and for a texture without non-zero pixels.
int nearest_palette_index(const uint8_t* pixels, int palette_slot, int pixel_count);
// Scales a 16.16 vector to length 1.0 (65536), rounding ties to even; a zero vector stays zero.
void normalize_fixed_vector(int32_t* x, int32_t* y, int32_t* z);
