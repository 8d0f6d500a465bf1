// The controls and sound options screen (window kind 6, ui_state 2) and the video options screen
// (window kind 106, ui_state 28): volume sliders and arrows, turn step, walk sounds, shown damage,
// always run, turning about on leaving a house; blood splats, coloured lights, tinting and gamma.
// The options change at once; leaving a screen (Escape or its back button, action 113) writes
// them to the settings store.
//
// Owned by the interface. The game menu's button opens the controls (127); the controls open the
// key-binding screen (415, KeyBindingScreen.h) and the video options (421); the dispatcher routes
// the handlers' actions here and calls the leave functions from its Escape. The blood splats are a
// bit of the game object's flags (`game_flags`), the gamma the game object's gamma control
// (`display_gamma`). Main thread only.
#pragma once
#include <cstdint>

struct UiWindow;

// The volume factor of a level 0-9: 0.11 x level.
float volume_factor(int level);
// A slider click at pointer x: (x - left) / 17, held within 0-9.
int slider_level(int x, int left);
// The stored "TurnDelta" of a turn step: 3 for 0, 2 for 64, 1 for 128.
int32_t turn_delta_of_step(int32_t step);
// The gamma of a position: 0.1 x position + 0.6.
float gamma_of_position(int position);

// Action 127: the controls screen; 421: the video options.
void open_controls_screen();
void open_video_options();
// Window kinds 6 and 106.
void draw_controls_screen(UiWindow& window);
void draw_video_options(UiWindow& window);

// 111 sound, 112 music, 186 voices; param1 4 lower, 5 raise, 0 the slider at the pointer's x.
void change_volume(int action, int param1);
// 184: the turn step (0, 64 or 128); when not 0 the party's yaw snaps down to a multiple of it.
void set_turn_step(int step);
// 185 walk sounds, 187 shown damage, 225 always run, 226 turning about on leaving a house.
void flip_option(int action);
// 422 blood splats, 423 coloured lights, 424 tinting.
void flip_video_option(int action);
// 425: param1 4 lower, 5 raise, 0 the slider at the pointer's x; sound 21 follows.
void change_gamma(int param1);

// Escape's clean-ups of modes 2 and 28: the pictures go, the options are written.
void leave_controls_screen();
void leave_video_options();

// Registers the two window kinds' drawing.
void register_options_screens();
