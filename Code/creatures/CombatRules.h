// The small rule routines every fight goes through: which party member a monster attacks and
// which of its attacks it makes, whether a monster spell is worth casting, the three hit rolls
// (member on monster, monster on monster, monster on member), a monster's resistance to damage and
// to spell effects, the range band of a missile, the experience split among the party and the
// looting of a dead monster. The routines are members of `CCombatState` (the one `combat_state`),
// except the experience split and the spending of spell points (a `Player` member). The object also
// keeps the list of monsters under the view (filled by the party attacks' search) and the turn
// indicator's icons.
//
// Owned by the combat rules. Called by the actor AI, the damage rules, the party attacks, the
// spells and the interface's search of a dead monster. Main thread only.
#pragma once
#include <cstdint>

struct Actor;
struct Player;

class CCombatState {
 public:
  static constexpr int kMaxVisibleActors = 500;

  // Actor indexes under the view, nearest first (PartyAttacks.cpp fills them).
  int32_t visible_actors[kMaxVisibleActors] = {};
  int32_t visible_actor_count = 0;
  // The turn indicator's icon animations (icon frame table entries), in this order, then the two
  // words of the indicator's animation state and the sprite group "spell11".
  int32_t icon_turn[5] = {};   // "turn0" .. "turn4"
  int32_t icon_turnstop = 0;
  int32_t icon_turnhour = 0;
  int32_t icon_aframe1 = 0;
  int32_t icon_spare = 0;
  int32_t icon_turnstart = 0;
  int32_t indicator_icon = 0;  // the indicator's animation state
  int32_t indicator_time = 0;
  int32_t spell11_group = 0;   // sprite frame table

  // Looks the nine icon animations up by name and loads their textures; looks "spell11" up.
  void load_turn_icons();

  // The party member index 0-3 a monster attacks by its preferred targets (0 when nobody can be
  // attacked).
  int choose_party_target(const Actor& actor) const;
  // The hit rolls. shot_kind: 0 melee, 1-3 the range band of a shot; bonus adds to the roll.
  bool player_hits_actor(const Player& player, const Actor& actor, int shot_kind, int bonus) const;
  // The attacker's fate bonus is used up by the roll.
  bool actor_hits_actor(Actor& attacker, const Actor& target) const;
  bool actor_hits_player(Actor& actor, const Player& player) const;

  // The object id (index x 8 + 3) of the nearest qualifying actor under the view within range, 0
  // when none; fills the visible list (PartyAttacks.cpp).
  int32_t find_visible_actors(int32_t range, bool only_hostile, bool only_undead);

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
