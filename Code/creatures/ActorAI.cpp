// The per-frame actor update, relations, targets, the active list and the attack queue.
#include "creatures/ActorAI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/CombatRules.h"
#include "creatures/MonsterSpells.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

// Each call of update_actors rebuilds the active list by gathering actors near the party and
// sorting them by distance. In real time, the listed slots then get a full turn: target search,
// effect expiry, release of a finished action and a new decision. Actors outside the list just run
// their current action to its end. ACTOR_ACTIVE must match the list, because the flag picks which
// of the two treatments an actor gets. Entry i of both arrays describes the same actor, and
// entries at or past active_actor_count are stale.
int32_t active_actor_count = 0;
int32_t active_actors[kMaxActiveActors] = {};
int32_t active_actor_distances[kMaxActiveActors] = {};
AttackQueue attack_queue;

namespace {

int rnd() { return plat::crt_rand(); }

bool valid_actor(int slot) { return slot >= 0 && slot < actor_count && slot < kMaxActors; }

// Three quarters of the height, cut to a whole number: an actor 150 tall at z 100 is aimed at 212.
int32_t actor_aim_z(const Actor& a) { return a.z + int32_t(a.height * 0.75); }

}  // namespace

// ---- directions ----

void object_point(int32_t id, int32_t z_offset, int32_t* x, int32_t* y, int32_t* z) {
  *x = *y = *z = 0;
  // The outputs are already zero, so a wrong index or an unhandled kind yields the map origin and
  // callers get no error.
  const int32_t index = object_id_index(id);
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT:
      if (index >= 0 && index < kMaxWorldObjects) {
        const WorldObject& o = world_objects[index];
        *x = o.x, *y = o.y, *z = o.z;
      }
      break;
    case OBJECT_ID_ACTOR:
      if (index >= 0 && index < kMaxActors) {
        const Actor& a = actors[index];
        *x = a.x, *y = a.y, *z = actor_aim_z(a);
      }
      break;
    case OBJECT_ID_PARTY:
      // Index 0 is the party as a whole. A z_offset of 0 selects the eye level, so a caller cannot
      // ask for the party's feet this way.
      if (index == 0) {
        *x = party.x, *y = party.y;
        *z = party.z + (z_offset != 0 ? z_offset : party.eye_level);
      } else if (index >= 1 && index <= 4) {
        // A member's shooting point: a third of the party's height, moved sideways.
        static constexpr int32_t kSide[5] = {0, 24, 8, 8, 24};
        // A full turn is 2048 units, so 512 is a quarter turn. Members 1 and 2 go to one side, 3
        // and 4 to the other. At party yaw 0 member 1 is offset by about (0, 24) and member 4 by
        // (0, -24).
        const int32_t turn = index <= 2 ? 512 : -512;
        const int32_t yaw = (party.yaw + turn) & 2047;
        *x = party.x + int32_t((int64_t{kSide[index]} * trig_tables.cos(yaw)) >> 16);
        *y = party.y + int32_t((int64_t{kSide[index]} * trig_tables.sin(yaw)) >> 16);
        *z = party.z + party.height / 3;
      }
      break;
    case OBJECT_ID_DECORATION:
      if (index >= 0 && index < kDecorationSlots) {
        const Decoration& d = decorations[index];
        *x = d.x, *y = d.y, *z = d.z;
      }
      break;
    case OBJECT_ID_FACET:
      if (map_kind == MAP_KIND_INDOOR && indoor_level.facets && index >= 0 && index < indoor_level.facet_count) {
        // The point is the middle of the bounding box, which need not lie on the facet itself.
        const BLVFacet& f = indoor_level.facets[index];
        *x = (f.min_x + f.max_x) / 2, *y = (f.min_y + f.max_y) / 2, *z = (f.min_z + f.max_z) / 2;
      }
      break;
    default:
      break;
  }
}

