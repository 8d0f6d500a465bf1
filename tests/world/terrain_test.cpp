// The outdoor terrain without a map file: world <-> cell conversions, tile bytes through the tile
// sets, slope shading, heights and steepness on the cell's triangles, reveal bits, footstep sounds,
// the ground kind under the party, mean colours and fixed-point normalisation, and the map edges.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/data/PaletteManager.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "party/Party.h"
#include "world/OutdoorMap.h"
#include "world/Terrain.h"
#include "world/TileTable.h"

namespace {

// A tile table of `n` records: record i has bitmap 1000 + i, attributes i and the given type.
std::vector<uint8_t> table_image(int n, const std::vector<std::pair<int, TileDescriptor>>& special = {}) {
  std::vector<uint8_t> image(4 + size_t(n) * 26, 0);
  const uint32_t count = uint32_t(n);
  std::memcpy(image.data(), &count, 4);
  for (int i = 0; i < n; ++i) {
    TileDescriptor d{};
    d.bitmap = int16_t(1000 + i);
    d.attributes = uint16_t(i);
    d.type = 4;
    for (const auto& [index, s] : special)
      if (index == i) d = s;
    std::memcpy(image.data() + 4 + size_t(i) * 26, &d, 26);
  }
  return image;
}

TileDescriptor tile(int16_t type, uint16_t attributes, int16_t bitmap = 7) {
  TileDescriptor d{};
  d.type = type;
  d.attributes = attributes;
  d.bitmap = bitmap;
  return d;
}

class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    outdoor_map.reset();
    ASSERT_TRUE(outdoor_map.terrain.allocate());
    outdoor_map.terrain.set_defaults();
    for (OutdoorTileSet& set : outdoor_map.tile_sets) set = {};
    std::memset(outdoor_map.visited_bits, 0, sizeof outdoor_map.visited_bits);
    std::memset(outdoor_map.seen_bits, 0, sizeof outdoor_map.seen_bits);
    view_flags = 0;
  }
  void TearDown() override {
    outdoor_map.reset();
    tile_table.release();
    view_flags = 0;
  }
  static void set_height(int column, int row, int byte) {
    outdoor_map.terrain.height_map[row * 128 + column] = uint8_t(byte);
  }
  static void set_tile(int column, int row, int byte) { outdoor_map.terrain.tile_map[row * 128 + column] = uint8_t(byte); }
  static int shade(int column, int row, int triangle) {
    return outdoor_map.terrain.shade_map[2 * (row * 128 + column) + (triangle == 0 ? 1 : 0)];
  }
};

TEST_F(TerrainTest, WorldAndCellConversions) {
  EXPECT_EQ(COutdoorMap::world_to_cell_y(0), 64);
  EXPECT_EQ(COutdoorMap::world_to_cell_y(-1), 65);  // arithmetic shift
  EXPECT_EQ(COutdoorMap::world_to_cell_y(511), 64);
  EXPECT_EQ(COutdoorMap::world_to_cell_y(512), 63);
  EXPECT_EQ(COutdoorMap::world_to_cell_x(0), 64);
  EXPECT_EQ(COutdoorMap::world_to_cell_x(-1), 63);
  EXPECT_EQ(COutdoorMap::world_to_cell_x(-32768), 0);
  EXPECT_EQ(COutdoorMap::cell_to_world_x(0), -32768);
  EXPECT_EQ(COutdoorMap::cell_to_world_y(0), 32768);
  EXPECT_EQ(COutdoorMap::cell_to_world_y(127), -32256);
}

