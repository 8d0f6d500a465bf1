// The SDL2 backend: the real window, its input, presenting and message boxes.
//
// The window's client area is 640 x 480 game pixels times a whole scale factor (ORV_SCALE, else
// the largest that fits the desktop); the virtual desktop is the real one divided by that
// factor. The picture is a 640 x 480 streaming texture drawn at the renderer's logical size, so
// it is scaled and letterboxed in a full-screen desktop window and mouse positions arrive in game
// pixels. SDL is called from the main thread only (the thread that made the backend).
//
// Once the 3D device asks for the window's GL context (window_gl_context), the 2D renderer goes
// and every presented frame is shown through GL on that context instead: the 16-bit frame as an
// integer texture, unpacked by the frame's channel masks through its gamma ramp in a shader, drawn
// scaled and letterboxed; mouse positions are mapped back to game pixels by the same rectangle.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../gl/gl_functions.h"
#include "plat/backend.h"
#include "plat/cp1251.h"
#include "plat/keys.h"
#include "plat/msgbox.h"
#include "plat/window.h"

namespace plat {

namespace {

// Mirrors one HWND into an SDL window, turns SDL events into calls of the input_ functions, and
// shows 16-bit frames. attach_window creates or destroys the window, and window_changed copies the
// HWND's title, place and visibility to it. A frame passed to present takes one of two paths:
// through a colour table into a streaming texture, or, once gl_context_ is set, into a GL texture
// that a shader decodes. Both paths keep the last picture, so an exposed window can be drawn again
// without a new frame. The scale is chosen once, at construction, and used for sizes, positions
// and relative motion.
constexpr int kW = 640;
constexpr int kH = 480;

// Gives 0 for a key without an entry, which handle then drops. Left and right modifiers keep
// separate codes, while both Enter keys become VK_RETURN.
uint32_t vk_of_scancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  // Keypad 1 to 9 are one run in SDL with 0 after them, hence the + 1: keypad 5 gives VK_NUMPAD0 +
  // 1 + 4, which is VK_NUMPAD5.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    default: return 0;
  }
}