DirectionInfo get_direction_between(int32_t from_id, int32_t to_id, int32_t z_offset) {
  int32_t fx, fy, fz, tx, ty, tz;
  object_point(from_id, z_offset, &fx, &fy, &fz);
  object_point(to_id, z_offset, &tx, &ty, &tz);
  // Subtracting as doubles keeps far-apart coordinates from overflowing 32 bits. From (0, 0, 0) to
  // (300, 400, 0) the distance is 500, x is 39321 and y is 52428.
  const double dx = double(tx) - fx, dy = double(ty) - fy, dz = double(tz) - fz;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  DirectionInfo out;
  // This also keeps the divisions below away from zero when both ids resolve to the same point.
  if (distance <= 1.0) return out;
  const double horizontal = std::sqrt(dx * dx + dy * dy);
  out.x = int32_t(dx / distance * 65536.0);
  out.y = int32_t(dy / distance * 65536.0);
  out.z = int32_t(dz / distance * 65536.0);
  out.distance = int32_t(std::min(distance, 2147483647.0));
  out.horizontal_distance = int32_t(std::min(horizontal, 2147483647.0));
  out.yaw = trig_tables.atan2(int32_t(dx), int32_t(dy));
  out.pitch = trig_tables.atan2(out.horizontal_distance, int32_t(dz));
  return out;
}

// ---- relations ----

int actor_relation_class(const Actor* actor) {
  if (!actor) return 0;
  if (actor->buff_active(ACTOR_BUFF_ENSLAVED)) return 0;
  // An ally class replaces the class derived from the monster id, and 9999 puts the actor on the
  // party's side. The cap keeps a large unsigned value from turning negative as an int.
  if (actor->ally_class > 0) return actor->ally_class == 9999 ? 0 : int(std::min<uint32_t>(actor->ally_class, 100000));
  if (actor->monster.id == 0) return 0;
  // Monster ids come in threes that share a class: 1 to 3 give class 1, 4 to 6 give class 2.
  return (int(actor->monster.id) - 1) / 3 + 1;
}

namespace {

int hostility_between(int a_class, int b_class) {
  // The table covers classes 0 to 88. Any class beyond it, such as an ally class of 200, counts as
  // friendly here.
  if (a_class < 0 || b_class < 0 || a_class >= 89 || b_class >= 89) return 0;
  return monster_hostility[a_class][b_class];
}

}  // namespace

// The tests run from strongest to weakest and the first match decides: berserk, shared group,
// charm, hostile flag, then the class table. Changing their order changes who fights whom. The
// result is not symmetric, so a and b cannot be swapped freely.
int actor_relation(const Actor* a, const Actor* b) {
  if ((a && a->buff_active(ACTOR_BUFF_BERSERK)) || (b && b->buff_active(ACTOR_BUFF_BERSERK))) return 4;
  // Group 0 means no group, so two actors that both have 0 are not made friends by it.
  if (a && b && a->group != 0 && a->group == b->group) return 0;
  int a_class = actor_relation_class(a);
  const int b_class = actor_relation_class(b);
  // Charm makes peace just with class 0. A charmed actor facing another monster class still goes
  // by the rules below.
  if (a && a->buff_active(ACTOR_BUFF_CHARM) && b_class == 0) return 0;
  if (b && b->buff_active(ACTOR_BUFF_CHARM) && a_class == 0) return 0;
  const bool a_enslaved = a && a->buff_active(ACTOR_BUFF_ENSLAVED);
  const bool b_enslaved = b && b->buff_active(ACTOR_BUFF_ENSLAVED);
  if (a && !a_enslaved && (a->flags & ACTOR_HOSTILE) && b_class == 0) return 4;
  if (a && b && !a_enslaved && (b->flags & ACTOR_HOSTILE)) {
    if (a_class == 0) return 4;
  } else if (a_class == 0) {
    if (b && !b_enslaved && (b->flags & ACTOR_HOSTILE)) return 4;
    // For an a of class 0 the table is read from b's side, and any non-zero entry becomes full
    // hostility: a 1 in b's row gives 4.
    if (hostility_between(b_class, 0) != 0) return 4;
    a_class = 0;
  }
  return std::min(hostility_between(a_class, b_class), 4);
}

// ---- targets ----

namespace {

int range_for(int level) { return kEngagementRange[std::clamp(level, 0, 4)]; }

// Range is tested per axis, so the area is a box and its corners reach farther than the range
// itself.
bool within(int64_t d, int range) { return std::llabs(d) <= range; }

}  // namespace

