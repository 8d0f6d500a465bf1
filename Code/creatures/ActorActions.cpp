// The actions that put an actor into a new state.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Damage.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/data/FrameTables.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/TrigTables.h"
#include "party/DescriptionLists.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

// Puts an actor, named by its slot in the actors array, into a new state such as standing,
// pursuing, fleeing, attacking or dying. The usual path takes a direction to the target, turns the
// actor by it, and calls begin, which stores the state and its length and restarts the action
// clock. An action that does not suit the moment hands over to a milder one: pursuit and flight
// fall back to idling, and an attack without line of sight becomes a strafe or a wait. Death and
// revival write those fields themselves. Angles run 2048 to the full turn, hence the masks with
// 2047.
int rnd() { return plat::crt_rand(); }

bool valid(int slot) { return slot >= 0 && slot < kMaxActors; }

// A direction the caller already has is used as it is, and z_offset then has no effect; it counts
// only when the direction is worked out here.
DirectionInfo direction_or(int slot, int32_t target, const DirectionInfo* dir, int32_t z_offset = 0) {
  return dir ? *dir : get_direction_between(actor_object_id(slot), target, z_offset);
}

bool never_moves(const Actor& a) { return monster_is_of_kind(a.monster.id, 6); }

void stop(Actor& a) { a.velocity_x = a.velocity_y = a.velocity_z = 0; }

// The length is clamped because action_length holds 16 bits, so a very long action stops at
// INT16_MAX instead of wrapping negative. Velocity is left alone; actions that must stand still
// call stop themselves.
void begin(Actor& a, int16_t state, int32_t length) {
  a.ai_state = state;
  a.action_length = static_cast<int16_t>(std::clamp<int32_t>(length, 0, INT16_MAX));
  a.action_time = 0;
  a.update_animation();
}


}  // namespace

// A frame total of 16 gives 128 ticks. Group 0, a group outside the table or a table not loaded
// gives 0, which actor_stand later reads as "pick a random time".
int32_t sprite_group_ticks(int group) {
  if (group <= 0 || group >= sprite_frame_table.frame_count || !sprite_frame_table.frames) return 0;
  return 8 * sprite_frame_table.frames[group].total;
}

// start_attack asks this to choose the casting animation: the spells listed here use their own
// state for the whole ranged animation, and any other number gets the short fidget.
bool is_aimed_monster_spell(int spell) {
  switch (spell) {
    case 5: case 17: case 38: case 46: case 47: case 51: case 73: case 77: case 80: case 85: case 86: case 95:
      return false;
    default: return true;
  }
}

// The result 0 means no such missile, and actor_fire_missile then launches nothing; 12 is among
// the numbers without an object.
int missile_object_kind(int missile_kind) {
  switch (missile_kind) {
    case 1: return 545;
    case 2: return 550;
    case 3: return 510;
    case 4: return 500;
    case 5: return 515;
    case 6: return 505;
    case 7: return 530;
    case 8: return 525;
    case 9: return 520;
    case 10: return 535;
    case 11: return 540;
    case 13: return 555;
    default: return 0;
  }
}

void actor_play_sound(int slot, int which) {
  if (!valid(slot) || which < 0 || which > 3) return;
  const Actor& a = actors[slot];
  const int id = a.sound_ids[which];
  if (id == 0) return;
  int rate = 0;
  int position = -1;
  // An active size buff of power 2, 3 or 4 picks its own playback rate; any other power leaves the
  // defaults of rate 0 and position -1.
  if (a.buff_active(ACTOR_BUFF_SIZE)) {
    switch (a.effects[ACTOR_BUFF_SIZE].power) {
      case 2: rate = 33075, position = 0; break;
      case 3: rate = 44100, position = 0; break;
      case 4: rate = 55125, position = 0; break;
      default: break;
    }
  }
  sound_system.play_sound(id, actor_object_id(slot), 0, position, 0, 0, 0, rate);
}

// Stops for 128 to 255 ticks without turning, so unlike actor_stand it needs no target.
void actor_pause(int slot) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  stop(a);
  begin(a, ACTOR_STANDING, 128 + rnd() % 128);
}

void actor_stand(int slot, int32_t target, int32_t time, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  const DirectionInfo d = direction_or(slot, target, dir);
  a.yaw = static_cast<uint16_t>(d.yaw & 2047);
  stop(a);
  // A time of 0 asks for a random wait of 256 to 511 ticks, so a group of idle actors does not
  // move in step.
  begin(a, ACTOR_STANDING, time ? time : 256 + rnd() % 256);
}

