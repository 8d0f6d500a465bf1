/*
 * Sweeps a body of one or two spheres along a straight line through the level to find the nearest
 * obstacle, and answers which floor, ceiling, water or terrain slope lies at a point. The sweep
 * functions share collision_state: prepare turns the velocity into a direction, a distance, end
 * centres and a bounding box, and the collide functions then lower hit_distance whenever something
 * nearer turns up. Indoors, cross_portals either ends the sweep or switches the record to the next
 * sector, and the tests run again from the same start. The centres are never advanced here, so the
 * mover applies the travel itself. Floor queries leave the sweep record alone: they gather
 * candidate heights under the point and choose_floor picks one.
 */
#include "creatures/Collision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "creatures/Actor.h"
#include "creatures/ObjectFlight.h"
#include "creatures/WorldObject.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Terrain.h"
#include "world/TileTable.h"

CollisionState collision_state;

namespace {

// Neighbours only; the sector array has one more slot for the sweep's own sector, ten in all.
constexpr int kMaxNeighbourSectors = 9;
constexpr int kMaxIndoorFloorCandidates = 50;
// Slot 0 is taken by the terrain height or the default ceiling, which leaves 19 for model facets.
constexpr int kMaxOutdoorFloorCandidates = 20;

// Saturates instead of wrapping. A wrapped plane distance would change sign and turn a point in
// front of a facet into one behind it.
int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A facet's plane and what the tests need of it, for indoor facets and model facets alike.
struct Plane {
  int32_t nx, ny, nz, d;  // 16.16
  // Signed distance in whole world units, positive in front. A floor at height 100 has nz = 65536
  // and d = -6553600, so a point at z = 150 gives 50.
  int32_t distance_to(int32_t x, int32_t y, int32_t z) const {
    return clamp32((int64_t{nx} * x + int64_t{ny} * y + int64_t{nz} * z + d) >> 16);
  }
  // direction . normal, 16.16
  int32_t along(int32_t dx, int32_t dy, int32_t dz) const {
    // Negative when the direction runs against the normal, that is, towards the front of the
    // facet; -65536 is a head-on approach with a unit direction.
    return clamp32((int64_t{nx} * dx + int64_t{ny} * dy + int64_t{nz} * dz) >> 16);
  }
};

// Even-odd crossing count of (pu, pv) against the polygon of `n` points (u[i], v[i]).
bool point_in_polygon(const int32_t* u, const int32_t* v, int n, int32_t pu, int32_t pv) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    // An edge counts only when exactly one end is strictly above pv. This skips horizontal edges,
    // counts a corner shared by two edges consistently, and guarantees that the two v values
    // differ below.
    if ((v[i] > pv) == (v[j] > pv)) continue;
    // u at pv along the edge, compared without division.
    const int64_t lhs = (int64_t{pu} - u[i]) * (int64_t{v[j]} - v[i]);
    const int64_t rhs = (int64_t{u[j]} - u[i]) * (int64_t{pv} - v[i]);
    // Multiplying by a negative v span reverses the comparison, hence the two cases. For the
    // square (0,0) (10,0) (10,10) (0,10) and the point (4,5), the right edge gives 60 > 0 and
    // toggles, the left gives 40 < 0 and does not, so the point is inside.
    if (v[j] > v[i] ? lhs < rhs : lhs > rhs) inside = !inside;
  }
  return inside;
}

// Projects a point by the facet's dominant-plane bits: 0x100 (x, y), 0x200 (x, z), else (y, z).
void project(uint32_t attributes, int32_t x, int32_t y, int32_t z, int32_t& u, int32_t& v) {
  // The point and the polygon's corners must be projected with the same bits, or their u and v
  // would belong to different axes.
  if (attributes & FACET_PLANE_XY) {
    u = x, v = y;
  } else if (attributes & FACET_PLANE_XZ) {
    u = x, v = z;
  } else {
    u = y, v = z;
  }
}

Plane indoor_plane(const BLVFacet& f) {
  return {f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed, f.distance_fixed};
}
Plane model_plane(const ODMFacet& f) { return {f.normal_x, f.normal_y, f.normal_z, f.distance}; }

// The point lies in the indoor facet, its vertices displaced by the facet's offsets.
bool point_in_indoor_facet_moved(int facet, int32_t x, int32_t y, int32_t z, bool xy_only = false) {
  const BLVFacet& f = indoor_level.facets[facet];
  const BLVFacetLists& lists = indoor_level.facet_lists(facet);
  const int n = f.vertex_count;
  // A facet with fewer than three corners or without a vertex list contains no point, so it is
  // neither hit nor stood on.
  if (n < 3 || !lists.vertex_ids) return false;
  int32_t u[CIndoorLevel::kMaxFacetVertices + 1], v[CIndoorLevel::kMaxFacetVertices + 1];
  // Floor queries ask what lies under (x, y), so they force the plan view whatever plane the facet
  // is marked with; z then plays no part in the test.
  const uint32_t attributes = xy_only ? FACET_PLANE_XY : f.attributes;
  int32_t pu, pv;
  project(attributes, x, y, z, pu, pv);
  for (int i = 0; i < n; ++i) {
    const BLVVertex& p = indoor_level.vertices[lists.vertex_ids[i]];
    // Each displacement list may be absent on its own, which counts as no offset on that axis.
    const int32_t vx = p.x + (lists.x_displacements ? lists.x_displacements[i] : 0);
    const int32_t vy = p.y + (lists.y_displacements ? lists.y_displacements[i] : 0);
    const int32_t vz = p.z + (lists.z_displacements ? lists.z_displacements[i] : 0);
    project(attributes, vx, vy, vz, u[i], v[i]);
  }
  return point_in_polygon(u, v, n, pu, pv);
}

