// The outdoor map: `COutdoorMap` (the one `outdoor_map`) with its height field (`COutdoorTerrain`,
// Terrain.h), tile sets, buildings (`ODMModel` records made of `ODMFacet` polygons), decorations,
// spawn points, the object map (the ids standing on each cell) and the saved-state blocks; the
// terrain normals kept beside it (`terrain_normals`, `terrain_normal_map`), the map's overview
// picture `map_picture`, the distance fog of the map (`fog_flags`); the reading of the map file
// ".odm" in its two forms, the built-in blank and default maps, the cell queries, the level entry
// (`enter_outdoor_level`, OutdoorLoad.cpp) with its saved state ".ddm", and the map edges
// (`adjacent_outdoor_map`, `terrain_kind_under_party`, OutdoorEdges.cpp).
//
// Owned by the 3D world; active while `map_kind` is outdoor. The shell's level load enters a map
// through enter_outdoor_level and its unload calls release; the renderers, picking, the minimap,
// movement, collision, actors and events read the records.
//
// Stored records keep their byte layout: `ODMModel` is 188 bytes with its four pointer fields kept
// as 4-byte slots written 0 (the live buffers sit beside it, `model_buffers`), `ODMFacet` is 308.
// Every count, index and name of a map file is checked before anything is taken: fewer than 128
// models (a facet id gives the model 7 bits), at most 64 facets per model, 3 to 20 vertices per
// facet with every vertex index inside the model, facet orders and BSP nodes inside their lists,
// names ending within their fields, 0 to 3000 decorations, object-map runs starting inside the id
// list and ending there with an id of 0, the loose form's sections inside the file, and zlib
// giving exactly the stated size. A map file that fails is refused whole: "Can't load file!", the
// load gives 0 and the level entry builds the blank map. A map name forms a path (the loose file
// "levels\%s", the state ".ddm", the overview picture) only when it is a plain name of at most 19
// characters ending in ".odm".
//
// Geometry convention of the buildings (shared by the map writer, collision and the renderers):
// a facet's vertices run counter-clockwise seen from outside (from its front), so the right-hand
// normal (v1 - v0) x (v2 - v1) is the plane normal, pointing out; points p on the plane satisfy
// n . p + distance = 0 (16.16), the distance being positive in front. The object id of a model
// facet is ((model << 6) | facet) << 3 | 6.
//
// Terrain normals: unit vectors pointing up; the cell of column c and row r keeps its pair at
// terrain_normal_map[c x 128 + r + 1] (the row that world_to_cell_y gives for the cell's centre):
// first the north-east triangle's normal index, then the south-west one's. An index not below
// terrain_normal_count means no normal (so does the last cell, whose pair would be 16384).
//
// Main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "creatures/Actor.h"
#include "world/IndoorLevel.h"
#include "world/Terrain.h"

// Facet attribute bits of model facets beyond those of IndoorLevel.h (whose values they share).
constexpr uint32_t FACET_SCROLL_V_DOWN_ALT = 0x00400000;  // scrolls like 0x4 on model facets
constexpr uint32_t FACET_NOT_A_FLOOR = 0x20000000;        // ignored by the floor tests

struct ODMVertex {
  int32_t x, y, z;
};
static_assert(sizeof(ODMVertex) == 12);

struct ODMFacet {
  static constexpr int kMaxVertices = 20;