void actor_fidget(int slot, int32_t target, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  const DirectionInfo d = direction_or(slot, target, dir);
  a.yaw = static_cast<uint16_t>(d.yaw & 2047);
  const int32_t length = sprite_group_ticks(a.sprite_groups[ANIM_FIDGET]);
  const int32_t bearing = trig_tables.atan2(a.x - outdoor_camera.x, a.y - outdoor_camera.y);
  // Holds only while the actor faces the camera to within about 128 units, a sixteenth of a turn,
  // either side. With bearing 0, yaw 1024 gives 2176, whose masked bits are 0, so it fidgets; yaw
  // 0 gives 1152, which leaves 0x400, so it merely stands for the same length.
  if ((((a.yaw + 128 - bearing) + 1024) & 0x700) == 0) {
    stop(a);
    begin(a, ACTOR_FIDGETING, length);
    if (rnd() % 100 < 5) actor_play_sound(slot, ACTOR_SOUND_FIDGET);
  } else {
    actor_stand(slot, target, length, &d);
  }
}

void actor_idle(int slot, int32_t target, int32_t time, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  const DirectionInfo d = direction_or(slot, target, dir);
  // An even chance of standing or fidgeting. The given time reaches only the standing branch,
  // since a fidget lasts as long as its animation. Both get the direction found here, so it is not
  // computed twice.
  if (rnd() % 2 == 0) {
    actor_stand(slot, target, time, &d);
    actors[slot].pitch = static_cast<int16_t>(d.pitch);
  } else {
    actor_fidget(slot, target, &d);
  }
}

void actor_face_party(int slot, int32_t target, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  const DirectionInfo d = direction_or(slot, target, dir);
  // One call in twenty fidgets instead, which keeps a facing actor from looking frozen.
  if (rnd() % 100 < 5) {
    actor_fidget(slot, target, &d);
    return;
  }
  a.yaw = static_cast<uint16_t>(d.yaw & 2047);
  a.pitch = static_cast<int16_t>(d.pitch);
  stop(a);
  begin(a, ACTOR_FACING_PARTY, 256);
}

void actor_pursue(int slot, int32_t target, int32_t time, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  if (never_moves(a)) {
    actor_idle(slot, target, time ? time : 256, dir);
    return;
  }
  // A flyer chasing a party on the ground aims above the target, and higher still outdoors if its
  // first attack is a missile. The offset matters only when the caller passed no direction.
  int32_t offset = 0;
  if (a.monster.flies && !party.flying) {
    offset = party.height;
    if (a.monster.attack1_missile && map_kind == MAP_KIND_OUTDOOR) offset = a.radius + 512;
  }
  const DirectionInfo d = direction_or(slot, target, dir, offset);
  if (d.distance < kMeleeDistance) {
    actor_idle(slot, target, time ? time : 256, &d);
    return;
  }
  // A given time becomes a random length from time to twice time less one. Otherwise the length
  // follows the distance, at most 128: 150 away at speed 200 gives 96, while 300 away would give
  // 192 and is cut to 128. Speed 0 gives 0 and avoids the division.
  int32_t length;
  if (time)
    length = rnd() % time + time;
  else
    length = a.move_speed ? std::min<int32_t>(int32_t(int64_t{d.horizontal_distance} * 128 / a.move_speed), 128) : 0;
  // The heading is an eighth of a turn to one side, chosen afresh at each call, so repeated
  // pursuits close in on a zigzag.
  a.yaw = static_cast<uint16_t>((d.yaw + (rnd() % 2 == 0 ? -256 : 256)) & 2047);
  a.pitch = static_cast<int16_t>(d.pitch);
  begin(a, ACTOR_PURSUING, length);
  if (rnd() % 100 < 2) actor_play_sound(slot, ACTOR_SOUND_ATTACK);
}

