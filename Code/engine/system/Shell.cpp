/*
 * Defines the program-wide shell variables with their start-up values, and the small functions
 * that set the map name, test for full screen and end the process.
 */
#include "engine/system/Shell.h"

#include <cstdio>
#include <cstring>

#include "engine/display/Screen16.h"
#include "plat/process.h"
#include "plat/window.h"

uint32_t app_flags = 0;
uint32_t dev_options = 0;
bool map_is_out15 = false;
bool use_definition_texts = false;
bool skip_logo_movies = false;
uint32_t cpu_mhz = 0;
bool quit_prompt_shown = false;
plat::HWND main_window = nullptr;
int32_t window_x = 0, window_y = 0;
int32_t window_width = 640, window_height = 480;
uint32_t window_style = plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;

bool save_before_exit = false;
int32_t main_state = MAIN_STATE_TITLE;
int32_t loop_request = LOOP_NONE;
char current_map_name[kMapNameSize] = {};

bool set_current_map_name(const char* name) {
  // The test uses >= to leave room for the terminator: 19 characters fit, 20 are refused and the
  // old name stays.
  if (!name || std::strlen(name) >= sizeof current_map_name) return false;
  std::snprintf(current_map_name, sizeof current_map_name, "%s", name);
  return true;
}
uint32_t view_flags = 0;
bool redraw_all = false;

bool shell_is_fullscreen() {
  const HiScreen16* display = HiScreen16::active();
  // With no active display the answer is false.
  return display && display->windowed == 0;
}

void shutdown_and_exit(int code) { plat::exit_process(code); }
