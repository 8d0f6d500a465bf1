// The outdoor map's records, the reading and checking of the map file in its two forms, taking a
// checked file into the map's blocks, and the built-in blank and default maps.
#include "world/OutdoorMap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "creatures/Actor.h"
#include "engine/data/ByteReader.h"
#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "world/OutdoorSpans.h"
#include "world/TileTable.h"

COutdoorMap outdoor_map;
float* terrain_normals = nullptr;
int32_t terrain_normal_count = 0;
uint16_t terrain_normal_map[16384][2] = {};
int32_t map_picture = -1;
int32_t fog_flags = 0;
uint8_t texture_mean_colours[1000] = {};

namespace {

// Five 32-byte names take the first 160 bytes and the four tile sets, 4 bytes each, the last 16.
constexpr size_t kHeaderSize = 176;
constexpr size_t kNameField = 32;
constexpr size_t kMapBytes = 16384;
constexpr size_t kKeptBlock = 131072;
// One pair of 16-bit normal indices for each of the 16384 cells, so 2 x 16384 words.
constexpr size_t kNormalMapWords = 32768;
// The cell index stores normals as 16-bit numbers, which can address at most this many.
constexpr uint32_t kMaxNormals = 65536;
constexpr uint32_t kMaxModelVertices = 65536;  // facets index vertices with 16 bits
constexpr const char* kVersion = "TEQ Outdoor v1.00";

// Raw memory from the memory manager, with no constructors run, so callers fill it. A size of 0
// also gives null, so a caller that may ask for an empty block has to tell "empty" from "failed"
// itself, as COutdoorMap::take does.
template <class T>
T* take_block(size_t bytes, const char* tag) {
  if (bytes == 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<T*>(memory_manager.alloc(nullptr, static_cast<int>(bytes), tag));
}

// Takes the pointer by reference so that the owner's copy becomes null too; loops and later frees
// test or reuse those members.
template <class T>
void free_block(T*& block) {
  memory_manager.free(block);
  block = nullptr;
}

bool terminated(const void* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

// The field is zeroed before the copy, so `from` must not lie inside `to`. At most width - 1
// characters are kept, which leaves a final 0: a 32-byte field holds 31 characters.
void copy_name(char* to, size_t width, const char* from) {
  std::memset(to, 0, width);
  std::memcpy(to, from, strnlen(from, width - 1));
}

bool same_text(const char* a, const char* b) { return lod_name_compare(a, b) == 0; }

// Reads `count` whole records. The count comes from the file, so it is compared with the bytes
// left before the vector grows; dividing the bytes left, instead of multiplying the count, keeps a
// huge count from overflowing the test.
template <class T>
bool read_vector(ByteReader& r, std::vector<T>& out, size_t count) {
  if (count > r.remaining() / sizeof(T)) {
    r.skip(r.remaining() + 1);
    return false;
  }
  out.resize(count);
  return r.bytes(out.data(), count * sizeof(T));
}

// A u32 count no larger than `limit`.
bool read_count(ByteReader& r, uint32_t limit, uint32_t& out) {
  out = r.u32();
  return r.ok() && out <= limit;
}

// Checks that the five names at offsets 0, 32, 64, 96 and 128 end inside their fields. The tile
// sets at 160 are taken as they stand.
bool read_header(ByteReader& r, OdmFile& out) {
  if (!r.bytes(out.header, kHeaderSize)) return false;
  for (size_t i = 0; i < 5; ++i)
    if (!terminated(out.header + i * kNameField, kNameField)) return false;
  return true;
}

bool read_map(ByteReader& r, std::vector<uint8_t>& map) { return read_vector(r, map, kMapBytes); }

// The normal count, the kept block, the cell index of the normals and the normals.
bool read_normals(ByteReader& r, OdmFile& out) {
  uint32_t n = 0;
  if (!read_count(r, kMaxNormals, n) || !r.skip(kKeptBlock)) return false;
  // The index pairs are not compared with n here: an index at or above the count is a legal way to
  // say that a triangle has no normal.
  return read_vector(r, out.normal_map, kNormalMapWords) && read_vector(r, out.normals, size_t(n) * 3);
}

// Reads the model records alone; their lists follow later. The counts checked here size those
// lists, so this has to succeed before read_all_model_data runs.
bool read_models(ByteReader& r, uint32_t count, OdmFile& out) {
  if (count > uint32_t(COutdoorMap::kMaxModels) || !read_vector(r, out.models, count)) return false;
  for (ODMModel& m : out.models) {
    if (!terminated(m.name, sizeof m.name) || !terminated(m.second_name, sizeof m.second_name)) return false;
    if (m.vertex_count < 0 || uint32_t(m.vertex_count) > kMaxModelVertices) return false;
    if (m.facet_count < 0 || m.facet_count > COutdoorMap::kMaxModelFacets) return false;
    // No upper limit is set for nodes; read_vector still refuses a count that the remaining bytes
    // cannot hold.
    if (m.node_count < 0) return false;
    // The stored slots stand for pointers and mean nothing once loaded. The live buffers are kept
    // in model_buffers.
    m.vertices_slot = m.facets_slot = m.facet_order_slot = m.nodes_slot = 0;
  }
  return true;
}

// Reads one model's five lists in their stored order, then checks the references between them, so
// that code walking the facets and nodes can index without testing again. There is one texture
// name and one order entry per facet.
bool read_model_data(ByteReader& r, const ODMModel& m, OdmFile::Model& out) {
  if (!read_vector(r, out.vertices, size_t(m.vertex_count)) || !read_vector(r, out.facets, size_t(m.facet_count)) ||
      !read_vector(r, out.facet_order, size_t(m.facet_count)) || !read_vector(r, out.nodes, size_t(m.node_count)) ||
      !read_vector(r, out.texture_names, size_t(m.facet_count)))
    return false;
  for (const auto& name : out.texture_names)
    if (!terminated(name.data(), name.size())) return false;
  for (ODMFacet& f : out.facets) {
    // This has to come before the loop below, which uses the count as its bound over the 20
    // entries of vertex_ids.
    if (f.vertex_count < 3 || f.vertex_count > ODMFacet::kMaxVertices) return false;
    for (int k = 0; k < f.vertex_count; ++k)
      if (f.vertex_ids[k] >= m.vertex_count) return false;
    // These are positions within the facet's own vertex_ids, not vertex numbers of the model,
    // hence the comparison with the facet's count.
    for (uint8_t g : f.gradient_vertices)
      if (g >= f.vertex_count) return false;
    // A per-frame mark, so a value stored in the file must not carry over.
    f.drawn = 0;
  }
  for (uint16_t order : out.facet_order)
    if (order >= m.facet_count) return false;
  for (const BSPNode& n : out.nodes) {
    // -1 stands for no child; other values have to name a node of this same model.
    if (n.front < -1 || n.front >= m.node_count || n.back < -1 || n.back >= m.node_count) return false;
    // A run may end exactly at the facet count: with 64 facets, first 60 and count 4 pass, while
    // first 61 and count 4 are refused.
    if (n.first < 0 || n.count < 0 || n.first + n.count > m.facet_count) return false;
  }
  return true;
}

// Keeps model_data parallel to models, so that one index serves both here, in take and in
// resolve_facet_textures.
bool read_all_model_data(ByteReader& r, OdmFile& out) {
  out.model_data.resize(out.models.size());
  for (size_t i = 0; i < out.models.size(); ++i)
    if (!read_model_data(r, out.models[i], out.model_data[i])) return false;
  return true;
}

// All the records come first and then all the names, so a decoration's record and name are joined
// by index alone.
bool read_decoration_records(ByteReader& r, uint32_t count, OdmFile& out) {
  if (count > uint32_t(kMaxDecorations)) return false;
  if (!read_vector(r, out.decorations, size_t(count) * kDecorationRecordSize)) return false;
  if (!read_vector(r, out.decoration_names, count)) return false;
  for (const auto& name : out.decoration_names)
    if (!terminated(name.data(), name.size())) return false;
  return true;
}

// The id count has no limit of its own beyond what the remaining bytes can hold.
bool read_ids(ByteReader& r, OdmFile& out) {
  const uint32_t n = r.u32();
  return r.ok() && read_vector(r, out.ids, n);
}

bool read_spawns(ByteReader& r, uint32_t count, OdmFile& out) { return read_vector(r, out.spawns, count); }

// Every cell's run starts inside the id list and ends there with an id of 0; a decoration id names
// a decoration of the map.
bool check_object_map(const OdmFile& f) {
  const size_t n = f.ids.size();
  // The extra entry at n stays 0 and stands for running off the end of the list.
  std::vector<uint8_t> ends_in_zero(n + 1, 0);
  // Going backwards settles all starts in one pass, however many cells share a run. Ids {5, 0, 7}
  // give {1, 1, 0}: a run may start at 0 or 1, but one starting at 2 would leave the list without
  // meeting a 0.
  for (size_t i = n; i-- > 0;) ends_in_zero[i] = f.ids[i] == 0 || ends_in_zero[i + 1];
  // With an empty id list no start can be below n, so a file needs at least one id even when
  // nothing stands on the map.
  for (uint32_t start : f.object_map)
    if (start >= n || !ends_in_zero[start]) return false;
  const size_t decorations = f.decoration_names.size();
  // The low three bits hold the kind of object and the rest its index. Id 29 is 3 x 8 + 5,
  // decoration 3, and needs at least four decorations.
  for (uint16_t id : f.ids)
    if ((id & 7) == 5 && (id >> 3) >= decorations) return false;
  return true;
}

}  // namespace

// ---- the file forms ----

bool parse_odm_body(const uint8_t* body, size_t size, OdmFile& out) {
  out = OdmFile{};
  ByteReader r(body, size);
  // This form has no table of offsets: each section begins where the one before ended, so the
  // order of the reads is the format itself.
  if (!read_header(r, out) || !read_map(r, out.heights) || !read_map(r, out.tiles) || !read_map(r, out.attributes) ||
      !read_normals(r, out))
    return false;
  uint32_t models = 0, decorations = 0;
  if (!read_count(r, uint32_t(COutdoorMap::kMaxModels), models) || !read_models(r, models, out) ||
      !read_all_model_data(r, out))
    return false;
  if (!read_count(r, uint32_t(kMaxDecorations), decorations) || !read_decoration_records(r, decorations, out))
    return false;
  if (!read_ids(r, out) || !read_vector(r, out.object_map, 16384)) return false;
  const uint32_t spawns = r.u32();
  if (!r.ok() || !read_spawns(r, spawns, out)) return false;
  // Comes last because it needs the ids, the cell starts and the decoration names together.
  return check_object_map(out);
}

// Reads the form that begins with a table of 32 entries of 12 bytes. Counts sit in sections apart
// from the records they size, so the counts are read and limited first.
bool parse_odm_loose(const uint8_t* file, size_t size, OdmFile& out) {
  out = OdmFile{};
  out.loose = true;
  constexpr size_t kTable = 32 * 12;
  if (size < kTable) return false;
  // Opens a fresh reader at a section. The offset is at byte 4 of its entry, so entry 9 keeps it
  // at byte 112, and it counts from the start of the file. No section length is consulted; reads
  // are bounded by the end of the file. memcpy avoids relying on the alignment of `file`.
  auto at = [&](int entry) {
    uint32_t offset;
    std::memcpy(&offset, file + entry * 12 + 4, 4);
    ByteReader r(file, size);
    r.seek(offset);  // an offset past the file fails the reader
    return r;
  };
  ByteReader r = at(0);
  if (!read_header(r, out)) return false;
  uint32_t models = 0, objects = 0, decorations = 0, actors = 0, chests = 0;
  r = at(1);
  if (!read_count(r, uint32_t(COutdoorMap::kMaxModels), models)) return false;
  r = at(2);
  if (!read_count(r, uint32_t(CIndoorLevel::kMaxWorldObjects), objects)) return false;
  r = at(3);
  if (!read_count(r, uint32_t(kMaxDecorations), decorations)) return false;
  r = at(4);
  if (!read_count(r, uint32_t(CIndoorLevel::kMaxActors), actors)) return false;
  r = at(5);
  if (!read_count(r, uint32_t(CIndoorLevel::kMaxChests), chests)) return false;
  r = at(6);
  if (!read_map(r, out.heights)) return false;
  r = at(7);
  if (!read_map(r, out.tiles)) return false;
  r = at(8);
  if (!read_map(r, out.attributes)) return false;
  r = at(9);
  if (!read_models(r, models, out)) return false;
  r = at(10);
  if (!read_all_model_data(r, out)) return false;
  r = at(11);
  if (!read_vector(r, out.world_objects, size_t(objects) * CIndoorLevel::kWorldObjectSize)) return false;
  r = at(12);
  if (!read_decoration_records(r, decorations, out)) return false;
  r = at(13);
  if (!read_vector(r, out.actors, size_t(actors) * CIndoorLevel::kActorSize)) return false;
  r = at(14);
  if (!read_vector(r, out.chests, size_t(chests) * CIndoorLevel::kChestSize)) return false;
  r = at(15);
  if (!read_ids(r, out)) return false;
  r = at(16);
  if (!read_vector(r, out.object_map, 16384)) return false;
  r = at(17);
  const uint32_t spawns = r.u32();
  if (!r.ok()) return false;
  r = at(18);
  if (!read_spawns(r, spawns, out)) return false;
  r = at(19);
  if (!r.bytes(&out.state_header, sizeof out.state_header)) return false;
  r = at(20);
  if (!r.bytes(out.map_variables, sizeof out.map_variables)) return false;
  r = at(21);
  if (!r.bytes(&out.location, sizeof out.location)) return false;
  // Four bytes read over the first four of the location block.
  r = at(22);
  if (!r.bytes(&out.location, 4)) return false;
  // Entries 23 and 24 are passed over.
  r = at(25);
  if (!read_normals(r, out)) return false;
  // The objects, actors and chests are held as plain bytes, so their record counts are kept beside
  // them.
  out.world_object_count = int32_t(objects);
  out.actor_count = int32_t(actors);
  out.chest_count = int32_t(chests);
  return check_object_map(out);
}

// ---- models ----

void ODMModel::release(ODMModelBuffers& b) {
  free_block(b.nodes);
  free_block(b.facet_order);
  free_block(b.facets);
  free_block(b.vertices);
  // The counts go with the buffers, so that a loop over a released model's facets or vertices runs
  // zero times instead of following null pointers.
  vertex_count = 0;
  facet_count = 0;
  second_count = 0;
  node_count = 0;
}

// ---- COutdoorMap ----

COutdoorMap::COutdoorMap() { set_names("blank", "default.odm", "sky043", "hm005"); }

void COutdoorMap::set_names(const char* map_name, const char* file, const char* sky, const char* ground) {
  copy_name(name, sizeof name, map_name);
  copy_name(file_name, sizeof file_name, file);
  copy_name(version, sizeof version, kVersion);
  copy_name(sky_texture_name, sizeof sky_texture_name, sky);
  copy_name(ground_texture_name, sizeof ground_texture_name, ground);
}

int32_t COutdoorMap::facet_total() const {
  int32_t total = 0;
  for (int m = 0; m < model_count && models; ++m) total += models[m].facet_count;
  return total;
}

void COutdoorMap::free_blocks() {
  // The buffers go before the records, because release writes its zeroed counts into the record.
  // The test of `models` matters when take has set model_count but could not obtain the block.
  for (int m = 0; m < model_count && models; ++m) models[m].release(model_buffers[m]);
  for (ODMModelBuffers& b : model_buffers) b = {};
  model_count = 0;
  free_block(models);
  free_block(spawn_points);
  spawn_count = 0;
  terrain.release();
  free_block(cmap);
  free_block(object_map);
  free_block(id_list);
  id_count = 0;
  free_block(terrain_normals);
  terrain_normal_count = 0;
  facet_animated_.clear();
}

// The tile sets and the sky and ground texture handles are left as they were; callers that need
// new ones set them afterwards.
void COutdoorMap::reset() {
  set_names("blank", "default.odm", "sky043", "hm005");
  free_blocks();
  state_header = {};
  decoration_names.clear();
  map_picture = -1;
}

int COutdoorMap::release() {
  release_span_buffers();
  reset();
  return 1;
}

// Needs the tile set types in place. `first` is computed anew from the type, so a stored value
// does not survive. Textures are loaded here just for the type of the last set.
void COutdoorMap::resolve_tile_sets() {
  for (int i = 0; i < 4; ++i) tile_sets[i].first = static_cast<int16_t>(tile_table.random_variant(tile_sets[i].type, true));
  tile_table.load_textures_of_type(tile_sets[3].type);
}

void COutdoorMap::make_blank() {
  set_names("blank", "i6.odm", "", "");
  const int16_t types[4] = {0, 5, 6, 10};
  for (int i = 0; i < 4; ++i) tile_sets[i].type = types[i];
  resolve_tile_sets();
  // Frees the old blocks before new ones are taken. The names and tile sets set above are not
  // touched by it.
  free_blocks();
  if (terrain.allocate()) {
    terrain.set_defaults();
    terrain.compute_shades(0, 0, 128, 128);
  }
  cmap = take_block<uint8_t>(32768, "CMAP");
  object_map = take_block<uint32_t>(65536, "OMAP");
  // All cells start their run at id 0 of the list, whose single entry below is the ending 0, so
  // every cell is empty.
  if (object_map) std::memset(object_map, 0, 65536);
  id_count = 0;
  id_list = take_block<uint16_t>(2, "IDLIST");
  if (id_list) id_list[0] = 0;
  // No decorations stand on the blank map.
  decoration_names.clear();
  ::decoration_count = 0;
  copy_name(sky_texture_name, sizeof sky_texture_name, ini_settings.sky);
  copy_name(ground_texture_name, sizeof ground_texture_name, kDefaultGroundTexture);
  sky_texture = bitmaps_archive.load_texture(sky_texture_name, LODTextureArchive::kNoPalette);
  ground_texture = bitmaps_archive.load_texture(ground_texture_name, LODTextureArchive::kNoPalette);
  if (sky_texture == -1) fatal_error("Invalid Sky Tex Handle");
  if (ground_texture == -1) fatal_error("Invalid Ground Tex Handle");
}

// Expects a file that passed one of the parse functions, since the copies rely on the sizes
// checked there. A failed block does not stop the work: `ok` gathers the results, each copy tests
// its own block, and one reset at the end frees whatever was obtained.
bool COutdoorMap::take(OdmFile& f) {
  free_blocks();
  const uint8_t* h = f.header;
  copy_name(name, sizeof name, reinterpret_cast<const char*>(h));
  copy_name(file_name, sizeof file_name, reinterpret_cast<const char*>(h + 32));
  copy_name(version, sizeof version, reinterpret_cast<const char*>(h + 64));
  copy_name(sky_texture_name, sizeof sky_texture_name, reinterpret_cast<const char*>(h + 96));
  copy_name(ground_texture_name, sizeof ground_texture_name, reinterpret_cast<const char*>(h + 128));
  // This also copies the stored `first` of each set, which stays provisional until
  // resolve_tile_sets replaces it.
  std::memcpy(tile_sets, h + 160, sizeof tile_sets);

  bool ok = terrain.allocate();
  if (ok) {
    // The defaults go in before the file's maps, so that the copies below have the last word.
    terrain.set_defaults();
    std::memcpy(terrain.height_map, f.heights.data(), kMapBytes);
    std::memcpy(terrain.tile_map, f.tiles.data(), kMapBytes);
    std::memcpy(terrain.attribute_map, f.attributes.data(), kMapBytes);
  }
  cmap = take_block<uint8_t>(32768, "CMAP");
  if (cmap) std::memset(cmap, 0, 32768);
  std::memcpy(terrain_normal_map, f.normal_map.data(), sizeof terrain_normal_map);
  // Three floats make one normal, so 300 floats give a count of 100.
  terrain_normal_count = int32_t(f.normals.size() / 3);
  // A map without normals is valid. Asking for an empty block would give null and be mistaken for
  // a failure.
  if (!f.normals.empty()) {
    terrain_normals = take_block<float>(f.normals.size() * sizeof(float), "TerNorm");
    ok = ok && terrain_normals;
    if (terrain_normals) std::memcpy(terrain_normals, f.normals.data(), f.normals.size() * sizeof(float));
  }

  model_count = int32_t(f.models.size());
  if (model_count > 0) {
    models = take_block<ODMModel>(f.models.size() * sizeof(ODMModel), "BDdata");
    ok = ok && models;
  }
  for (int m = 0; m < model_count && models; ++m) {
    models[m] = f.models[size_t(m)];
    const OdmFile::Model& d = f.model_data[size_t(m)];
    // Eight characters of the name and a final 0, since the name itself may be longer than a tag.
    char tag[9] = {};
    std::memcpy(tag, models[m].name, 8);
    ODMModelBuffers& b = model_buffers[m];
    b.vertices = take_block<ODMVertex>(d.vertices.size() * sizeof(ODMVertex), tag);
    b.facets = take_block<ODMFacet>(d.facets.size() * sizeof(ODMFacet), tag);
    b.facet_order = take_block<uint16_t>(d.facet_order.size() * sizeof(uint16_t), tag);
    b.nodes = take_block<BSPNode>(d.nodes.size() * sizeof(BSPNode), tag);
    // A null block counts as a failure only when its list has something to hold; a model without
    // nodes, for instance, is accepted.
    ok = ok && (b.vertices || d.vertices.empty()) && (b.facets || d.facets.empty()) &&
         (b.facet_order || d.facet_order.empty()) && (b.nodes || d.nodes.empty());
    if (b.vertices) std::memcpy(b.vertices, d.vertices.data(), d.vertices.size() * sizeof(ODMVertex));
    if (b.facets) std::memcpy(b.facets, d.facets.data(), d.facets.size() * sizeof(ODMFacet));
    if (b.facet_order) std::memcpy(b.facet_order, d.facet_order.data(), d.facet_order.size() * sizeof(uint16_t));
    if (b.nodes) std::memcpy(b.nodes, d.nodes.data(), d.nodes.size() * sizeof(BSPNode));
  }

  take_decorations(f);

  id_count = int32_t(f.ids.size());
  // The list cannot be empty here, as check_object_map refuses such a file, so null means that the
  // block was not obtained.
  id_list = take_block<uint16_t>(f.ids.size() * sizeof(uint16_t), "IDLIST");
  ok = ok && id_list;
  if (id_list) std::memcpy(id_list, f.ids.data(), f.ids.size() * sizeof(uint16_t));
  object_map = take_block<uint32_t>(65536, "OMAP");
  ok = ok && object_map;
  if (object_map) std::memcpy(object_map, f.object_map.data(), 65536);
  spawn_count = int32_t(f.spawns.size());
  if (spawn_count > 0) {
    spawn_points = take_block<SpawnPoint>(f.spawns.size() * sizeof(SpawnPoint), "Spawn");
    ok = ok && spawn_points;
    if (spawn_points) std::memcpy(spawn_points, f.spawns.data(), f.spawns.size() * sizeof(SpawnPoint));
  }
  if (!ok) reset();
  return ok;
}

int32_t COutdoorMap::decoration_count() const { return ::decoration_count; }

// The index is not checked, and the result points into the shared decorations table, so writes
// through it change the live record.
uint8_t* COutdoorMap::decoration_record(int index) { return reinterpret_cast<uint8_t*>(&decorations[index]); }

const uint8_t* COutdoorMap::decoration_record(int index) const {
  return const_cast<COutdoorMap*>(this)->decoration_record(index);
}

const char* COutdoorMap::decoration_name(int index) const {
  // Out-of-range indices give an empty text rather than null. Otherwise the pointer belongs to
  // decoration_names and lasts until that list is changed.
  if (index < 0 || size_t(index) >= decoration_names.size()) return "";
  return decoration_names[size_t(index)].data();
}

int COutdoorMap::find_decoration(const char* kind_name) const {
  // The count is a global kept apart from the names, so the smaller of the two bounds the loop.
  const int n = std::min<int>(decoration_count(), int(decoration_names.size()));
  for (int i = 0; i < n; ++i)
    if (same_text(decoration_names[size_t(i)].data(), kind_name)) return i;
  return -1;
}

// Fills the global decorations table and its count, and keeps the names, which find_decoration and
// decoration_name use later.
void COutdoorMap::take_decorations(const OdmFile& f) {
  const int32_t count = int32_t(f.decoration_names.size());
  decoration_names = f.decoration_names;
  // Clears the whole table, not just the first `count` records, so that none of the previous map's
  // decorations remain behind the new ones.
  for (Decoration& d : decorations) d = Decoration{};
  ::decoration_count = count;
  if (count) std::memcpy(static_cast<void*>(decorations), f.decorations.data(), size_t(count) * kDecorationRecordSize);
  // The kind stored in the file is overwritten by what the name finds in the description list, so
  // the name decides. It is written as two bytes at its offset because the record is handled as
  // raw bytes.
  for (int i = 0; i < count; ++i) {
    const int16_t k = static_cast<int16_t>(decoration_descriptions.find_by_name(decoration_names[size_t(i)].data()));
    std::memcpy(decoration_record(i) + DECORATION_KIND, &k, 2);
  }
}

// Makes the hint bit follow the map's events instead of the stored attributes, so it has to run
// again whenever the attribute words are replaced. Facets without an event keep the bit they have.
void COutdoorMap::derive_hint_bits() {
  for (int m = 0; m < model_count; ++m)
    for (int i = 0; i < models[m].facet_count; ++i) {
      ODMFacet& f = model_buffers[m].facets[i];
      if (f.event_id == 0) continue;
      const bool hint = event_is_hint_only(f.event_id);
      if (hint)
        f.attributes |= FACET_HINT_ONLY;
      else
        f.attributes &= ~FACET_HINT_ONLY;
    }
}

// Has to run after take and while the OdmFile still exists, because the texture names are not
// copied into the map. Leaves in each facet's `bitmap` either an animation index or a texture
// slot, with FACET_ANIMATED telling which.
void COutdoorMap::resolve_facet_textures(const OdmFile& file) {
  facet_animated_.clear();
  for (int m = 0; m < model_count && size_t(m) < file.model_data.size(); ++m)
    for (int i = 0; i < models[m].facet_count; ++i) {
      ODMFacet& f = model_buffers[m].facets[i];
      const char* texture = file.model_data[size_t(m)].texture_names[size_t(i)].data();
      // Pushed before any branch, so the list gets exactly one entry per facet and its positions
      // match the facets counted through the models in order.
      facet_animated_.push_back(0);
      if (f.attributes & FACET_ANIMATED) {
        const int animation = texture_frame_table.find(texture);
        if (animation >= 0) {
          f.bitmap = static_cast<int16_t>(animation);
          texture_frame_table.load_group_textures(animation);
          facet_animated_.back() = 1;
          continue;
        }
        // The name is no animation, so the facet falls back to a still texture. Without clearing
        // the bit, the slot stored below would be taken for an animation index.
        f.attributes &= ~FACET_ANIMATED;
      }
      const int slot = bitmaps_archive.load_texture(texture, LODTextureArchive::kNoPalette);
      f.bitmap = static_cast<int16_t>(slot);
      // A failed load leaves a slot outside this range, for which there is no texture record to
      // give a palette to.
      if (slot >= 0 && slot < LODTextureArchive::kMaxTextures) {
        LODTexture& t = bitmaps_archive.texture(slot);
        t.palette_slot = static_cast<int16_t>(palette_manager.load_palette(t.palette_id));
      }
    }
  derive_hint_bits();
}