// Counterpart of the indoor test for a model's facet. The displacements are read for each corner
// without a null check, and the corner count is capped to the size of the local arrays.
bool point_in_model_facet_moved(int model, int facet, int32_t x, int32_t y, int32_t z, bool xy_only = false) {
  const ODMModelBuffers& b = outdoor_map.buffers(model);
  const ODMFacet& f = b.facets[facet];
  const int n = std::min<int>(f.vertex_count, ODMFacet::kMaxVertices);
  if (n < 3) return false;
  int32_t u[ODMFacet::kMaxVertices], v[ODMFacet::kMaxVertices];
  const uint32_t attributes = xy_only ? FACET_PLANE_XY : f.attributes;
  int32_t pu, pv;
  project(attributes, x, y, z, pu, pv);
  for (int i = 0; i < n; ++i) {
    const ODMVertex& p = b.vertices[f.vertex_ids[i]];
    project(attributes, p.x + f.x_displacements[i], p.y + f.y_displacements[i], p.z + f.z_displacements[i], u[i],
            v[i]);
  }
  return point_in_polygon(u, v, n, pu, pv);
}

// Distance along the direction at which the sphere first touches the plane, accepted only when the
// touching point lies in the polygon. The result is not compared with the move's length;
// sweep_sphere has already checked that the end position reaches the plane. On false, *out is left
// untouched.
template <typename Inside>
bool sphere_hits_facet(const Plane& plane, Inside inside, int32_t radius, int32_t cx, int32_t cy, int32_t cz,
                       int32_t* out) {
  const CollisionState& c = collision_state;
  const int32_t d0 = plane.distance_to(cx, cy, cz);
  const int32_t dn = plane.along(c.direction_x, c.direction_y, c.direction_z);
  // Only an approach counts; moving along the plane (dn = 0) never touches it.
  if (dn >= 0) return false;
  int32_t t = 0;
  int32_t px, py, pz;
  // The sphere already overlaps the plane, so the contact is at distance 0 and the tested point is
  // the centre dropped perpendicularly onto the plane.
  if (std::abs(d0) < radius) {
    px = cx - fixed_mul(plane.nx, d0);
    py = cy - fixed_mul(plane.ny, d0);
    pz = cz - fixed_mul(plane.nz, d0);
  } else {
    // Rejects a nearly parallel approach from far away, where the quotient below would grow past
    // 31 bits. Under a distance of 16384 the shifted value is 0 and nothing is rejected.
    if (std::abs(dn) < (std::abs(d0) >> 14)) return false;
    // The gap between sphere and plane divided by the closing rate. With d0 = 100, radius = 30 and
    // dn = -32768 (half speed towards the plane), t is 70 * 65536 / 32768 = 140.
    t = clamp32((int64_t{d0 - radius} << 16) / -dn);
    // The sphere touches with the point of its surface facing the plane, so the travelled centre
    // is shifted back by one radius along the normal.
    px = cx + fixed_mul(c.direction_x, t) - fixed_mul(plane.nx, radius);
    py = cy + fixed_mul(c.direction_y, t) - fixed_mul(plane.ny, radius);
    pz = cz + fixed_mul(c.direction_z, t) - fixed_mul(plane.nz, radius);
  }
  if (!inside(px, py, pz)) return false;
  *out = t;
  return true;
}

// The centre line from (cx, cy, cz) meets the plane inside the polygon within `limit`: the
// distance to that point. With `either_side` the line may cross from behind (portals).
template <typename Inside>
bool centre_hits_facet(const Plane& plane, Inside inside, int32_t limit, int32_t cx, int32_t cy, int32_t cz,
                       bool either_side, int32_t* out) {
  const CollisionState& c = collision_state;
  const int32_t d0 = plane.distance_to(cx, cy, cz);
  const int32_t dn = plane.along(c.direction_x, c.direction_y, c.direction_z);
  // A line parallel to the plane never meets it, and dn is the divisor below.
  if (dn == 0) return false;
  if (!either_side && dn > 0) return false;
  if ((d0 > 0 && dn > 0) || (d0 < 0 && dn < 0)) return false;  // moving away
  const int64_t t = (int64_t{std::abs(d0)} << 16) / std::abs(dn);
  // Compared while still 64 bits wide; once t is within the 32-bit limit, the narrowing that
  // follows loses nothing.
  if (t > limit) return false;
  const int32_t ti = static_cast<int32_t>(t);
  if (!inside(cx + fixed_mul(c.direction_x, ti), cy + fixed_mul(c.direction_y, ti),
              cz + fixed_mul(c.direction_z, ti)))
    return false;
  *out = ti;
  return true;
}

