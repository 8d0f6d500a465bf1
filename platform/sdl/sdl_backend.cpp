// The SDL2 backend: the real window, its input, presenting and message boxes.
//
// The window's client area is 640 x 480 game pixels times a whole scale factor (ORV_SCALE, else
// the largest that fits the desktop); the virtual desktop is the real one divided by that
// factor. The picture is a 640 x 480 streaming texture drawn at the renderer's logical size, so
// it is scaled and letterboxed in a full-screen desktop window and mouse positions arrive in game
// pixels. SDL is called from the main thread only (the thread that made the backend).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plat/backend.h"
#include "plat/cp1251.h"
#include "plat/keys.h"
#include "plat/msgbox.h"
#include "plat/window.h"

namespace plat {

namespace {

constexpr int kW = 640;
constexpr int kH = 480;

uint32_t vk_of_scancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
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

class SdlBackend : public Backend {
 public:
  SdlBackend() : main_thread_(std::this_thread::get_id()) {
    scale_ = choose_scale();
    for (auto& c : cursors_) c = nullptr;
    previous_box_ = set_message_box_hook(
        [this](HWND, const std::string& text, const std::string& caption, uint32_t flags) {
          return message_box(text, caption, flags);
        });
  }

  ~SdlBackend() override {
    set_message_box_hook(previous_box_);
    for (auto& c : cursors_)
      if (c) SDL_FreeCursor(c);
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
    if (SDL_WaitEventTimeout(&e, static_cast<int>(timeout_ms))) handle(e);
  }

  void attach_window(HWND hwnd) override {
    if (!on_main()) return;
    hwnd_ = hwnd;
    if (!hwnd) {
      destroy_window();
      return;
    }
    if (!window_) create_window();
    window_changed(hwnd);
  }

  void window_changed(HWND hwnd) override {
    if (!on_main() || hwnd != hwnd_ || !window_) return;
    char title[512];
    GetWindowText(hwnd, title, sizeof title);
    SDL_SetWindowTitle(window_, cp1251_to_utf8(title).c_str());
    SDL_SetWindowAlwaysOnTop(window_, (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    if (!fullscreen_) {
      RECT c{};
      GetClientRect(hwnd, &c);
      int w = std::max<int>(1, c.right) * scale_, h = std::max<int>(1, c.bottom) * scale_;
      int cw = 0, ch = 0;
      SDL_GetWindowSize(window_, &cw, &ch);
      if (cw != w || ch != h) SDL_SetWindowSize(window_, w, h);
      POINT o{0, 0};
      ClientToScreen(hwnd, &o);
      SDL_Rect usable{};
      SDL_GetDisplayUsableBounds(0, &usable);
      SDL_SetWindowPosition(window_, usable.x + o.x * scale_, usable.y + o.y * scale_);
    }
    bool visible = IsWindowVisible(hwnd);
    bool iconic = IsIconic(hwnd);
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
    fullscreen_ = fullscreen;
    if (!window_) return;
    // Let the window system settle a placement still under way first (without a window
    // manager, a pending move otherwise undoes the switch).
    SDL_PumpEvents();
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen && hwnd_) window_changed(hwnd_);
  }

  void present(const Frame& frame) override {
    if (!on_main() || !renderer_ || !texture_ || frame.width != kW || frame.height != kH) return;
    update_lut(frame);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kH; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
      const uint16_t* src = &frame.pixels[static_cast<size_t>(y) * kW];
      for (int x = 0; x < kW; ++x) row[x] = lut_[src[x]];
    }
    SDL_UnlockTexture(texture_);
    has_picture_ = true;
    redraw();
  }

  void set_cursor_pos(int x, int y) override {
    if (!on_main() || !window_ || !renderer_) return;
    int wx = 0, wy = 0;
    SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    SDL_WarpMouseInWindow(window_, wx, wy);
  }

