// Turn-based combat: the order, its rounds and its three phases.
#include "creatures/TurnBased.h"

#include <algorithm>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/MonsterSpells.h"
#include "creatures/WorldObject.h"
#include "engine/data/FrameTables.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "plat/random.h"

CTurnBasedCombat turn_based_combat;

namespace {

// Example: 100 ticks become 46.875 units, which the integer casts cut to 46; 30 units convert back
// to 64 ticks.
constexpr double kToTurnUnits = 15.0 / 32.0;    // game ticks -> turn units (0.46875)
// Turn units -> game ticks (x 2.1333..., exactly 32/15).
int32_t from_turn_units(int32_t units) { return static_cast<int32_t>(int64_t{units} * 32 / 15); }
constexpr int32_t kStartSound = 207;
constexpr int32_t kEndSound = 206;

int rnd() { return plat::crt_rand(); }

bool is_member(const TurnEntry& e) { return object_id_kind(e.id) == OBJECT_ID_PARTY; }
bool is_actor(const TurnEntry& e) { return object_id_kind(e.id) == OBJECT_ID_ACTOR; }
int entry_index(const TurnEntry& e) { return object_id_index(e.id); }

// Null for a member's entry and for a slot outside the live actors, so callers can use this both
// as the kind test and as the bounds check.
Actor* entry_actor(const TurnEntry& e) {
  if (!is_actor(e)) return nullptr;
  const int slot = entry_index(e);
  return slot >= 0 && slot < actor_count && slot < kMaxActors ? &actors[slot] : nullptr;
}

Player* entry_member(const TurnEntry& e) {
  if (!is_member(e)) return nullptr;
  const int m = entry_index(e);
  return m >= 0 && m < Party::kMembers ? &party.players[m] : nullptr;
}

bool state_in(const Actor& a, std::initializer_list<int> states) {
  for (int s : states)
    if (a.ai_state == s) return true;
  return false;
}

// Dead, dying, removed or disabled: the actor has nothing more to do this turn.
bool out_of_the_fight(const Actor& a) {
  return state_in(a, {ACTOR_DEAD, ACTOR_DYING, ACTOR_REMOVED, ACTOR_DISABLED});
}

// A held actor is frozen rather than finished: its action time stands still in `update` and
// `update_actor_moves` until the buff ends.
bool held(const Actor& a) { return a.buff_active(ACTOR_BUFF_STONED) || a.buff_active(ACTOR_BUFF_PARALYZED); }

// A member who is asleep, paralysed, unconscious, dead, stoned or eradicated loses its place.
bool member_out(const Player& p) { return !p.can_act(); }

// A monster id beyond the table gives 0, which in the order means ready at once.
int32_t monster_recovery(const Actor& a) {
  return a.monster.id < MonsterStats::kRows ? monster_stats.infos[a.monster.id].recovery : 0;
}

void die_now(Actor& a) {
  a.ai_state = ACTOR_DEAD;
  a.action_time = 0;
  a.action_length = 0;
  a.update_animation();
}

// The target of an actor, calming it when there is none; the direction to it and the distance
// less the actor's radius (at least 0).
struct Aim {
  int32_t target = 0;
  DirectionInfo dir;
  int32_t d = 0;
};

// More than a query: without a target it also resets the actor's hostility to 0, so callers must
// read the hostility after this call. The distance means nothing while `target` is 0, which is why
// they test the target as well.
Aim aim_of(int slot) {
  Aim aim;
  Actor& a = actors[slot];
  find_actor_target(slot, &aim.target, true);
  if (aim.target == 0) a.monster.hostility = 0;
  aim.dir = get_direction_between(actor_object_id(slot), aim.target, 0);
  aim.d = std::max(aim.dir.distance - a.radius, 0);
  return aim;
}

// A class outside 0-88 gives level 0, which matches none of the distance tests in `actor_act`.
int hostility_level(int a_class, int b_class) {
  if (a_class < 0 || b_class < 0 || a_class >= 89 || b_class >= 89) return 0;
  return monster_hostility[a_class][b_class];
}

// The calm actor's own move by its movement kind; false for the global kind (3), which keeps
// its action.
bool calm_move(int slot, int32_t target) {
  switch (actors[slot].monster.movement) {
    case 0: actor_wander(slot, target, 1024, 32); return true;
    case 1: actor_wander(slot, target, 2560, 32); return true;
    case 2: actor_wander(slot, target, 5120, 32); return true;
    case 4: actor_wander(slot, target, 10240, 32); return true;
    case 5: actor_stand(slot, target, 32, nullptr); return true;
    default: return false;
  }
}

// The flee rules of the real-time AI: AI type 1 always, 2 below 20% and 3 below 10% of its hit
// points within 10240; once hit while fleeing only type 1 still flees.
bool wants_to_flee(const Actor& a, int32_t d) {
  // The limits are strict. With 50 maximum hit points, type 2 flees at 9 but not at 10, and type 3
  // flees at 4 but not at 5.
  if ((a.flags & ACTOR_FLEEING_HIT) && a.monster.ai_type != 1) return false;
  const int32_t max_hp = a.monster.hit_points;
  if (a.monster.ai_type == 1) return true;
  if (a.monster.ai_type == 2 && a.hit_points < 0.2 * max_hp && d < kFleeDistance) return true;
  if (a.monster.ai_type == 3 && a.hit_points < 0.1 * max_hp && d < kFleeDistance) return true;
  return false;
}

// A strict order with no ties: lower recovery, then members before actors, then lower index, then
// present position. Because members come first at equal recovery, the loops over ready actors can
// stop at the first member they meet.
bool entry_first(const TurnEntry& a, int ia, const TurnEntry& b, int ib) {
  if (a.recovery != b.recovery) return a.recovery < b.recovery;
  if (is_member(a) != is_member(b)) return is_member(a);
  if (entry_index(a) != entry_index(b)) return entry_index(a) < entry_index(b);
  return ia < ib;
}

}  // namespace

