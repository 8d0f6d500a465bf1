/*
 * Moves live world objects once a frame and turns what they meet into an outcome.
 * update_world_objects ages an object and hands it to fly_indoors or fly_outdoors, which drop it
 * outside the map, apply gravity or the grounded step and pass a working velocity to sweep. sweep
 * drives the global collision_state from hit to hit, calling object_impact for kinds with flag
 * 0x40 and react_to_hit for the others. An impact may retype or free the slot, so code that goes
 * on using it must check is_free and read the slot again.
 */
#include "creatures/ObjectFlight.h"

#include <algorithm>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Collision.h"
#include "creatures/CombatRules.h"
#include "creatures/Damage.h"
#include "creatures/MonsterSpells.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "plat/random.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/ParticleSystem.h"
#include "world/seffects.h"

int32_t gravity_factor = 5;

namespace {

// Caps both the hits handled in one frame and the portal crossings within one pass, so an object
// wedged between surfaces cannot loop forever.
constexpr int kMaxPasses = 100;
// Roughly 0.89 a step: a component of 1000 falls to about 892 after one step and to about 320
// after ten.
constexpr int32_t kDamping = 58500;          // of 65536, each bounce or pass
constexpr int32_t kRestSpeed = 20;           // horizontal speed below which a grounded object rests
constexpr uint16_t KIND_NON_BLOCKING = 0x2;
constexpr uint16_t KIND_LIFETIME = 0x4;
constexpr uint16_t KIND_IMPACTS_ON_CONTACT = 0x10;
constexpr uint16_t KIND_NO_GRAVITY = 0x20;
constexpr uint16_t KIND_IMPACTS_ON_LANDING = 0x40;
constexpr uint16_t KIND_BOUNCES = 0x80;
constexpr uint32_t FACET_RUNS_EVENT_ON_HIT = 0x10000000;

// Looks up by description_index, so the answer changes once become_impact_kind has retyped the
// object. update_world_objects drops objects without a row before they fly, which is why the
// flight functions use the result unchecked.
const ObjectDescription* kind_of(const WorldObject& o) { return object_descriptions.at(o.description_index); }

// Velocity in 32-bit working form.
struct Velocity {
  // Wider than the object's 16-bit fields, so gravity and reflections can pass 32767 during a
  // frame without wrapping.
  int32_t x, y, z;
};

Velocity velocity_of(const WorldObject& o) { return {o.velocity_x, o.velocity_y, o.velocity_z}; }

// Clamps before narrowing: a plain cast would turn 40000 into -25536 and send the object
// backwards.
void store_velocity(WorldObject& o, Velocity v) {
  o.velocity_x = static_cast<int16_t>(std::clamp(v.x, -32767, 32767));
  o.velocity_y = static_cast<int16_t>(std::clamp(v.y, -32767, 32767));
  o.velocity_z = static_cast<int16_t>(std::clamp(v.z, -32767, 32767));
}

void damp(Velocity& v) {
  v.x = fixed_mul(v.x, kDamping);
  v.y = fixed_mul(v.y, kDamping);
  v.z = fixed_mul(v.z, kDamping);
}

// The squares are summed in 64 bits and capped, because int_sqrt takes a 32-bit value; speeds
// above about 46340 therefore read as that figure.
int32_t horizontal_speed(const Velocity& v) {
  return int_sqrt(static_cast<int32_t>(std::min<int64_t>(int64_t{v.x} * v.x + int64_t{v.y} * v.y, INT32_MAX)));
}

// The launcher is a party member (or the party).
bool launched_by_party(const WorldObject& o) { return object_id_kind(o.launcher_id) == OBJECT_ID_PARTY; }

// Null when the launcher is not an actor or its index lies outside the current actor list.
// actor_sweepable takes null to mean that any actor may be hit.
const Actor* launcher_actor(const WorldObject& o) {
  if (object_id_kind(o.launcher_id) != OBJECT_ID_ACTOR) return nullptr;
  const int index = object_id_index(o.launcher_id);
  return index >= 0 && index < actor_count ? &actors[index] : nullptr;
}

const Actor* actor_of(int32_t id) {
  if (object_id_kind(id) != OBJECT_ID_ACTOR) return nullptr;
  const int index = object_id_index(id);
  return index >= 0 && index < actor_count ? &actors[index] : nullptr;
}

void play_from(int sound, int32_t source, int data_slot) {
  sound_system.play_sound(sound, source, 0, -1, 0, data_slot, 0, 0);
}

// The impact sound of a spell missile: the next id after its spell's.
void play_spell_sound(const WorldObject& o, int slot) {
  // Depends on spell_id, which become_impact_kind leaves alone, so it works before or after the
  // retype but not once the slot has been removed.
  if (o.spell_id < 1 || o.spell_id > 99) return;
  play_from(spell_sound_id(o.spell_id) + 1, world_object_id(slot), o.sound_slot ? o.sound_slot + 4 : 0);
}

// The object becomes the kind after it (its burst), or is removed when no such kind is listed.
// False when it was removed.
bool become_impact_kind(int slot, int kind) {
  WorldObject& o = world_objects[slot];
  const int row = object_description_row(kind);
  // Row 0 means the kind is not listed. After false the slot is gone, and the caller must leave it
  // alone.
  if (row == 0) {
    remove_world_object(slot);
    return false;
  }
  // Kind and row change together, since object_impact switches on the kind while kind_of reads the
  // row.
  o.kind = static_cast<int16_t>(kind);
  o.description_index = static_cast<int16_t>(row);
  return true;
}

// The age goes back to zero too, so a freshly retyped object starts its new lifetime from the
// beginning instead of expiring with the flight's age.
void stop(WorldObject& o) {
  o.velocity_x = o.velocity_y = o.velocity_z = 0;
  o.age = 0;
}

void area_hit(int slot, int attack_kind) {
  const WorldObject& o = world_objects[slot];
  attack_queue.add(world_object_id(slot), 512, o.x, o.y, o.z, attack_kind, false);
}

// Called after the retype, so the flag and colour come from the impact kind's row, not from the
// missile's.
void puff_burst(const WorldObject& o) {
  const ObjectDescription* d = kind_of(o);
  if (!d || !(d->flags & 0x100)) return;
  // Packs the bytes as 0xRRGGBB: 255, 60, 30 becomes 0xFF3C1E.
  const uint32_t colour = (uint32_t{d->trail_rgb[0]} << 16) | (uint32_t{d->trail_rgb[1]} << 8) | d->trail_rgb[2];
  puffs.add_burst(o.x, o.y, o.z, 0, static_cast<int32_t>(colour));
}

// The object's own hit on what it met (the damage rules).
void hits_target(int slot, int32_t hit_id) { objectHitsTarget(slot, hit_id); }

// Copies of the object thrown out in a ring; the first object is removed.
void burst_into_pieces(int slot, int piece_kind, int count, bool random_spread) {
  // A copy rather than a reference, since it serves as the template for the pieces while the
  // original keeps its slot until the loop is done. Launcher, spell and position carry over to
  // each piece.
  WorldObject t = world_objects[slot];
  t.kind = static_cast<int16_t>(piece_kind);
  t.description_index = static_cast<int16_t>(object_description_row(piece_kind));
  t.velocity_x = t.velocity_y = t.velocity_z = 0;
  t.age = 0;
  int yaw = t.yaw;
  for (int i = 0; i < count; ++i) {
    int speed = 1000;
    // A full turn is 2048, so pieces stand 45 degrees apart. Seven pieces leave the original
    // heading empty; with nine, the last offset is 2304, which wraps to 256 and repeats the first
    // heading.
    int step_yaw = yaw + 256 * (i + 1);
    if (random_spread) {
      // Shifts the heading by -128 to 128, half a step at most, and draws a speed from 5 to 500 in
      // place of the fixed 1000.
      step_yaw = yaw + 256 * (i + 1) + plat::crt_rand() % 257 - 128;
      speed = plat::crt_rand() % 496 + 5;
    }
    t.yaw = static_cast<int16_t>(step_yaw & 2047);
    create_world_object(t, step_yaw & 2047, 0, speed, 0);
  }
  remove_world_object(slot);
}

// A spell state on an actor from kinds 6040, 8030 and 9030.
void spell_state_on_actor(int slot, int32_t hit_id) {
  WorldObject& o = world_objects[slot];
  const int kind = o.kind;
  const int resist_kind = kind == 6040 ? 7 : kind == 8030 ? 9 : 10;
  const int sound = kind == 6040 ? 15041 : kind == 8030 ? 17031 : 18031;
  // Walls, the party and ids outside the actor list end the object without a sound or an impact
  // kind.
  if (object_id_kind(hit_id) != OBJECT_ID_ACTOR || !actor_of(hit_id)) {
    remove_world_object(slot);
    return;
  }
  const int index = object_id_index(hit_id);
  Actor& a = actors[index];
  // At mastery 4 the struck actor gets no treatment of its own: it is reached through
  // area_spell_on_actors like its neighbours, so it rolls resistance once, not twice.
  if (kind == 9030 && o.spell_mastery >= 4) {
    area_spell_on_actors(o);
    remove_world_object(slot);
    return;
  }
  if (!combat_state.actor_fails_resistance(a, resist_kind)) {
    remove_world_object(slot);
    return;
  }
  if (kind == 8030) actor_stand(index, PARTY_OBJECT_ID, 0, nullptr);
  // spell_id indexes the effects array, hence the range check. An id outside it sets no effect,
  // but the impact kind and sound still follow.
  if (o.spell_id >= 0 && o.spell_id < Actor::kEffects) {
    TimedEffect& e = a.effects[o.spell_id];
    // The expiry is an absolute game time, and spell_level serves here as a duration in game
    // seconds: 60 ends the effect 60 game seconds from now.
    e.expiry = party.game_time + game_seconds_to_ticks(o.spell_level);
    e.mastery = static_cast<uint16_t>(o.spell_mastery);
    e.power = 0;
    if (kind == 9030) {
      // Power is 2, 3 or 4 for mastery 1, 2 or 3; mastery 4 has already left through the area
      // branch.
      e.power = o.spell_mastery >= 3 ? 4 : o.spell_mastery == 2 ? 3 : 2;
      a.flags |= ACTOR_HOSTILE;
    }
  }
  if (!become_impact_kind(slot, kind + 1)) return;
  stop(world_objects[slot]);
  play_from(sound, world_object_id(slot), 0);
}

// ---- flight ----

// Pass-through ids of this frame's sweep of one object (so the next pass does not meet them again).
struct PassedThrough {
  int32_t ids[8] = {};
  int count = 0;
  bool contains(int32_t id) const { return std::find(ids, ids + count, id) != ids + count; }
  void add(int32_t id) {
    // A ninth id is dropped, so the object may meet that target again in the next pass; kMaxPasses
    // bounds the repeats.
    if (count < 8) ids[count++] = id;
  }
};

// Keeps a missile from striking its own launcher and, by the relation outdoors or the class
// indoors, its launcher's side. object_impact tests the relation again, so an allied actor of
// another class met indoors is still passed through.
bool actor_sweepable(const WorldObject& o, int slot, bool outdoor) {
  const Actor* launcher = launcher_actor(o);
  if (!launcher) return true;
  if (&actors[slot] == launcher) return false;
  if (outdoor) return actor_relation(launcher, &actors[slot]) != 0;
  // Indoors: only actors of another monster class than the launcher.
  return actor_relation_class(&actors[slot]) != actor_relation_class(launcher);
}

// Tests everything but the facets and decorations against the prepared sweep.
void collide_movers(const WorldObject& o, const PassedThrough& passed, bool outdoor) {
  // The party's own missiles skip the party, while those of any other launcher test against it.
  if (!launched_by_party(o) && !passed.contains(PARTY_OBJECT_ID)) collide_party(false);
  for (int a = 0; a < actor_count; ++a)
    if (!passed.contains(actor_object_id(a)) && actor_sweepable(o, a, outdoor)) collide_actor(a, 0);
}

// Zero stands for no event, and is also the answer when the facet or its extra record is out of
// range.
int32_t indoor_facet_event(int facet) {
  if (facet < 0 || facet >= indoor_level.facet_count) return 0;
  const BLVFacet& f = indoor_level.facets[facet];
  if (f.extra < 0 || f.extra >= indoor_level.facet_extra_count) return 0;
  return indoor_level.facet_extras[f.extra].event_id;
}

// The facet's unit normal (16.16) and kind, indoors or on a model outdoors; false when unknown.
bool facet_normal(int32_t facet_index, bool outdoor, int32_t n[3], int* kind, uint32_t* attributes, int32_t* event) {
  if (!outdoor) {
    if (facet_index < 0 || facet_index >= indoor_level.facet_count) return false;
    const BLVFacet& f = indoor_level.facets[facet_index];
    n[0] = f.normal_x_fixed, n[1] = f.normal_y_fixed, n[2] = f.normal_z_fixed;
    *kind = f.kind;
    *attributes = f.attributes;
    *event = indoor_facet_event(facet_index);
    return true;
  }
  // Outdoors one number holds both parts, with 64 facets to a model: 200 is facet 8 of model 3.
  const int m = facet_index / 64, k = facet_index % 64;
  if (m < 0 || m >= outdoor_map.model_count || !outdoor_map.buffers(m).facets) return false;
  const ODMFacet& f = outdoor_map.buffers(m).facets[k];
  n[0] = f.normal_x, n[1] = f.normal_y, n[2] = f.normal_z;
  *kind = f.kind;
  *attributes = f.attributes;
  *event = f.event_id;
  return true;
}

// Bounce, slide or reflect after a hit that did not end the object.
void react_to_hit(WorldObject& o, Velocity& v, int32_t hit_id, bool outdoor) {
  const int hit_kind = object_id_kind(hit_id);
  if (hit_kind == OBJECT_ID_DECORATION) {
    const Decoration* d = level_decoration(object_id_index(hit_id));
    if (d) {
      // Removes the part of the horizontal velocity that lies along the line to the decoration,
      // leaving the sideways part, so the object slides around it. Flying straight at it with 100,
      // along is -100 and the speed becomes 0. The vertical speed is kept.
      int32_t nx = o.x - d->x, ny = o.y - d->y, nz = 0;
      normalize_vector(&nx, &ny, &nz);
      const int64_t along = (int64_t{v.x} * nx + int64_t{v.y} * ny) >> 16;
      v.x -= static_cast<int32_t>((along * nx) >> 16);
      v.y -= static_cast<int32_t>((along * ny) >> 16);
    }
  } else if (hit_kind == OBJECT_ID_FACET) {
    int32_t n[3];
    int kind = 0;
    uint32_t attributes = 0;
    int32_t event = 0;
    if (facet_normal(object_id_index(hit_id), outdoor, n, &kind, &attributes, &event)) {
      if (kind == POLYGON_FLOOR) {
        const ObjectDescription* d = kind_of(o);
        if (d && (d->flags & KIND_BOUNCES)) {
          // A fall of 400 rebounds at 200, before the damping below. Falls of 19 or slower stop
          // dead, which ends the ever smaller bounces.
          v.z = v.z >= -19 ? 0 : -v.z / 2;
        } else {
          v.z = 0;
          if (horizontal_speed(v) < kRestSpeed) v.x = v.y = 0;
        }
      } else {
        // Summed in 64 bits and capped like horizontal_speed, here with the vertical part
        // included.
        const int32_t speed = int_sqrt(static_cast<int32_t>(std::min<int64_t>(
            int64_t{v.x} * v.x + int64_t{v.y} * v.y + int64_t{v.z} * v.z, INT32_MAX)));
        int64_t dot = std::llabs((int64_t{v.x} * n[0] + int64_t{v.y} * n[1] + int64_t{v.z} * n[2]) >> 16);
        // At a grazing angle the speed into the surface is near zero and the object would cling to
        // it. An eighth of the full speed is the least used: at speed 800 with a dot of 10, 100 is
        // taken, and the push along the normal is 200.
        dot = std::max<int64_t>(dot, speed / 8);
        v.x += static_cast<int32_t>((2 * dot * n[0]) >> 16);
        v.y += static_cast<int32_t>((2 * dot * n[1]) >> 16);
        // Surfaces that face largely upward return less height: about 1.49 times the dot instead
        // of 2. A straight fall of 100 onto a level surface gets 100 + 48 added and rebounds at
        // 48, not 100.
        if (n[2] > 32000) {
          const int64_t part = (dot * n[2]) >> 16;
          v.z += static_cast<int32_t>(part + part * 32000 / 65536);
        } else {
          v.z += static_cast<int32_t>((2 * dot * n[2]) >> 16);
        }
      }
      // Needs both the attribute bit and a nonzero event. Kinds with flag 0x40 do not come through
      // this function, so their hits start no event here.
      if ((attributes & FACET_RUNS_EVENT_ON_HIT) && event) run_event(event, 0, 1);
    }
  }
  // Applies whatever was hit. For an actor or the party no branch above matches, so damping is the
  // whole reaction.
  damp(v);
}

// The sweep of one frame. True while the object still exists (it may have changed kind).
bool sweep(int slot, Velocity v, bool outdoor) {
  WorldObject& o = world_objects[slot];
  const ObjectDescription* d = kind_of(o);
  if (!d) return false;
  CollisionState& c = collision_state;
  PassedThrough passed;
  // collision_state is shared by all movers, so the fields left by the previous sweep are set
  // afresh before the first pass.
  c.two_spheres = 0;
  c.radius = d->radius;
  c.radius2 = 0;
  c.height_offset = d->height;
  c.moved = 0;
  c.ignored_facet = -1;
  int ignored_facet = -1;
  int sector = o.sector;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    c.centre_x = c.centre2_x = o.x;
    c.centre_y = c.centre2_y = o.y;
    // The sphere stands on the object's position, so its centre is one radius above o.z; the same
    // radius is taken off again when the end position is stored.
    c.centre_z = c.centre2_z = o.z + c.radius;
    c.velocity_x = v.x, c.velocity_y = v.y, c.velocity_z = v.z;
    c.sector = sector;
    // A nonzero result ends the movement for this frame; the velocity is still stored after the
    // loop.
    if (c.prepare(0)) break;
    // Set again in each pass, so a facet the object has passed through stays ignored until the
    // frame ends.
    c.ignored_facet = ignored_facet;
    if (outdoor) {
      collide_facets_outdoor();
      collide_decorations_outdoor(COutdoorMap::world_to_cell_x(o.x), COutdoorMap::world_to_cell_y(o.y) - 1);
    } else {
      // Repeats the facet and decoration tests as the path crosses portals, until cross_portals
      // reports that it is finished. The sector reached is picked up afterwards for the object and
      // the next pass.
      for (int k = 0; k < kMaxPasses; ++k) {
        collide_facets_indoor(false);
        collide_decorations_indoor();
        if (cross_portals()) break;
      }
      sector = c.sector;
    }
    collide_movers(o, passed, outdoor);
    // Nothing was met within the remaining move, so the object takes the end position and the
    // frame is over.
    if (c.hit_distance >= c.move_distance) {
      o.x = c.end_x, o.y = c.end_y, o.z = c.end_z - c.radius;
      if (!outdoor) o.sector = static_cast<int16_t>(sector);
      store_velocity(o, v);
      return true;
    }
    // Advances just to the point of contact. Directions are 16.16 fractions: 32768 along an axis
    // with a hit distance of 40 moves the object 20.
    o.x += fixed_mul(c.direction_x, c.hit_distance);
    o.y += fixed_mul(c.direction_y, c.hit_distance);
    o.z += fixed_mul(c.direction_z, c.hit_distance);
    if (!outdoor) o.sector = static_cast<int16_t>(sector);
    c.moved += c.hit_distance;
    const int32_t hit = c.hit_id;
    if (d->flags & KIND_IMPACTS_ON_LANDING) {
      // Stored before the impact because object_impact may zero the velocity through stop; writing
      // v back afterwards would set the burst moving again.
      store_velocity(o, v);
      // A result of 0 ends the flight for this frame even when the slot lives on as its impact
      // kind, so the return value depends on the slot, not on the impact.
      if (object_impact(slot, hit) == 0) return !world_objects[slot].is_free();
      // Passing through: the next passes do not meet it again.
      if (object_id_kind(hit) == OBJECT_ID_FACET) ignored_facet = object_id_index(hit);
      else passed.add(hit);
      continue;
    }
    react_to_hit(o, v, hit, outdoor);
  }
  store_velocity(o, v);
  return true;
}