// Keeps the nearest enemy by squared distance, with the party measured last against the best
// actor. It also changes the searching actor: last_attacker is cleared once that attacker is
// defeated.
void find_actor_target(int actor, int32_t* out_id, bool allow_party) {
  *out_id = 0;
  if (!valid_actor(actor)) return;
  Actor& a = actors[actor];
  uint64_t best = UINT64_MAX;
  int32_t best_id = 0;
  const int table_hostility = a.monster.id < MonsterStats::kRows ? monster_stats.infos[a.monster.id].hostility : 0;
  for (int i = 0; i < actor_count; ++i) {
    if (i == actor) continue;
    Actor& b = actors[i];
    switch (b.ai_state) {
      case ACTOR_DYING:
      case ACTOR_DEAD:
      case ACTOR_REMOVED:
      case ACTOR_SUMMONED:
      case ACTOR_DISABLED: continue;
      default: break;
    }
    int level;
    // Whoever last struck this actor counts as level 4 whatever the relation says. A member of the
    // same non-zero group is skipped instead, and a defeated attacker falls back to the ordinary
    // relation.
    if (a.last_attacker == actor_object_id(i)) {
      if (b.is_defeated()) {
        a.last_attacker = 0;
        level = actor_relation(&a, &b);
      } else if (a.group == b.group && (a.group != 0 || b.group != 0)) {
        continue;
      } else {
        level = 4;
      }
    } else {
      level = actor_relation(&a, &b);
    }
    if (level == 0) continue;
    // The level has already decided whether b is an enemy. For a roused actor the range then comes
    // from its monster row: a row value of 2 limits the search to 2560 even if the relation is 4.
    if (a.monster.hostility != 0) level = table_hostility;
    const int range = range_for(level);
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y, dz = int64_t{b.z} - a.z;
    if (!within(dx, range) || !within(dy, range) || !within(dz, range)) continue;
    // Sight is asked after the range test, so distant actors never cost a sight check.
    if (!can_see(actor_object_id(i), actor_object_id(actor))) continue;
    const uint64_t d2 = uint64_t(dx * dx + dy * dy + dz * dz);
    if (d2 < best) {
      best = d2;
      best_id = actor_object_id(i);
    }
  }
  if (allow_party && !party.effects[PARTY_BUFF_INVISIBILITY].is_active()) {
    int level = actor_relation(&a, nullptr);
    if ((a.flags & ACTOR_HOSTILE) && !a.buff_active(ACTOR_BUFF_ENSLAVED) && !a.buff_active(ACTOR_BUFF_CHARM) &&
        !a.buff_active(ACTOR_BUFF_SUMMONED))
      level = 4;
    if (level != 0) {
      // A roused actor looks for the party out to 10240; otherwise the level decides, so level 1
      // reaches 1024.
      const int range = a.monster.hostility != 0 ? 10240 : range_for(level);
      const int64_t dx = int64_t{party.x} - a.x, dy = int64_t{party.y} - a.y, dz = int64_t{party.z} - a.z;
      // No sight test is made for the party here. The strict comparison means an actor at exactly
      // the same distance stays the target.
      if (within(dx, range) && within(dy, range) && within(dz, range) && uint64_t(dx * dx + dy * dy + dz * dz) < best)
        best_id = PARTY_OBJECT_ID;
    }
  }
  *out_id = best_id;
}

// ---- the active list ----

