// Mouse input into the interface: the left-click routing that finds the window and button under
// the point and posts the button's action.
//
// Owned by the interface. Called by the window procedure (and the asynchronous mouse's click
// queue). What the routing does inside the 3D view (the Ctrl+click on an actor) and the
// right-click popups come with the in-game screens. Main thread only.
#pragma once
#include "plat/messages.h"

// Null point: the mouse position. Nothing in mode 16 or while the information popup shows.
// Otherwise the first window from the top of the stack whose rectangle holds the point takes the
// click: its first button under the point (rectangles and skill lines by their rectangle, an
// ellipse by the whole-number distance from its centre, below `width`) is marked pressed, the
// queue is cut to its head and the button's click action is posted with its parameter. A click
// on no button of that window is ignored; lower windows are not searched.
void handle_left_click(const plat::POINT* point);

// True while a conversation window is open (Escape tells the dispatcher so).
bool dialogue_window_open();