// Emits the trail particle of kinds that leave one: a fire spark, a coloured line, or a spark of
// a random colour.
void emit_trail(const WorldObject& o) {
  const ObjectDescription* d = kind_of(o);
  if (!d || !(d->flags & 0x100) || !particle_system) return;
  auto texture = [](int which, const char* name) {
    // Prefers the texture already held by the spell effects and loads it by name when there is
    // none.
    return spell_effects && spell_effects->effpar[which] >= 0
               ? spell_effects->effpar[which]
               : bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
  };
  auto random_colour = [] {
    // Two draws make up the 24 bits: the first supplies the top byte, the second the lower bits.
    const uint32_t high = static_cast<uint32_t>(plat::crt_rand());
    return ((high << 16) | static_cast<uint32_t>(plat::crt_rand())) & 0xFFFFFF;
  };
  ParticleParams p;
  p.x = static_cast<float>(o.x);
  p.y = static_cast<float>(o.y);
  p.z = static_cast<float>(o.z);
  p.size = 1.0f;
  if (d->flags & 0x200) {
    p.flags = PARTICLE_BITMAP | PARTICLE_DRIFT | PARTICLE_SPIN;  // 1036
    p.colour = 0xFF3C1E;
    p.texture = texture(0, "effpar01");
    // The masked draw is 0 or 128, so a spark lives for either 128 or 256, nothing between.
    p.life = (plat::crt_rand() & 0x80) + 128;
  } else if (d->flags & 0x400) {
    p.flags = PARTICLE_TRAIL;  // 512
    p.colour = random_colour();
    p.life = 64;
  } else {
    p.flags = PARTICLE_BITMAP | PARTICLE_DRIFT;  // 1032
    p.colour = random_colour();
    p.texture = texture(2, "effpar03");
    p.life = (plat::crt_rand() & 0x80) + 128;
  }
  particle_system->add(p);
}