// One facet against one sphere: records the contact when nearer.
template <typename Inside>
void sweep_sphere(const Plane& plane, Inside inside, int32_t id, int32_t radius, int32_t cx, int32_t cy, int32_t cz,
                  int32_t ex, int32_t ey, int32_t ez) {
  CollisionState& c = collision_state;
  const int32_t d0 = plane.distance_to(cx, cy, cz);
  const int32_t d1 = plane.distance_to(ex, ey, ez);
  // Facets are solid from the front only: a centre that starts on or behind the plane passes. A
  // sphere that ends clear of the plane, or farther from it than it began, cannot make contact
  // either.
  if (d0 <= 0 || d1 > radius || d1 > d0) return;
  int32_t distance;
  if (!sphere_hits_facet(plane, inside, radius, cx, cy, cz, &distance)) {
    // The sphere's touching point can miss the polygon while the centre still runs into it, as on
    // a slanting approach near an edge. The limit is longer by one radius because that radius is
    // taken off again afterwards: a centre distance of 40 with radius 30 becomes a contact at 10.
    if (!centre_hits_facet(plane, inside, c.move_distance + radius, cx, cy, cz, false, &distance)) return;
    distance = std::max(distance - radius, 0);
  }
  // Strictly nearer, so of two contacts at the same distance the one tested first keeps the hit.
  if (distance < c.hit_distance) {
    c.hit_distance = distance;
    c.hit_id = id;
  }
}

// Both spheres compete for the same hit_distance, so whichever touches first stops the whole body.
// They share one direction and one move distance, which makes their results comparable.
template <typename Inside>
void sweep_facet(const Plane& plane, Inside inside, int32_t id) {
  const CollisionState& c = collision_state;
  sweep_sphere(plane, inside, id, c.radius, c.centre_x, c.centre_y, c.centre_z, c.end_x, c.end_y, c.end_z);
  if (c.two_spheres)
    sweep_sphere(plane, inside, id, c.radius2, c.centre2_x, c.centre2_y, c.centre2_z, c.end2_x, c.end2_y, c.end2_z);
}

bool facet_box_meets(const BLVFacet& f) {
  return collision_state.box_meets(f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z);
}

// Expects a facet that borders the given sector; for an unrelated sector it returns the front one.
int other_side(const BLVFacet& f, int sector) { return f.front_sector == sector ? f.back_sector : f.front_sector; }

bool level_ready() { return indoor_level.loaded && indoor_level.facets && indoor_level.sectors; }

}  // namespace

// Must run before the tests of each pass. It reads moved without changing it, so the mover has to
// add up its own travel. When it returns 1, the end centres, the box and the last hit still hold
// their previous values and should not be used as results of this pass.
int CollisionState::prepare(int32_t ticks) {
  const int64_t square = int64_t{velocity_x} * velocity_x + int64_t{velocity_y} * velocity_y +
                         int64_t{velocity_z} * velocity_z;
  // The integer root takes a 32-bit argument; larger squares go through floating point instead of
  // being cut off.
  speed = square <= std::numeric_limits<int32_t>::max() ? int_sqrt(static_cast<int32_t>(square))
                                                        : clamp32(static_cast<int64_t>(std::sqrt(double(square))));
  // Keeps the divisor below from being 0 when the body stands still. For the velocity (300, 400,
  // 0) the root 500 becomes 501, and the direction is (39243, 52324, 0), a hair shorter than a
  // unit vector.
  speed |= 1;
  direction_x = clamp32((int64_t{velocity_x} << 16) / speed);
  direction_y = clamp32((int64_t{velocity_y} << 16) / speed);
  direction_z = clamp32((int64_t{velocity_z} << 16) / speed);
  if (ticks == 0) ticks = game_timer.frame_delta_fixed;
  // Speed times time, less the travel of earlier passes. At speed 501 for 8192 ticks (an eighth of
  // a second) that is 62 units; with 40 already moved, 22 remain.
  move_distance = clamp32(((int64_t{speed} * ticks) >> 16) - moved);
  if (move_distance <= 0) return 1;
  end_x = centre_x + fixed_mul(direction_x, move_distance);
  end_y = centre_y + fixed_mul(direction_y, move_distance);
  end_z = centre_z + fixed_mul(direction_z, move_distance);
  end2_x = centre2_x + fixed_mul(direction_x, move_distance);
  end2_y = centre2_y + fixed_mul(direction_y, move_distance);
  end2_z = centre2_z + fixed_mul(direction_z, move_distance);
  // The larger radius pads the box on every side, so one box covers both spheres over the whole
  // move.
  const int32_t r = std::max(radius, two_spheres ? radius2 : 0);
  // With a single sphere the second centre is replaced by the first, since stale values there
  // would stretch the box.
  box_min_x = std::min({centre_x, end_x, two_spheres ? centre2_x : centre_x, two_spheres ? end2_x : end_x}) - r;
  box_max_x = std::max({centre_x, end_x, two_spheres ? centre2_x : centre_x, two_spheres ? end2_x : end_x}) + r;
  box_min_y = std::min({centre_y, end_y, two_spheres ? centre2_y : centre_y, two_spheres ? end2_y : end_y}) - r;
  box_max_y = std::max({centre_y, end_y, two_spheres ? centre2_y : centre_y, two_spheres ? end2_y : end_y}) + r;
  box_min_z = std::min({centre_z, end_z, two_spheres ? centre2_z : centre_z, two_spheres ? end2_z : end_z}) - r;
  box_max_z = std::max({centre_z, end_z, two_spheres ? centre2_z : centre_z, two_spheres ? end2_z : end_z}) + r;
  // These resets mean that a mover wanting a facet ignored has to set ignored_facet after this
  // call, not before.
  hit_id = 0;
  hit_distance = kNoHitDistance;
  crossed_portal = -1;
  ignored_facet = -1;
  return 0;
}

