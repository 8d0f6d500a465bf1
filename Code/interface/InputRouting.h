// Mouse input into the interface: the left-click routing that finds the window and button under
// the point and posts the button's action.
//
// Owned by the interface. Called by the window procedure (and the asynchronous mouse's click
// queue). The right-click popups come with the in-game screens. Main thread only.
#pragma once
#include "plat/messages.h"

// Null point: the mouse position. Nothing in mode 16 or while the information popup shows. While
// an event's question window waits for any key, the click only closes it and the event goes on.
// Ctrl+click in the 3D view (playing, mode 0) goes no further than its own action: on an actor
// nearer than 512 the active member, able to act and with the stealing skill, steals (action 27
// with the actor's index; in the party's turn-based moves it also ends them). Otherwise the first
// window from the top of the stack whose rectangle holds the point takes the
// click: its first button under the point (rectangles and skill lines by their rectangle, an
// ellipse by the whole-number distance from its centre, below `width`) is marked pressed, the
// queue is cut to its head and the button's click action is posted with its parameter. A click
// on no button of that window is ignored; lower windows are not searched.
void handle_left_click(const plat::POINT* point);

// True while a conversation window is open (Escape tells the dispatcher so).
bool dialogue_window_open();
