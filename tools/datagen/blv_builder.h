// The builder of generated indoor levels: shared vertices, facets turned to face their sector,
// axis-aligned rectangles, floors, ceilings, walls and portals filed into their sectors, the
// welding of vertices that lie on other facets' edges and the outline lines. The demo levels
// ("d01.blv", the arena "d05.blv", the benchmark's) are made with it.
#pragma once
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "datagen/blv.h"

namespace datagen {

constexpr int kMaxBuilderFacetVertices = 43;
inline bool builder_is_portal(const BlvFacet& f) { return (f.attributes & 1u) != 0; }

class LevelBuilder {
 public:
  LevelBuilder() { level.sectors.resize(6); }

  int vertex(int32_t x, int32_t y, int32_t z) {
    const auto key = std::make_tuple(x, y, z);
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    level.vertices.push_back({x, y, z});
    return index_[key] = int(level.vertices.size()) - 1;
  }
  // Door vertices move, so they are never shared.
  int door_vertex(int32_t x, int32_t y, int32_t z) {
    level.vertices.push_back({x, y, z});
    moving_vertices_.insert(int(level.vertices.size()) - 1);
    return int(level.vertices.size()) - 1;
  }

  // A facet from corners in cyclic order; they are turned round when the outline does not face
  // `facing` (the direction of the normal).
  int facet(std::vector<int> corners, std::array<int, 3> facing, uint8_t kind, int front, int back,
            const char* texture, uint32_t attributes = 0) {
    BlvFacet f;
    f.vertices = corners;
    f.kind = kind;
    f.front_sector = front;
    f.back_sector = back;
    f.texture = texture;
    f.attributes = attributes;
    const BlvPlane plane = blv_facet_plane(level, f);
    if (plane.plane[0] * facing[0] + plane.plane[1] * facing[1] + plane.plane[2] * facing[2] < 0)
      std::reverse(f.vertices.begin() + 1, f.vertices.end());
    level.facets.push_back(f);
    return int(level.facets.size()) - 1;
  }

  // Axis-aligned rectangles: a horizontal one at height z, or a vertical one in the plane x = c
  // (spanning y) or y = c (spanning x).
  std::vector<int> horizontal(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z) {
    return {vertex(x0, y0, z), vertex(x1, y0, z), vertex(x1, y1, z), vertex(x0, y1, z)};
  }
  std::vector<int> at_x(int32_t c, int32_t y0, int32_t y1, int32_t z0, int32_t z1) {
    return {vertex(c, y0, z0), vertex(c, y1, z0), vertex(c, y1, z1), vertex(c, y0, z1)};
  }
  std::vector<int> at_y(int32_t c, int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
    return {vertex(x0, c, z0), vertex(x1, c, z0), vertex(x1, c, z1), vertex(x0, c, z1)};
  }

  int floor(int sector, std::vector<int> corners, const char* texture = "wood01") {
    const int f = facet(std::move(corners), {0, 0, 1}, 3, sector, 0, texture);
    add(sector, f);
    return f;
  }
  int ceiling(int sector, std::vector<int> corners) {
    const int f = facet(std::move(corners), {0, 0, -1}, 5, sector, 0, "stone01");
    add(sector, f);
    return f;
  }
  int wall(int sector, std::vector<int> corners, std::array<int, 3> facing) {
    const int f = facet(std::move(corners), facing, 1, sector, 0, "stone01");
    add(sector, f);
    return f;
  }
  int portal(int front, int back, std::vector<int> corners, std::array<int, 3> facing, uint8_t kind) {
    const int f = facet(std::move(corners), facing, kind, front, back, "stone01", 1);
    add(front, f);
    add(back, f);
    return f;
  }

