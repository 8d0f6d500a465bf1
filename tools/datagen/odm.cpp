/*
 * Turns an outdoor map description into the bytes of the game's map files: one continuous body,
 * the same content as a table of sections, and the separate state of the map. The three builders
 * at the end share the small write functions, so a record has the same layout wherever it appears.
 * Values that the game needs but the description lacks, such as facet planes, terrain normals and
 * the lists of decorations by cell, are computed on the way. Fields are written strictly in file
 * order, and input that fails a check throws std::invalid_argument, so no partial result is
 * returned.
 */
#include "datagen/odm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace datagen {

namespace {

// Cells along one side of the map; 128 * 128 gives the 16384 entries of each terrain map.
constexpr int kGrid = 128;
constexpr size_t kKeptBlock = 131072;
constexpr int kRevealBytes = 968;
constexpr int kChestSize = 5324;
constexpr int kMapVariables = 200;
constexpr int kLocationSize = 56;
// Each facet record has room for this many vertices, and unused places are filled with zeros.
constexpr int kMaxFacetVertices = 20;

void check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("odm: ") + what);
}

// The facet attribute bits naming its projection plane.
constexpr uint32_t kProjectionBits = 0x100 | 0x200 | 0x400;

// Converts to 16.16 fixed point, rounding to nearest: 1.0 becomes 65536 and -0.5 becomes -32768.
// The value has to stay within about 32768 either way to fit 32 bits.
int32_t fixed(double v) { return static_cast<int32_t>(std::lrint(v * 65536.0)); }

struct Vec {
  double x = 0, y = 0, z = 0;
};

// Newell's normal of a polygon (unnormalised), pointing where its counter-clockwise side faces.
Vec newell(const OdmModel& m, const OdmFacet& f) {
  // Adds up a term for each edge, including the one from the last vertex back to the first, so
  // collinear corners do no harm. A unit square, counter-clockwise from above, gives (0, 0, 2):
  // the length is twice the area. Vertex indexes are not checked here.
  Vec n;
  const size_t count = f.vertices.size();
  for (size_t i = 0; i < count; ++i) {
    const OdmPoint& a = m.vertices[size_t(f.vertices[i])];
    const OdmPoint& b = m.vertices[size_t(f.vertices[(i + 1) % count])];
    n.x += double(a.y - b.y) * double(a.z + b.z);
    n.y += double(a.z - b.z) * double(a.x + b.x);
    n.z += double(a.x - b.x) * double(a.y + b.y);
  }
  return n;
}

// The building texture axes of a facet, from its unit normal.
void texture_axes(const Vec& n, Vec& u, Vec& v) {
  // The cases are decided on the rounded value, so a wall whose slight tilt vanishes in fixed
  // point still counts as upright.
  const int32_t nz = fixed(n.z);
  if (nz == 0) {
    u = {-n.y, n.x, 0};
    v = {0, 0, 1};
  } else if ((fixed(n.x) == 0 && fixed(n.y) == 0) || std::abs(nz) >= 0xE6CA) {
    // Level and nearly level facets take the map's own axes. The bound 0xE6CA is 59082 / 65536,
    // about 0.90, which is a tilt of up to roughly 25 degrees.
    u = {1, 0, 0};
    v = {0, -1, 0};
  } else {
    // The horizontal part is shorter than 1 on a slope, so it is scaled to a unit u axis. It
    // cannot be zero, because the steep normals were handled above.
    const double length = std::hypot(n.x, n.y);
    u = {-n.y / length, n.x / length, 0};
    v = {0, 0, 1};
  }
}

int corner_byte(const OdmMap& map, int column, int row) {
  // Ground beyond the grid counts as height 0, which odm_ground_height relies on for the outer
  // corners.
  if (column < 0 || column >= kGrid || row < 0 || row >= kGrid) return 0;
  return map.heights[size_t(row) * kGrid + size_t(column)];
}

// A corner byte with the row and column held to the grid (the shading's rule past the edge).
int clamped_byte(const OdmMap& map, int column, int row) {
  return corner_byte(map, std::clamp(column, 0, kGrid - 1), std::clamp(row, 0, kGrid - 1));
}

