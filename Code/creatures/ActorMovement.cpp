#include "creatures/ActorMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Collision.h"
#include "creatures/Damage.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "party/Events.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Terrain.h"

namespace {

constexpr int kMaxPasses = 100;
constexpr int32_t kFriction = 58500;      // the velocity's share kept after each pass, / 65536
constexpr int32_t kIdleFriction = 55000;  // the share a non-walking actor keeps each frame
constexpr int32_t kMaxWalkSpeed = 1000;
constexpr int32_t kLedgeDrop = 100;       // a walker turns away from a deeper drop
constexpr int32_t kLedgeTurn = 100;
constexpr int32_t kFloorSlopeZ = 45000;   // floors whose normal z is below this are slopes
constexpr int32_t kCrowdRadius = 40;      // other actors are met as cylinders of this radius
constexpr int32_t kOutdoorWalkerRadius = 40;
constexpr int kWaterWalkingKind = 5;      // monster kind group that walks on water

int rnd() { return plat::crt_rand(); }

int16_t to16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

int32_t gravity() { return map_is_out15 ? 1 : 5; }

bool hostile_to_party(const Actor& a) { return actor_relation(&a, nullptr) != 0; }

int64_t horizontal_square(int32_t vx, int32_t vy) { return int64_t{vx} * vx + int64_t{vy} * vy; }

// The velocity during one actor's move (wider than the record's 16-bit fields while it works).
struct Velocity {
  int32_t x = 0, y = 0, z = 0;
};

// Step 2: the walking state becomes a velocity; other animations coast to a stop.
void set_walk_velocity(const Actor& a, bool flying, bool outdoors, Velocity& v) {
  if (a.animation == ANIM_WALK) {
    const int32_t speed = actor_walk_speed(a, outdoors);
    v.x = fixed_mul(trig_tables.cos(a.yaw), speed);
    v.y = fixed_mul(trig_tables.sin(a.yaw), speed);
    if (flying) v.z = fixed_mul(trig_tables.sin(a.pitch), speed);
    return;
  }
  v.x = fixed_mul(v.x, kIdleFriction);
  v.y = fixed_mul(v.y, kIdleFriction);
  if (flying) v.z = fixed_mul(v.z, kIdleFriction);
}

// The velocity turns tangential around a decoration's centre, its speed kept.
void slide_round(const Actor& a, int32_t cx, int32_t cy, Velocity& v) {
  const int32_t speed = static_cast<int32_t>(std::sqrt(double(horizontal_square(v.x, v.y))));
  const int32_t away = trig_tables.atan2(a.x - cx, a.y - cy);
  const int32_t along = trig_tables.atan2(v.x, v.y);
  const int32_t side = ((along - away) & 2047) < 1024 ? 512 : -512;
  v.x = fixed_mul(trig_tables.cos(away + side), speed);
  v.y = fixed_mul(trig_tables.sin(away + side), speed);
}

// A facet met by the sweep: land on a flat floor, else slide along it (walls also push out).
// `d_lower` is the lower sphere's distance from the plane.
void react_to_facet(Actor& a, int32_t nx, int32_t ny, int32_t nz, uint8_t kind, int32_t floor_height,
                    int32_t d_lower, Velocity& v) {
  const CollisionState& c = collision_state;
  if (kind == POLYGON_FLOOR) {
    v.z = 0;
    a.z = to16(int64_t{floor_height} + 1);
    if (horizontal_square(v.x, v.y) < 400) v.x = v.y = 0;
    return;
  }
  const int32_t into = static_cast<int32_t>(std::llabs((int64_t{v.x} * nx + int64_t{v.y} * ny + int64_t{v.z} * nz) >> 16));
  const int32_t push = std::max(into, c.speed >> 3);
  v.x += fixed_mul(push, nx);
  v.y += fixed_mul(push, ny);
  v.z += fixed_mul(push, nz);
  if (kind == POLYGON_WALL) {
    if (d_lower < c.radius) {
      a.x = to16(a.x + int64_t{fixed_mul(c.radius - d_lower, nx)});
      a.y = to16(a.y + int64_t{fixed_mul(c.radius - d_lower, ny)});
      a.z = to16(a.z + int64_t{fixed_mul(c.radius - d_lower, nz)});
    }
    a.yaw = static_cast<uint16_t>(trig_tables.atan2(v.x, v.y) & 2047);
  }
}

void store_velocity(Actor& a, const Velocity& v);

// Runs an action on the mover: the action sees the velocity so far, and one that stops the actor
// stops the rest of this frame's move too.
template <typename Action>
void act(int slot, Velocity& v, Action action) {
  Actor& a = actors[slot];
  store_velocity(a, v);
  action();
  v = {a.velocity_x, a.velocity_y, a.velocity_z};
}

// Another actor met by the sweep.
void react_to_actor(int slot, int other, bool crowded) {
  if (other < 0 || other >= actor_count) return;
  if (turn_based_in_phase(2) || turn_based_in_phase(3)) return;
  const Actor& a = actors[slot];
  const int32_t id = actor_object_id(other);
  if (crowded) {
    actor_idle(slot, id, 0, nullptr);
  } else if (hostile_to_party(a) || hostile_to_party(actors[other])) {
    actor_flee(slot, id, 0, nullptr);
  } else {
    actor_face_party(slot, id, nullptr);
  }
}

// The party met by the sweep.
void react_to_party(int slot, Velocity& v) {
  Actor& a = actors[slot];
  if (!hostile_to_party(a)) {
    act(slot, v, [&] { actor_face_party(slot, PARTY_OBJECT_ID, nullptr); });
    return;
  }
  v.x = v.y = 0;
  if (party.effects[PARTY_BUFF_INVISIBILITY].is_active()) {
    party.effects[PARTY_BUFF_INVISIBILITY].reset();
    redraw_all = true;
  }
}

// The other actors of this frame's active list that are not already overlapping the mover:
// tested as cylinders of radius 40. More than one across the path means crowded.
bool collide_other_actors(int slot) {
  const Actor& a = actors[slot];
  int met = 0;
  for (int k = 0; k < active_actor_count; ++k) {
    const int other = active_actors[k];
    if (other == slot || other < 0 || other >= actor_count) continue;
    const Actor& b = actors[other];
    if (approx_distance(std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)) < a.radius + b.radius) continue;
    met += collide_actor(other, kCrowdRadius);
  }
  return met > 1;
}

