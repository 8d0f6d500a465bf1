// Collision and floor queries: `CollisionState` (the one shared sweep record `collision_state`)
// with the sweeps of a moving body of one or two spheres against facets, decorations, actors and
// the party, the portal crossing of indoor sweeps, and the floor and ceiling queries indoors and
// outdoors (`get_indoor_floor_z`, `get_floor_z_any_sector`, `get_floor_z_nearby`,
// `get_outdoor_floor_z`, `get_outdoor_ceiling_z`, `terrain_normal_at`).
//
// Owned by the world simulation. Used by the party's movement (PartyMovement.h), the doors (they
// move the geometry the sweeps read) and later the actors' and objects' movers. A mover fills the
// record (spheres, velocity, centres, sector), calls prepare, then up to 100 times runs the tests
// and, indoors, cross_portals until it returns 1; then it reacts to hit_id. The sweeps are not
// re-entrant: one sweep at a time, main thread only.
//
// Units: world units, velocities in units a second, directions 16.16 unit vectors, time in 16.16
// seconds. Facet planes are the levels' 16.16 planes (n . p + distance = 0, positive in front).
#pragma once
#include <cstdint>

// "No hit": the starting hit distance of every sweep and after a portal crossing.
constexpr int32_t kNoHitDistance = 0xFFFFFF;
// Floor queries: no floor found; a horizontal portal counted as a floor in sectors that ask.
constexpr int32_t kNoFloor = -30000;
constexpr int32_t kPortalFloor = -29000;

struct CollisionState {
  int32_t two_spheres = 0;  // 1: the upper sphere is tested too (party and actors)
  int32_t radius = 0;       // lower sphere
  int32_t radius2 = 0;      // upper sphere
  int32_t height_offset = 0;  // the upper sphere's centre above the feet
  int32_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
  int32_t centre_x = 0, centre_y = 0, centre_z = 0;
  int32_t centre2_x = 0, centre2_y = 0, centre2_z = 0;
  int32_t end_x = 0, end_y = 0, end_z = 0;
  int32_t end2_x = 0, end2_y = 0, end2_z = 0;
  int32_t direction_x = 0, direction_y = 0, direction_z = 0;  // 16.16
  int32_t speed = 1;          // length of the velocity, lowest bit always set
  int32_t move_distance = 0;  // to travel in this pass
  int32_t moved = 0;          // travelled in earlier passes of this frame
  int32_t sector = 0;
  int32_t hit_id = 0;
  int32_t hit_distance = kNoHitDistance;
  int32_t crossed_portal = -1;
  int32_t ignored_facet = -1;
  int32_t box_min_x = 0, box_max_x = 0, box_min_y = 0, box_max_y = 0, box_min_z = 0, box_max_z = 0;

  // Speed, direction, the move for `ticks` (16.16 seconds; the game timer's frame fraction when
  // 0) less what was moved, end centres and the box; resets the hit. 1 when there is nothing to
  // move.
  int prepare(int32_t ticks);
  // The box meets the given one.
  bool box_meets(int32_t min_x, int32_t max_x, int32_t min_y, int32_t max_y, int32_t min_z,
                 int32_t max_z) const {
    return box_min_x <= max_x && box_max_x >= min_x && box_min_y <= max_y && box_max_y >= min_y &&
           box_min_z <= max_z && box_max_z >= min_z;
  }
};
extern CollisionState collision_state;

// The facets of the current sector and up to 9 neighbours reached through its portals. With
// `skip_not_floor_facets`, facets marked FACET_NOT_A_FLOOR are skipped too.
void collide_facets_indoor(bool skip_not_floor_facets);
// The facets of every model whose box meets the sweep's.
void collide_facets_outdoor();
// 1 when the sweep is complete; 0 when it crossed into a new sector (run the tests again).
int cross_portals();
// The decorations of the sweep's sector (indoors) or of the terrain cell (column, row) outdoors.
void collide_decorations_indoor();
void collide_decorations_outdoor(int column, int row);
// The actor in `slot` (its radius, or `radius_override` when not 0). 1 when it lies across the path.
int collide_actor(int slot, int32_t radius_override);
// The party's cylinder (twice the party radius wide, the party height high). `always`: also when
// the contact lies behind the start (a < 1).
void collide_party(bool always);
// The used world objects whose kind blocks sweeps (a cylinder of the kind's radius and height,
// from z - radius to z + radius + height): a contact nearer than the current hit is handed to the
// object (`object_touch`, ObjectFlight.h) with `mover_id` at once; it does not become the hit.
void collide_world_objects(int32_t mover_id);
// A cylinder of radius `radius` and height `height` standing at (x, y, z): records `id` when it is
// nearer than the current hit. `min_along` is the least distance along the line that counts.
// True when the cylinder lies across the path.
bool collide_cylinder(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t height, int32_t id,
                      int32_t min_along);

// The level's decoration `index` as a record (indoors or outdoors by map_kind); null outside.
struct Decoration;
Decoration* level_decoration(int index);
int32_t level_decoration_count();

// Floors. Each gives the height and sets *facet (may be null) to the facet of the answer (-1
// none; outdoors model x 64 + facet for a model floor, else 0).
int32_t get_indoor_floor_z(int32_t x, int32_t y, int32_t z, int sector, int* facet);
// In *sector (looked up again at the point when its floor is missing or more than 50 above z; the
// new sector is written back, 0 for none).
int32_t get_floor_z_any_sector(int32_t x, int32_t y, int32_t z, int* sector, int* facet);
// The floor near the point: 2 units to each side at z + 40, then at the point at z + 140.
int32_t get_floor_z_nearby(int32_t x, int32_t y, int32_t z, int* sector, int* facet);
// Outdoors: the terrain or a model's floor for a mover of `height`; `keep_water_surface` (water
// walking) keeps the water's surface. *on_fluid gets 1 on a fluid model floor.
int32_t get_outdoor_floor_z(int32_t x, int32_t y, int32_t z, int32_t height, int keep_water_surface,
                            int* on_fluid, int* model_facet);
// The lowest model ceiling above the point (10000 when none).
int32_t get_outdoor_ceiling_z(int32_t x, int32_t y, int32_t z, int* model_facet);
// The terrain cell under the point (the one whose height terrain_height_at reads) is water.
bool terrain_water_at(int32_t x, int32_t y);
// The terrain's unit normal (16.16) under the point.
void terrain_normal_at(int32_t x, int32_t y, int32_t normal[3]);
