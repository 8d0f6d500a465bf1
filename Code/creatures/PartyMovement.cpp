/*
 * Moves the world one step per frame, with the party's own movement at its centre. update_world
 * picks the indoor or outdoor mover by map kind. Each mover finds the floor, settles the previous
 * fall, turns the queued commands into a velocity, adds gravity, and sweeps the party through
 * facets, decorations, actors and objects. Horizontal velocity is rebuilt every frame, while
 * vertical speed, fall start and flags persist in the global party; the sweep shares the global
 * collision_state. reset_party_movement has to follow any placing of the party, because it copies
 * the current position as the fallback.
 */
#include "creatures/PartyMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/ActorMovement.h"
#include "creatures/Collision.h"
#include "creatures/Damage.h"
#include "creatures/Doors.h"
#include "creatures/ObjectFlight.h"
#include "creatures/TriggerDecorations.h"
#include "creatures/TurnBased.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "party/Events.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/TileTable.h"

PartyMoveQueue party_move_queue;
uint32_t party_movement_flags = 0;
// When non-zero, every turn command turns by exactly this much, whatever the frame time; fast
// turns are then no faster than plain ones.
int32_t party_turn_step = 0;
// Null means that no neighbouring map can be found, so the map edge just stops the party.
const char* party_map_name = nullptr;
bool travel_dialog_requested = false;

// A command that arrives when the queue is full is dropped.
void PartyMoveQueue::push(int32_t command) {
  if (count < kCapacity) commands[count++] = command;
}

// Takes the oldest command and shifts the rest down. An empty queue gives 0, which ends the loop
// in run_commands, so 0 cannot serve as a command.
int32_t PartyMoveQueue::pop() {
  if (count <= 0) return 0;
  const int32_t first = commands[0];
  for (int i = 1; i < count; ++i) commands[i - 1] = commands[i];
  --count;
  return first;
}