namespace {

struct Candidate {
  int32_t distance;
  int32_t slot;
};

int32_t distance_to_party(const Actor& a) {
  const int32_t d = approx_distance(std::abs(party.x - a.x), std::abs(party.y - a.y), std::abs(party.z - a.z));
  // Measured to the actor's edge and never negative: 500 with a radius of 40 gives 460, and an
  // overlapping actor gives 0.
  return std::max(d - a.radius, 0);
}

// Exchange sort, position by position, ascending.
void sort_candidates(Candidate* c, int n) {
  // After pass i, entry i is final. Equal distances may change order, since a swap can carry an
  // entry past its equal: 5a, 5b, 3 becomes 3, 5b, 5a.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (c[j].distance < c[i].distance) std::swap(c[i], c[j]);
}

// Shared scratch space for both list updates, valid until the next gather_candidates. It has room
// for every actor slot, so gathering needs no check as long as actor_count stays within
// kMaxActors.
Candidate candidates[kMaxActors];

// Marks an actor near the party for the danger flags; true when it is a candidate.
int gather_candidates(int32_t limit, bool mark_near) {
  int n = 0;
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    // Cleared on every actor, including those that cannot act, so the caller must set the flag
    // again on the ones it lists.
    a.flags &= ~ACTOR_ACTIVE;
    if (a.can_act()) {
      const int32_t d = distance_to_party(a);
      if (d < limit) {
        a.flags &= ~ACTOR_HOSTILE_NEAR;
        if ((a.flags & ACTOR_HOSTILE) || actor_relation(&a, nullptr) != 0) {
          a.flags |= ACTOR_HOSTILE_NEAR;
          // The two bits nest: a hostile actor at 307 sets both, one at 308 just 0x20. Callers
          // clear both first, so they describe the current gathering.
          if (d < kMeleeDistance) party.flags |= 0x10;
          if (d < 5120) party.flags |= 0x20;
        }
        if (mark_near) a.flags |= ACTOR_NEARBY;
        candidates[n++] = {d, i};
        continue;
      }
    }
    // Reached by actors that cannot act or are too far away. With mark_near false the flag is left
    // alone, and the indoor update depends on that.
    if (mark_near) a.flags &= ~ACTOR_NEARBY;
  }
  return n;
}

bool in_active_list(int slot) {
  for (int i = 0; i < active_actor_count; ++i)
    if (active_actors[i] == slot) return true;
  return false;
}

void add_active(int slot, int32_t distance) {
  // A full list drops the actor silently, so the order of the calls decides who gets a place.
  if (active_actor_count >= kMaxActiveActors) return;
  active_actor_distances[active_actor_count] = distance;
  active_actors[active_actor_count++] = slot;
}

}  // namespace

void update_active_actors_outdoor() {
  // Both danger bits must be cleared before gathering, which can set them but never removes them.
  party.flags &= ~uint32_t{0x30};
  const int n = gather_candidates(5632, true);
  sort_candidates(candidates, n);
  active_actor_count = 0;
  for (int i = 0; i < n && i < kMaxActiveActors; ++i) {
    add_active(candidates[i].slot, candidates[i].distance);
    actors[candidates[i].slot].flags |= ACTOR_ACTIVE;
  }
}

// Fills the list in three passes by priority: candidates that are aware or see the party, actors
// in the party's sector, then other candidates marked earlier. The list is therefore sorted within
// a pass but not as a whole.
void update_active_actors_indoor() {
  party.flags &= ~uint32_t{0x30};
  const int party_sector = indoor_level.sectors ? indoor_level.find_sector(party.x, party.y, party.z) : 0;
  const int n = gather_candidates(10240, false);
  sort_candidates(candidates, n);
  active_actor_count = 0;
  for (int i = 0; i < n && active_actor_count < kMaxActiveActors; ++i) {
    Actor& a = actors[candidates[i].slot];
    // Awareness lasts: once set, the sight check is skipped on later updates.
    if ((a.flags & ACTOR_AWARE) || can_see(actor_object_id(candidates[i].slot), PARTY_OBJECT_ID)) {
      a.flags |= ACTOR_AWARE;
      add_active(candidates[i].slot, candidates[i].distance);
    }
  }
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    if (!a.can_act() || a.sector != party_sector) continue;
    // Sharing the party's sector is enough at any distance, even beyond the 10240 limit for
    // candidates. ACTOR_NEARBY is set even if the list had no room.
    if (!in_active_list(i)) add_active(i, distance_to_party(a));
    a.flags |= ACTOR_NEARBY;
  }
  for (int i = 0; i < n; ++i) {
    Actor& a = actors[candidates[i].slot];
    // ACTOR_NEARBY survives gathering indoors, so an actor marked while in the party's sector can
    // still qualify after leaving it.
    if ((a.flags & (ACTOR_NEARBY | ACTOR_AWARE)) && a.can_act() && !in_active_list(candidates[i].slot))
      add_active(candidates[i].slot, candidates[i].distance);
  }
  for (int i = 0; i < active_actor_count; ++i) actors[active_actors[i]].flags |= ACTOR_ACTIVE;
}

// ---- pending hits ----