// Neighbouring sectors are included because the spheres can reach through an opening while the
// centre is still in this sector. Nothing is recorded when no level is loaded or the sector is 0
// or out of range.
void collide_facets_indoor(bool skip_not_floor_facets) {
  CollisionState& c = collision_state;
  if (!level_ready() || c.sector <= 0 || c.sector >= indoor_level.sector_count) return;
  int sectors[1 + kMaxNeighbourSectors];
  int count = 0;
  sectors[count++] = c.sector;
  {
    const BLVSector& s = indoor_level.sectors[c.sector];
    const BLVSectorLists& lists = indoor_level.sector_lists(c.sector);
    for (int k = 0; k < s.portals.count && count < 1 + kMaxNeighbourSectors; ++k) {
      const int id = lists.portals[k];
      const BLVFacet& f = indoor_level.facets[id];
      if (!facet_box_meets(f)) continue;
      // Only portals whose plane is within this move, plus 16 units of margin, bring in their
      // neighbour.
      if (std::abs(indoor_plane(f).distance_to(c.centre_x, c.centre_y, c.centre_z)) > c.move_distance + 16) continue;
      const int next = other_side(f, c.sector);
      if (next <= 0 || next >= indoor_level.sector_count) continue;
      // Two sectors can share several portals; each sector is listed once so that its facets are
      // not swept again and no slot is wasted.
      if (std::find(sectors, sectors + count, next) == sectors + count) sectors[count++] = next;
    }
  }
  for (int i = 0; i < count; ++i) {
    const BLVSector& s = indoor_level.sectors[sectors[i]];
    const BLVSectorLists& lists = indoor_level.sector_lists(sectors[i]);
    const std::pair<const int16_t*, int> groups[3] = {
        {lists.floors, s.floors.count}, {lists.walls, s.walls.count}, {lists.ceilings, s.ceilings.count}};
    for (const auto& [ids, n] : groups) {
      for (int k = 0; k < n; ++k) {
        const int id = ids[k];
        const BLVFacet& f = indoor_level.facets[id];
        // A portal can stand in these lists too, but it is an opening and must not stop the body;
        // cross_portals deals with it.
        if (f.is_portal() || id == c.ignored_facet || !facet_box_meets(f)) continue;
        if (skip_not_floor_facets && (f.attributes & FACET_NOT_A_FLOOR)) continue;
        // The hit id is the facet number times 8 plus 6: facet 10 is reported as 86, and dividing
        // by 8 gives the number back.
        sweep_facet(indoor_plane(f),
                    [id](int32_t x, int32_t y, int32_t z) { return point_in_indoor_facet_moved(id, x, y, z); },
                    id * 8 + 6);
      }
    }
  }
}

// Works like the indoor sweep, with two differences: facets marked FACET_NOT_A_FLOOR are skipped
// unconditionally, and ignored_facet is not consulted. A model's box is tested first to spare its
// facets.
void collide_facets_outdoor() {
  CollisionState& c = collision_state;
  if (!outdoor_map.models) return;
  for (int m = 0; m < outdoor_map.model_count; ++m) {
    const ODMModel& model = outdoor_map.models[m];
    if (!c.box_meets(model.min_x, model.max_x, model.min_y, model.max_y, model.min_z, model.max_z)) continue;
    const ODMModelBuffers& b = outdoor_map.buffers(m);
    if (!b.facets) continue;
    for (int k = 0; k < model.facet_count; ++k) {
      const ODMFacet& f = b.facets[k];
      if (f.attributes & (FACET_NOT_A_FLOOR | FACET_PORTAL)) continue;
      if (!c.box_meets(f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z)) continue;
      // Model and facet share one number, 64 facets to a model. Model 2, facet 5 is 133, reported
      // as 133 * 8 + 6 = 1070.
      sweep_facet(model_plane(f),
                  [m, k](int32_t x, int32_t y, int32_t z) { return point_in_model_facet_moved(m, k, x, y, z); },
                  ((m * 64 + k) * 8) + 6);
    }
  }
}

