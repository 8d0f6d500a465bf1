// Internal state shared by the window layer's sources (windows, messages, synthesiser, single
// instance, surfaces, scripted runs). Not a public header.
#pragma once
#include <string>
#include <vector>
#include "plat/backend.h"
#include "plat/messages.h"
#include "plat/window.h"

namespace plat {

struct Window {
  bool alive = true;
  bool remote = false;  // a stand-in for a window of another process
  std::string class_name;
  WNDPROC proc = nullptr;
  UINT class_style = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string title;
  RECT rect{};  // outer rectangle on the virtual desktop
  HWND parent = nullptr;
  HMENU menu = nullptr;
  intptr_t user_data = 0;
  bool visible = false;
  bool iconic = false;
  bool has_update = false;
  bool erase = false;
  RECT update{};
  int raise_requests = 0;
};

namespace detail {

// A live window of this process (null for null, destroyed or stand-in handles).
Window* live(HWND hwnd);
// The backend's window (the first top-level window shown), or null.
HWND backend_window();
// Top-level windows of this process, alive, in z-order (front first).
const std::vector<HWND>& z_order();
bool app_active();
// Activation: send the messages of a change of the foreground window (see window.h).
void activate(HWND hwnd);
void deactivate();
POINT client_origin(HWND hwnd);
void set_cursor_screen_pos(int x, int y);  // after confining to the clip rectangle
bool clip_rect(RECT* out);
// Whether some visible window has an update region (for WM_PAINT).
HWND window_needing_paint(HWND filter);
void set_iconic(HWND hwnd, bool iconic);

// Display mode (set by the surfaces); a present another thread asked for (surface.cpp).
void flush_pending_present();
void set_fullscreen_mode(bool fullscreen);
bool fullscreen_mode();

// Messages.
void post_input(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void drop_messages_for(HWND hwnd);
// Backend input, the scripted run and the single-instance watcher; not re-entered.
void pump_all();

// Single instance (single_instance.cpp).
void instance_window_created(Window& window, HWND hwnd);
void instance_window_destroyed(Window& window, HWND hwnd);
bool instance_probe(const std::string& class_name);
void instance_request_raise(const std::string& class_name);
void instance_poll();
bool instance_lock_held(const std::string& class_name);
void instance_reset();

// Synthesiser state (synth.cpp).
void synth_reset();
WPARAM mouse_key_bits();

}  // namespace detail
}  // namespace plat