void write_text_field(ByteWriter& w, const std::string& s, size_t width) {
  // Strictly less, so a terminating zero still fits: a field of 32 takes at most 31 characters.
  check(s.size() < width, "a name does not fit its field");
  w.text(s, width);
}

void write_header(ByteWriter& w, const OdmMap& map) {
  write_text_field(w, map.name, 32);
  write_text_field(w, map.file_name, 32);
  write_text_field(w, map.version, 32);
  write_text_field(w, map.sky, 32);
  write_text_field(w, map.ground, 32);
  for (int16_t type : map.tile_set_types) {
    w.s16(type);
    w.s16(0);  // the first tile: recomputed by the game
  }
}

void write_normals(ByteWriter& w, const OdmMap& map) {
  const OdmNormals n = odm_terrain_normals(map);
  // The normals lie in one flat list of x, y, z, so the count is a third of its length.
  w.u32(uint32_t(n.normals.size() / 3));
  w.zeros(kKeptBlock);
  for (uint16_t v : n.pairs) w.u16(v);
  for (float f : n.normals) {
    uint32_t bits;
    // Copies the bit pattern of the float; a plain conversion would write its rounded value
    // instead.
    std::memcpy(&bits, &f, 4);
    w.u32(bits);
  }
}

struct Box {
  // Starts inside out, so the first point sets both ends of each axis. A box without points stays
  // that way, which is why write_model_record insists on vertices before using one.
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN, min_z = INT32_MAX,
          max_z = INT32_MIN;
  void add(const OdmPoint& p) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
  }
};

void write_model_record(ByteWriter& w, const OdmModel& m) {
  check(!m.vertices.empty() && m.vertices.size() <= 65536, "a model needs vertices");
  check(m.facets.size() <= 64, "a model has at most 64 facets");
  Box b;
  for (const OdmPoint& p : m.vertices) b.add(p);
  const int32_t cx = (b.min_x + b.max_x) / 2, cy = (b.min_y + b.max_y) / 2, cz = (b.min_z + b.max_z) / 2;
  double radius = 0;
  // The radius is measured on the ground plane from the middle of the box, without the height. It
  // is rounded up when written, so that the circle still holds the farthest vertex: 150 across and
  // 201 along give 250.8, stored as 251.
  for (const OdmPoint& p : m.vertices) radius = std::max(radius, std::hypot(double(p.x - cx), double(p.y - cy)));
  write_text_field(w, m.name, 32);
  write_text_field(w, m.second_name, 32);
  w.u32(0);  // flags
  w.s32(int32_t(m.vertices.size()));
  w.u32(0);  // vertices
  w.s32(int32_t(m.facets.size()));
  w.s32(0);  // second count
  w.u32(0);  // facets
  w.u32(0);  // facet order
  w.s32(1);  // one BSP node holding every facet
  w.u32(0);  // nodes
  w.zeros(12);
  for (int32_t v : {cx, cy, cz}) w.s32(v);  // reference point
  for (int32_t v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}) w.s32(v);
  w.zeros(24);
  for (int32_t v : {cx, cy, cz}) w.s32(v);
  w.s32(int32_t(std::ceil(radius)));
}

