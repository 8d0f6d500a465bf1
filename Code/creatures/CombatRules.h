// The small rule routines every fight goes through that the actors use: which attack a monster
// makes, whether a monster spell is worth casting, a monster's resistance to damage and to spell
// effects, the range band of a missile, the experience split among the party and the looting of a
// dead monster. The routines are members of `CCombatState` (the one `combat_state`), except the
// experience split.
//
// Owned by the combat rules. Called by the actor AI, the damage rules, the spells and the
// interface's search of a dead monster. Main thread only.
#pragma once
#include <cstdint>

struct Actor;

class CCombatState {
 public:
  // 0 first attack, 1 second attack, 2 first spell, 3 second spell; a summoner may call a minion.
  int choose_actor_attack(Actor& actor, int actor_index);
  bool is_spell_useful(const Actor& actor, int spell) const;
  // The damage left after the actor's resistance rolls for the damage kind.
  int actor_resist_damage(Actor& actor, int damage_kind, int damage) const;
  // True when an effect of the damage kind gets through the actor's resistance.
  bool actor_fails_resistance(const Actor& actor, int damage_kind) const;
  // 0 for a negative value, 1 for 0, 2 for 1, 3 for 2 or more.
  static int range_band(int value);
  // Gives the party a dead actor's gold and items, then removes it (it may stay when something
  // was found by chance).
  void loot_actor(Actor& actor);
};
extern CCombatState combat_state;

// Shares experience among the members who can take it, each with its learning bonus.
void party_share_experience(int64_t amount);
// The resistance of a monster to a damage kind (-1: the kind has none).
int monster_resistance(const Actor& actor, int damage_kind);