namespace {

constexpr int kMaxPasses = 100;
constexpr int32_t kFriction = 58500;  // the velocity's share kept after each pass, / 65536
constexpr int32_t kMapEdge = 22528;
constexpr int32_t kFootstepSource = 804;
constexpr int kItemFeatherFall = 536;  // worn: falls never hurt
constexpr int kItemNoFallDamage = 529;
constexpr int kSpecialNoFallDamage = 72;

// Carried between frames as the start of the floor search and updated by the sweep when it crosses
// portals; 0 means that no sector is known.
int party_sector = 0;
int32_t last_valid_x = 0, last_valid_y = 0, last_valid_z = 0;
constexpr int32_t kFootstepPeriod = 64;
int32_t footstep_ticks = 0;
int32_t footstep_distance = 0;  // covered on the ground since the last footstep check
// The sound last started, or 0 once stopped, so that standing still stops the source only once.
int32_t footstep_sound = 0;

int64_t now() { return party.game_time; }

// The time of each sweep pass (16.16 seconds): the frame's, or a fixed 0.203 s while the party
// moves in turn-based combat (0 means the frame's).
constexpr int32_t kTurnBasedPassTime = 13312;
int32_t party_pass_time() { return turn_based_in_phase(3) ? kTurnBasedPassTime : 0; }

// The expiry must lie strictly after the current time; a buff expiring right now has already
// ended.
bool buff_active(int buff) { return party.effects[buff].expiry > now(); }

bool member_wears(const Player& p, int item_id) { return p.has_item_id_equipped(item_id, 16); }

// One wearer of the item protects the whole party, unlike member_protected, which covers only the
// member who wears the protection.
bool fall_protected() {
  if (buff_active(PARTY_BUFF_FEATHER_FALL)) return true;
  for (const Player& p : party.players)
    if (member_wears(p, kItemFeatherFall)) return true;
  return false;
}

bool member_protected(const Player& p) {
  return p.has_equipped_special(kSpecialNoFallDamage) || member_wears(p, kItemNoFallDamage);
}

// The flag forgives one landing and is used up by it. Otherwise each unprotected member takes
// damage and is put into recovery: an endurance bonus of 5 with a factor of 1 gives 15 * 2.1333 =
// 31.9995, cut to 31.
void land_from_fall(int32_t fall_height) {
  if (party.flags & PARTY_FLAG_NO_FALL_DAMAGE) {
    party.flags &= ~PARTY_FLAG_NO_FALL_DAMAGE;
    return;
  }
  for (Player& p : party.players) {
    if (member_protected(p)) continue;
    p.receive_damage(party_fall_damage(p.get_max_health(), fall_height), 4);
    const int endurance_bonus = Player::stat_bonus(p.get_actual_endurance());
    p.set_recovery(static_cast<int32_t>((20 - endurance_bonus) * ini_settings.party_recovery_factor * 2.1333));
  }
}

// Steps 2 and 3 of the movement: the fall and its landing. The fall start height follows the party
// up, and resets within 32 of the floor unless the party is still dropping (a frame may end a few
// units above the floor on the way down).
void track_fall(int32_t floor) {
  // Protection drops the start to the floor, and the check below raises it again to the party's
  // height. If protection ends in mid-air, the fall therefore counts from the height at that
  // moment.
  if (fall_protected()) {
    party.fall_start_z = floor;
  } else if (party.fall_start_z - floor > 512 && party.z <= floor + 1) {
    // Only drops of more than 512 hurt. With a start of 1000, a floor of 400 and the party at 401,
    // the drop is 600. Moving the start to the party's height afterwards keeps the same fall from
    // counting again next frame.
    land_from_fall(party.fall_start_z - floor);
    party.fall_start_z = party.z;
  }
  if (party.z > party.fall_start_z) party.fall_start_z = party.z;
  if (party.z - floor <= 32 && party.speed_z >= 0) party.fall_start_z = party.z;
}

// Only the sign of `step` matters: positive turns left. The mask wraps the yaw in both directions,
// so a negative sum is fine.
void turn(int32_t step, int32_t smooth) {
  party.yaw = (party.yaw + (party_turn_step ? (step > 0 ? party_turn_step : -party_turn_step) : smooth * (step > 0 ? 1 : -1))) &
              TrigTables::angle_mask;
}

// The horizontal velocity in units per second and the state for one frame. Vertical speed is not
// here because it must survive from frame to frame in party.speed_z.
struct Motion {
  int32_t vx = 0, vy = 0;
  bool in_air = false;
  bool flying = false;
};

// Contributions add up without a limit: walking forward at speed S while strafing at S / 2 moves
// the party at about 1.12 S.
void add_along(Motion& m, int32_t angle, int32_t amount) {
  m.vx += fixed_mul(trig_tables.cos(angle), amount);
  m.vy += fixed_mul(trig_tables.sin(angle), amount);
}

// Step 4: the queued commands. `outdoors` allows flight; `jump_allowed` refuses jumps over water.
void run_commands(Motion& m, int32_t floor, bool outdoors, bool jump_allowed, int32_t ceiling) {
  const int32_t speed = party.walk_speed;
  const double seconds = game_timer.frame_delta_fixed / 65536.0;
  // A full turn is 2048 units, so turn_rate is in degrees per second. At 90 degrees and a frame of
  // 0.05 s this gives 512 * 0.05 = 25.6, cut to 25.
  const int32_t rate = static_cast<int32_t>(1024.0 * party.turn_rate / 180.0 * seconds);
  // Order in the queue matters: a turn changes the yaw at once, so walking commands after it use
  // the new direction and those before it the old one.
  for (int32_t command = party_move_queue.pop(); command != 0; command = party_move_queue.pop()) {
    switch (command) {
      case PARTY_TURN_LEFT: turn(1, rate); break;
      case PARTY_TURN_RIGHT: turn(-1, rate); break;
      case PARTY_FAST_TURN_LEFT: turn(1, 2 * rate); break;
      case PARTY_FAST_TURN_RIGHT: turn(-1, 2 * rate); break;
      // 512 is a quarter turn, so strafing runs square to the view.
      case PARTY_STRAFE_LEFT: add_along(m, party.yaw + 512, speed / 2); break;
      case PARTY_STRAFE_RIGHT: add_along(m, party.yaw - 512, speed / 2); break;
      case PARTY_WALK_FORWARD: add_along(m, party.yaw, speed); break;
      case PARTY_WALK_BACK: add_along(m, party.yaw, -speed); break;
      // Running doubles the walking speed, or quadruples it in flight; running backwards is no
      // faster than walking backwards.
      case PARTY_RUN_FORWARD: add_along(m, party.yaw, m.flying ? 4 * speed : 2 * speed); break;
      case PARTY_RUN_BACK: add_along(m, party.yaw, -speed); break;
      case PARTY_LOOK_UP:
      case PARTY_LOOK_DOWN: {
        party.pitch = std::clamp(party.pitch + (command == PARTY_LOOK_UP ? 25 : -25), -128, 128);
        // active_player and player_slots count from 1, while party.players counts from 0. The test
        // keeps values outside 1-4 from being used as an index.
        if (active_player >= 1 && active_player <= 4)
          player_slots[active_player]->play_reaction(command == PARTY_LOOK_UP ? 63 : 64);
        break;
      }
      case PARTY_CENTRE_VIEW: party.pitch = 0; break;
      case PARTY_JUMP:
        if (!jump_allowed || party.jump_strength == 0 || m.flying) break;
        // Up to 6 units above the floor still count as standing unless the party is rising, so
        // small drops underfoot do not refuse the jump.
        if (!m.in_air || (party.z - floor <= 6 && party.speed_z <= 0)) {
          // A jump strength of 5 gives 5 * 64 * 1.5 = 480 units per second upwards.
          party.speed_z += static_cast<int32_t>(party.jump_strength * 64 * 1.5);
          // Needed in this same frame: on level ground apply_gravity would otherwise set speed_z
          // to 0 and cancel the jump.
          m.in_air = true;
        }
        break;
      case PARTY_FLY_UP:
      case PARTY_FLY_DOWN:
        if (!outdoors || !buff_active(PARTY_BUFF_FLY)) break;
        {
          const TimedEffect& fly = party.effects[PARTY_BUFF_FLY];
          const bool from_item = (fly.flags & 0x1) != 0;
          // A flight cast by a member obeys the height commands only while that member has spell
          // points; one with the flag bit set needs none. The break leaves a flight already under
          // way as it is.
          if (!from_item && fly.caster >= 1 && fly.caster <= 4 && party.players[fly.caster - 1].spell_points <= 0) break;
        }
        party.flying = 1;
        m.flying = true;
        // Drops the walking queued before this command; walking queued after it still counts.
        m.vx = m.vy = 0;
        party.speed_z = 0;
        // The height changes directly, outside the sweep, by 30 per command. That is why the
        // ceiling is tested here by hand; the floor wins if the gap is too low for the party.
        party.z = command == PARTY_FLY_UP ? std::min(party.z + 30, 4000) : std::max(party.z - 30, floor);
        if (command == PARTY_FLY_UP && party.z + party.height > ceiling) party.z = std::max(ceiling - party.height, floor);
        break;
      case PARTY_LAND:
        if (party.flying) {
          party.flying = 0;
          m.flying = false;
          party.flags |= PARTY_FLAG_LANDED;
        }
        break;
      default: break;
    }
  }
}

// Step 5: gravity.
void apply_gravity(const Motion& m, bool sloped_floor) {
  // Gravity on this one map is a fifth of the usual.
  const int32_t g = map_is_out15 ? 1 : 5;
  const int32_t ticks = game_timer.frame_delta;
  if (m.flying) {
    party.speed_z = 0;
  } else if (m.in_air) {
    // With g = 5, a frame of 10 ticks takes 100 off the speed in the air, but only 50 on a steep
    // floor, where the pull makes the party slide.
    party.speed_z -= 2 * g * ticks;
  } else if (sloped_floor) {
    // On level ground the speed is cleared below, except while the fall damage flag is set: an
    // upward speed given before this call then survives to lift the party off.
    party.speed_z -= g * ticks;
  } else if (!(party.flags & PARTY_FLAG_NO_FALL_DAMAGE)) {
    party.speed_z = 0;
  }
  // Falling from rest at 10 per tick, the party passes this speed after 51 ticks.
  if (party.speed_z < -500 && !m.flying) {
    for (Player& p : party.players)
      if (!member_protected(p) && !fall_protected()) p.set_expression(46);
  }
}

// Gives 0 for a facet without an extra record.
int32_t facet_event(int id) {
  const BLVFacet& f = indoor_level.facets[id];
  if (f.extra < 0 || f.extra >= indoor_level.facet_extra_count) return 0;
  return indoor_level.facet_extras[f.extra].event_id;
}

// A facet of the current kind hit by the sweep: the velocity and position react. Returns the
// touched facet's plane normal's z (for the caller's floor handling).
void react_to_plane(int32_t nx, int32_t ny, int32_t nz, int32_t d_lower, uint8_t kind, int32_t floor_height,
                    int32_t& vx, int32_t& vy, int32_t& vz) {
  const CollisionState& c = collision_state;
  if (kind == POLYGON_FLOOR) {
    if (vz < 0) vz = 0;
    // One unit above the floor is the resting height; the movers count the party as in the air
    // only above floor + 1.
    party.z = floor_height + 1;
    // A horizontal speed below 20 (20 * 20 = 400) is stopped, so the party does not creep. The
    // 64-bit products cannot overflow.
    if (int64_t{vx} * vx + int64_t{vy} * vy < 400) vx = vy = 0;
    return;
  }
  const int32_t into = static_cast<int32_t>(std::llabs((int64_t{vx} * nx + int64_t{vy} * ny + int64_t{vz} * nz) >> 16));
  // Cancels the speed into the plane, with at least an eighth of the total speed as push. Along a
  // wall facing +x, a velocity of (-50, 800) has 50 going in and a speed of about 801, so the push
  // is 100 and vx becomes +50: the party comes off the wall instead of sticking to it.
  const int32_t push = std::max(into, c.speed >> 3);
  vx += fixed_mul(push, nx);
  vy += fixed_mul(push, ny);
  vz += fixed_mul(push, nz);
  if (kind == POLYGON_SLOPED_FLOOR) {
    if (int64_t{vx} * vx + int64_t{vy} * vy < 400) vx = vy = 0;
    return;
  }
  // The lower sphere overlaps the plane: with a radius of 40 and a distance of 30, the party moves
  // out 10 units along the normal.
  if (d_lower < c.radius) {
    party.x += fixed_mul(c.radius - d_lower, nx);
    party.y += fixed_mul(c.radius - d_lower, ny);
    party.z += fixed_mul(c.radius - d_lower, nz);
  }
}

// A decoration hit: the velocity turns tangential around it (same speed).
void slide_round(int32_t cx, int32_t cy, int32_t& vx, int32_t& vy) {
  const int32_t speed = static_cast<int32_t>(std::sqrt(double(vx) * vx + double(vy) * vy));
  const int32_t away = trig_tables.atan2(party.x - cx, party.y - cy);
  const int32_t along = trig_tables.atan2(vx, vy);
  // Keeps the side the party is already heading for. With `away` 0 and a heading of 600 the new
  // heading is 512; with 1500 it is -512. A head-on hit (1024) also takes -512.
  const int32_t side = ((along - away) & 2047) < 1024 ? 512 : -512;
  vx = fixed_mul(trig_tables.cos(away + side), speed);
  vy = fixed_mul(trig_tables.sin(away + side), speed);
}

// Step 8: footsteps, every 64 ticks. The distance is what the party covered on the ground over
// those ticks: a frame of a tick or two moves a running party less than 17 units, so a frame's
// own step would stop the footsteps at any usual frame rate.
void footsteps(int32_t moved, int sound) {
  if (!user_options.walk_sound) return;
  footstep_ticks += game_timer.frame_delta;
  footstep_distance += moved;
  if (footstep_ticks < kFootstepPeriod) return;
  const int32_t distance = footstep_distance;
  footstep_ticks = 0;
  footstep_distance = 0;
  if (distance < 17) {
    if (footstep_sound) sound_system.stop_source(kFootstepSource);
    footstep_sound = 0;
    return;
  }
  footstep_sound = sound;
  sound_system.play_sound(sound, kFootstepSource, 1, -1, 0, 0, 0, 0);
}

int indoor_footstep(uint32_t floor_attributes, bool running) {
  // Fluid is tested first and wins when both bits are set.
  if (floor_attributes & FACET_FLUID) return running ? 63 : 102;
  if (floor_attributes & FACET_HARD_FLOOR) return running ? 50 : 89;
  return running ? 64 : 103;
}

}  // namespace

