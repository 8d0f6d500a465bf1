// Shell state shared by the whole program: the start-up and run-time flag words, the developer
// options, the processor clock, the quit-prompt latch, the main window handle, and the way out of
// the process (shutdown_and_exit).
//
// Owned by the shell. Read and written by the entry, the window procedure, the game loop, the
// settings reader, the error reports and the memory manager.
#pragma once
#include <cstdint>
#include <functional>

#include "plat/types.h"

// app_flags bits.
constexpr uint32_t APP_SKIP_WORLD_STEP = 0x0001;
constexpr uint32_t APP_FULLSCREEN_ONLY = 0x0002;
constexpr uint32_t APP_NO_INTRO = 0x0004;
constexpr uint32_t APP_NO_SOUND = 0x0010;
constexpr uint32_t APP_NO_ANIM = 0x0040;
constexpr uint32_t APP_FIRST_STEP_AFTER_LOAD = 0x0080;
constexpr uint32_t APP_INACTIVE = 0x0100;
constexpr uint32_t APP_GAME_TIMER_WAS_PAUSED = 0x0200;
constexpr uint32_t APP_ACTION_TIMER_WAS_PAUSED = 0x0400;
constexpr uint32_t APP_TOGGLE_GAME_TIMER_WAS_PAUSED = 0x0800;
constexpr uint32_t APP_TOGGLE_ACTION_TIMER_WAS_PAUSED = 0x1000;
constexpr uint32_t APP_LOADING_SAVED_LEVEL = 0x2000;
constexpr uint32_t APP_STARTED = 0x4000;

// dev_options bits.
constexpr uint32_t DEV_START_IN_WINDOW = 0x01;
constexpr uint32_t DEV_NO_MONSTERS = 0x04;
constexpr uint32_t DEV_NO_DECORATIONS = 0x08;
constexpr uint32_t DEV_NO_DAMAGE = 0x10;

extern uint32_t app_flags;
extern uint32_t dev_options;
// The current map is the special map "out15.odm" (set by the level load): the outdoor light model
// fogs and tints it.
extern bool map_is_out15;
extern bool use_definition_texts;   // "-usedefs"
extern bool skip_logo_movies;       // "-noanim"
extern uint32_t cpu_mhz;            // rounded processor clock, measured once at entry
extern bool quit_prompt_shown;      // the quit-with-save prompt has run
extern plat::HWND main_window;      // null until the window exists
// The window's top-left corner (from the registry) and the outer size that gives a 640 x 480
// client area (the start-up sets them; the display's mode switch keeps and restores them).
extern int32_t window_x, window_y;
extern int32_t window_width, window_height;
// WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX.
extern uint32_t window_style;

// The front-end state (the title, a screen of the front end, or -1 while a game runs); the shell
// sets it through set_main_state.
// main_state values.
constexpr int32_t MAIN_STATE_IN_GAME = -1;
constexpr int32_t MAIN_STATE_TITLE = 0;
constexpr int32_t MAIN_STATE_NEW_GAME = 1;
constexpr int32_t MAIN_STATE_CREDITS = 2;
constexpr int32_t MAIN_STATE_LOAD_SCREEN = 3;
constexpr int32_t MAIN_STATE_EXIT = 4;
constexpr int32_t MAIN_STATE_PLAY_LOADED = 5;
constexpr int32_t MAIN_STATE_PARTY_CREATION = 6;
constexpr int32_t MAIN_STATE_LOAD_SLOT = 9;

extern int32_t main_state;

// The game loop's request for its next frame action, posted by game code.
// loop_request values.
constexpr int32_t LOOP_NONE = 0;
constexpr int32_t LOOP_QUIT = 1;
constexpr int32_t LOOP_CHANGE_MAP = 2;
constexpr int32_t LOOP_RELOAD_SAVED = 3;
constexpr int32_t LOOP_NEW_GAME = 4;
constexpr int32_t LOOP_PARTY_ACCEPTED = 6;  // party creation: the party is made, the game starts
constexpr int32_t LOOP_TITLE = 7;
constexpr int32_t LOOP_DEFEAT = 8;
constexpr int32_t LOOP_REDRAW_2D = 9;

extern int32_t loop_request;

// The current or next map ("out01.odm", "d05.blv"); always terminated. The level load reads it;
// the start-up, the defeat and the event scripts' map change set it.
constexpr int kMapNameSize = 20;
extern char current_map_name[kMapNameSize];
// Copies a map name into current_map_name; false (and the name unchanged) when it does not fit
// its 20-byte field.
bool set_current_map_name(const char* name);

// Bit 0x0002: the view changed this frame; 0x0080 animates the "spell27" buff icon; the defeat
// clears 0x0004 and 0x0200; a level change sets the word to 2.
extern uint32_t view_flags;
// Draw the next frame whole.
extern bool redraw_all;

// The quit-with-save prompt's Yes, left for the shell: its shutdown steps (the exit hook that the
// entry installs, which shutdown_and_exit reaches through the process exit) save the running game
// as an autosave before they release anything.
extern bool save_before_exit;

// Game text `index` of the game text table (GameText.h) as the program shows it: the entry, or,
// while the table is not loaded or the entry is empty, "[index]" and a short English stand-in, so
// that no box or status line comes out blank. The text stays valid for the life of the process
// (until the table is loaded again).
const char* shell_game_text(int index);
// True when the display that set a mode last runs full screen (HiScreen16::active).
bool shell_is_fullscreen();

// Ends the process with `code` through the platform's process exit, whose hook (installed by the
// entry) runs the shell's shutdown steps first: the level unload, shutdown, the display shutdown
// and the window destruction. Those steps run once: a failure while they run ends the process at
// once.
[[noreturn]] void shutdown_and_exit(int code);