TEST_F(TerrainTest, TileBytesThroughTheTileSets) {
  const std::vector<uint8_t> image = table_image(100);
  tile_table.read_bin(image.data(), image.size());
  const int16_t firsts[4] = {10, 40, 50, 60};
  for (int i = 0; i < 4; ++i) outdoor_map.tile_sets[i].first = firsts[i];
  struct Case {
    int byte, index, base;
  };
  const Case cases[] = {
      {0, 0, 0},     {89, 89, 0},    {90, 10, 10},   {91, 11, 10},   {125, 45, 10}, {126, 40, 40},
      {161, 75, 40}, {162, 50, 50},  {197, 85, 50},  {198, 60, 60},  {233, 95, 60},
      {234, 0, 234},  // no tile: the first record; the base is the byte itself
      {255, 0, 255},
  };
  for (const Case& c : cases) {
    set_tile(5, 6, c.byte);
    EXPECT_EQ(outdoor_map.tile_index_of_byte(c.byte), c.index) << c.byte;
    EXPECT_EQ(outdoor_map.tile_set_base(c.byte), c.base) << c.byte;
    EXPECT_EQ(outdoor_map.tile_byte_at_cell(5, 6), c.byte);
    EXPECT_EQ(outdoor_map.tile_at_cell(5, 6), 1000 + c.index) << c.byte;
    EXPECT_EQ(outdoor_map.tile_attributes_at_cell(5, 6), c.index) << c.byte;
  }
  // An index past the table reads the first record.
  outdoor_map.tile_sets[3].first = 90;
  set_tile(5, 6, 233);
  EXPECT_EQ(outdoor_map.tile_at_cell(5, 6), 1000);
  // Off the grid: 0 for the cell queries, -1 for the bitmap at a world point.
  EXPECT_EQ(outdoor_map.tile_at_cell(-1, 0), 0);
  EXPECT_EQ(outdoor_map.tile_attributes_at_cell(0, 128), 0);
  EXPECT_EQ(outdoor_map.height_at_cell(128, 0), 0);
  EXPECT_EQ(outdoor_map.tile_bitmap_at_world(40000, 0), -1);
  EXPECT_EQ(outdoor_map.tile_attributes_at_world(0, -40000), 0);
  // A world point reads the cell that world_to_cell gives.
  set_tile(64, 64, 198);
  outdoor_map.tile_sets[3].first = 60;
  EXPECT_EQ(outdoor_map.tile_bitmap_at_world(100, 100), 1060);
}

TEST_F(TerrainTest, SlopeShadesOfBothTriangles) {
  // A flat grid is bright everywhere.
  std::memset(outdoor_map.terrain.shade_map, 77, 2 * 16384);
  outdoor_map.terrain.compute_shades(0, 0, 128, 128);
  for (int i = 0; i < 2 * 16384; ++i) ASSERT_EQ(outdoor_map.terrain.shade_map[i], 0) << i;

  // Corners of cell (10, 10): north-west 2048, north-east 1024, south-west and south-east 0. The
  // north-east triangle is a plane facing (2, -2, 1) / 3: level 31 / sqrt(3) = 17; the south-west
  // one faces (0, -4, 1) / sqrt(17): level 13.
  set_height(10, 10, 64);
  set_height(11, 10, 32);
  outdoor_map.terrain.compute_shades(10, 10, 10, 10);
  EXPECT_EQ(shade(10, 10, 0), 17);
  EXPECT_EQ(shade(10, 10, 1), 13);
  // The rectangle reaches one cell back: cell (9, 9) faces away from the shade direction.
  EXPECT_EQ(shade(9, 9, 0), 0);
  // Cells outside the rectangle keep their levels.
  set_height(40, 40, 64);
  set_height(41, 40, 32);
  outdoor_map.terrain.compute_shades(10, 10, 10, 10);
  EXPECT_EQ(shade(40, 40, 0), 0);
  outdoor_map.terrain.compute_shades(41, 41, 40, 40);  // corners in either order
  EXPECT_EQ(shade(40, 40, 0), 17);

  // The last row and column read the heights of row and column 127 past the edge: a cell whose
  // own corners are level is level.
  outdoor_map.terrain.shade_map[2 * (127 * 128 + 127)] = 99;
  set_height(127, 127, 200);
  outdoor_map.terrain.compute_shades(127, 127, 127, 127);
  EXPECT_EQ(shade(127, 127, 1), 0);
}

