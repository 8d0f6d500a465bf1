// Everything that takes hit points: a party member's blow, arrow, blaster shot or spell against a
// monster; a monster's blow, missile or spell against another monster or a party member; an
// object's own damage; a chest trap's blast. Also the monster kind groups, the damage rolls of
// spells and monster attacks, the weapon enchantment damage, the ally alert, the yell, the fine for
// killing townsfolk and the hit flash.
//
// Owned by the combat rules. Entry points: the per-frame resolution of the pending hits
// (processAttackQueue, the last step of the world update), the impact of a world object
// (objectHitsTarget, from the object flight), the party's melee attack and the area spells.
// Main thread only.
#pragma once
#include <cstdint>

struct Actor;
struct Item;

// A unit direction in 16.16 (normalize_vector), passed to the damage routines for the knock-back.
struct HitDirection {
  int32_t x = 0, y = 0, z = 0;
};

// Whether a monster id (a row of the monster table) belongs to a kind group 1-8 (1 undead,
// 6 never knocked back); any other kind number, and an id in no group, gives false.
bool monster_is_of_kind(int monster_id, int kind);

// Townsfolk: the actor's family (ally_class when set, else its monster class) is one of 39-44,
// 45-50, 51-62 or 78-83.
bool actor_is_peasant(const Actor& actor);
// Both families in the same townsfolk range, or equal.
bool actors_same_family(const Actor& a, const Actor& b);

// ---- entry points ----

// Resolves every pending hit of the attack queue in order, then empties it.
void processAttackQueue();
// A world object (pool index) strikes its target: an actor's object id or the party (4).
void objectHitsTarget(int object_index, int32_t target_id);

// A party member's blow (attacker: the member's source id (member - 1) x 8 + 4) or shot or spell
// (attacker: a world object's id) on an actor.
void damageMonsterFromParty(int32_t attacker_id, int actor_index, const HitDirection& direction);
// An actor's blow (attacker: its object id) or missile (a world object's id) on another actor.
// attack_kind: 0, 1 its attacks, 2, 3 its spells, 4 its explosion.
void damageMonsterFromMonster(int32_t attacker_id, int actor_index, const HitDirection& direction,
                              int attack_kind);
// An object's own spell damage on an actor.
void damageMonsterFromObject(int32_t object_id, int actor_index, const HitDirection& direction);
// A monster's blow or missile, or a stray object, on a party member (index 0-3; -1: chosen here).
void damagePlayerFromMonster(int32_t attacker_id, int attack_kind, const HitDirection& direction,
                             int member_index);

// ---- rolls ----

// The damage of a spell at a level and mastery (1-4); target_hit_points for the spells that take
// a share of them.
int roll_spell_damage(int spell, int level, int mastery, int target_hit_points);
// A monster's attack damage by attack kind (0, 1 attacks, 2, 3 spells, 4 explosion; other: 0).
int roll_actor_attack_damage(const Actor& actor, int attack_kind);
// The extra damage of a weapon's enchantment (null or empty: 0) with its damage kind and whether
// it drains life; a due temporary enchantment expires first.
int calc_player_weapon_damage(Item* item, int* damage_kind, bool* drain);

// ---- consequences ----

// The actor's kin within 4096 units turn hostile to the party; mark_hostile also marks the actor
// and them with the hostile flag.
void alert_actor_allies(int actor_index, bool mark_hostile);
// The party yells: peaceful actors near the party flee.
void scare_nearby_actors();
// A townsperson's death raises the party's fine and its standing in the level.
void punish_townsfolk_kill(int actor_index);
// A trapped chest's blast (a world object, pool index) hurts the members who do not dodge it.
void trigger_chest_trap(int object_index);

// ---- the hit flash ----

// The flash's scale for a damage: 0.05 below 1 .. 0.6 from 100, linear between the thresholds.
float hit_effect_scale(int damage);
// The hit flash (active overlay 904) on the actor; nothing for 0 damage.
void show_hit_effect(int actor_index, int damage);

// The immolation around the party: a fire object (spell 8 at the level and mastery) launched by
// the member who cast it (1-4; 0 counts as the first) strikes every actor within 307 units of the
// party, at most 100 of them.
void strike_immolation(int level, int mastery, int caster);
