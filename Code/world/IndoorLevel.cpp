/*
 * Loads an indoor level from either of two layouts, a sequential body or a table of sections, into
 * blocks of fixed capacity, and answers which sector a point is in. Both readers first copy the
 * records and locate the names, then turn the id lists inside the raw data blobs into pointers and
 * check the ids, and only then touch decorations, textures and other shared tables. parse_body and
 * parse_loose wrap the readers: they allocate on first use and call empty() when a read fails. The
 * sequential body brings only a door count, so its doors have to come through a separate
 * take_doors call. find_sector answers 0 until `loaded` is set, which the readers do not do.
 */
#include "world/IndoorLevel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/WorldObject.h"
#include "engine/data/ByteReader.h"
#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/MemoryManager.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

CIndoorLevel indoor_level;

namespace {

template <class T>
T* take_block(int64_t bytes, const char* tag) {
  // Null stands both for an empty request and for a failed one, so a caller that allows size 0 has
  // to test the size as well. The upper limit keeps the cast to int below from overflowing.
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<T*>(memory_manager.alloc(nullptr, static_cast<int>(bytes), tag));
}

template <class T>
void free_block(T*& block) {
  // The pointer is nulled along with the block, so later null tests see that it is gone.
  memory_manager.free(block);
  block = nullptr;
}

// A count stored as u32, refused above `capacity`.
bool read_count(ByteReader& r, int32_t capacity, int32_t& out) {
  // Compared as unsigned, so a stored -1 reads as 4294967295 and is refused. `out` keeps its old
  // value on failure.
  const uint32_t n = r.u32();
  if (!r.ok() || n > static_cast<uint32_t>(capacity)) return false;
  out = static_cast<int32_t>(n);
  return true;
}

// `count` records of `size` bytes into `out`.
bool read_records(ByteReader& r, void* out, int32_t count, size_t size) {
  // The bytes go straight into the structures, so their layout has to match the stored records
  // exactly.
  return r.bytes(out, static_cast<size_t>(count) * size);
}

// Position of `count` fixed-width names, skipped.
const uint8_t* skip_names(ByteReader& r, const uint8_t* base, int32_t count, size_t width) {
  // The result points into the caller's buffer, which must stay alive until the names are
  // resolved. The readers also use this for records and blobs that may only be taken over after
  // the checks.
  const uint8_t* at = base + r.position();
  return r.skip(static_cast<size_t>(count) * width) ? at : nullptr;
}

// A fixed-width name as a terminated text (a name filling its field has no zero of its own).
std::string name_at(const uint8_t* names, int index, size_t width) {
  const char* p = reinterpret_cast<const char*>(names) + static_cast<size_t>(index) * width;
  return std::string(p, strnlen(p, width));
}

int load_texture_slot(const char* name) { return bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette); }

// A count of 0 refuses every id, and so does an id of -1. Lists in which -1 means "none" have to
// test for it first, as check_bsp does.
bool valid_id(int32_t id, int32_t count) { return id >= 0 && id < count; }

// -v with the 32-bit wrap of the stored arithmetic (no overflow trap).
int32_t negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

}  // namespace

CIndoorLevel::CIndoorLevel() = default;

// The offset must leave four bytes inside the header, as it is not checked. Copying the word
// avoids any demand on its alignment.
uint32_t CIndoorLevel::header_word(int offset) const {
  uint32_t v;
  std::memcpy(&v, header + offset, 4);
  return v;
}

void CIndoorLevel::step() const { loading_screen.step(); }

// Frees in the reverse of the order in which allocate() takes the blocks. The counts are left
// alone, so the caller has to reset them.
void CIndoorLevel::free_fixed_buffers() {
  free_block(map_outline);
  free_block(bsp_nodes);
  free_block(doors);
  free_block(lights);
  free_block(sectors);
  free_block(facet_extras);
  free_block(facets);
  free_block(vertices);
}

int CIndoorLevel::allocate() {
  // Blocks of an earlier call go first, so calling this again does not leak them.
  free_fixed_buffers();
  // Every block is asked for first, then all are checked.
  vertices = take_block<BLVVertex>(int64_t{kMaxVertices} * sizeof(BLVVertex), "L.V");
  facets = take_block<BLVFacet>(int64_t{kMaxFacets} * sizeof(BLVFacet), "L.F");
  facet_extras = take_block<BLVFacetExtra>(int64_t{kMaxFacetExtras} * sizeof(BLVFacetExtra), "L.FX");
  sectors = take_block<BLVSector>(int64_t{kMaxSectors} * sizeof(BLVSector), "L.R");
  lights = take_block<BLVLight>(int64_t{kMaxLights} * sizeof(BLVLight), "L.L");
  doors = take_block<BLVDoor>(int64_t{kMaxDoors} * sizeof(BLVDoor), "L.D");
  bsp_nodes = take_block<BSPNode>(int64_t{kMaxBSPNodes} * sizeof(BSPNode), "L.BSP");
  map_outline = take_block<BLVMapOutlines>(sizeof(BLVMapOutlines), "L.Map");
  // All or nothing: one missing block gives all of them back. `vertices` is then null, which is
  // what makes the next parse try the allocation again.
  if (!vertices || !facets || !facet_extras || !sectors || !lights || !doors || !bsp_nodes || !map_outline) {
    free_fixed_buffers();
    return 0;
  }
  // Cleared to full capacity and not just to a count, since no level has been read yet.
  std::memset(vertices, 0, size_t{kMaxVertices} * sizeof(BLVVertex));
  std::memset(facets, 0, size_t{kMaxFacets} * sizeof(BLVFacet));
  std::memset(facet_extras, 0, size_t{kMaxFacetExtras} * sizeof(BLVFacetExtra));
  std::memset(sectors, 0, size_t{kMaxSectors} * sizeof(BLVSector));
  std::memset(lights, 0, size_t{kMaxLights} * sizeof(BLVLight));
  std::memset(doors, 0, size_t{kMaxDoors} * sizeof(BLVDoor));
  std::memset(bsp_nodes, 0, size_t{kMaxBSPNodes} * sizeof(BSPNode));
  std::memset(map_outline, 0, sizeof(BLVMapOutlines));
  return 1;
}

