// The mouse-over step of each frame: what the pointer rests on names itself on the status line's
// hover hint. In the game view (mode 0), over the main screen's panel (right of the 3D view or
// below it) a button shows its label or posts its hover action, elsewhere on the panel the nearest
// nameable thing in front of the party is named (`name_of_object_in_front`); over the 3D view the
// thing under the pointer is named (an item on the ground, "take" when near and nothing is held; a
// creature within 5120; a decoration; a wall with an event hint, near). In the other modes the
// screens' windows from the top of the stack (down to the first full-height one) name their
// buttons (a skill line shows the points its raise costs, or those still missing; an area button
// without a label or hover action names nothing); without a hit the chest screen names its item
// under the pointer, a shop's standard goods screen the goods item, the other screens (not
// houses) the active member's inventory item stamped there (the panel's buttons below row 350).
// When nothing is hovered after something was, the hint is cleared once.
//
// Owned by the interface. The game loop calls update_mouse_hover once a frame after the game
// object's update. Main thread only. Not yet: the actors' unique names (an actor shows the name
// its record carries).
#pragma once
#include <cstdint>

void update_mouse_hover();

// What the last update left hovered: an object id, 1 for a button, 0 for nothing.
extern int32_t mouse_hovered_object;
