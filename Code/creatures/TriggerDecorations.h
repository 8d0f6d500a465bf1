// Trigger decorations: the level's decorations of the kind named "Event Trigger" run their event
// while the party, an actor or a world object (as their flags choose) is within their trigger
// radius: every frame, once per qualifying body. Scripts that should fire once guard themselves.
//
// Owned by the world simulation. The level loaders list the trigger decorations after a level
// loads; update_world runs them at the end of each world step. Main thread only.
#pragma once

// Fills event_trigger_decorations from the loaded level's decorations.
void find_event_trigger_decorations();
void update_trigger_decorations();
