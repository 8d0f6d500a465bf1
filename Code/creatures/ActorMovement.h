// Actors' movement: once a frame the world update turns every actor's walking state into a
// velocity, applies gravity and friction, sweeps the actor through the level (Collision.h) and
// reacts to what it met: other actors (flee, idle, face each other), the party (face it, or stop),
// decorations (slide round), walls and floors (slide along, land), ledges and the floors walking
// monsters must not enter (turn away or idle), fluid floors outdoors (the dead sink with a splash).
// `actor_bumped_by_party` is the bumped actor's answer when the party walks into it.
//
// Owned by the world simulation. `update_world` (PartyMovement.h) calls move_actors_indoor or
// move_actors_outdoor after the party moved; the party's movers call actor_bumped_by_party. The
// AI (ActorAI.h) only sets state, facing and action length. Main thread only; uses the one
// shared sweep record.
#pragma once
#include <cstdint>

void move_actors_indoor();
void move_actors_outdoor();

// The party walked into the actor in `slot`: a friendly actor turns to face the party, a hostile
// one stops its horizontal motion.
void actor_bumped_by_party(int slot);

// The speed (units a second) an actor walks at this frame: its move speed, slowed by the slow
// spell (divided by the spell's power; halved when the power is 0, or always outdoors), doubled
// while pursuing or fleeing, at most 1000.
int32_t actor_walk_speed(const struct Actor& actor, bool outdoors);
