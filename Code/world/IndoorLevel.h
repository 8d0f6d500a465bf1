// The indoor level: `CIndoorLevel` and its records (vertices, `BLVFacet` facets with their facet
// extras, `BLVSector` sectors, static lights, `BLVDoor` doors, BSP nodes, spawn points and the map
// outline), the reading of the level file ".blv" in its two forms, and the lookups every indoor
// subsystem uses (`CIndoorLevel::find_sector`, `BLVFacet::texture_axes`). Also the 16-byte
// `PackedEntryHeader` of level files and saved level states and the two blocks kept with the
// saved state (`LevelStateHeader`, `LocationInfo`).
//
// Owned by the 3D world: the one instance `indoor_level` is active while `map_kind` is indoor.
// The level loading of the save code calls CIndoorLevel::load (IndoorLoad.cpp) and the level
// unload calls release; the indoor camera, portal traversal, facet drawers, lighting, decals,
// picking, the minimap, movement, collision, doors, actors and events read the records.
//
// Records keep their stored byte layout. Fields that were pointers in that layout are 4-byte
// slots written as 0 and never read; the live lists sit beside the records (facet_lists,
// sector_lists, door_lists). Level data lives in blocks of the memory manager with the tags "L.V",
// "L.F", "L.FX", "L.R", "L.L", "L.D", "L.BSP", "L.Map", "L.FData", "L.RData", "L.RLData",
// "L.DData" and "Spawn".
//
// Every count, id and size of a level file is checked against the capacities below and the
// data's length before it is used; a file that fails a check is refused whole. BSP trees that
// loop, share nodes or are deeper than kMaxBSPDepth are refused. A facet may have at most kMaxFacetVertices vertices, so that every clip of
// the transform and clipping work lists has room for it.
//
// Geometry convention of every level (the level writer, collision and the renderers share it):
// a facet's plane normal points into its front sector (the room it bounds), and its vertices run
// counter-clockwise seen from that side, so the right-hand normal (v1 - v0) x (v2 - v1) is the
// plane normal. Points p on the plane satisfy n . p + distance = 0, so the distance is positive
// inside the front sector.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ByteReader;
class LODFile;

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

// The 16-byte header before every level file and saved level state in an archive. The stored size
// is the length of the body that follows; the body is zlib data when stored < unpacked and raw
// when the two are equal.
struct PackedEntryHeader {
  static constexpr int32_t kMagic = 91969;
  static constexpr char kTag[4] = {'o', 'r', 'v', 'q'};

  int32_t magic;
  char tag[4];
  uint32_t stored_size;
  uint32_t unpacked_size;
};
static_assert(sizeof(PackedEntryHeader) == 16);

// Largest body a level file or saved state may unpack to.
constexpr uint32_t kMaxPackedBody = 16u << 20;

enum class PackedRead {
  ok,
  truncated,      // fewer than 16 bytes, or the raw body is cut short
  bad_header,     // wrong number or tag
  stored_larger,  // stored size above the unpacked size
  too_large,      // unpacked size above kMaxPackedBody
  bad_zlib,       // the stream does not inflate to exactly the unpacked size
};
// Reads a header and its body from `entry` (the bytes of one archive entry). `body` gets exactly
// the unpacked size on success.
PackedRead read_packed_entry(const uint8_t* entry, size_t size, std::vector<uint8_t>& body);

// The saved level state's first block (ten 32-bit words).
struct LevelStateHeader {
  int32_t counter;           // raised when a saved state was unusable
  uint32_t last_visit_day;   // days counted from 1; 0: never visited
  int32_t standing;
  int32_t actor_set;
  int32_t facet_count;       // as the save code wrote them
  int32_t decoration_count;
  int32_t model_count;
  int32_t other[3];
};

// The saved-state header of the level in play, indoor or outdoor (null before a level is loaded).
LevelStateHeader* current_level_state_header();
static_assert(sizeof(LevelStateHeader) == 40);

// The saved level state's last block; the indoor level carries it unread.
#pragma pack(push, 4)
struct LocationInfo {
  int64_t time_stamp;
  char sky_texture[12];
  int32_t fog_flags;
  int32_t fog_start;
  int32_t fog_end;
  uint8_t other[24];
};
#pragma pack(pop)
static_assert(sizeof(LocationInfo) == 56);
static_assert(offsetof(LocationInfo, sky_texture) == 8 && offsetof(LocationInfo, fog_flags) == 20);

struct BLVVertex {
  int16_t x, y, z;
};
static_assert(sizeof(BLVVertex) == 6);