// The grounded step (under 3 above the floor). False when the object is done for this frame.
bool ground(int slot, Velocity& v, int32_t floor, int32_t floor_id, bool flat, int32_t normal_z) {
  WorldObject& o = world_objects[slot];
  const ObjectDescription* d = kind_of(o);
  if (d->flags & KIND_IMPACTS_ON_LANDING) {
    // As in sweep, the velocity goes in first so that a stop inside object_impact is not undone.
    // When the object passes through instead, it goes on below as a grounded one.
    store_velocity(o, v);
    if (object_impact(slot, floor_id) == 0) return false;
  }
  // One above the floor keeps it under the floor + 3 test of the callers, so it counts as grounded
  // again next frame.
  o.z = floor + 1;
  if (flat) v.z = 0;
  else if (normal_z < 45000) v.z -= gravity_factor * game_timer.frame_delta;
  // Acts as friction once a frame: a roll at 100 drops below the rest speed within about fifteen
  // frames.
  damp(v);
  // A resting object skips the sweep altogether, so its trail has to be emitted here.
  if (horizontal_speed(v) < kRestSpeed) {
    v.x = v.y = v.z = 0;
    store_velocity(o, v);
    emit_trail(o);
    return false;
  }
  return true;
}

void fly_indoors(int slot) {
  WorldObject& o = world_objects[slot];
  const ObjectDescription* d = kind_of(o);
  // Leaving this box removes the object without an impact, unlike fly_outdoors, which lets flag
  // 0x40 kinds go off first.
  if (std::abs(o.x) > 32767 || std::abs(o.y) > 32767 || std::abs(o.z) > 20000) {
    remove_world_object(slot);
    return;
  }
  int facet = -1;
  int sector = o.sector;
  const int32_t floor = get_floor_z_any_sector(o.x, o.y, o.z, &sector, &facet);
  // With no floor below or no valid sector the object is outside the level, and a sweep would have
  // no sector to start from.
  if (floor == kNoFloor || sector <= 0) {
    remove_world_object(slot);
    return;
  }
  o.sector = static_cast<int16_t>(sector);
  Velocity v = velocity_of(o);
  if (!(d->flags & KIND_NO_GRAVITY)) {
    if (o.z < floor + 3) {
      // Without a valid facet the ground counts as level.
      bool flat = true;
      int32_t normal_z = 65536;
      if (facet >= 0 && facet < indoor_level.facet_count) {
        flat = indoor_level.facets[facet].kind == POLYGON_FLOOR;
        normal_z = indoor_level.facets[facet].normal_z_fixed;
      }
      // Object ids keep the index above the low three bits: facet 12 becomes 96 plus
      // OBJECT_ID_FACET. Zero tells object_impact that nothing in particular was hit.
      if (!ground(slot, v, floor, facet >= 0 ? facet * 8 + OBJECT_ID_FACET : 0, flat, normal_z)) return;
    } else {
      v.z -= gravity_factor * game_timer.frame_delta;
    }
  }
  // The slot is read again because the sweep may have changed the kind, and the trail depends on
  // the new row.
  if (sweep(slot, v, false)) emit_trail(world_objects[slot]);
}

