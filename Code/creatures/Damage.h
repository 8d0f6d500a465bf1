// Damage rules shared by combat and the character rules: the monster kind groups that weapons
// favour and that spells and movement test.
//
// Owned by the combat rules. Called by the party's damage rolls, spells, actor movement and the
// arena. Main thread only.
#pragma once

// Whether a monster id (a row of the monster table) belongs to a kind group 1-8 (1 undead,
// 6 never knocked back); any other kind number, and an id in no group, gives false.
bool monster_is_of_kind(int monster_id, int kind);

struct Actor;
// Townsfolk: the actor's family (ally_class when set, else its monster class) is one of 39-44,
// 45-50, 51-62 or 78-83.
bool actor_is_peasant(const Actor& actor);
// Both families in the same townsfolk range, or equal.
bool actors_same_family(const Actor& a, const Actor& b);