void write_facet(ByteWriter& w, const OdmModel& m, const OdmFacet& f) {
  const size_t n = f.vertices.size();
  // These checks must stay ahead of odm_facet_plane, which uses the vertex indexes without looking
  // at them.
  check(n >= 3 && n <= size_t(kMaxFacetVertices), "a facet has 3 to 20 vertices");
  for (int v : f.vertices) check(v >= 0 && size_t(v) < m.vertices.size(), "a facet vertex is not in its model");
  check(f.texture.size() < 10, "a facet texture name has at most 9 characters");
  const OdmPlane plane = odm_facet_plane(m, f);
  for (int32_t v : plane.normal) w.s32(v);
  w.s32(plane.distance);
  for (int32_t v : plane.floor) w.s32(v);
  // Projection bits set by the caller are replaced by the computed one; the other attributes pass
  // through.
  w.u32((f.attributes & ~kProjectionBits) | plane.projection);
  // Goes back from the stored fixed-point normal, so the texture axes follow the rounded values in
  // the file and not the exact ones.
  Vec normal{plane.normal[0] / 65536.0, plane.normal[1] / 65536.0, plane.normal[2] / 65536.0};
  Vec u, v;
  texture_axes(normal, u, v);
  auto per_vertex = [&](auto value) {
    for (size_t i = 0; i < size_t(kMaxFacetVertices); ++i) w.s16(i < n ? value(m.vertices[size_t(f.vertices[i])]) : 0);
  };
  for (size_t i = 0; i < size_t(kMaxFacetVertices); ++i) w.u16(i < n ? uint32_t(f.vertices[i]) : 0);
  // Texel coordinates as the software view maps the facet: u along the u axis, v against the v
  // axis (texture rows run down a wall).
  per_vertex([&](const OdmPoint& p) { return int32_t(std::lrint(p.x * u.x + p.y * u.y + p.z * u.z)); });
  per_vertex([&](const OdmPoint& p) { return int32_t(std::lrint(-(p.x * v.x + p.y * v.y + p.z * v.z))); });
  w.zeros(3 * 2 * size_t(kMaxFacetVertices));  // displacements
  w.s16(0);                                     // bitmap: from the name at load
  w.s16(0);                                     // texture offsets
  w.s16(0);
  Box b;
  for (int vi : f.vertices) b.add(m.vertices[size_t(vi)]);
  // Here each axis gives its minimum and maximum together, in 16 bits, while the model record
  // lists the three minima first, in 32 bits.
  for (int32_t c : {b.min_x, b.max_x, b.min_y, b.max_y, b.min_z, b.max_z}) w.s16(c);
  w.s16(f.cog);
  w.s16(f.event_id);
  w.zeros(4);
  w.u8(0);
  // A third and two thirds of the vertex count: 1 and 2 for four vertices, 6 and 13 for twenty.
  // With at least three vertices the two differ and stay below the count.
  w.u8(uint32_t(n / 3));
  w.u8(uint32_t(2 * n / 3));
  w.u8(0);
  w.u8(uint32_t(n));
  w.u8(f.kind);
  w.u8(0);
  w.u8(0);  // drawn
  w.zeros(2);
}

void write_model_data(ByteWriter& w, const OdmModel& m) {
  for (const OdmPoint& p : m.vertices) {
    w.s32(p.x);
    w.s32(p.y);
    w.s32(p.z);
  }
  for (const OdmFacet& f : m.facets) write_facet(w, m, f);
  // The facet order is simply 0, 1, 2 and so on, and the single node after it spans the whole
  // list, from 0 for the number of facets. This matches the node count of 1 in the model record.
  for (size_t i = 0; i < m.facets.size(); ++i) w.u16(uint32_t(i));
  w.s16(-1);
  w.s16(-1);
  w.s16(0);
  w.s16(int32_t(m.facets.size()));
  // The names follow in facet order. Their length was already checked by write_facet in the loop
  // above.
  for (const OdmFacet& f : m.facets) w.text(f.texture, 10);
}

void write_decoration_records(ByteWriter& w, const OdmMap& map) {
  // The limit also keeps the ids of odm_object_map within 16 bits: the last one is 2999 * 8 + 5 =
  // 23997.
  check(map.decorations.size() <= 3000, "at most 3000 decorations");
  for (const OdmDecoration& d : map.decorations) {
    w.s16(0);  // kind: from the name at load
    w.u16(d.flags);
    w.s32(d.at.x);
    w.s32(d.at.y);
    w.s32(d.at.z);
    w.s32(d.yaw);
    w.s16(d.cog);
    w.s16(d.event_id);
    w.s16(0);  // trigger radius
    w.s16(d.degrees);
    w.s16(0);  // event slot
    w.zeros(2);
  }
}

void write_decoration_names(ByteWriter& w, const OdmMap& map) {
  // Names are matched to the records by position alone, so both loops have to run in the same
  // order.
  for (const OdmDecoration& d : map.decorations) write_text_field(w, d.name, 32);
}

void write_ids(ByteWriter& w, const OdmObjectMap& o) {
  w.u32(uint32_t(o.ids.size()));
  for (uint16_t id : o.ids) w.u16(id);
}

void write_object_map(ByteWriter& w, const OdmObjectMap& o) {
  for (uint32_t s : o.starts) w.u32(s);
}