// Facet attribute bits.
constexpr uint32_t FACET_PORTAL = 0x00000001;
constexpr uint32_t FACET_HIGHLIGHT = 0x00000002;
constexpr uint32_t FACET_SCROLL_V_DOWN = 0x00000004;
constexpr uint32_t FACET_FLUID = 0x00000010;
constexpr uint32_t FACET_SCROLL_V_UP = 0x00000020;
constexpr uint32_t FACET_SCROLL_U_UP = 0x00000040;
constexpr uint32_t FACET_DRAWN = 0x00000080;
constexpr uint32_t FACET_PLANE_XY = 0x00000100;
constexpr uint32_t FACET_PLANE_XZ = 0x00000200;
constexpr uint32_t FACET_PLANE_YZ = 0x00000400;
constexpr uint32_t FACET_SCROLL_U_DOWN = 0x00000800;
constexpr uint32_t FACET_INVISIBLE = 0x00002000;
constexpr uint32_t FACET_ANIMATED = 0x00004000;
constexpr uint32_t FACET_OUTLINED = 0x00010000;
constexpr uint32_t FACET_HINT_ONLY = 0x00100000;
constexpr uint32_t FACET_SKY = 0x00400000;
constexpr uint32_t FACET_MIRROR_U = 0x00800000;
constexpr uint32_t FACET_MIRROR_V = 0x01000000;
// Movement, doors and events (DESIGN.md has the table of every facet bit).
constexpr uint32_t FACET_ACTOR_TOUCH_EVENT = 0x00000008;   // an actor's touch runs the event
constexpr uint32_t FACET_ALIGN_LEFT = 0x00001000;          // door textures: u from the smallest u
constexpr uint32_t FACET_ALIGN_RIGHT = 0x00008000;         //   u from the largest u + the width
constexpr uint32_t FACET_ALIGN_BOTTOM = 0x00020000;        //   v from the largest v + the height
constexpr uint32_t FACET_MOVING_TEXTURE = 0x00040000;      //   the texture slides with the door
constexpr uint32_t FACET_PARTY_TOUCH_EVENT = 0x00080000;   // the party's touch runs the event
constexpr uint32_t FACET_HARD_FLOOR = 0x00200000;          // footsteps of the second kind
constexpr uint32_t FACET_CLICKABLE = 0x02000000;           // a click runs the event
constexpr uint32_t FACET_FLOOR_EVENT = 0x04000000;         // arriving on the floor runs the event
constexpr uint32_t FACET_NO_WALKING_MONSTERS = 0x08000000; // walking actors turn away
constexpr uint32_t FACET_HAZARD_FLOOR = 0x40000000;        // lava and the like
constexpr uint32_t FACET_ALIGN_TOP = 0x80000000;           // door textures: v from the smallest v

// Polygon kinds.
constexpr uint8_t POLYGON_WALL = 1;
constexpr uint8_t POLYGON_FLOOR = 3;
constexpr uint8_t POLYGON_SLOPED_FLOOR = 4;
constexpr uint8_t POLYGON_CEILING = 5;
constexpr uint8_t POLYGON_SLOPED_CEILING = 6;

struct BLVFacet {
  float normal_x, normal_y, normal_z, distance;              // n . p + distance = 0
  int32_t normal_x_fixed, normal_y_fixed, normal_z_fixed, distance_fixed;  // 16.16
  int32_t floor_a, floor_b, floor_c;  // sloped floor: z = (a x + b y + c) / 65536
  uint32_t attributes;
  uint32_t list_slots[6];  // stored pointers; 0 in memory, see CIndoorLevel::facet_lists
  int16_t extra;
  int16_t bitmap;          // texture slot, or animation index with FACET_ANIMATED; -1 none
  int16_t front_sector;
  int16_t back_sector;
  int16_t min_x, max_x, min_y, max_y, min_z, max_z;
  uint8_t kind;
  uint8_t vertex_count;
  uint8_t carried[2];

  bool is_portal() const { return (attributes & FACET_PORTAL) != 0; }
  // Texture axes in 16.16 by polygon kind; other kinds leave u and v as they were.
  void texture_axes(int32_t u[3], int32_t v[3]) const;
};
static_assert(sizeof(BLVFacet) == 96);
static_assert(offsetof(BLVFacet, normal_x_fixed) == 16 && offsetof(BLVFacet, floor_a) == 32 &&
              offsetof(BLVFacet, attributes) == 44 && offsetof(BLVFacet, list_slots) == 48 &&
              offsetof(BLVFacet, extra) == 72 && offsetof(BLVFacet, front_sector) == 76 &&
              offsetof(BLVFacet, min_x) == 80 && offsetof(BLVFacet, kind) == 92 &&
              offsetof(BLVFacet, vertex_count) == 93);

