// Object flight and impact: once a frame `update_world_objects` ages, expires and moves every world
// object (gravity, bounces, slides, the sweep through the level, splashes in water); when a moving
// object meets something, or another mover's sweep meets it (`object_touch`), `object_impact`
// decides by the object's kind what happens: a hit on its target, a change into its impact kind,
// an area hit, a burst of pieces, a spell state on an actor, or passing through.
//
// Owned by the world simulation. The world update calls update_world_objects first; the sweeps of
// the other movers call object_touch through collide_world_objects (Collision.h). Main thread only.
#pragma once
#include <cstdint>

struct WorldObject;

// The pull on falling objects a tick (5; 1 on the low-gravity map).
extern int32_t gravity_factor;

// Ages, expires and moves every used object below world_object_count.
void update_world_objects();
// Another mover's sweep met the object in `slot`: kinds that impact on contact impact with the
// mover's id as the hit; others ignore it.
void object_touch(int32_t mover_id, int slot);
// The object in `slot` met `hit_id` (an object id; 0 nothing, its own id when its life ended).
// 1 when it passes through, 0 when it impacted.
int object_impact(int slot, int32_t hit_id);
// The grand-master shrinking ray: every actor that can act near the object shrinks and turns on
// the party unless it resists.
void area_spell_on_actors(const WorldObject& object);