// Run after the collision tests of the pass, because it weighs the nearest portal against the hit
// they found. The centre line alone decides the crossing, not the spheres' width.
int cross_portals() {
  CollisionState& c = collision_state;
  if (!level_ready() || c.sector <= 0 || c.sector >= indoor_level.sector_count) return 1;
  const BLVSector& s = indoor_level.sectors[c.sector];
  const BLVSectorLists& lists = indoor_level.sector_lists(c.sector);
  int best = -1;
  int32_t best_distance = kNoHitDistance;
  for (int k = 0; k < s.portals.count; ++k) {
    const int id = lists.portals[k];
    // The start centre stays where it was, so the portal just crossed would be met again and lead
    // straight back to the old sector.
    if (id == c.crossed_portal) continue;
    const BLVFacet& f = indoor_level.facets[id];
    if (!facet_box_meets(f)) continue;
    const Plane plane = indoor_plane(f);
    const int32_t d0 = plane.distance_to(c.centre_x, c.centre_y, c.centre_z);
    const int32_t d1 = plane.distance_to(c.end_x, c.end_y, c.end_z);
    // Both ends lie more than a radius off on the same side, so the centre line cannot cross this
    // portal.
    if ((d0 > c.radius && d1 > c.radius) || (d0 < -c.radius && d1 < -c.radius)) continue;
    int32_t distance;
    // Either side is accepted, because a portal's normal points into just one of its two sectors
    // and the body may leave by either.
    if (!centre_hits_facet(plane, [id](int32_t x, int32_t y, int32_t z) { return point_in_indoor_facet_moved(id, x, y, z); },
                           c.move_distance, c.centre_x, c.centre_y, c.centre_z, true, &distance))
      continue;
    if (distance < best_distance) {
      best_distance = distance;
      best = id;
    }
  }
  // The sweep ends in this sector when no portal is crossed, when an obstacle comes before it, or
  // when the move stops short of it. At equal distances the portal wins.
  if (best < 0 || best_distance > c.hit_distance || best_distance > c.move_distance) return 1;
  const int next = other_side(indoor_level.facets[best], c.sector);
  if (next <= 0 || next >= indoor_level.sector_count) return 1;
  c.crossed_portal = best;
  c.sector = next;
  // The distance is reopened so that the tests in the new sector can record contacts, still
  // measured from the original start.
  c.hit_distance = kNoHitDistance;
  return 0;
}

// Treats the obstacle as a circle seen from above, widened by the mover's lower radius, and finds
// where the path enters it. The return value tells only that the path crosses the cylinder; it is
// true even when an earlier hit is nearer, and the distance is not checked against move_distance
// here.
bool collide_cylinder(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t height, int32_t id,
                      int32_t min_along) {
  CollisionState& c = collision_state;
  if (!c.box_meets(x - radius, x + radius, y - radius, y + radius, z, z + height)) return false;
  const int32_t dx = x - c.centre_x, dy = y - c.centre_y;
  const int64_t reach = int64_t{radius} + c.radius;
  // Perpendicular distance of the cylinder's axis from the path, taken from the cross product in
  // plan.
  const int64_t sideways = std::llabs(int64_t{c.direction_y} * dx - int64_t{c.direction_x} * dy) >> 16;
  if (sideways > reach) return false;
  const int64_t a = (int64_t{c.direction_x} * dx + int64_t{c.direction_y} * dy) >> 16;
  // The axis must lie at least one unit ahead along the path, so a cylinder level with the start
  // or behind it does not block.
  if (a < std::max(min_along, 1)) return false;
  // Height of the centre line where it passes the axis. Only this one point is compared with the
  // cylinder's height range, without the sphere's radius.
  const int64_t at_z = c.centre_z + ((a * c.direction_z) >> 16);
  if (at_z < z || at_z > int64_t{z} + height) return false;
  const int64_t square = reach * reach - sideways * sideways;
  // Steps back from the closest point to the edge of the widened circle. With a reach of 50, 30
  // sideways and 100 along, the half chord is 40 and the contact is at 60; a start inside the
  // circle gives 0.
  const int64_t distance = std::max<int64_t>(
      a - static_cast<int64_t>(std::sqrt(static_cast<double>(square)) + 0.5), 0);
  if (distance < c.hit_distance) {
    c.hit_distance = static_cast<int32_t>(distance);
    c.hit_id = id;
  }
  return true;
}

// Compares against the hit found so far, so it belongs after the tests for solid obstacles;
// otherwise objects beyond a wall would be touched as well. One pass can touch several objects,
// each judged against that same hit.
void collide_world_objects(int32_t mover_id) {
  CollisionState& c = collision_state;
  for (int i = 0; i < world_object_count; ++i) {
    const WorldObject& o = world_objects[i];
    if (o.is_free()) continue;
    const ObjectDescription* kind = object_descriptions.at(o.description_index);
    if (!kind || (kind->flags & 0x2)) continue;
    // Measured with the shared cylinder test on a copy of the hit, which it must not change.
    const int32_t hit_id = c.hit_id, hit_distance = c.hit_distance;
    const bool touched = collide_cylinder(o.x, o.y, o.z - kind->radius, kind->radius,
                                          2 * kind->radius + kind->height, world_object_id(i), 1) &&
                         c.hit_distance < hit_distance;
    // Put back before object_touch is called, so the handler sees the sweep's real hit and the
    // next object is measured against it.
    c.hit_id = hit_id, c.hit_distance = hit_distance;
    if (touched) object_touch(mover_id, i);
  }
}

void collide_party(bool always) {
  collide_cylinder(party.x, party.y, party.z, 2 * party.radius, party.height, 4, always ? 0 : 1);
}

Decoration* level_decoration(int index) {
  if (index < 0 || index >= level_decoration_count()) return nullptr;
  // The record's bytes are viewed in place as a Decoration; nothing is copied here, and the level
  // that supplied them keeps ownership.
  uint8_t* record = map_kind == MAP_KIND_OUTDOOR ? outdoor_map.decoration_record(index) : indoor_level.decoration_record(index);
  return reinterpret_cast<Decoration*>(record);
}

int32_t level_decoration_count() {
  return map_kind == MAP_KIND_OUTDOOR ? outdoor_map.decoration_count() : indoor_level.decoration_count();
}

