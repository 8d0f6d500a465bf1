// The switch of the display between full screen and the window: the display's mode set, the main
// window's style and place, the textures of the hardware path, and the pictures kept in the
// screen's pixel format (the palettes, the bitmaps and the icons archives).
//
// Owned by the engine shell. The window procedure's full-screen toggle runs it between its own
// steps (the timers, the gamma ramp, the interface's pictures, the asynchronous mouse); the error
// reports run it alone to leave full screen before a box that ends the program. Main thread only.
#pragma once

class HiScreen16;

// Why `display` cannot go to the asked mode now: 62 (the game text "This desktop allows full
// screen only") when it would leave full screen on a desktop that allows full screen only, 1 when
// Direct3D runs on device slot 1 (that device cannot render to a window), else 0.
int display_mode_refusal(const HiScreen16& display, bool to_fullscreen);

// Switches `display` (whose window is `main_window`), unless display_mode_refusal refuses: to full
// screen the window's place is kept in the registry ("window X", "window Y") and the window loses
// its menu, extended style and frame; to the window the cursor clip goes and the window gets its
// style, place and size back and shows. The hardware textures are released before and made
// again after. Asks for a whole frame. Returns true when the pixel format changed: the palettes,
// bitmaps and icons then follow it, and the caller makes its own pictures again.
bool switch_display_mode(HiScreen16& display, bool to_fullscreen);