void AttackQueue::add(int32_t attacker, int32_t reach_units, int32_t at_x, int32_t at_y, int32_t at_z, int kind,
                      bool is_aimed) {
  if (count < 0 || count >= kCapacity) return;
  // Ids, positions and reach are stored in 16 bits and must fit from -32768 to 32767.
  attacker_id[count] = static_cast<int16_t>(attacker);
  x[count] = static_cast<int16_t>(at_x);
  y[count] = static_cast<int16_t>(at_y);
  z[count] = static_cast<int16_t>(at_z);
  reach[count] = static_cast<int16_t>(reach_units);
  attack_kind[count] = static_cast<uint8_t>(kind);
  aimed[count] = is_aimed ? 1 : 0;
  ++count;
}

// ---- the frame ----

bool expire_actor_effects(Actor& a) {
  // The states before expiry are remembered because the rules below act on an effect ending during
  // this call, not on its absence.
  const bool sized = a.buff_active(ACTOR_BUFF_SIZE);
  const bool charmed = a.buff_active(ACTOR_BUFF_CHARM);
  const bool summoned = a.buff_active(ACTOR_BUFF_SUMMONED);
  for (int i = 0; i < Actor::kEffects; ++i)
    if (i != 10) a.effects[i].expire(party.game_time);
  if (sized && !a.buff_active(ACTOR_BUFF_SIZE)) {
    // Monster ids start at 1 and races at 0. If there is no such race, the height stays as it is.
    const MonsterRace* race = monster_races.at(int(a.monster.id) - 1);
    if (race) a.height = static_cast<int16_t>(race->height);
  }
  if (charmed) {
    // Applied on every call while charmed, which undoes any rise made by decide. On the call where
    // the charm ends, the monster row's value comes back.
    a.monster.hostility = 0;
    if (!a.buff_active(ACTOR_BUFF_CHARM) && a.monster.id < MonsterStats::kRows)
      a.monster.hostility = monster_stats.infos[a.monster.id].hostility;
  }
  if (summoned && !a.buff_active(ACTOR_BUFF_SUMMONED)) {
    a.ai_state = ACTOR_REMOVED;
    return true;
  }
  return false;
}

namespace {

void count_down_recovery(Actor& a, int32_t delta) {
  if (a.monster.recovery > 0) a.monster.recovery = std::max(a.monster.recovery - delta, 0);
}

// The scaled time is cut to whole ticks: a recovery of 100 gives 213.
int32_t recovery_ticks(const Actor& a) { return int32_t(a.monster.recovery * kMonsterRecoveryScale); }

// The world-shaking spell's countdown and its blow (outdoors).
void update_armageddon(int32_t delta) {
  // A count of 418 or more is dropped without a blow.
  if (party.armageddon_ticks >= 418) {
    party.armageddon_ticks = 0;
    return;
  }
  if (party.armageddon_ticks <= 0) return;
  // Shakes the view by -8 to 7 units per update; yaw wraps around while pitch is held within 128
  // either way.
  party.yaw = (party.yaw + rnd() % 16 - 8) & 2047;
  party.pitch = std::clamp(party.pitch + rnd() % 16 - 8, -128, 128);
  party.flags |= PARTY_FLAG_WORLD_CHANGED;
  party.armageddon_ticks -= delta;
  turn_based_combat.effect_landed();  // each frame of the countdown lowers the count in flight
  // The blow lands once, on the update where the count reaches or passes zero. At level 10 the
  // damage before resistance is 60.
  if (party.armageddon_ticks > 0) return;
  party.armageddon_ticks = 0;
  const int damage = party.armageddon_level + 50;
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    if (!a.can_act()) continue;
    const int taken = combat_state.actor_resist_damage(a, 5, damage);
    a.hit_points = static_cast<int16_t>(a.hit_points - taken);
    if (taken == 0) continue;
    // An actor left with exactly 0 takes the reaction path. In real-time play the hit_points == 0
    // tests in the two actor updates pick up that value.
    if (a.hit_points < 0) {
      actor_die(i);
      if (a.monster.experience != 0) party_share_experience(a.monster.experience);
    } else {
      actor_react_to_hit(i, PARTY_OBJECT_ID, 0);
    }
  }
  for (int m = 1; m <= Party::kMembers; ++m) {
    Player& p = *player_slots[m];
    if (p.conditions[CONDITION_DEAD] || p.conditions[CONDITION_STONED] || p.conditions[CONDITION_ERADICATED]) continue;
    p.receive_damage(damage, 5);
  }
}