// Heads straight for the target, unlike actor_pursue. The caller sets how near is near enough, and
// a given time is used exactly. Without one the leg is at most 32 ticks, so the heading can be
// renewed often.
void actor_pursue_direct(int slot, int32_t target, int32_t time, const DirectionInfo* dir, int32_t min_distance) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  if (never_moves(a)) {
    actor_idle(slot, target, time ? time : 256, dir);
    return;
  }
  const DirectionInfo d = direction_or(slot, target, dir);
  if (d.distance < min_distance) {
    actor_idle(slot, target, time ? time : 256, &d);
    return;
  }
  int32_t length;
  if (time)
    length = time;
  else
    length = a.move_speed ? std::min<int32_t>(int32_t(int64_t{d.horizontal_distance} * 128 / a.move_speed), 32) : 0;
  a.yaw = static_cast<uint16_t>(d.yaw & 2047);
  a.pitch = static_cast<int16_t>(d.pitch);
  begin(a, ACTOR_PURSUING, length);
}

void actor_strafe(int slot, int32_t target, int side, int32_t time, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  if (never_moves(a)) {
    actor_idle(slot, target, time ? time : 256, dir);
    return;
  }
  const DirectionInfo d = direction_or(slot, target, dir);
  // An actor without speed cannot circle, so it stands; a time of 0 is passed on and becomes a
  // random wait.
  if (a.move_speed == 0) {
    actor_stand(slot, target, time, &d);
    return;
  }
  if (d.distance < kMeleeDistance) {
    actor_stand(slot, target, time ? time : 256, &d);
    return;
  }
  // A point at the target's horizontal distance from it, a little off the line back to the actor.
  int32_t tx, ty, tz;
  object_point(target, 0, &tx, &ty, &tz);
  // Adding 1024 reverses the direction, so it runs from the target back to the actor. The 16 units
  // then shift it sideways: at a distance of 1000 the point lies about 49 to one side. An odd side
  // goes one way and an even side the other.
  const int32_t angle = (d.yaw + 1024 + ((side & 1) ? -16 : 16)) & 2047;
  // The table's cosine is scaled by 65536, so the product is taken in 64 bits and shifted back
  // down.
  const int32_t px = tx + int32_t((int64_t{d.horizontal_distance} * trig_tables.cos(angle)) >> 16);
  const int32_t py = ty + int32_t((int64_t{d.horizontal_distance} * trig_tables.sin(angle)) >> 16);
  a.yaw = static_cast<uint16_t>(trig_tables.atan2(px - a.x, py - a.y) & 2047);
  a.pitch = static_cast<int16_t>(d.pitch);
  begin(a, ACTOR_PURSUING, time ? time : 128);
}

void actor_flee(int slot, int32_t target, int32_t time, const DirectionInfo* dir) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  if (!a.can_act()) return;
  const DirectionInfo d = direction_or(slot, target, dir);
  // Fleeing from another actor within melee distance turns into idling, while fleeing from the
  // party at that range still runs. The time argument is used only in this branch.
  if (never_moves(a) || (object_id_kind(target) == OBJECT_ID_ACTOR && d.distance < kMeleeDistance)) {
    actor_idle(slot, target, time ? time : 256, &d);
    return;
  }
  const int32_t length =
      a.move_speed ? std::min<int32_t>(int32_t(int64_t{d.horizontal_distance} * 128 / a.move_speed), 256) : 0;
  // The random offset of 512 to 1535 centres on 1024, straight away from the target, so the actor
  // runs somewhere into the half circle behind it.
  a.yaw = static_cast<uint16_t>((d.yaw + 512 + rnd() % 1024) & 2047);
  a.pitch = static_cast<int16_t>(d.pitch);
  begin(a, ACTOR_FLEEING, length);
}

