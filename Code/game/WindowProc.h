// The main window's procedure: activation and deactivation (timers, input threads, sounds and CD
// music), painting, keys and characters, mouse buttons with picking, the three menu commands
// (quit 101 and 40001, screenshot 103, full-screen toggle 104), the screen saver; and the
// full-screen toggle itself, which F4, the fatal-error paths and the options screen use.
//
// Owned by the shell; registered with the window class "ORV" (InitGame.cpp). Every message loop of
// the program dispatches into it. Main thread only.
#pragma once
#include "plat/messages.h"
#include "plat/types.h"

// Menu command ids.
constexpr uint32_t COMMAND_QUIT = 101;
constexpr uint32_t COMMAND_QUIT_2 = 40001;
constexpr uint32_t COMMAND_SCREENSHOT = 103;
constexpr uint32_t COMMAND_TOGGLE_FULLSCREEN = 104;

// True at start; cleared at deactivation and set at activation. A paint message presents only
// while it is set or the display is windowed.
extern bool window_has_focus;
// Set by a Control key-down, cleared by its key-up; the left-click routing reads it.
extern bool ctrl_held;

plat::LRESULT MainWindowProc(plat::HWND hwnd, plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam);

// Switches between full screen and the window; refused (game text 62 in the game's message box)
// on a desktop that allows full screen only.
void toggle_fullscreen();

// The parts of the procedure, for the error paths and tests.
void deactivate_program();
void activate_program();
// The US-layout shifted symbol of a character ("1" -> "!"); other characters unchanged.
int shifted_symbol(int character);
