// A stand-in for the party attacks' search for monsters in sight, which the spells reach through
// spell_combat_hooks while the party attacks are not part of the build: the monsters in sight are
// those that can act within the range, in slot order.
#pragma once
#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Damage.h"
#include "creatures/SpellQueue.h"
#include "engine/system/FixedPoint.h"
#include "party/Party.h"

namespace combat_doubles {

inline void install() {
  spell_combat_hooks.find_visible_actors = [](int32_t range, bool, bool, int32_t* list, int* count) {
    *count = 0;
    for (int i = 0; i < actor_count && *count < 100; ++i)
      if (actor_can_act(i) && approx_distance(actors[i].x - party.x, actors[i].y - party.y, 0) <= range)
        list[(*count)++] = i;
    return *count ? actor_object_id(list[0]) : 0;
  };
}

inline void remove() {
  spell_combat_hooks = {};
}

}  // namespace combat_doubles