  void add(int sector, int f) {
    BlvSector& s = level.sectors[size_t(sector)];
    const BlvFacet& facet = level.facets[size_t(f)];
    if (builder_is_portal(facet))
      s.portals.push_back(f);
    else if (facet.kind == 1)
      s.walls.push_back(f);
    else if (facet.kind == 3 || facet.kind == 4)
      s.floors.push_back(f);
    else
      s.ceilings.push_back(f);
    s.facets.push_back(f);
    s.direct_facets = int(s.facets.size());
  }

  // Puts every shared vertex that lies inside an edge of a facet into that facet's outline.
  void weld() {
    for (size_t i = 0; i < level.facets.size(); ++i) {
      BlvFacet& f = level.facets[i];
      if (moving_facets_.count(int(i))) continue;
      std::vector<int> out;
      const size_t n = f.vertices.size();
      for (size_t k = 0; k < n; ++k) {
        const int a = f.vertices[k], b = f.vertices[(k + 1) % n];
        out.push_back(a);
        const BlvPoint pa = level.vertices[size_t(a)], pb = level.vertices[size_t(b)];
        const int64_t dx = pb.x - pa.x, dy = pb.y - pa.y, dz = pb.z - pa.z;
        const int64_t length2 = dx * dx + dy * dy + dz * dz;
        std::vector<std::pair<int64_t, int>> inside;
        for (size_t v = 0; v < level.vertices.size(); ++v) {
          if (moving_vertices_.count(int(v)) || int(v) == a || int(v) == b) continue;
          const BlvPoint& p = level.vertices[v];
          const int64_t wx = p.x - pa.x, wy = p.y - pa.y, wz = p.z - pa.z;
          if (dy * wz - dz * wy || dz * wx - dx * wz || dx * wy - dy * wx) continue;
          const int64_t t = dx * wx + dy * wy + dz * wz;
          if (t > 0 && t < length2) inside.push_back({t, int(v)});
        }
        std::sort(inside.begin(), inside.end());
        for (const auto& [t, v] : inside) out.push_back(v);
      }
      if (out.size() > size_t(kMaxBuilderFacetVertices)) throw std::invalid_argument("blv: welded facet too large");
      f.vertices = out;
    }
  }

  // Outline lines: every floor edge that meets a wall or a horizontal opening.
  void outline() {
    std::set<std::pair<int, int>> done;
    auto has_edge = [&](const BlvFacet& g, int a, int b) {
      const size_t n = g.vertices.size();
      for (size_t k = 0; k < n; ++k) {
        const int p = g.vertices[k], q = g.vertices[(k + 1) % n];
        if ((p == a && q == b) || (p == b && q == a)) return true;
      }
      return false;
    };
    for (size_t i = 0; i < level.facets.size(); ++i) {
      const BlvFacet& f = level.facets[i];
      if (builder_is_portal(f) || (f.kind != 3 && f.kind != 4)) continue;
      const size_t n = f.vertices.size();
      for (size_t k = 0; k < n; ++k) {
        const int a = f.vertices[k], b = f.vertices[(k + 1) % n];
        const std::pair<int, int> key = std::minmax(a, b);
        if (done.count(key)) continue;
        for (size_t j = 0; j < level.facets.size(); ++j) {
          const BlvFacet& g = level.facets[j];
          if (j == i || moving_facets_.count(int(j))) continue;
          const bool wall = g.kind == 1 && !builder_is_portal(g);
          const bool opening = builder_is_portal(g) && (g.kind == 3 || g.kind == 4);
          if (!(wall || opening) || !has_edge(g, a, b)) continue;
          level.outlines.push_back({a, b, int(i), int(j), int16_t(level.vertices[size_t(a)].z)});
          done.insert(key);
          break;
        }
      }
    }
  }

  void mark_moving(int f) { moving_facets_.insert(f); }

  BlvLevel level;

 private:
  std::map<std::tuple<int32_t, int32_t, int32_t>, int> index_;
  std::set<int> moving_vertices_;
  std::set<int> moving_facets_;
};

}  // namespace datagen
