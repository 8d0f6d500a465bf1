#include "datagen/blv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "datagen/blv_builder.h"
#include "datagen/monsters.h"

namespace datagen {

namespace {

constexpr int kHeaderSize = 136;
constexpr int kMaxDoors = 200;
constexpr int kDoorSize = 80;
constexpr int kSeenBytes = 875;
constexpr int kChestSize = 5324;
constexpr int kMapVariables = 200;
constexpr int kLocationSize = 56;
constexpr int kMaxFacetVertices = 43;

void check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("blv: ") + what);
}

int32_t fixed(double v) { return static_cast<int32_t>(std::lrint(v * 65536.0)); }

struct Box {
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN, min_z = INT32_MAX,
          max_z = INT32_MIN;
  void add(const BlvPoint& p) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
  }
  void write(ByteWriter& w) const {
    if (min_x > max_x) {
      w.zeros(12);
      return;
    }
    for (int32_t v : {min_x, max_x, min_y, max_y, min_z, max_z}) w.s16(v);
  }
};

Box facet_box(const BlvLevel& level, const BlvFacet& f) {
  Box b;
  for (int v : f.vertices) b.add(level.vertices[size_t(v)]);
  return b;
}

// Texture axes of a facet in 16.16, by kind, from its 16.16 normal.
void texture_axes(uint8_t kind, const BlvPlane& plane, int32_t u[3], int32_t v[3]) {
  const int32_t nx = plane.fixed[0], ny = plane.fixed[1], nz = plane.fixed[2];
  auto floor_axes = [&] {
    u[0] = 65536, u[1] = 0, u[2] = 0;
    v[0] = 0, v[1] = -65536, v[2] = 0;
  };
  switch (kind) {
    case 1:
      u[0] = -ny, u[1] = nx, u[2] = 0;
      v[0] = 0, v[1] = 0, v[2] = -65536;
      break;
    case 4:
    case 6:
      if (std::abs(nz) < 46441) {
        const double x = -plane.plane[1], y = plane.plane[0], length = std::sqrt(x * x + y * y);
        u[0] = length > 0 ? int32_t(x / length * 65536.0) : 0;
        u[1] = length > 0 ? int32_t(y / length * 65536.0) : 0;
        u[2] = 0;
        v[0] = 0, v[1] = 0, v[2] = -65536;
      } else {
        floor_axes();
      }
      break;
    default:
      floor_axes();
      break;
  }
}

int16_t texture_coordinate(const BlvPoint& p, const int32_t axis[3]) {
  return static_cast<int16_t>((int64_t{p.x} * axis[0] + int64_t{p.y} * axis[1] + int64_t{p.z} * axis[2]) >> 16);
}

uint32_t fdata_size(const BlvLevel& level) {
  uint32_t size = 0;
  for (const BlvFacet& f : level.facets) size += uint32_t(f.vertices.size() + 1) * 12;
  return size;
}

void write_list(ByteWriter& w, const std::vector<int>& ids) {
  for (int id : ids) w.s16(id);
}

uint32_t rdata_size(const BlvLevel& level) {
  uint32_t size = 0;
  for (const BlvSector& s : level.sectors)
    size += uint32_t(s.floors.size() + s.walls.size() + s.ceilings.size() + s.portals.size() + s.facets.size() +
                     s.decorations.size()) * 2;
  return size;
}

uint32_t rldata_size(const BlvLevel& level) {
  uint32_t size = 0;
  for (const BlvSector& s : level.sectors) size += uint32_t(s.lights.size()) * 2;
  return size;
}

uint32_t ddata_size(const BlvLevel& level) {
  uint32_t size = 0;
  for (const BlvDoor& d : level.doors)
    size += uint32_t(d.vertices.size() * 4 + d.facets.size() * 3 + d.sectors.size()) * 2;
  return size;
}

void validate(const BlvLevel& level) {
  check(!level.sectors.empty(), "sector 0 is missing");
  check(level.doors.size() <= size_t(kMaxDoors), "too many doors");
  const int vertices = int(level.vertices.size()), facets = int(level.facets.size()),
            sectors = int(level.sectors.size());
  for (const BlvFacet& f : level.facets) {
    check(f.vertices.size() >= 3 && f.vertices.size() <= size_t(kMaxFacetVertices), "facet vertex count");
    for (int v : f.vertices) check(v >= 0 && v < vertices, "facet vertex id");
    check(f.front_sector >= 0 && f.front_sector < sectors && f.back_sector >= 0 && f.back_sector < sectors,
          "facet sector id");
    check(f.texture.size() < 10, "texture name");
  }
  for (const BlvSector& s : level.sectors)
    for (const std::vector<int>* list : {&s.floors, &s.walls, &s.ceilings, &s.portals, &s.facets})
      for (int id : *list) check(id >= 0 && id < facets, "sector facet id");
}

// ------------------------------------------------------------------------------------------
// Records.