void actor_wander(int slot, int32_t target, int32_t radius, int32_t time) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  if (never_moves(a)) {
    actor_idle(slot, target, time ? time : 256, nullptr);
    return;
  }
  const int32_t dx = std::abs(a.start_x - a.x), dy = std::abs(a.start_y - a.y);
  // A cheap distance from the start point without a square root: the larger axis plus half the
  // smaller. Offsets of 300 and 400 give 550, where the true distance is 500.
  int32_t distance = std::max(dx, dy) + std::min(dx, dy) / 2;
  if (a.monster.movement == 3 && distance < 128) {
    actor_stand(slot, target, 256, nullptr);
    return;
  }
  // Up to fifteen sixteenths of the radius is added, so the walk can carry the actor past its
  // start point and out the other side.
  distance += radius * (rnd() & 15) / 16;
  if (rnd() % 100 < 25) {
    actor_pause(slot);
    return;
  }
  // The heading leads back to the start point, give or take 128, which keeps a wanderer near home.
  const int32_t yaw = ((trig_tables.atan2(a.start_x - a.x, a.start_y - a.y) & 2047) - 128 + rnd() % 256);
  // The smaller way round the circle: from yaw 2000 to 40 the masked difference is 88, and from 40
  // to 2000 it is 1960, which the next line also turns into 88.
  int32_t turn = std::abs(((yaw - a.yaw) & 2047));
  turn = std::min(turn, 2048 - turn);
  // A turn above an eighth of the circle is put off by standing first, unless the animating flag
  // is set, in which case the actor may swing round at once.
  if (turn <= 256 || (a.flags & ACTOR_ANIMATING)) {
    a.yaw = static_cast<uint16_t>(yaw & 2047);
    begin(a, ACTOR_WANDERING, a.move_speed ? int32_t(int64_t{distance} * 32 / a.move_speed) : 0);
    if (rnd() % 100 < 2) actor_play_sound(slot, ACTOR_SOUND_ATTACK);
  } else {
    actor_stand(slot, target, 256, nullptr);
  }
}

// ---- attacks ----

namespace {

// Any target that is not an actor with a valid index resolves to the party's eye level, so the
// result is true on both paths.
bool target_point(int32_t target, int32_t* x, int32_t* y, int32_t* z) {
  const int32_t index = object_id_index(target);
  if (object_id_kind(target) == OBJECT_ID_ACTOR && index >= 0 && index < kMaxActors) {
    const Actor& t = actors[index];
    *x = t.x, *y = t.y, *z = t.z + int32_t(t.height * 0.75);
    return true;
  }
  *x = party.x, *y = party.y, *z = party.z + party.eye_level_copy;
  return true;
}

double recovery_factor() { return kMonsterRecoveryScale * double(ini_settings.actor_recovery_factor); }

// The order must match kStates in start_attack, which is indexed by these values.
enum AttackKind { MELEE, MISSILE1, MISSILE2, SPELL1, SPELL2 };

void start_attack(int slot, int32_t target, const DirectionInfo* dir, AttackKind kind) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  const DirectionInfo d = direction_or(slot, target, dir);
  int32_t tx, ty, tz;
  target_point(target, &tx, &ty, &tz);
  const int32_t az = a.z + int32_t(a.height * 0.75);
  bool sight = has_line_of_sight(tx, ty, tz, a.x, a.y, az);
  // A first missile may also pass the test in the opposite direction, so one clear result out of
  // two is enough; the other kinds get a single test.
  if (!sight && kind == MISSILE1) sight = has_line_of_sight(a.x, a.y, az, tx, ty, tz);
  if (!sight) {
    // With the view blocked, a melee actor of this movement and AI type waits where it is, and
    // others step round the target for a better view. Ranged attackers take their side from the
    // slot, so one actor keeps circling the same way, while melee picks at random.
    if (kind == MELEE && a.monster.movement == 5 && a.monster.ai_type == 1)
      actor_stand(slot, target, 0, &d);
    else
      actor_strafe(slot, target, kind == MELEE ? rnd() : slot, 64, &d);
    return;
  }
  static constexpr int16_t kStates[] = {ACTOR_MELEE_ATTACK, ACTOR_MISSILE_ATTACK1, ACTOR_MISSILE_ATTACK2,
                                        ACTOR_CASTING_SPELL1, ACTOR_CASTING_SPELL2};
  a.yaw = static_cast<uint16_t>(d.yaw & 2047);
  const int32_t length = sprite_group_ticks(a.sprite_groups[kind == MELEE ? ANIM_MELEE : ANIM_RANGED]);
  int32_t recovery = a.monster.id < MonsterStats::kRows ? monster_stats.infos[a.monster.id].recovery : 0;
  if (a.buff_active(ACTOR_BUFF_SLOWED)) recovery *= 2;
  // Turn-based combat keeps the table's recovery; real time scales it. First missiles and spells
  // also add the animation length: recovery 100, factor 2 and 48 ticks give 248, against 200 for
  // melee or the second missile. Slowing has already doubled the base in both modes.
  if (!party.turn_based) {
    const int32_t scaled = int32_t(recovery * recovery_factor());
    recovery = (kind == MISSILE1 || kind == SPELL1 || kind == SPELL2) ? length + scaled : scaled;
  }
  a.monster.recovery = recovery;
  stop(a);
  const int spell = kind == SPELL1 ? a.monster.spell1 : kind == SPELL2 ? a.monster.spell2 : 0;
  if ((kind == SPELL1 || kind == SPELL2) && is_aimed_monster_spell(spell)) {
    // The fidget animation shows the casting; the state stays the spell's.
    begin(a, ACTOR_FIDGETING, 64);
    a.ai_state = kStates[kind];
  } else {
    begin(a, kStates[kind], length);
  }
  actor_play_sound(slot, ACTOR_SOUND_ATTACK);
}

}  // namespace