// The splash is made first, as its position comes from the slot that is then freed. It sits 60
// above the floor on terrain and 30 above it on a model.
void splash_and_remove(int slot, int32_t floor, bool on_terrain) {
  const WorldObject& o = world_objects[slot];
  create_water_splash(o.x, o.y, floor + (on_terrain ? 60 : 30));
  remove_world_object(slot);
}

void fly_outdoors(int slot) {
  WorldObject& o = world_objects[slot];
  const ObjectDescription* d = kind_of(o);
  if (std::abs(o.x) > 32768 || std::abs(o.y) > 32768 || o.z > 13000) {
    // Objects that leave the map end: those that impact when their life ends do so first.
    if ((d->flags & KIND_IMPACTS_ON_LANDING) && object_impact(slot, 0) == 0) return;
    // Reached by kinds without flag 0x40 and by those whose impact reported passing through;
    // neither may stay outside the map.
    if (!world_objects[slot].is_free()) remove_world_object(slot);
    return;
  }
  int on_fluid = 0, model_facet = 0;
  const int32_t floor = get_outdoor_floor_z(o.x, o.y, o.z, d->height, 0, &on_fluid, &model_facet);
  Velocity v = velocity_of(o);
  if (!(d->flags & KIND_NO_GRAVITY)) {
    if (o.z < floor + 3) {
      // Fluid is tested before the grounded step, so an object that comes down in it splashes and
      // is gone without an impact.
      if (on_fluid) {
        splash_and_remove(slot, floor, model_facet == 0);
        return;
      }
      int32_t n[3] = {0, 0, 65536};
      bool flat = true;
      if (model_facet == 0) {
        terrain_normal_at(o.x, o.y, n);
        // The margin of 16 lets level ground count as flat even when its computed normal falls
        // slightly short of 65536.
        flat = n[2] >= 65536 - 16;
      } else {
        int kind = 0;
        uint32_t attributes = 0;
        int32_t event = 0;
        if (facet_normal(model_facet, true, n, &kind, &attributes, &event)) flat = kind == POLYGON_FLOOR;
      }
      if (!ground(slot, v, floor, model_facet ? model_facet * 8 + OBJECT_ID_FACET : 0, flat, n[2])) return;
      // A normal z under 45000 means a slope steeper than about 47 degrees. The normal leans
      // downhill, so its x and y give the slide direction: with gravity 5, a delta of 4 and a lean
      // of 0.7, the push is 160 * 0.7 = 112.
      if (!flat && model_facet == 0 && n[2] < 45000) {
        // Steep terrain: the object slides down along the slope.
        v.x += fixed_mul(n[0], gravity_factor * game_timer.frame_delta * 8);
        v.y += fixed_mul(n[1], gravity_factor * game_timer.frame_delta * 8);
      }
    } else {
      v.z -= gravity_factor * game_timer.frame_delta;
    }
  }
  if (!sweep(slot, v, true)) return;
  WorldObject& after = world_objects[slot];
  int after_fluid = 0, after_facet = 0;
  // The floor is looked up again at the new position. This also catches kinds without gravity,
  // which skipped the fluid test before the sweep.
  const int32_t after_floor = get_outdoor_floor_z(after.x, after.y, after.z, d->height, 0, &after_fluid, &after_facet);
  if (after_fluid && after.z < after_floor + 60) {
    splash_and_remove(slot, after_floor, after_facet == 0);
    return;
  }
  emit_trail(after);
}

}  // namespace