void set_sweep(const Actor& a, int32_t radius, const Velocity& v) {
  CollisionState& c = collision_state;
  c.centre_x = c.centre2_x = a.x;
  c.centre_y = c.centre2_y = a.y;
  c.centre_z = a.z + radius;
  c.centre2_z = std::max(a.z + a.height - radius, c.centre_z);
  c.velocity_x = v.x, c.velocity_y = v.y, c.velocity_z = v.z;
}

int32_t indoor_facet_event(int facet) {
  const BLVFacet& f = indoor_level.facets[facet];
  if (f.extra < 0 || f.extra >= indoor_level.facet_extra_count) return 0;
  return indoor_level.facet_extras[f.extra].event_id;
}

// Step 5: the floor at the point the sweep reached refuses the move (`floor` is the one the actor
// stands on). True when the actor stays.
bool refuses_floor(int slot, bool grounded, bool flying, bool crowded, uint32_t floor_attributes, int32_t floor,
                   int32_t new_floor) {
  Actor& a = actors[slot];
  if (!grounded || flying) return false;
  if (floor_attributes & FACET_NO_WALKING_MONSTERS) {
    // While the turns run or the party moves in turn-based combat the actor just stops.
    const bool turns = turn_based_in_phase(2) || turn_based_in_phase(3);
    if (!turns && (crowded || !hostile_to_party(a))) actor_idle(slot, PARTY_OBJECT_ID, 0, nullptr);
    return true;
  }
  if (a.animation == ANIM_WALK && (new_floor == kNoFloor || new_floor < floor - kLedgeDrop)) {
    a.yaw = static_cast<uint16_t>((a.yaw + ((a.x & 1) ? kLedgeTurn : -kLedgeTurn)) & 2047);
    return true;
  }
  return false;
}

bool can_move(const Actor& a) {
  if (a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_SUMMONED || a.ai_state == ACTOR_DISABLED) return false;
  return a.move_speed != 0;
}

void store_velocity(Actor& a, const Velocity& v) {
  a.velocity_x = to16(v.x);
  a.velocity_y = to16(v.y);
  a.velocity_z = to16(v.z);
}