void write_header(ByteWriter& w, const BlvLevel& level) {
  Bytes header(kHeaderSize, 0);
  auto put = [&](int offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[size_t(offset + i)] = uint8_t(v >> (8 * i));
  };
  put(104, fdata_size(level));
  put(108, rdata_size(level));
  put(112, rldata_size(level));
  put(116, ddata_size(level));
  w.bytes(header);
}

void write_vertices(ByteWriter& w, const BlvLevel& level) {
  for (const BlvPoint& p : level.vertices) {
    w.s16(p.x);
    w.s16(p.y);
    w.s16(p.z);
  }
}

void write_facets(ByteWriter& w, const BlvLevel& level) {
  for (size_t i = 0; i < level.facets.size(); ++i) {
    const BlvFacet& f = level.facets[i];
    const BlvPlane plane = blv_facet_plane(level, f);
    for (float v : plane.plane) w.u32(std::bit_cast<uint32_t>(v));
    for (int32_t v : plane.fixed) w.s32(v);
    for (int32_t v : plane.floor) w.s32(v);
    w.u32(f.attributes | plane.plane_bit);
    w.zeros(24);            // list pointers
    w.s16(int32_t(i));      // its facet extra
    w.s16(0);               // bitmap: set from the name at load
    w.s16(f.front_sector);
    w.s16(f.back_sector);
    facet_box(level, f).write(w);
    w.u8(f.kind);
    w.u8(uint32_t(f.vertices.size()));
    w.zeros(2);
  }
}

void write_fdata(ByteWriter& w, const BlvLevel& level) {
  for (const BlvFacet& f : level.facets) {
    const BlvPlane plane = blv_facet_plane(level, f);
    int32_t u_axis[3], v_axis[3];
    texture_axes(f.kind, plane, u_axis, v_axis);
    std::vector<int> closed = f.vertices;
    closed.push_back(f.vertices.front());
    write_list(w, closed);
    for (int k = 0; k < 3; ++k) w.zeros(closed.size() * 2);  // x, y, z displacements
    for (int v : closed) w.s16(texture_coordinate(level.vertices[size_t(v)], u_axis));
    for (int v : closed) w.s16(texture_coordinate(level.vertices[size_t(v)], v_axis));
  }
}

void write_facet_names(ByteWriter& w, const BlvLevel& level) {
  for (const BlvFacet& f : level.facets) w.text(f.texture, 10);
}

void write_extras(ByteWriter& w, const BlvLevel& level) {
  for (const BlvFacet& f : level.facets) {
    w.zeros(20);
    w.s16(f.texture_u);
    w.s16(f.texture_v);
    w.s16(f.group);
    w.s16(f.event_id);
    w.zeros(8);
  }
}

void write_extra_names(ByteWriter& w, const BlvLevel& level) { w.zeros(level.facets.size() * 10); }

void write_sectors(ByteWriter& w, const BlvLevel& level) {
  for (const BlvSector& s : level.sectors) {
    w.u32(s.flags);
    auto list = [&](size_t count, size_t second = 0) {
      w.s16(int32_t(count));
      w.s16(int32_t(second));
      w.u32(0);
    };
    list(s.floors.size());
    list(s.walls.size());
    list(s.ceilings.size());
    list(0);  // fourth
    list(s.portals.size());
    list(s.facets.size(), size_t(s.direct_facets));
    list(0);  // unfilled
    list(0);  // seventh
    list(s.decorations.size());
    list(0);  // ninth
    list(s.lights.size());
    w.zeros(6);
    w.s16(s.base_light);
    w.s16(s.first_bsp_node);
    w.zeros(2);
    Box box;
    for (int id : s.facets)
      for (int v : level.facets[size_t(id)].vertices) box.add(level.vertices[size_t(v)]);
    box.write(w);
  }
}

void write_rdata(ByteWriter& w, const BlvLevel& level) {
  for (const BlvSector& s : level.sectors) {
    write_list(w, s.floors);
    write_list(w, s.walls);
    write_list(w, s.ceilings);
    write_list(w, s.portals);
    write_list(w, s.facets);
    write_list(w, s.decorations);
  }
}

void write_rldata(ByteWriter& w, const BlvLevel& level) {
  for (const BlvSector& s : level.sectors) write_list(w, s.lights);
}

void write_decorations(ByteWriter& w, const BlvLevel& level) {
  for (const BlvDecoration& d : level.decorations) {
    w.s16(0);  // kind: from the name at load
    w.u16(d.flags);
    w.s32(d.at.x);
    w.s32(d.at.y);
    w.s32(d.at.z);
    w.s32(d.direction);
    w.s16(0);  // cog
    w.s16(d.event_id);
    w.s16(d.trigger_radius);
    w.zeros(6);
  }
}

void write_decoration_names(ByteWriter& w, const BlvLevel& level) {
  for (const BlvDecoration& d : level.decorations) w.text(d.name, 32);
}

void write_lights(ByteWriter& w, const BlvLevel& level) {
  for (const BlvLight& l : level.lights) {
    w.s16(l.at.x);
    w.s16(l.at.y);
    w.s16(l.at.z);
    w.s16(l.radius);
    w.u8(l.red);
    w.u8(l.green);
    w.u8(l.blue);
    w.u8(l.type);
    w.u16(l.flags);
    w.u16(0);
  }
}