namespace {

// An index outside the level, a hidden decoration, an unknown kind or a kind with flag 0x1 adds no
// obstacle.
void collide_decoration(int index) {
  const Decoration* d = level_decoration(index);
  if (!d || (d->flags & DECORATION_FLAG_HIDDEN)) return;
  const DecorationDescription* kind = decoration_descriptions.at(d->kind);
  if (!kind || (kind->flags & 0x1)) return;
  collide_cylinder(d->x, d->y, d->z, kind->radius, kind->height, decoration_object_id(index), 1);
}

}  // namespace

void collide_decorations_indoor() {
  const CollisionState& c = collision_state;
  if (!level_ready() || c.sector <= 0 || c.sector >= indoor_level.sector_count) return;
  const BLVSector& s = indoor_level.sectors[c.sector];
  const BLVSectorLists& lists = indoor_level.sector_lists(c.sector);
  if (!lists.decorations) return;
  for (int k = 0; k < s.decorations.count; ++k) collide_decoration(lists.decorations[k]);
}

// Reads the list of a single cell; a mover that can reach decorations listed in neighbouring cells
// has to call this once for each of them.
void collide_decorations_outdoor(int column, int row) {
  if (!COutdoorMap::on_grid(column, row) || !outdoor_map.object_map || !outdoor_map.id_list) return;
  // The map gives the start of the cell's run in id_list, and an id of 0 ends the run. Row 2,
  // column 5 is entry 261. The bound on id_count stops a run that has no terminator.
  for (uint32_t i = outdoor_map.object_map[row * 128 + column]; i < uint32_t(outdoor_map.id_count); ++i) {
    const uint16_t id = outdoor_map.id_list[i];
    if (id == 0) break;
    if (object_id_kind(id) == OBJECT_ID_DECORATION) collide_decoration(object_id_index(id));
  }
}

// Actors in the listed states do not block, and an unused slot gives 0. An actor swept from its
// own x and y does not hit itself, since the distance along the path is then 0 and at least 1 is
// required.
int collide_actor(int slot, int32_t radius_override) {
  if (slot < 0 || slot >= actor_count) return 0;
  const Actor& a = actors[slot];
  switch (a.ai_state) {
    case ACTOR_REMOVED:
    case ACTOR_DYING:
    case ACTOR_DEAD:
    case ACTOR_DISABLED:
    case ACTOR_SUMMONED:
      return 0;
    default:
      break;
  }
  const int32_t radius = radius_override ? radius_override : a.radius;
  return collide_cylinder(a.x, a.y, a.z, radius, a.height, actor_object_id(slot), 1) ? 1 : 0;
}

// ---- floors ----

namespace {

// The highest candidate not above z + `above`, else the lowest; `equal_replaces` lets a later
// candidate of the same height replace the current one.
int choose_floor(const int32_t* heights, int count, int32_t z, int32_t above, bool equal_replaces) {
  // With z = 100, above = 5 and heights 200, 90, 104, 106: 200 is over the limit of 105 and gives
  // way to 90, 104 is higher and still allowed, 106 is not, so 104 wins. The margin lets a body
  // step onto a floor slightly above its feet.
  int best = 0;
  for (int i = 1; i < count; ++i) {
    const int32_t current = heights[best], later = heights[i];
    if (current > z + above) {
      if (later < current || (equal_replaces && later == current)) best = i;
    } else if ((later > current || (equal_replaces && later == current)) && later <= z + above) {
      best = i;
    }
  }
  return best;
}

// Level facets take the height of their first corner. Others evaluate the facet's 16.16 slope
// equation: floor_a = 32768, floor_b = 0 and floor_c = 4194304 (64 units) give 50 + 64 = 114 at x
// = 100.
int32_t indoor_facet_floor_height(const BLVFacet& f, int facet, int32_t x, int32_t y) {
  if (f.kind == POLYGON_FLOOR || f.kind == POLYGON_CEILING) {
    const BLVFacetLists& lists = indoor_level.facet_lists(facet);
    return indoor_level.vertices[lists.vertex_ids[0]].z;
  }
  return clamp32((int64_t{f.floor_a} * x + int64_t{f.floor_b} * y + f.floor_c) >> 16);
}

}  // namespace

// Looks in this one sector only. The answer can lie above z, because when every floor is higher
// than z + 5 the lowest of them is returned; callers have to compare it with z themselves.
int32_t get_indoor_floor_z(int32_t x, int32_t y, int32_t z, int sector, int* facet) {
  if (facet) *facet = -1;
  if (!level_ready() || sector <= 0 || sector >= indoor_level.sector_count) return kNoFloor;
  const BLVSector& s = indoor_level.sectors[sector];
  const BLVSectorLists& lists = indoor_level.sector_lists(sector);
  int32_t heights[kMaxIndoorFloorCandidates];
  int ids[kMaxIndoorFloorCandidates];
  int count = 0;
  for (int k = 0; k < s.floors.count && count < kMaxIndoorFloorCandidates; ++k) {
    const int id = lists.floors[k];
    const BLVFacet& f = indoor_level.facets[id];
    if (f.attributes & FACET_NOT_A_FLOOR) continue;
    if (x < f.min_x || x > f.max_x || y < f.min_y || y > f.max_y) continue;
    if (!point_in_indoor_facet_moved(id, x, y, z, true)) continue;
    heights[count] = indoor_facet_floor_height(f, id, x, y);
    ids[count++] = id;
  }
  if (s.flags & SECTOR_PORTAL_FLOORS) {
    for (int k = 0; k < s.portals.count && count < kMaxIndoorFloorCandidates; ++k) {
      const int id = lists.portals[k];
      const BLVFacet& f = indoor_level.facets[id];
      if (f.kind != POLYGON_FLOOR) continue;
      if (x < f.min_x || x > f.max_x || y < f.min_y || y > f.max_y) continue;
      if (!point_in_indoor_facet_moved(id, x, y, z, true)) continue;
      // The marker height is below ordinary floors but above kNoFloor. A real floor within reach
      // therefore beats the portal, while a point with nothing but the opening below it still gets
      // an answer other than "none".
      heights[count] = kPortalFloor;
      ids[count++] = id;
    }
  }
  if (count == 0) return kNoFloor;
  // On equal heights the first candidate stays, so a floor listed earlier in the sector wins.
  const int best = choose_floor(heights, count, z, 5, false);
  if (facet) *facet = ids[best];
  return heights[best];
}

