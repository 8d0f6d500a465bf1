// The backends of the window layer and the raw-input synthesiser. Owned by the platform's window
// layer; the window core, the surfaces and the scripted run call the backend; the backends feed
// raw input to the synthesiser; tests read the presented frames.
//
// Choice: ORV_BACKEND=headless or sdl; unset, sdl when DISPLAY or WAYLAND_DISPLAY is set (and the
// SDL2 backend was built), else headless. The headless backend keeps everything in memory:
// frames are captured, the window's title, visibility, full-screen state, raises and pointer
// are recorded. The SDL2 backend opens a real window (640 x 480 times a whole scale factor;
// ORV_SCALE sets the factor), shows the 640 x 480 picture letterboxed and scaled on the whole
// desktop while a full-screen display mode is set, reports mouse positions in game pixels and
// shows message boxes. SDL calls happen on the main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "plat/types.h"
#include "plat/window.h"

namespace plat {

// A 640 x 480 16-bit picture as presented, with its channel masks and the gamma ramp in force.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;  // rows of `width` pixels
  uint32_t red_mask = 0xF800, green_mask = 0x07E0, blue_mask = 0x001F;
  uint16_t gamma[3][256] = {};   // red, green, blue ramps (0..65535)
};

// 8-bit red, green and blue of every pixel in order (each channel widened by repeating its top
// bits, then passed through the gamma ramp).
std::vector<uint8_t> frame_to_rgb(const Frame& frame);
// Writes a binary PPM (P6). False when the file cannot be written completely.
bool write_ppm(const std::string& path, const Frame& frame);

// An OpenGL 3.3 core context on the backend's window, for the 3D device (plat/d3d.h).
class GlWindowContext {
 public:
  virtual ~GlWindowContext() = default;
  virtual bool make_current() = 0;
  virtual void* proc_address(const char* name) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;

  // Deliver waiting input to the synthesiser (the input_* functions below).
  virtual void pump_events() = 0;
  // Block until input may be waiting or the time has passed.
  virtual void wait_events(uint32_t timeout_ms) = 0;

  // The backend's window (the first top-level window shown); null when it goes away.
  virtual void attach_window(HWND hwnd) = 0;
  // The window's title, visibility, minimised state, position or z-order changed.
  virtual void window_changed(HWND hwnd) = 0;
  // Bring the window to the front (a second start asked for it).
  virtual void raise_window(HWND hwnd) = 0;
  // A full-screen display mode was set (true) or the desktop's mode restored (false).
  virtual void set_fullscreen(bool fullscreen) = 0;
  virtual void present(const Frame& frame) = 0;

  virtual void set_cursor_pos(int client_x, int client_y) = 0;
  virtual void show_cursor(bool show) = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  virtual void clip_cursor(bool clipped) = 0;

  // The virtual desktop in game pixels.
  virtual void desktop_size(int* width, int* height) = 0;

  // What the window shows now, as 8-bit RGB rows of *width pixels (the SDL2 backend reads its
  // renderer back; the headless one gives the last frame). False when nothing is shown.
  virtual bool read_screen(std::vector<uint8_t>* rgb, int* width, int* height) = 0;

  // The window's GL context for the 3D device, made current; null when the backend has none (the
  // headless one never). Once it was handed out, the backend shows presented frames through GL
  // (scaled, with the frame's gamma ramp) on that context.
  virtual GlWindowContext* window_gl_context() { return nullptr; }
};

// The backend in use, made on first use.
Backend& backend();
const char* backend_name();
// Replaces the backend (tests); null returns to the choice by environment at next use.
void set_backend(std::unique_ptr<Backend> backend);
std::unique_ptr<Backend> make_headless_backend();
// Null when the SDL2 backend was not built or SDL's video cannot start.
std::unique_ptr<Backend> make_sdl_backend();

// Presented frames, whatever the backend: the display calls present_frame for every picture
// that reaches the screen; the count is what the scripted run's `wait` counts.
void present_frame(const Frame& frame);
uint64_t presented_frame_count();
// False when nothing was presented yet.
bool last_presented_frame(Frame* out);

// Test support for the SDL2 backend: queues a mouse motion at window pixels of its window, as
// the window system would (false without that backend or window).
bool sdl_push_mouse_motion(int window_x, int window_y);

// What the headless backend recorded (zeros with another backend).
struct HeadlessRecord {
  bool attached = false;
  bool visible = false;
  bool iconic = false;
  bool fullscreen = false;
  bool cursor_visible = true;
  bool cursor_clipped = false;
  CursorShape cursor_shape = CursorShape::arrow;
  std::string title_utf8;
  int raises = 0;
  int x = 0, y = 0;  // the window's client origin on the virtual desktop
  uint64_t frames = 0;
};
HeadlessRecord headless_record();

// Raw input, delivered by the backends (and the scripted run) to the backend's window; the
// synthesiser turns it into window messages and keeps the key state. Times come from the clock.
//
// Keys: WM_KEYDOWN (lParam: repeat count 1, scan code, extended bit, bit 30 set when the key was
// already down) or WM_KEYUP (bits 30 and 31 set); while Alt is down WM_SYSKEYDOWN/WM_SYSKEYUP
// with bit 29. `vk` is a VK_ code; left/right variants of Shift, Control and Alt update both the
// sided and the plain code and are reported as the plain one.
void input_key(uint32_t vk, bool down);
// Typed text in cp1251, one WM_CHAR per byte (control codes 8, 9, 13 and 27 come from
// TranslateMessage instead and are ignored here).
void input_text(std::string_view cp1251);
// Pointer position in client pixels of the backend's window: WM_MOUSEMOVE with the button and
// modifier bits. Confined by ClipCursor.
void input_mouse_move(int x, int y);
// button 0 left, 1 right, 2 middle. A press within the double-click time (GetDoubleClickTime)
// of the previous press of the same button, inside the double-click rectangle
// (SM_CXDOUBLECLK x SM_CYDOUBLECLK centred on it), on a window whose class has CS_DBLCLKS, is a
// WM_xBUTTONDBLCLK; the press after a double click starts afresh.
void input_mouse_button(int button, bool down, int x, int y);
// Forget the previous press, so that the next press is never a double click.
void input_forget_clicks();
// Focus of the real window: activation or deactivation of the program.
void input_focus(bool gained);
// The window's close button: WM_CLOSE.
void input_close();
// The window must be drawn again: the whole client area becomes invalid (WM_PAINT follows).
void input_expose();
// The window manager minimised or restored the window.
void input_minimized(bool minimized);

}  // namespace plat