void write_spawns(ByteWriter& w, const OdmMap& map) {
  for (const OdmSpawn& s : map.spawns) {
    w.s32(s.at.x);
    w.s32(s.at.y);
    w.s32(s.at.z);
    w.u16(s.radius);
    w.u16(s.kind);
    w.u16(s.index);
    w.u16(0);
    w.zeros(4);
  }
}

int facet_total(const OdmMap& map) {
  int total = 0;
  for (const OdmModel& m : map.models) total += int(m.facets.size());
  return total;
}

void write_state_header(ByteWriter& w, const OdmMap& map) {
  w.s32(0);  // visit counter
  w.u32(0);  // last visit: never
  w.s32(0);
  w.s32(0);  // actor set
  // These counts have to agree with the lists that make_ddm_body writes after them, one entry for
  // each facet and each decoration.
  w.s32(facet_total(map));
  w.s32(int32_t(map.decorations.size()));
  w.s32(int32_t(map.models.size()));
  w.zeros(12);
}

}  // namespace

OdmPlane odm_facet_plane(const OdmModel& model, const OdmFacet& facet) {
  OdmPlane out;
  Vec n = newell(model, facet);
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Without this, a facet whose corners lie on one line would lead to a division by zero below.
  check(length > 0, "a facet has no area");
  n = {n.x / length, n.y / length, n.z / length};
  out.normal = {fixed(n.x), fixed(n.y), fixed(n.z)};
  const OdmPoint& p = model.vertices[size_t(facet.vertices[0])];
  // Chosen so that normal * point + distance is 0 on the plane. Only the first vertex is used, so
  // the corners should lie in one plane.
  const double d = -(n.x * p.x + n.y * p.y + n.z * p.z);
  out.distance = fixed(d);
  const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
  // Drops the axis along which the normal is longest, so the projected outline keeps the most
  // area. Ties go to z, then y: (0.6, 0.8, 0) gives 0x200.
  out.projection = az >= ax && az >= ay ? 0x100u : ay >= ax ? 0x200u : 0x400u;
  if (facet.kind == 3 || facet.kind == 4 || facet.kind == 5 || facet.kind == 6) {
    // Solves the plane for its height, z = a * x + b * y + c. A level floor at height 100 has
    // distance -100 and gives (0, 0, 100 * 65536). An upright facet has no such height and is
    // skipped.
    if (std::abs(n.z) > 1e-9) out.floor = {fixed(-n.x / n.z), fixed(-n.y / n.z), fixed(-d / n.z)};
  }
  return out;
}

uint32_t odm_facet_attributes(const OdmModel& model, const OdmFacet& facet) {
  return (facet.attributes & ~kProjectionBits) | odm_facet_plane(model, facet).projection;
}

OdmNormals odm_terrain_normals(const OdmMap& map) {
  OdmNormals out;
  // 0xFFFF marks a place without a normal, so no real index may reach it.
  out.pairs.assign(2 * 16384, 0xFFFF);
  std::map<std::array<float, 3>, uint16_t> index;
  auto add = [&](double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    const std::array<float, 3> key = {float(x / length), float(y / length), float(z / length)};
    // The size is read before the insertion, so a new normal gets the next free number, which is
    // also its place in the flat list. Equal normals share one entry, compared after rounding to
    // float.
    auto [it, added] = index.try_emplace(key, uint16_t(index.size()));
    if (added) out.normals.insert(out.normals.end(), key.begin(), key.end());
    return it->second;
  };
  for (int c = 0; c < kGrid; ++c)
    for (int r = 0; r < kGrid; ++r) {
      // Pairs run column by column and start at 1. Pair 0 therefore keeps its 0xFFFF, and the last
      // cell, column 127 and row 127, would be 16384 and is skipped.
      const size_t pair = size_t(c) * kGrid + size_t(r) + 1;
      if (pair >= 16384) continue;
      const double h00 = clamped_byte(map, c, r) * 32.0, h01 = clamped_byte(map, c + 1, r) * 32.0;
      const double h10 = clamped_byte(map, c, r + 1) * 32.0, h11 = clamped_byte(map, c + 1, r + 1) * 32.0;
      // Each cell is cut from its north-west to its south-east corner. The terms are cross
      // products over 512-unit sides, hence 512 * 512 = 262144 for z; flat ground gives (0, 0, 1).
      out.pairs[2 * pair] = add(512.0 * (h00 - h01), 512.0 * (h11 - h01), 262144.0);
      out.pairs[2 * pair + 1] = add(-512.0 * (h11 - h10), -512.0 * (h00 - h10), 262144.0);
    }
  check(out.normals.size() / 3 < 65535, "too many distinct terrain normals");
  return out;
}

