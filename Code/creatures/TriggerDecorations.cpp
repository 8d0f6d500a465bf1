/*
 * One function caches the indices of the level's event-trigger decorations in a fixed array, so
 * the other can test just those against the party, actors and objects instead of scanning the
 * whole level. The cache holds indices, so it has to be rebuilt when another level's decorations
 * replace these. A party trigger hands the decoration's object id to `run_event`, while actor and
 * object triggers hand it 0.
 */
#include "creatures/TriggerDecorations.h"

#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/Collision.h"
#include "creatures/WorldObject.h"
#include "engine/system/FixedPoint.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/Party.h"

void find_event_trigger_decorations() {
  event_trigger_decoration_count = 0;
  const int kind = decoration_descriptions.find_by_name("Event Trigger");
  // Kind 0 counts as not found: the list stays empty and the update has nothing to do.
  if (kind == 0) return;
  for (int i = 0; i < level_decoration_count() && event_trigger_decoration_count < kDecorationSlots; ++i) {
    const Decoration* d = level_decoration(i);
    if (d && d->kind == kind) event_trigger_decorations[event_trigger_decoration_count++] = static_cast<int16_t>(i);
  }
}

namespace {

// The comparison is strict, so a body at exactly `radius` is outside.
bool within(const Decoration& d, int32_t x, int32_t y, int32_t z, int32_t radius) {
  return approx_distance(std::abs(d.x - x), std::abs(d.y - y), std::abs(d.z - z)) < radius;
}

}  // namespace

void update_trigger_decorations() {
  for (int k = 0; k < event_trigger_decoration_count; ++k) {
    const int index = event_trigger_decorations[k];
    const Decoration* d = level_decoration(index);
    if (!d) continue;
    // The record may move while an event runs: copy what the tests read.
    const Decoration trigger = *d;
    const int32_t radius = trigger.trigger_radius;
    if ((trigger.flags & DECORATION_TRIGGER_BY_PARTY) && within(trigger, party.x, party.y, party.z, radius))
      run_event(trigger.event_id, decoration_object_id(index), 1);
    if (trigger.flags & DECORATION_TRIGGER_BY_ACTOR) {
      for (int a = 0; a < actor_count; ++a)
        if (within(trigger, actors[a].x, actors[a].y, actors[a].z, radius)) run_event(trigger.event_id, 0, 1);
    }
    if (trigger.flags & DECORATION_TRIGGER_BY_OBJECT) {
      for (int o = 0; o < world_object_count; ++o) {
        const WorldObject& w = world_objects[o];
        if (within(trigger, w.x, w.y, w.z, radius)) run_event(trigger.event_id, 0, 1);
      }
    }
  }
}