  int32_t normal_x, normal_y, normal_z;  // 16.16, pointing out
  int32_t distance;                      // 16.16: n . p + distance = 0 on the plane
  int32_t floor_a, floor_b, floor_c;     // sloped floors: z = (a x + b y + c) >> 16
  uint32_t attributes;
  uint16_t vertex_ids[kMaxVertices];
  int16_t texture_u[kMaxVertices];
  int16_t texture_v[kMaxVertices];
  int16_t x_displacements[kMaxVertices];
  int16_t y_displacements[kMaxVertices];
  int16_t z_displacements[kMaxVertices];
  int16_t bitmap;  // texture slot, or animation index with FACET_ANIMATED; -1 none
  int16_t texture_offset_u, texture_offset_v;
  int16_t min_x, max_x, min_y, max_y, min_z, max_z;
  int16_t cog;
  int16_t event_id;
  int16_t unused294[2];
  uint8_t gradient_vertices[3];  // three well-spread vertices (positions in vertex_ids)
  uint8_t unused301;
  uint8_t vertex_count;
  uint8_t kind;                  // 1 wall, 3 flat floor, 4 sloped floor, others as stored
  uint8_t unused304;
  uint8_t drawn;                 // 1 when sent to the software rasteriser this frame
  uint8_t unused306[2];
};
static_assert(sizeof(ODMFacet) == 308);
static_assert(offsetof(ODMFacet, floor_a) == 16 && offsetof(ODMFacet, attributes) == 28 &&
              offsetof(ODMFacet, vertex_ids) == 32 && offsetof(ODMFacet, texture_u) == 72 &&
              offsetof(ODMFacet, texture_v) == 112 && offsetof(ODMFacet, x_displacements) == 152 &&
              offsetof(ODMFacet, z_displacements) == 232 && offsetof(ODMFacet, bitmap) == 272 &&
              offsetof(ODMFacet, texture_offset_u) == 274 && offsetof(ODMFacet, min_x) == 278 &&
              offsetof(ODMFacet, cog) == 290 && offsetof(ODMFacet, event_id) == 292 &&
              offsetof(ODMFacet, gradient_vertices) == 298 && offsetof(ODMFacet, vertex_count) == 302 &&
              offsetof(ODMFacet, kind) == 303 && offsetof(ODMFacet, drawn) == 305);

// A model's live buffers (the record's pointer fields are slots written 0).
struct ODMModelBuffers {
  ODMVertex* vertices = nullptr;
  ODMFacet* facets = nullptr;
  uint16_t* facet_order = nullptr;
  BSPNode* nodes = nullptr;
};

struct ODMModel {
  char name[32];       // its first 8 characters tag the model's buffers
  char second_name[32];
  uint32_t flags;      // bit 0: passed the view test this frame
  int32_t vertex_count;
  uint32_t vertices_slot;
  int32_t facet_count;
  int32_t second_count;
  uint32_t facets_slot;
  uint32_t facet_order_slot;
  int32_t node_count;
  uint32_t nodes_slot;
  uint8_t unused100[12];
  int32_t reference_x, reference_y, reference_z;
  int32_t min_x, min_y, min_z, max_x, max_y, max_z;
  uint8_t unused148[24];
  int32_t centre_x, centre_y, centre_z;
  int32_t radius;

  // Frees the model's buffers and zeroes its vertex, facet, second and node counts.
  void release(ODMModelBuffers& buffers);
};
static_assert(sizeof(ODMModel) == 188);
static_assert(offsetof(ODMModel, flags) == 64 && offsetof(ODMModel, vertex_count) == 68 &&
              offsetof(ODMModel, vertices_slot) == 72 && offsetof(ODMModel, facet_count) == 76 &&
              offsetof(ODMModel, facets_slot) == 84 && offsetof(ODMModel, facet_order_slot) == 88 &&
              offsetof(ODMModel, node_count) == 92 && offsetof(ODMModel, nodes_slot) == 96 &&
              offsetof(ODMModel, reference_x) == 112 && offsetof(ODMModel, min_x) == 124 &&
              offsetof(ODMModel, centre_x) == 172 && offsetof(ODMModel, radius) == 184);

struct OutdoorTileSet {
  int16_t type;   // a tile type
  int16_t first;  // its first tile, recomputed at every load
};

// The decoration record's fields as the outdoor map reads and writes them (32 bytes, see
// kDecorationRecordSize).
constexpr size_t DECORATION_KIND = 0, DECORATION_FLAGS = 2, DECORATION_X = 4, DECORATION_Y = 8,
                 DECORATION_Z = 12, DECORATION_YAW = 16, DECORATION_COG = 20, DECORATION_EVENT = 22,
                 DECORATION_DEGREES = 26, DECORATION_EVENT_SLOT = 28;
// DECORATION_FLAG_TRIGGERED and DECORATION_FLAG_HIDDEN: the decoration record's flags (creatures/Actor.h).
constexpr uint16_t DECORATION_QUEST_ONLY = 0x0040;