void write_bsp(ByteWriter& w, const BlvLevel& level) {
  for (const BlvBspNode& n : level.bsp_nodes) {
    w.s16(n.front);
    w.s16(n.back);
    w.s16(n.first);
    w.s16(n.count);
  }
}

// The chest records: kind and flags, the first chest's placeholder ids in its first slots, then
// the record's items (36 bytes each: id, standard enchantment, strength, special enchantment,
// charges, flags, the rest zero), no grid cells.
void write_chests(ByteWriter& w, const BlvLevel& level) {
  constexpr int kItemSize = 36, kSlots = 140;
  for (int c = 0; c < level.chests; ++c) {
    const BlvChest none;
    const BlvChest& record = size_t(c) < level.chest_records.size() ? level.chest_records[size_t(c)] : none;
    w.s16(record.kind);
    w.u16(record.flags);
    std::vector<BlvChestItem> items;
    if (c == 0)
      for (int32_t id : level.first_chest_items) items.push_back({id, 0, 0, 0});
    items.insert(items.end(), record.items.begin(), record.items.end());
    for (int slot = 0; slot < kSlots; ++slot) {
      const BlvChestItem item = size_t(slot) < items.size() ? items[size_t(slot)] : BlvChestItem{};
      w.s32(item.id);
      w.s32(item.power);
      w.s32(0);
      w.s32(item.gold);
      w.s32(0);
      w.u32(item.flags);
      w.zeros(kItemSize - 24);
    }
    w.zeros(kChestSize - 4 - kSlots * kItemSize);
  }
}

void write_spawns(ByteWriter& w, const BlvLevel& level) {
  for (const BlvSpawn& s : level.spawns) {
    w.s32(s.at.x);
    w.s32(s.at.y);
    w.s32(s.at.z);
    w.u16(s.radius);
    w.u16(s.kind);
    w.u16(s.index);
    w.u16(0);
    w.u32(0);
  }
}

void write_outlines(ByteWriter& w, const BlvLevel& level) {
  w.u32(uint32_t(level.outlines.size()));
  for (const BlvOutline& o : level.outlines) {
    w.s16(o.vertex1);
    w.s16(o.vertex2);
    w.s16(o.facet1);
    w.s16(o.facet2);
    w.s16(o.height);
    w.u16(0);
  }
}

// The 200 door records, at rest at offset 0.
void write_doors(ByteWriter& w, const BlvLevel& level) {
  for (const BlvDoor& d : level.doors) {
    w.u32(0);
    w.u32(d.id);
    w.s32(0);
    for (int32_t v : d.direction) w.s32(v);
    w.s32(d.move_length);
    w.s32(d.speed_back);
    w.s32(d.speed_out);
    w.zeros(32);  // list pointers
    w.s16(int32_t(d.vertices.size()));
    w.s16(int32_t(d.facets.size()));
    w.s16(int32_t(d.sectors.size()));
    w.s16(int32_t(d.vertices.size()));
    w.u16(0);  // state: at rest, closed
    w.u16(0);
  }
  w.zeros(size_t(kMaxDoors - int(level.doors.size())) * kDoorSize);
}

void write_ddata(ByteWriter& w, const BlvLevel& level) {
  for (const BlvDoor& d : level.doors) {
    write_list(w, d.vertices);
    write_list(w, d.facets);
    write_list(w, d.sectors);
    for (int f : d.facets) w.s16(level.facets[size_t(f)].texture_u);
    for (int f : d.facets) w.s16(level.facets[size_t(f)].texture_v);
    for (int v : d.vertices) w.s16(level.vertices[size_t(v)].x);
    for (int v : d.vertices) w.s16(level.vertices[size_t(v)].y);
    for (int v : d.vertices) w.s16(level.vertices[size_t(v)].z);
  }
}

void write_state_header(ByteWriter& w, const BlvLevel& level) {
  w.s32(0);  // counter
  w.u32(0);  // last visit: never
  w.s32(0);
  w.s32(0);
  w.s32(int32_t(level.facets.size()));
  w.s32(int32_t(level.decorations.size()));
  w.zeros(16);
}

}  // namespace

Bytes make_packed_entry(const Bytes& body, Packing packing) {
  Bytes stored = body;
  if (packing == Packing::zlib) {
    Bytes packed = zlib_compress(body);
    if (packed.size() < body.size()) stored = std::move(packed);
  }
  ByteWriter w;
  w.s32(91969);
  for (char c : {'o', 'r', 'v', 'q'}) w.u8(uint8_t(c));  // no terminating zero
  w.u32(uint32_t(stored.size()));
  w.u32(uint32_t(body.size()));
  w.bytes(stored);
  return w.take();
}