// ---- the mode ----

void CTurnBasedCombat::start_indicator() {
  indicator_time = 0;
  const int entry = icon_frame_table.findIcon("turnstart");
  // Frame entry 0 counts as not found; the end time is then 0.
  indicator_end = entry > 0 && entry < icon_frame_table.count ? icon_frame_table.frames[entry].total : 0;
  indicator_running = 1;
}

void CTurnBasedCombat::start() {
  // 1-2.
  flags &= ~TURN_WAIT_EFFECTS;
  game_timer.pause2();
  sound_system.stop_all();
  sound_system.play_sound(kStartSound, 0, 0, -1, 0, 0, 0, 0);
  start_indicator();
  party.turn_based = 1;
  round_time = kRoundUnits;
  round = 0;
  // The full timer value is what tells `update` that phase 1 has not begun yet, so the next update
  // calls `begin_actor_moves`.
  phase_timer = kActorMoveTicks;
  phase = 1;
  entry_count = 0;
  flags = 0;
  move_points = 0;

  // 3. The members who can act, each with its one-shot recovery forgotten.
  for (int m = 0; m < Party::kMembers; ++m) {
    party.turn_recovery[m] = 0;
    if (!party.players[m].can_act()) continue;
    entries[entry_count++] = {make_object_id(OBJECT_ID_PARTY, m), 0, 0, TURN_ACTION_MOVE};
  }
  // 4. The active actors that can act and are aware (every one of them, whatever its slot).
  for (int i = 0; i < active_actor_count && entry_count < kMaxEntries; ++i) {
    const int slot = active_actors[i];
    if (slot < 0 || slot >= actor_count) continue;
    Actor& a = actors[slot];
    if (!a.can_act() || !(a.flags & ACTOR_AWARE)) continue;
    // The flag takes the actor away from the first loop of `update`, which would otherwise advance
    // its action time a second time.
    a.flags |= ACTOR_IN_TURN_ORDER;
    entries[entry_count++] = {actor_object_id(slot), 0, 0, TURN_ACTION_STAND};
    actor_idle(slot, PARTY_OBJECT_ID, 32, nullptr);
  }
  // 5. Initial recovery: a member's own word, else ranks 2-5 by its recovery time; actors 1, 3
  // or 5 by a roll.
  int unranked[Party::kMembers];
  int unranked_count = 0;
  for (int n = 0; n < entry_count; ++n) {
    TurnEntry& e = entries[n];
    if (is_member(e)) {
      const Player& p = party.players[entry_index(e)];
      // A recovery left over from real time is kept, converted from ticks to turn units. Members
      // at 0 are collected and ranked against each other below.
      if (p.recovery != 0)
        e.recovery = int32_t(p.recovery * kToTurnUnits);
      else
        unranked[unranked_count++] = n;
    } else {
      // The roll is 0-98, split into three equal bands of 33: 0-32 gives 1, 33-65 gives 3 and
      // 66-98 gives 5.
      const int r = rnd() % 99;
      e.recovery = r <= 32 ? 1 : r <= 65 ? 3 : r <= 98 ? 5 : 666;
    }
  }
  // Stable, so members with equal recovery times keep their party order. With times 50, 30 and 50
  // for members 0, 1 and 2, member 1 gets rank 2, member 0 rank 3 and member 2 rank 4.
  std::stable_sort(unranked, unranked + unranked_count, [this](int x, int y) {
    return party.players[entry_index(entries[x])].get_recovery(false) <
           party.players[entry_index(entries[y])].get_recovery(false);
  });
  for (int k = 0; k < unranked_count; ++k) entries[unranked[k]].recovery = 2 + k;
  // 6.
  sort();
}