// A map file as read, checked and not yet taken into the map.
struct OdmFile {
  struct Model {
    std::vector<ODMVertex> vertices;
    std::vector<ODMFacet> facets;
    std::vector<uint16_t> facet_order;
    std::vector<BSPNode> nodes;
    std::vector<std::array<char, 10>> texture_names;
  };
  uint8_t header[176] = {};
  std::vector<uint8_t> heights, tiles, attributes;  // 16384 bytes each
  std::vector<uint16_t> normal_map;                 // 32768 (16384 pairs)
  std::vector<float> normals;                       // three per normal
  std::vector<ODMModel> models;
  std::vector<Model> model_data;
  std::vector<uint8_t> decorations;                 // 32 bytes each
  std::vector<std::array<char, 32>> decoration_names;
  std::vector<uint16_t> ids;
  std::vector<uint32_t> object_map;                 // 16384
  std::vector<SpawnPoint> spawns;
  // The loose form carries its state.
  bool loose = false;
  std::vector<uint8_t> world_objects, actors, chests;  // whole records
  int32_t world_object_count = 0, actor_count = 0, chest_count = 0;
  LevelStateHeader state_header = {};
  uint8_t map_variables[200] = {};
  LocationInfo location = {};
};

// The archive form's body (after the packed header) and the loose file; false when any check
// fails (the result is then of no use).
bool parse_odm_body(const uint8_t* body, size_t size, OdmFile& out);
bool parse_odm_loose(const uint8_t* file, size_t size, OdmFile& out);

// A saved map state's body after its 40-byte header, checked against the loaded map: the reveal
// bits, the facets' attribute words, the decorations' flags, the actors (0-500), world objects
// (0-1000) and chests (1-20), the map variables and the location block. A start marker whose
// flags have DECORATION_FLAG_TRIGGERED makes it unusable.
struct OdmState {
  const uint8_t* visited = nullptr;
  const uint8_t* seen = nullptr;
  const uint8_t* facet_attributes = nullptr;
  const uint8_t* decoration_flags = nullptr;
  int32_t actor_count = 0, world_object_count = 0, chest_count = 0;
  const uint8_t* actors = nullptr;
  const uint8_t* world_objects = nullptr;
  const uint8_t* chests = nullptr;
  const uint8_t* map_variables = nullptr;
  LocationInfo location = {};
};

// The sun and the moon of the map: sprite frames (the moon's eight phases) and position words.
struct OutdoorSkyObject {
  int32_t frame[8] = {};
  uint8_t phase_flags[8] = {};
  int32_t position[4] = {};
};

// The terrain normals and their cell index.
extern float* terrain_normals;  // "TerNorm", three floats each
extern int32_t terrain_normal_count;
extern uint16_t terrain_normal_map[16384][2];
// The map's overview picture in the icons archive (-1 none).
extern int32_t map_picture;
// Distance fog of the map: bit 0 of fog_flags set when the map has fog (the range is fog_start and
// fog_end of Settings.h).
extern int32_t fog_flags;
// Palette index nearest to each bitmaps-archive texture's mean colour, by texture slot; computed
// after every map load.
extern uint8_t texture_mean_colours[1000];

class COutdoorMap {
 public:
  static constexpr int kMaxModels = 127;
  static constexpr int kMaxModelFacets = 64;
  static constexpr int kRevealBytes = 968;
  static constexpr int kMaxNameLength = 19;
  static constexpr int kMaxSoundDecorations = 9;
  static constexpr int kMaxInteractiveDecorations = 124;
  static constexpr int kMapVariablesSize = 200;
  static constexpr uint32_t kNoRespawnDays = 29030400;
  // The ground texture setting ("default") of the outdoor maps.
  static constexpr const char* kDefaultGroundTexture = "grastyl";

  COutdoorMap();
  COutdoorMap(const COutdoorMap&) = delete;
  COutdoorMap& operator=(const COutdoorMap&) = delete;