OdmObjectMap odm_object_map(const OdmMap& map) {
  OdmObjectMap out;
  // Cells without decorations keep start 0 and so point at this lone 0, which reads as an empty
  // list.
  out.ids.push_back(0);
  out.starts.assign(16384, 0);
  std::vector<std::vector<uint16_t>> cells(16384);
  for (size_t i = 0; i < map.decorations.size(); ++i) {
    const OdmPoint& p = map.decorations[i].at;
    // A decoration is entered for every cell near it, not just its own: two columns and three
    // rows. At (0, 0) these are columns 63 and 64 and rows 63 to 65. Rows count down as y grows,
    // and the shift rounds downwards for negative positions too.
    const int c0 = 64 + ((p.x - 256) >> 9), c1 = 64 + ((p.x + 256) >> 9);
    const int r0 = 64 - ((p.y + 256) >> 9) - 1, r1 = 64 - ((p.y - 256) >> 9);
    // The part of the block outside the grid is cut off. An id is the index times 8 plus 5, so
    // decoration 2 becomes 21.
    for (int r = std::max(r0, 0); r <= std::min(r1, kGrid - 1); ++r)
      for (int c = std::max(c0, 0); c <= std::min(c1, kGrid - 1); ++c)
        cells[size_t(r) * kGrid + size_t(c)].push_back(uint16_t(i << 3 | 5));
  }
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    if (cells[cell].empty()) continue;
    out.starts[cell] = uint32_t(out.ids.size());
    out.ids.insert(out.ids.end(), cells[cell].begin(), cells[cell].end());
    // Each list ends with 0, which cannot be mistaken for an id because the low bits of an id are
    // 5.
    out.ids.push_back(0);
  }
  return out;
}

int odm_ground_height(const OdmMap& map, int32_t x, int32_t y) {
  const int c = 64 + (x >> 9), r = 64 - (y >> 9);
  // Gives y_south <= y < y_north. The corners then run clockwise: h0 north-west, h1 north-east, h2
  // south-east, h3 south-west.
  const int32_t x0 = (c - 64) * 512, y_north = (64 - (r - 1)) * 512, y_south = (64 - r) * 512;
  const int64_t h0 = corner_byte(map, c, r - 1) * 32, h1 = corner_byte(map, c + 1, r - 1) * 32;
  const int64_t h2 = corner_byte(map, c + 1, r) * 32, h3 = corner_byte(map, c, r) * 32;
  // Multiplying by 128 and shifting by 16 divides by the cell size of 512: a rise of 32 over half
  // a cell, 256, gives 16. The result is rounded downwards.
  auto along = [](int64_t d, int64_t t) { return (d * 128 * t) >> 16; };
  // A point nearer the north edge than the west edge lies in the north-east triangle and is
  // measured from h1; the others, including the diagonal, are measured from h3.
  if (std::llabs(int64_t{y_north} - y) < std::llabs(int64_t{x} - x0))
    return int(h1 + along(h0 - h1, int64_t{x0 + 512} - x) + along(h2 - h1, int64_t{y_north} - y));
  return int(h3 + along(h2 - h3, int64_t{x} - x0) + along(h0 - h3, int64_t{y} - y_south));
}

Bytes make_odm_body(const OdmMap& map) {
  // The size checks come first because corner_byte indexes the heights without a check of its own.
  check(map.heights.size() == 16384 && map.tiles.size() == 16384 && map.attributes.size() == 16384,
        "the three maps hold 16384 bytes each");
  check(map.models.size() < 128, "at most 127 models");
  ByteWriter w;
  write_header(w, map);
  w.bytes(map.heights);
  w.bytes(map.tiles);
  w.bytes(map.attributes);
  write_normals(w, map);
  w.u32(uint32_t(map.models.size()));
  // The records of all models come before the data of the first one, so the two loops cannot be
  // merged.
  for (const OdmModel& m : map.models) write_model_record(w, m);
  for (const OdmModel& m : map.models) write_model_data(w, m);
  w.u32(uint32_t(map.decorations.size()));
  write_decoration_records(w, map);
  write_decoration_names(w, map);
  const OdmObjectMap objects = odm_object_map(map);
  write_ids(w, objects);
  write_object_map(w, objects);
  w.u32(uint32_t(map.spawns.size()));
  write_spawns(w, map);
  return w.take();
}