int party_fall_damage(int max_health, int32_t fall_height) {
  // A tenth of the maximum health for every 256 units fallen. The tenth is cut to a whole number
  // first: 57 health and a fall of 600 give 5 * 600 / 256 = 11, and a maximum below 10 gives no
  // damage.
  return static_cast<int>(static_cast<int64_t>(max_health * 0.1) * fall_height / 256);
}

// Call it once the party stands at its new place: that position becomes the one move_party_indoor
// falls back to, and commands meant for the old place are dropped.
void reset_party_movement() {
  party_sector = 0;
  last_valid_x = party.x, last_valid_y = party.y, last_valid_z = party.z;
  footstep_ticks = 0;
  footstep_distance = 0;
  footstep_sound = 0;
  party_move_queue.clear();
}

void move_party_indoor() {
  if (!indoor_level.loaded) return;
  // 1. The sector and the floor.
  int sector = party_sector;
  int floor_facet = -1;
  int32_t floor = get_floor_z_any_sector(party.x, party.y, party.z + 40, &sector, &floor_facet);
  if (floor == kNoFloor) floor = get_floor_z_nearby(party.x, party.y, party.z + 40, &sector, &floor_facet);
  // With no floor or sector the party goes back to the last position that had both, and the rest
  // of the frame is skipped. Its vertical speed is kept.
  if (floor == kNoFloor || sector == 0) {
    party.x = last_valid_x, party.y = last_valid_y, party.z = last_valid_z;
    party_move_queue.clear();
    return;
  }
  last_valid_x = party.x, last_valid_y = party.y, last_valid_z = party.z;
  party_sector = sector;
  // A floor above the feet (found within 45 of them) lifts the party onto it: steps and the
  // edge of a pit. A sideways sweep never touches a floor it moves along.
  if (party.z < floor) {
    party.z = floor;
    if (party.speed_z < 0) party.speed_z = 0;
  }
  // 2-3. The fall, in the air, the floor's event.
  track_fall(floor);
  Motion m;
  m.in_air = party.z > floor + 1;
  const BLVFacet* floor_record = floor_facet >= 0 ? &indoor_level.facets[floor_facet] : nullptr;
  // last_event_facet keeps the event from running every frame while the party stands on the facet;
  // another event facet has to take its place before this one runs again.
  if (!m.in_air && floor_record && (floor_record->attributes & FACET_FLOOR_EVENT) &&
      party.last_event_facet != floor_facet) {
    party.last_event_facet = floor_facet;
    run_event(facet_event(floor_facet), 0, 1);
  }
  // 4-6.
  run_commands(m, floor, false, true, 0);
  // A normal z below 32768 (0.5) means a floor steeper than 60 degrees; on gentler slopes the
  // party stands still.
  apply_gravity(m, !m.in_air && floor_record && floor_record->normal_z_fixed < 32768 &&
                       floor_record->kind == POLYGON_SLOPED_FLOOR);
  int32_t vx = m.vx, vy = m.vy, vz = party.speed_z;
  if (int64_t{vx} * vx + int64_t{vy} * vy < 400) vx = vy = 0;
  // 7. The sweep.
  const int32_t start_x = party.x, start_y = party.y;
  int touched = -1;
  CollisionState& c = collision_state;
  c.two_spheres = 1;
  c.radius = party.radius;
  c.radius2 = party.radius / 2;
  c.height_offset = party.height - 32 + 1;
  c.moved = 0;
  // Each pass moves the party to the first hit, changes the velocity there and sweeps again with
  // what is left; a pass without a hit ends the loop.
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    c.centre_x = c.centre2_x = party.x;
    c.centre_y = c.centre2_y = party.y;
    c.centre_z = party.z + c.radius + 1;
    c.centre2_z = party.z + c.height_offset;
    c.velocity_x = vx, c.velocity_y = vy, c.velocity_z = vz;
    c.sector = party_sector;
    if (c.prepare(party_pass_time())) break;
    // Facets and decorations are tested again after each portal crossing, because the path may
    // continue in another sector. c.sector is copied back below so that the next pass starts from
    // there.
    for (int k = 0; k < kMaxPasses; ++k) {
      collide_facets_indoor(false);
      collide_decorations_indoor();
      if (cross_portals()) break;
    }
    for (int a = 0; a < actor_count; ++a) collide_actor(a, 0);
    collide_world_objects(PARTY_OBJECT_ID);
    party_sector = c.sector;
    if (c.hit_distance >= c.move_distance) {
      // end_z belongs to the lower sphere's centre; taking off the radius and 1 gives the height
      // of the feet again.
      party.x = c.end_x, party.y = c.end_y, party.z = c.end_z - c.radius - 1;
      break;
    }
    party.x += fixed_mul(c.direction_x, c.hit_distance);
    party.y += fixed_mul(c.direction_y, c.hit_distance);
    party.z += fixed_mul(c.direction_z, c.hit_distance);
    c.moved += c.hit_distance;
    // The low three bits hold the kind (6 facet, 3 actor, 5 decoration) and the rest the index: 86
    // is facet 10.
    const int kind = c.hit_id & 7, index = c.hit_id >> 3;
    if (kind == 6) {
      const BLVFacet& f = indoor_level.facets[index];
      const int32_t d = static_cast<int32_t>(
          (int64_t{f.normal_x_fixed} * party.x + int64_t{f.normal_y_fixed} * party.y +
           int64_t{f.normal_z_fixed} * (party.z + c.radius + 1) + f.distance_fixed) >> 16);
      // A flat floor has one height throughout, so its first vertex is enough; the other kinds do
      // not use the value.
      const int32_t height = f.kind == POLYGON_FLOOR
                                 ? indoor_level.vertices[indoor_level.facet_lists(index).vertex_ids[0]].z
                                 : 0;
      react_to_plane(f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed, d, f.kind, height, vx, vy, vz);
      if ((f.attributes & FACET_PARTY_TOUCH_EVENT) && party.last_event_facet != index) touched = index;
    } else if (kind == 3) {
      party.effects[PARTY_BUFF_INVISIBILITY].reset();
      actor_bumped_by_party(index);
    } else if (kind == 5) {
      if (const Decoration* d = level_decoration(index)) slide_round(d->x, d->y, vx, vy);
    }
    // Reached only after a hit, so a free path costs no speed. Each hit leaves about 89%: 1000
    // becomes about 893.
    vx = fixed_mul(vx, kFriction), vy = fixed_mul(vy, kFriction), vz = fixed_mul(vz, kFriction);
  }
  party.speed_z = vz;
  // The event waits until the sweep is over, so it cannot move the party between passes. If
  // several event facets were touched, the last one counts.
  if (touched >= 0) {
    party.last_event_facet = touched;
    run_event(facet_event(touched), 0, 1);
  }
  // 8. Footsteps.
  const int32_t moved = static_cast<int32_t>(std::sqrt(double(party.x - start_x) * (party.x - start_x) +
                                                       double(party.y - start_y) * (party.y - start_y)));
  footsteps(m.in_air ? 0 : moved,
            indoor_footstep(floor_record ? floor_record->attributes : 0, (party_movement_flags & PARTY_MOVE_RUNNING) != 0));
  // 9. Flags.
  if (party.z > floor + 32) party.flags |= PARTY_FLAG_AIRBORNE;
  else party.flags &= ~PARTY_FLAG_AIRBORNE;
  if (floor_record && (floor_record->attributes & FACET_HAZARD_FLOOR) && party.z <= floor + 1)
    party.flags |= PARTY_FLAG_BURNING;
  else
    party.flags &= ~PARTY_FLAG_BURNING;
}

