/*
 * Turns hits into lost hit points and their consequences. Queued blows and bursts, and the impacts
 * of flying objects, are sorted by who launched them and what they struck, then passed to one of
 * the damage routines. Those roll to hit where the attack can miss, roll the damage, reduce it by
 * resistance and subtract it, then deal with death or reaction, angry allies, knock-back and the
 * hit flash. An attack carried by a world object is passed on under the object's id, so the object
 * must still hold its spell, level and launcher when the damage routine runs.
 */
#include "creatures/Damage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Random.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "orvtext/orvtext.h"
#include "party/NPCTable.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "world/ActiveOverlayList.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/PolyProjector.h"


namespace {

struct IdRange {
  int first, last;
};

// Both ends of a range are inclusive. The array reference lets the length come from the table, so
// a range can be added without touching the callers.
template <int N>
bool in_ranges(int id, const IdRange (&ranges)[N]) {
  for (const IdRange& r : ranges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

constexpr IdRange kUndead[] = {{70, 72}, {91, 93}, {199, 201}, {217, 219}, {223, 225}, {229, 231}, {256, 258}};
constexpr IdRange kKind2[] = {{22, 24}};
constexpr IdRange kKind3[] = {{25, 27}};
constexpr IdRange kKind4[] = {{49, 54}, {133, 150}};
constexpr IdRange kKind5[] = {{46, 48}};
constexpr IdRange kKind6[] = {{253, 255}};
constexpr IdRange kKind7[] = {{211, 213}};
constexpr IdRange kKind8[] = {{97, 99}, {190, 192}, {196, 198}, {258, 260}, {262, 264}};

}  // namespace

bool monster_is_of_kind(int monster_id, int kind) {
  switch (kind) {
    case 1: return in_ranges(monster_id, kUndead);
    case 2: return in_ranges(monster_id, kKind2);
    case 3: return in_ranges(monster_id, kKind3);
    case 4: return in_ranges(monster_id, kKind4);
    case 5: return in_ranges(monster_id, kKind5);
    case 6: return in_ranges(monster_id, kKind6);
    case 7: return in_ranges(monster_id, kKind7);
    case 8: return in_ranges(monster_id, kKind8);
    default: return false;
  }
}


namespace {

int family_of(const Actor& actor) {
  // A non-zero ally class replaces the family worked out from the monster id. Otherwise three
  // consecutive ids share a family: 1-3 give 1, 4-6 give 2, and 118 gives 117 / 3 + 1 = 40.
  if (actor.ally_class != 0) return static_cast<int>(actor.ally_class);
  return (int(actor.monster.id) - 1) / 3 + 1;
}

// The townsfolk range 1-4 a family lies in, 0 for none.
int townsfolk_range(int family) {
  if (family >= 39 && family <= 44) return 1;
  if (family >= 45 && family <= 50) return 2;
  if (family >= 51 && family <= 62) return 3;
  if (family >= 78 && family <= 83) return 4;
  return 0;
}

}  // namespace

// Goes by family, so an ally class within a townsfolk range makes any monster count as a peasant.
bool actor_is_peasant(const Actor& actor) { return townsfolk_range(family_of(actor)) != 0; }

bool actors_same_family(const Actor& a, const Actor& b) {
  const int fa = family_of(a), fb = family_of(b);
  if (fa == fb) return true;
  const int ra = townsfolk_range(fa);
  // Different families within one townsfolk range stand together: 39 and 44 do, 44 and 45 do not.
  // The test for 0 is needed because two unrelated families outside the ranges would otherwise
  // match as 0 and 0.
  return ra != 0 && ra == townsfolk_range(fb);
}

// ---- shared small rules ----

namespace {

int rnd() { return plat::crt_rand(); }

int slot_power(const Actor& a, int slot) { return a.buff_active(slot) ? a.effects[slot].power : 0; }

// Checks the array size as well as the live count, so an index that passes stays inside the actor
// array.
bool valid_actor(int index) { return index >= 0 && index < actor_count && index < kMaxActors; }

// The callers here treat row 0 as a map without statistics.
int current_map_row() { return map_stats.find_by_file_name(current_map_name); }

// The name the status line shows: the placed-monster name when the actor has one.
const char* shown_name(const Actor& a) {
  // The number must be non-zero, inside the table and lead to an existing text; otherwise the
  // monster's ordinary name is shown.
  if (a.name_number != 0 && a.name_number < static_cast<uint32_t>(MonsterStats::kPlacementNames) &&
      monster_stats.placement_names[a.name_number])
    return monster_stats.placement_names[a.name_number];
  return monster_stats.name(a.monster.id);
}

void show_damage_text(int text, const char* first, const char* second, int amount, bool amount_second) {
  if (!user_options.show_damage) return;
  char line[300];
  // The argument order has to match the placeholders in the chosen text, so the flag belongs to
  // the text number: 175 puts the amount in the middle, while 164 and 189 put it last.
  if (amount_second)
    _snprintfex(line, sizeof line, game_text(text), first, second, amount);
  else
    _snprintfex(line, sizeof line, game_text(text), first, amount, second);
  show_status_message(line, 2);
}

void show_name_text(int text, const char* first, const char* second) {
  if (!user_options.show_damage) return;
  char line[300];
  _snprintfex(line, sizeof line, game_text(text), first, second);
  show_status_message(line, 2);
}

// The damage kind of an actor's attack kind.
int attack_damage_kind(const Actor& a, int attack_kind) {
  // Attack kinds 2 and 3 are spells and take their damage kind from the spell; an unknown attack
  // kind counts as 4.
  switch (attack_kind) {
    case 0: return a.monster.attack1_damage_kind;
    case 1: return a.monster.attack2_damage_kind;
    case 2: return get_spell_damage_kind(a.monster.spell1);
    case 3: return get_spell_damage_kind(a.monster.spell2);
    case 4: return a.monster.special_kind;
    default: return 4;
  }
}

// Damage divided by the actor's slot-3 (size) power when it is active and non-zero.
int size_divided(const Actor& a, int damage) {
  const int power = slot_power(a, ACTOR_BUFF_SIZE);
  return power != 0 ? damage / power : damage;
}

void blood_splat(const Actor& a) {
  if (!viewport.hardware_path) return;
  // The id is limited to the last table row before the lookup, and only monsters with flag bit 0
  // set leave a splat.
  if (!(monster_stats.infos[std::min<int>(a.monster.id, MonsterStats::kRows - 1)].flags & 1)) return;
  const float radius = static_cast<float>(a.height) * (user_options.blood_splats ? 10.0f : 1.0f);
  add_blood_splat(a.x, a.y, a.z, 1.0f, 0.0f, 0.0f, radius);
}

// The member's reaction to a kill: 51, or with 20% chance 2 (a big monster) or 1.
void kill_reaction(Player& p, const Actor& a) {
  if (rnd() % 100 < 20)
    p.play_reaction(a.monster.hit_points >= 100 ? 2 : 1);
  else
    p.play_reaction(51);
}

// The consequences of the party killing an actor.
void party_killed_actor(int actor_index, Player& member) {
  // The reference is still read after actor_die, for the experience and the reaction, so the
  // actor's slot must keep its monster data through these steps.
  Actor& a = actors[actor_index];
  blood_splat(a);
  actor_die(actor_index);
  punish_townsfolk_kill(actor_index);
  alert_actor_allies(actor_index, true);
  // The actor's own experience only decides whether there is a reward; the amount comes from the
  // monster table. An actor whose value is 0 therefore gives nothing.
  if (a.monster.experience != 0) party_share_experience(monster_stats.infos[std::min<int>(a.monster.id, MonsterStats::kRows - 1)].experience);
  kill_reaction(member, a);
}

// The knock-back (k at most 10; kind 6 never moves) and the hit flash.
void knock_back_and_flash(int actor_index, const HitDirection& dir, int k, int damage) {
  Actor& a = actors[actor_index];
  // The velocity is replaced, not added to, so k = 0 stops the actor. The direction is 16.16 fixed
  // point: 32768 (a half) with k = 5 gives 2 after the shift and a velocity of 100. The cap of 10
  // limits each axis of a unit direction to 500, well inside 16 bits.
  k = std::min(k, 10);
  if (!monster_is_of_kind(a.monster.id, 6)) {
    a.velocity_x = static_cast<int16_t>(((int64_t{dir.x} * k) >> 16) * 50);
    a.velocity_y = static_cast<int16_t>(((int64_t{dir.y} * k) >> 16) * 50);
    a.velocity_z = static_cast<int16_t>(((int64_t{dir.z} * k) >> 16) * 50);
  }
  show_hit_effect(actor_index, damage);
}

int knock_back_of(const Actor& a, int damage) {
  // Keeps the division below from meeting a zero.
  if (a.monster.hit_points <= 0) return 0;
  // The push grows with the share of full hit points lost: 10 damage on a monster of 40 gives 5,
  // and half its hit points reaches the cap of 10.
  return static_cast<int>(int64_t{damage} * 20 / a.monster.hit_points);
}

bool member_standing(const Player& p) {
  // Unconscious and paralysed members still count as standing, so a burst goes on hurting them.
  return !p.conditions[CONDITION_DEAD] && !p.conditions[CONDITION_STONED] && !p.conditions[CONDITION_ERADICATED];
}

void member_recovery_after_hit(Player& p) {
  // The delay applies in real time only.
  if (party.turn_based) return;
  const int endurance_bonus = Player::stat_bonus(p.get_actual_endurance());
  // A bonus of 5 with a factor of 1 gives 15 x 2.1333, cut down to 31.
  p.set_recovery(static_cast<int32_t>((20 - endurance_bonus) * ini_settings.party_recovery_factor * 2.1333f));
}

}  // namespace

// ---- rolls ----

int roll_spell_damage(int spell, int level, int mastery, int target_hit_points) {
  if (spell == 7) {
    // Mastery picks the die and level the number of dice: level 5 at mastery 3 rolls five dice of
    // 8. A mastery outside 1-4 gives 0.
    static constexpr int kSides[5] = {0, 6, 6, 8, 10};
    return mastery >= 1 && mastery <= 4 ? roll_dice(level, kSides[mastery]) : 0;
  }
  // Takes a percentage of the target's hit points: level 10 gives 45%, so a target with 200 loses
  // 90. Passing 0 hit points gives 0 damage.
  if (spell == 44) return static_cast<int>(int64_t{target_hit_points} * (25 + 2 * level) / 100);
  int base = 0, sides = 0;
  spell_damage_dice(spell, &base, &sides);
  // The level multiplies the dice, while the base is added once.
  return roll_dice(level, sides) + base;
}

int roll_actor_attack_damage(const Actor& a, int attack_kind) {
  // One die is rolled and multiplied, so three dice of 6 sides give 3, 6, 9 and so on up to 18,
  // each equally likely, unlike the separate dice of roll_dice.
  auto dice = [](int count, int sides) {
    // count x (rand % sides + 1); dice of 0 sides roll 0.
    return sides > 0 ? count * (rnd() % sides + 1) : 0;
  };
  switch (attack_kind) {
    case 0:
      // Of slots 14 and 18 the stronger counts, and slot 21 adds to it. These buffs help the first
      // attack only.
      return dice(a.monster.attack1_dice_count, a.monster.attack1_dice_sides) + a.monster.attack1_dice_bonus +
             std::max(slot_power(a, 14), slot_power(a, 18)) + slot_power(a, 21);
    case 1: return dice(a.monster.attack2_dice_count, a.monster.attack2_dice_sides) + a.monster.attack2_dice_bonus;
    case 2:
    case 3: {
      const int spell = attack_kind == 2 ? a.monster.spell1 : a.monster.spell2;
      // Level and mastery are packed into one word and have to be unpacked before the roll.
      const uint16_t word = attack_kind == 2 ? a.monster.spell1_skill : a.monster.spell2_skill;
      return roll_spell_damage(spell, skill_level(word), skill_mastery(word), 0);
    }
    case 4:
      // The three special values serve as dice count, sides and fixed bonus.
      return dice(a.monster.special_values[0], a.monster.special_values[1]) + a.monster.special_values[2];
    default: return 0;
  }
}

int calc_player_weapon_damage(Item* item, int* damage_kind, bool* drain) {
  *damage_kind = 0;
  *drain = false;
  // Both outputs are already set to 0 and false here, so the caller can use them even without an
  // item.
  if (!item || item->id == 0) return 0;
  // Must come before the enchantment is read, or a temporary one that has run out would still add
  // damage.
  item->expire_temporary_enchantment(party.game_time);
  // These item ids carry damage of their own and return before the enchantment is looked at. Item
  // 501, for instance, adds 6 to 15.
  switch (item->id) {
    case 501: *damage_kind = 1; return 6 + rnd() % 10;
    case 507: *damage_kind = 0; return 3 + rnd() % 16;
    case 510: *damage_kind = 2; return 9 + rnd() % 4;
    case 517: *damage_kind = 8; return 8;
    default: break;
  }
  switch (item->special_enchantment) {
    case 4: *damage_kind = 2; return 3 + rnd() % 2;
    case 5: *damage_kind = 2; return 6 + rnd() % 3;
    case 6: *damage_kind = 2; return 9 + rnd() % 4;
    case 7: *damage_kind = 1; return 2 + rnd() % 4;
    case 8: *damage_kind = 1; return 4 + rnd() % 7;
    case 9: *damage_kind = 1; return 6 + rnd() % 10;
    case 10: *damage_kind = 0; return roll_dice(1, 6);
    case 11: *damage_kind = 0; return roll_dice(2, 6);
    case 12: *damage_kind = 0; return roll_dice(3, 6);
    case 13: *damage_kind = 8; return 5;
    case 14: *damage_kind = 8; return 8;
    case 15: *damage_kind = 2; return 12;
    // Draining adds no damage itself; the flag tells the caller to heal the wielder.
    case 16:
    case 41: *damage_kind = 10; *drain = true; return 0;
    case 46: *damage_kind = 0; return 10 + rnd() % 11;
    default: return 0;
  }
}

// ---- the hit flash ----

float hit_effect_scale(int damage) {
  static constexpr int kThreshold[5] = {1, 6, 25, 50, 100};
  static constexpr float kValue[5] = {0.05f, 0.1f, 0.3f, 0.5f, 0.6f};
  // Outside 1-99 the scale is held at the end values, which also guarantees that the search below
  // stops inside the table.
  if (damage < kThreshold[0]) return kValue[0];
  if (damage >= kThreshold[4]) return kValue[4];
  int i = 0;
  while (damage >= kThreshold[i + 1]) ++i;
  // Interpolates between neighbouring thresholds: 15 damage lies 9/19 of the way from 6 to 25,
  // giving 0.1 + 0.2 x 9/19, about 0.19.
  return kValue[i] + (kValue[i + 1] - kValue[i]) * static_cast<float>(damage - kThreshold[i]) /
                         static_cast<float>(kThreshold[i + 1] - kThreshold[i]);
}

void show_hit_effect(int actor_index, int damage) {
  if (damage == 0) return;
  // The scale is passed as 16.16 fixed point, so 0.5 becomes 32768.
  active_overlays.add(904, actor_object_id(actor_index), 0, static_cast<int32_t>(hit_effect_scale(damage) * 65536), 0);
}

// ---- consequences ----

void alert_actor_allies(int actor_index, bool mark_hostile) {
  if (!valid_actor(actor_index)) return;
  Actor& a = actors[actor_index];
  // The caller passes true when the party is to blame. With false, the allies get the higher
  // hostility value but not the hostile flag.
  if (mark_hostile) a.flags |= ACTOR_HOSTILE;
  for (int i = 0; i < actor_count; ++i) {
    if (i == actor_index || !actor_can_act(i)) continue;
    Actor& other = actors[i];
    if (!actors_same_family(a, other)) continue;
    // Allies at a distance of 4096 or more do not notice.
    if (approx_distance(std::abs(other.x - a.x), std::abs(other.y - a.y), std::abs(other.z - a.z)) >= 4096) continue;
    other.monster.hostility = 4;
    if (mark_hostile) other.flags |= ACTOR_HOSTILE;
  }
}

void scare_nearby_actors() {
  // Invisibility ends in turn-based play too; only the fleeing below is limited to real time.
  party.effects[PARTY_BUFF_INVISIBILITY].reset();
  if (party.turn_based) return;
  for (int i = 0; i < actor_count; ++i) {
    if (!actor_can_act(i)) continue;
    const Actor& a = actors[i];
    // Actors already at hostility 4, and those with movement 5, stay where they are.
    if (a.monster.hostility == 4 || a.monster.movement == 5) continue;
    if (approx_distance(std::abs(a.x - party.x), std::abs(a.y - party.y), std::abs(a.z - party.z)) >= 512) continue;
    actor_flee(i, PARTY_OBJECT_ID, 0, nullptr);
  }
}

void punish_townsfolk_kill(int actor_index) {
  if (!valid_actor(actor_index)) return;
  const int row = current_map_row();
  const Actor& a = actors[actor_index];
  if (row == 0 || !actor_is_peasant(a)) return;
  const bool bit99 = test_bit(party.quest_bits, 99), bit100 = test_bit(party.quest_bits, 100);
  // The quest bits excuse such kills on certain maps: rows 5 and 8 while bit 99 is set and bit 100
  // is not, rows 6 and 7 once bit 100 is set.
  if ((row == 5 || row == 8) && bit99 && !bit100) return;
  if ((row == 6 || row == 7) && bit100) return;
  // The new amount is added to the fine already owed: reputation 5, level 3 and a permission value
  // of 2 add 10 x 100 = 1000. The sum is 64-bit so that it cannot overflow before it is limited to
  // 0-4000000.
  const int64_t fine =
      (int64_t{party_reputation()} + a.monster.level + map_stats.maps[row].steal_permission) * 100 + party.fine;
  party.fine = static_cast<int32_t>(std::clamp<int64_t>(fine, 0, 4000000));
  if (LevelStateHeader* header = current_level_state_header(); header && header->standing < 10000) ++header->standing;
  // Every member gets the award bit while a fine is owed, not just the one who killed.
  if (party.fine != 0)
    for (int m = 1; m <= Party::kMembers; ++m) set_bit(player_slots[m]->award_bits, 1, true);
}

void trigger_chest_trap(int object_index) {
  if (object_index < 0 || object_index >= kMaxWorldObjects) return;
  const WorldObject& trap = world_objects[object_index];
  // The distance runs from the party's eyes, and 768 itself is still within reach.
  if (approx_distance(std::abs(party.x - trap.x), std::abs(party.y - trap.y),
                      std::abs(party.z + party.eye_level - trap.z)) > 768)
    return;
  int kind;
  // Only these four object kinds are traps; other objects do nothing.
  switch (trap.kind) {
    case 811: kind = 0; break;
    case 812: kind = 1; break;
    case 813: kind = 2; break;
    case 814: kind = 8; break;
    default: return;
  }
  const int row = current_map_row();
  // Rolled once and shared by all members: difficulty 2 gives 7 to 45 damage. On a map without
  // statistics only the fixed 5 remains.
  const int damage = 5 + roll_dice(row ? map_stats.maps[row].trap_difficulty : 0, 20);
  for (int m = 1; m <= Party::kMembers; ++m) {
    Player& p = *player_slots[m];
    const int divisor = p.get_perception_value() + 20;
    // A perception value of 20 gives a divisor of 40, so 21-39 avoid the trap, 19 cases in 40. A
    // value of 0 or 1 cannot succeed, as the roll then reaches at most 20. A member who cannot act
    // takes the damage without a roll.
    if (p.can_act() && divisor >= 1 && rnd() % divisor > 20) {
      p.play_reaction(6);
      continue;
    }
    p.receive_damage(damage, kind);
  }
}

// ---- damage to actors ----

void damageMonsterFromParty(int32_t attacker_id, int actor_index, const HitDirection& direction) {
  const WorldObject* object = nullptr;
  int band = 0, spell = 0;
  int32_t member_id = attacker_id;
  // For a shot or spell, the object supplies the spell and range while its launcher gives the
  // member responsible. For a blow, the attacker id is the member's own.
  if (object_id_kind(attacker_id) == OBJECT_ID_WORLD_OBJECT) {
    const int index = object_id_index(attacker_id);
    if (index < 0 || index >= kMaxWorldObjects) return;
    object = &world_objects[index];
    band = object->range_band;
    spell = object->spell_id;
    member_id = object->launcher_id;
  }
  if (object_id_kind(member_id) != OBJECT_ID_PARTY) return;
  const int member_index = object_id_index(member_id);
  if (member_index < 0 || member_index > 3) {
    CFatalException::report("Invalid player in damageMonsterFromParty!", "Damage", __LINE__);
    return;
  }
  // Turning away defeated actors keeps a second hit in the same moment from killing them again and
  // paying the experience twice.
  if (!valid_actor(actor_index) || actor_is_defeated(actor_index)) return;
  Actor& a = actors[actor_index];
  Player& member = *player_slots[member_index + 1];

  // Set before the hit roll, so even a miss leaves the actor aware.
  a.flags |= ACTOR_NEARBY | ACTOR_AWARE;
  if (a.ai_state == ACTOR_FLEEING) a.flags |= ACTOR_FLEEING_HIT;

  // These defaults describe a plain blow; the branches below change only what differs.
  int damage = 0, kind = 4, bonus = 0;
  bool stun = false, paralyse = false, roll_hit = true;
  bool hammerhands = false;
  Item* enchanted[2] = {nullptr, nullptr};
  if (!object) {
    // Stunning needs mastery 3 with staff or mace, paralysing mastery 4 with the mace. The skill
    // level is the chance in percent, so level 12 works in 12 of 100 blows, and the two mace
    // effects are rolled separately.
    if (member.has_item_in_slot(EQUIP_MAIN_HAND)) {
      const int weapon_skill = member.get_slot_skill(EQUIP_MAIN_HAND);
      const uint16_t staff = member.get_skill(SKILL_STAFF), mace = member.get_skill(SKILL_MACE);
      if (weapon_skill == SKILL_STAFF && skill_mastery(staff) >= 3 && rnd() % 100 < skill_level(staff)) stun = true;
      if (weapon_skill == SKILL_MACE && skill_mastery(mace) >= 3) {
        if (rnd() % 100 < skill_level(mace)) stun = true;
        if (skill_mastery(mace) >= 4 && rnd() % 100 < skill_level(mace)) paralyse = true;
      }
    }
    damage = member.roll_melee_damage(false, false, a.monster.id);
    // This bonus needs both hands empty as well as the active buff.
    hammerhands = !member.has_item_in_slot(EQUIP_MAIN_HAND) && !member.has_item_in_slot(EQUIP_OFF_HAND) &&
                  member.effects[PLAYER_BUFF_HAMMERHANDS].is_active();
    // An empty hand leaves a null entry, which the enchantment loop skips.
    enchanted[0] = member.has_item_in_slot(EQUIP_OFF_HAND) ? member.equipped_item(EQUIP_OFF_HAND) : nullptr;
    enchanted[1] = member.has_item_in_slot(EQUIP_MAIN_HAND) ? member.equipped_item(EQUIP_MAIN_HAND) : nullptr;
  } else {
    // Except for spell 99, the band stored in the object is replaced by one measured from the
    // party to the object: band 1 below 2560, band 2 beyond. From 5120 on, an actor that is not
    // active is not hit at all.
    if (spell != 99) {
      const int32_t d = approx_distance(std::abs(party.x - object->x), std::abs(party.y - object->y),
                                        std::abs(party.z - object->z));
      if (d < 2560) {
        band = 1;
      } else {
        band = 2;
        if (d >= 5120 && !(a.flags & ACTOR_ACTIVE)) return;
      }
    }
    // The slot 15 buff halves the damage in the cases below that test it.
    const bool shielded = a.buff_active(15);
    switch (spell) {
      // Carries no damage, but the stun flag keeps the hit from being dropped later for doing
      // none.
      case 34: damage = 0; kind = 4; stun = true; break;
      case 39:
        damage = roll_spell_damage(39, object->spell_level, object->spell_mastery, a.hit_points);
        kind = get_spell_damage_kind(39);
        if (shielded) damage /= 2;
        break;
      case 100:
        damage = member.roll_ranged_damage(a.monster.id);
        kind = 4;
        // Enchantment 3 turns the shot into damage kind 0 and makes it skip the hit roll.
        if (object->item.special_enchantment == 3) {
          kind = 0;
          roll_hit = false;
        }
        if (shielded) damage /= 2;
        // The cast is needed because working out the enchantment damage may expire a temporary
        // enchantment on the item, here the one stored in the flying object.
        enchanted[0] = const_cast<Item*>(&object->item);
        break;
      case 101:
        damage = member.roll_ranged_damage(0);
        kind = 0;
        if (shielded) damage /= 2;
        enchanted[0] = const_cast<Item*>(&object->item);
        break;
      case 102: {
        // The band is fixed at 1 whatever the distance, and from mastery 3 the skill level is
        // added to the hit roll.
        band = 1;
        const uint16_t blaster = member.get_skill(SKILL_BLASTER);
        if (skill_mastery(blaster) >= 3) bonus = skill_level(blaster);
        damage = member.roll_melee_damage(true, true, 0);
        kind = 4;
        break;
      }
      default:
        // Other spells cannot miss; resistance alone reduces them.
        kind = get_spell_damage_kind(spell);
        damage = roll_spell_damage(spell, object->spell_level, object->spell_mastery, a.hit_points);
        roll_hit = false;
        break;
    }
  }

  // A blow passes 0, which selects the melee attack value; an object passes its band and uses the
  // shooting value.
  if (roll_hit && !combat_state.player_hits_actor(member, a, object ? band : 0, bonus)) {
    member.play_reaction(52);
    return;
  }

  if (member.conditions[CONDITION_WEAK]) damage /= 2;
  if (a.buff_active(ACTOR_BUFF_STONED)) damage = 0;
  // The halving for weakness comes first, so the resistance roll works on the reduced figure.
  damage = combat_state.actor_resist_damage(a, kind, damage);
  // The buff's power is resisted separately as kind 8, with rolls of its own.
  if (hammerhands) damage += combat_state.actor_resist_damage(a, 8, member.effects[PLAYER_BUFF_HAMMERHANDS].power);

  // Each weapon's extra damage meets the resistance to its own kind, so immunity to one part
  // leaves the others intact.
  for (Item* item : enchanted) {
    if (!item) continue;
    int extra_kind = 0;
    bool drain = false;
    const int extra = calc_player_weapon_damage(item, &extra_kind, &drain);
    // Heals a fifth of the damage counted so far, up to the member's maximum: 40 damage gives back
    // 8. The off hand comes first, so its extra damage is already included when the main hand
    // drains.
    if (drain && a.hit_points > 0)
      member.hit_points = std::min(member.hit_points + damage / 5, member.get_max_health());
    damage += combat_state.actor_resist_damage(a, extra_kind, extra);
  }

  // Hit points are stored in 16 bits, so the result stops at the lowest value instead of wrapping
  // round to a positive one.
  a.hit_points = static_cast<int16_t>(std::max<int>(a.hit_points - damage, INT16_MIN));
  const char* monster_name = shown_name(a);

  // A hit fully resisted ends here without a reaction, message or alarm, unless it stuns.
  if (damage == 0 && !stun) return;
  if (a.hit_points < 1) {
    party_killed_actor(actor_index, member);
    show_damage_text(175, member.name, monster_name, damage, false);
  } else {
    actor_react_to_hit(actor_index, member_id, 0);
    alert_actor_allies(actor_index, true);
    if (object)
      show_damage_text(189, member.name, monster_name, damage, true);
    else
      show_damage_text(164, member.name, monster_name, damage, true);
  }
  // The slot 20 buff returns the full final damage to the member, who can still lower it by
  // receive_damage.
  if (a.buff_active(20) && damage != 0) member.receive_damage(damage, kind);
  int k = knock_back_of(a, damage);
  // An item with special 24 can trigger this as well as a stunning blow, but the actor must first
  // fail its resistance to kind 3.
  if ((member.get_item_special_percent(24) != 0 || stun) && combat_state.actor_fails_resistance(a, 3)) {
    if (party.turn_based)
      a.monster.recovery += 20;
    else
      a.monster.recovery += static_cast<int32_t>(ini_settings.actor_recovery_factor * 42.667f);
    // Replaces the damage-based push with the strongest one.
    k = 10;
    show_name_text(635, member.name, monster_name);
  }
  // The test for being able to act also leaves out an actor that this blow has just killed.
  if (paralyse && actor_can_act(actor_index) && combat_state.actor_fails_resistance(a, 3)) {
    const uint16_t mace = member.get_skill(SKILL_MACE);
    TimedEffect& held = a.effects[ACTOR_BUFF_PARALYZED];
    // Lasts 256 units of game time per skill level, so level 10 holds the actor for 2560.
    held.expiry = party.game_time + int64_t{skill_level(mace)} * 256;
    held.mastery = static_cast<uint16_t>(skill_mastery(mace));
    held.power = 0;
    // Casters are counted from 1, member indexes from 0.
    held.caster = static_cast<uint8_t>(member_index + 1);
    show_name_text(636, member.name, monster_name);
  }
  knock_back_and_flash(actor_index, direction, k, damage);
}

void damageMonsterFromMonster(int32_t attacker_id, int actor_index, const HitDirection& direction, int attack_kind) {
  int32_t source = attacker_id;
  if (object_id_kind(attacker_id) == OBJECT_ID_WORLD_OBJECT) {
    const int index = object_id_index(attacker_id);
    if (index < 0 || index >= kMaxWorldObjects) return;
    // The launcher fights with its own dice and level, even when an object carries the hit.
    source = world_objects[index].launcher_id;
  }
  if (object_id_kind(source) != OBJECT_ID_ACTOR) return;
  const int attacker_index = object_id_index(source);
  if (!valid_actor(attacker_index) || !valid_actor(actor_index) || actor_is_defeated(actor_index)) return;
  Actor& attacker = actors[attacker_index];
  Actor& target = actors[actor_index];
  // Recorded before the hit roll, so a miss counts too. It keeps the id as passed in, which for a
  // missile is the object and not its launcher.
  target.last_attacker = attacker_id;
  if (target.ai_state == ACTOR_FLEEING) target.flags |= ACTOR_FLEEING_HIT;
  if (!combat_state.actor_hits_actor(attacker, target)) return;
  int damage = size_divided(attacker, roll_actor_attack_damage(attacker, attack_kind));
  if (target.buff_active(ACTOR_BUFF_STONED)) damage = 0;
  // Only the second attack is halved by slot 15; blows of the first kind and spells are not.
  if (attack_kind == 1 && target.buff_active(15)) damage /= 2;
  const int kind = attack_damage_kind(attacker, attack_kind);
  damage = combat_state.actor_resist_damage(target, kind, damage);
  target.hit_points = static_cast<int16_t>(std::max<int>(target.hit_points - damage, INT16_MIN));
  // A resisted hit still provokes a reaction. A death here goes straight to actor_die, so the
  // party gains no experience and pays no fine for it.
  if (damage == 0 || target.hit_points >= 1)
    actor_react_to_hit(actor_index, source, 0);
  else
    actor_die(actor_index);
  // Passing false rouses the target's family without marking it hostile, as the party did not do
  // this.
  alert_actor_allies(actor_index, false);
  knock_back_and_flash(actor_index, direction, knock_back_of(target, damage), damage);
}

void damageMonsterFromObject(int32_t object_id, int actor_index, const HitDirection& direction) {
  const int index = object_id_index(object_id);
  if (object_id_kind(object_id) != OBJECT_ID_WORLD_OBJECT || index < 0 || index >= kMaxWorldObjects) return;
  const WorldObject& object = world_objects[index];
  if (!valid_actor(actor_index) || actor_is_defeated(actor_index) || object.spell_id == 0) return;
  Actor& a = actors[actor_index];
  // There is no hit roll here, and the damage is resisted as kind 0 whatever the spell. An object
  // without a spell was turned away above.
  const int damage = combat_state.actor_resist_damage(
      a, 0, roll_spell_damage(object.spell_id, object.spell_level, object.spell_mastery, a.hit_points));
  a.hit_points = static_cast<int16_t>(std::max<int>(a.hit_points - damage, INT16_MIN));
  if (damage == 0 || a.hit_points >= 1)
    actor_react_to_hit(actor_index, object_id, 0);
  else
    actor_die(actor_index);
  knock_back_and_flash(actor_index, direction, knock_back_of(a, damage), damage);
}

// ---- damage to the party ----

namespace {

// Objects of these kinds can miss a member and are weakened by missile_protection; others skip
// both steps.
bool is_physical_missile(int kind) {
  switch (kind) {
    case 500: case 505: case 510: case 515: case 520: case 525: case 530: case 535: case 540: case 545: case 555:
      return true;
    default: return false;
  }
}

// The halvings of a physical missile's damage by the member's protections.
int missile_protection(const Player& p, int damage) {
  // The protections stack, each with a rounded-down halving: two turn 40 into 10, and three turn 5
  // into 0.
  if (p.effects[PLAYER_BUFF_SHIELD].is_active()) damage /= 2;
  if (p.has_equipped_special(36)) damage /= 2;
  if (p.has_equipped_special(69)) damage /= 2;
  if (p.has_item_id_equipped(504, EQUIP_ARMOR)) damage /= 2;
  for (int hand : {EQUIP_OFF_HAND, EQUIP_MAIN_HAND}) {
    // A hand holding either item halves once, and both hands are checked.
    if (p.has_item_id_equipped(520, hand) || p.has_item_id_equipped(531, hand)) damage /= 2;
  }
  // From mastery 4, a worn item of equip kind 4 in either hand halves the damage once more.
  if (skill_mastery(p.get_skill(SKILL_SHIELD)) >= 4 && p.get_skill(SKILL_SHIELD) != 0) {
    for (int hand : {EQUIP_OFF_HAND, EQUIP_MAIN_HAND})
      if (p.has_item_in_slot(hand) && p.get_slot_equip_kind(hand) == 4) damage /= 2;
  }
  return damage;
}

// Wears unbroken chain or plate body armour.
bool wears_metal_armour(const Player& p) {
  if (!p.has_item_in_slot(EQUIP_ARMOR)) return false;
  const int skill = p.get_slot_skill(EQUIP_ARMOR);
  return skill == SKILL_CHAIN || skill == SKILL_PLATE;
}

int random_able_member() {
  int able[Party::kMembers];
  int n = 0;
  for (int m = 0; m < Party::kMembers; ++m)
    if (player_slots[m + 1]->can_act()) able[n++] = m;
  // -1 says that nobody can act, which also avoids a modulo by zero.
  return n ? able[rnd() % n] : -1;
}

}  // namespace

void damagePlayerFromMonster(int32_t attacker_id, int attack_kind, const HitDirection& /*direction*/,
                             int member_index) {
  int32_t actor_id = attacker_id;
  const WorldObject* object = nullptr;
  if (object_id_kind(attacker_id) == OBJECT_ID_WORLD_OBJECT) {
    const int index = object_id_index(attacker_id);
    if (index < 0 || index >= kMaxWorldObjects) return;
    object = &world_objects[index];
    const int32_t launcher = object->launcher_id;
    // An object not launched by an actor is settled entirely in this branch: no hit roll, no
    // missile protection and no reflected damage.
    if (object_id_kind(launcher) != OBJECT_ID_ACTOR) {
      // A stray object, or the party's own shot or spell.
      if (member_index < 0 || member_index > 3) member_index = random_able_member();
      // Without a valid index a random member able to act is struck; if there is none, the object
      // does nothing.
      if (member_index < 0) return;
      Player& p = *player_slots[member_index + 1];
      const bool party_launched = object_id_kind(launcher) == OBJECT_ID_PARTY;
      int damage, kind;
      const int shooter = object_id_index(launcher);
      // The party's own shot uses the shooter's ranged damage. Anything else rolls the spell's
      // dice, with the victim's maximum health standing in for target hit points.
      if (party_launched && object->spell_id == 100 && shooter >= 0 && shooter < Party::kMembers) {
        damage = player_slots[shooter + 1]->roll_ranged_damage(0);
        kind = 0;
      } else {
        damage = roll_spell_damage(object->spell_id, object->spell_level, object->spell_mastery, p.get_max_health());
        kind = get_spell_damage_kind(object->spell_id);
      }
      p.receive_damage(damage, kind);
      member_recovery_after_hit(p);
      redraw_all = true;
      return;
    }
    actor_id = launcher;
  }
  if (object_id_kind(actor_id) != OBJECT_ID_ACTOR) return;
  const int actor_index = object_id_index(actor_id);
  if (!valid_actor(actor_index)) return;
  Actor& a = actors[actor_index];
  // objectHitsTarget passes -1 here and leaves the choice to the monster's preferences. The result
  // is in 0-3 even when nobody can be attacked.
  if (member_index < 0 || member_index > 3) member_index = combat_state.choose_party_target(a);
  Player& p = *player_slots[member_index + 1];
  const int kind = attack_damage_kind(a, attack_kind);
  int damage;
  if (object) {
    damage = roll_actor_attack_damage(a, attack_kind);
    const uint16_t unarmed = p.get_skill(SKILL_UNARMED);
    // At mastery 4 in unarmed, a member avoids an object of kind 545 with a percent chance equal
    // to the skill level, before the monster's hit roll is made.
    if (object->kind == 545 && skill_mastery(unarmed) >= 4 && unarmed != 0 && rnd() % 100 < skill_level(unarmed)) {
      char line[200];
      _snprintfex(line, sizeof line, game_text(637), p.name);
      show_status_message(line, 2);
      p.play_reaction(6);
      return;
    }
    if (is_physical_missile(object->kind)) {
      // Other objects, such as those of most spells, go straight on to the damage.
      if (!combat_state.actor_hits_player(a, p)) return;
      damage = missile_protection(p, damage);
    }
    damage = size_divided(a, damage);
  } else {
    // The sound comes after the hit roll, so a miss is silent here.
    if (!combat_state.actor_hits_player(a, p)) return;
    static constexpr int kSoft[4] = {108, 109, 110, 44};
    static constexpr int kMetal[4] = {105, 106, 107, 45};
    const int pick = rnd() % 4;
    sound_system.play_sound(wears_metal_armour(p) ? kMetal[pick] : kSoft[pick], (member_index + 10) * 8 + 4, 0, -1, 0,
                            0, 0, 0);
    damage = size_divided(a, roll_actor_attack_damage(a, attack_kind));
  }
  // Kept for the quarter-health test below, which needs the value from before the damage.
  const int before = p.hit_points;
  // The developer option skips the damage, the reflection and the special attack, but the recovery
  // delay still applies.
  if (!(dev_options & DEV_NO_DAMAGE)) {
    const int taken = p.receive_damage(damage, kind);
    if (p.effects[PLAYER_BUFF_PAIN_REFLECTION].is_active() && a.ai_state != ACTOR_DYING && a.ai_state != ACTOR_DEAD) {
      // What is reflected is the amount the member really took, reduced again by the monster's own
      // resistance.
      const int reflected = combat_state.actor_resist_damage(a, kind, taken);
      a.hit_points = static_cast<int16_t>(std::max<int>(a.hit_points - reflected, INT16_MIN));
      if (a.hit_points >= 1) {
        actor_react_to_hit(actor_index, member_source_id(member_index + 1), 0);
        alert_actor_allies(actor_index, true);
      } else {
        // A monster killed by its own reflected blow counts as the party's kill, with experience,
        // alarm and a reaction from this member.
        party_killed_actor(actor_index, p);
      }
    }
    // The chance in percent is strength times level: strength 2 at level 15 works in 30 of 100
    // hits, and from 100 on it cannot fail.
    const int strength = a.monster.special_attack_strength;
    if (a.monster.special_attack != 0 && rnd() % 100 < strength * a.monster.level)
      p.receive_special_attack(a.monster.special_attack, a.items);
  }
  member_recovery_after_hit(p);
  if (!object) {
    const int quarter = p.get_max_health() / 4;
    // Reacts only when this blow crosses the quarter mark: with a maximum of 80, going from 25 to
    // 18 does, going from 18 to 10 does not.
    if (before > quarter && p.hit_points >= 1 && p.hit_points <= quarter) p.play_reaction(48);
  }
  redraw_all = true;
}

// ---- pending hits and impacts ----

namespace {

HitDirection unit(int32_t x, int32_t y, int32_t z) {
  // The parameters are copies, so the caller's values stay as they were.
  normalize_vector(&x, &y, &z);
  return {x, y, z};
}

// Needs 64 bits: a difference of 60000 squared is 3600000000, too large for a signed 32-bit
// integer. Comparing squares also saves the square root.
uint64_t square(int64_t v) { return static_cast<uint64_t>(v * v); }

}  // namespace

void processAttackQueue() {
  AttackQueue& q = attack_queue;
  // The count is limited to the array size, and is read once before the hits are carried out.
  const int count = std::clamp<int32_t>(q.count, 0, AttackQueue::kCapacity);
  for (int i = 0; i < count; ++i) {
    const int32_t a = q.attacker_id[i];
    const int32_t x = q.x[i], y = q.y[i], z = q.z[i], reach = q.reach[i];
    const int kind = q.attack_kind[i];
    int attacker_kind = object_id_kind(a);
    bool from_object = false;
    int32_t launcher = a;
    if (attacker_kind == OBJECT_ID_WORLD_OBJECT) {
      const int index = object_id_index(a);
      if (index < 0 || index >= kMaxWorldObjects) continue;
      from_object = true;
      // Who launched it decides the routine, but the object's id is what gets passed on, so the
      // damage code can read the spell and range from it.
      launcher = world_objects[index].launcher_id;
      attacker_kind = object_id_kind(launcher);
    }
    // An entry that is not aimed is a burst: it strikes the party and actors alike, wherever they
    // are in reach and in sight of its centre.
    if (!q.aimed[i]) {
      const int32_t party_mid = party.z + party.height / 2;
      // The party counts as 32 wide. A reach of 100 gives 132, so at a distance of 130 it is hit
      // (16900 against 17424).
      if (square(party.x - x) + square(party.y - y) + square(party_mid - z) < square(reach + 32) &&
          has_line_of_sight(party.x, party.y, party.z + party.eye_level, x, y, z)) {
        const HitDirection dir = unit(party.x - x, party.y - y, party_mid - z);
        // Each standing member takes the burst separately, with rolls of its own.
        for (int m = 0; m < Party::kMembers; ++m)
          if (member_standing(*player_slots[m + 1])) damagePlayerFromMonster(a, kind, dir, m);
      }
      for (int t = 0; t < actor_count; ++t) {
        if (!actor_can_act(t)) continue;
        const Actor& target = actors[t];
        const int32_t mid = target.z + target.height / 2;
        // The target's radius extends the reach, so a large body is caught at its edge.
        if (square(target.x - x) + square(target.y - y) + square(mid - z) >= square(reach + target.radius)) continue;
        if (!has_line_of_sight(target.x, target.y, target.z + 50, x, y, z)) continue;
        const HitDirection dir = unit(target.x - x, target.y - y, mid - z);
        if (attacker_kind == OBJECT_ID_PARTY) {
          damageMonsterFromParty(a, t, dir);
        } else if (attacker_kind == OBJECT_ID_ACTOR) {
          const int from = object_id_index(launcher);
          // A monster's burst needs a carrying object and spares actors to which the launcher has
          // relation 0. The attack kind comes from the object, not from the queue.
          if (from_object && valid_actor(from) && actor_relation(&actors[from], &target) != 0)
            damageMonsterFromMonster(a, t, dir, world_objects[object_id_index(a)].attack_kind);
        } else if (attacker_kind == OBJECT_ID_WORLD_OBJECT) {
          damageMonsterFromObject(a, t, dir);
        }
      }
      continue;
    }
    // A blow: the attacker's current target.
    if (attacker_kind != OBJECT_ID_ACTOR) continue;
    const int from = object_id_index(launcher);
    if (!valid_actor(from)) continue;
    // The target is read when the blow is carried out, so it is the one the attacker has now, not
    // the one from when the blow was queued.
    const int32_t target_id = actor_targets[from];
    if (object_id_kind(target_id) == OBJECT_ID_ACTOR) {
      const int t = object_id_index(target_id);
      // A paralysed actor cannot act but can still be struck.
      if (!valid_actor(t) || !(actor_can_act(t) || actors[t].buff_active(ACTOR_BUFF_PARALYZED))) continue;
      const Actor& target = actors[t];
      const int32_t mid = target.z + target.height / 2;
      if (square(target.x - x) + square(target.y - y) + square(mid - z) >= square(reach + target.radius)) continue;
      if (!has_line_of_sight(target.x, target.y, target.z + 50, x, y, z)) continue;
      // The horizontal push leads away from the attacker's body, while the reach above is measured
      // from the queued point.
      const HitDirection dir = unit(target.x - actors[from].x, target.y - actors[from].y, mid - z);
      damageMonsterFromMonster(a, t, dir, kind);
    } else if (target_id == PARTY_OBJECT_ID) {
      const int32_t party_mid = party.z + party.height / 2;
      if (square(party.x - x) + square(party.y - y) + square(party_mid - z) >= square(reach + 32)) continue;
      if (!has_line_of_sight(party.x, party.y, party.z + party.eye_level, x, y, z)) continue;
      const HitDirection dir = unit(party.x - actors[from].x, party.y - actors[from].y, party_mid - z);
      // Unlike a burst, a blow strikes a single member, chosen by the monster's preferences.
      damagePlayerFromMonster(a, kind, dir, combat_state.choose_party_target(actors[from]));
    }
  }
  q.count = 0;
}

void objectHitsTarget(int object_index, int32_t target_id) {
  if (object_index < 0 || object_index >= kMaxWorldObjects) return;
  const WorldObject& object = world_objects[object_index];
  // The flight direction becomes the direction of the push.
  const HitDirection dir = unit(object.velocity_x, object.velocity_y, object.velocity_z);
  const int32_t id = world_object_id(object_index);
  if (object_id_kind(target_id) == OBJECT_ID_ACTOR) {
    const int t = object_id_index(target_id);
    // The launcher's kind decides whose dice apply and who gets the credit; an object launched by
    // another object has no owner to credit.
    switch (object_id_kind(object.launcher_id)) {
      case OBJECT_ID_ACTOR: damageMonsterFromMonster(id, t, dir, object.attack_kind); break;
      case OBJECT_ID_PARTY: damageMonsterFromParty(id, t, dir); break;
      case OBJECT_ID_WORLD_OBJECT: damageMonsterFromObject(id, t, dir); break;
      default: break;
    }
  } else if (object_id_kind(target_id) == OBJECT_ID_PARTY) {
    // One object hits one member, and -1 leaves the choice to the damage routine.
    damagePlayerFromMonster(id, object.attack_kind, dir, -1);
  }
}

void strike_immolation(int level, int mastery, int caster) {
  int targets[100];
  int count = 0;
  // Targets are gathered first, at most 100, so the strikes work through a fixed list while actors
  // die or react.
  for (int i = 0; i < actor_count && count < 100; ++i) {
    const Actor& a = actors[i];
    if (actor_is_defeated(i)) continue;
    if (approx_distance(std::abs(a.x - party.x), std::abs(a.y - party.y), std::abs(a.z - party.z)) > 307) continue;
    targets[count++] = i;
  }
  if (count == 0) return;
  // The fire object lives in a free pool slot for the strike only.
  int slot = -1;
  for (int i = 0; i < kMaxWorldObjects && slot < 0; ++i)
    if (world_objects[i].is_free()) slot = i;
  // With the object pool full, the strike is dropped.
  if (slot < 0) return;
  WorldObject& fire = world_objects[slot];
  fire = WorldObject();
  fire.description_index = static_cast<int16_t>(std::max(object_description_row(8), 1));
  fire.x = party.x, fire.y = party.y, fire.z = party.z + party.eye_level;
  // damageMonsterFromParty takes the spell, its level and mastery and the responsible member from
  // this object, so they must be set before the loop. Spell 8 has no case of its own there, so it
  // cannot miss.
  fire.spell_id = 8;
  fire.spell_level = level;
  fire.spell_mastery = mastery;
  fire.range_band = 1;
  // A caster outside the party's numbers is replaced by the first member, because the damage
  // routine turns away a launcher that is not a member.
  fire.launcher_id = member_source_id(caster >= 1 && caster <= Party::kMembers ? caster : 1);
  for (int i = 0; i < count; ++i) {
    const Actor& a = actors[targets[i]];
    damageMonsterFromParty(world_object_id(slot), targets[i], unit(a.x - party.x, a.y - party.y, a.z - party.z));
  }
  // Clears the slot again once all targets are struck, so the fire does not stay in the world.
  fire = WorldObject();
}