// A facet the sweep stopped at: the actor slides or turns by the facet's plane, and a facet that
// reacts to actors runs its event.
void touch_facet(Actor& a, int32_t nx, int32_t ny, int32_t nz, int32_t distance, uint8_t kind, int32_t floor_height,
                 uint32_t attributes, int32_t event, Velocity& v) {
  const int32_t d = static_cast<int32_t>(
      (int64_t{nx} * a.x + int64_t{ny} * a.y + int64_t{nz} * (a.z + collision_state.radius) + distance) >> 16);
  react_to_facet(a, nx, ny, nz, kind, floor_height, d, v);
  if (attributes & FACET_ACTOR_TOUCH_EVENT) run_event(event, 0, 1);
}

// What the actor does about whatever stopped its sweep short, then the friction of the pass.
// `on_facet` takes the hit facet's index (the level's own numbering).
template <typename OnFacet>
void react_to_contact(int slot, bool crowded, Velocity& v, OnFacet on_facet) {
  const int kind = object_id_kind(collision_state.hit_id), index = object_id_index(collision_state.hit_id);
  if (kind == OBJECT_ID_ACTOR) {
    act(slot, v, [&] { react_to_actor(slot, index, crowded); });
  } else if (kind == OBJECT_ID_PARTY) {
    react_to_party(slot, v);
  } else if (kind == OBJECT_ID_DECORATION) {
    if (const Decoration* d = level_decoration(index)) slide_round(actors[slot], d->x, d->y, v);
  } else if (kind == OBJECT_ID_FACET) {
    on_facet(index);
  }
  v.x = fixed_mul(v.x, kFriction), v.y = fixed_mul(v.y, kFriction), v.z = fixed_mul(v.z, kFriction);
}

void move_actor_indoor(int slot) {
  Actor& a = actors[slot];
  // 1. The sector and the floor.
  int sector = a.sector;
  if (sector <= 0 || sector >= indoor_level.sector_count) sector = indoor_level.find_sector(a.x, a.y, a.z);
  int floor_facet = -1;
  int32_t floor = get_floor_z_any_sector(a.x, a.y, a.z, &sector, &floor_facet);
  if (floor == kNoFloor) {
    sector = indoor_level.find_sector(a.x, a.y, a.z);
    floor = get_indoor_floor_z(a.x, a.y, a.z, sector, &floor_facet);
  }
  if (floor == kNoFloor || sector <= 0) return;
  a.sector = static_cast<int16_t>(sector);
  const bool flying = a.monster.flies && a.can_act();
  const bool in_air = floor + 1 < a.z;
  // 2. The velocity.
  Velocity v{a.velocity_x, a.velocity_y, a.velocity_z};
  set_walk_velocity(a, flying, false, v);
  // 3. The floor and gravity.
  const int32_t ticks = game_timer.frame_delta;
  if (a.z < floor) a.z = to16(int64_t{floor} + 1);
  if (!in_air && floor_facet >= 0) {
    const BLVFacet& f = indoor_level.facets[floor_facet];
    if (f.kind == POLYGON_FLOOR && v.z < 0) v.z = 0;
    if (f.normal_z_fixed < kFloorSlopeZ) v.z -= gravity() * ticks;
  }
  if (in_air && !flying) v.z -= 8 * gravity() * ticks;
  // 4-6. The sweep.
  if (int64_t{v.x} * v.x + int64_t{v.y} * v.y + int64_t{v.z} * v.z <= 399) {
    store_velocity(a, v);
    return;
  }
  CollisionState& c = collision_state;
  c.two_spheres = 1;
  c.radius = c.radius2 = a.radius;
  c.height_offset = std::max(a.height - a.radius, int(a.radius));
  c.moved = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    set_sweep(a, a.radius, v);
    c.sector = a.sector;
    if (c.prepare(0)) break;
    for (int k = 0; k < kMaxPasses; ++k) {
      collide_facets_indoor(false);
      collide_decorations_indoor();
      if (cross_portals()) break;
    }
    collide_party(false);
    collide_world_objects(actor_object_id(slot));
    const bool crowded = collide_other_actors(slot);
    const bool whole = c.hit_distance >= c.move_distance;
    const int32_t step = whole ? c.move_distance : c.hit_distance;
    const int32_t to_x = a.x + fixed_mul(c.direction_x, step), to_y = a.y + fixed_mul(c.direction_y, step);
    const int32_t to_z = a.z + fixed_mul(c.direction_z, step);
    int new_sector = c.sector, new_facet = -1;
    const int32_t new_floor = get_floor_z_any_sector(to_x, to_y, to_z, &new_sector, &new_facet);
    const uint32_t attributes = new_facet >= 0 ? indoor_level.facets[new_facet].attributes : 0;
    if (refuses_floor(slot, !in_air, flying, crowded, attributes, floor, new_floor)) {
      v.x = v.y = 0;
      break;
    }
    a.x = to16(to_x), a.y = to16(to_y), a.z = to16(to_z);
    a.sector = static_cast<int16_t>(c.sector);
    if (whole) break;
    c.moved += c.hit_distance;
    react_to_contact(slot, crowded, v, [&](int index) {
      if (index >= indoor_level.facet_count) return;
      const BLVFacet& f = indoor_level.facets[index];
      const int32_t height =
          f.kind == POLYGON_FLOOR ? indoor_level.vertices[indoor_level.facet_lists(index).vertex_ids[0]].z : 0;
      touch_facet(a, f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed, f.distance_fixed, f.kind, height,
                  f.attributes, indoor_facet_event(index), v);
    });
  }
  store_velocity(a, v);
}

