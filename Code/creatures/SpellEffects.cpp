// The effects of the spells 1-99 and of the shots 100-102, one switch over the spell id, with the
// building blocks they share: missiles, fans, the rain from the sky, the strike on everything in
// sight, states on one monster, objects attached to a monster, the party's and the members' timed
// effects, cures, and the item spells.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <iterator>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Collision.h"
#include "creatures/CombatRules.h"
#include "creatures/Damage.h"
#include "creatures/Generate.h"
#include "creatures/MonsterSpells.h"
#include "creatures/PartyMovement.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/data/FrameTables.h"
#include "engine/input/UiActionQueue.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "orvtext/orvtext.h"
#include "party/CharacterEnums.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/cp1251.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Terrain.h"
#include "world/seffects.h"

namespace {

// Durations below are counted in game seconds and pass through expiry_after, which turns them into
// ticks. kMinute is 64-bit, so products that contain it are worked out in 64 bits.
constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;
// Two bits tested together: a bitwise AND with this mask is non-zero when either one is set, so
// either bit blocks the spells that ask for it.
constexpr uint32_t PARTY_HOSTILES_NEAR = 0x30;
// A full turn is 2048 angle units, so 60 degrees is 341 after integer truncation. fan() uses half
// of it, 170, on either side of the aim.
constexpr int32_t kFanSpread = 2048 * 60 / 360;  // 341 angle units

// Gives an absolute tick on the party's clock, not a duration. Effects measured on another clock
// must not use it; spell 44 below builds its expiry from action_timer instead.
int64_t expiry_after(int64_t seconds) { return party.game_time + game_seconds_to_ticks(seconds); }

// The index is not checked, so c.caster must be a valid member index. The same number goes into
// the launcher id of the objects the spell creates.
Player& caster_of(const SpellCast& c) { return party.players[c.caster]; }

// The glow is optional decoration: without a spell_effects object the spell still works and only
// the portrait overlay is skipped.
void glow(int spell, int member) {
  if (spell_effects) spell_effects->start_portrait_overlay(spell, member);
}
void glow_all(int spell) {
  for (int i = 0; i < Party::kMembers; ++i) glow(spell, i);
}

// The plain failure. It does not give back spell points, so a case that calls it after spend() has
// already charged the caster.
SpellOutcome fail() {
  spell_failed_message();
  return SpellOutcome::kDropped;
}
// Shows the same message as fail() but reports kQuiet instead of kDropped, so the caller of
// cast_spell_effect can tell the two kinds of failure apart.
SpellOutcome fail_with_recovery() {
  spell_failed_message();
  return SpellOutcome::kQuiet;
}

// Takes the cost from the caster and returns false when that did not work. Callers must leave at
// once on false, before they change anything in the world. Where this call stands in a case
// decides whether a failed condition costs points: tests above it are free, tests below it are
// paid for.
bool spend(const SpellCast& c) { return caster_of(c).spend_spell_points(c.cost); }

// The damage is dealt in the name of a world object, whose template carries the spell id, level,
// mastery and launcher. The object must therefore exist already, and callers check for an index of
// 0 or more first.
void damage_actor(int object_index, int actor) {
  damageMonsterFromParty(world_object_id(object_index), actor, HitDirection{});
}

// A party effect for all four with a portrait glow.
SpellOutcome party_buff(const SpellCast& c, int buff, int64_t seconds, int power, bool with_glow, int caster = 0) {
  // The last argument names the member behind the effect as index + 1, so that the default 0 can
  // mean nobody. Flying and water walking pass c.caster + 1.
  party.effects[buff].apply(expiry_after(seconds), c.mastery, power, 0, caster);
  if (with_glow) glow_all(c.spell);
  return SpellOutcome::kTookEffect;
}

// (L + 12) x 5 minutes (N, E), (L + 4) x 15 minutes (M), (L + 1) hours (G).
int64_t protection_seconds(const SpellCast& c) {
  // At level 4 this gives 16 x 5 = 80 minutes for masteries 1 and 2, 8 x 15 = 120 minutes for
  // mastery 3, and 5 hours for mastery 4.
  if (c.mastery <= 2) return (c.level + 12) * 5 * kMinute;
  if (c.mastery == 3) return (c.level + 4) * 15 * kMinute;
  return (c.level + 1) * kHour;
}

// Picks a value by mastery 1-4.
template <typename T>
T by_mastery(const SpellCast& c, T n, T e, T m, T g) {
  // The default branch serves mastery 4 and would also take a value outside 1-4. All four choices
  // must share one type, which is why calls that mix int and int64_t products name int64_t
  // explicitly.
  switch (c.mastery) {
    case 1: return n;
    case 2: return e;
    case 3: return m;
    default: return g;
  }
}

// ---- missiles ----

WorldObject spell_template(const SpellCast& c, int kind) {
  // The common start of the objects a spell makes: a third of the party's height above its feet,
  // launched by the caster. The launcher id is the member index x 8 plus the party kind; spell 7
  // compares against the same formula to count its own spikes, so both must change together.
  WorldObject t =
      world_object_template(kind, party.x, party.y, party.z + party.height / 3, c.caster * 8 + OBJECT_ID_PARTY);
  t.spell_id = c.spell;
  t.spell_level = c.level;
  t.spell_mastery = c.mastery;
  // This is the target of the cast. Helpers that place an object on another actor, or rain on a
  // bare point, have to replace it.
  t.target_id = c.target_id;
  t.range_band = static_cast<uint8_t>(range_band_for_distance(c.distance));
  t.yaw = static_cast<int16_t>(c.yaw & 2047);
  t.sound_slot = static_cast<int16_t>(c.entry ? c.entry->sound_slot : 0);
  // While turn-based combat runs, the object is marked as in flight for the turn; launch() reports
  // it to turn_based_combat as well.
  t.flags = party.turn_based ? OBJECT_IN_FLIGHT_TURN : 0;
  return t;
}

// A kind without a description row gets speed 0 rather than a null dereference.
int kind_speed(int kind) {
  const ObjectDescription* d = object_descriptions.at(object_description_row(kind));
  return d ? d->speed : 0;
}

// Takes the template by value, so a caller can launch the same one repeatedly with new angles. The
// mask wraps angles into 0-2047, so a yaw of -10 becomes 2038. Turn-based combat is told of the
// effect only when an object was really created; a negative index means there is none.
int launch(WorldObject t, int yaw, int pitch, int launch_offset) {
  t.yaw = static_cast<int16_t>(yaw & 2047);
  const int index = create_world_object(t, yaw & 2047, pitch & 2047, kind_speed(t.kind), launch_offset);
  if (index >= 0 && party.turn_based) turn_based_combat.effect_launched();
  return index;
}

// One missile of the spell's kind from party height / divisor.
void missile(const SpellCast& c, int height_divisor = 3, uint16_t extra_flags = 0) {
  // The template has already set a height at a third of the party's; it is replaced here so that
  // some spells can start from half the height instead.
  WorldObject t = spell_template(c, spell_object_kinds[c.spell]);
  t.z = party.z + party.height / height_divisor;
  t.flags |= extra_flags;
  launch(t, c.yaw, c.pitch, c.caster + 1);
}

// n missiles spread over 60 degrees around the direction.
void fan(const SpellCast& c, int n, int height_divisor = 3) {
  WorldObject t = spell_template(c, spell_object_kinds[c.spell]);
  t.z = party.z + party.height / height_divisor;
  // n must be at least 2, or this divides by zero. With n = 3 the step is 170 and the yaws are
  // -170, 0 and +170 around the aim. With n = 7 the step truncates to 56 and the last missile
  // flies at +166; the next would be +222, past the limit of 170, so the count still comes out
  // right.
  const int step = kFanSpread / (n - 1);
  for (int yaw = c.yaw - kFanSpread / 2; yaw <= c.yaw + kFanSpread / 2; yaw += step)
    launch(t, yaw, c.pitch, c.caster + 1);
}

// Drops from the sky onto the target actor, or onto the point 2048 ahead of the party.
void sky_rain(const SpellCast& c, int count) {
  int32_t tx, ty, tz;
  const Actor* target = nullptr;
  // The target is optional here. Anything but an actor within the actor count leaves target null
  // and the rain falls ahead of the party instead of failing.
  if (object_id_kind(c.target_id) == OBJECT_ID_ACTOR && object_id_index(c.target_id) < actor_count)
    target = &actors[object_id_index(c.target_id)];
  if (target) {
    tx = target->x, ty = target->y, tz = target->z;
  } else {
    // The point lies along the party's own facing and at its own height, not along the aim of the
    // cast. The cosine and sine are fixed-point, hence fixed_mul.
    tx = party.x + fixed_mul(2048, trig_tables.cos(party.yaw));
    ty = party.y + fixed_mul(2048, trig_tables.sin(party.yaw));
    tz = party.z;
  }
  WorldObject t = spell_template(c, spell_object_kinds[c.spell]);
  // Without an actor the target id is cleared, so the drops do not carry an id that the rain does
  // not aim at.
  t.target_id = target ? c.target_id : 0;
  t.range_band = static_cast<uint8_t>(CCombatState::range_band(tz + 2500));
  for (int i = 0; i < count; ++i) {
    // Drawn for each drop, the first included, so the drops start at 2500 to 3499 above the target
    // and arrive one after another instead of together.
    const int r = plat::crt_rand() % 1000;
    int dx = 0, dy = 0;
    // The first drop keeps a zero offset and comes straight down on the target. The others are
    // scattered by -512 to 511 on both axes.
    if (i > 0) {
      dx = plat::crt_rand() % 1024 - 512;
      dy = plat::crt_rand() % 1024 - 512;
    }
    // All drops start directly above the target; the offset goes into the direction of flight, not
    // into the start. The sector has to be looked up again because the template's position was the
    // party's.
    t.x = tx, t.y = ty, t.z = tz + 2500 + r;
    t.sector = static_cast<int16_t>(indoor_level.find_sector(t.x, t.y, t.z));
    // The vector from the start to the landing point. With r = 300 the drop starts 2800 above the
    // target and flies along (dx, dy, -2800), so it comes down dx, dy away from the target.
    const int32_t ux = dx, uy = dy, uz = -(2500 + r);
    int yaw = 0, pitch = 0;
    if (int64_t{ux} * ux + int64_t{uy} * uy + int64_t{uz} * uz > 1) {
      yaw = trig_tables.atan2(ux, uy);
      // The pitch is the angle of the vector over its horizontal length. With no offset that
      // length is 0 and the drop falls vertically.
      pitch = trig_tables.atan2(int_sqrt(ux * ux + uy * uy), uz);
    }
    launch(t, yaw, pitch, 0);
  }
}

// ---- objects on actors ----

Actor* target_actor(const SpellCast& c) {
  // Null means that the id is of another kind or that its index lies outside the actor table. What
  // null means is left to the caller: some spells fail on it, others end without effect.
  if (object_id_kind(c.target_id) != OBJECT_ID_ACTOR) return nullptr;
  const int index = object_id_index(c.target_id);
  return index >= 0 && index < actor_count ? &actors[index] : nullptr;
}

// An object of `kind` standing at the actor (z + 0.8 of its height, or its top when attached).
int object_at_actor(const SpellCast& c, int kind, int actor, bool attached) {
  // Creates the object without speed and returns its index, negative when none was made. For an
  // actor 200 high a loose object stands 160 above its feet, an attached one at 200.
  const Actor& a = actors[actor];
  WorldObject t = spell_template(c, kind);
  t.x = a.x;
  t.y = a.y;
  t.z = attached ? a.z + a.height : a.z + a.height * 8 / 10;
  // Replaces the target of the cast, because the spells that strike everything in sight come here
  // for actors that were never aimed at.
  t.target_id = actor_object_id(actor);
  if (attached) t.flags |= OBJECT_ATTACHED;
  return create_world_object(t, 0, 0, 0, attached ? c.caster + 1 : 0);
}

// An object at the actor strikes it at once.
void strike_actor(const SpellCast& c, int kind, int actor) {
  // No flight and no collision are involved: the object exists so that the damage has a source
  // with the spell's id, level and mastery. When none can be created, the actor takes no damage.
  const int index = object_at_actor(c, kind, actor, false);
  if (index >= 0) damage_actor(index, actor);
}

// The actors in sight within the depth, nearest first.
int actors_in_view(int32_t depth, int32_t* list) {
  // The search leaves its result in the shared combat_state. The copy keeps the caller's loop
  // independent of it while the strikes run. The caller's array must hold 100 entries, which is
  // where the count is capped.
  combat_state.find_visible_actors(depth, false, false);
  const int n = std::min(combat_state.visible_actor_count, 100);
  std::copy(combat_state.visible_actors, combat_state.visible_actors + n, list);
  return n;
}

// The target must be an actor and let the effect of the damage kind through; the named slots are
// cleared and `slot` set. The actor, or null when it resisted or was no actor.
Actor* monster_effect(const SpellCast& c, int damage_kind, std::initializer_list<int> cleared, int slot,
                      int64_t seconds, int power) {
  // Resistance is tested before anything is cleared, so a monster that resists keeps the states it
  // had. Callers have spent the points by now, and a null result means only that no state was set.
  Actor* a = target_actor(c);
  if (!a || !combat_state.actor_fails_resistance(*a, damage_kind)) return nullptr;
  for (int s : cleared) a->effects[s].reset();
  a->effects[slot].apply(expiry_after(seconds), c.mastery, power, 0, 0);
  return a;
}

// ---- members ----

// The cure of a condition begun within the window (seconds; < 0 any time).
bool cure(Player& p, int condition, int64_t window) {
  // A condition holds the game time at which it began, and 0 means it is absent. A negative window
  // clears it whatever its age. Otherwise the earliest start still curable is passed on: with a
  // window of 3600 a condition older than one game hour stays. The result is true only when it was
  // removed.
  if (!p.has_condition(condition)) return false;
  if (window < 0) {
    p.conditions[condition] = 0;
    return true;
  }
  return p.cure_condition_if_recent(condition, party.game_time - game_seconds_to_ticks(window));
}

// The chosen portrait can be 4 or 5 for a hired follower, which is beyond the four members. The
// minimum turns such a choice into the last member and keeps the index inside the array.
Player& target_member(const SpellCast& c) { return party.players[std::min<int>(c.entry->target_player, 3)]; }

// ---- items ----

Item* target_item(const SpellCast& c) {
  // For the item spells target_id is a slot of the chosen member's belongings, not an object id.
  // The slot may be vacant, so callers test for null and for an empty item.
  return target_member(c).item_in_slot(c.target_id);
}

// Both users call this after spend(), so a cast on an unsuitable item still costs its points. The
// delayed interface action is set before the message and the failure result.
SpellOutcome item_fail() {
  set_delayed_ui_action(113, 0, 1);
  return fail();
}

// Fire aura and the vampiric weapon: a temporary special enchantment of a weapon.
SpellOutcome weapon_aura(const SpellCast& c, int special, int64_t seconds, uint32_t flag) {
  // Charged before the item is examined, so a wrong choice of item is paid for.
  if (!spend(c)) return SpellOutcome::kDropped;
  Item* item = target_item(c);
  if (!item || item->is_empty()) return item_fail();
  // This must come before the tests below. A temporary enchantment that has run out is removed
  // here; left in place, its special_enchantment would make the weapon look taken and refuse the
  // new one.
  item->expire_temporary_enchantment(party.game_time);
  const int equip_kind = item_table.kind(item->id).equip_kind;
  // Refuses two particular items by id, broken ones, anything already enchanted in either way,
  // equipment kinds above 2, and artifacts. Nothing has been written to the item's enchantment
  // fields yet, so a refusal leaves them as they were.
  if (item->id == 64 || item->id == 65 || (item->flags & ITEM_BROKEN) || item->standard_enchantment ||
      item->special_enchantment || equip_kind > 2 || item_table.is_artifact_kind(*item))
    return item_fail();
  item->special_enchantment = special;
  // Zero seconds stands for a lasting enchantment: it gets neither an expiry nor the temporary
  // flag. The callers pass 0 at mastery 4.
  if (seconds > 0) {
    item->expiry = expiry_after(seconds);
    item->flags |= ITEM_TEMPORARY_ENCHANTMENT;
  }
  item->flags |= flag;
  return SpellOutcome::kTookEffect;
}

SpellOutcome recharge(const SpellCast& c) {
  if (!spend(c)) return SpellOutcome::kDropped;
  Item* item = target_item(c);
  if (!item || item->is_empty() || item_table.kind(item->id).equip_kind != 12 || (item->flags & ITEM_BROKEN))
    return item_fail();
  // The share of the charges restored: level 5 at mastery 1 gives 0.05 + 0.5 = 0.55, so an item
  // with a maximum of 15 gets 8 (8.25 truncated). The share is capped at the whole, which mastery
  // 4 reaches at level 20.
  double f = 0.01 * c.level + by_mastery(c, 0.5, 0.5, 0.7, 0.8);
  f = std::min(f, 1.0);
  const int charges = static_cast<int>(item->max_charges * f);
  // The maximum shrinks together with the charges, so each recharge costs capacity: the 8 of the
  // example would become 4 at the next cast of the same strength. If the product truncates to 0,
  // the cast counts as failed.
  item->max_charges = static_cast<uint8_t>(charges);
  item->charges = charges;
  if (charges == 0) return item_fail();
  item->flags |= 0x40;
  return SpellOutcome::kTookEffect;
}

// Enchant item: a plain item of good value gets a standard or special enchantment by the chance
// 10 x L percent; the failures of the lower masteries and of the higher ones on a poor item may
// break it.
SpellOutcome enchant_item(const SpellCast& c) {
  Player& p = caster_of(c);
  if (!spend(c)) return SpellOutcome::kDropped;
  Item* item = target_item(c);
  const int m = c.mastery;
  bool too_poor = false;
  // Captures too_poor by reference, so the message follows the value it has when the lambda is
  // called, although that is decided further down. It is used after spend(), so failures here cost
  // points.
  auto failure = [&] {
    show_status_message(shell_game_text(too_poor ? 585 : 428), 2);
    sound_system.play_sound(209, 0, 0, -1, 0, 0, 0, 0);
    p.play_reaction(43);
    return SpellOutcome::kDropped;
  };
  // Only a plain, whole item with an id below 135 goes on. These refusals come before the breaking
  // roll and never damage the item.
  if (!item || item->is_empty() || item->id >= 135 || item->standard_enchantment || item->enchantment_strength ||
      item->special_enchantment || (item->flags & ITEM_BROKEN))
    return failure();
  const int kind = item_table.kind(item->id).equip_kind;
  const bool weapon = kind >= EQUIP_KIND_WEAPON && kind <= EQUIP_KIND_MISSILE;
  // Weapons need mastery 3 or more; at the lower masteries armour and jewellery up to the amulet
  // kind remain.
  if (kind > EQUIP_KIND_AMULET || (weapon && m <= 2)) return failure();
  const int32_t value = item->get_value();
  // The minimum value is 250 for a weapon and 450 for anything else. A poor item fails for
  // certain: the test below is then true before the dice are rolled.
  too_poor = value < (weapon ? 250 : 450);
  // Masteries 1, 3 and 4 put the item at risk, whether it was too poor or the roll was lost.
  // Mastery 2 leaves it whole. An unbreakable item survives in any case.
  const bool breaks = m != 2;
  // The roll is 0-99 and fails from 10 x level up, so level 4 succeeds on 0-39, that is 40
  // percent, and from level 10 on the roll cannot fail.
  if (too_poor || plat::crt_rand() % 100 >= 10 * c.level) {
    if (breaks && !(item->flags & ITEM_UNBREAKABLE)) item->flags |= ITEM_BROKEN;
    return failure();
  }
  // Mastery 1 draws a standard enchantment. At mastery 2 and above, a non-weapon gets a standard
  // one in 80 of 100 cases and a special one otherwise. A weapon skips that roll and gets a
  // special one.
  if (m == 1)
    item_table.draw_standard_enchantment(*item, kind, 3);
  else if (!weapon && plat::crt_rand() % 100 < 80)
    item_table.draw_standard_enchantment(*item, kind, m == 4 ? 5 : 4);
  else
    item_table.draw_special_enchantment(*item, kind, 3);
  item->flags |= 0x20;
  return SpellOutcome::kTookEffect;
}

// Sacrifice: the chosen portrait (4 or 5, moved by the hired list's scroll) must be one of the two
// hired followers; it leaves in the sacrifice's animation, and the party is restored.
SpellOutcome sacrifice(const SpellCast& c) {
  // Numbers of the followers in display order: 1 and 2 are the hired ones, and a game character i
  // is stored as i + 3. A value above 2 therefore marks somebody who cannot be sacrificed. The
  // second loop stops when the array is full.
  int list[2 + 600];
  int count = 0;
  for (int i = 0; i < Party::kHiredNpcs; ++i)
    if (hired_npc_names[i] && *hired_npc_names[i]) list[count++] = i + 1;
  for (int i = 0; i <= MAX_DATA && count < int(std::size(list)); ++i) {
    if (!(game_npcs[i].flags & NPC_IN_PARTY)) continue;
    const char* name = npc_name(i);
    bool hired = false;
    // A game character with the same name as a hired follower is left out, so that the same person
    // does not take two places and shift the portraits after it.
    for (const char* h : hired_npc_names) hired = hired || (name && h && std::strcmp(name, h) == 0);
    if (!hired) list[count++] = i + 3;
  }
  // Turns the portrait into a place in the list: portrait 4 with the scroll at 0 is entry 0,
  // portrait 5 with the scroll at 1 is entry 2. All the checks run before spend(), so a wrong
  // choice costs nothing.
  const int shown = c.entry->target_player - 4 + party.party_variables[kPartyNpcListPosition];
  if (c.entry->target_player < 4 || shown < 0 || shown >= count || list[shown] > 2) return fail();
  if (!spend(c)) return SpellOutcome::kDropped;
  NPCRecord& follower = party.hired_npcs[list[shown] - 1];
  const int animation = icon_frame_table.findIcon("spell96");
  // If the icon is not found the length is 0, and the sacrifice still goes ahead with an animation
  // of no duration.
  const int length = animation > 0 && animation < icon_frame_table.count ? icon_frame_table.frames[animation].total : 0;
  follower.spare = 1;  // the sacrifice's marker, its time so far and its length
  follower.topics[0] = 0;
  follower.topics[1] = 8 * length;
  for (Player& q : party.players) {
    q.hit_points = q.get_max_health();
    q.spell_points = q.get_max_magic();
  }
  // The standing rises by 15 up to a ceiling of 10000. A map without a state header skips this.
  if (LevelStateHeader* header = current_level_state_header()) header->standing = std::min(header->standing + 15, 10000);
  return SpellOutcome::kTookEffect;
}

// ---- shots ----

SpellOutcome bow_shot(const SpellCast& c) {
  // Shots do not call spend() and so cost no spell points. A bow skill of mastery 3 or more
  // releases two arrows, the second launched 32 units higher than the first but in the same
  // direction.
  Player& p = caster_of(c);
  const int arrows = skill_mastery(p.skills[SKILL_BOW]) >= 3 ? 2 : 1;
  const int kind = p.has_item_id_equipped(510, EQUIP_BOW) ? 3030 : 545;
  WorldObject t = spell_template(c, kind);
  // The missile carries a copy of the bow, so what it knows of the weapon is the bow as it was at
  // the moment of the shot.
  if (const Item* bow = p.equipped_item(EQUIP_BOW)) t.item = *bow;
  t.flags |= OBJECT_WEAPON_SHOT;
  for (int i = 0; i < arrows; ++i) {
    launch(t, c.yaw, c.pitch, c.caster + 1);
    t.z += 32;
  }
  return SpellOutcome::kTookEffect;
}

SpellOutcome blaster_shot(const SpellCast& c) {
  // Also free of spell points. It carries a copy of the weapon in the main hand and starts at half
  // the party's height instead of a third.
  Player& p = caster_of(c);
  WorldObject t = spell_template(c, 555);
  if (const Item* gun = p.equipped_item(EQUIP_MAIN_HAND)) t.item = *gun;
  t.flags |= OBJECT_WEAPON_SHOT;
  t.z = party.z + party.height / 2;
  launch(t, c.yaw, c.pitch, c.caster + 1);
  return SpellOutcome::kTookEffect;
}

bool indoors() { return map_kind != MAP_KIND_OUTDOOR; }

// The clock runs 256 ticks to a minute: a game_time of 215040 is 840 minutes and therefore hour
// 14. The result is 0-23.
int clock_hour() { return static_cast<int>((party.game_time / 256 / 60) % 24); }

// Actors of the caster still summoned and alive.
int live_summons(int caster) {
  // Dead, removed and disabled actors no longer count against the caster's limit. A dying one
  // still does until its state changes. The summoner id must follow the same member x 8 formula as
  // the launcher ids.
  int n = 0;
  for (int i = 0; i < actor_count; ++i) {
    const Actor& a = actors[i];
    if (a.ai_state == ACTOR_DEAD || a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED) continue;
    if (a.summoner_id == static_cast<uint32_t>(caster * 8 + OBJECT_ID_PARTY)) ++n;
  }
  return n;
}

// Telekinesis on the picked thing: an item lying in the world comes to the party, a dead
// monster is searched, a decoration's or a facet's event runs.
void telekinesis(const SpellCast& c) {
  const int32_t id = c.entry->target_id;
  const int index = object_id_index(id);
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT: {
      // The object may have vanished between the choice and the cast, so an index out of range or
      // a free slot ends the spell quietly; its points are already spent.
      if (index < 0 || index >= world_object_count || world_objects[index].is_free()) return;
      // Copied by value because the world object that holds it is removed below.
      Item item = world_objects[index].item;
      // Kind 18 is gold, whose amount is stored in special_enchantment. It goes straight to the
      // party's purse and never becomes an item.
      if (item.id > 0 && item_table.kind(item.id).equip_kind == 18) {
        party.set_gold(party.gold + item.special_enchantment);
        redraw_all = true;
      } else if (item.id > 0) {
        char text[256];
        _sprintfex(text, shell_game_text(471), item.get_display_name());
        show_status_message(text, 2);
        // When no place is found for it, the item ends up on the cursor, so it is not lost when
        // the world object is removed.
        if (!addItem(item)) party.cursor_item = item;
      }
      remove_world_object(index);
      return;
    }
    case OBJECT_ID_ACTOR:
      if (index >= 0 && index < actor_count) combat_state.loot_actor(actors[index]);
      return;
    case OBJECT_ID_DECORATION: {
      const Decoration* d = level_decoration(index);
      if (!d) return;
      // The first event has priority. The second runs only when there is no first and the
      // decoration is of an interactive kind.
      if (d->event_id) run_event(d->event_id, id, 1);
      else if (d->event_id2 && is_interactive_decoration(d->kind)) run_event(d->event_id2, id, 1);
      return;
    }
    case OBJECT_ID_FACET:
      if (map_kind != MAP_KIND_OUTDOOR && index >= 0 && index < indoor_level.facet_count) {
        const BLVFacet& f = indoor_level.facets[index];
        // A facet keeps its event in a separate extra record, so both the index of that record and
        // the event id need a check before anything runs.
        if (f.extra >= 0 && f.extra < indoor_level.facet_extra_count && indoor_level.facet_extras[f.extra].event_id)
          run_event(indoor_level.facet_extras[f.extra].event_id, 0, 1);
      }
      return;
    default:
      return;
  }
}