Bytes make_odm_loose(const OdmMap& map) {
  check(map.models.size() < 128, "at most 127 models");
  // Sections by entry of the table; entries 23, 24 and 26-31 stay empty.
  std::vector<Bytes> sections(32);
  // Collects each section in a writer of its own, since the table in front needs all the sizes
  // before the first section is written.
  auto section = [&](int entry, auto fill) {
    ByteWriter w;
    fill(w);
    sections[size_t(entry)] = w.take();
  };
  const OdmObjectMap objects = odm_object_map(map);
  section(0, [&](ByteWriter& w) { write_header(w, map); });
  section(1, [&](ByteWriter& w) { w.u32(uint32_t(map.models.size())); });
  section(2, [&](ByteWriter& w) { w.u32(0); });
  section(3, [&](ByteWriter& w) { w.u32(uint32_t(map.decorations.size())); });
  section(4, [&](ByteWriter& w) { w.u32(0); });
  section(5, [&](ByteWriter& w) { w.u32(uint32_t(map.chests)); });
  section(6, [&](ByteWriter& w) { w.bytes(map.heights); });
  section(7, [&](ByteWriter& w) { w.bytes(map.tiles); });
  section(8, [&](ByteWriter& w) { w.bytes(map.attributes); });
  section(9, [&](ByteWriter& w) {
    for (const OdmModel& m : map.models) write_model_record(w, m);
  });
  section(10, [&](ByteWriter& w) {
    for (const OdmModel& m : map.models) write_model_data(w, m);
  });
  section(11, [](ByteWriter&) {});
  section(12, [&](ByteWriter& w) {
    write_decoration_records(w, map);
    write_decoration_names(w, map);
  });
  section(13, [](ByteWriter&) {});
  section(14, [&](ByteWriter& w) { w.zeros(size_t(map.chests) * kChestSize); });
  section(15, [&](ByteWriter& w) { write_ids(w, objects); });
  section(16, [&](ByteWriter& w) { write_object_map(w, objects); });
  section(17, [&](ByteWriter& w) { w.u32(uint32_t(map.spawns.size())); });
  section(18, [&](ByteWriter& w) { write_spawns(w, map); });
  section(19, [&](ByteWriter& w) { write_state_header(w, map); });
  section(20, [&](ByteWriter& w) { w.zeros(kMapVariables); });
  section(21, [&](ByteWriter& w) { w.zeros(kLocationSize); });
  section(22, [&](ByteWriter& w) { w.zeros(4); });  // read over the location's first four bytes
  section(25, [&](ByteWriter& w) { write_normals(w, map); });
  ByteWriter out;
  // The sections begin right after the table of 32 entries with 12 bytes each, at 384.
  uint32_t offset = 32 * 12;
  for (const Bytes& s : sections) {
    out.u32(uint32_t(s.size()));
    // An empty section is given offset 0 and leaves the running offset where it was.
    out.u32(s.empty() ? 0 : offset);
    out.u32(0);
    offset += uint32_t(s.size());
  }
  for (const Bytes& s : sections) out.bytes(s);
  return out.take();
}

Bytes make_ddm_body(const OdmMap& map) {
  ByteWriter w;
  write_state_header(w, map);
  w.zeros(2 * kRevealBytes);
  // The order is model by model and facet by facet, as in the map body. Going through
  // odm_facet_attributes gives the same projection bits that write_facet stored there.
  for (const OdmModel& m : map.models)
    for (const OdmFacet& f : m.facets) w.u32(odm_facet_attributes(m, f));
  for (const OdmDecoration& d : map.decorations) w.u16(d.flags);
  w.u32(0);  // actors
  w.u32(0);  // world objects
  w.u32(uint32_t(map.chests));
  w.zeros(size_t(map.chests) * kChestSize);
  w.zeros(kMapVariables);
  w.zeros(kLocationSize);
  return w.take();
}

}  // namespace datagen
