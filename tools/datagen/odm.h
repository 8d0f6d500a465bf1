// Outdoor maps: the map file ".odm" (archive body and loose form) and the map state ".ddm" as the
// games archive ships it.
//
// The writer takes a map described by its height field, tile bytes, buildings (models of facets
// given by vertex lists), decorations and spawn points, and derives everything the file stores
// about it: facet planes (16.16 normal and distance), floor functions, facet and model boxes,
// centres and radii, per-vertex texture coordinates, gradient vertices, facet orders and BSP
// nodes, the terrain normals with their cell index, and the id list with the object map.
//
// Conventions (shared with the game):
// - Facets are convex; their vertices run counter-clockwise seen from outside (from their front),
//   so (v1 - v0) x (v2 - v1) points out along the plane normal; n . p + distance = 0 on the plane.
//   Floors face up, ceilings down. Texture coordinates are (p . u, p . v) with the building axes:
//   a wall takes u = (-ny, nx, 0), v = (0, 0, 1); a nearly level facet u = (1, 0, 0),
//   v = (0, -1, 0); a slope u = (-ny, nx, 0) normalised, v = (0, 0, 1).
// - Terrain normals are unit vectors pointing up; the cell of column c and row r keeps its pair at
//   c x 128 + r + 1 (none for the last cell): the north-east triangle's normal, then the
//   south-west one's (the diagonal runs from the north-west to the south-east corner).
// - The id list starts with one 0, the run of every empty cell; a decoration is listed in every
//   cell that comes within 256 units of it, rows counted either way (a cell's row, or the row
//   world_to_cell_y gives for a point in it).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/bytes.h"

namespace datagen {

struct OdmPoint {
  int32_t x = 0, y = 0, z = 0;
};

struct OdmFacet {
  std::vector<int> vertices;  // counter-clockwise seen from outside
  uint8_t kind = 1;           // 1 wall, 3 floor, 4 sloped floor, 5 ceiling
  uint32_t attributes = 0;
  std::string texture;        // at most 9 characters
  int16_t event_id = 0;
  int16_t cog = 0;
};

struct OdmModel {
  std::string name;  // its first 8 characters tag the model's buffers
  std::string second_name;
  std::vector<OdmPoint> vertices;
  std::vector<OdmFacet> facets;
};

struct OdmDecoration {
  std::string name;  // the decoration kind's name
  OdmPoint at;
  int32_t yaw = 0;   // 2048ths of a turn; 0: the direction in degrees applies
  int16_t degrees = 0;
  uint16_t flags = 0;
  int16_t event_id = 0;
  int16_t cog = 0;
};

struct OdmSpawn {
  OdmPoint at;
  uint16_t radius = 0, kind = 3, index = 0;
};

struct OdmMap {
  std::string name, file_name, version = "TEQ Outdoor v1.00", sky, ground;
  std::array<int16_t, 4> tile_set_types = {0, 5, 4, 10};
  std::vector<uint8_t> heights = std::vector<uint8_t>(16384, 0);     // by corner, row-major
  std::vector<uint8_t> tiles = std::vector<uint8_t>(16384, 90);      // by cell
  std::vector<uint8_t> attributes = std::vector<uint8_t>(16384, 0);  // by cell
  std::vector<OdmModel> models;
  std::vector<OdmDecoration> decorations;
  std::vector<OdmSpawn> spawns;
  int chests = 1;  // empty chest records of the state
};

// Derived data of a facet, as the writer stores it.
struct OdmPlane {
  std::array<int32_t, 3> normal{};  // 16.16 unit vector, pointing out
  int32_t distance = 0;             // 16.16
  std::array<int32_t, 3> floor{};   // a, b, c of z = (a x + b y + c) >> 16 (0 for walls)
  // The axis plane the facet is flattest against, as its attribute bit: 0x100 x-y, 0x200 x-z,
  // 0x400 y-z. The game projects the facet onto it for its point-in-polygon tests.
  uint32_t projection = 0;
};
OdmPlane odm_facet_plane(const OdmModel& model, const OdmFacet& facet);
// The attribute word the files carry: the facet's own bits with its projection plane's bit.
uint32_t odm_facet_attributes(const OdmModel& model, const OdmFacet& facet);

// The terrain normals (three floats each) and their cell index (16384 pairs).
struct OdmNormals {
  std::vector<float> normals;
  std::vector<uint16_t> pairs;
};
OdmNormals odm_terrain_normals(const OdmMap& map);

// The id list and the object map.
struct OdmObjectMap {
  std::vector<uint16_t> ids;
  std::vector<uint32_t> starts;  // 16384, row-major
};
OdmObjectMap odm_object_map(const OdmMap& map);

// The ground height at a point on the cell's two triangles (the water lowering not applied).
int odm_ground_height(const OdmMap& map, int32_t x, int32_t y);

// The archive body, the loose file and the state as shipped (header with the facet total,
// decoration and model counts; no reveal bits; the facets' attributes; the decorations' flags; no
// actors or objects; `chests` empty chests; zero map variables and location).
Bytes make_odm_body(const OdmMap& map);
Bytes make_odm_loose(const OdmMap& map);
Bytes make_ddm_body(const OdmMap& map);

}  // namespace datagen