// Telepathy: what the monster carries (its loot rolled now) on the status line.
void telepathy(int actor) {
  Actor& a = actors[actor];
  // The loot is rolled once and marked by the flag, so that what the spell shows is what the
  // monster then keeps. Rolling again would change its belongings.
  if (!(a.flags & ACTOR_LOOT_ROLLED)) actor_roll_loot(actor);
  int gold = 0;
  // Slot 3 is where the gold is looked for; as elsewhere, its amount is in special_enchantment.
  if (a.items[3].id > 0 && item_table.kind(a.items[3].id).equip_kind == 18) gold = a.items[3].special_enchantment;
  Item item;
  item.reset();
  // A directly carried item takes precedence. Otherwise the first slot that is filled with
  // something other than gold is named, and further items are not mentioned.
  if (a.carried_item > 0) {
    item.id = a.carried_item;
  } else {
    for (const Item& i : a.items)
      if (i.id > 0 && item_table.kind(i.id).equip_kind != 18) {
        item = i;
        break;
      }
  }
  char text[256] = "";
  if (item.id > 0 && gold > 0) _sprintfex(text, plat::cp1251<"(%s), и %d Золота">(), item.get_display_name(), gold);
  else if (item.id > 0) _sprintfex(text, "(%s)", item.get_display_name());
  else if (gold > 0) _sprintfex(text, plat::cp1251<"%d Зол.">(), gold);
  show_status_message(text, 2);
}

}  // namespace