BlvPlane blv_facet_plane(const BlvLevel& level, const BlvFacet& facet) {
  // Newell's normal: the right-hand normal of the counter-clockwise outline.
  double nx = 0, ny = 0, nz = 0;
  const size_t n = facet.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    const BlvPoint& a = level.vertices[size_t(facet.vertices[i])];
    const BlvPoint& b = level.vertices[size_t(facet.vertices[(i + 1) % n])];
    nx += double(a.y - b.y) * double(a.z + b.z);
    ny += double(a.z - b.z) * double(a.x + b.x);
    nz += double(a.x - b.x) * double(a.y + b.y);
  }
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  check(length > 0, "degenerate facet");
  nx /= length, ny /= length, nz /= length;
  const BlvPoint& v0 = level.vertices[size_t(facet.vertices[0])];
  BlvPlane p;
  const double d = -(nx * v0.x + ny * v0.y + nz * v0.z);
  p.plane = {float(nx), float(ny), float(nz), float(d)};
  p.fixed = {fixed(nx), fixed(ny), fixed(nz), 0};
  p.fixed[3] = int32_t(-(int64_t{p.fixed[0]} * v0.x + int64_t{p.fixed[1]} * v0.y + int64_t{p.fixed[2]} * v0.z));
  if (p.fixed[2] != 0) {
    const double fz = p.fixed[2];
    p.floor = {int32_t(std::lrint(-p.fixed[0] / fz * 65536.0)), int32_t(std::lrint(-p.fixed[1] / fz * 65536.0)),
               int32_t(std::lrint(-double(p.fixed[3]) / fz * 65536.0))};
  }
  const double ax = std::abs(nx), ay = std::abs(ny), az = std::abs(nz);
  p.plane_bit = az >= ax && az >= ay ? 0x100u : ay >= ax ? 0x200u : 0x400u;
  return p;
}

Bytes make_blv_body(const BlvLevel& level) {
  validate(level);
  ByteWriter w;
  write_header(w, level);
  w.u32(uint32_t(level.vertices.size()));
  write_vertices(w, level);
  w.u32(uint32_t(level.facets.size()));
  write_facets(w, level);
  write_fdata(w, level);
  write_facet_names(w, level);
  w.u32(uint32_t(level.facets.size()));
  write_extras(w, level);
  write_extra_names(w, level);
  w.u32(uint32_t(level.sectors.size()));
  write_sectors(w, level);
  write_rdata(w, level);
  write_rldata(w, level);
  w.u32(uint32_t(level.doors.size()));
  w.u32(uint32_t(level.decorations.size()));
  write_decorations(w, level);
  write_decoration_names(w, level);
  w.u32(uint32_t(level.lights.size()));
  write_lights(w, level);
  w.u32(uint32_t(level.bsp_nodes.size()));
  write_bsp(w, level);
  w.u32(uint32_t(level.spawns.size()));
  write_spawns(w, level);
  write_outlines(w, level);
  return w.take();
}

namespace {

// A world object record at rest on the floor carrying the item.
void write_item_object(ByteWriter& w, const BlvItem& item) {
  w.s16(0);  // object kind and description row: the loader takes them from the item kind
  w.s16(0);
  w.s32(item.at.x), w.s32(item.at.y), w.s32(item.at.z);
  w.zeros(6);  // velocity
  w.s16(0);    // yaw
  w.s16(0);    // sound slot
  w.u16(0);    // flags
  w.s16(item.sector);
  w.s16(0);  // age
  w.s16(0);  // lifetime
  w.s16(1);
  // The item: id, standard enchantment, strength, special enchantment (gold: the amount),
  // charges, flags, slot, maximum charges, owner, a spare byte, expiry.
  w.s32(item.item_id);
  w.s32(item.power);
  w.s32(0);
  w.s32(item.gold);
  w.s32(0);
  w.u32(item.item_flags);
  w.zeros(4);
  w.zeros(8);
  w.zeros(16);  // spell, level, mastery, trail slot
  w.s32(0), w.s32(0);  // launcher, target
  w.zeros(4);
  w.s32(item.at.x), w.s32(item.at.y), w.s32(item.at.z);
}

}  // namespace

Bytes make_dlv_body(const BlvLevel& level) {
  validate(level);
  ByteWriter w;
  write_state_header(w, level);
  w.zeros(kSeenBytes);
  for (const BlvFacet& f : level.facets) w.u32(f.attributes | blv_facet_plane(level, f).plane_bit);
  for (const BlvDecoration& d : level.decorations) w.u16(d.flags);
  w.s32(int32_t(level.actors.size()));
  for (const Bytes& a : level.actors) w.bytes(a);
  w.s32(int32_t(level.items.size()));  // world objects
  for (const BlvItem& item : level.items) write_item_object(w, item);
  w.s32(level.chests);
  write_chests(w, level);
  write_doors(w, level);
  write_ddata(w, level);
  w.zeros(kMapVariables);
  w.zeros(kLocationSize);
  return w.take();
}