struct BLVFacetExtra {
  int32_t carried0;
  int32_t light_gradient_u;
  int32_t light_gradient_v;
  int16_t carried12;
  int16_t bitmap;
  int16_t carried16[2];
  int16_t texture_u;
  int16_t texture_v;
  int16_t group;  // the facet group the event commands address (0 none)
  int16_t event_id;
  int16_t carried28;
  int16_t gradient_origin_u;
  int16_t gradient_origin_v;
  int16_t light_level_offset;
};
static_assert(sizeof(BLVFacetExtra) == 36);
static_assert(offsetof(BLVFacetExtra, bitmap) == 14 && offsetof(BLVFacetExtra, texture_u) == 20 &&
              offsetof(BLVFacetExtra, event_id) == 26 && offsetof(BLVFacetExtra, gradient_origin_u) == 30 &&
              offsetof(BLVFacetExtra, light_level_offset) == 34);

// A sector's id list as stored: a count and a pointer slot (0 in memory).
struct BLVIdList {
  int16_t count;
  int16_t second;  // carried; the direct count in the facet list
  uint32_t slot;
};
static_assert(sizeof(BLVIdList) == 8);

constexpr uint32_t SECTOR_BSP = 0x10;            // facets past the direct count are in BSP nodes
constexpr uint32_t SECTOR_PORTAL_FLOORS = 0x08;  // its horizontal portals count as floors

struct BLVSector {
  uint32_t flags;
  BLVIdList floors, walls, ceilings, fourth, portals;
  BLVIdList facets;  // count: total; second: direct count
  BLVIdList unfilled;
  BLVIdList seventh;
  BLVIdList decorations;
  BLVIdList ninth;
  BLVIdList lights;
  int16_t carried92[3];
  int16_t base_light;
  int16_t first_bsp_node;
  int16_t carried102;
  int16_t min_x, max_x, min_y, max_y, min_z, max_z;
};
static_assert(sizeof(BLVSector) == 116);
static_assert(offsetof(BLVSector, floors) == 4 && offsetof(BLVSector, portals) == 36 &&
              offsetof(BLVSector, facets) == 44 && offsetof(BLVSector, seventh) == 60 &&
              offsetof(BLVSector, decorations) == 68 && offsetof(BLVSector, lights) == 84 &&
              offsetof(BLVSector, base_light) == 98 && offsetof(BLVSector, first_bsp_node) == 100 &&
              offsetof(BLVSector, min_x) == 104);

constexpr uint16_t LIGHT_OFF = 0x08;

struct BLVLight {
  int16_t x, y, z;
  int16_t radius;
  uint8_t red, green, blue;
  uint8_t type;
  uint16_t flags;
  uint16_t carried;
};
static_assert(sizeof(BLVLight) == 16);

struct BLVDoor {
  uint32_t flags;
  uint32_t door_id;
  int32_t time;
  int32_t direction_x, direction_y, direction_z;  // 16.16
  int32_t move_length;
  int32_t speed_back;
  int32_t speed_out;
  uint32_t list_slots[8];  // stored pointers; 0 in memory, see CIndoorLevel::door_lists
  int16_t vertex_count;
  int16_t facet_count;
  int16_t sector_count;
  int16_t position_count;  // entries of the three vertex position lists
  uint16_t state;
  uint16_t carried;
};
static_assert(sizeof(BLVDoor) == 80);
static_assert(offsetof(BLVDoor, list_slots) == 36 && offsetof(BLVDoor, vertex_count) == 68 &&
              offsetof(BLVDoor, position_count) == 74);

struct BSPNode {
  int16_t front;  // subtree on the side the splitting facet faces; -1 none
  int16_t back;
  int16_t first;  // index into the sector's facet list; the splitting facet
  int16_t count;
};
static_assert(sizeof(BSPNode) == 8);

struct BLVMapOutline {
  int16_t vertex1, vertex2;
  int16_t facet1, facet2;
  int16_t height;
  uint16_t flags;  // bit 0: seen
};
static_assert(sizeof(BLVMapOutline) == 12);

struct SpawnPoint {
  int32_t x, y, z;
  uint16_t radius;
  uint16_t kind;  // 3: monster group; others: treasure
  uint16_t index;
  uint16_t attributes;
  uint32_t group;  // copied into the group of every actor made here

  // Position 0, radius 32, everything else 0.
  void clear() { *this = SpawnPoint{0, 0, 0, 32, 0, 0, 0, 0}; }
};
static_assert(sizeof(SpawnPoint) == 24);