void move_party_outdoor() {
  // 1. The floor: the terrain or a model's floor.
  int on_water = 0, model_facet = 0;
  const bool water_walk = buff_active(PARTY_BUFF_WATER_WALK);
  int32_t floor = get_outdoor_floor_z(party.x, party.y, party.z, party.height, water_walk ? 1 : 0, &on_water, &model_facet);
  int ceiling_facet = 0;
  const int32_t ceiling = get_outdoor_ceiling_z(party.x, party.y, party.z + party.height, &ceiling_facet);
  last_valid_x = party.x, last_valid_y = party.y, last_valid_z = party.z;
  if (!party.flying && party.z < floor) party.z = floor;
  track_fall(floor);
  Motion m;
  // Flight lasts only as long as the buff. Once it expires, party.flying is cleared and gravity
  // takes over in this frame.
  m.flying = party.flying != 0 && buff_active(PARTY_BUFF_FLY);
  if (!m.flying) party.flying = 0;
  m.in_air = party.z > floor + 1;
  const ODMFacet* floor_record = nullptr;
  if (model_facet != 0) {
    // The value packs model * 64 + facet, so 130 is facet 2 of model 2; 0 stands for the terrain.
    const int model = model_facet / 64, facet = model_facet % 64;
    if (model < outdoor_map.model_count && outdoor_map.buffers(model).facets)
      floor_record = &outdoor_map.buffers(model).facets[facet];
  }
  if (!m.in_air && floor_record && (floor_record->attributes & FACET_PARTY_TOUCH_EVENT) &&
      party.last_event_facet != model_facet) {
    party.last_event_facet = model_facet;
    run_event(floor_record->event_id, 0, 1);
  }
  const bool over_water = on_water && model_facet == 0 && !water_walk;
  // Has to be set before run_commands, which refuses jumps by this flag.
  if (over_water) party.flags |= PARTY_FLAG_UNDER_WATER;
  else party.flags &= ~PARTY_FLAG_UNDER_WATER;
  run_commands(m, floor, true, !(party.flags & (PARTY_FLAG_UNDER_WATER | PARTY_FLAG_BURNING)), ceiling);
  if (party.z > 8160) party.z = 8160;
  int32_t sloped = 0;
  if (!m.in_air && model_facet == 0) {
    int32_t normal[3];
    terrain_normal_at(party.x, party.y, normal);
    sloped = normal[2] < 32768;
  } else if (!m.in_air && floor_record) {
    sloped = floor_record->normal_z < 32768;
  }
  apply_gravity(m, sloped != 0);
  int32_t vx = m.vx, vy = m.vy, vz = party.speed_z;
  if (int64_t{vx} * vx + int64_t{vy} * vy < 400) vx = vy = 0;
  // Water cells stop each axis separately unless the party flies, walks on water or stands on a model.
  const double seconds = (party_pass_time() ? party_pass_time() : game_timer.frame_delta_fixed) / 65536.0;
  const bool water_blocks = !m.flying && !water_walk && model_facet == 0;
  if (water_blocks) {
    const int32_t nx = party.x + static_cast<int32_t>(vx * seconds), ny = party.y + static_cast<int32_t>(vy * seconds);
    // Testing each axis alone lets the party slide along a shore when it walks at it diagonally. A
    // party already in water is not held, so it can walk out.
    if (vx && terrain_water_at(nx, party.y) && !terrain_water_at(party.x, party.y)) vx = 0;
    if (vy && terrain_water_at(party.x, ny) && !terrain_water_at(party.x, party.y)) vy = 0;
  }
  if (water_walk && on_water && model_facet == 0) party.flags |= PARTY_FLAG_ON_WATER;
  else party.flags &= ~PARTY_FLAG_ON_WATER;
  // The sweep (models; the loop runs once).
  const int32_t start_x = party.x, start_y = party.y;
  CollisionState& c = collision_state;
  c.two_spheres = 1;
  c.radius = party.radius;
  c.radius2 = party.radius / 2;
  c.height_offset = party.height - 32 + 1;
  c.moved = 0;
  int touched = -1;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    c.centre_x = c.centre2_x = party.x;
    c.centre_y = c.centre2_y = party.y;
    c.centre_z = party.z + c.radius + 1;
    c.centre2_z = party.z + c.height_offset;
    c.velocity_x = vx, c.velocity_y = vy, c.velocity_z = vz;
    if (c.prepare(party_pass_time())) break;
    collide_facets_outdoor();
    collide_decorations_outdoor(COutdoorMap::world_to_cell_x(party.x), COutdoorMap::world_to_cell_y(party.y) - 1);
    for (int a = 0; a < actor_count; ++a) collide_actor(a, 0);
    collide_world_objects(PARTY_OBJECT_ID);
    if (c.hit_distance >= c.move_distance) {
      party.x = c.end_x, party.y = c.end_y, party.z = c.end_z - c.radius - 1;
      break;
    }
    party.x += fixed_mul(c.direction_x, c.hit_distance);
    party.y += fixed_mul(c.direction_y, c.hit_distance);
    party.z += fixed_mul(c.direction_z, c.hit_distance);
    c.moved += c.hit_distance;
    const int kind = c.hit_id & 7, index = c.hit_id >> 3;
    if (kind == 6) {
      const ODMFacet& f = outdoor_map.buffers(index / 64).facets[index % 64];
      const int32_t d = static_cast<int32_t>((int64_t{f.normal_x} * party.x + int64_t{f.normal_y} * party.y +
                                              int64_t{f.normal_z} * (party.z + c.radius + 1) + f.distance) >> 16);
      const int32_t height =
          f.kind == POLYGON_FLOOR ? outdoor_map.buffers(index / 64).vertices[f.vertex_ids[0]].z : 0;
      react_to_plane(f.normal_x, f.normal_y, f.normal_z, d, f.kind, height, vx, vy, vz);
      if ((f.attributes & FACET_PARTY_TOUCH_EVENT) && party.last_event_facet != index) touched = index;
    } else if (kind == 3) {
      party.effects[PARTY_BUFF_INVISIBILITY].reset();
      actor_bumped_by_party(index);
    } else if (kind == 5) {
      if (const Decoration* d = level_decoration(index)) slide_round(d->x, d->y, vx, vy);
    }
    vx = fixed_mul(vx, kFriction), vy = fixed_mul(vy, kFriction), vz = fixed_mul(vz, kFriction);
  }
  // The ground under the new position: never below it.
  floor = get_outdoor_floor_z(party.x, party.y, party.z, party.height, water_walk ? 1 : 0, &on_water, &model_facet);
  if (party.z < floor) {
    party.z = floor;
    if (vz < 0) vz = 0;
  }
  if (party.z > 8160) party.z = 8160;
  party.speed_z = m.flying ? 0 : vz;
  if (touched >= 0) {
    party.last_event_facet = touched;
    run_event(outdoor_map.buffers(touched / 64).facets[touched % 64].event_id, 0, 1);
  }
  const int32_t moved = static_cast<int32_t>(std::sqrt(double(party.x - start_x) * (party.x - start_x) +
                                                       double(party.y - start_y) * (party.y - start_y)));
  const bool running = (party_movement_flags & PARTY_MOVE_RUNNING) != 0;
  const int sound = model_facet != 0 ? (running ? 64 : 103)
                                     : outdoor_map.ground_sound_at_cell(COutdoorMap::world_to_cell_x(party.x),
                                                                        COutdoorMap::world_to_cell_y(party.y), running);
  footsteps(m.in_air || m.flying ? 0 : moved, sound);
  if (party.z > floor + 32) party.flags |= PARTY_FLAG_AIRBORNE;
  else party.flags &= ~PARTY_FLAG_AIRBORNE;
}