// Hands the remaining recoveries back to real time. The entries must be converted before
// `entry_count` is cleared, and `resume2` pairs with the `pause2` in `start`.
void CTurnBasedCombat::end(bool play_sound) {
  phase = 0;
  for (int n = 0; n < entry_count; ++n) {
    TurnEntry& e = entries[n];
    if (Actor* a = entry_actor(e)) {
      a->flags &= ~ACTOR_IN_TURN_ORDER;
      a->monster.recovery = from_turn_units(e.recovery);
    } else if (Player* p = entry_member(e)) {
      // The member's word has 16 bits, so a long recovery is capped instead of wrapping to a
      // negative number.
      p->recovery = static_cast<int16_t>(std::min<int32_t>(from_turn_units(e.recovery), INT16_MAX));
    }
  }
  for (int i = 0; i < world_object_count && i < kMaxWorldObjects; ++i) world_objects[i].flags &= ~OBJECT_IN_FLIGHT_TURN;
  sound_system.stop_all();
  if (play_sound) sound_system.play_sound(kEndSound, 0, 0, -1, 0, 0, 0, 0);
  flags &= ~TURN_WAIT_EFFECTS;
  game_timer.resume2();
  indicator_running = 0;
  indicator_time = indicator_end;
  entry_count = 0;
  pending_effects = 0;
  party.turn_based = 0;
}

// The phases cycle 1 (actors move), 2 (turns), 3 (party moves) and back to 1. The tests stand in
// the order 1, 3, 2, so when phase 1 ends the first round starts in the same call, while the
// changes from 2 to 3 and from 3 to 1 take effect on the next call.
void CTurnBasedCombat::update() {
  // 1. Every actor outside the order finishes its action; effects expire.
  for (int slot = 0; slot < actor_count && slot < kMaxActors; ++slot) {
    Actor& a = actors[slot];
    if (expire_actor_effects(a)) continue;
    // Actors in the order are advanced by the phase methods instead.
    if ((a.flags & ACTOR_IN_TURN_ORDER) || held(a)) continue;
    a.action_time += action_timer.frame_delta;
    if (a.action_time < a.action_length) continue;
    if (a.ai_state == ACTOR_DYING)
      die_now(a);
    else if (!state_in(a, {ACTOR_DEAD, ACTOR_REMOVED, ACTOR_DISABLED}))
      actor_idle(slot, PARTY_OBJECT_ID, 32, nullptr);
  }
  // 2. The actors' moves.
  if (phase == 1) {
    // Equality with the full value marks the first frame of the phase; the subtraction below then
    // moves the timer away from it.
    if (phase_timer == kActorMoveTicks) {
      begin_actor_moves();
    } else if (phase_timer < 1) {
      end_actor_moves();
      round_time = kRoundUnits;
    } else {
      update_actor_moves();
    }
    phase_timer -= game_timer.frame_delta;
  }
  // 3. The party's moves.
  if (phase == 3) {
    // Phase 3 lasts until the move points are used up or TURN_MOVES_ENDED is set. The flag is
    // cleared on the way out so that it cannot cut the next party phase short.
    if (move_points > 0 && !(flags & TURN_MOVES_ENDED)) {
      update_movement_phase();
    } else {
      flags &= ~TURN_MOVES_ENDED;
      phase = 1;
      phase_timer = kActorMoveTicks;
    }
  }
  // 4. The turns.
  if (phase == 2) {
    // `begin_movement_phase` set this flag because actions were still playing, so it is called
    // again each frame until it lets the phase change.
    if (flags & TURN_WAIT_ANIMATIONS) {
      begin_movement_phase();
    } else if (round_time == kRoundUnits) {
      start_round();
      give_default_recovery();
    } else if (round_time < 1 && entry_count > 0 && entries[0].recovery > 0) {
      begin_movement_phase();
    } else {
      continue_round();
      give_default_recovery();
    }
  }
}

// ---- the order ----