  // The built-in blank map that replaces one that failed to load.
  void make_blank();
  // The default map left after a level is released: everything freed.
  void reset();
  // Reads the map file (the loose "levels\<name>" when it exists, else the games archive's entry)
  // and, for the archive form, its saved state; `respawned` gets 1 when the map starts from its
  // state as shipped (and for the loose form). 1 when read; 0 when the name is not a plain map
  // name, the loose file cannot be read or a file is damaged ("Can't load file!"). A map missing
  // from the games archive ends the program ("Unable to find %s in Games.LOD").
  int load(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned);
  // reset, the level's textures and sprites released, load (the blank map when it gives 0), the
  // map's fog; 0 only for a null name.
  int load_for_day(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned);
  // reset; returns 1.
  int release();

  // Takes a checked map file into the map's blocks (no textures yet; the decorations' kinds from
  // their names). False when a block cannot be obtained (the map is then reset).
  bool take(OdmFile& file);
  // Checks a saved state body (after its 40-byte header) against the map; false when unusable.
  bool check_state(const uint8_t* body, size_t size, OdmState& out) const;
  // Takes a checked state: reveal bits (the kept ones over them when given), facet attributes
  // (hint bits derived again), decoration flags, actors, objects, chests, variables, location.
  void take_state(const OdmState& state, const uint8_t* kept_visited, const uint8_t* kept_seen);

  // ---- cells and the world ----
  static int32_t world_to_cell_x(int32_t x) { return 64 + (x >> 9); }
  static int32_t world_to_cell_y(int32_t y) { return 64 - (y >> 9); }
  static int32_t cell_to_world_x(int32_t column) { return (column - 64) * 512; }
  static int32_t cell_to_world_y(int32_t row) { return (64 - row) * 512; }
  static bool on_grid(int column, int row) { return column >= 0 && column < 128 && row >= 0 && row < 128; }
  // Cell queries: 0 off the grid.
  int tile_byte_at_cell(int column, int row) const;
  int tile_at_cell(int column, int row) const;  // the tile's bitmap
  int tile_attributes_at_cell(int column, int row) const;
  int height_at_cell(int column, int row) const;  // height byte x 32
  // The tile index a tile byte names (a byte of 234 or more names none: the first record).
  int tile_index_of_byte(int byte) const;
  // 0 below 90; the first tile of the byte's set for 90-233; else the byte itself.
  int tile_set_base(int byte) const;
  int tile_attributes_at_world(int32_t x, int32_t y) const;  // 0 off the grid
  int tile_bitmap_at_world(int32_t x, int32_t y) const;      // -1 off the grid
  int corner_height_at(int column, int row) const { return height_at_cell(column, row); }
  int ground_sound_at_cell(int column, int row, bool running) const;
  // Marks the cells within 10 as seen and within 7 as visited; returns 1.
  int reveal_around(int column, int row, int unused);
  // The bit of cell (column - 20, row - 20); false outside 0..87.
  bool is_cell_visited(int x, int y) const;
  bool is_cell_seen(int x, int y) const;
  // The kind of ground the party stands on at (x, y, z), for the rest screen: 1 grass, 2 other
  // (also on a building, on water and while moving), 3 snow or swamp, 4 volcano or cracked, 5 sand.
  int terrain_kind_under_party(int32_t x, int32_t y, int32_t z) const;

  // ---- decorations ----
  int32_t decoration_count() const;
  uint8_t* decoration_record(int index);
  const uint8_t* decoration_record(int index) const;
  // The decoration's kind name as the map file gave it.
  const char* decoration_name(int index) const;
  // The first decoration whose kind name is `kind_name` (without regard to case), -1 none.
  int find_decoration(const char* kind_name) const;

  // ---- models ----
  ODMModelBuffers& buffers(int model) { return model_buffers[model]; }
  const ODMModelBuffers& buffers(int model) const { return model_buffers[model]; }
  int32_t facet_total() const;