// An actor outside the active list finishes its current action.
void finish_inactive_action(int slot, int32_t delta) {
  Actor& a = actors[slot];
  if (a.ai_state == ACTOR_DEAD || a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED) return;
  if (a.hit_points == 0 && a.ai_state != ACTOR_DYING) actor_die(slot);
  // The result can be ignored because an ended summoning shows as ACTOR_REMOVED on the next line.
  expire_actor_effects(a);
  if (a.ai_state == ACTOR_REMOVED) return;
  // Tested after expiry so that the freeze itself can run out. While it lasts, neither the action
  // nor the recovery advances.
  if (a.buff_active(ACTOR_BUFF_STONED) || a.buff_active(ACTOR_BUFF_PARALYZED)) return;
  a.action_time += delta;
  count_down_recovery(a, delta);
  if (a.action_time < a.action_length) return;
  if (a.ai_state == ACTOR_DYING || a.ai_state == ACTOR_SUMMONED) {
    // These two states have a fixed successor: dying becomes dead, summoned becomes standing.
    // Other finished actions turn into 256 ticks of idling, two seconds.
    a.ai_state = a.ai_state == ACTOR_DYING ? ACTOR_DEAD : ACTOR_STANDING;
    a.action_time = 0;
    a.action_length = 0;
    a.update_animation();
  } else {
    actor_idle(slot, actor_targets[slot], 256, nullptr);
  }
}

void stand_facing(int slot, int32_t target, const DirectionInfo& dir) {
  actor_stand(slot, target, recovery_ticks(actors[slot]), &dir);
}

// Step h: no hostile target in reach.
void act_without_target(int slot, int32_t target) {
  Actor& a = actors[slot];
  switch (a.monster.movement) {
    case 0: actor_wander(slot, target, 1024, 0); break;
    case 1: actor_wander(slot, target, 2560, 0); break;
    case 2: actor_wander(slot, target, 5120, 0); break;
    case 4: actor_wander(slot, target, 10240, 0); break;
    case 5: {
      // Movement 5 never wanders. It turns to the party, whatever target was passed in.
      const DirectionInfo to_party = get_direction_between(actor_object_id(slot), PARTY_OBJECT_ID, 0);
      actor_stand(slot, PARTY_OBJECT_ID, recovery_ticks(a), &to_party);
      break;
    }
    default: break;  // 3 global: keeps its action
  }
}