void actor_start_melee(int slot, int32_t target, const DirectionInfo* dir) { start_attack(slot, target, dir, MELEE); }
void actor_start_missile(int slot, int32_t target, const DirectionInfo* dir) {
  start_attack(slot, target, dir, MISSILE1);
}
void actor_start_missile2(int slot, int32_t target, const DirectionInfo* dir) {
  start_attack(slot, target, dir, MISSILE2);
}
void actor_start_spell(int slot, int32_t target, const DirectionInfo* dir) { start_attack(slot, target, dir, SPELL1); }
void actor_start_spell2(int slot, int32_t target, const DirectionInfo* dir) {
  start_attack(slot, target, dir, SPELL2);
}

namespace {

// A missile or blast template of the kind, launched by the actor from three quarters of its height.
WorldObject launch_template(const Actor& a, int slot, int kind) {
  return world_object_template(kind, a.x, a.y, a.z + int32_t(a.height * 0.75), actor_object_id(slot));
}

}  // namespace

void actor_fire_missile(int slot, const DirectionInfo& dir, int missile_kind, int attack_slot) {
  if (!valid(slot)) return;
  const int kind = missile_object_kind(missile_kind);
  if (kind == 0) return;
  const Actor& a = actors[slot];
  WorldObject t = launch_template(a, slot, kind);
  // The range band is fixed at launch from the distance to the target, not from how far the
  // missile later flies.
  t.range_band = static_cast<uint8_t>(range_band_for_distance(dir.distance));
  t.attack_kind = static_cast<uint8_t>(attack_slot);
  const ObjectDescription* look = object_descriptions.at(t.description_index);
  const int speed = look ? look->speed : 0;
  // Kept apart because fire overwrites the template's height, and the extra shots must start from
  // the original one.
  const int32_t z = t.z;
  // In turn-based combat each missile is counted in flight until it lands.
  if (party.turn_based) t.flags |= OBJECT_IN_FLIGHT_TURN;
  auto fire = [&](int32_t at_z, int yaw) {
    t.z = at_z;
    t.yaw = static_cast<int16_t>(yaw & 2047);
    // Only a missile that was really created is counted, so a failed launch does not add to the
    // effects in flight.
    if (create_world_object(t, yaw & 2047, dir.pitch, speed, 0) >= 0 && party.turn_based)
      turn_based_combat.effect_launched();
  };
  fire(z, dir.yaw);
  // With this ability a value of 2 adds a second missile 40 units higher, and 3 adds two more
  // fanned 30 units to each side, making three.
  if (a.monster.special_ability == 1) {
    if (a.monster.special_values[2] == 2) fire(z + 40, dir.yaw);
    if (a.monster.special_values[2] == 3) {
      fire(z, dir.yaw + 30);
      fire(z, dir.yaw - 30);
    }
  }
}

void actor_explode(int slot) {
  if (!valid(slot)) return;
  WorldObject t = launch_template(actors[slot], slot, OBJECT_KIND_BLAST);
  t.range_band = 3;
  t.attack_kind = 4;
  create_world_object(t, 0, 0, 0, 0);
}

// ---- hits, death and life ----