  // ---- the stored fields, in order ----
  char name[32] = {};
  char file_name[32] = {};
  char version[32] = {};
  char sky_texture_name[32] = {};
  char ground_texture_name[32] = {};
  OutdoorTileSet tile_sets[4] = {};
  int32_t model_count = 0;
  COutdoorTerrain terrain;
  uint8_t* cmap = nullptr;        // "CMAP": 32768 bytes that nothing reads
  ODMModel* models = nullptr;     // "BDdata"
  int32_t id_count = 0;
  uint16_t* id_list = nullptr;    // "IDLIST"
  uint32_t* object_map = nullptr; // "OMAP": for row r, column c at r x 128 + c
  int32_t sky_texture = -1;
  int32_t ground_texture = -1;
  OutdoorSkyObject sun, moon;
  int32_t spawn_count = 0;
  SpawnPoint* spawn_points = nullptr;  // "Spawn"
  LevelStateHeader state_header = {};
  LocationInfo location = {};
  uint8_t visited_bits[kRevealBytes] = {};
  uint8_t seen_bits[kRevealBytes] = {};

  // ---- the time of day (those of 13:00 until the clock drives them) ----
  float darkness = 0.0f;                            // 1 at night, 0 in full day
  int32_t sun_direction[3] = {0, 0, 0x10000};       // 16.16: (cos a, 0, sin a), towards the sun
  int32_t sun_direction_negated[3] = {0, 0, -0x10000};
  int32_t sun_level = 0;                            // 0 at 13:00 .. 20 at 5:00 and 21:00
  int32_t sun_minute = -1;                          // the minute of the day of the last sun update

  // The sun of the party's clock: only between 5:00 and 21:00 (else kept), the direction turning
  // from east (5:00) over the zenith (13:00) to west, the level 20 at both ends and 0 at 13:00;
  // remembers the minute of the day.
  void update_sun();
  // The darkness factor of the party's clock (darkness_for_hour, which also sets is_night).
  void update_daylight();

  // ---- beside the record ----
  ODMModelBuffers model_buffers[kMaxModels] = {};
  uint8_t map_variables[kMapVariablesSize] = {};
  int32_t map_stats_row = 0;  // the row of the map statistics, 0 when the map is not listed
  // The kind names of the map's decorations.
  std::vector<std::array<char, 32>> decoration_names;

 private:
  template <size_t N>
  static void copy_name_field(char (&field)[N], const char* text) {
    for (size_t i = 0; i < N; ++i) field[i] = 0;
    for (size_t i = 0; i + 1 < N && text[i]; ++i) field[i] = text[i];
  }
  void free_blocks();
  void set_names(const char* map_name, const char* file, const char* sky, const char* ground);
  void resolve_tile_sets();
  void resolve_facet_textures(const OdmFile& file);
  void derive_hint_bits();
  void take_decorations(const OdmFile& file);
  int load_archive(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned);
  int load_loose(const char* map_name, const char* path, int32_t* respawned);
  void read_state(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned);
  void finish_load(bool loose);

  // Per model facet (models in order), whether its texture name resolved to an animation: a state's
  // attribute words cannot change what the facet's bitmap holds.
  std::vector<uint8_t> facet_animated_;
};

extern COutdoorMap outdoor_map;

// ---- the level entry (OutdoorLoad.cpp) ----

// Enters the outdoor map `map_name` (the caller has set map_kind to outdoor): the map file and its
// state for today, the respawn of its spawn points, the fix-ups of decorations, objects and
// actors, the sky objects, the camera and the outdoor settings. `keep_span_buffers` is for the
// software rasteriser.
void enter_outdoor_level(const char* map_name, int keep_span_buffers);
// Each decoration's sprites and ambient sound, the quest-only decorations of "out09.odm", and the
// event bytes of the interactive decorations.
void fix_up_outdoor_decorations();
// A plain map name of at most 19 characters ending in ".odm".
bool is_plain_map_name(const char* name);

// ---- map edges and the ground under the party (OutdoorEdges.cpp) ----

// The days of the chosen journey before the party's travel modifiers, and the side of the new
// map where the party arrives (1 north, 2 south, 3 east, 4 west).
extern int32_t travel_base_days;
extern int32_t arrival_side;
// The map beyond the edge that (x, y) lies past, as "out%02d.odm" into `out` (at least 10 bytes):
// 1 with travel_base_days and arrival_side set, else 0.
int adjacent_outdoor_map(const char* map_name, int32_t x, int32_t y, char* out, int out_size);