namespace {

// Over a horizontal opening of `sector` (a floor-kind portal holding the point): the floor of the
// sector below it. The sector lookup counts such an opening as the floor of the sector above, so
// a point a little above a pit's bottom is found in the room over the pit.
int32_t floor_below_opening(int32_t x, int32_t y, int32_t z, int* sector, int* facet) {
  const BLVSector& s = indoor_level.sectors[*sector];
  const BLVSectorLists& lists = indoor_level.sector_lists(*sector);
  for (int k = 0; k < s.portals.count; ++k) {
    const int id = lists.portals[k];
    const BLVFacet& f = indoor_level.facets[id];
    // Only openings whose normal points up are considered.
    if (f.kind != POLYGON_FLOOR || f.normal_z_fixed <= 0) continue;
    if (x < f.min_x || x > f.max_x || y < f.min_y || y > f.max_y) continue;
    if (!point_in_indoor_facet_moved(id, x, y, z, true)) continue;
    const int below = other_side(f, *sector);
    if (below <= 0 || below >= indoor_level.sector_count) continue;
    // *sector is written only once a floor is found below, so on failure the caller keeps the
    // sector that was looked up.
    const int32_t floor = get_indoor_floor_z(x, y, z, below, facet);
    if (floor != kNoFloor) {
      *sector = below;
      return floor;
    }
  }
  if (facet) *facet = -1;
  return kNoFloor;
}

}  // namespace

// The caller's sector is tried first and kept if its floor is plausible, which avoids a lookup and
// a needless change of sector. sector must not be null, and its value may change even when no
// floor is found.
int32_t get_floor_z_any_sector(int32_t x, int32_t y, int32_t z, int* sector, int* facet) {
  int32_t floor = get_indoor_floor_z(x, y, z, *sector, facet);
  // A floor more than 50 above the point suggests that the body has left the sector, since the
  // floor query falls back to higher floors when none is in reach.
  if (floor != kNoFloor && floor - z <= 50) return floor;
  *sector = indoor_level.find_sector(x, y, z);
  if (*sector == 0) {
    if (facet) *facet = -1;
    return kNoFloor;
  }
  floor = get_indoor_floor_z(x, y, z, *sector, facet);
  // The lookup can name the room above a pit although that room has no floor facet at this spot.
  if (floor == kNoFloor) floor = floor_below_opening(x, y, z, sector, facet);
  return floor;
}

// A fallback for points that fall just outside every sector, such as on a seam. The first probe
// inside a sector decides, even if that sector has no floor there. The floor is chosen from the
// raised probe, so one up to z + 45, or z + 145 for the last probe, counts as in reach.
int32_t get_floor_z_nearby(int32_t x, int32_t y, int32_t z, int* sector, int* facet) {
  const int32_t points[5][3] = {{x - 2, y, z + 40}, {x + 2, y, z + 40}, {x, y - 2, z + 40}, {x, y + 2, z + 40},
                                {x, y, z + 140}};
  for (const auto& p : points) {
    const int s = indoor_level.find_sector(p[0], p[1], p[2]);
    if (s == 0) continue;
    *sector = s;
    return get_indoor_floor_z(p[0], p[1], p[2], s, facet);
  }
  *sector = 0;
  if (facet) *facet = -1;
  return kNoFloor;
}