namespace {

// The map edge: travel to the neighbouring map, or the party stays inside.
void map_edge() {
  if (party.x >= -kMapEdge && party.x <= kMapEdge && party.y >= -kMapEdge && party.y <= kMapEdge) return;
  char next[16] = {};
  const bool neighbour = party_map_name && adjacent_outdoor_map(party_map_name, party.x, party.y, next, sizeof next) != 0;
  // A party that is flying, off the ground, on or in water, or burning cannot leave the map;
  // map_is_out15 lifts this rule.
  const bool held = !map_is_out15 && ((party.flags & (PARTY_FLAG_UNDER_WATER | PARTY_FLAG_AIRBORNE |
                                                      PARTY_FLAG_ON_WATER | PARTY_FLAG_BURNING)) ||
                                      party.flying);
  if (!neighbour || held) {
    party.x = std::clamp(party.x, -kMapEdge, kMapEdge);
    party.y = std::clamp(party.y, -kMapEdge, kMapEdge);
    return;
  }
  sound_system.stop_all();
  // The position stays beyond the edge here, so the request is made again on each update until the
  // party is moved back inside.
  travel_dialog_requested = true;
}

}  // namespace

void update_world() {
  // The first step after loading is skipped whole: nothing moves and no queued attack is
  // processed.
  if (app_flags & APP_FIRST_STEP_AFTER_LOAD) {
    app_flags &= ~APP_FIRST_STEP_AFTER_LOAD;
    return;
  }
  update_world_objects();
  if (map_kind == MAP_KIND_INDOOR) {
    move_party_indoor();
    move_actors_indoor();
    update_doors();
    update_trigger_decorations();
  } else if (map_kind == MAP_KIND_OUTDOOR) {
    move_party_outdoor();
    // Runs before the actors move, so that they meet the party at its final position for the
    // frame.
    map_edge();
    move_actors_outdoor();
    update_trigger_decorations();
  }
  processAttackQueue();
}