// Unlike empty(), this also gives back the fixed blocks, so the next parse has to allocate them
// again.
void CIndoorLevel::release() {
  free_block(ddata);
  free_block(rdata);
  free_block(rldata);
  free_block(fdata);
  free_block(spawn_points);
  spawn_count = 0;
  sector_count = 0;
  facet_count = 0;
  vertex_count = 0;
  bsp_node_count = 0;
  door_count = 0;
  light_count = 0;
  free_fixed_buffers();
  facet_lists_.clear();
  sector_lists_.clear();
  door_lists_.clear();
  loaded = 0;
}

// The `::` picks the global count; without it the name would mean this method.
int32_t CIndoorLevel::decoration_count() const { return ::decoration_count; }

// The raw bytes of a record in the global decoration array. The index is not checked, so it must
// lie inside that array.
uint8_t* CIndoorLevel::decoration_record(int index) { return reinterpret_cast<uint8_t*>(&decorations[index]); }

const uint8_t* CIndoorLevel::decoration_record(int index) const {
  return const_cast<CIndoorLevel*>(this)->decoration_record(index);
}

// ---------------------------------------------------------------------------------------------
// Checks and pointer fix-ups.

bool CIndoorLevel::fix_facet_lists() {
  // Works in two passes: the first adds up the bytes that the lists need, the second sets pointers
  // into fdata. No pointer is formed before the total is known to fit.
  int64_t needed = 0;
  for (int i = 0; i < facet_count; ++i) {
    const BLVFacet& f = facets[i];
    if (f.vertex_count > kMaxFacetVertices) return false;
    // Six lists of 16-bit values, each one entry longer than the vertex count. A facet of 4
    // vertices needs 5 x 2 x 6 = 60 bytes. The extra entry closes the polygon, so find_sector can
    // read `v[e + 1]` without wrapping.
    needed += int64_t{f.vertex_count + 1} * 2 * 6;
  }
  if (needed > int64_t{fdata_size()}) return false;
  facet_lists_.assign(static_cast<size_t>(facet_count), {});
  size_t offset = 0;
  for (int i = 0; i < facet_count; ++i) {
    const size_t n = size_t{facets[i].vertex_count} + 1;
    BLVFacetLists& l = facet_lists_[static_cast<size_t>(i)];
    int16_t** lists[6] = {&l.vertex_ids, &l.x_displacements, &l.y_displacements,
                          &l.z_displacements, &l.texture_u, &l.texture_v};
    for (int16_t** list : lists) {
      *list = reinterpret_cast<int16_t*>(fdata + offset);
      // The lists lie back to back. With 4 vertices the ids start at byte 0, the x displacements
      // at 10 and the v coordinates at 50, and the next facet begins at 60.
      offset += n * 2;
    }
    // The closing entry is checked too, because edge walks use it as an index. The other five
    // lists hold coordinates and need no id check.
    for (size_t k = 0; k < n; ++k)
      if (!valid_id(l.vertex_ids[k], vertex_count)) return false;
  }
  return true;
}

bool CIndoorLevel::fix_sector_lists() {
  // Same two passes as for the facets, over two blobs: nine lists of each sector lie in rdata, its
  // light list in rldata. The `unfilled` list has no data in either.
  int64_t needed = 0, needed_lights = 0;
  for (int s = 0; s < sector_count; ++s) {
    const BLVSector& sec = sectors[s];
    for (const BLVIdList* list : {&sec.floors, &sec.walls, &sec.ceilings, &sec.fourth, &sec.portals, &sec.facets,
                                  &sec.seventh, &sec.decorations, &sec.ninth}) {
      if (list->count < 0) return false;
      needed += int64_t{list->count} * 2;
    }
    // `second` counts entries within the facet list, so it may equal the list's length but not
    // pass it.
    if (sec.facets.second < 0 || sec.facets.second > sec.facets.count) return false;
    if (sec.lights.count < 0) return false;
    needed_lights += int64_t{sec.lights.count} * 2;
  }
  // Blobs longer than needed are accepted; only a shortage is refused.
  if (needed > int64_t{rdata_size()} || needed_lights > int64_t{rldata_size()}) return false;
  sector_lists_.assign(static_cast<size_t>(sector_count), {});
  size_t offset = 0, light_offset = 0;
  for (int s = 0; s < sector_count; ++s) {
    const BLVSector& sec = sectors[s];
    BLVSectorLists& l = sector_lists_[static_cast<size_t>(s)];
    // The fourth, seventh and ninth lists are kept as stored; their users check their ids.
    struct Fix {
      int16_t** list;
      int16_t count;
      bool checked;
      int32_t limit;
    };
    // The rows must keep the stored order, because each one moves the offset on. With 3 floors and
    // 5 walls, the walls start at byte 6 and the ceilings at byte 16. Decoration ids are held
    // against the pending count, since the new decorations are not taken over until all checks
    // have passed.
    const Fix fixes[9] = {{&l.floors, sec.floors.count, true, facet_count},
                          {&l.walls, sec.walls.count, true, facet_count},
                          {&l.ceilings, sec.ceilings.count, true, facet_count},
                          {&l.fourth, sec.fourth.count, false, 0},
                          {&l.portals, sec.portals.count, true, facet_count},
                          {&l.facets, sec.facets.count, true, facet_count},
                          {&l.seventh, sec.seventh.count, false, 0},
                          {&l.decorations, sec.decorations.count, true, pending_decorations_},
                          {&l.ninth, sec.ninth.count, false, 0}};
    for (const Fix& fix : fixes) {
      *fix.list = reinterpret_cast<int16_t*>(rdata + offset);
      offset += size_t(fix.count) * 2;
      if (fix.checked)
        for (int k = 0; k < fix.count; ++k)
          if (!valid_id((*fix.list)[k], fix.limit)) return false;
    }
    // Light ids are checked against `light_count`, so both readers have to read the lights before
    // they call this.
    l.lights = reinterpret_cast<int16_t*>(rldata + light_offset);
    light_offset += size_t(sec.lights.count) * 2;
    for (int k = 0; k < sec.lights.count; ++k)
      if (!valid_id(l.lights[k], light_count)) return false;
  }
  return true;
}