void CTurnBasedCombat::sort() {
  // 1. Those who cannot act sort behind everyone.
  int removed = 0;
  // The ceiling pushes those who cannot act to the end, so that lowering `entry_count` by
  // `removed` cuts off just them. This needs live recoveries to stay below kRecoveryCeiling.
  // Entries whose id no longer resolves to an actor or member are dropped the same way.
  for (int n = 0; n < entry_count; ++n) {
    TurnEntry& e = entries[n];
    if (Actor* a = entry_actor(e)) {
      a->flags |= ACTOR_IN_TURN_ORDER;
      if (!a->can_act()) {
        e.recovery = kRecoveryCeiling;
        // Without the flag the actor returns to the first loop of `update`, which plays out its
        // dying action.
        a->flags &= ~ACTOR_IN_TURN_ORDER;
        ++removed;
      }
    } else if (Player* p = entry_member(e)) {
      if (member_out(*p)) {
        e.recovery = kRecoveryCeiling;
        ++removed;
      }
    } else {
      e.recovery = kRecoveryCeiling;
      ++removed;
    }
  }
  // 2. Exchange sort.
  for (int i = 0; i < entry_count; ++i)
    for (int j = i + 1; j < entry_count; ++j)
      if (entry_first(entries[j], j, entries[i], i)) std::swap(entries[i], entries[j]);
  // 3-4.
  entry_count -= removed;
  // Has to follow the cut, or an entry that was just dropped could be taken for the first.
  set_active_player_from_order();
  // 5. The members' recovery words follow their entries.
  for (int n = 0; n < entry_count; ++n)
    if (Player* p = entry_member(entries[n])) p->recovery = static_cast<int16_t>(int32_t(entries[n].recovery * kToTurnUnits));
}

// `active_player` is 1-based, with 0 for nobody: member 2 in first place gives 3. The first place
// alone counts here, whether or not that member's recovery has reached 0.
void CTurnBasedCombat::set_active_player_from_order() {
  if (entry_count > 0 && is_member(entries[0])) {
    active_player = entry_index(entries[0]) + 1;
    flags |= TURN_MEMBER_FIRST;
  } else {
    active_player = 0;
    flags &= ~TURN_MEMBER_FIRST;
  }
}

int CTurnBasedCombat::member_on_turn() const {
  if (!party.turn_based || phase != 2 || entry_count < 1 || !is_member(entries[0])) return -1;
  return entry_index(entries[0]);
}

// Relies on sorted entries: the first has the lowest recovery, so no other falls below 0 before
// the loop stops. With recoveries 3 and 5 and 10 units left, the result is 0 and 2 with 7 left. A
// cleared `action_length` marks the entry as not having started its action.
void CTurnBasedCombat::count_down_until_first_ready() {
  while (entry_count > 0 && entries[0].recovery > 0 && round_time > 0) {
    for (int n = 0; n < entry_count; ++n)
      if (--entries[n].recovery == 0) entries[n].action_length = 0;
    --round_time;
  }
}

void CTurnBasedCombat::start_round() {
  // 1.
  pending_effects = 0;
  // 2. Newcomers: members who can act again, active actors not yet in the order.
  for (int m = 0; m < Party::kMembers; ++m) {
    // A member who recovers waits a full round before its first turn, while a new actor enters at
    // 1 and is ready almost at once.
    const int32_t id = make_object_id(OBJECT_ID_PARTY, m);
    if (!party.players[m].can_act() || entry_count >= kMaxEntries) continue;
    if (std::none_of(entries, entries + entry_count, [id](const TurnEntry& e) { return e.id == id; }))
      entries[entry_count++] = {id, kRoundUnits, 0, TURN_ACTION_MOVE};
  }
  // Nothing checks here whether these actors can act; the sort inside `advance_time` drops those
  // that cannot.
  for (int i = 0; i < active_actor_count && entry_count < kMaxEntries; ++i) {
    const int32_t id = actor_object_id(active_actors[i]);
    if (std::none_of(entries, entries + entry_count, [id](const TurnEntry& e) { return e.id == id; }))
      entries[entry_count++] = {id, 1, 0, TURN_ACTION_STAND};
  }
  // 3.
  ++round;
  round_time = kRoundUnits;
  // Whoever still stands at 0 from the last round waits a full round; otherwise it would be ready
  // again before the others.
  for (int n = 0; n < entry_count; ++n)
    if (entries[n].recovery < 1) entries[n].recovery = kRoundUnits;
  // 4.
  advance_time();
  // Sorted order puts the ready entries in front, so the first member or the first waiting entry
  // ends the scan. Actors behind a ready member wait for that member.
  for (int n = 0; n < entry_count; ++n) {
    if (is_member(entries[n]) || entries[n].recovery > 0) break;
    actor_act(n);
  }
}