namespace {

// Model facets of the given kinds under (x, y) as candidates after `first`.
int outdoor_candidates(int32_t x, int32_t y, int32_t z, uint8_t flat, uint8_t sloped, int32_t* heights, int* ids,
                       int count) {
  if (!outdoor_map.models) return count;
  // Models are taken in order, and those left when the arrays are full are ignored. The caller's
  // earlier entries stay in front, and the new total is returned.
  for (int m = 0; m < outdoor_map.model_count && count < kMaxOutdoorFloorCandidates; ++m) {
    const ODMModel& model = outdoor_map.models[m];
    if (x < model.min_x || x > model.max_x || y < model.min_y || y > model.max_y) continue;
    const ODMModelBuffers& b = outdoor_map.buffers(m);
    if (!b.facets || !b.vertices) continue;
    for (int k = 0; k < model.facet_count && count < kMaxOutdoorFloorCandidates; ++k) {
      const ODMFacet& f = b.facets[k];
      if ((f.kind != flat && f.kind != sloped) || (f.attributes & FACET_NOT_A_FLOOR)) continue;
      if (x < f.min_x || x > f.max_x || y < f.min_y || y > f.max_y) continue;
      if (!point_in_model_facet_moved(m, k, x, y, z, true)) continue;
      // Level facets use a corner's height, sloped ones the 16.16 plane equation, as indoors.
      heights[count] = f.kind == flat ? b.vertices[f.vertex_ids[0]].z
                                      : clamp32((int64_t{f.floor_a} * x + int64_t{f.floor_b} * y + f.floor_c) >> 16);
      ids[count++] = m * 64 + k;
    }
  }
  return count;
}

// Splits the number built by outdoor_candidates: 133 is model 2, facet 5. Null when the model is
// out of range or has no facets loaded.
const ODMFacet* model_facet(int id) {
  const int m = id / 64, k = id % 64;
  if (m < 0 || m >= outdoor_map.model_count || !outdoor_map.buffers(m).facets) return nullptr;
  return &outdoor_map.buffers(m).facets[k];
}

}  // namespace

int32_t get_outdoor_floor_z(int32_t x, int32_t y, int32_t z, int32_t height, int keep_water_surface, int* on_fluid,
                            int* model_facet_out) {
  (void)height;  // the floor does not depend on the mover's height; kept for the callers that pass it
  int32_t heights[kMaxOutdoorFloorCandidates];
  int ids[kMaxOutdoorFloorCandidates];
  int water = 0;
  // The terrain is the first candidate, so there is always at least one height to choose from.
  heights[0] = terrain_height_at(x, y, &water, keep_water_surface);
  ids[0] = 0;
  const int count = outdoor_candidates(x, y, z, POLYGON_FLOOR, POLYGON_SLOPED_FLOOR, heights, ids, 1);
  // Here a later candidate of equal height wins, so a model floor flush with the ground counts as
  // what the body stands on.
  const int best = choose_floor(heights, count, z, 5, true);
  const int32_t terrain = heights[0];
  if (model_facet_out) *model_facet_out = ids[best];
  // The position in the list tells terrain from model, not the id, because facet 0 of model 0 also
  // has id 0. On terrain the flag is the water value reported by terrain_height_at.
  int fluid = best == 0 ? water : 0;
  if (best != 0) {
    const ODMFacet* f = model_facet(ids[best]);
    fluid = f && (f->attributes & FACET_FLUID) ? 1 : 0;
  }
  if (on_fluid) *on_fluid = fluid;
  // The ground is the lower limit: with terrain at 200, a model floor at 100 and z = 120, the
  // model floor is chosen but 200 is returned.
  return std::max(heights[best], terrain);
}

int32_t get_outdoor_ceiling_z(int32_t x, int32_t y, int32_t z, int* model_facet_out) {
  int32_t heights[kMaxOutdoorFloorCandidates];
  int ids[kMaxOutdoorFloorCandidates];
  // The default entry, with id 0, which remains the answer when no model ceiling covers the point.
  heights[0] = 10000;
  ids[0] = 0;
  const int count = outdoor_candidates(x, y, z, POLYGON_CEILING, POLYGON_SLOPED_CEILING, heights, ids, 1);
  const int best = choose_floor(heights, count, z, 15, true);
  if (model_facet_out) *model_facet_out = ids[best];
  return heights[best];
}

bool terrain_water_at(int32_t x, int32_t y) {
  const int column = COutdoorMap::world_to_cell_x(x), row = COutdoorMap::world_to_cell_y(y) - 1;
  return (outdoor_map.tile_attributes_at_cell(column, row) & TILE_WATER) != 0;
}

void terrain_normal_at(int32_t x, int32_t y, int32_t normal[3]) {
  // Called for its side effect; its returned height is not used. The corners are shared state that
  // this call overwrites.
  terrain_height_at(x, y, nullptr, 1);  // fills terrain_corners for the cell
  const TerrainCorners& k = terrain_corners;
  // The north-east triangle (P0, P1, P2) when the point is nearer the north edge than the west.
  const bool first = std::llabs(int64_t{k.y[0]} - y) < std::llabs(int64_t{x} - k.x[0]);
  // The cell is split along the diagonal from corner 0 to corner 2. a is the corner off that
  // diagonal, 1 or 3, and both edges start from it.
  const int a = first ? 1 : 3, b = first ? 0 : 2, c = first ? 2 : 0;
  const double e1[3] = {double(k.x[b] - k.x[a]), double(k.y[b] - k.y[a]), double(k.height[b] - k.height[a])};
  const double e2[3] = {double(k.x[c] - k.x[a]), double(k.y[c] - k.y[a]), double(k.height[c] - k.height[a])};
  double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Corners that coincide or lie on one line have no normal; straight up is returned instead of
  // dividing by 0.
  if (length == 0.0) {
    normal[0] = normal[1] = 0;
    normal[2] = 65536;
    return;
  }
  // The normal is turned to point upwards whatever the winding of the triangle. Edges (-512, 0, 0)
  // and (0, -512, -512) give (0, -262144, 262144), which scales to (0, -46341, 46341).
  const double sign = n[2] < 0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) normal[i] = static_cast<int32_t>(std::lround(sign * n[i] / length * 65536.0));
}
