// The mouse-over step of each frame in the game view: what the pointer rests on names itself on
// the status line's hover hint. Over the main screen's panel (right of the 3D view or below it) a
// button shows its label or posts its hover action; elsewhere on the panel the nearest nameable
// thing in front of the party is named (`name_of_object_in_front`). When nothing is hovered after
// something was, the hint is cleared once.
//
// Owned by the interface. The game loop calls update_mouse_hover once a frame after the game
// object's update. Main thread only.
//
// Built so far: the game view (mode 0) over the panel. The pointer over the 3D view and the other
// modes' windows name nothing yet; the hint still clears when the pointer leaves what it named.
#pragma once
#include <cstdint>

void update_mouse_hover();

// What the last update left hovered: an object id, 1 for a button, 0 for nothing.
extern int32_t mouse_hovered_object;