void update_world_objects() {
  const int32_t delta = game_timer.frame_delta;
  // The count is read anew each round, so pieces created during the loop are visited in the same
  // frame if they raise it.
  for (int i = 0; i < world_object_count; ++i) {
    WorldObject& o = world_objects[i];
    if (o.is_free()) continue;
    const ObjectDescription* d = kind_of(o);
    if (!d) {
      remove_world_object(i);
      continue;
    }
    // Holds the object back for one frame: the flag is cleared, and it neither ages nor moves
    // until the next update.
    if (o.flags & OBJECT_SKIP_FLIGHT) {
      o.flags &= static_cast<uint16_t>(~OBJECT_SKIP_FLIGHT);
      continue;
    }
    const int32_t lifetime = (o.flags & OBJECT_OWN_LIFETIME) ? o.lifetime : d->lifetime;
    o.age = static_cast<int16_t>(o.age + delta);
    // An attached object rides on top of its actor and does not fly. If the actor id is not valid
    // it stays where it was, and when its life ends it is removed without an impact.
    if (o.flags & OBJECT_ATTACHED) {
      if (const Actor* a = actor_of(o.target_id)) {
        o.x = a->x;
        o.y = a->y;
        o.z = a->z + a->height;
      }
      if ((d->flags & KIND_LIFETIME) && (o.age < 0 || o.age >= lifetime)) remove_world_object(i);
      continue;
    }
    if (d->flags & KIND_LIFETIME) {
      // The age is 16 bits wide and turns negative when it runs over: 32760 + 10 is stored as
      // -32766. Such an object is removed without an impact.
      if (o.age < 0) {
        remove_world_object(i);
        continue;
      }
      if (o.age >= lifetime) {
        // Its own id gives a hit kind of world object, so kinds that pass through walls, such as
        // 1060, still burst when their time is up.
        if (d->flags & KIND_IMPACTS_ON_LANDING) object_impact(i, world_object_id(i));
        else remove_world_object(i);
        continue;
      }
    }
    if (map_kind == MAP_KIND_OUTDOOR) fly_outdoors(i);
    else fly_indoors(i);
    const WorldObject& after = world_objects[i];
    // The slot is read again since the flight may have freed or retyped it. In turn-based mode a
    // shot still marked as in flight is dropped once it is more than 5120 from the party.
    if (!after.is_free() && party.turn_based && (after.flags & OBJECT_IN_FLIGHT_TURN) &&
        approx_distance(after.x - party.x, after.y - party.y, after.z - party.z) > 5120)
      remove_world_object(i);
  }
}