bool CIndoorLevel::check_bsp() const {
  // A level without nodes is fine as long as no sector claims to have a tree.
  if (bsp_node_count == 0) {
    for (int s = 0; s < sector_count; ++s)
      if (sectors[s].flags & SECTOR_BSP) return false;
    return true;
  }
  // The nodes must form trees: every child id in range and no node with two parents; a node that
  // no root reaches lies on a loop.
  std::vector<uint8_t> parents(static_cast<size_t>(bsp_node_count), 0);
  // Counts how often each node is named as a child. A node naming itself fails at once, and a
  // second parent fails as soon as it is counted.
  for (int i = 0; i < bsp_node_count; ++i) {
    const BSPNode& n = bsp_nodes[i];
    for (int16_t child : {n.front, n.back}) {
      if (child == -1) continue;
      if (!valid_id(child, bsp_node_count) || child == i) return false;
      if (++parents[static_cast<size_t>(child)] > 1) return false;
    }
    if (n.front != -1 && n.front == n.back) return false;
  }
  std::vector<uint8_t> reached(static_cast<size_t>(bsp_node_count), 0);
  std::vector<int16_t> stack;
  for (int i = 0; i < bsp_node_count; ++i) {
    // Walks start only at nodes without a parent. As no node has two parents, each is visited at
    // most once and the walk ends. If node 0 has child 1 and node 1 has child 0, neither is a
    // root, neither is reached, and the level is refused.
    if (parents[static_cast<size_t>(i)]) continue;
    stack.push_back(static_cast<int16_t>(i));
    while (!stack.empty()) {
      const int16_t k = stack.back();
      stack.pop_back();
      reached[static_cast<size_t>(k)] = 1;
      for (int16_t child : {bsp_nodes[k].front, bsp_nodes[k].back})
        if (child != -1) stack.push_back(child);
    }
  }
  for (uint8_t r : reached)
    if (!r) return false;
  // Every node a sector walks names entries of that sector's facet list, and no tree is deeper
  // than the traversal's stack holds.
  std::vector<std::pair<int16_t, int32_t>> walk;  // node, its depth (the root is 1)
  // A second walk is needed because the limits depend on the sector: the same node may be valid
  // for one facet list and too large for another. It can only end because loops were ruled out
  // above.
  for (int s = 0; s < sector_count; ++s) {
    const BLVSector& sec = sectors[s];
    if (!(sec.flags & SECTOR_BSP)) continue;
    if (!valid_id(sec.first_bsp_node, bsp_node_count)) return false;
    walk.assign(1, {sec.first_bsp_node, 1});
    while (!walk.empty()) {
      const auto [id, depth] = walk.back();
      walk.pop_back();
      // Tested before the children are pushed, so a node at exactly kMaxBSPDepth passes and its
      // child fails.
      if (depth > kMaxBSPDepth) return false;
      const BSPNode& n = bsp_nodes[id];
      // The node's range must lie inside the sector's facet list. With 10 facets, first 7 and
      // count 3 pass, while count 4 fails. `first` must be a valid position even when the count is
      // 0.
      if (n.count < 0 || !valid_id(n.first, sec.facets.count) || n.first + n.count > sec.facets.count) return false;
      for (int16_t child : {n.front, n.back})
        if (child != -1) walk.push_back({child, depth + 1});
    }
  }
  return true;
}

bool CIndoorLevel::check_level() const {
  // Other code indexes with these ids without testing them, for example derive_hint_bits with
  // `extra`. A facet therefore needs a valid extra and two valid sectors; -1 is refused for each
  // of them.
  for (int i = 0; i < facet_count; ++i) {
    const BLVFacet& f = facets[i];
    if (!valid_id(f.extra, facet_extra_count) || !valid_id(f.front_sector, sector_count) ||
        !valid_id(f.back_sector, sector_count))
      return false;
  }
  for (int i = 0; i < map_outline->count; ++i) {
    const BLVMapOutline& o = map_outline->records[i];
    if (!valid_id(o.vertex1, vertex_count) || !valid_id(o.vertex2, vertex_count) ||
        !valid_id(o.facet1, facet_count) || !valid_id(o.facet2, facet_count))
      return false;
  }
  // Comes last in the chain of checks and relies on the list counts that fix_sector_lists has
  // already found to be non-negative.
  return check_bsp();
}