bool water_cell(int32_t x, int32_t y) { return terrain_water_at(x, y); }

const ODMFacet* model_floor(int model_facet) {
  if (model_facet == 0) return nullptr;
  const int m = model_facet / 64, k = model_facet % 64;
  if (m < 0 || m >= outdoor_map.model_count || !outdoor_map.buffers(m).facets) return nullptr;
  return &outdoor_map.buffers(m).facets[k];
}

bool resting_state(const Actor& a) {
  return a.ai_state == ACTOR_DYING || a.ai_state == ACTOR_DEAD || a.ai_state == ACTOR_REMOVED ||
         a.ai_state == ACTOR_DISABLED;
}

// The world-shaking spell jolts every actor that can act.
void jolt(Actor& a, Velocity& v) {
  v.x += rnd() % 100 - 50;
  v.y += rnd() % 100 - 50;
  v.z += rnd() % 100 - 20;
  a.yaw = static_cast<uint16_t>((a.yaw + rnd() % 32 - 16) & 2047);
  a.ai_state = ACTOR_FLINCHING;
}

void move_actor_outdoor(int slot) {
  Actor& a = actors[slot];
  const bool water_walker = monster_is_of_kind(a.monster.id, kWaterWalkingKind);
  int on_fluid = 0, model_facet = 0;
  const int32_t floor = get_outdoor_floor_z(a.x, a.y, a.z, a.height, water_walker ? 1 : 0, &on_fluid, &model_facet);
  const bool in_air = floor + 1 < a.z;
  if (a.ai_state == ACTOR_DEAD && on_fluid && !in_air) {
    a.mark_removed();
    return;
  }
  const bool flying = a.monster.flies && a.can_act();
  Velocity v{a.velocity_x, a.velocity_y, a.velocity_z};
  set_walk_velocity(a, flying, true, v);
  const int32_t ticks = game_timer.frame_delta;
  if (a.z < floor) {
    a.z = to16(int64_t{floor} + 1);
    v.z = flying ? 20 : 0;
  }
  bool sliding = false;
  if (!in_air) {
    if (const ODMFacet* f = model_floor(model_facet)) {
      if (f->kind == POLYGON_FLOOR && v.z < 0) v.z = 0;
      if (f->normal_z < kFloorSlopeZ) v.z -= gravity() * ticks;
    } else if (terrain_is_steep(a.x, a.y)) {
      sliding = true;
      v.z -= 8 * gravity() * ticks;
      int32_t n[3];
      terrain_normal_at(a.x, a.y, n);
      const int32_t dot = static_cast<int32_t>((int64_t{v.x} * n[0] + int64_t{v.y} * n[1] + int64_t{v.z} * n[2]) >> 16);
      if (dot < 0) {
        v.x -= fixed_mul(dot, n[0]);
        v.y -= fixed_mul(dot, n[1]);
        v.z -= fixed_mul(dot, n[2]);
      }
    } else if (v.z < 0) {
      v.z = 0;
    }
  } else if (!flying) {
    v.z -= 8 * gravity() * ticks;
  }
  if (party.armageddon_ticks > 0 && a.can_act()) jolt(a, v);
  if (!sliding && horizontal_square(v.x, v.y) < 400) v.x = v.y = 0;
  // Walkers do not step into water cells (each axis on its own), unless they walk on water or
  // stand on a building.
  if (!flying && !water_walker && model_facet == 0 && !water_cell(a.x, a.y)) {
    const double seconds = game_timer.frame_delta_fixed / 65536.0;
    if (v.x && water_cell(a.x + static_cast<int32_t>(v.x * seconds), a.y)) v.x = 0;
    if (v.y && water_cell(a.x, a.y + static_cast<int32_t>(v.y * seconds))) v.y = 0;
  }
  if (int64_t{v.x} * v.x + int64_t{v.y} * v.y + int64_t{v.z} * v.z > 399) {
    const int32_t radius = flying ? a.radius : kOutdoorWalkerRadius;
    CollisionState& c = collision_state;
    c.two_spheres = 1;
    c.radius = c.radius2 = radius;
    c.height_offset = std::max(a.height - radius, radius);
    c.moved = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      set_sweep(a, radius, v);
      if (c.prepare(0)) break;
      collide_facets_outdoor();
      collide_decorations_outdoor(COutdoorMap::world_to_cell_x(a.x), COutdoorMap::world_to_cell_y(a.y) - 1);
      collide_party(false);
      collide_world_objects(actor_object_id(slot));
      const bool crowded = collide_other_actors(slot);
      const bool whole = c.hit_distance >= c.move_distance;
      const int32_t step = whole ? c.move_distance : c.hit_distance;
      const int32_t to_x = a.x + fixed_mul(c.direction_x, step), to_y = a.y + fixed_mul(c.direction_y, step);
      const int32_t to_z = a.z + fixed_mul(c.direction_z, step);
      int new_fluid = 0, new_facet = 0;
      const int32_t new_floor = get_outdoor_floor_z(to_x, to_y, to_z, a.height, water_walker ? 1 : 0, &new_fluid, &new_facet);
      const ODMFacet* nf = model_floor(new_facet);
      if (refuses_floor(slot, !in_air, flying, crowded, nf ? nf->attributes : 0, floor, new_floor)) {
        v.x = v.y = 0;
        break;
      }
      a.x = to16(to_x), a.y = to16(to_y), a.z = to16(std::max(to_z, new_floor));
      if (whole) break;
      c.moved += c.hit_distance;
      react_to_contact(slot, crowded, v, [&](int index) {
        const ODMFacet* f = model_floor(index);
        if (!f) return;
        const int32_t height = f->kind == POLYGON_FLOOR ? outdoor_map.buffers(index / 64).vertices[f->vertex_ids[0]].z : 0;
        touch_facet(a, f->normal_x, f->normal_y, f->normal_z, f->distance, f->kind, height, f->attributes,
                    f->event_id, v);
      });
    }
  }
  store_velocity(a, v);
  // The fallen sink in water and lava.
  if (resting_state(a) && a.ai_state != ACTOR_REMOVED) {
    int fluid = 0, facet = 0;
    const int32_t under = get_outdoor_floor_z(a.x, a.y, a.z, a.height, 0, &fluid, &facet);
    if (fluid && a.z - under <= 60 && horizontal_square(v.x, v.y) < 400) {
      create_water_splash(a.x, a.y, under + (facet != 0 ? 30 : 60));
      a.mark_removed();
    }
  }
}

}  // namespace

