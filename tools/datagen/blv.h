// Indoor levels: the level file ".blv" (archive body and loose form), the level state ".dlv" as
// the games archive ships it, the 16-byte packed entry header of both, and the generated demo
// level "d01.blv".
//
// The writer takes a level described by its geometry (vertices, facets by vertex lists, sectors
// by facet lists) and derives everything the file stores about it: facet planes in float and
// 16.16, sloped floor functions, bounding boxes, dominant planes, per-vertex texture coordinates,
// the blob sizes and the lists in their blobs.
//
// Geometry convention (shared with collision and the renderers): a facet's normal points into its
// front sector, and its vertices run counter-clockwise seen from that side, so that
// (v1 - v0) x (v2 - v1) points along the normal; the plane is n . p + d = 0 with d = -n . v0,
// positive inside the front sector. Floors face up (+z), ceilings down, walls into their room.
// Portals face their front sector; the back sector lies behind them. Facets are convex; a wall
// with an opening is split into convex pieces around it, and a vertex lying on another facet's
// edge is part of that facet's vertex list too (no T-junctions), except the vertices of doors,
// which move. Texture coordinates of a vertex are (p . u_axis, p . v_axis) with the axes of the
// facet's kind (walls: u = (-ny, nx, 0), v = (0, 0, -1); floors and ceilings: u = (1, 0, 0),
// v = (0, -1, 0)), in texels of one world unit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/entry.h"