// The map outline block: a count, then the records.
struct BLVMapOutlines {
  int32_t count;
  BLVMapOutline records[7000];
};
static_assert(sizeof(BLVMapOutlines) == 84004);

// The live lists of a facet: n + 1 entries each in FData, the last repeating the first.
struct BLVFacetLists {
  int16_t* vertex_ids = nullptr;
  int16_t* x_displacements = nullptr;
  int16_t* y_displacements = nullptr;
  int16_t* z_displacements = nullptr;
  int16_t* texture_u = nullptr;
  int16_t* texture_v = nullptr;
};

// The live lists of a sector, in RData (lights in RLData).
struct BLVSectorLists {
  int16_t* floors = nullptr;
  int16_t* walls = nullptr;
  int16_t* ceilings = nullptr;
  int16_t* fourth = nullptr;
  int16_t* portals = nullptr;
  int16_t* facets = nullptr;
  int16_t* seventh = nullptr;
  int16_t* decorations = nullptr;
  int16_t* ninth = nullptr;
  int16_t* lights = nullptr;
};

// The live lists of a door, in DData.
struct BLVDoorLists {
  int16_t* vertex_ids = nullptr;
  int16_t* facet_ids = nullptr;
  int16_t* sector_ids = nullptr;
  int16_t* texture_u = nullptr;
  int16_t* texture_v = nullptr;
  int16_t* x = nullptr;
  int16_t* y = nullptr;
  int16_t* z = nullptr;
};

// The world's decoration records (32 bytes each) as the level reads and writes them: the kind
// (s16 at 0) and the flag word (u16 at 2).
constexpr int kDecorationRecordSize = 32;
constexpr int kMaxDecorations = 3000;

class CIndoorLevel {
 public:
  static constexpr int kMaxVertices = 15000;
  static constexpr int kMaxFacets = 10000;
  static constexpr int kMaxFacetExtras = 5000;
  static constexpr int kMaxSectors = 512;
  static constexpr int kMaxLights = 400;
  static constexpr int kMaxDoors = 200;
  static constexpr int kMaxBSPNodes = 5000;
  // Deepest BSP tree a sector may have (nodes on its longest path from the root): the portal
  // traversal's explicit stack holds this many nodes for each of its nested walks.
  static constexpr int kMaxBSPDepth = 1024;
  static constexpr int kMaxOutlines = 7000;
  static constexpr int kMaxFacetVertices = 43;
  static constexpr int kSeenBytes = 875;
  static constexpr int kHeaderSize = 136;
  static constexpr int kTextureNameSize = 10;
  static constexpr int kDecorationNameSize = 32;
  static constexpr int kMaxFindCandidates = 50;
  static constexpr int kFileNameSize = 64;

  // Sizes of records the level state carries for others.
  static constexpr int kActorSize = 836;
  static constexpr int kWorldObjectSize = 112;
  static constexpr int kChestSize = 5324;
  static constexpr int kMaxActors = 500;
  static constexpr int kMaxWorldObjects = 1000;
  static constexpr int kMaxChests = 20;
  static constexpr int kMapVariablesSize = 200;
  static constexpr uint32_t kNoRespawnDays = 29030400;

  // Results of load.
  static constexpr int kLoaded = 0;
  static constexpr int kCannotOpen = 1;
  static constexpr int kNotALevel = 2;
  static constexpr int kAlreadyLoaded = 3;
  static constexpr int kOutOfMemory = 4;

  CIndoorLevel();
  CIndoorLevel(const CIndoorLevel&) = delete;
  CIndoorLevel& operator=(const CIndoorLevel&) = delete;

  // Obtains and zero-fills the eight fixed buffers, replacing earlier ones: 1, or 0 when any
  // could not be obtained.
  int allocate();
  // Frees the blobs, the spawn points and the fixed buffers, zeroes the counts (the facet extra
  // count stays) and clears the loaded flag.
  void release();

  // Loads a level: `name` is the caller's writable buffer holding the level file name ("d05.blv");
  // in the archive form its last four characters are swapped while the state is read and end as
  // ".blv". `today` counts days from 1; `respawn_days` is the map's restock interval. `fresh` gets
  // 1 when the level starts from its pristine state. Results: kLoaded, kCannotOpen (the loose file
  // exists but cannot be read), kNotALevel (a level file or pristine state that fails its checks,
  // or a name shorter than its extension), kAlreadyLoaded, kOutOfMemory. A level missing from the
  // games archive ends the program ("Unable to find %s in Games.LOD").
  int load(char* name, uint32_t today, uint32_t respawn_days, int32_t* fresh);