// Sorts, then lets time pass until the first entry is ready. True means the round's units ran out,
// false that somebody is ready or that nothing could be counted down.
bool CTurnBasedCombat::advance_time() {
  sort();
  redraw_all = true;
  if (entry_count < 1 || entries[0].recovery == 0) return false;
  if (is_member(entries[0])) {
    while (entries[0].recovery != 0) {
      for (int n = 0; n < entry_count; ++n) --entries[n].recovery;
      if (--round_time < 1) return true;
    }
    return false;
  }
  const Actor* first = entry_actor(entries[0]);
  // The actor check ends the countdown if the first entry is out of the fight, since such an actor
  // would have no turn to take.
  while (entries[0].recovery > 0 && first && !out_of_the_fight(*first)) {
    for (int n = 0; n < entry_count; ++n)
      if (--entries[n].recovery == 0) entries[n].action_length = 0;
    if (--round_time < 1) return true;
  }
  return false;
}

// Charges entry `n` for its action and brings the next one up. If a member at 0 is charged 30 and
// the next actor stands at 4, the actor moves to the front and 4 units pass: the actor reaches 0,
// the member 26, and the round loses 4.
void CTurnBasedCombat::set_recovery(int n) {
  if (n < 0 || n >= entry_count) return;
  TurnEntry& e = entries[n];
  if (Player* p = entry_member(e)) {
    const int m = entry_index(e);
    // The one-shot recovery left by the action replaces the usual one and is cleared, so that it
    // counts for a single turn.
    int32_t r = party.turn_recovery[m];
    if (r != 0)
      party.turn_recovery[m] = 0;
    else
      r = p->get_recovery(false);
    e.recovery = std::max(r, kMinMemberRecovery);
  } else if (const Actor* a = entry_actor(e)) {
    e.recovery = monster_recovery(*a);
  }
  // After this sort `e` may refer to a different combatant, so nothing below may use it.
  sort();
  set_active_player_from_order();
  redraw_all = true;
  count_down_until_first_ready();
}

// Charges ready actors once they are back in a resting state. One still in an attack state keeps
// 0, and with it its place, until `finish_actor_action` has delivered the attack. A ready member
// ends the scan because its turn waits for the player. The array may be out of order afterwards;
// the next step of the turn phase sorts it again.
void CTurnBasedCombat::give_default_recovery() {
  for (int n = 0; n < entry_count; ++n) {
    TurnEntry& e = entries[n];
    if (e.recovery != 0 || is_member(e)) break;
    const Actor* a = entry_actor(e);
    if (!a || !state_in(*a, {ACTOR_STANDING, ACTOR_FLEEING, ACTOR_FIDGETING})) continue;
    // A slowed actor waits twice as long: 80 becomes 160.
    e.recovery = monster_recovery(*a) * (a->buff_active(ACTOR_BUFF_SLOWED) ? 2 : 1);
  }
}

// Runs every frame of the turn phase. If nobody is ready it first lets time pass, and `act` stays
// false when the round runs out before anyone's turn comes.
void CTurnBasedCombat::continue_round() {
  sort();
  bool act = true;
  if (entry_count > 0 && entries[0].recovery > 0) {
    advance_time();
    set_active_player_from_order();
    redraw_all = true;
    act = entry_count < 1 || entries[0].recovery <= 0;
  }
  if (act) {
    for (int n = 0; n < entry_count; ++n) {
      if (is_member(entries[n]) || entries[n].recovery > 0) break;
      // `actor_act` stores the length of the action it starts, so a positive value means the
      // action is already running. Without this test the actor would restart it each frame and
      // never finish.
      if (entries[n].action_length < 1) actor_act(n);
    }
  }
  // Goes over all entries, not just the ready ones, so that flinching and dying actors also get to
  // the end of their actions.
  for (int n = 0; n < entry_count; ++n) finish_actor_action(n);
}

// ---- the actors' turns ----

