// The shell's side of the asynchronous mouse (engine/input/MouseAsync.h): making it on the add-on
// card's 3D device, what its clicks do, and the suspension around the program's boxes.
//
// Owned by the shell; main thread only. The start-up (init_resources) and a display change make
// it through create_async_mouse (WinMain.h), shutdown and a display change delete it through
// destroy_async_mouse. The mouse exists only when the display runs Direct3D on device slot 1;
// in a headless scripted run it has no thread and the display steps it once per frame.
#pragma once
#include "engine/input/MouseAsync.h"

// Direct3D on device slot 1: the one rendering mode with the asynchronous mouse.
bool async_mouse_mode();

// What a queued event does: left, a pick to depth 512, the button navigation's select key in
// party creation (main state 6), the interface's left-click routing; right, a pick to the far
// clip and the right-click popup; middle, an outlined pick to the far clip; double clicks, the
// pick and the card game's click. A release closes the current dialog; a suspension forgets the
// hover pick.
void dispatch_mouse_async(MouseAsyncCall call, const MouseEvent& event);

// Suspend and resume when the mouse exists (nothing otherwise).
void suspend_mouse_async();
void resume_mouse_async();

// Every message box of the program (plat::MessageBox) suspends a running mouse while it shows:
// installed with the mouse, removed with it.
void hold_mouse_around_message_boxes(bool on);