int32_t actor_walk_speed(const Actor& a, bool outdoors) {
  int32_t speed = a.move_speed;
  if (a.buff_active(ACTOR_BUFF_SLOWED)) {
    const int power = a.effects[ACTOR_BUFF_SLOWED].power;
    speed = outdoors || power == 0 ? speed / 2 : speed / power;
  }
  if (a.ai_state == ACTOR_PURSUING || a.ai_state == ACTOR_FLEEING) speed *= 2;
  // The actors' moves of turn-based combat run faster, by the party's recovery factor.
  if (turn_based_in_phase(1)) speed = static_cast<int32_t>(speed * ini_settings.party_recovery_factor_53);
  return std::min(speed, kMaxWalkSpeed);
}

void move_actors_indoor() {
  if (!indoor_level.loaded || !indoor_level.sectors) return;
  for (int i = 0; i < actor_count; ++i)
    if (can_move(actors[i])) move_actor_indoor(i);
}

void move_actors_outdoor() {
  for (int i = 0; i < actor_count; ++i)
    if (can_move(actors[i])) move_actor_outdoor(i);
}

void actor_bumped_by_party(int slot) {
  if (slot < 0 || slot >= actor_count) return;
  Actor& a = actors[slot];
  if (!a.can_act()) return;
  if (!hostile_to_party(a)) {
    actor_face_party(slot, PARTY_OBJECT_ID, nullptr);
  } else {
    a.velocity_x = a.velocity_y = 0;
  }
}