  void show_cursor(bool show) override {
    if (on_main()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  void set_cursor_shape(CursorShape shape) override {
    if (!on_main() || shape == CursorShape::none) return;
    int i = static_cast<int>(shape);
    if (!cursors_[i]) cursors_[i] = SDL_CreateSystemCursor(sdl_cursor_of(shape));
    if (cursors_[i]) SDL_SetCursor(cursors_[i]);
  }

  void clip_cursor(bool clipped) override {
    if (on_main() && window_) SDL_SetWindowGrab(window_, clipped ? SDL_TRUE : SDL_FALSE);
  }

  void desktop_size(int* width, int* height) override {
    SDL_Rect r{0, 0, 1024 * scale_, 768 * scale_};
    if (on_main()) SDL_GetDisplayBounds(0, &r);
    *width = r.w / scale_;
    *height = r.h / scale_;
  }

  bool push_mouse_motion(int x, int y) {
    if (!on_main() || !window_) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_);
    e.motion.x = x;
    e.motion.y = y;
    return SDL_PushEvent(&e) == 1;
  }

  bool read_screen(std::vector<uint8_t>* rgb, int* width, int* height) override {
    if (!on_main() || !renderer_ || !has_picture_) return false;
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
      int s = std::atoi(env);
      if (s >= 1 && s <= 8) return s;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int s = std::min((usable.w - 16) / kW, (usable.h - 48) / kH);
    return std::clamp(s, 1, 8);
  }

  void create_window() {
    RECT c{0, 0, kW, kH};
    if (hwnd_) GetClientRect(hwnd_, &c);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max<int>(1, c.right) * scale_, std::max<int>(1, c.bottom) * scale_, flags);
    if (!window_) {
      std::fprintf(stderr, "SDL: cannot open the window: %s\n", SDL_GetError());
      return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      std::fprintf(stderr, "SDL: cannot draw into the window: %s\n", SDL_GetError());
      return;
    }
    SDL_RenderSetLogicalSize(renderer_, kW, kH);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    SDL_DisableScreenSaver();
    SDL_StartTextInput();
  }

  void destroy_window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    has_picture_ = false;
  }

  void draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (has_picture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }

  void redraw() {
    if (!renderer_) return;
    draw();
    SDL_RenderPresent(renderer_);
  }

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
    for (size_t i = 0; i < 65536; ++i)
      lut_[i] = 0xFF000000u | (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    lut_r_ = f.red_mask;
    lut_g_ = f.green_mask;
    lut_b_ = f.blue_mask;
    std::memcpy(lut_gamma_, f.gamma, sizeof lut_gamma_);
    lut_valid_ = true;
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (uint32_t vk = vk_of_scancode(e.key.keysym.scancode)) input_key(vk, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        input_text(utf8_to_cp1251(e.text.text));
        break;
      case SDL_MOUSEMOTION:
        input_mouse_move(std::clamp(e.motion.x, 0, kW - 1), std::clamp(e.motion.y, 0, kH - 1));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b >= 0)
          input_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN, std::clamp(e.button.x, 0, kW - 1),
                             std::clamp(e.button.y, 0, kH - 1));
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: input_focus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: input_focus(false); break;
          case SDL_WINDOWEVENT_CLOSE: input_close(); break;
          case SDL_WINDOWEVENT_EXPOSED:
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

  int message_box(const std::string& text, const std::string& caption, uint32_t flags) {
    int type = static_cast<int>(flags & 0xF);
    int fallback = type == static_cast<int>(MB_YESNO) ? IDNO : type == static_cast<int>(MB_OKCANCEL) ? IDCANCEL : IDOK;
    std::string t = cp1251_to_utf8(text), c = cp1251_to_utf8(caption);
    if (!on_main()) {
      std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
      return fallback;
    }
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (type == static_cast<int>(MB_YESNO)) {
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
    SDL_MessageBoxData data{icon, window_, c.c_str(), t.c_str(), count, buttons, nullptr};
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) {
      std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
      return fallback;
    }
    return answer;
  }

  std::thread::id main_thread_;
  int scale_ = 1;
  HWND hwnd_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool has_picture_ = false;
  bool fullscreen_ = false;
  SDL_Cursor* cursors_[5];
  MessageBoxHook previous_box_;
  std::vector<uint32_t> lut_;
  bool lut_valid_ = false;
  uint32_t lut_r_ = 0, lut_g_ = 0, lut_b_ = 0;
  uint16_t lut_gamma_[3][256] = {};
};

}  // namespace

bool sdl_push_mouse_motion(int window_x, int window_y) {
  auto* b = dynamic_cast<SdlBackend*>(&backend());
  return b && b->push_mouse_motion(window_x, window_y);
}

std::unique_ptr<Backend> make_sdl_backend() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return std::make_unique<SdlBackend>();
}

}  // namespace plat