// Picks the next action from the first rule that applies: fear, flight, attack, then idle
// movement. The distance d runs between centres, and f is 0.5 against an actor, which halves the
// melee reach to 153.6.
void decide(int slot, int32_t target, const DirectionInfo& dir, double f) {
  Actor& a = actors[slot];
  const int32_t d = dir.distance;
  // e. hostility rises with the relation and the distance.
  if (a.monster.hostility == 0 && target != 0) {
    // The party counts as level 4. Against an actor the bare class table is used, without groups,
    // charm or flags.
    int level = 4;
    if (object_id_kind(target) == OBJECT_ID_ACTOR && object_id_index(target) < kMaxActors)
      level = hostility_between(actor_relation_class(&a), actor_relation_class(&actors[object_id_index(target)]));
    // Level 1 rouses at any distance. The others need nearness: level 2 rouses at 900 but not at
    // 1100, and level 0 never does.
    if (level == 1 || (level == 2 && d < 1024) || (level == 3 && d < 2560) || (level == 4 && d < 5120))
      a.monster.hostility = 4;
  }
  // f. fear.
  if (a.buff_active(ACTOR_BUFF_AFRAID)) {
    if (d < kFleeDistance)
      actor_flee(slot, target, 0, &dir);
    else
      actor_wander(slot, target, 1024, 0);
    return;
  }
  const bool stationary = a.monster.movement == 5;
  // g. hostile with a target.
  if (a.monster.hostility == 4 && target != 0) {
    // ACTOR_FLEEING_HIT switches off flight at low health, but type 1 runs regardless, or just
    // stands facing the target if stationary.
    if (!(a.flags & ACTOR_FLEEING_HIT) || a.monster.ai_type == 1) {
      const int32_t max_hp = a.monster.hit_points;
      if (a.monster.ai_type == 1) {
        if (stationary)
          stand_facing(slot, target, dir);
        else
          actor_flee(slot, target, 0, &dir);
        return;
      }
      // With 50 maximum hit points, type 2 flees at 9 or fewer and type 3 at 4 or fewer.
      if ((a.monster.ai_type == 2 && a.hit_points < 0.2 * max_hp && d < kFleeDistance) ||
          (a.monster.ai_type == 3 && a.hit_points < 0.1 * max_hp && d < kFleeDistance)) {
        actor_flee(slot, target, 0, &dir);
        return;
      }
    }
    // From here on the gap between edges counts: centres 400 apart with radii 40 and 60 leave 300,
    // within melee reach of the party but not of an actor.
    int32_t dd = d - a.radius;
    if (object_id_kind(target) == OBJECT_ID_ACTOR && object_id_index(target) < kMaxActors)
      dd -= actors[object_id_index(target)].radius;
    dd = std::max(dd, 0);
    a.flags &= ~ACTOR_WEIGHING_ATTACK;
    const bool ready = a.monster.recovery <= 0;
    const double melee = f * kMeleeDistance;
    // A gap of 5120 or more falls through to the idle movement, even for a roused actor.
    if (dd < kEngagementLimit) {
      const int choice = combat_state.choose_actor_attack(a, slot);
      auto melee_or_stand = [&] {
        if (ready)
          actor_start_melee(slot, target, &dir);
        else
          stand_facing(slot, target, dir);
      };
      // Stationary actors turn but do not approach. Below 1024 the pursuit is direct and is given
      // the melee reach as its minimum distance, 307 for the party or 153 for an actor.
      auto close_in = [&](int32_t time) {
        if (stationary)
          stand_facing(slot, target, dir);
        else if (dd < kDirectPursuitDistance)
          actor_pursue_direct(slot, target, time, &dir, int32_t(melee));
        else
          actor_pursue(slot, target, time, &dir);
      };
      // Between shots the actor strafes, unless it is stationary or already within melee reach.
      auto missile_wait = [&] {
        if (stationary || dd < melee)
          stand_facing(slot, target, dir);
        else
          actor_strafe(slot, target, slot, recovery_ticks(a), &dir);
      };
      // Fallback for a second attack or spell slot that is empty. Unlike close_in, it gives
      // pursuit from 1024 outwards a time of 256.
      auto second_attack_without_missile = [&] {
        if (dd < melee)
          melee_or_stand();
        else if (dd < kDirectPursuitDistance)
          close_in(0);
        else if (stationary)
          stand_facing(slot, target, dir);
        else
          actor_pursue(slot, target, 256, &dir);
      };
      switch (choice) {
        case 0:
          // A missile word of 0 makes the first attack a melee one, so the actor has to close in
          // before it can strike.
          if (a.monster.attack1_missile == 0) {
            if (dd < melee)
              melee_or_stand();
            else
              close_in(0);
          } else if (ready) {
            actor_start_missile(slot, target, &dir);
          } else {
            missile_wait();
          }
          return;
        case 1:
          if (a.monster.attack2_missile != 0) {
            if (ready)
              actor_start_missile2(slot, target, &dir);
            else
              missile_wait();
          } else {
            second_attack_without_missile();
          }
          return;
        case 2:
        case 3: {
          const int spell = choice == 2 ? a.monster.spell1 : a.monster.spell2;
          if (spell == 0) {
            second_attack_without_missile();
          } else if (ready) {
            if (choice == 2)
              actor_start_spell(slot, target, &dir);
            else
              actor_start_spell2(slot, target, &dir);
          } else if (dd >= melee && !stationary) {
            actor_strafe(slot, target, slot, recovery_ticks(a), &dir);
          } else {
            stand_facing(slot, target, dir);
          }
          return;
        }
        default: break;
      }
    }
  }
  act_without_target(slot, target);
}

