// Stand-ins for the combat rules' routines the spells and object flight reach through
// spell_combat_hooks, while those rules are not part of the build: a hit takes 5 hit points off an
// actor, spending takes the points when they reach the cost, and the monsters in sight are those
// that can act within the range, in slot order.
#pragma once
#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/SpellQueue.h"
#include "engine/system/FixedPoint.h"
#include "party/Party.h"

namespace combat_doubles {

inline void install() {
  spell_combat_hooks.object_hits_target = [](int, int32_t target) {
    if (object_id_kind(target) == OBJECT_ID_ACTOR && object_id_index(target) < actor_count)
      actors[object_id_index(target)].hit_points -= 5;
  };
  spell_combat_hooks.damage_monster_from_party = [](int32_t, int actor) { actors[actor].hit_points -= 5; };
  spell_combat_hooks.spend_spell_points = [](Player& p, int cost) {
    if (p.spell_points < cost) return false;
    p.spell_points -= cost;
    return true;
  };
  spell_combat_hooks.find_visible_actors = [](int32_t range, bool, bool, int32_t* list, int* count) {
    *count = 0;
    for (int i = 0; i < actor_count && *count < 100; ++i)
      if (actor_can_act(i) && approx_distance(actors[i].x - party.x, actors[i].y - party.y, 0) <= range)
        list[(*count)++] = i;
    return *count ? actor_object_id(list[0]) : 0;
  };
}

inline void remove() { spell_combat_hooks = {}; }

}  // namespace combat_doubles