bool CIndoorLevel::check_doors(const BLVDoor* records, uint32_t dd_size) const {
  // Adds up the eight 16-bit lists of each door. With 4 vertices, 2 facets, 1 sector and 4
  // positions that makes 23 entries, or 46 bytes. Negative counts are refused before adding, as
  // they would hide a shortage.
  int64_t offset = 0;
  for (int d = 0; d < door_count; ++d) {
    const BLVDoor& door = records[d];
    const int16_t counts[8] = {door.vertex_count, door.facet_count,    door.sector_count,   door.facet_count,
                               door.facet_count,  door.position_count, door.position_count, door.position_count};
    for (int16_t c : counts)
      if (c < 0) return false;
    for (int16_t c : counts) offset += int64_t{c} * 2;
  }
  return offset <= int64_t{dd_size};
}

bool CIndoorLevel::take_doors(const BLVDoor* records, const uint8_t* dd) {
  // Vertices, facets, extras, sectors and `door_count` must be loaded and checked before this
  // call, because the doors' ids are tested against them. The size check comes first, so the reads
  // below stay inside `dd`.
  if (!check_doors(records, ddata_size())) return false;
  // The ids of the lists, read in place before anything is kept.
  size_t offset = 0;
  // Reads relative to the current `offset`, which moves on after each list. The copy allows for
  // data that is not aligned to 16 bits.
  auto id_at = [&](size_t k) {
    int16_t v;
    std::memcpy(&v, dd + offset + k * 2, 2);
    return v;
  };
  for (int d = 0; d < door_count; ++d) {
    const BLVDoor& door = records[d];
    // Each vertex of a door has its rest position.
    if (door.position_count != door.vertex_count) return false;
    for (int k = 0; k < door.vertex_count; ++k)
      if (!valid_id(id_at(size_t(k)), vertex_count)) return false;
    offset += size_t(door.vertex_count) * 2;
    for (int k = 0; k < door.facet_count; ++k)
      if (!valid_id(id_at(size_t(k)), facet_count)) return false;
    offset += size_t(door.facet_count) * 2;
    for (int k = 0; k < door.sector_count; ++k)
      if (!valid_id(id_at(size_t(k)), sector_count)) return false;
    // Steps over the sector ids just checked, two texture lists (4 bytes per facet) and three
    // position lists (6 bytes per position), which hold no ids.
    offset += size_t(door.sector_count) * 2 + size_t(door.facet_count) * 4 + size_t(door.position_count) * 6;
  }
  // The whole table is copied, so `records` must hold kMaxDoors entries even when fewer are in
  // use. A false result after this point comes with the doors already replaced; parse_loose
  // answers it with empty().
  std::memcpy(doors, records, size_t{kMaxDoors} * sizeof(BLVDoor));
  free_block(ddata);
  ddata = take_block<uint8_t>(ddata_size(), "L.DData");
  // take_block also returns null for size 0, which is no failure here.
  if (ddata_size() && !ddata) return false;
  if (ddata_size()) std::memcpy(ddata, dd, ddata_size());
  door_lists_.assign(static_cast<size_t>(door_count), {});
  offset = 0;
  for (int d = 0; d < door_count; ++d) {
    const BLVDoor& door = doors[d];
    BLVDoorLists& l = door_lists_[static_cast<size_t>(d)];
    // The rows follow the stored order of the lists, the same order that check_doors adds up.
    const std::pair<int16_t**, int16_t> fixes[8] = {
        {&l.vertex_ids, door.vertex_count}, {&l.facet_ids, door.facet_count},  {&l.sector_ids, door.sector_count},
        {&l.texture_u, door.facet_count},   {&l.texture_v, door.facet_count},  {&l.x, door.position_count},
        {&l.y, door.position_count},        {&l.z, door.position_count}};
    for (const auto& [list, count] : fixes) {
      *list = reinterpret_cast<int16_t*>(ddata + offset);
      offset += size_t(count) * 2;
    }
    // The stored texture offsets are replaced by those of the facets' extras, so each door starts
    // from its facets' own values. The write goes into the ddata copy, not into the caller's data.
    for (int k = 0; k < door.facet_count; ++k) {
      const BLVFacetExtra& extra = facet_extras[facets[l.facet_ids[k]].extra];
      l.texture_u[k] = extra.texture_u;
      l.texture_v[k] = extra.texture_v;
    }
    // Both ends of the slide keep every vertex in the 16-bit range.
    const int32_t direction[3] = {door.direction_x, door.direction_y, door.direction_z};
    const int16_t* rest[3] = {l.x, l.y, l.z};
    for (int k = 0; k < door.vertex_count; ++k)
      for (int axis = 0; axis < 3; ++axis) {
        // The direction is 16.16, so a direction of 65536 and a length of 128 move a vertex by
        // 128. From a rest position of 32700 that ends at 32828, above 32767, and the doors are
        // refused. The product is taken in 64 bits to keep it from overflowing.
        const int64_t end = rest[axis][k] + ((int64_t{direction[axis]} * door.move_length) >> 16);
        if (end < INT16_MIN || end > INT16_MAX) return false;
      }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Names, decorations and event hints.

void CIndoorLevel::resolve_facet_names(const uint8_t* names) {
  // The names are parallel to the facets: name i belongs to facet i.
  for (int i = 0; i < facet_count; ++i) {
    BLVFacet& f = facets[i];
    const std::string name = name_at(names, i, kTextureNameSize);
    // The flag decides what `bitmap` means: an animation id with FACET_ANIMATED set, a texture
    // slot without it. When no animation has the name, it is loaded as a plain texture and the
    // flag is cleared, so that drawing does not look up a slot as an animation.
    if (f.attributes & FACET_ANIMATED) {
      const int animation = texture_frame_table.find(name.c_str());
      if (animation == 0 || animation == -1) {
        f.bitmap = static_cast<int16_t>(load_texture_slot(name.c_str()));
        f.attributes &= ~FACET_ANIMATED;
      } else {
        texture_frame_table.load_group_textures(animation);
        f.bitmap = static_cast<int16_t>(animation);
      }
    } else {
      f.bitmap = static_cast<int16_t>(load_texture_slot(name.c_str()));
    }
  }
}

void CIndoorLevel::resolve_extra_names(const uint8_t* names) {
  // Extras have no animated form here; their `bitmap` is a texture slot in every case.
  for (int i = 0; i < facet_extra_count; ++i)
    facet_extras[i].bitmap = static_cast<int16_t>(load_texture_slot(name_at(names, i, kTextureNameSize).c_str()));
}

void CIndoorLevel::take_decorations(const uint8_t* records, const uint8_t* names, int32_t count) {
  // The whole array is reset, not just `count` entries, so nothing of an earlier level remains
  // behind the new ones.
  for (Decoration& d : decorations) d = Decoration{};
  // Records are copied as raw bytes, which requires that a Decoration is exactly
  // kDecorationRecordSize bytes long.
  if (count) std::memcpy(static_cast<void*>(decorations), records, size_t(count) * kDecorationRecordSize);
  ::decoration_count = count;
  for (int i = 0; i < count; ++i) {
    const std::string name = name_at(names, i, kDecorationNameSize);
    // The kind stored in the record is not kept. The description is looked up by name and its
    // number written over the first two bytes of the record, so levels depend on names and not on
    // the order of the description list.
    const int kind = decoration_descriptions.find_by_name(name.c_str());
    const int16_t k = static_cast<int16_t>(kind);
    std::memcpy(decoration_record(i), &k, 2);
  }
}

void CIndoorLevel::derive_hint_bits() {
  for (int i = 0; i < facet_count; ++i) {
    BLVFacet& f = facets[i];
    // `extra` is used unchecked, so this may only run after check_level. A facet with event 0
    // keeps its stored bit; for the others the bit is set or cleared to match the event.
    const int event = facet_extras[f.extra].event_id;
    if (event == 0) continue;
    const bool hint = event_is_hint_only(event);
    if (hint)
      f.attributes |= FACET_HINT_ONLY;
    else
      f.attributes &= ~FACET_HINT_ONLY;
  }
}

void CIndoorLevel::apply_seen_bits() {
  // Only sets the flag, never clears it: an outline already marked in its record stays marked.
  for (int i = 0; i < map_outline->count; ++i)
    if (outline_seen_bit(i)) map_outline->records[i].flags |= 1;
}

// ---------------------------------------------------------------------------------------------
// The archive form.

bool CIndoorLevel::read_blob(ByteReader& r, uint32_t size, uint8_t*& out, const char* tag) {
  // The old block goes first, so `out` is null after a refused size and for size 0. Testing
  // against the remaining bytes before allocating keeps a damaged size from asking for a huge
  // block.
  free_block(out);
  if (size > r.remaining()) return false;
  if (size == 0) return true;
  out = take_block<uint8_t>(size, tag);
  return out && r.bytes(out, size);
}

bool CIndoorLevel::read_body(const uint8_t* body, size_t size) {
  // One reader runs through the body from start to end, so the reads below must keep the stored
  // order. Counts go straight into the members, and a failure half way leaves them set until
  // parse_body calls empty().
  ByteReader r(body, size);
  if (!r.bytes(header, kHeaderSize)) return false;
  step();
  if (!read_count(r, kMaxVertices, vertex_count)) return false;
  step();
  if (!read_records(r, vertices, vertex_count, sizeof(BLVVertex))) return false;
  step();
  if (!read_count(r, kMaxFacets, facet_count)) return false;
  step();
  if (!read_records(r, facets, facet_count, sizeof(BLVFacet))) return false;
  // The stored slot values are cleared because the list pointers are kept in `facet_lists_`.
  for (int i = 0; i < facet_count; ++i) std::memset(facets[i].list_slots, 0, sizeof facets[i].list_slots);
  if (!read_blob(r, fdata_size(), fdata, "L.FData")) return false;
  const uint8_t* facet_names = skip_names(r, body, facet_count, kTextureNameSize);
  if (!facet_names) return false;
  step();
  if (!read_count(r, kMaxFacetExtras, facet_extra_count)) return false;
  step();
  if (!read_records(r, facet_extras, facet_extra_count, sizeof(BLVFacetExtra))) return false;
  const uint8_t* extra_names = skip_names(r, body, facet_extra_count, kTextureNameSize);
  if (!extra_names) return false;
  step();
  if (!read_count(r, kMaxSectors, sector_count)) return false;
  step();
  if (!read_records(r, sectors, sector_count, sizeof(BLVSector))) return false;
  clear_sector_slots();
  if (!read_blob(r, rdata_size(), rdata, "L.RData")) return false;
  step();
  if (!read_blob(r, rldata_size(), rldata, "L.RLData")) return false;
  step();
  // Only the number of doors is stored here; check_doors and take_doors later work with this
  // count.
  if (!read_count(r, kMaxDoors, door_count)) return false;
  step();
  int32_t decorations = 0;
  if (!read_count(r, kMaxDecorations, decorations)) return false;
  step();
  // Only the positions are noted. The decorations are global, so they must not change before the
  // level has passed its checks.
  const uint8_t* decoration_records = skip_names(r, body, decorations, kDecorationRecordSize);
  const uint8_t* decoration_names = skip_names(r, body, decorations, kDecorationNameSize);
  if (!decoration_records || !decoration_names) return false;
  step();
  if (!read_count(r, kMaxLights, light_count)) return false;
  step();
  if (!read_records(r, lights, light_count, sizeof(BLVLight))) return false;
  step();
  if (!read_count(r, kMaxBSPNodes, bsp_node_count)) return false;
  step();
  if (!read_records(r, bsp_nodes, bsp_node_count, sizeof(BSPNode))) return false;
  step();
  const uint32_t spawns = r.u32();
  step();
  if (!read_spawn_points(r, spawns)) return false;
  step();
  if (!read_count(r, kMaxOutlines, map_outline->count)) return false;
  if (!read_records(r, map_outline->records, map_outline->count, sizeof(BLVMapOutline))) return false;

  // Everything is in place: check it before anything else is touched.
  pending_decorations_ = decorations;
  // The order matters: the list checks need the counts and blobs read above, and check_level needs
  // list counts that are known to be valid.
  if (!fix_facet_lists() || !fix_sector_lists() || !check_level()) return false;
  // From here on shared state changes and no step reports failure, which is why everything that
  // can be refused comes before.
  take_decorations(decoration_records, decoration_names, decorations);
  resolve_facet_names(facet_names);
  resolve_extra_names(extra_names);
  derive_hint_bits();
  return true;
}

bool CIndoorLevel::read_spawn_points(ByteReader& r, uint32_t n) {
  // There is no fixed capacity for spawn points; the bytes left in the data set the limit.
  // Dividing instead of multiplying avoids an overflow for a very large n.
  if (!r.ok() || n > r.remaining() / sizeof(SpawnPoint)) return false;
  free_block(spawn_points);
  spawn_count = static_cast<int32_t>(n);
  if (n == 0) return true;
  spawn_points = take_block<SpawnPoint>(int64_t{n} * sizeof(SpawnPoint), "Spawn");
  return spawn_points && read_records(r, spawn_points, spawn_count, sizeof(SpawnPoint));
}

void CIndoorLevel::clear_sector_slots() {
  // Clears the slots of all eleven lists, also of `unfilled`, which gets no pointer. The counts
  // stay, since fix_sector_lists needs them.
  for (int s = 0; s < sector_count; ++s) {
    BLVSector& sec = sectors[s];
    for (BLVIdList* list : {&sec.floors, &sec.walls, &sec.ceilings, &sec.fourth, &sec.portals, &sec.facets,
                            &sec.unfilled, &sec.seventh, &sec.decorations, &sec.ninth, &sec.lights})
      list->slot = 0;
  }
}

bool CIndoorLevel::parse_body(const uint8_t* body, size_t size) {
  // The fixed blocks are allocated once and then reused for later levels. A failed parse leaves an
  // empty level and not the one before it, because the reader writes over the same blocks.
  if (!vertices && !allocate()) return false;
  if (read_body(body, size)) return true;
  empty();
  return false;
}

void CIndoorLevel::empty() {
  // Drops the contents but keeps the fixed blocks, so the next parse can fill them without a new
  // allocation.
  free_block(ddata);
  free_block(rdata);
  free_block(rldata);
  free_block(fdata);
  free_block(spawn_points);
  spawn_count = sector_count = facet_count = facet_extra_count = vertex_count = 0;
  bsp_node_count = door_count = light_count = 0;
  if (map_outline) map_outline->count = 0;
  facet_lists_.clear();
  sector_lists_.clear();
  door_lists_.clear();
  loaded = 0;
}

// ---------------------------------------------------------------------------------------------
// The loose form: a table of 32 sections, then the sections at their offsets.

bool CIndoorLevel::parse_loose(const uint8_t* file, size_t size) {
  // Same contract as parse_body, for the form with a section table.
  if (!vertices && !allocate()) return false;
  if (read_loose(file, size)) return true;
  empty();
  return false;
}

bool CIndoorLevel::read_loose(const uint8_t* file, size_t size) {
  constexpr int kSections = 32;
  // The table alone takes 32 x 12 = 384 bytes, so the entry reads below stay inside any file that
  // passes.
  if (size < kSections * 12) return false;
  // Returns a fresh reader at the start of a section. The offset sits in bytes 4 to 7 of the
  // entry, for entry 5 at byte 64; the other eight bytes are not read. A bad offset shows up as a
  // failure of the next read.
  auto at = [&](int entry) {
    int32_t offset;
    std::memcpy(&offset, file + entry * 12 + 4, 4);
    ByteReader r(file, size);
    if (offset < 0) r.skip(size + 1);  // fails the reader
    else r.seek(static_cast<size_t>(offset));
    return r;
  };
  ByteReader r = at(0);
  if (!r.bytes(header, kHeaderSize)) return false;
  r = at(1);
  if (!read_count(r, kMaxVertices, vertex_count)) return false;
  r = at(2);
  if (!read_records(r, vertices, vertex_count, sizeof(BLVVertex))) return false;
  r = at(3);
  if (!read_count(r, kMaxFacets, facet_count)) return false;
  r = at(4);
  if (!read_records(r, facets, facet_count, sizeof(BLVFacet))) return false;
  for (int i = 0; i < facet_count; ++i) std::memset(facets[i].list_slots, 0, sizeof facets[i].list_slots);
  if (!read_blob(r, fdata_size(), fdata, "L.FData")) return false;
  // The reader is not moved to a new section here: the facet data and then the names follow the
  // facet records directly.
  const uint8_t* facet_names = skip_names(r, file, facet_count, kTextureNameSize);
  if (!facet_names) return false;
  r = at(5);
  if (!read_count(r, kMaxFacetExtras, facet_extra_count)) return false;
  r = at(6);
  if (!read_records(r, facet_extras, facet_extra_count, sizeof(BLVFacetExtra))) return false;
  const uint8_t* extra_names = skip_names(r, file, facet_extra_count, kTextureNameSize);
  if (!extra_names) return false;
  r = at(7);
  if (!read_count(r, kMaxSectors, sector_count)) return false;
  r = at(8);
  if (!read_records(r, sectors, sector_count, sizeof(BLVSector))) return false;
  clear_sector_slots();
  if (!read_blob(r, rdata_size(), rdata, "L.RData")) return false;
  if (!read_blob(r, rldata_size(), rldata, "L.RLData")) return false;
  r = at(9);
  if (!read_count(r, kMaxDoors, door_count)) return false;
  r = at(10);
  // The section holds all kMaxDoors records whatever the door count is, and the door data starts
  // right behind them.
  const uint8_t* door_records = skip_names(r, file, kMaxDoors, sizeof(BLVDoor));
  const uint8_t* door_data = skip_names(r, file, 1, ddata_size());
  if (!door_records || !door_data) return false;
  r = at(11);
  int32_t decorations = 0;
  if (!read_count(r, kMaxDecorations, decorations)) return false;
  r = at(12);
  const uint8_t* decoration_records = skip_names(r, file, decorations, kDecorationRecordSize);
  const uint8_t* decoration_names = skip_names(r, file, decorations, kDecorationNameSize);
  if (!decoration_records || !decoration_names) return false;
  // Objects, actors and chests are only counted and located for now; the tables they go into are
  // filled after the checks.
  int32_t objects = 0, actors = 0, chests = 0;
  r = at(13);
  if (!read_count(r, kMaxWorldObjects, objects)) return false;
  r = at(14);
  const uint8_t* object_records = skip_names(r, file, objects, kWorldObjectSize);
  r = at(15);
  if (!object_records || !read_count(r, kMaxActors, actors)) return false;
  r = at(16);
  const uint8_t* actor_records = skip_names(r, file, actors, kActorSize);
  r = at(17);
  if (!actor_records || !read_count(r, kMaxOutlines, map_outline->count)) return false;
  if (!read_records(r, map_outline->records, map_outline->count, sizeof(BLVMapOutline))) return false;
  r = at(18);
  if (!read_count(r, kMaxLights, light_count)) return false;
  r = at(19);
  if (!read_records(r, lights, light_count, sizeof(BLVLight))) return false;
  r = at(20);
  if (!read_count(r, kMaxBSPNodes, bsp_node_count)) return false;
  r = at(21);
  if (!read_records(r, bsp_nodes, bsp_node_count, sizeof(BSPNode))) return false;
  r = at(22);
  if (!read_count(r, kMaxChests, chests)) return false;
  r = at(23);
  const uint8_t* chest_records = skip_names(r, file, chests, kChestSize);
  if (!chest_records) return false;
  // The spawn count and its records sit in two sections.
  r = at(24);
  const uint32_t spawns = r.u32();
  if (!r.ok()) return false;
  r = at(25);
  if (!read_spawn_points(r, spawns)) return false;
  r = at(26);
  // Read into a local, like the location below, so that the level's own copies change only once
  // the whole file has been accepted.
  LevelStateHeader state;
  if (!r.bytes(&state, sizeof state)) return false;
  r = at(27);
  const uint8_t* variables = skip_names(r, file, 1, kMapVariablesSize);
  r = at(28);
  LocationInfo where;
  if (!variables || !r.bytes(&where, sizeof where)) return false;

  pending_decorations_ = decorations;
  if (!fix_facet_lists() || !fix_sector_lists() || !check_level()) return false;
  // A copy is needed because the slots are cleared and the file data is read-only. It has
  // kMaxDoors entries because take_doors copies that many.
  std::vector<BLVDoor> door_copy(kMaxDoors);
  std::memcpy(door_copy.data(), door_records, size_t{kMaxDoors} * sizeof(BLVDoor));
  for (BLVDoor& d : door_copy) std::memset(d.list_slots, 0, sizeof d.list_slots);
  // The facet extras' offsets feed the doors' lists, so the doors come after the checks above.
  if (!take_doors(door_copy.data(), door_data)) return false;
  // Past this point the load no longer fails, so shared tables are not touched for a refused file.
  take_decorations(decoration_records, decoration_names, decorations);
  resolve_facet_names(facet_names);
  resolve_extra_names(extra_names);
  derive_hint_bits();
  take_world_objects(objects, object_records, true);
  take_actors(actors, actor_records);
  take_chests(chests, chest_records);
  take_map_variables(variables);
  state_header = state;
  location = where;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lookups.

int CIndoorLevel::find_sector(int32_t x, int32_t y, int32_t z) const {
  // Returns 0 for "no sector", also while no level is loaded or the lists do not match the sector
  // count. For that reason the search below starts at sector 1.
  if (!loaded || !sectors || sector_lists_.size() != static_cast<size_t>(sector_count)) return 0;
  int candidates[kMaxFindCandidates];
  int found = 0;
  for (int s = 1; s < sector_count; ++s) {
    const BLVSector& sec = sectors[s];
    // A quick test against the sector's box, with 64 units of slack in height, so a point slightly
    // below the floor or above the top is still considered.
    if (x < sec.min_x || x > sec.max_x || y < sec.min_y || y > sec.max_y || z < sec.min_z - 64 ||
        z > sec.max_z + 64)
      continue;
    const BLVSectorLists& lists = sector_lists_[static_cast<size_t>(s)];
    // Portals are searched along with floors, because a floor-shaped opening between two sectors
    // is not necessarily in the floor list.
    const std::pair<const int16_t*, int> groups[2] = {{lists.floors, sec.floors.count},
                                                      {lists.portals, sec.portals.count}};
    for (const auto& [ids, count] : groups) {
      for (int k = 0; k < count && found < kMaxFindCandidates; ++k) {
        const int id = ids[k];
        const BLVFacet& f = facets[id];
        if (f.kind != POLYGON_FLOOR && f.kind != POLYGON_SLOPED_FLOOR) continue;
        const int16_t* v = facet_lists_[static_cast<size_t>(id)].vertex_ids;
        int crossings = 0;
        // Counts the edges that cross a ray from the point towards larger x. Exactly one crossing
        // means inside, which holds for convex polygons, so counting can stop at the second.
        for (int e = 0; e < f.vertex_count && crossings < 2; ++e) {
          const BLVVertex& a = vertices[v[e]];
          const BLVVertex& b = vertices[v[e + 1]];
          // Counting y itself on one side makes a corner at exactly that height count once, not
          // twice. It also drops level edges, so the division below never has a zero divisor.
          if ((a.y >= y) == (b.y >= y)) continue;
          if (a.x < x && b.x < x) continue;
          // Both ends lie to the right, so the edge crosses the ray for certain and no division is
          // needed.
          if (a.x >= x && b.x >= x) {
            ++crossings;
            continue;
          }
          const BLVVertex& start = a.x < b.x ? a : b;
          const BLVVertex& end = a.x < b.x ? b : a;
          // The slope is x per y in 16.16. For an edge from (0, 0) to (100, 50) it is 131072, so
          // at y = 10 the edge is at x = 20. A point at x = 15 lies left of that and counts a
          // crossing.
          const int64_t slope = (int64_t{end.x - start.x} << 16) / (end.y - start.y);
          const int64_t x_cross = start.x + ((int64_t{y - start.y} * slope) >> 16);
          if (x_cross > x) ++crossings;
        }
        if (crossings == 1) candidates[found++] = id;
      }
    }
  }
  if (found == 0) return 0;
  // A single candidate is taken without comparing heights, so a point below that floor still gets
  // its sector.
  if (found == 1) return facets[candidates[0]].front_sector;
  int best = -1;
  int64_t best_d = 0;
  for (int i = 0; i < found; ++i) {
    const BLVFacet& f = facets[candidates[i]];
    int64_t floor_z;
    // A level floor has one height, taken from its first vertex. A sloped one solves its 16.16
    // plane with rounding: floor_a 32768, floor_b 0 and floor_c 655360 give 20 at x = 20.
    if (f.kind == POLYGON_FLOOR)
      floor_z = vertices[facet_lists_[static_cast<size_t>(candidates[i])].vertex_ids[0]].z;
    else
      floor_z = (int64_t{f.floor_a} * x + int64_t{f.floor_b} * y + f.floor_c + 0x8000) >> 16;
    const int64_t d = int64_t{z} - floor_z;
    // Picks the nearest floor at or below the point. For z = 300, floors at 0 and 256 are 300 and
    // 44 away, so the second wins; one at 400 is ignored. On a tie the first one found stays.
    if (d >= 0 && (best < 0 || d < best_d)) {
      best = candidates[i];
      best_d = d;
    }
  }
  return best < 0 ? 0 : facets[best].front_sector;
}

void BLVFacet::texture_axes(int32_t u[3], int32_t v[3]) const {
  auto as_wall = [&](bool normalised) {
    // A sloped facet's normal has a horizontal part shorter than 1, so it is scaled to full
    // length. The normal (0.8, 0, 0.6) gives a u axis of (0, 65536, 0). With no usable horizontal
    // part u becomes zero, which avoids dividing by zero.
    if (normalised) {
      const float x = -normal_y, y = normal_x;
      const float length = std::sqrt(x * x + y * y);
      if (length > 0.0f && std::isfinite(length)) {
        u[0] = static_cast<int32_t>(x / length * 65536.0f);
        u[1] = static_cast<int32_t>(y / length * 65536.0f);
      } else {
        u[0] = u[1] = 0;
      }
    } else {
      // A wall's u axis is its normal turned by a quarter in the horizontal plane, and its v axis
      // points straight down. The fixed normal (65536, 0, 0) gives u = (0, 65536, 0).
      u[0] = negate(normal_y_fixed);
      u[1] = normal_x_fixed;
    }
    u[2] = 0;
    v[0] = v[1] = 0;
    v[2] = -65536;
  };
  auto as_floor = [&] {
    // Floors and ceilings are mapped from above: u runs along +x and v along -y, whatever the
    // slope.
    u[0] = 65536;
    u[1] = u[2] = 0;
    v[0] = 0;
    v[1] = -65536;
    v[2] = 0;
  };
  switch (kind) {
    case POLYGON_WALL:
      as_wall(false);
      break;
    case POLYGON_FLOOR:
    case POLYGON_CEILING:
      as_floor();
      break;
    case POLYGON_SLOPED_FLOOR:
    case POLYGON_SLOPED_CEILING:
      // Slopes with a vertical normal part below about 0.709 are steep enough to be textured like
      // walls, the others like floors. The 64-bit value keeps abs() defined for the smallest
      // 32-bit number.
      if (std::abs(int64_t{normal_z_fixed}) < 46441)
        as_wall(true);
      else
        as_floor();
      break;
    default:
      // For an unknown kind both axes stay as the caller passed them, and no mirroring is applied.
      return;
  }
  // Mirroring flips the finished axis, so it works alike for walls and floors.
  if (attributes & FACET_MIRROR_U)
    for (int i = 0; i < 3; ++i) u[i] = negate(u[i]);
  if (attributes & FACET_MIRROR_V)
    for (int i = 0; i < 3; ++i) v[i] = negate(v[i]);
}

LevelStateHeader* current_level_state_header() {
  // Returns the live header, so writes through it change the level's state. The result is null
  // when the map is neither indoor nor outdoor, and callers have to test for that.
  if (map_kind == MAP_KIND_INDOOR) return &indoor_level.state_header;
  if (map_kind == MAP_KIND_OUTDOOR) return &outdoor_map.state_header;
  return nullptr;
}