Bytes make_blv_loose(const BlvLevel& level) {
  validate(level);
  // Each section by its table entry, in entry order.
  std::vector<Bytes> sections(29);
  auto section = [&](int entry, auto&& fill) {
    ByteWriter w;
    fill(w);
    sections[size_t(entry)] = w.take();
  };
  section(0, [&](ByteWriter& w) { write_header(w, level); });
  section(1, [&](ByteWriter& w) { w.u32(uint32_t(level.vertices.size())); });
  section(2, [&](ByteWriter& w) { write_vertices(w, level); });
  section(3, [&](ByteWriter& w) { w.u32(uint32_t(level.facets.size())); });
  section(4, [&](ByteWriter& w) {
    write_facets(w, level);
    write_fdata(w, level);
    write_facet_names(w, level);
  });
  section(5, [&](ByteWriter& w) { w.u32(uint32_t(level.facets.size())); });
  section(6, [&](ByteWriter& w) {
    write_extras(w, level);
    write_extra_names(w, level);
  });
  section(7, [&](ByteWriter& w) { w.u32(uint32_t(level.sectors.size())); });
  section(8, [&](ByteWriter& w) {
    write_sectors(w, level);
    write_rdata(w, level);
    write_rldata(w, level);
  });
  section(9, [&](ByteWriter& w) { w.u32(uint32_t(level.doors.size())); });
  section(10, [&](ByteWriter& w) {
    write_doors(w, level);
    write_ddata(w, level);
  });
  section(11, [&](ByteWriter& w) { w.u32(uint32_t(level.decorations.size())); });
  section(12, [&](ByteWriter& w) {
    write_decorations(w, level);
    write_decoration_names(w, level);
  });
  section(13, [&](ByteWriter& w) { w.u32(0); });  // world objects
  section(14, [&](ByteWriter&) {});
  section(15, [&](ByteWriter& w) { w.u32(uint32_t(level.actors.size())); });
  section(16, [&](ByteWriter& w) {
    for (const Bytes& a : level.actors) w.bytes(a);
  });
  section(17, [&](ByteWriter& w) { write_outlines(w, level); });
  section(18, [&](ByteWriter& w) { w.u32(uint32_t(level.lights.size())); });
  section(19, [&](ByteWriter& w) { write_lights(w, level); });
  section(20, [&](ByteWriter& w) { w.u32(uint32_t(level.bsp_nodes.size())); });
  section(21, [&](ByteWriter& w) { write_bsp(w, level); });
  section(22, [&](ByteWriter& w) { w.u32(uint32_t(level.chests)); });
  section(23, [&](ByteWriter& w) { write_chests(w, level); });
  section(24, [&](ByteWriter& w) { w.u32(uint32_t(level.spawns.size())); });
  section(25, [&](ByteWriter& w) { write_spawns(w, level); });
  section(26, [&](ByteWriter& w) { write_state_header(w, level); });
  section(27, [&](ByteWriter& w) { w.zeros(kMapVariables); });
  section(28, [&](ByteWriter& w) { w.zeros(kLocationSize); });
  ByteWriter out;
  uint32_t offset = 32 * 12;
  for (int entry = 0; entry < 32; ++entry) {
    const uint32_t size = entry < 29 ? uint32_t(sections[size_t(entry)].size()) : 0;
    out.u32(0);
    out.u32(entry < 29 ? offset : 0);
    out.u32(size);
    offset += size;
  }
  for (const Bytes& s : sections) out.bytes(s);
  return out.take();
}

// ------------------------------------------------------------------------------------------
// The generated level.

namespace {

enum Sector { kHall = 1, kCorridor = 2, kLower = 3, kUpper = 4, kPit = 5 };

}  // namespace