TEST_F(TerrainTest, HeightOnLevelWaterAndSlopedCells) {
  TileDescriptor water = tile(5, TILE_WATER);
  const std::vector<uint8_t> image = table_image(20, {{3, water}});
  tile_table.read_bin(image.data(), image.size());
  // Cell column 64, row 63 spans x 0..511 and y 0..511; its corners are (64, 63) north-west,
  // (65, 63) north-east, (65, 64) south-east, (64, 64) south-west.
  auto corners = [](int nw, int ne, int se, int sw) {
    set_height(64, 63, nw);
    set_height(65, 63, ne);
    set_height(65, 64, se);
    set_height(64, 64, sw);
  };
  int is_water = -1;
  corners(10, 10, 10, 10);
  EXPECT_EQ(terrain_height_at(100, 300, &is_water, 0), 320);
  EXPECT_EQ(is_water, 0);
  // Water lies 60 below its corners unless the surface is asked for.
  set_tile(64, 63, 3);
  EXPECT_EQ(terrain_height_at(100, 300, &is_water, 0), 260);
  EXPECT_EQ(is_water, 1);
  EXPECT_EQ(terrain_height_at(100, 300, &is_water, 1), 320);
  set_tile(64, 63, 90);

  // Only the north-west corner raised (512): the height falls off linearly on both triangles.
  corners(16, 0, 0, 0);
  struct Case {
    int32_t x, y, z;
  };
  const Case cases[] = {
      {100, 400, 400},  // nearer the west edge than the north edge: the south-west triangle
      {300, 400, 212},  // nearer the north edge: the north-east triangle
      {0, 0, 0},        // the south-west corner
      {0, 511, 511},
      {511, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(terrain_height_at(c.x, c.y, nullptr, 0), c.z) << c.x << "," << c.y;
  // On the west edge the second triangle holds whatever y is.
  EXPECT_EQ(terrain_height_at(0, 300, nullptr, 0), 300);
  // The corners of the last query.
  EXPECT_EQ(terrain_corners.height[0], 512);
  EXPECT_EQ(terrain_corners.x[1], 512);
  EXPECT_EQ(terrain_corners.y[0], 512);
  EXPECT_EQ(terrain_corners.y[3], 0);
  // Off the grid every corner is 0.
  EXPECT_EQ(terrain_height_at(40000, 0, nullptr, 0), 0);
  EXPECT_EQ(terrain_height_at(-40000, -40000, nullptr, 0), 0);
}

TEST_F(TerrainTest, SteepnessAboveARiseOf512) {
  auto corners = [](int nw, int ne, int se, int sw) {
    set_height(64, 63, nw);
    set_height(65, 63, ne);
    set_height(65, 64, se);
    set_height(64, 64, sw);
  };
  corners(0, 0, 0, 0);
  EXPECT_FALSE(terrain_is_steep(100, 100));
  corners(16, 0, 0, 0);  // a rise of exactly 512
  EXPECT_FALSE(terrain_is_steep(300, 400));
  EXPECT_FALSE(terrain_is_steep(100, 400));
  corners(17, 0, 0, 0);  // 544, the next height a byte can give
  EXPECT_TRUE(terrain_is_steep(300, 400));
  EXPECT_TRUE(terrain_is_steep(100, 400));
  // Only the triangle under the point counts: a raised north-east corner leaves the south-west
  // triangle level.
  corners(0, 20, 0, 0);
  EXPECT_TRUE(terrain_is_steep(400, 300));
  EXPECT_FALSE(terrain_is_steep(100, 400));
}

TEST_F(TerrainTest, RevealAroundTheCell20_20) {
  EXPECT_EQ(outdoor_map.reveal_around(20, 20, 12345), 1);
  int seen = 0, visited = 0;
  for (int y = -5; y < 93; ++y)
    for (int x = -5; x < 93; ++x) {
      const bool s = outdoor_map.is_cell_seen(x, y), v = outdoor_map.is_cell_visited(x, y);
      seen += s;
      visited += v;
      if (s) {
        // Only the south-east quarter of the circle (the grid starts at cell 20).
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x * x + y * y, 100);
        EXPECT_LE(x, 9);
        EXPECT_LE(y, 9);
      }
      if (v) {
        EXPECT_LE(x * x + y * y, 49);
      }
    }
  EXPECT_TRUE(outdoor_map.is_cell_seen(9, 0));
  EXPECT_TRUE(outdoor_map.is_cell_seen(6, 8));   // d = 100
  EXPECT_FALSE(outdoor_map.is_cell_seen(8, 7));  // d = 113
  EXPECT_TRUE(outdoor_map.is_cell_visited(7, 0));
  EXPECT_FALSE(outdoor_map.is_cell_visited(5, 5));  // d = 50
  EXPECT_EQ(seen, 88);
  EXPECT_EQ(visited, 45);
  // Bits are most significant first: cell (20, 20) is the top bit of the first byte.
  EXPECT_EQ(outdoor_map.seen_bits[0] & 0x80, 0x80);
  // Far from the grid nothing changes; the bit grid ends at 87.
  std::memset(outdoor_map.seen_bits, 0, sizeof outdoor_map.seen_bits);
  outdoor_map.reveal_around(107, 107, 0);
  EXPECT_TRUE(outdoor_map.is_cell_seen(87, 87));
  EXPECT_FALSE(outdoor_map.is_cell_seen(88, 87));
}

TEST_F(TerrainTest, FootstepSoundsByTheTileSetsType) {
  const std::vector<uint8_t> image =
      table_image(40, {{10, tile(0, 0)}, {11, tile(1, 0)}, {12, tile(2, 0)}, {13, tile(3, 0)}, {14, tile(5, 0)},
                       {15, tile(6, 0)}, {16, tile(7, 0)}, {17, tile(8, 0)}, {18, tile(10, 0)}, {19, tile(27, 0)},
                       {20, tile(9, 0)}, {21, tile(22, 0)}, {22, tile(18, 0)}});
  tile_table.read_bin(image.data(), image.size());
  struct Case {
    int first, sound;
  };
  const Case cases[] = {{10, 93}, {11, 97}, {12, 91}, {13, 90}, {14, 101}, {15, 88}, {16, 100},
                        {17, 93}, {18, 96}, {19, 96}, {20, 95}, {21, 96}, {22, 95}};
  set_tile(3, 3, 90);
  for (const Case& c : cases) {
    outdoor_map.tile_sets[0].first = int16_t(c.first);
    EXPECT_EQ(outdoor_map.ground_sound_at_cell(3, 3, false), c.sound) << c.first;
    EXPECT_EQ(outdoor_map.ground_sound_at_cell(3, 3, true), c.sound - 39) << c.first;
  }
  set_tile(3, 3, 50);  // a tile byte below 90 has no set: base 0
  EXPECT_EQ(outdoor_map.ground_sound_at_cell(3, 3, false), 92);
  EXPECT_EQ(outdoor_map.ground_sound_at_cell(-1, 3, true), 92 - 39);
}

TEST_F(TerrainTest, GroundKindUnderTheParty) {
  const std::vector<uint8_t> image = table_image(
      20, {{0, tile(4, 0)}, {10, tile(0, 0)}, {11, tile(7, 0)}, {12, tile(2, 0)}, {13, tile(6, 0)}, {14, tile(5, TILE_WATER)}});
  tile_table.read_bin(image.data(), image.size());
  // The party at (100, 100) stands on cell column 64, row 63.
  struct Case {
    int first, kind;
  };
  const Case cases[] = {{10, 1}, {11, 3}, {12, 5}, {13, 4}, {0, 2}, {14, 2}};
  set_tile(64, 63, 90);
  for (const Case& c : cases) {
    outdoor_map.tile_sets[0].first = int16_t(c.first);
    EXPECT_EQ(outdoor_map.terrain_kind_under_party(100, 100, 0), c.kind) << c.first;
  }
  // While the party moves, and on a building's floor, the kind is 2.
  outdoor_map.tile_sets[0].first = 10;
  view_flags = 0x0008;
  EXPECT_EQ(outdoor_map.terrain_kind_under_party(100, 100, 0), 2);
  view_flags = 0;
  // A building's floor: the movement tests (a model under the point).
}

TEST(OutdoorColours, NearestPaletteIndexOfTheMeanColour) {
  uint8_t colours[768] = {};
  for (int i = 0; i < 256; ++i) {
    const int v = i < 32 ? i * 8 : 0;
    colours[3 * i] = uint8_t(i < 32 ? v : 255);
    colours[3 * i + 1] = uint8_t(v);
    colours[3 * i + 2] = uint8_t(i < 32 ? v : 255);
  }
  palette_manager.reset();
  const int slot = palette_manager.add_palette(555, colours);
  ASSERT_GT(slot, 0);
  // Zero pixels do not count: the mean of indices 4 and 8 is index 6.
  const uint8_t pixels[] = {0, 4, 8, 0, 0};
  EXPECT_EQ(nearest_palette_index(pixels, slot, 5), 6);
  const uint8_t dark[] = {0, 0, 0};
  EXPECT_EQ(nearest_palette_index(dark, slot, 3), 0);
  EXPECT_EQ(nearest_palette_index(pixels, slot, 0), 0);
  palette_manager.reset();
}

TEST(OutdoorVectors, NormaliseFixedVectors) {
  struct Case {
    std::array<int32_t, 3> in, out;
  };
  const Case cases[] = {
      {{3 << 16, 4 << 16, 0}, {39322, 52429, 0}},
      {{0, 0, -7}, {0, 0, -65536}},
      {{1 << 30, 0, 0}, {65536, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},  // a zero vector stays zero
      {{-100, 100, 0}, {-46341, 46341, 0}},
  };
  for (const Case& c : cases) {
    int32_t x = c.in[0], y = c.in[1], z = c.in[2];
    normalize_fixed_vector(&x, &y, &z);
    EXPECT_EQ((std::array<int32_t, 3>{x, y, z}), c.out) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

TEST(OutdoorEdges, NeighbourDaysAndArrivalSides) {
  struct Case {
    const char* map;
    int32_t x, y;
    int result;
    const char* next;
    int days, side;
  };
  const Case cases[] = {
      {"out02.odm", 0, 22529, 1, "out04.odm", 5, 2},
      {"out02.odm", 0, 22528, 0, "", 0, 0},  // exactly on the limit: not at an edge
      {"out02.odm", 22529, 0, 1, "out04.odm", 7, 2},
      {"out02.odm", -22529, 0, 1, "out03.odm", 5, 3},
      {"out02.odm", 0, -22529, 1, "out11.odm", 5, 1},
      {"OUT03.ODM", 22529, 0, 1, "out02.odm", 5, 4},  // letter case does not matter
      {"out03.odm", -30000, 30000, 1, "out13.odm", 5, 3},  // a corner: east or west wins
      {"out04.odm", 22529, 0, 0, "", 0, 0},  // no neighbour there
      {"out05.odm", 0, 22529, 1, "out04.odm", 7, 4},
      {"out06.odm", 22529, 0, 1, "out11.odm", 5, 4},
      {"out11.odm", 0, -22529, 1, "out06.odm", 7, 3},
      {"out13.odm", 22529, 0, 1, "out03.odm", 5, 4},
      {"out14.odm", 0, -22529, 1, "out04.odm", 7, 1},
      {"out14.odm", -22529, 0, 0, "", 0, 0},  // west without the armour: none
      {"out15.odm", 22529, 0, 1, "out14.odm", 1, 4},
      {"out01.odm", 22529, 0, 0, "", 0, 0},
      {"out01.odm", 0, -22529, 1, "out07.odm", 2, 1},  // the town's south edge: the meadows
      {"out07.odm", 0, 22529, 1, "out01.odm", 2, 2},
      {"out07.odm", 0, -22529, 0, "", 0, 0},
      {"out16.odm", 22529, 0, 0, "", 0, 0},
      {"out00.odm", 22529, 0, 0, "", 0, 0},
      {"out2.odm", 22529, 0, 0, "", 0, 0},    // eight characters
      {"outx2.odm", 22529, 0, 0, "", 0, 0},
      {"d01.blv__", 22529, 0, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    char out[16] = {};
    travel_base_days = arrival_side = 0;
    EXPECT_EQ(adjacent_outdoor_map(c.map, c.x, c.y, out, sizeof out), c.result) << c.map << " " << c.x << "," << c.y;
    EXPECT_STREQ(out, c.next) << c.map;
    EXPECT_EQ(travel_base_days, c.days) << c.map;
    EXPECT_EQ(arrival_side, c.side) << c.map;
  }
  char small[9] = {};
  EXPECT_EQ(adjacent_outdoor_map("out02.odm", 0, 22529, small, sizeof small), 0);

  // With the armour on every member map 14's west leads to map 15 and clears three view bits;
  // three members in it are not enough.
  for (int m = 0; m < Party::kMembers; ++m) {
    Player& p = party.players[m];
    p.items[0] = Item();
    p.items[0].id = 604;
    p.items[0].equipped_slot = uint8_t(EQUIP_ARMOR + 1);
    if (m < 3) p.equipment[EQUIP_ARMOR] = 1;
  }
  char none[16] = {};
  EXPECT_EQ(adjacent_outdoor_map("out14.odm", -22529, 0, none, sizeof none), 0);
  party.players[3].equipment[EQUIP_ARMOR] = 1;
  view_flags = 0xFFFF;
  char out[16] = {};
  EXPECT_EQ(adjacent_outdoor_map("out14.odm", -22529, 0, out, sizeof out), 1);
  EXPECT_STREQ(out, "out15.odm");
  EXPECT_EQ(travel_base_days, 1);
  EXPECT_EQ(arrival_side, 3);
  EXPECT_EQ(view_flags, 0xFFFFu & ~(0x0004u | 0x0080u | 0x0200u));
  view_flags = 0;
  party = Party{};
  party.init_static();
}

}  // namespace
