// Damage rules shared by combat and the character rules: the monster kind groups that weapons
// favour and that spells and movement test.
//
// Owned by the combat rules. Called by the party's damage rolls, spells, actor movement and the
// arena. Main thread only.
#pragma once

// Whether a monster id (a row of the monster table) belongs to a kind group 1-8 (1 undead,
// 6 never knocked back); any other kind number, and an id in no group, gives false.
bool monster_is_of_kind(int monster_id, int kind);