// Attacks take effect here, when the action's time has run out, and not when decide starts them.
// The numbers 0 to 3 passed on match the choices in decide.
void release_action(int slot, const DirectionInfo& dir) {
  Actor& a = actors[slot];
  switch (a.ai_state) {
    case ACTOR_MELEE_ATTACK:
      // The blow is queued at half the actor's height, and the attack kind is asked for again
      // instead of being kept from decide.
      attack_queue.add(actor_object_id(slot), 5120, a.x, a.y, a.z + a.height / 2,
                       combat_state.choose_actor_attack(a, slot), true);
      break;
    case ACTOR_MISSILE_ATTACK1: actor_fire_missile(slot, dir, a.monster.attack1_missile, 0); break;
    case ACTOR_MISSILE_ATTACK2: actor_fire_missile(slot, dir, a.monster.attack2_missile, 1); break;
    case ACTOR_CASTING_SPELL1:
      actor_cast_spell(slot, dir, a.monster.spell1, 2, a.monster.spell1_skill);
      break;
    case ACTOR_CASTING_SPELL2:
      actor_cast_spell(slot, dir, a.monster.spell2, 3, a.monster.spell2_skill);
      break;
    default: break;
  }
}

void update_active_actor(int slot, int32_t delta) {
  Actor& a = actors[slot];
  find_actor_target(slot, &actor_targets[slot], true);
  const int32_t target = actor_targets[slot];
  // Losing the target calms the actor, and decide has to rouse it again when a new one appears.
  if (a.monster.hostility != 0 && target == 0) a.monster.hostility = 0;
  const double f = object_id_kind(target) == OBJECT_ID_ACTOR ? 0.5 : 1.0;
  switch (a.ai_state) {
    case ACTOR_DYING:
    case ACTOR_DEAD:
    case ACTOR_REMOVED:
    case ACTOR_SUMMONED:
    case ACTOR_DISABLED: return;
    default: break;
  }
  if (a.hit_points == 0) actor_die(slot);
  if (expire_actor_effects(a)) return;
  if (a.buff_active(ACTOR_BUFF_STONED) || a.buff_active(ACTOR_BUFF_PARALYZED)) return;
  // Catches an actor that actor_die has just put into dying, so it does not act in the same
  // update.
  if (a.ai_state == ACTOR_DYING) return;
  a.action_time += delta;
  count_down_recovery(a, delta);
  // Indoors this keeps the actor in the first pass of later list updates while it stays a
  // candidate.
  a.flags |= ACTOR_AWARE;
  const DirectionInfo dir = get_direction_between(actor_object_id(slot), target, 0);
  const int32_t d = dir.distance;
  const bool ready = a.monster.recovery <= 0;
  const bool idle_state = a.ai_state == ACTOR_STANDING || a.ai_state == ACTOR_WANDERING ||
                          a.ai_state == ACTOR_PURSUING || a.ai_state == ACTOR_FIDGETING;
  // A roused, recovered actor may cut an action short: standing, wandering, pursuing or fidgeting
  // when the target is in melee reach, or flinching at any distance if its first attack is a
  // missile. Here d is between centres, without the radii.
  const bool interrupt = a.monster.hostility != 0 && ready &&
                         ((d <= f * kMeleeDistance && idle_state) ||
                          (a.monster.attack1_missile != 0 && a.ai_state == ACTOR_FLINCHING));
  // An interrupted action skips release_action. Otherwise nothing new is decided until the current
  // action has run its length.
  if (!interrupt) {
    if (a.action_time < a.action_length) return;
    release_action(slot, dir);
  }
  decide(slot, target, dir, f);
}

}  // namespace

void update_actors() {
  const int32_t delta = action_timer.frame_delta;
  if (map_kind == MAP_KIND_OUTDOOR)
    update_active_actors_outdoor();
  else
    update_active_actors_indoor();
  // Placed before the turn-based exit, so the countdown runs in that mode too.
  if (map_kind == MAP_KIND_OUTDOOR) update_armageddon(delta);
  if (party.turn_based) {
    turn_based_combat.update();
    return;
  }
  for (int i = 0; i < actor_count; ++i) {
    // A default for every actor. finish_inactive_action uses it as the idle target, while active
    // actors overwrite it with their own search.
    actor_targets[i] = PARTY_OBJECT_ID;
    if (!(actors[i].flags & ACTOR_ACTIVE)) finish_inactive_action(i, delta);
  }
  for (int i = 0; i < active_actor_count; ++i) {
    const int slot = active_actors[i];
    if (valid_actor(slot)) update_active_actor(slot, delta);
  }
}

// With a count of 0 update_armageddon returns before the blow, so stopping the shake also cancels
// the damage.
void stop_spell_screen_shake() { party.armageddon_ticks = 0; }