void CTurnBasedCombat::actor_act(int n) {
  // Chooses and starts one action; the hit, missile or spell itself follows in
  // `finish_actor_action` when the action time has run out.
  if (n < 0 || n >= entry_count) return;
  TurnEntry& e = entries[n];
  e.action_length = 0;
  Actor* a = entry_actor(e);
  if (!a || out_of_the_fight(*a) || a->ai_state == ACTOR_SUMMONED) return;
  const int slot = entry_index(e);
  const Aim aim = aim_of(slot);
  // The relation of the target towards this actor (the target's class first).
  int level = 4;
  // Level 4 stands for any target that is not an actor, so the party provokes from the longest
  // range, 5120. For an actor target the class table decides: at level 2 a target at 900 turns
  // this actor hostile, one at 1500 does not.
  if (object_id_kind(aim.target) == OBJECT_ID_ACTOR && object_id_index(aim.target) < kMaxActors)
    level = hostility_level(actor_relation_class(&actors[object_id_index(aim.target)]), actor_relation_class(a));
  if ((level == 1 && aim.d < kMeleeDistance) || (level == 2 && aim.d < 1024) || (level == 3 && aim.d < 2560) ||
      (level == 4 && aim.d < 5120))
    a->monster.hostility = 4;
  bool acted = false;
  if (a->monster.hostility == 4 && aim.target != 0 && aim.d < kEngagementLimit) {
    // A choice whose missile or spell the monster lacks starts nothing and falls through to melee
    // when the target is near enough, else to standing.
    const int choice = combat_state.choose_actor_attack(*a, slot);
    if (choice == 1 && a->monster.attack2_missile != 0) {
      actor_start_missile2(slot, aim.target, &aim.dir);
      acted = true;
    } else if ((choice == 0 || choice < 1 || choice > 3) && a->monster.attack1_missile != 0) {
      actor_start_missile(slot, aim.target, &aim.dir);
      acted = true;
    } else if (choice == 2 && a->monster.spell1 != 0) {
      actor_start_spell(slot, aim.target, &aim.dir);
      acted = true;
    } else if (choice == 3 && a->monster.spell2 != 0) {
      actor_start_spell2(slot, aim.target, &aim.dir);
      acted = true;
    }
    if (acted) {
      e.action_kind = TURN_ACTION_SHOOT;
    } else if (aim.d < kMeleeDistance) {
      actor_start_melee(slot, aim.target, &aim.dir);
      e.action_kind = TURN_ACTION_MELEE;
    } else {
      actor_stand(slot, aim.target, 64, &aim.dir);
      e.action_kind = TURN_ACTION_STAND;
    }
  } else {
    actor_stand(slot, aim.target, 64, &aim.dir);
    e.action_kind = TURN_ACTION_STAND;
  }
  // Copied after the start call, which sets the actor's own length; `continue_round` reads this
  // copy.
  e.action_length = a->action_length;
}

void CTurnBasedCombat::finish_actor_action(int n) {
  if (n < 0 || n >= entry_count) return;
  Actor* a = entry_actor(entries[n]);
  if (!a || state_in(*a, {ACTOR_DEAD, ACTOR_DISABLED, ACTOR_REMOVED})) return;
  a->action_time += game_timer.frame_delta;
  if (a->action_time < a->action_length) return;
  const int slot = entry_index(entries[n]);
  int32_t target = 0;
  // The target is looked up again because it may have moved or changed since the action began.
  find_actor_target(slot, &target, true);
  const DirectionInfo dir = get_direction_between(actor_object_id(slot), target, 0);
  switch (a->ai_state) {
    case ACTOR_MELEE_ATTACK:
      // The blow starts at half the actor's height: with z 100 and height 160, at 180.
      attack_queue.add(actor_object_id(slot), 5120, a->x, a->y, a->z + a->height / 2,
                       combat_state.choose_actor_attack(*a, slot), true);
      // Leaving the attack state right after the delivery keeps the same attack from being
      // delivered again next frame. The missile and spell cases do the same.
      actor_stand(slot, target, 0, &dir);
      break;
    case ACTOR_MISSILE_ATTACK1:
      actor_fire_missile(slot, dir, a->monster.attack1_missile, 0);
      actor_stand(slot, target, 0, &dir);
      break;
    case ACTOR_MISSILE_ATTACK2:
      actor_fire_missile(slot, dir, a->monster.attack2_missile, 1);
      actor_stand(slot, target, 0, &dir);
      break;
    case ACTOR_CASTING_SPELL1:
      actor_cast_spell(slot, dir, a->monster.spell1, 2, a->monster.spell1_skill);
      actor_stand(slot, target, 0, &dir);
      break;
    case ACTOR_CASTING_SPELL2:
      actor_cast_spell(slot, dir, a->monster.spell2, 3, a->monster.spell2_skill);
      actor_stand(slot, target, 0, &dir);
      break;
    case ACTOR_FLINCHING: actor_stand(slot, target, 0, &dir); break;
    case ACTOR_DYING: die_now(*a); break;
    default:
      if (rnd() % 2 == 0)
        actor_fidget(slot, target, &dir);
      else
        actor_stand(slot, target, 64, &dir);
      break;
  }
}

// ---- phase 1: the actors move ----

