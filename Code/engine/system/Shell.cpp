#include "engine/system/Shell.h"

#include <cstdio>
#include <cstring>

#include "plat/process.h"

uint32_t app_flags = 0;
uint32_t dev_options = 0;
bool map_is_out15 = false;
bool use_definition_texts = false;
bool skip_logo_movies = false;
uint32_t cpu_mhz = 0;
bool quit_prompt_shown = false;
plat::HWND main_window = nullptr;

ShellHooks shell_hooks;
int32_t main_state = MAIN_STATE_TITLE;
int32_t loop_request = LOOP_NONE;
char current_map_name[kMapNameSize] = {};

bool set_current_map_name(const char* name) {
  if (!name || std::strlen(name) >= sizeof current_map_name) return false;
  std::snprintf(current_map_name, sizeof current_map_name, "%s", name);
  return true;
}
uint32_t view_flags = 0;
bool redraw_all = false;

bool shell_is_fullscreen() {
  return shell_hooks.is_fullscreen && shell_hooks.is_fullscreen();
}

namespace {
bool shutting_down = false;

// Clears the latch when a test's exit hook unwinds through shutdown_and_exit.
struct ShutdownLatch {
  ShutdownLatch() { shutting_down = true; }
  ~ShutdownLatch() { shutting_down = false; }
};
}  // namespace

void shutdown_and_exit(int code) {
  if (!shutting_down) {
    ShutdownLatch latch;
    if (shell_hooks.shutdown) shell_hooks.shutdown();
    plat::exit_process(code);
  }
  plat::exit_process(code);
}