void actor_react_to_hit(int slot, int32_t attacker, int force) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  // Recorded before begin replaces the fleeing state, after which it could no longer be told that
  // the actor was hit in flight.
  if (a.ai_state == ACTOR_FLEEING) a.flags |= ACTOR_FLEEING_HIT;
  // Must come before hostility is set to 4, or the test would fail and the flag would stay.
  if (a.monster.hostility != 4) a.flags &= ~ACTOR_UNPROVOKED;
  a.monster.hostility = 4;
  a.effects[ACTOR_BUFF_CHARM].reset();
  a.effects[ACTOR_BUFF_AFRAID].reset();
  // A hit without force does not interrupt a flinch or an attack under way; the changes above
  // still stand. Any other force always brings on the flinch.
  if (force == 0) {
    switch (a.ai_state) {
      case ACTOR_FLINCHING:
      case ACTOR_MELEE_ATTACK:
      case ACTOR_MISSILE_ATTACK1:
      case ACTOR_MISSILE_ATTACK2:
      case ACTOR_CASTING_SPELL1:
      case ACTOR_CASTING_SPELL2: return;
      default: break;
    }
  }
  const DirectionInfo d = get_direction_between(actor_object_id(slot), attacker, 0);
  a.yaw = static_cast<uint16_t>(d.yaw & 2047);
  begin(a, ACTOR_FLINCHING, sprite_group_ticks(a.sprite_groups[ANIM_HIT]));
  actor_play_sound(slot, ACTOR_SOUND_HIT);
}

void actor_die(int slot) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  a.action_time = 0;
  a.ai_state = ACTOR_DYING;
  a.animation = ANIM_DYING;
  a.hit_points = 0;
  a.action_length = static_cast<int16_t>(std::min<int32_t>(sprite_group_ticks(a.sprite_groups[ANIM_DYING]), INT16_MAX));
  a.effects[ACTOR_BUFF_PARALYZED].reset();
  a.effects[ACTOR_BUFF_STONED].reset();
  // Played before the loop below clears the effects, because actor_play_sound reads the size buff
  // to choose its rate.
  actor_play_sound(slot, ACTOR_SOUND_DEATH);
  // No killer is passed in, so any death of the hunted monster id marks the bounty as done.
  for (int i = 0; i < Party::kTownHalls; ++i)
    if (party.bounty_monster[i] == int16_t(a.monster.id)) party.bounty_killed[i] = 1;
  for (TimedEffect& e : a.effects) e.reset();
  int item = 0;
  const int id = a.monster.id;
  if (id >= 22 && id <= 24) item = 214;
  else if (id >= 25 && id <= 27) item = 204;
  else if (id >= 85 && id <= 87) item = 207;
  else if (id >= 112 && id <= 114) item = 217;
  else if (id >= 250 && id <= 252) item = 202;
  // Only the id ranges above have an item to drop, and they drop it one time in five.
  if (item && rnd() % 100 < 20) {
    Item dropped;
    dropped.id = item;
    spawn_world_objects(item_table.kind(item).sprite_index, a.x, a.y, a.z + 16, 200 + rnd() % 200, 1, true,
                        OBJECT_OWN_ITEM, &dropped);
  }
  if (a.monster.special_ability == 3) actor_explode(slot);
}

// Uses the dying animation and its length; collect_actor plays that group in reverse while the
// state is resurrecting, so the body gets up. Hit points return to the monster's full value.
void actor_revive(int slot) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  a.action_time = 0;
  a.ai_state = ACTOR_RESURRECTING;
  a.animation = ANIM_DYING;
  a.action_length = static_cast<int16_t>(std::min<int32_t>(sprite_group_ticks(a.sprite_groups[ANIM_DYING]), INT16_MAX));
  a.hit_points = static_cast<int16_t>(a.monster.hit_points);
  actor_play_sound(slot, ACTOR_SOUND_DEATH);
}

void apply_actor_schedule(int slot, int hour, bool move_now) {
  if (!valid(slot)) return;
  Actor& a = actors[slot];
  if (!a.can_act()) return;
  int chosen = 7;
  // Searching from the last entry down finds the latest one already started, which relies on start
  // hours rising with the index. With active entries at 6 and 18, hour 20 takes the second and
  // hour 10 the first; before any has started, entry 7 is used.
  for (int i = 7; i >= 0; --i)
    if ((a.schedule[i].flags & 1) && a.schedule[i].start_hour <= hour) {
      chosen = i;
      break;
    }
  const ActorScheduleEntry& e = a.schedule[chosen];
  // Nothing happens while the entry already applies, so repeated calls do not pull a wandering
  // actor back; move_now moves it only when the entry changes.
  if (e.x != a.start_x || e.y != a.start_y || e.z != a.start_z || e.movement != a.monster.movement) {
    a.start_x = e.x, a.start_y = e.y, a.start_z = e.z;
    a.monster.movement = e.movement;
    if (move_now) a.x = e.x, a.y = e.y, a.z = e.z;
  }
}