BlvLevel make_demo_level() {
  LevelBuilder b;
  const std::array<int, 3> east{1, 0, 0}, west{-1, 0, 0}, north{0, 1, 0}, south{0, -1, 0};

  // The hall: 1024 x 1024, 512 high, a pit 32 deep in its middle, the corridor's opening in the
  // east wall.
  b.floor(kHall, b.horizontal(0, 0, 1024, 384, 0));
  b.floor(kHall, b.horizontal(0, 640, 1024, 1024, 0));
  b.floor(kHall, b.horizontal(0, 384, 384, 640, 0));
  b.floor(kHall, b.horizontal(640, 384, 1024, 640, 0));
  b.ceiling(kHall, b.horizontal(0, 0, 1024, 1024, 512));
  const int way_out = b.wall(kHall, b.at_x(0, 0, 1024, 0, 512), east);
  b.level.facets[size_t(way_out)].event_id = 8;  // back out to "out01"
  b.level.facets[size_t(way_out)].attributes |= 0x2000000;  // the event-trigger key runs it
  const int panel = b.wall(kHall, b.at_y(0, 0, 1024, 0, 512), north);
  b.level.facets[size_t(panel)].event_id = 2;
  b.level.facets[size_t(panel)].group = 1;
  // The north wall's inscription: the event-trigger key calls a named NPC to talk.
  const int inscription = b.wall(kHall, b.at_y(1024, 0, 1024, 0, 512), south);
  b.level.facets[size_t(inscription)].event_id = 40;
  b.level.facets[size_t(inscription)].attributes |= 0x2000000;
  b.wall(kHall, b.at_x(1024, 0, 384, 0, 512), west);
  // The east wall's northern part is the water shrine: the event-trigger key makes the sorcerer a
  // master of water magic (event 62).
  const int shrine = b.wall(kHall, b.at_x(1024, 640, 1024, 0, 512), west);
  b.level.facets[size_t(shrine)].event_id = 62;
  b.level.facets[size_t(shrine)].attributes |= 0x2000000;
  b.wall(kHall, b.at_x(1024, 384, 640, 256, 512), west);
  b.portal(kHall, kCorridor, b.at_x(1024, 384, 640, 0, 256), west, 1);

  // The pit under the hall's middle, open at the top.
  b.portal(kHall, kPit, b.horizontal(384, 384, 640, 640, 0), {0, 0, 1}, 3);
  b.floor(kPit, b.horizontal(384, 384, 640, 640, -32), "stone01");
  b.wall(kPit, b.at_x(384, 384, 640, -32, 0), east);
  b.wall(kPit, b.at_x(640, 384, 640, -32, 0), west);
  b.wall(kPit, b.at_y(384, 384, 640, -32, 0), north);
  b.wall(kPit, b.at_y(640, 384, 640, -32, 0), south);

  // The corridor: 1024 long, 256 wide and high; a door across its middle.
  b.floor(kCorridor, b.horizontal(1024, 384, 2048, 640, 0));
  b.ceiling(kCorridor, b.horizontal(1024, 384, 2048, 640, 256));
  b.wall(kCorridor, b.at_y(384, 1024, 2048, 0, 256), north);
  b.wall(kCorridor, b.at_y(640, 1024, 2048, 0, 256), south);
  b.portal(kLower, kCorridor, b.at_x(2048, 384, 640, 0, 256), east, 1);

  // The lower room, with the shaft to the upper room in its ceiling.
  b.floor(kLower, b.horizontal(2048, 0, 3072, 1024, 0));
  b.ceiling(kLower, b.horizontal(2048, 0, 3072, 384, 256));
  b.ceiling(kLower, b.horizontal(2048, 640, 3072, 1024, 256));
  b.ceiling(kLower, b.horizontal(2048, 384, 2432, 640, 256));
  b.ceiling(kLower, b.horizontal(2688, 384, 3072, 640, 256));
  b.wall(kLower, b.at_x(2048, 0, 384, 0, 256), east);
  b.wall(kLower, b.at_x(2048, 640, 1024, 0, 256), east);
  b.wall(kLower, b.at_x(3072, 0, 1024, 0, 256), west);
  b.wall(kLower, b.at_y(0, 2048, 3072, 0, 256), north);
  b.wall(kLower, b.at_y(1024, 2048, 3072, 0, 256), south);
  b.portal(kUpper, kLower, b.horizontal(2432, 384, 2688, 640, 256), {0, 0, 1}, 3);

  // The upper room above it.
  b.floor(kUpper, b.horizontal(2048, 0, 3072, 384, 256));
  b.floor(kUpper, b.horizontal(2048, 640, 3072, 1024, 256));
  b.floor(kUpper, b.horizontal(2048, 384, 2432, 640, 256));
  b.floor(kUpper, b.horizontal(2688, 384, 3072, 640, 256));
  b.ceiling(kUpper, b.horizontal(2048, 0, 3072, 1024, 640));
  b.wall(kUpper, b.at_x(2048, 0, 1024, 256, 640), east);
  b.wall(kUpper, b.at_x(3072, 0, 1024, 256, 640), west);
  b.wall(kUpper, b.at_y(0, 2048, 3072, 256, 640), north);
  b.wall(kUpper, b.at_y(1024, 2048, 3072, 256, 640), south);

  // The door: one slab across the corridor, both faces in the corridor's wall list (collision)
  // and reached through its BSP nodes (drawing); it slides up into the ceiling.
  const int d0 = b.door_vertex(1536, 384, 0), d1 = b.door_vertex(1536, 640, 0), d2 = b.door_vertex(1536, 640, 256),
            d3 = b.door_vertex(1536, 384, 256);
  const int door_west = b.facet({d0, d1, d2, d3}, west, 1, kCorridor, 0, "wood01");
  const int door_east = b.facet({d0, d1, d2, d3}, east, 1, kCorridor, 0, "wood01");
  for (int f : {door_west, door_east}) {
    b.mark_moving(f);
    b.level.facets[size_t(f)].event_id = 1;
    // The party's touch and a click both run the door's event.
    b.level.facets[size_t(f)].attributes |= 0x80000 | 0x2000000;
    b.level.sectors[kCorridor].walls.push_back(f);
    b.level.sectors[kCorridor].facets.push_back(f);
  }
  BlvSector& corridor = b.level.sectors[kCorridor];
  corridor.flags = 0x10;
  corridor.first_bsp_node = 0;
  const int16_t first = int16_t(corridor.direct_facets);
  b.level.bsp_nodes = {{-1, 1, first, 1}, {-1, -1, int16_t(first + 1), 1}};
  BlvDoor door;
  door.id = 1;
  door.move_length = 256;
  door.speed_back = door.speed_out = 256;
  door.vertices = {d0, d1, d2, d3};
  door.facets = {door_west, door_east};
  door.sectors = {kCorridor};
  b.level.doors.push_back(door);

  b.weld();
  b.outline();

  // Lights (the hall's is light 0, which its script switches), decorations and a treasure spawn
  // point (the lower room's monsters are the two placed goblins). The party starts in the middle of the hall, facing east down the corridor.
  b.level.lights.push_back({{512, 512, 448}, 1024, 255, 240, 200, 5, 0});
  b.level.lights.push_back({{2560, 512, 200}, 640, 200, 200, 255, 5, 0});
  b.level.sectors[kHall].lights = {0};
  b.level.sectors[kLower].lights = {1};
  b.level.decorations.push_back({"torch", {128, 128, 0}, 0, 0, 0});
  b.level.decorations.push_back({"Party Start", {192, 512, 0}, 0, 0, 0});
  b.level.sectors[kHall].decorations = {0, 1};
  // An event trigger by the pit, set off by the party (flag 0x1); listed in no sector, so that it
  // neither blocks nor draws.
  BlvDecoration trigger{"Event Trigger", {512, 512, 0}, 0, 0x1, 7};
  trigger.trigger_radius = 160;
  b.level.decorations.push_back(trigger);
  // The hall torch's flame, a separate decoration over its head that gives off sparks.
  b.level.decorations.push_back({"fire", {128, 128, 40}, 0, 0, 0});
  b.level.sectors[kHall].decorations.push_back(int(b.level.decorations.size()) - 1);
  // Treasure of level 2 in the hall's north-west corner, off the way to the corridor.
  b.level.spawns.push_back({{256, 832, 0}, 32, 2, 2});
  // Chest 0 holds three random items of treasure levels 1 to 3 until the level is first entered,
  // then a shield (2 x 2 cells), a fire wand (1 x 3), gold, two potions, two herbs, an empty
  // bottle, a scroll of spell 4, a note, leather armour, two rings and the books of spells 31 and
  // 33 (the town portal and the beacon, for a master of water magic). Chest 1 (kind 1) is
  // trapped and holds a ruby. Crates in the hall's south-west corner and by its south wall, out of the start's view, open
  // them (events
  // 60 and 61).
  b.level.first_chest_items = {-1, -2, -3};
  b.level.chests = 2;
  b.level.chest_records = {
      {0, 0, {{30}, {135}, {kDemoGoldItem, 0, 120}, {222, 10}, {223, 8}, {200}, {205}, {220}, {303}, {700},
              {20}, {70}, {81}, {430}, {432}}},
      {1, 0x1, {{190}}},
  };
  for (const BlvDecoration& crate : {BlvDecoration{"crate", {64, 96, 0}, 0, 0, 60}, BlvDecoration{"crate", {320, 110, 0}, 0, 0, 61}}) {
    b.level.sectors[kHall].decorations.push_back(int(b.level.decorations.size()));
    b.level.decorations.push_back(crate);
  }
  // Two marks on the floor along the hall's south side, off every other walk through the hall,
  // set off by the party: the first notes quests and autonotes (event 70), the second the history
  // (event 71). Like the pit's, listed in no sector.
  for (const auto& [x, event] : {std::pair{448, 70}, std::pair{832, 71}}) {
    BlvDecoration mark{"Event Trigger", {x, 192, 0}, 0, 0x1, int16_t(event)};
    mark.trigger_radius = 48;
    b.level.decorations.push_back(mark);
  }
  const int16_t light[6] = {0, 8, 14, 18, 10, 12};
  for (int s = 1; s < 6; ++s) b.level.sectors[size_t(s)].base_light = light[s];
  for (const DemoActor& a : demo_level_actors()) b.level.actors.push_back(actor_record(a));
  // Gold beyond the pit straight ahead of the start, a potion to its left by the hall's north side.
  constexpr uint32_t kIdentified = 0x1;
  b.level.items.push_back({{680, 512, 0}, kHall, kDemoGoldItem, kDemoGoldAmount, kIdentified});
  b.level.items.push_back({{560, 724, 0}, kHall, kDemoFloorItem, 0, 0, 10});
  return b.level;
}

