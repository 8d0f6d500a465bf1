// The party's attacks: the active member strikes in melee, shoots its bow, fires its wand or
// blaster, or steals from a monster; the search for monsters under the view
// (CCombatState::find_visible_actors, declared with the combat rules) and the test whether
// hostile monsters are near (the rest command asks it).
//
// Owned by the combat rules. Called by the interface's dispatcher and key actions and by the
// spells' automatic choice of a target. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

// The active member attacks: 1 when it acted, 0 when it cannot act.
int player_attack();
// The active member steals from the actor: 1, or 0 when it cannot act.
int player_steal_from_actor(int actor_index);
// The slot of the actor under the mouse pointer in the 3D view (`pick_value_under_cursor`) when it
// can act, else -1.
int actor_under_cursor();
// Some hostile actor that can act lies within 5120 units of the party outdoors, 2560 indoors.
bool hostile_actors_nearby();

// The wand items (135-159) and the spell each casts; 0 for any other item.
int wand_spell(int item_id);
// The skill word a wand casts its spell with (level 8, normal mastery).
constexpr uint16_t kWandSkill = 8;
// The melee reach of a party member, counted from the actor's edge.
constexpr double kPartyMeleeReach = 407.2;
