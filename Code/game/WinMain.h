// The program entry and the shell around the game loop: the single-instance check, the command
// line, start-up (InitGame.h), the title menu and the front-end state machine `main_state`, the
// game loops in between, and the shutdown in its fixed order (also the steps that
// shutdown_and_exit runs before the process ends).
//
// Owned by the shell. Called by main.cpp (WinMain); the front-end dispatcher and party creation
// set `main_state`; the game loop reads and writes it. The window's place and style
// (`window_x`, `window_style`, ...) live in engine/system/Shell.h. Main thread only.
#pragma once
#include <cstdint>

#include "engine/system/Shell.h"
#include "plat/types.h"
#include "plat/window.h"


// Entering -1 resumes the asynchronous keyboard and leaving it suspends it, when the keyboard
// facade uses one.
void set_main_state(int32_t state);
int32_t get_main_state();

// The Windows-style entry: returns 0. `command_tail` holds the switches.
int WinMain(plat::HINSTANCE instance, plat::HINSTANCE previous, const char* command_tail, int show);

// Completes the global objects that read settings (the display's registry values, the key
// bindings); the entry runs it once its single-instance check has passed.
void construct_global_objects();
// Registers the entry's components with the layers that ask for them (the sound scene, the movie
// shell, the event dialogs, the screens) and the interface's view of the shell.
void register_shell_services();

// CGame: a text thrown while it is built shows "Initialization Error" and leaves `game` null.
void create_game();
void destroy_game();
// The asynchronous mouse only when Direct3D runs on device slot 1; the asynchronous keyboard only
// when the keyboard facade uses one. Each is resumed once made.
void create_async_mouse();
void destroy_async_mouse();
void create_async_keyboard();
void destroy_async_keyboard();

// Steps 9 to 12 of the entry: title menu, dispatch on main_state, back to the title, until the
// loop request is 1.
void run_front_end();
// The CD music of the title (track 14), unless there is no sound or no CD audio.
void restart_title_music();
// The CD volume for a "musicflag" step (0-9): the step's factor 0.0, 0.11 ... 0.99 x 64.
int32_t cd_volume_for_step(int32_t step);

// Input threads suspended, settings written back, tables freed, input objects deleted, sound
// shut down, archive buffers freed, cursor clip released, CGame deleted.
void shutdown();