void CTurnBasedCombat::begin_actor_moves() {
  // Sets up phase 1: no member is active, each actor faces its target, and those for which
  // `actor_choose_move` returns false stand.
  phase_timer = kActorMoveTicks;
  start_indicator();
  active_player = 0;
  for (int n = 0; n < entry_count; ++n) {
    if (!is_actor(entries[n]) || !entry_actor(entries[n])) continue;
    const int slot = entry_index(entries[n]);
    int32_t target = 0;
    find_actor_target(slot, &target, true);
    const DirectionInfo dir = get_direction_between(actor_object_id(slot), target, 0);
    // The mask wraps the angle to 0-2047, so -1 becomes 2047.
    actors[slot].yaw = static_cast<uint16_t>(dir.yaw & 2047);
    if (!actor_choose_move(n)) actor_stand(slot, target, 32, &dir);
  }
}

// True means the actor has been dealt with, even if it was left alone. False means an invalid
// entry or a hostile actor already within melee distance, and the caller then makes it stand.
bool CTurnBasedCombat::actor_choose_move(int n) {
  if (n < 0 || n >= entry_count) return false;
  TurnEntry& e = entries[n];
  Actor* a = entry_actor(e);
  if (!a) return false;
  if (out_of_the_fight(*a) || a->ai_state == ACTOR_SUMMONED) return true;
  const int slot = entry_index(e);
  const Aim aim = aim_of(slot);
  const int own = a->monster.hostility;
  if ((own == 1 && aim.d < kMeleeDistance) || (own == 2 && aim.d < 1024) || (own == 3 && aim.d < 2560))
    a->monster.hostility = 4;
  // Fear is tested before hostility, so an afraid actor flees or wanders whatever its attitude or
  // attacks.
  if (a->buff_active(ACTOR_BUFF_AFRAID)) {
    if (aim.d < kFleeDistance) {
      actor_flee(slot, aim.target, 0, &aim.dir);
      e.action_kind = TURN_ACTION_FLEE;
    } else {
      actor_wander(slot, aim.target, 1024, 0);
      e.action_kind = TURN_ACTION_MOVE;
    }
  } else if (a->monster.hostility != 4 || aim.target == 0) {
    // When `calm_move` leaves the action as it is, the entry keeps its old kind and length too.
    if (!calm_move(slot, aim.target)) return true;
    e.action_kind = TURN_ACTION_MOVE;
  } else if (wants_to_flee(*a, aim.d)) {
    // Movement kind 5 does not leave its spot: it stands, though its entry is still marked as
    // fleeing.
    if (a->monster.movement == 5)
      actor_stand(slot, aim.target, 32, &aim.dir);
    else
      actor_flee(slot, aim.target, 32, &aim.dir);
    e.action_kind = TURN_ACTION_FLEE;
  } else if (aim.d < kMeleeDistance) {
    return false;
  } else if (aim.d >= kEngagementLimit) {
    if (!calm_move(slot, aim.target)) return true;
    e.action_kind = TURN_ACTION_MOVE;
  } else if (a->monster.attack1_missile == 0 || aim.d >= kDirectPursuitDistance) {
    actor_pursue_direct(slot, aim.target, 32, &aim.dir, 307);
    e.action_kind = TURN_ACTION_MOVE;
  } else {
    actor_strafe(slot, aim.target, slot, 32, &aim.dir);
    e.action_kind = TURN_ACTION_MOVE;
  }
  e.action_length = a->action_length;
  return true;
}

void CTurnBasedCombat::update_actor_moves() {
  for (int n = 0; n < entry_count; ++n) {
    Actor* a = entry_actor(entries[n]);
    if (!a || state_in(*a, {ACTOR_REMOVED, ACTOR_DEAD, ACTOR_DISABLED}) || held(*a)) continue;
    const int slot = entry_index(entries[n]);
    int32_t target = 0;
    find_actor_target(slot, &target, true);
    const DirectionInfo dir = get_direction_between(actor_object_id(slot), target, 0);
    // Stops a walker on arrival instead of letting its move run on into the target. This is the
    // full distance, without the actor's radius taken off.
    if ((a->ai_state == ACTOR_PURSUING || a->ai_state == ACTOR_WANDERING) && dir.distance < kMeleeDistance) {
      actor_stand(slot, target, 32, &dir);
      continue;
    }
    a->action_time += game_timer.frame_delta;
    if (a->action_time <= a->action_length) continue;
    // `actor_choose_move` returns true for a dead actor, so the next line does not make the body
    // stand up.
    if (a->ai_state == ACTOR_DYING) die_now(*a);
    if (!actor_choose_move(n)) actor_stand(slot, target, 32, &dir);
  }
}