SDL_SystemCursor sdl_cursor_of(CursorShape shape) {
  switch (shape) {
    case CursorShape::wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorShape::crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::hand: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Makes a full-viewport strip from the vertex number alone, so no vertex buffer is needed: 0 to 3
// give (-1,-1), (1,-1), (-1,1) and (1,1). The second uv component is turned over because the
// frame's first row is its top one: p.y = 1, the upper edge, gives 0.
const char* const kPresentVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
  uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The frame's 16-bit pixels through the masks and the ramp: the same colours as frame_to_rgb.
const char* const kPresentFragment = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform usampler2D frame;
uniform sampler2D ramp;  // 256 x 3: the widened channel value through the gamma ramp
uniform ivec3 masks;
uniform ivec3 shifts;
void main() {
  ivec2 at = ivec2(min(uv * vec2(640.0, 480.0), vec2(639.0, 479.0)));
  int p = int(texelFetch(frame, at, 0).r);
  colour = vec4(texelFetch(ramp, ivec2((p & masks.r) >> shifts.r, 0), 0).r,
                texelFetch(ramp, ivec2((p & masks.g) >> shifts.g, 1), 0).r,
                texelFetch(ramp, ivec2((p & masks.b) >> shifts.b, 2), 0).r, 1.0);
}
)";

// Declared ahead because SdlGlContext keeps a pointer to it; make_current is defined after the
// full class for the same reason.
class SdlBackend;

// The window's GL context as the 3D device sees it.
class SdlGlContext : public GlWindowContext {
 public:
  explicit SdlGlContext(SdlBackend* backend) : backend_(backend) {}
  bool make_current() override;
  void* proc_address(const char* name) override { return SDL_GL_GetProcAddress(name); }

 private:
  // Not owned: this object is itself a member of the backend it points to.
  SdlBackend* backend_;
};

// Exactly one drawing path is in use at a time: while gl_context_ is set, renderer_ and texture_
// are null. Without a window all three are null, and the methods that need them return early.
class SdlBackend : public Backend {
 public:
  SdlBackend() : main_thread_(std::this_thread::get_id()) {
    // Needs SDL's video already started, which make_sdl_backend sees to.
    scale_ = choose_scale();
    // The array has no initialiser, and both set_cursor_shape and the destructor test its entries
    // for null.
    for (auto& c : cursors_) c = nullptr;
    // The hook captures this, so the destructor must put the former hook back before the object
    // goes.
    previous_box_ = set_message_box_hook(
        [this](HWND, const std::string& text, const std::string& caption, uint32_t flags) {
          return message_box(text, caption, flags);
        });
  }

  ~SdlBackend() override {
    set_message_box_hook(previous_box_);
    for (auto& c : cursors_)
      if (c) SDL_FreeCursor(c);
    // GL objects, window and video subsystem go in that order, each before what it depends on.
    // destroy_window calls leave_gl again, which then finds no context and does nothing.
    leave_gl();
    destroy_window();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const char* name() const override { return "sdl"; }

  void pump_events() override {
    if (!on_main()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
  }

  void wait_events(uint32_t timeout_ms) override {
    if (!on_main()) return;
    SDL_Event e;
    // Handles one event at most and leaves the rest for pump_events.
    if (SDL_WaitEventTimeout(&e, static_cast<int>(timeout_ms))) handle(e);
  }

  void attach_window(HWND hwnd) override {
    if (!on_main()) return;
    // Stored before create_window runs, since that reads the client size from it and
    // window_changed ignores any other HWND.
    hwnd_ = hwnd;
    if (!hwnd) {
      destroy_window();
      return;
    }
    if (!window_) create_window();
    window_changed(hwnd);
  }

  // Brings the SDL window in line with the HWND's present state. It can be called again at any
  // time, as size and visibility are compared first and changed only where they differ.
  void window_changed(HWND hwnd) override {
    if (!on_main() || hwnd != hwnd_ || !window_) return;
    // A longer title is cut to 511 bytes and the terminator.
    char title[512];
    GetWindowText(hwnd, title, sizeof title);
    SDL_SetWindowTitle(window_, cp1251_to_utf8(title).c_str());
    SDL_SetWindowAlwaysOnTop(window_, (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    // A full-screen window keeps the size and place of the desktop; set_fullscreen(false) calls
    // this method again to restore both.
    if (!fullscreen_) {
      RECT c{};
      GetClientRect(hwnd, &c);
      // A 640 x 480 client area at scale 2 asks for 1280 x 960. The lower limit of 1 keeps an
      // empty client area from asking for a window of no size.
      int w = std::max<int>(1, c.right) * scale_, h = std::max<int>(1, c.bottom) * scale_;
      int cw = 0, ch = 0;
      SDL_GetWindowSize(window_, &cw, &ch);
      if (cw != w || ch != h) SDL_SetWindowSize(window_, w, h);
      POINT o{0, 0};
      ClientToScreen(hwnd, &o);
      SDL_Rect usable{};
      SDL_GetDisplayUsableBounds(0, &usable);
      // Game desktop positions count from the usable area's corner, so (10, 20) at scale 2 lies 20
      // and 40 pixels inside it, clear of panels at the top or left.
      SDL_SetWindowPosition(window_, usable.x + o.x * scale_, usable.y + o.y * scale_);
    }
    bool visible = IsWindowVisible(hwnd);
    bool iconic = IsIconic(hwnd);
    // Read once, before the four transitions below, so each of them is judged by the state the
    // window had on entry.
    Uint32 flags = SDL_GetWindowFlags(window_);
    if (visible && (flags & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(window_);
    if (!visible && !(flags & SDL_WINDOW_HIDDEN)) SDL_HideWindow(window_);
    if (visible && iconic && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(window_);
    if (visible && !iconic && (flags & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(window_);
  }

  void raise_window(HWND hwnd) override {
    if (!on_main() || hwnd != hwnd_ || !window_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }

  void set_fullscreen(bool fullscreen) override {
    if (!on_main()) return;
    // Stored even without a window, because create_window reads it for a window made later.
    fullscreen_ = fullscreen;
    if (!window_) return;
    // Let the window system settle a placement still under way first (without a window
    // manager, a pending move otherwise undoes the switch).
    SDL_PumpEvents();
    // The desktop variant keeps the monitor's video mode and stretches the window over it, which
    // is why the picture needs scaling and bars.
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen && hwnd_) window_changed(hwnd_);
  }

  // Frames of any other size are dropped, since both the streaming texture and the GL texture are
  // fixed at 640 x 480.
  void present(const Frame& frame) override {
    if (!on_main() || frame.width != kW || frame.height != kH) return;
    if (gl_context_) {
      present_gl(frame);
      return;
    }
    if (!renderer_ || !texture_) return;
    update_lut(frame);
    void* pixels = nullptr;
    int pitch = 0;
    // A locked streaming texture does not promise its former contents, so the loop below writes
    // every pixel.
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kH; ++y) {
      // The pitch is in bytes and may exceed 640 * 4 = 2560, so each row is found by it and not by
      // counting pixels.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
      const uint16_t* src = &frame.pixels[static_cast<size_t>(y) * kW];
      // The raw 16-bit pixel is the table index, so masks and gamma cost one lookup here.
      for (int x = 0; x < kW; ++x) row[x] = lut_[src[x]];
    }
    SDL_UnlockTexture(texture_);
    has_picture_ = true;
    redraw();
  }

  // Takes game pixels and does the reverse of the mapping that mouse events go through. Without a
  // renderer or a GL context there is no mapping, and the pointer stays put.
  void set_cursor_pos(int x, int y) override {
    if (!on_main() || !window_) return;
    int wx = 0, wy = 0;
    if (gl_context_) {
      const SDL_Rect r = letterbox();
      // In a 1280 x 1024 window the picture is 1280 x 960 at (0, 32), so game position (100, 50)
      // becomes (200, 132).
      wx = r.x + static_cast<int>(static_cast<int64_t>(x) * r.w / kW);
      wy = r.y + static_cast<int>(static_cast<int64_t>(y) * r.h / kH);
    } else if (renderer_) {
      SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    } else {
      return;
    }
    SDL_WarpMouseInWindow(window_, wx, wy);
  }

  void show_cursor(bool show) override {
    if (on_main()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  void set_cursor_shape(CursorShape shape) override {
    if (!on_main() || shape == CursorShape::none) return;
    int i = static_cast<int>(shape);
    // Each cursor is made on first use and kept until the destructor. If SDL cannot make it, the
    // entry stays null, the current cursor remains and the next call tries again.
    if (!cursors_[i]) cursors_[i] = SDL_CreateSystemCursor(sdl_cursor_of(shape));
    if (cursors_[i]) SDL_SetCursor(cursors_[i]);
  }

  void clip_cursor(bool clipped) override {
    if (!on_main() || !window_) return;
    // A pointer held at one pixel is the game drawing its own cursor from the mouse's motion (the
    // asynchronous mouse): SDL's relative mode, the system cursor hidden and the motion unbounded.
    RECT r{};
    const bool one_pixel = clipped && GetClipCursor(&r) && r.right - r.left <= 1 && r.bottom - r.top <= 1;
    // The mode is switched only on a change, so repeated clip calls with the same kind of
    // rectangle leave it alone.
    if (one_pixel != relative_) {
      relative_ = one_pixel;
      SDL_SetRelativeMouseMode(one_pixel ? SDL_TRUE : SDL_FALSE);
    }
    // A larger clip rectangle is not applied exactly: the pointer is held within the whole window.
    SDL_SetWindowGrab(window_, clipped && !one_pixel ? SDL_TRUE : SDL_FALSE);
  }

  void desktop_size(int* width, int* height) override {
    // Multiplied by the scale because it is divided again below, so the fallback comes out as 1024
    // x 768. A real desktop of 1920 x 1080 at scale 2 is reported as 960 x 540.
    SDL_Rect r{0, 0, 1024 * scale_, 768 * scale_};
    if (on_main()) SDL_GetDisplayBounds(0, &r);
    *width = r.w / scale_;
    *height = r.h / scale_;
  }

  // The first successful call moves the window from the 2D renderer to GL; later calls return the
  // same object, which the backend owns. A failed switch is remembered in gl_failed_, so the
  // renderer is not torn down and rebuilt at every request.
  GlWindowContext* window_gl_context() override {
    if (!on_main() || !window_ || gl_failed_) return nullptr;
    if (!gl_context_ && !enter_gl()) {
      gl_failed_ = true;
      return nullptr;
    }
    return &gl_window_;
  }

  // Gives false without a context. The methods that issue GL calls for a frame go through here
  // first, as another context may have become current in the meantime.
  bool make_gl_current() { return gl_context_ && SDL_GL_MakeCurrent(window_, gl_context_) == 0; }

  // Takes window coordinates, not game pixels. The relative motion fields stay 0, so in relative
  // mode such an event does not move the pointer.
  bool push_mouse_motion(int x, int y) {
    if (!on_main() || !window_) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_);
    e.motion.x = x;
    e.motion.y = y;
    return SDL_PushEvent(&e) == 1;
  }

  // Returns the window's drawn contents as top-down RGB rows, bars included, in output pixels and
  // not in game pixels. It fails until a frame has been presented.
  bool read_screen(std::vector<uint8_t>* rgb, int* width, int* height) override {
    if (!on_main() || !has_picture_) return false;
    if (gl_context_) return read_screen_gl(rgb, width, height);
    if (!renderer_) return false;
    // Drawn again because the back buffer's contents are undefined after a present.
    draw();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgb->assign(static_cast<size_t>(w) * h * 3, 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb->data(), w * 3) != 0)
      return false;
    *width = w;
    *height = h;
    return true;
  }

 private:
  bool on_main() const { return std::this_thread::get_id() == main_thread_; }

  static int choose_scale() {
    if (const char* env = std::getenv("ORV_SCALE")) {
      // Text that is not a number gives 0 and falls through to the computed scale, as does a value
      // outside 1 to 8.
      int s = std::atoi(env);
      if (s >= 1 && s <= 8) return s;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Whole divisions, the smaller one wins: a usable area of 1920 x 1040 gives min(1904 / 640,
    // 992 / 480) = 2. A desktop too small for one full picture gives 0, which the clamp raises to
    // 1.
    int s = std::min((usable.w - 16) / kW, (usable.h - 48) / kH);
    return std::clamp(s, 1, 8);
  }

  // Leaves the window hidden; window_changed, which attach_window calls next, shows it if the HWND
  // is visible.
  void create_window() {
    RECT c{0, 0, kW, kH};
    if (hwnd_) GetClientRect(hwnd_, &c);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int w = std::max<int>(1, c.right) * scale_, h = std::max<int>(1, c.bottom) * scale_;
    // A window able to take a GL context later, when the video driver has GL.
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags | SDL_WINDOW_OPENGL);
    // A window made this second way lacks the OpenGL flag, and enter_gl refuses it on that ground.
    if (!window_) window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
      std::fprintf(stderr, "SDL: cannot open the window: %s\n", SDL_GetError());
      return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // Software drawing is the last resort. If that fails too, the window stays open without a
    // renderer and present returns early.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      std::fprintf(stderr, "SDL: cannot draw into the window: %s\n", SDL_GetError());
      return;
    }
    // Besides scaling the picture, this makes SDL convert mouse events to game pixels, which
    // to_game relies on when there is no GL context.
    SDL_RenderSetLogicalSize(renderer_, kW, kH);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    SDL_DisableScreenSaver();
    // Makes SDL send the SDL_TEXTINPUT events that handle passes on as typed characters.
    SDL_StartTextInput();
  }

  // Everything that draws into the window is released before it, and the texture before its
  // renderer, because SDL frees a renderer's textures with it. Clearing the pointers makes a
  // second call harmless.
  void destroy_window() {
    leave_gl();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    has_picture_ = false;
  }

  // Fills the back buffer without showing it, so read_screen can use it as well as redraw. The
  // clear paints the bars black.
  void draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (has_picture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }

  void redraw() {
    if (gl_context_) {
      draw_gl();
      return;
    }
    if (!renderer_) return;
    draw();
    SDL_RenderPresent(renderer_);
  }

  // ---- presenting through GL ----

  // The picture's place in the window: 640 x 480 scaled to fit, centred.
  SDL_Rect letterbox() const {
    int w = kW, h = kH;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    int ww = kW, wh = kH;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    // Work in window coordinates (mouse positions); the drawable may be larger (high DPI).
    const double scale = std::min(double(ww) / kW, double(wh) / kH);
    SDL_Rect r;
    // At least 1 in both directions, because to_game divides by these sizes.
    r.w = std::max(1, int(kW * scale));
    r.h = std::max(1, int(kH * scale));
    r.x = (ww - r.w) / 2;
    r.y = (wh - r.h) / 2;
    return r;
  }

  // A window position in game pixels.
  void to_game(int* x, int* y) const {
    // Without a GL context SDL's renderer has already converted the event. With one, a 1920 x 1080
    // window maps x = 960 to (960 - 240) * 640 / 1440 = 320. A position in the bars falls outside
    // the picture, and the callers clamp it.
    if (!gl_context_) return;
    const SDL_Rect r = letterbox();
    *x = static_cast<int>(static_cast<int64_t>(*x - r.x) * kW / r.w);
    *y = static_cast<int>(static_cast<int64_t>(*y - r.y) * kH / r.h);
  }

  // Replaces the 2D renderer by a GL 3.3 core context with its own presenting program, or puts a
  // renderer back and gives false. Either way the old texture is gone, so has_picture_ is cleared
  // and the window has nothing to redraw until the next frame.
  bool enter_gl() {
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) return false;
    // The renderer goes first, so that it and the new context do not both drive the window.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    // Context attributes count only when set before the context is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    gl_context_ = SDL_GL_CreateContext(window_);
    // The order matters: functions are loaded with the context current, and the program is built
    // with the loaded functions.
    if (!gl_context_ || !make_gl_current() || !gl_.load([](const char* n) { return SDL_GL_GetProcAddress(n); }) ||
        !make_present_program()) {
      std::fprintf(stderr, "SDL: no OpenGL 3.3 context on the window (%s); the 2D renderer stays\n", SDL_GetError());
      if (gl_context_) SDL_GL_DeleteContext(gl_context_);
      gl_context_ = nullptr;
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (renderer_) {
        SDL_RenderSetLogicalSize(renderer_, kW, kH);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
      }
      has_picture_ = false;
      return false;
    }
    // Swaps do not wait for the display's refresh, so presenting does not hold up the caller.
    SDL_GL_SetSwapInterval(0);
    // The ramp texture is new and empty, so a table remembered from an earlier context must not
    // count as uploaded.
    ramp_valid_ = false;
    const auto* name = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    std::fprintf(stderr, "SDL: the window shows frames through OpenGL (%s)\n", name ? name : "?");
    has_picture_ = false;
    return true;
  }

  // The names are deleted only if the context can be made current, since GL calls act on the
  // current one. Clearing gl_context_ sends later presents back to the renderer path.
  void leave_gl() {
    if (!gl_context_) return;
    if (make_gl_current()) {
      gl_.DeleteTextures(1, &frame_texture_);
      gl_.DeleteTextures(1, &ramp_texture_);
      gl_.DeleteVertexArrays(1, &present_vao_);
      gl_.DeleteProgram(present_program_);
    }
    SDL_GL_DeleteContext(gl_context_);
    gl_context_ = nullptr;
  }

  // Gives 0 when the source does not compile; GL never uses 0 as a shader's name, so the caller
  // can test for it.
  GLuint compile(GLenum kind, const char* source) {
    GLuint sh = gl_.CreateShader(kind);
    gl_.ShaderSource(sh, 1, &source, nullptr);
    gl_.CompileShader(sh);
    GLint ok = 0;
    gl_.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      gl_.DeleteShader(sh);
      return 0;
    }
    return sh;
  }

  bool make_present_program() {
    GLuint vs = compile(GL_VERTEX_SHADER, kPresentVertex), fs = compile(GL_FRAGMENT_SHADER, kPresentFragment);
    if (!vs || !fs) return false;
    present_program_ = gl_.CreateProgram();
    gl_.AttachShader(present_program_, vs);
    gl_.AttachShader(present_program_, fs);
    gl_.LinkProgram(present_program_);
    // GL keeps attached shaders until the program itself is deleted, so letting go of them here is
    // allowed.
    gl_.DeleteShader(vs);
    gl_.DeleteShader(fs);
    GLint ok = 0;
    gl_.GetProgramiv(present_program_, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    // It stays empty, but a core profile refuses to draw without a vertex array bound.
    gl_.GenVertexArrays(1, &present_vao_);
    gl_.GenTextures(1, &frame_texture_);
    gl_.BindTexture(GL_TEXTURE_2D, frame_texture_);
    // An unsigned integer format hands the shader the 16 bits unchanged, where a normalised one
    // would turn them into fractions. Integer textures cannot be filtered linearly, hence the
    // nearest filters.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, kW, kH, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only level 0 exists, and saying so keeps the texture complete.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.GenTextures(1, &ramp_texture_);
    gl_.BindTexture(GL_TEXTURE_2D, ramp_texture_);
    // One row for each of red, green and blue, indexed by the raw channel value.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 256, 3, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return gl_.GetError() == GL_NO_ERROR;
  }

  // Finds the lowest set bit and the length of the run of ones from there: 0xF800 gives shift 11
  // and 5 bits, 0x07E0 gives shift 5 and 6 bits. A zero mask returns early, as the search for a
  // set bit would find none.
  static void mask_shape(uint32_t mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask) return;
    while (!((mask >> *shift) & 1)) ++*shift;
    while (*shift + *bits < 32 && ((mask >> (*shift + *bits)) & 1)) ++*bits;
  }

  void present_gl(const Frame& frame) {
    if (!make_gl_current()) return;
    // Set at each upload because the 3D device shares this context and may have left another
    // value. Rows of 16-bit pixels need no more than 2-byte alignment.
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, frame_texture_);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RED_INTEGER, GL_UNSIGNED_SHORT, frame.pixels.data());
    // Each channel's raw values widened (top bits repeated) and through the ramp, as
    // frame_to_rgb makes them; made again only when the masks or the ramp change.
    const uint32_t masks[3] = {frame.red_mask, frame.green_mask, frame.blue_mask};
    if (!ramp_valid_ || std::memcmp(masks, ramp_masks_, sizeof masks) != 0 ||
        std::memcmp(frame.gamma, ramp_gamma_, sizeof ramp_gamma_) != 0) {
      // Starts at zero, so a channel with an empty mask comes out black and unused entries stay 0.
      uint8_t ramp[3][256] = {};
      for (int c = 0; c < 3; ++c) {
        mask_shape(masks[c], &shifts_[c], &bits_[c]);
        // Held to 8 bits because a ramp row has 256 entries.
        const int b = std::clamp(bits_[c], 0, 8);
        for (int v = 0; b > 0 && v < (1 << b); ++v) {
          uint32_t wide = 0;
          // Repeats the value downwards until 8 bits are filled. With 5 bits, 22 gives 22 << 3 =
          // 176, then 22 >> 2 = 5, together 181; 31 gives 248 | 7 = 255, so full intensity stays
          // full.
          for (int shift = 8 - b; shift > -b; shift -= b) wide |= shift >= 0 ? uint32_t(v) << shift : uint32_t(v) >> -shift;
          // The gamma entries are 16 bits wide and the texture holds 8, so the high byte is taken.
          ramp[c][v] = static_cast<uint8_t>(frame.gamma[c][wide & 0xFF] >> 8);
        }
      }
      gl_.BindTexture(GL_TEXTURE_2D, ramp_texture_);
      gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 3, GL_RED, GL_UNSIGNED_BYTE, ramp);
      // Kept as the key for the next frame's comparison; it must match what was just uploaded.
      std::memcpy(ramp_masks_, masks, sizeof masks);
      std::memcpy(ramp_gamma_, frame.gamma, sizeof ramp_gamma_);
      ramp_valid_ = true;
    }
    masks_[0] = int(masks[0]), masks_[1] = int(masks[1]), masks_[2] = int(masks[2]);
    has_picture_ = true;
    draw_gl();
  }

  // Draws the last uploaded frame and swaps, so it serves new frames, exposed windows and screen
  // reading alike. It sets the GL state it depends on, because the 3D device works on the same
  // context, and puts none of it back.
  void draw_gl() {
    if (!make_gl_current()) return;
    int dw = kW, dh = kH, ww = kW, wh = kH;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    SDL_GetWindowSize(window_, &ww, &wh);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Any of these left on could hide, blend or cut off the picture.
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_DEPTH_CLAMP}) gl_.Disable(cap);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.Viewport(0, 0, dw, dh);
    gl_.ClearColor(0, 0, 0, 1);
    // A clear is not limited by the viewport, so the bars become black too.
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    if (has_picture_) {
      const SDL_Rect r = letterbox();
      // Drawable pixels for each window unit: 2560 over 1280 on a high-DPI display gives 2. The
      // letterbox is in window units and the viewport in drawable pixels.
      const double sx = double(dw) / std::max(1, ww), sy = double(dh) / std::max(1, wh);
      // GL counts y from the bottom, so the rectangle's lower edge is wh - r.y - r.h.
      gl_.Viewport(int(r.x * sx), int((wh - r.y - r.h) * sy), int(r.w * sx), int(r.h * sy));
      gl_.UseProgram(present_program_);
      gl_.ActiveTexture(GL_TEXTURE0);
      gl_.BindTexture(GL_TEXTURE_2D, frame_texture_);
      // The ramp sits on unit 1 and the frame on unit 0, matching the sampler values set below;
      // unit 0 is then made active again.
      gl_.ActiveTexture(GL_TEXTURE0 + 1);
      gl_.BindTexture(GL_TEXTURE_2D, ramp_texture_);
      gl_.ActiveTexture(GL_TEXTURE0);
      // Uniform values go to the program in use, so these lines must follow UseProgram.
      gl_.Uniform1i(gl_.GetUniformLocation(present_program_, "frame"), 0);
      gl_.Uniform1i(gl_.GetUniformLocation(present_program_, "ramp"), 1);
      gl_.Uniform3i(gl_.GetUniformLocation(present_program_, "masks"), masks_[0], masks_[1], masks_[2]);
      gl_.Uniform3i(gl_.GetUniformLocation(present_program_, "shifts"), shifts_[0], shifts_[1], shifts_[2]);
      gl_.BindVertexArray(present_vao_);
      gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    SDL_GL_SwapWindow(window_);
  }

  bool read_screen_gl(std::vector<uint8_t>* rgb, int* width, int* height) {
    if (!make_gl_current()) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    draw_gl();  // the picture again in the back buffer, which is read before the next swap
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows are packed without padding: at a width of 641 a row takes 1923 bytes, which the default
    // alignment of 4 would stretch to 1924 and past the buffer's size.
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    rgb->resize(rows.size());
    const size_t row = static_cast<size_t>(w) * 3;
    // GL delivers the bottom row first, so the rows are copied in reverse to put the top one
    // first, as the renderer path does.
    for (int y = 0; y < h; ++y) std::memcpy(&(*rgb)[size_t(y) * row], &rows[size_t(h - 1 - y) * row], row);
    *width = w;
    *height = h;
    return true;
  }

  // Builds a 65536-entry table from raw pixel to ARGB by sending a frame that holds every 16-bit
  // value once through frame_to_rgb, so both give the same colours. It returns at once while masks
  // and gamma equal those of the last build.
  void update_lut(const Frame& f) {
    if (lut_valid_ && f.red_mask == lut_r_ && f.green_mask == lut_g_ && f.blue_mask == lut_b_ &&
        std::memcmp(f.gamma, lut_gamma_, sizeof lut_gamma_) == 0)
      return;
    Frame one;
    one.width = 65536;
    one.height = 1;
    one.red_mask = f.red_mask;
    one.green_mask = f.green_mask;
    one.blue_mask = f.blue_mask;
    std::memcpy(one.gamma, f.gamma, sizeof one.gamma);
    one.pixels.resize(65536);
    for (uint32_t i = 0; i < 65536; ++i) one.pixels[i] = static_cast<uint16_t>(i);
    std::vector<uint8_t> rgb = frame_to_rgb(one);
    lut_.resize(65536);
    // Packs opaque ARGB to match the texture's format: red 255, green 128, blue 0 becomes
    // 0xFFFF8000.
    for (size_t i = 0; i < 65536; ++i)
      lut_[i] = 0xFF000000u | (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    lut_r_ = f.red_mask;
    lut_g_ = f.green_mask;
    lut_b_ = f.blue_mask;
    std::memcpy(lut_gamma_, f.gamma, sizeof lut_gamma_);
    lut_valid_ = true;
  }

  // The one place where SDL events become input calls. Positions leave here in game pixels,
  // clamped to the 640 x 480 picture, so a click on a bar counts as one on the nearest edge.
  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (uint32_t vk = vk_of_scancode(e.key.keysym.scancode)) input_key(vk, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        input_text(utf8_to_cp1251(e.text.text));
        break;
      case SDL_MOUSEMOTION: {
        // Kept as fractions so that slow motion is not lost: at scale 2 a motion of 1 adds 0.5,
        // and two of them move the pointer by one game pixel.
        if (relative_) {
          // Only the motion counts; the position it makes stays on the game's screen.
          rel_x_ = std::clamp(rel_x_ + static_cast<double>(e.motion.xrel) / scale_, 0.0, kW - 1.0);
          rel_y_ = std::clamp(rel_y_ + static_cast<double>(e.motion.yrel) / scale_, 0.0, kH - 1.0);
          input_mouse_move(static_cast<int>(rel_x_), static_cast<int>(rel_y_));
          break;
        }
        int x = e.motion.x, y = e.motion.y;
        to_game(&x, &y);
        // Ordinary motion updates this pointer as well, so relative mode starts from the last
        // known position.
        rel_x_ = std::clamp(x, 0, kW - 1);
        rel_y_ = std::clamp(y, 0, kH - 1);
        input_mouse_move(std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Buttons other than these three give -1 and are not reported.
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        int x = e.button.x, y = e.button.y;
        to_game(&x, &y);
        // In relative mode the event's own position does not count; the click lands where the
        // accumulated motion has put the pointer.
        if (relative_) {
          x = static_cast<int>(rel_x_);
          y = static_cast<int>(rel_y_);
        }
        if (b >= 0) input_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN, std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1));
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: input_focus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: input_focus(false); break;
          case SDL_WINDOWEVENT_CLOSE: input_close(); break;
          case SDL_WINDOWEVENT_EXPOSED:
            // The old picture is shown again before the input side hears of the exposure.
            redraw();
            input_expose();
            break;
          case SDL_WINDOWEVENT_MINIMIZED: input_minimized(true); break;
          case SDL_WINDOWEVENT_RESTORED: input_minimized(false); break;
          default: break;
        }
        break;
      case SDL_QUIT:
        input_close();
        break;
      default:
        break;
    }
  }

  // Shows a Windows-style message box through SDL and returns the ID of the pressed button. Where
  // no box can be shown or no button was chosen, the text goes to stderr and the answer is No,
  // Cancel or OK by box type.
  int message_box(const std::string& text, const std::string& caption, uint32_t flags) {
    // The low four bits select the set of buttons; a type other than yes/no and OK/cancel gets a
    // single OK.
    int type = static_cast<int>(flags & 0xF);
    int fallback = type == static_cast<int>(MB_YESNO) ? IDNO : type == static_cast<int>(MB_OKCANCEL) ? IDCANCEL : IDOK;
    std::string t = cp1251_to_utf8(text), c = cp1251_to_utf8(caption);
    // Another thread does not wait for an answer: it gets the fallback at once.
    if (!on_main()) {
      std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
      return fallback;
    }
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (type == static_cast<int>(MB_YESNO)) {
      // The button ids are the Windows result codes themselves, so the answer needs no
      // translation.
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
      buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
      count = 2;
    } else if (type == static_cast<int>(MB_OKCANCEL)) {
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
      buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
      count = 2;
    } else {
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
      count = 1;
    }
    Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
    uint32_t icon_bits = flags & 0xF0;
    if (icon_bits == MB_ICONERROR) icon = SDL_MESSAGEBOX_ERROR;
    if (icon_bits == MB_ICONWARNING) icon = SDL_MESSAGEBOX_WARNING;
    // window_ may be null here, in which case the box has no parent.
    SDL_MessageBoxData data{icon, window_, c.c_str(), t.c_str(), count, buttons, nullptr};
    int answer = 0;
    // SDL reports -1 when the box was closed without a button, and that is treated like a failure.
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) {
      std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
      return fallback;
    }
    return answer;
  }

  std::thread::id main_thread_;
  // Window pixels for each game pixel, 1 to 8.
  int scale_ = 1;
  bool relative_ = false;          // relative mouse mode (the game draws its own cursor)
  double rel_x_ = 0, rel_y_ = 0;   // the pointer its motion makes, in game pixels
  HWND hwnd_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool has_picture_ = false;
  bool fullscreen_ = false;
  // Indexed by the value of CursorShape and filled on demand.
  SDL_Cursor* cursors_[5];
  MessageBoxHook previous_box_;
  // ARGB colours indexed by raw pixel; the lut_ fields below hold the masks and gamma it was built
  // from.
  std::vector<uint32_t> lut_;
  bool lut_valid_ = false;
  uint32_t lut_r_ = 0, lut_g_ = 0, lut_b_ = 0;
  uint16_t lut_gamma_[3][256] = {};
  // Presenting through GL.
  SdlGlContext gl_window_{this};
  // Being set is what selects the GL path, in presenting as well as in mapping the mouse.
  SDL_GLContext gl_context_ = nullptr;
  bool gl_failed_ = false;
  detail::GlFunctions gl_;
  GLuint present_program_ = 0, present_vao_ = 0, frame_texture_ = 0, ramp_texture_ = 0;
  // What the shader needs to cut a pixel into channels. The shifts change only when the ramp is
  // rebuilt, the masks are stored at every frame.
  int masks_[3] = {}, shifts_[3] = {}, bits_[3] = {};
  bool ramp_valid_ = false;
  uint32_t ramp_masks_[3] = {};
  uint16_t ramp_gamma_[3][256] = {};
};

bool SdlGlContext::make_current() { return backend_->make_gl_current(); }

}  // namespace

// Does nothing and gives false unless the active backend is this one.
bool sdl_push_mouse_motion(int window_x, int window_y) {
  auto* b = dynamic_cast<SdlBackend*>(&backend());
  return b && b->push_mouse_motion(window_x, window_y);
}

std::unique_ptr<Backend> make_sdl_backend() {
  // The subsystem must be running before the constructor asks for the display's size. On failure
  // no object exists, so nothing is left to quit.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return std::make_unique<SdlBackend>();
}

}  // namespace plat