BlvLevel make_bench_level() {
  constexpr int kColumns = 4, kRows = 3, kRoom = 1280, kHeight = 512, kTile = 256;
  constexpr int kDoorFrom = 512, kDoorTo = 768;  // the doorway: the middle tile of a wall, on the floor
  LevelBuilder b;
  b.level.sectors.resize(1 + kColumns * kRows);
  auto sector_of = [](int c, int r) { return 1 + r * kColumns + c; };
  const char* floors[3] = {"wood01", "stone01", "wood01"};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int s = sector_of(c, r);
      const int32_t x0 = c * kRoom, y0 = r * kRoom;
      for (int i = 0; i < kRoom; i += kTile)
        for (int j = 0; j < kRoom; j += kTile) {
          b.floor(s, b.horizontal(x0 + i, y0 + j, x0 + i + kTile, y0 + j + kTile, 0), floors[(c + r) % 3]);
          b.ceiling(s, b.horizontal(x0 + i, y0 + j, x0 + i + kTile, y0 + j + kTile, kHeight));
        }
      // The four walls: west (x = x0), east, south (y = y0), north. A wall shared with a
      // neighbour leaves its doorway tile to the portal.
      struct Side {
        bool along_y;
        int32_t at;
        std::array<int, 3> facing;
        bool door;
      };
      const Side sides[4] = {{true, x0, {1, 0, 0}, c > 0},
                             {true, x0 + kRoom, {-1, 0, 0}, c + 1 < kColumns},
                             {false, y0, {0, 1, 0}, r > 0},
                             {false, y0 + kRoom, {0, -1, 0}, r + 1 < kRows}};
      for (const Side& side : sides) {
        const int32_t from = side.along_y ? y0 : x0;
        for (int i = 0; i < kRoom; i += kTile)
          for (int z = 0; z < kHeight; z += kTile) {
            if (side.door && i == kDoorFrom && z == 0) continue;
            b.wall(s, side.along_y ? b.at_x(side.at, from + i, from + i + kTile, z, z + kTile)
                                   : b.at_y(side.at, from + i, from + i + kTile, z, z + kTile),
                   side.facing);
          }
      }
      // The lights, warm, cold and pale by turns, and torches along the walls.
      const uint8_t colours[3][3] = {{255, 200, 140}, {150, 190, 255}, {230, 255, 210}};
      std::vector<int>& lights = b.level.sectors[size_t(s)].lights;
      for (int k = 0; k < 3; ++k) {
        const uint8_t* rgb = colours[(k + c + r) % 3];
        lights.push_back(int(b.level.lights.size()));
        b.level.lights.push_back({{x0 + 320 + k * 320, y0 + 320 + ((k + c) % 2) * 640, 384}, 700, rgb[0], rgb[1],
                                  rgb[2], 5, 0});
      }
      // Two torches by each wall, either side of its doorway.
      std::vector<int>& torches = b.level.sectors[size_t(s)].decorations;
      for (int k = 0; k < 8; ++k) {
        const int32_t along = k % 2 ? 880 : 400, near = 48, far = kRoom - 48;
        const BlvPoint spots[4] = {{x0 + near, y0 + along, 0}, {x0 + far, y0 + along, 0}, {x0 + along, y0 + near, 0},
                                   {x0 + along, y0 + far, 0}};
        torches.push_back(int(b.level.decorations.size()));
        b.level.decorations.push_back({"torch", spots[k / 2], (k / 2) * 512, 0, 0});
      }
      b.level.sectors[size_t(s)].base_light = int16_t(6 + (c * 3 + r * 5) % 14);
    }
  }
  // The doorways: east of each room but the last column, north of each room but the last row.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int32_t x0 = c * kRoom, y0 = r * kRoom;
      if (c + 1 < kColumns)
        b.portal(sector_of(c, r), sector_of(c + 1, r), b.at_x(x0 + kRoom, y0 + kDoorFrom, y0 + kDoorTo, 0, kTile),
                 {-1, 0, 0}, 1);
      if (r + 1 < kRows)
        b.portal(sector_of(c, r), sector_of(c, r + 1), b.at_y(y0 + kRoom, x0 + kDoorFrom, x0 + kDoorTo, 0, kTile),
                 {0, -1, 0}, 1);
    }
  b.weld();
  b.outline();
  b.level.spawns.push_back({{640, 640, 0}, 256, 3, 1});
  return b.level;
}