namespace datagen {

// The 16-byte header (91969, "orvq", stored size, unpacked size) and the body: zlib data when
// that is smaller than the body (Packing::zlib), else the body as it is with stored = unpacked.
Bytes make_packed_entry(const Bytes& body, Packing packing = Packing::zlib);

struct BlvPoint {
  int32_t x = 0, y = 0, z = 0;
  bool operator==(const BlvPoint&) const = default;
};

struct BlvFacet {
  std::vector<int> vertices;  // counter-clockwise seen from the front sector
  uint8_t kind = 1;           // 1 wall, 3 floor, 4 sloped floor, 5 ceiling, 6 sloped ceiling
  uint32_t attributes = 0;    // the dominant-plane bits are added by the writer
  int front_sector = 0;
  int back_sector = 0;
  std::string texture;        // at most 9 characters
  int16_t event_id = 0;
  int16_t group = 0;                     // the facet group of the event commands
  int16_t texture_u = 0, texture_v = 0;  // offsets of the facet extra
};

struct BlvSector {
  uint32_t flags = 0;
  std::vector<int> floors, walls, ceilings, portals;
  std::vector<int> facets;  // every facet of the sector: the direct ones, then those of BSP nodes
  int direct_facets = 0;
  std::vector<int> decorations, lights;
  int16_t base_light = 0;
  int16_t first_bsp_node = -1;
};

struct BlvLight {
  BlvPoint at;
  int16_t radius = 0;
  uint8_t red = 255, green = 255, blue = 255;
  uint8_t type = 5;
  uint16_t flags = 0;
};

struct BlvDecoration {
  std::string name;  // the decoration kind's name
  BlvPoint at;
  int32_t direction = 0;
  uint16_t flags = 0;
  int16_t event_id = 0;
  int16_t trigger_radius = 0;  // "Event Trigger" decorations: the reach of the trigger
};

struct BlvDoor {
  uint32_t id = 0;
  std::array<int32_t, 3> direction = {0, 0, 65536};  // 16.16 unit vector
  int32_t move_length = 0;
  int32_t speed_back = 0, speed_out = 0;
  std::vector<int> vertices, facets, sectors;
};

struct BlvBspNode {
  int16_t front = -1, back = -1, first = 0, count = 0;
};

struct BlvSpawn {
  BlvPoint at;
  uint16_t radius = 0, kind = 3, index = 0;
};

// An item lying on the floor in the level's state (a 112-byte world object record carrying it;
// the loader takes its object kind from the item kind). Gold carries its amount.
struct BlvItem {
  BlvPoint at;
  int16_t sector = 0;
  int32_t item_id = 0;
  int32_t gold = 0;
  uint32_t item_flags = 0;
  int32_t power = 0;  // a potion's power (a potion without one draws it when the level loads)
};

// One item of a chest record: the kind, a potion's power (the standard-enchantment field), a gold
// heap's amount (the special-enchantment field), the item flags.
struct BlvChestItem {
  int32_t id = 0;
  int32_t power = 0;
  int32_t gold = 0;
  uint32_t flags = 0;
};

// A chest record's kind (0-7), flags (1 trapped, 2 laid out, 4 identify at the first layout) and
// items, in its slots after the placeholders of first_chest_items (chest 0).
struct BlvChest {
  int16_t kind = 0;
  uint16_t flags = 0;
  std::vector<BlvChestItem> items;
};

struct BlvOutline {
  int vertex1 = 0, vertex2 = 0, facet1 = 0, facet2 = 0;
  int16_t height = 0;
};

struct BlvLevel {
  std::vector<BlvPoint> vertices;
  std::vector<BlvFacet> facets;
  std::vector<BlvSector> sectors;  // sector 0 is the empty sector outside the level
  std::vector<BlvLight> lights;
  std::vector<BlvDecoration> decorations;
  std::vector<BlvDoor> doors;
  std::vector<BlvBspNode> bsp_nodes;
  std::vector<BlvSpawn> spawns;
  std::vector<BlvOutline> outlines;
  int chests = 1;  // chest records of the state
  // Item ids of the first chest's slots (the rest empty); -L is a random item of treasure level L,
  // replaced when the level is first entered.
  std::vector<int32_t> first_chest_items;
  // The chests' kinds, flags and further items, by chest number (chests past the list: kind 0, no
  // flags, empty).
  std::vector<BlvChest> chest_records;
  std::vector<Bytes> actors;  // 836-byte actor records of the state
  std::vector<BlvItem> items;  // items on the floor in the state
};

// Derived facet data, as the writer stores it.
struct BlvPlane {
  std::array<float, 4> plane{};      // nx, ny, nz, d
  std::array<int32_t, 4> fixed{};    // the same in 16.16
  std::array<int32_t, 3> floor{};    // a, b, c of z = (a x + b y + c) / 65536 (0 for walls)
  uint32_t plane_bit = 0;            // 0x100 x-y, 0x200 x-z, 0x400 y-z
};
BlvPlane blv_facet_plane(const BlvLevel& level, const BlvFacet& facet);

// The archive body, the loose file, and the pristine state body (its header, no seen bits, the
// facets' attributes, the doors at rest).
Bytes make_blv_body(const BlvLevel& level);
Bytes make_blv_loose(const BlvLevel& level);
Bytes make_dlv_body(const BlvLevel& level);

// The generated level "d01.blv": a hall with a sunken pit, a corridor closed by a door, and a
// lower and an upper room joined by a shaft. Its sectors: 1 hall, 2 corridor, 3 lower room,
// 4 upper room, 5 pit. The door's faces run event 1 (the door, "d01.evt"), the hall's south wall
// (at y 0, facing north) is the wall panel: event 2, facet group 1. Its light 0 lights the hall;
// a "Party Start" west of the pit (192, 512, 0), facing east, is where a new game begins.
// Its state holds the demo actors (datagen/monsters.h): two goblins in the lower room, a
// townsperson in the hall; a gold pile of kDemoGoldAmount (item kDemoGoldItem) just beyond the
// pit, 488 units straight ahead of the start, and a healing potion (item kDemoFloorItem) on the
// hall's floor ahead to the left.
BlvLevel make_demo_level();
// The benchmark's larger level: twelve rooms of 1280 x 1280 x 512 in a grid of four columns
// (along +x) by three rows (along +y), each opening into its neighbours through doorways of
// 256 x 256 in the middle of the shared walls. Floors, ceilings and walls are tiled in squares
// of 256 units (about 90 facets a room), each room has three coloured lights and eight torches
// (decorations named "torch"). Room (column c, row r) is sector 1 + r * 4 + c and spans
// x from c * 1280, y from r * 1280, z 0 to 512; its eye height is free.
BlvLevel make_bench_level();

// A hostile level for the portal traversal's bounds. Sectors 1 and 2 fill the same space and
// open into each other through two portals that both face the eye at (0, 0, 64) looking along +x
// (the smaller one behind the larger), so every portal view node opens the next one until the
// node table is full. Both sectors walk one BSP chain of `depth` nodes whose leaf holds their
// portal, so every node's walk meets its portal `depth` nodes deep. The floor under the eye is
// sector 1's.
BlvLevel make_bsp_chain_level(int depth);

constexpr int kDemoGoldItem = 198;
constexpr int kDemoGoldAmount = 250;
constexpr int kDemoFloorItem = 222;

constexpr const char* kDemoLevelName = "d01.blv";
constexpr const char* kDemoStateName = "d01.dlv";

}  // namespace datagen
