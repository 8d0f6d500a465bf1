// The one way the creature tests put an actor in the level: the next slot, a monster of the given
// id whose table row carries the hit points (set the row's other figures before the call: the actor
// takes a copy of it), standing at a point that is also its start.
#pragma once
#include <cstdint>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"

namespace creatures_test {

inline int add_actor(int monster_id, int x, int y, int hit_points) {
  MonsterInfo& row = monster_stats.infos[monster_id];
  row.id = static_cast<uint16_t>(monster_id);
  row.hit_points = hit_points;
  const int slot = actor_count++;
  Actor& a = actors[slot];
  a = Actor();
  a.monster = row;
  a.hit_points = static_cast<int16_t>(hit_points);
  a.x = a.start_x = static_cast<int16_t>(x);
  a.y = a.start_y = static_cast<int16_t>(y);
  return slot;
}

}  // namespace creatures_test