void object_touch(int32_t mover_id, int slot) {
  if (slot < 0 || slot >= world_object_count || world_objects[slot].is_free()) return;
  const ObjectDescription* d = kind_of(world_objects[slot]);
  if (!d || !(d->flags & KIND_IMPACTS_ON_CONTACT)) return;
  object_impact(slot, mover_id);
}

int object_impact(int slot, int32_t hit_id) {
  // A free or invalid slot also answers 0, so that result alone does not prove the object still
  // exists.
  if (slot < 0 || slot >= kMaxWorldObjects || world_objects[slot].is_free()) return 0;
  WorldObject& o = world_objects[slot];
  const int hit_kind = object_id_kind(hit_id);
  const Actor* launcher = launcher_actor(o);
  // 1. Passing through its own side.
  if (hit_kind == OBJECT_ID_ACTOR && launcher) {
    const Actor* target = actor_of(hit_id);
    if (target && actor_relation(launcher, target) == 0) return 1;
  }
  if (hit_kind == OBJECT_ID_PARTY && launched_by_party(o)) return 1;
  // 2. Counting down in turn-based combat; a launcher that hit a wall remembers it.
  if (party.turn_based && (o.flags & OBJECT_IN_FLIGHT_TURN)) {
    // Clearing the flag before reporting makes each shot count once, even if the slot lives on as
    // an impact kind and meets something else.
    o.flags &= static_cast<uint16_t>(~OBJECT_IN_FLIGHT_TURN);
    turn_based_combat.effect_landed();
  }
  if (hit_kind == OBJECT_ID_FACET && launcher) actors[object_id_index(o.launcher_id)].flags |= ACTOR_WEIGHING_ATTACK;
  // 3. By kind.
  const int kind = o.kind;
  const bool hits_creature = hit_kind == OBJECT_ID_ACTOR || hit_kind == OBJECT_ID_PARTY;
  switch (kind) {
    case 500: case 505: case 510: case 515: case 520: case 525: case 530: case 535: case 540:
      // The damage rules see the object with its flight kind and velocity still in place, and may
      // free the slot, hence the check before the retype.
      hits_target(slot, hit_id);
      if (world_objects[slot].is_free() || !become_impact_kind(slot, kind + 1)) return 0;
      stop(world_objects[slot]);
      play_from(8, world_object_id(slot), 0);
      return 0;
    case 545: case 550:
      // These missiles become a blast and make no direct hit of their own.
      if (o.item.id == 405 || o.item.special_enchantment == 3) {
        if (become_impact_kind(slot, OBJECT_KIND_BLAST)) stop(world_objects[slot]);
        return 0;
      }
      stop(o);
      hits_target(slot, hit_id);
      if (!world_objects[slot].is_free()) {
        // The sound reads the slot, so it must come before the removal.
        play_spell_sound(world_objects[slot], slot);
        remove_world_object(slot);
      }
      return 0;
    case 555:
      hits_target(slot, hit_id);
      if (world_objects[slot].is_free() || !become_impact_kind(slot, 556)) return 0;
      stop(world_objects[slot]);
      return 0;
    case 600:
      // Makes no direct hit: the damage is left to the queued attack, added once the retype has
      // shown that the slot survives.
      if (!become_impact_kind(slot, 601)) return 0;
      stop(world_objects[slot]);
      area_hit(slot, 0);
      puff_burst(world_objects[slot]);
      play_from(8, world_object_id(slot), 0);
      return 0;
    case 1010: case 1100: case 2060: case 3010: case 3030: case 3060: case 4000: case 4030: case 4050: case 4100:
    case 6010: case 7030: case 7090: case 8000: case 8090: case 9040:
      hits_target(slot, hit_id);
      if (world_objects[slot].is_free()) return 0;
      play_spell_sound(world_objects[slot], slot);
      if (become_impact_kind(slot, kind + 1)) stop(world_objects[slot]);
      return 0;
    case 1060: case 2030: case 9010:
      // Meeting another object, or its own id at the end of its life, bursts it without a hit on
      // any target.
      if (hit_kind == OBJECT_ID_WORLD_OBJECT) {
        if (become_impact_kind(slot, kind + 1)) {
          stop(world_objects[slot]);
          play_from(8, world_object_id(slot), 0);
        }
        return 0;
      }
      // Walls and decorations are passed through: returning 1 makes sweep skip them for the rest
      // of the frame.
      if (!hits_creature) return 1;
      hits_target(slot, hit_id);
      if (world_objects[slot].is_free()) return 0;
      play_spell_sound(world_objects[slot], slot);
      if (become_impact_kind(slot, kind + 1)) stop(world_objects[slot]);
      return 0;
    case 1080: case 2100:
      // Actors are flown through; whatever else is met sets off the same burst as 1050.
      if (hit_kind == OBJECT_ID_ACTOR) return 1;
      [[fallthrough]];
    case 1050: case 9080: {
      const int attack_kind = o.attack_kind;
      play_spell_sound(o, slot);
      if (!become_impact_kind(slot, kind + 1)) return 0;
      stop(world_objects[slot]);
      area_hit(slot, attack_kind);
      puff_burst(world_objects[slot]);
      return 0;
    }
    case 4070:
      // Bursts on creatures and on other objects, its own id at the end of its life included, and
      // flies through the rest.
      if (!hits_creature && hit_kind != OBJECT_ID_WORLD_OBJECT) return 1;
      play_spell_sound(o, slot);
      if (!become_impact_kind(slot, 4071)) return 0;
      stop(world_objects[slot]);
      area_hit(slot, 0);
      return 0;
    case 3090:
    case 4090: {
      play_spell_sound(o, slot);
      const bool rock = kind == 4090;
      // Nine pieces need kind 3090 at mastery 4; otherwise there are seven. The 4090 pieces also
      // get the random spread.
      const int count = !rock && o.spell_mastery >= 4 ? 9 : 7;
      burst_into_pieces(slot, rock ? 4092 : 3092, count, rock);
      return 0;
    }
    case 3092:
      // Pieces change to the kind before theirs, not the one after, and the damage rules here see
      // the retyped, halted object.
      if (!become_impact_kind(slot, 3091)) return 0;
      stop(world_objects[slot]);
      hits_target(slot, hit_id);
      if (!world_objects[slot].is_free()) play_spell_sound(world_objects[slot], slot);
      return 0;
    case 4092: {
      const int attack_kind = o.attack_kind;
      if (!become_impact_kind(slot, 4091)) return 0;
      stop(world_objects[slot]);
      area_hit(slot, attack_kind);
      play_spell_sound(world_objects[slot], slot);
      return 0;
    }
    case 6040: case 8030: case 9030:
      spell_state_on_actor(slot, hit_id);
      return 0;
    case 8010: {
      const Actor* target = actor_of(hit_id);
      // Damage needs an actor that is a monster of kind 1, but the burst follows whatever was met,
      // since actor_of gives null for anything else.
      if (target && monster_is_of_kind(target->monster.id, 1)) hits_target(slot, hit_id);
      if (world_objects[slot].is_free()) return 0;
      play_spell_sound(world_objects[slot], slot);
      if (become_impact_kind(slot, kind + 1)) stop(world_objects[slot]);
      return 0;
    }
    default:
      // Kinds not listed are left as they are, though the 0 still ends their movement for this
      // frame.
      return 0;
  }
}

void area_spell_on_actors(const WorldObject& object) {
  const ObjectDescription* d = object_descriptions.at(object.description_index);
  // Measured from the object's radius plus 256: a radius of 40 reaches 296, and without a row the
  // reach is 256.
  const int32_t reach = (d ? d->radius : 0) + 256;
  for (int i = 0; i < actor_count; ++i) {
    if (!actor_can_act(i)) continue;
    Actor& a = actors[i];
    // Height is taken to the middle of the body, so a tall actor is not judged by its feet.
    const int32_t dz = a.z + a.height / 2 - object.z;
    if (approx_distance(a.x - object.x, a.y - object.y, dz) > reach) continue;
    // Each actor in reach makes its own roll, with the same resistance kind as the single-target
    // form of 9030.
    if (!combat_state.actor_fails_resistance(a, 10)) continue;
    if (object.spell_id < 0 || object.spell_id >= Actor::kEffects) continue;
    TimedEffect& e = a.effects[object.spell_id];
    e.expiry = party.game_time + game_seconds_to_ticks(object.spell_level);
    e.mastery = static_cast<uint16_t>(object.spell_mastery);
    e.power = 4;
    a.flags |= ACTOR_HOSTILE;
  }
}