// Clears the lengths left from the moves; otherwise `continue_round` would take them for running
// actions and skip those actors' turns.
void CTurnBasedCombat::end_actor_moves() {
  for (int n = 0; n < entry_count; ++n) {
    Actor* a = entry_actor(entries[n]);
    if (!a) continue;
    entries[n].action_kind = TURN_ACTION_STAND;
    entries[n].action_length = 0;
    if (!a->can_act()) continue;
    const int slot = entry_index(entries[n]);
    int32_t target = 0;
    find_actor_target(slot, &target, true);
    actor_stand(slot, target, 32, nullptr);
  }
  phase = 2;
  phase_timer = kRoundUnits;
}

// ---- phase 3: the party moves ----

void CTurnBasedCombat::begin_movement_phase() {
  sort();
  set_active_player_from_order();
  redraw_all = true;
  if (pending_effects != 0) {
    flags |= TURN_WAIT_EFFECTS;
    return;
  }
  flags &= ~TURN_WAIT_EFFECTS;
  // A ready entry means the turns are not over, so the phase stays at 2.
  if (entry_count > 0 && entries[0].recovery <= 0) return;
  bool busy = false;
  for (int n = 0; n < entry_count; ++n) {
    Actor* a = entry_actor(entries[n]);
    if (!a || !state_in(*a, {ACTOR_DYING, ACTOR_FLINCHING, ACTOR_MELEE_ATTACK, ACTOR_MISSILE_ATTACK1,
                             ACTOR_MISSILE_ATTACK2, ACTOR_CASTING_SPELL1, ACTOR_CASTING_SPELL2, ACTOR_SUMMONED}))
      continue;
    a->action_time += game_timer.frame_delta;
    if (a->action_time < a->action_length) {
      busy = true;
      continue;
    }
    if (a->ai_state == ACTOR_DYING)
      die_now(*a);
    else if (a->ai_state == ACTOR_FLINCHING)
      actor_idle(entry_index(entries[n]), PARTY_OBJECT_ID, 32, nullptr);
  }
  if (busy) {
    flags |= TURN_WAIT_ANIMATIONS;
    return;
  }
  flags &= ~TURN_WAIT_ANIMATIONS;
  for (int n = 0; n < entry_count; ++n) {
    Actor* a = entry_actor(entries[n]);
    if (!a || out_of_the_fight(*a) || a->ai_state == ACTOR_SUMMONED) continue;
    a->action_length = 0;
    actor_idle(entry_index(entries[n]), PARTY_OBJECT_ID, 32, nullptr);
  }
  // The phase is changed only after all gates have passed, so the clock advances and the move
  // points are refilled once per party phase.
  phase = 3;
  update_game_time(kMovementPhaseTicks);
  move_points = kMovePoints;
}

// While the party walks, the actors just turn towards their targets and fidget or stand; no attack
// is started here.
void CTurnBasedCombat::update_movement_phase() {
  for (int n = 0; n < entry_count; ++n) {
    Actor* a = entry_actor(entries[n]);
    if (!a || state_in(*a, {ACTOR_DEAD, ACTOR_REMOVED, ACTOR_DISABLED, ACTOR_SUMMONED})) continue;
    const int slot = entry_index(entries[n]);
    int32_t target = 0;
    find_actor_target(slot, &target, true);
    const DirectionInfo dir = get_direction_between(actor_object_id(slot), target, 0);
    a->yaw = static_cast<uint16_t>(dir.yaw & 2047);
    a->action_time += action_timer.frame_delta;
    if (a->action_time < a->action_length) continue;
    if (a->ai_state == ACTOR_DYING) {
      die_now(*a);
      return;
    }
    if (rnd() % 2 == 0)
      actor_fidget(slot, target, &dir);
    else
      actor_stand(slot, target, 64, &dir);
  }
}

// The points are tested before the cost is taken, so the last step is allowed even when fewer
// points than its cost remain; the total may then fall below 0.
bool CTurnBasedCombat::spend_move_step() {
  if (move_points <= 0) return false;
  move_points -= kMoveStepCost;
  return true;
}

// ---- the party's side ----

bool turn_based_in_phase(int phase) { return party.turn_based && turn_based_combat.phase == phase; }

// Charges entry 0, so it must be called while the member who acted is still first, before anything
// sorts the order again. Outside the turn phase it does nothing.
void turn_based_party_member_acted() {
  if (!party.turn_based || turn_based_combat.phase != 2) return;
  turn_based_combat.set_recovery(0);
}