BlvLevel make_bsp_chain_level(int depth) {
  check(depth >= 2 && depth <= 32767, "chain depth");
  LevelBuilder b;
  b.level.sectors.resize(3);
  const std::array<int, 3> east{1, 0, 0}, west{-1, 0, 0};
  const int floor = b.facet(b.horizontal(-512, -512, 512, 512, 0), {0, 0, 1}, 3, 1, 0, "wood01");
  const int wall = b.facet(b.at_x(-256, -512, 512, 0, 256), east, 1, 1, 0, "stone01");
  const int near_portal = b.facet(b.at_x(100, -50, 50, 14, 114), west, 1, 1, 2, "stone01", 1);
  const int far_portal = b.facet(b.at_x(200, -40, 40, 24, 104), west, 1, 2, 1, "stone01", 1);
  // Entry 0 is direct; entries 1 (the wall) and 2 (the portal) are reached through the chain.
  BlvSector& one = b.level.sectors[1];
  one.floors = {floor};
  one.walls = {wall};
  one.portals = {near_portal, far_portal};
  one.facets = {floor, wall, near_portal};
  BlvSector& two = b.level.sectors[2];
  two.walls = {wall};
  two.portals = {near_portal, far_portal};
  two.facets = {wall, wall, far_portal};
  for (BlvSector* s : {&one, &two}) {
    s->direct_facets = 1;
    s->flags = 0x10;
    s->first_bsp_node = 0;
  }
  // The eye is in front of the wall, so each node's back child (the next link) is walked first.
  for (int i = 0; i + 1 < depth; ++i) b.level.bsp_nodes.push_back({-1, int16_t(i + 1), 1, 1});
  b.level.bsp_nodes.push_back({-1, -1, 2, 1});
  return b.level;
}

}  // namespace datagen