  // Parses the body of an archive-form level file into the fixed buffers (obtained first when
  // there are none). False, with the level emptied (no records, no blobs; the fixed buffers
  // kept), when any check fails.
  bool parse_body(const uint8_t* body, size_t size);
  // Parses a loose-form level file whole (level and its state); false and emptied as above.
  bool parse_loose(const uint8_t* file, size_t size);
  // Checks a saved level state body (after its 40-byte header) against the loaded level and, when
  // it passes, takes it. `fresh_seen` (875 bytes) replaces the stored seen bits when not null.
  bool apply_state(const uint8_t* body, size_t size, const uint8_t* fresh_seen);

  // The id of the sector holding the point, 0 when none.
  int find_sector(int32_t x, int32_t y, int32_t z) const;

  // The world's decorations (creatures/Actor.h) as bytes.
  int32_t decoration_count() const;
  uint8_t* decoration_record(int index);
  const uint8_t* decoration_record(int index) const;

  // Blob sizes from the stored header.
  uint32_t fdata_size() const { return header_word(104); }
  uint32_t rdata_size() const { return header_word(108); }
  uint32_t rldata_size() const { return header_word(112); }
  uint32_t ddata_size() const { return header_word(116); }

  const BLVFacetLists& facet_lists(int facet) const { return facet_lists_[static_cast<size_t>(facet)]; }
  const BLVSectorLists& sector_lists(int sector) const { return sector_lists_[static_cast<size_t>(sector)]; }
  const BLVDoorLists& door_lists(int door) const { return door_lists_[static_cast<size_t>(door)]; }
  // The door records and their lists are taken (from the level's state): door_lists(0..door_count - 1) exist.
  bool doors_ready() const { return doors && door_lists_.size() == static_cast<size_t>(door_count); }
  // Outline record i is marked seen in the seen bits.
  bool outline_seen_bit(int i) const { return (seen_outline[i >> 3] & (0x80 >> (i & 7))) != 0; }

  // The stored fields, in order.
  char file_name[kFileNameSize] = {};
  int32_t loaded = 0;
  uint8_t header[kHeaderSize] = {};
  int32_t vertex_count = 0;
  BLVVertex* vertices = nullptr;
  int32_t facet_count = 0;
  BLVFacet* facets = nullptr;
  int32_t facet_extra_count = 0;
  BLVFacetExtra* facet_extras = nullptr;
  int32_t sector_count = 0;
  BLVSector* sectors = nullptr;
  int32_t light_count = 0;
  BLVLight* lights = nullptr;
  int32_t door_count = 0;
  BLVDoor* doors = nullptr;
  int32_t bsp_node_count = 0;
  BSPNode* bsp_nodes = nullptr;
  BLVMapOutlines* map_outline = nullptr;
  uint8_t* fdata = nullptr;
  uint8_t* rdata = nullptr;
  uint8_t* ddata = nullptr;
  uint8_t* rldata = nullptr;
  int32_t spawn_count = 0;
  SpawnPoint* spawn_points = nullptr;
  LevelStateHeader state_header = {};
  LocationInfo location = {};
  uint8_t seen_outline[kSeenBytes] = {};

 private:
  uint32_t header_word(int offset) const;
  // Frees the eight fixed buffers obtained by allocate().
  void free_fixed_buffers();
  void empty();
  bool read_body(const uint8_t* body, size_t size);
  bool read_loose(const uint8_t* file, size_t size);
  bool read_blob(ByteReader& r, uint32_t size, uint8_t*& out, const char* tag);
  bool read_spawn_points(ByteReader& r, uint32_t count);
  void clear_sector_slots();
  bool fix_facet_lists();
  bool fix_sector_lists();
  bool check_bsp() const;
  bool check_level() const;
  bool check_doors(const BLVDoor* records, uint32_t dd_size) const;
  bool take_doors(const BLVDoor* records, const uint8_t* dd);
  void take_decorations(const uint8_t* records, const uint8_t* names, int32_t count);
  void resolve_facet_names(const uint8_t* names);
  void resolve_extra_names(const uint8_t* names);
  void derive_hint_bits();
  void apply_seen_bits();
  int load_loose(char* name, int32_t* fresh);
  int load_archive(char* name, uint32_t today, uint32_t respawn_days, int32_t* fresh);
  void step() const;

  int32_t pending_decorations_ = 0;  // decoration count of the file being read
  std::vector<BLVFacetLists> facet_lists_;
  std::vector<BLVSectorLists> sector_lists_;
  std::vector<BLVDoorLists> door_lists_;
};

extern CIndoorLevel indoor_level;