// Runs one spell and reports how it went. Conditions tested before spend() fail for free; after it
// the points are gone even if the target resists or is missing. The cast is passed by non-const
// reference because some spells shorten c.recovery for the caller. A new spell should keep the
// order: free checks, spend(), then the effect.
SpellOutcome cast_spell_effect(SpellCast& c) {
  const int L = c.level;
  const int m = c.mastery;
  Player& p = caster_of(c);
  switch (c.spell) {
    // ---- the missiles ----
    case 2: case 6: case 11: case 26: case 32: case 34: case 37: case 57: case 65: case 70: case 78: case 97:
      if (!spend(c)) return SpellOutcome::kDropped;
      missile(c);
      return SpellOutcome::kTookEffect;
    case 18:
      if (!spend(c)) return SpellOutcome::kDropped;
      // The same missile as above, with a flag that is merged into those the template set, so the
      // turn-based mark is kept.
      missile(c, 3, OBJECT_SKIP_FLIGHT);
      return SpellOutcome::kTookEffect;
    case 29: case 39: case 76: case 90:
      if (!spend(c)) return SpellOutcome::kDropped;
      missile(c, 2);
      return SpellOutcome::kTookEffect;
    case 41: {
      if (!spend(c)) return SpellOutcome::kDropped;
      // Fires where the party is looking, not at the target. The copy keeps the caller's cast,
      // with its own angles, unchanged.
      SpellCast own = c;
      own.yaw = party.yaw;
      own.pitch = party.pitch;
      missile(own);
      return SpellOutcome::kTookEffect;
    }
    case 15:
      if (!spend(c)) return SpellOutcome::kDropped;
      fan(c, by_mastery(c, 3, 5, 7, 9));
      return SpellOutcome::kTookEffect;
    case 24:
      if (!spend(c)) return SpellOutcome::kDropped;
      // A single missile must not go through fan(), whose step is divided by n - 1.
      if (m == 1) missile(c);
      else fan(c, by_mastery(c, 1, 3, 5, 7));
      return SpellOutcome::kTookEffect;
    case 93:
      if (!spend(c)) return SpellOutcome::kDropped;
      fan(c, by_mastery(c, 5, 5, 7, 9), 2);
      return SpellOutcome::kTookEffect;
    case 7: {
      const int limit = by_mastery(c, 3, 5, 7, 9);
      // Counts the spikes still in the world that this very caster laid. Those of other members
      // have another launcher id and do not use up the limit.
      int spikes = 0;
      for (int i = 0; i < world_object_count; ++i) {
        const WorldObject& o = world_objects[i];
        if (!o.is_free() && o.spell_id == 7 && o.launcher_id == c.caster * 8 + OBJECT_ID_PARTY) ++spikes;
      }
      if (spikes > limit) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      SpellCast up = c;
      // Raised 10 angle units above the party's view, on a copy of the cast.
      up.pitch = party.pitch + 10;
      missile(up);
      return SpellOutcome::kTookEffect;
    }
    case 9:
      if (indoors()) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      sky_rain(c, m == 4 ? 20 : 16);
      return SpellOutcome::kTookEffect;
    case 22:
      if (indoors()) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      sky_rain(c, 20);
      return SpellOutcome::kTookEffect;
    case 87: {
      const int hour = clock_hour();
      // Works outdoors from hour 5 to the end of hour 20. Both conditions are tested before the
      // points are taken.
      if (indoors() || hour < 5 || hour >= 21) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      missile(c);
      return SpellOutcome::kTookEffect;
    }
    case 92: {
      if (!spend(c)) return SpellOutcome::kDropped;
      WorldObject t = spell_template(c, spell_object_kinds[92]);
      // The missile carries other data in its spell fields: an id equal to ACTOR_BUFF_SIZE in
      // place of 92, and 300 x level in place of the level, for example 1200 at level 4. Code that
      // handles its impact has to read the fields in this sense.
      t.spell_id = ACTOR_BUFF_SIZE;
      t.spell_level = 300 * L;
      t.spell_mastery = m;
      launch(t, c.yaw, c.pitch, c.caster + 1);
      return SpellOutcome::kTookEffect;
    }
    case 43: {
      if (indoors()) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      WorldObject t = spell_template(c, 4090);
      t.range_band = 0;
      // Thrown along the party's facing at a pitch of 256, an eighth of the full 2048, which is 45
      // degrees upward. The aim of the cast is not used.
      launch(t, party.yaw, 256, 0);
      return SpellOutcome::kTookEffect;
    }
    case 20: {
      Actor* a = target_actor(c);
      if (!a) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      const int actor = static_cast<int>(a - actors);
      const int index = object_at_actor(c, spell_object_kinds[20], actor, false);
      if (index >= 0) {
        // The helper placed the object at 0.8 of the monster's height; it is moved down to the
        // feet before the damage is dealt.
        world_objects[index].z = a->z;
        damage_actor(index, actor);
      }
      return SpellOutcome::kTookEffect;
    }
    case 52: {
      Actor* a = target_actor(c);
      // A touch spell: the monster must be within 307 units. Distance and target are checked
      // before spend(), so reaching too far is free.
      if (!a || approx_distance(a->x - party.x, a->y - party.y, a->z - party.z) > 307) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      strike_actor(c, spell_object_kinds[52], static_cast<int>(a - actors));
      return SpellOutcome::kTookEffect;
    }
    case 10: case 84: {
      if (!indoors()) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      int32_t list[100];
      const int n = actors_in_view(4096, list);
      // Spell 84 uses the object kind that follows the one in the table, spell 10 the listed kind
      // itself.
      const int kind = spell_object_kinds[c.spell] + (c.spell == 84 ? 1 : 0);
      for (int i = 0; i < n; ++i) strike_actor(c, kind, list[i]);
      if (spell_effects) {
        if (c.spell == 10) spell_effects->flash_screen(0xFF3C1E, 64);
        else spell_effects->start_fullscreen_overlay();
      }
      return SpellOutcome::kTookEffect;
    }
    case 99: {
      if (!spend(c)) return SpellOutcome::kDropped;
      int32_t list[100];
      const int n = actors_in_view(10240, list);
      // The healing depends on how many actors were in sight, not on the damage they took. At
      // level 4 with 3 actors it is (28 + 25) x 3 = 159, so four able members get 39 each by
      // integer division.
      const int total = (7 * L + 25) * n;
      for (int i = 0; i < n; ++i) strike_actor(c, spell_object_kinds[99], list[i]);
      int able = 0;
      auto can_drink = [](const Player& q) {
        return !(q.has_condition(CONDITION_ASLEEP) || q.has_condition(CONDITION_PARALYZED) ||
                 q.has_condition(CONDITION_UNCONSCIOUS) || q.has_condition(CONDITION_DEAD) ||
                 q.has_condition(CONDITION_STONED) || q.has_condition(CONDITION_ERADICATED));
      };
      for (const Player& q : party.players) able += can_drink(q) ? 1 : 0;
      // Guards the division below when nobody can take a share. Members left out do not reduce the
      // others' part, because the total is split among the able ones only.
      if (able > 0) {
        for (int i = 0; i < Party::kMembers; ++i) {
          Player& q = party.players[i];
          if (!can_drink(q)) continue;
          q.hit_points = std::min(q.hit_points + total / able, q.get_max_health());
          glow(c.spell, i);
        }
      }
      if (spell_effects) spell_effects->flash_screen(0, 64);
      return SpellOutcome::kTookEffect;
    }
    case 48: case 63: case 80: {
      if (!spend(c)) return SpellOutcome::kDropped;
      if (c.spell == 80) c.recovery -= L;
      if (spell_effects)
        spell_effects->flash_screen(c.spell == 48 ? 0xFFFFFF : c.spell == 63 ? 0x0A0A0A : 0x0AFF0A, 192);
      int32_t list[100];
      const int n = actors_in_view(4096, list);
      // On the monsters stands the object kind after the spell's own entry in the table.
      const int next_kind = spell_object_kinds[c.spell] + 1;
      for (int i = 0; i < n; ++i) {
        Actor& a = actors[list[i]];
        if (c.spell == 48) {
          if (!monster_is_of_kind(a.monster.id, 1)) continue;
          object_at_actor(c, next_kind, list[i], false);
          // At level 5 this lasts 8 minutes up to mastery 2 and 28 minutes above it. No resistance
          // is tested here, unlike for spell 63.
          a.effects[ACTOR_BUFF_AFRAID].apply(expiry_after(m <= 2 ? (L + 3) * kMinute : (5 * L + 3) * kMinute), m, 0, 0,
                                             0);
        } else if (c.spell == 63) {
          if (monster_is_of_kind(a.monster.id, 1)) break;
          // The object appears on the monster before the resistance test, so it is seen even on
          // one that shrugs the fear off.
          object_at_actor(c, next_kind, list[i], false);
          if (combat_state.actor_fails_resistance(a, 7))
            a.effects[ACTOR_BUFF_AFRAID].apply(expiry_after((m == 4 ? 5 : 3) * L * kMinute), m, 0, 0, 0);
        } else {
          strike_actor(c, next_kind, list[i]);
        }
      }
      // A second pass after all the strikes: it clears every timed effect of the monsters seen,
      // good and bad, without a resistance test.
      if (c.spell == 80) {
        for (int i = 0; i < n; ++i) {
          object_at_actor(c, next_kind, list[i], false);
          for (TimedEffect& e : actors[list[i]].effects) e.reset();
        }
      }
      return SpellOutcome::kTookEffect;
    }

    // ---- states on one monster ----
    case 35: {
      if (!spend(c)) return SpellOutcome::kDropped;
      // Lasts 3 minutes a level at mastery 1 and 5 above it, with a power of 2, 2, 4 or 8. A
      // monster that resists returns null: it is not made hostile here, yet the cast still counts
      // as having taken effect.
      Actor* a = monster_effect(c, 3, {}, ACTOR_BUFF_SLOWED, (m == 1 ? 3 : 5) * L * kMinute, by_mastery(c, 2, 2, 4, 8));
      if (a) {
        a->flags |= ACTOR_HOSTILE;
        if (spell_effects) spell_effects->add_sparkle_burst(a->x, a->y, a->z, 0);
      }
      return SpellOutcome::kTookEffect;
    }
    case 44: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Actor* a = target_actor(c);
      if (a && combat_state.actor_fails_resistance(*a, 3)) {
        // This slot is timed by action_timer, not by the party's clock, and so is filled by hand
        // instead of through expiry_after.
        a->effects[10].expiry = action_timer.total + 128;
        a->effects[10].power = 0;
        strike_actor(c, spell_object_kinds[44], static_cast<int>(a - actors));
      }
      return SpellOutcome::kTookEffect;
    }
    case 60: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int64_t seconds = by_mastery<int64_t>(c, 5 * L * kMinute, 10 * L * kMinute, 29030400, 5 * L * kMinute);
      // Charm, berserk and enslaved exclude one another: each spell that sets one of them clears
      // the other two in the same call. The object is attached only when the charm took hold.
      if (Actor* a = monster_effect(c, 7, {ACTOR_BUFF_BERSERK, ACTOR_BUFF_ENSLAVED}, ACTOR_BUFF_CHARM, seconds, 0))
        object_at_actor(c, spell_object_kinds[60], static_cast<int>(a - actors), true);
      return SpellOutcome::kTookEffect;
    }
    case 62: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int64_t seconds = by_mastery<int64_t>(c, 5 * L * kMinute, 5 * L * kMinute, 10 * L * kMinute, L * kHour);
      if (Actor* a = monster_effect(c, 7, {ACTOR_BUFF_CHARM, ACTOR_BUFF_ENSLAVED}, ACTOR_BUFF_BERSERK, seconds, 0))
        a->monster.hostility = 4;
      // The target is looked up again, so the object appears even over a monster that resisted.
      // The raised hostility above depends on success.
      if (Actor* a = target_actor(c)) object_at_actor(c, spell_object_kinds[62], static_cast<int>(a - actors), true);
      return SpellOutcome::kTookEffect;
    }
    case 66: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Actor* a = target_actor(c);
      // Monsters of kind 1 are immune to this spell, and the points are already spent. Spell 94 is
      // the counterpart that works on kind 1 alone.
      if (!a || monster_is_of_kind(a->monster.id, 1)) return SpellOutcome::kTookEffect;
      monster_effect(c, 7, {ACTOR_BUFF_BERSERK, ACTOR_BUFF_CHARM}, ACTOR_BUFF_ENSLAVED, L * 10 * kMinute, 0);
      object_at_actor(c, spell_object_kinds[66], static_cast<int>(a - actors), true);
      return SpellOutcome::kTookEffect;
    }
    case 81: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Actor* a = target_actor(c);
      if (a && combat_state.actor_fails_resistance(*a, 9)) {
        const int actor = static_cast<int>(a - actors);
        actor_stand(actor, PARTY_OBJECT_ID, 0, nullptr);
        a->effects[ACTOR_BUFF_PARALYZED].apply(expiry_after(3 * L * kMinute), m, 0, 0, 0);
        a->flags |= ACTOR_HOSTILE;
        // The actor is made to stand and loses its horizontal speed, so that it does not go on
        // sliding while it cannot act.
        a->velocity_x = a->velocity_y = 0;
        if (spell_effects) spell_effects->add_sparkle_burst(a->x, a->y, a->z, 0);
      }
      return SpellOutcome::kTookEffect;
    }
    case 94: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Actor* a = target_actor(c);
      if (!a || !monster_is_of_kind(a->monster.id, 1)) return SpellOutcome::kTookEffect;
      // Mastery 4 gives 29030400 seconds, which is 336 days. Unlike spell 66, resistance here ends
      // in a failure message, after the points were spent.
      const int64_t seconds = by_mastery<int64_t>(c, 3 * L * kMinute, 3 * L * kMinute, 5 * L * kMinute, 29030400);
      if (!monster_effect(c, 10, {ACTOR_BUFF_BERSERK, ACTOR_BUFF_CHARM}, ACTOR_BUFF_ENSLAVED, seconds, 0))
        return fail();
      object_at_actor(c, spell_object_kinds[94], static_cast<int>(a - actors), true);
      return SpellOutcome::kTookEffect;
    }
    case 79: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Actor* a = target_actor(c);
      if (!a) return fail();
      const int actor = static_cast<int>(a - actors);
      // The object is made before the kind is tested, so it shows over a monster that the spell
      // cannot hurt as well.
      const int index = object_at_actor(c, spell_object_kinds[79], actor, true);
      if (!monster_is_of_kind(a->monster.id, 1)) return fail();
      if (index >= 0) damage_actor(index, actor);
      return SpellOutcome::kTookEffect;
    }

    // ---- the party's effects ----
    case 1:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_TORCHLIGHT, L * kHour, by_mastery(c, 2, 3, 4, 4), false);
    case 3: case 14: case 25: case 36: case 58: case 69: {
      if (!spend(c)) return SpellOutcome::kDropped;
      // Indexed by spell_school, so the order must match that function's numbering. The 0 at index
      // 4 is a filler that keeps the later entries in place.
      static constexpr int kResist[] = {PARTY_BUFF_RESIST_FIRE, PARTY_BUFF_RESIST_AIR, PARTY_BUFF_RESIST_WATER,
                                        PARTY_BUFF_RESIST_EARTH, 0, PARTY_BUFF_RESIST_MIND, PARTY_BUFF_RESIST_BODY};
      return party_buff(c, kResist[spell_school(c.spell)], L * kHour, L * m, true);
    }
    case 5: {
      if (!spend(c)) return SpellOutcome::kDropped;
      // One weak member denies the haste to the whole party, and the points are already gone.
      for (const Player& q : party.players)
        if (q.has_condition(CONDITION_WEAK)) return SpellOutcome::kQuiet;
      // In minutes: level 10 gives 70 at masteries 1 and 2, 90 at mastery 3 and 100 at mastery 4.
      const int64_t minutes = by_mastery<int64_t>(c, L + 60, L + 60, (L + 20) * 3, (L + 15) * 4);
      return party_buff(c, PARTY_BUFF_HASTE, minutes * kMinute, 0, true);
    }
    case 8:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_IMMOLATION, (m == 4 ? 10 : 1) * L * kMinute, L, true);
    case 12:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_WIZARD_EYE, L * kHour, 0, false);
    case 13:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_FEATHER_FALL, by_mastery<int64_t>(c, 5 * L * kMinute, 10 * L * kMinute, L * kHour,
                                                                        L * kHour),
                        0, true);
    case 16:
      // Tested before spend(), so a jump cast in the air is free. The flag is then set together
      // with the upward speed, which also makes a second cast fail while it stays set.
      if (party.flags & PARTY_FLAG_AIRBORNE) return fail_with_recovery();
      if (!spend(c)) return SpellOutcome::kDropped;
      party.flags |= PARTY_FLAG_AIRBORNE;
      party.speed_z = 1000;
      return SpellOutcome::kTookEffect;
    case 17:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_SHIELD, protection_seconds(c), 0, true);
    case 19:
      if (party.flags & PARTY_HOSTILES_NEAR) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_INVISIBILITY, (m == 4 ? L * kHour : 10 * L * kMinute), L * m, true);
    case 21:
      if (!indoors() && p.get_max_magic() > 0) {
        if (!spend(c)) return SpellOutcome::kDropped;
        // The power is 1 below mastery 4 and 0 at it, and the caster is recorded as index + 1.
        return party_buff(c, PARTY_BUFF_FLY, L * kHour, m == 4 ? 0 : 1, true, c.caster + 1);
      }
      return fail_with_recovery();
    case 27: {
      if (p.get_max_magic() <= 0) return fail_with_recovery();
      if (!spend(c)) return SpellOutcome::kDropped;
      party_buff(c, PARTY_BUFF_WATER_WALK, (m <= 2 ? 10 * L * kMinute : L * kHour), 0, true, c.caster + 1);
      if (m == 4) party.effects[PARTY_BUFF_WATER_WALK].flags = 1;
      return SpellOutcome::kTookEffect;
    }
    case 38: case 51:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, c.spell == 38 ? PARTY_BUFF_STONESKIN : PARTY_BUFF_HEROISM, protection_seconds(c), L + 5,
                        true);
    case 45:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_DETECT_LIFE,
                        by_mastery<int64_t>(c, 10 * L * kMinute, 30 * L * kMinute, L * kHour, L * kHour), 0, true);
    case 75:
      if (!spend(c)) return SpellOutcome::kDropped;
      return party_buff(c, PARTY_BUFF_PROTECTION_FROM_MAGIC, L * kHour, L, true);
    case 83:
      if (!spend(c)) return SpellOutcome::kDropped;
      // At level 4 and mastery 4 this gives 5 x 4 = 20 hours and a power of 5 x 4 + 10 = 30.
      return party_buff(c, PARTY_BUFF_DAY_OF_GODS, by_mastery<int64_t>(c, 3, 3, 4, 5) * L * kHour,
                        by_mastery(c, 3, 3, 4, 5) * L + 10, true);
    case 85: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int64_t seconds = (m == 4 ? 5 : 4) * L * kHour;
      const int power = (m == 4 ? 5 : 4) * L;
      for (int b : {PARTY_BUFF_RESIST_BODY, PARTY_BUFF_RESIST_MIND, PARTY_BUFF_RESIST_FIRE, PARTY_BUFF_RESIST_WATER,
                    PARTY_BUFF_RESIST_AIR, PARTY_BUFF_RESIST_EARTH})
        party.effects[b].apply(expiry_after(seconds), m, power, 0, 0);
      party.effects[PARTY_BUFF_FEATHER_FALL].apply(expiry_after(seconds), m, L + 5, 0, 0);
      party.effects[PARTY_BUFF_WIZARD_EYE].apply(expiry_after(seconds), m, L + 5, 0, 0);
      glow_all(c.spell);
      return SpellOutcome::kTookEffect;
    }
    case 86: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int k1 = by_mastery(c, 4, 4, 12, 15), k2 = by_mastery(c, 4, 4, 12, 20);
      // In seconds: level 10 at mastery 3 gives 10 x 12 x 300 + 60 = 36060, one minute more than
      // 10 hours.
      const int64_t d = int64_t{L} * k1 * 300 + 60;
      for (int i = 0; i < Party::kMembers; ++i) {
        party.players[i].effects[PLAYER_BUFF_BLESS].apply(expiry_after(d), m, L + 5, 0, 0);
        glow(c.spell, i);
      }
      party.effects[PARTY_BUFF_HEROISM].apply(expiry_after(d), m, L + 5, 0, 0);
      party.effects[PARTY_BUFF_SHIELD].apply(expiry_after(d), m, 0, 0, 0);
      party.effects[PARTY_BUFF_STONESKIN].apply(expiry_after(d), m, L + 5, 0, 0);
      bool weak = false;
      for (const Player& q : party.players) weak = weak || q.has_condition(CONDITION_WEAK);
      // A weak member withholds only the haste here; the other effects are already set. Its length
      // has its own factor: level 10 gives 180 minutes at mastery 3 and 260 at mastery 4.
      if (!weak) party.effects[PARTY_BUFF_HASTE].apply(expiry_after((int64_t{L} * k2 + 60) * kMinute), m, 0, 0, 0);
      return SpellOutcome::kTookEffect;
    }

    // ---- the members ----
    case 46: case 50: case 95: {
      if (!spend(c)) return SpellOutcome::kDropped;
      int buff = PLAYER_BUFF_BLESS, power = L + 5;
      int64_t seconds = protection_seconds(c);
      // Spell 46 covers the whole party from mastery 2, while spells 50 and 95 do so from mastery
      // 3 and replace the duration too. Spell 95 keeps the power of L + 5 set above.
      bool all = m >= 2;
      if (c.spell == 50) {
        buff = PLAYER_BUFF_PRESERVATION, power = 0, all = m >= 3;
        seconds = m == 4 ? (L + 4) * 15 * kMinute : (L + 12) * 5 * kMinute;
      } else if (c.spell == 95) {
        buff = PLAYER_BUFF_PAIN_REFLECTION, all = m >= 3;
        seconds = m == 4 ? (L + 4) * 15 * kMinute : (L + 12) * 5 * kMinute;
      }
      for (int i = 0; i < Party::kMembers; ++i) {
        if (!all && i != c.entry->target_player) continue;
        // An effect on a single member is recorded with mastery 1 whatever the caster's own is.
        party.players[i].effects[buff].apply(expiry_after(seconds), all ? m : 1, power, 0, 0);
        if (c.spell == 46 && !all) party.players[i].effects[buff].mastery = 1;
        glow(c.spell, i);
      }
      return SpellOutcome::kTookEffect;
    }
    case 47: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int power = by_mastery(c, 1, 2, 4, 6) * L;
      // 1280 ticks are five minutes on the party's clock, independent of level and mastery.
      const int64_t expiry = party.game_time + 1280;
      // A target id of 0 means that a portrait was chosen, otherwise it names a monster. An id
      // that is no valid actor changes nothing, though the points are spent.
      if (!c.entry->target_id) {
        target_member(c).effects[PLAYER_BUFF_FATE].apply(expiry, m, power, 0, 0);
        glow(c.spell, c.entry->target_player);
      } else if (Actor* a = target_actor(c)) {
        a->effects[11].apply(expiry, m, power, 0, 0);
        a->flags |= ACTOR_HOSTILE;
        if (spell_effects) spell_effects->add_sparkle_burst(a->x, a->y, a->z, 0);
      }
      return SpellOutcome::kTookEffect;
    }
    case 71: case 73: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const bool regen = c.spell == 71;
      const int buff = regen ? PLAYER_BUFF_REGENERATION : PLAYER_BUFF_HAMMERHANDS;
      const int power = regen ? by_mastery(c, 1, 1, 3, 10) : L;
      // Only spell 73 at mastery 4 reaches all members; spell 71 stays with the chosen one at any
      // mastery.
      const bool all = !regen && m == 4;
      for (int i = 0; i < Party::kMembers; ++i) {
        if (!all && i != c.entry->target_player) continue;
        party.players[i].effects[buff].apply(expiry_after(L * kHour), m, power, 0, 0);
        glow(c.spell, i);
      }
      return SpellOutcome::kTookEffect;
    }
    case 23: {
      if (!spend(c)) return SpellOutcome::kDropped;
      // The window limits how long ago the sleep may have begun: at level 4 it is 12 minutes, 4
      // hours or 4 days, and -1 lifts the limit. Only members who really wake react.
      const int64_t window = by_mastery<int64_t>(c, 3 * L * kMinute, L * kHour, L * kDay, -1);
      for (Player& q : party.players)
        if (cure(q, CONDITION_ASLEEP, window)) q.play_reaction(103);
      return SpellOutcome::kTookEffect;
    }
    case 40: case 49: case 56: case 61: case 64: case 67: case 72: case 74: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Player& q = target_member(c);
      int64_t window = -1;
      switch (c.spell) {
        case 40: case 49: case 61: case 72: window = by_mastery<int64_t>(c, L * kHour, L * kHour, L * kDay, -1); break;
        case 56: case 67: window = by_mastery<int64_t>(c, 3 * L * kMinute, L * kHour, L * kDay, -1); break;
        default: window = m == 4 ? -1 : L * kDay; break;
      }
      bool cured = false;
      if (c.spell == 40) cured = cure(q, CONDITION_STONED, window);
      if (c.spell == 49) cured = cure(q, CONDITION_CURSED, window);
      if (c.spell == 56) cured = cure(q, CONDITION_AFRAID, window);
      if (c.spell == 61) cured = cure(q, CONDITION_PARALYZED, window);
      if (c.spell == 67) cured = cure(q, CONDITION_WEAK, window);
      if (c.spell == 64 && q.has_condition(CONDITION_INSANE)) {
        cured = cure(q, CONDITION_INSANE, window);
        if (cured) {
          // Insanity leaves weakness behind. The reaction is tested before the condition is set,
          // because afterwards the member would already count as weak.
          if (!q.has_condition(CONDITION_WEAK)) q.play_reaction(25);
          q.set_condition(CONDITION_WEAK, false);
        }
      }
      // cure() stands to the left of the || on purpose: the other way round, the first success
      // would skip the remaining degrees. The same holds for the diseases below.
      if (c.spell == 72)
        for (int k : {CONDITION_POISONED_LIGHT, CONDITION_POISONED_MEDIUM, CONDITION_POISONED_SEVERE})
          cured = cure(q, k, window) || cured;
      if (c.spell == 74)
        for (int k : {CONDITION_DISEASED_LIGHT, CONDITION_DISEASED_MEDIUM, CONDITION_DISEASED_SEVERE})
          cured = cure(q, k, window) || cured;
      // The curse cure glows only if no curse is left. The other cures glow even when there was
      // nothing to cure or it was too old.
      if (c.spell != 49 || !q.has_condition(CONDITION_CURSED)) glow(c.spell, c.entry->target_player);
      (void)cured;
      return SpellOutcome::kTookEffect;
    }
    case 53: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Player& q = target_member(c);
      if (!q.has_condition(CONDITION_DEAD)) return SpellOutcome::kTookEffect;
      q.hit_points = 1;
      if (m == 4) {
        // Mastery 4 raises the dead however long ago they died; below it both conditions must have
        // begun within as many days as the level. The member is weak afterwards.
        q.conditions[CONDITION_DEAD] = q.conditions[CONDITION_UNCONSCIOUS] = 0;
      } else {
        cure(q, CONDITION_DEAD, L * kDay);
        cure(q, CONDITION_UNCONSCIOUS, L * kDay);
      }
      q.set_condition(CONDITION_WEAK, false);
      return SpellOutcome::kTookEffect;
    }
    case 55: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Player& q = target_member(c);
      if (!q.has_condition(CONDITION_ERADICATED) && !q.has_condition(CONDITION_DEAD)) return SpellOutcome::kTookEffect;
      // Comes before set_condition for the same reason as in the cure of insanity: the reaction is
      // for members who were not weak already.
      if (!q.has_condition(CONDITION_WEAK)) q.play_reaction(25);
      if (m == 4) {
        q.conditions[CONDITION_ERADICATED] = q.conditions[CONDITION_DEAD] = q.conditions[CONDITION_UNCONSCIOUS] = 0;
      } else {
        const int64_t window = by_mastery<int64_t>(c, 3 * L * kMinute, 3 * L * kHour, 3 * L * kDay, -1);
        cure(q, CONDITION_ERADICATED, window);
        cure(q, CONDITION_DEAD, window);
        cure(q, CONDITION_UNCONSCIOUS, window);
      }
      q.set_condition(CONDITION_WEAK, false);
      q.hit_points = 1;
      glow(c.spell, c.entry->target_player);
      return SpellOutcome::kTookEffect;
    }
    case 54: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int power = (m == 4 ? 4 : 3) * L;
      int count = 0, sum = 0;
      auto shares = [](const Player& q) {
        return !(q.has_condition(CONDITION_DEAD) || q.has_condition(CONDITION_STONED) ||
                 q.has_condition(CONDITION_ERADICATED));
      };
      for (const Player& q : party.players)
        if (shares(q)) ++count, sum += q.hit_points;
      // Avoids the division by zero when all members are dead, stoned or eradicated.
      if (count == 0) return SpellOutcome::kTookEffect;
      // Everyone who shares ends at the same value, so a healthy member can lose points. At level
      // 5 and mastery 4 the power is 20; with 10, 30 and 50 points, (20 + 90) / 3 gives 36 each.
      // What exceeds a member's maximum is lost.
      const int pool = (power + sum) / count;
      for (int i = 0; i < Party::kMembers; ++i) {
        Player& q = party.players[i];
        if (!shares(q)) continue;
        q.hit_points = std::min(pool, q.get_max_health());
        // Negative hit points lower the sum, so the pool may stay at 0 or below; members wake only
        // when they end above 0.
        if (q.hit_points > 0) q.conditions[CONDITION_UNCONSCIOUS] = 0;
        glow(c.spell, i);
      }
      return SpellOutcome::kTookEffect;
    }
    case 68: {
      if (!spend(c)) return SpellOutcome::kDropped;
      const int power = by_mastery(c, 2, 3, 4, 5) * L + 5;
      if (!c.entry->target_id) {
        target_member(c).heal(power);
        glow(c.spell, c.entry->target_player);
      } else if (Actor* a = target_actor(c)) {
        // A monster that is dying, dead, removed or disabled is not healed, since positive hit
        // points would contradict its state. The others are filled up to their kind's hit points
        // at most.
        if (a->ai_state != ACTOR_DYING && a->ai_state != ACTOR_DEAD && a->ai_state != ACTOR_REMOVED &&
            a->ai_state != ACTOR_DISABLED)
          a->hit_points = static_cast<int16_t>(std::min<int>(a->hit_points + power, a->monster.hit_points));
      }
      return SpellOutcome::kTookEffect;
    }
    case 77:
      if (!spend(c)) return SpellOutcome::kDropped;
      for (int i = 0; i < Party::kMembers; ++i) {
        party.players[i].heal(5 * L + 10);
        glow(c.spell, i);
      }
      return SpellOutcome::kTookEffect;
    case 88: {
      // The low byte of daily_word counts this member's casts: 0, 1 and 2 pass and 3 fails. The
      // next byte belongs to spell 98, so each of the two must leave the other's bits alone.
      if ((p.daily_word & 0xFF) > 2) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      for (int i = 0; i < Party::kMembers; ++i) {
        Player& q = party.players[i];
        for (int k = 0; k <= CONDITION_ERADICATED; ++k) q.conditions[k] = 0;
        q.hit_points = q.get_max_health();
        q.spell_points = q.get_max_magic();
        glow(c.spell, i);
      }
      // The price of the full restoration: the caster ages by 10, with the bonus held at 120.
      p.age_bonus = static_cast<int16_t>(std::min(p.age_bonus + 10, 120));
      c.recovery -= 5 * L;
      p.daily_word = (p.daily_word & ~0xFF) | ((p.daily_word & 0xFF) + 1);
      return SpellOutcome::kTookEffect;
    }
    case 89: {
      const int power = by_mastery(c, 2, 3, 4, 5) * L;
      if (c.entry->target_id) {
        Actor* a = target_actor(c);
        // The monster must be dead or dying with no hit points left. The check stands before
        // spend(), so a wrong target is free.
        if (!a || a->hit_points >= 1 || (a->ai_state != ACTOR_DEAD && a->ai_state != ACTOR_DYING)) return fail();
        if (!spend(c)) return SpellOutcome::kDropped;
        const int actor = static_cast<int>(a - actors);
        object_at_actor(c, spell_object_kinds[89] + 1, actor, false);
        // Power is 2, 3, 4 or 5 x level and limits the monster's level: level 5 at mastery 2
        // reaches 15. A stronger one stays dead although the points are spent and the object was
        // shown.
        if (a->monster.level > power) return SpellOutcome::kQuiet;
        actor_revive(actor);
        a->monster.hostility = 0;
        // Its treasure is removed, so that reviving a monster does not yield the same loot a
        // second time.
        a->monster.treasure_chance = a->monster.gold_dice_count = a->monster.gold_dice_sides = 0;
        a->monster.treasure_item_level = a->monster.treasure_item_class = 0;
        a->ally_class = 9999;
        a->flags &= ~ACTOR_HOSTILE;
        a->group = 0;
        for (int s : {ACTOR_BUFF_BERSERK, ACTOR_BUFF_CHARM, ACTOR_BUFF_ENSLAVED}) a->effects[s].reset();
        // Runs after actor_revive, which comes before the remaining changes, and holds the hit
        // points to 10 x power, for example 250 at level 5 and mastery 4.
        a->hit_points = static_cast<int16_t>(std::min<int>(a->hit_points, 10 * power));
        return SpellOutcome::kTookEffect;
      }
      if (!spend(c)) return SpellOutcome::kDropped;
      Player& q = target_member(c);
      if (q.has_condition(CONDITION_DEAD)) {
        q.set_condition(CONDITION_ZOMBIE, false);
        q.face = static_cast<int8_t>(q.is_female() ? 24 : 23);
        // The start of the condition is written explicitly as the present time after
        // set_condition. On a member who is not dead the spell has no effect but is paid for.
        q.conditions[CONDITION_ZOMBIE] = party.game_time;
        glow(c.spell, c.entry->target_player);
      }
      return SpellOutcome::kTookEffect;
    }
    case 98: {
      const int limit = m == 4 ? 4 : 3;
      // Outdoors only, three casts or four at mastery 4, and not while an earlier one is still
      // running. The count is the second byte of daily_word.
      if (indoors() || ((p.daily_word >> 8) & 0xFF) >= limit || party.armageddon_ticks >= 1) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      // Only starts the countdown and keeps the level; the objects spawned below are scattered by
      // chance and aimed at nobody.
      party.armageddon_ticks = 256;
      party.armageddon_level = L;
      p.daily_word = (p.daily_word & ~0xFF00) | ((((p.daily_word >> 8) & 0xFF) + 1) << 8);
      if (party.turn_based) turn_based_combat.effect_launched();
      for (int i = 0; i < 50; ++i) {
        // Fifty objects appear up to 2048 units from the party on either axis, 16 above the ground
        // at that point, with speeds from 500 to 999.
        const int32_t x = party.x + plat::crt_rand() % 4096 - 2048;
        const int32_t y = party.y + plat::crt_rand() % 4096 - 2048;
        int water = 0;
        const int32_t z = terrain_height_at(x, y, &water, 0) + 16;
        spawn_world_objects(4070, x, y, z, 500 + plat::crt_rand() % 500, 1, false, 0, nullptr);
      }
      return SpellOutcome::kTookEffect;
    }
    case 82: {
      const int limit = by_mastery(c, 1, 1, 3, 5);
      // The limit is 1, 1, 3 or 5 for this caster alone. Since a summoned creature that has died
      // no longer counts, it can be replaced.
      if (live_summons(c.caster) >= limit) return fail();
      if (!spend(c)) return SpellOutcome::kDropped;
      summon_light_elemental(c.caster, m, static_cast<int32_t>((m <= 2 ? 5 : 15) * L * kMinute));
      return SpellOutcome::kTookEffect;
    }
    case 33: {
      // The cost is only compared here, not taken. It travels in spell_book_request with the
      // recovery and the caster, and SPELL_FLAG_NO_RECOVERY is set on the queue entry. The last
      // value of the request is the level in weeks of 604800 seconds.
      if (strcasecmp(current_map_name, "d05.blv") == 0 || p.spell_points < c.cost) return fail();
      game_timer.pause();
      ui_action_queue.push(177, 0, 0);
      spell_book_request = {c.spell, c.entry->sound_slot, c.recovery, c.cost, c.caster, int64_t{L} * 604800};
      c.entry->flags |= SPELL_FLAG_NO_RECOVERY;
      return SpellOutcome::kQuiet;
    }
    case 30:
      return enchant_item(c);
    case 96:
      return sacrifice(c);
    case 31: {
      // As with spell 33, the points are checked but not taken in this function.
      if (p.spell_points < c.cost) return fail();
      // Below mastery 4 the spell needs the absence of hostiles and a roll of 10 x level percent;
      // at mastery 4 both tests are skipped.
      if ((party.flags & PARTY_HOSTILES_NEAR) && m < 4) return fail();
      if (m < 4 && plat::crt_rand() % 100 >= 10 * L) return fail();
      // Recorded before the interface action is queued, so the caster is known by the time that
      // action is handled.
      town_portal_caster = static_cast<uint8_t>(c.caster);
      ui_action_queue.push(195, 0, 0);
      return SpellOutcome::kQuiet;
    }

    case 42:
      if (!spend(c)) return SpellOutcome::kDropped;
      telekinesis(c);
      return SpellOutcome::kTookEffect;
    case 59: {
      if (!spend(c)) return SpellOutcome::kDropped;
      Actor* a = target_actor(c);
      if (!a) return SpellOutcome::kTookEffect;
      const int actor = static_cast<int>(a - actors);
      telepathy(actor);
      object_at_actor(c, spell_object_kinds[59], actor, true);
      return SpellOutcome::kTookEffect;
    }

    // ---- items ----
    case 4:
      // The special enchantment is 10, 11 or 12 by mastery. It lasts an hour a level, and the 0 at
      // mastery 4 makes it lasting.
      return weapon_aura(c, by_mastery(c, 10, 11, 12, 12), m == 4 ? 0 : L * kHour, 0x10);
    case 91:
      return weapon_aura(c, 16, m == 4 ? 0 : L * kHour, 0x80);
    case 28:
      return recharge(c);

    // ---- shots ----
    case 100: case 101:
      return bow_shot(c);
    case 102:
      return blaster_shot(c);

    default:
      return fail();
  }
}

// Written by spell 31 and the only trace it leaves of who cast it, as the queued action itself
// carries zeros.
uint8_t town_portal_caster = 0;
// Filled by spell 33 just after its interface action is queued. There is one request, so a new
// cast overwrites the last.
SpellBookRequest spell_book_request;
