// The form service's SDL2 backend: a real window of the form's client size (not resizable, so
// the window system offers no maximising), titled with the caption converted to UTF-8, centred on
// the desktop, showing the form's picture 1:1 through the window's surface. Mouse presses,
// motion and the wheel, Tab, Space and Return reach the form; closing the window closes it.
// SDL is called from the main thread only.
#include <SDL.h>

#include <cstdio>
#include <thread>

#include "plat/cp1251.h"
#include "plat/form.h"
#include "plat/keys.h"

namespace plat {

namespace {

// Connects a Form to one SDL window: show creates it, present copies the form's picture into it,
// and pump or wait take SDL events and hand them to handle, which calls the form back. A null
// window_ means nothing is shown, and the methods that need the window then do nothing. The
// factory starts SDL's video before building the object, and the destructor gives it back.
// push_click queues a click that travels the same way as a real one.
class SdlFormBackend : public FormBackend {
 public:
  SdlFormBackend() : main_thread_(std::this_thread::get_id()) {}
  // The window goes before the video subsystem it belongs to. SDL counts the starts of a
  // subsystem, so this quit balances the one in make_sdl_form_backend.
  ~SdlFormBackend() override {
    destroy();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also lets go of what SDL itself holds (its D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  const char* name() const override { return "sdl"; }

  void desktop_size(int* width, int* height) override {
    // Callers on another thread get 1024 x 768.
    SDL_Rect r{0, 0, 1024, 768};
    if (on_main()) SDL_GetDisplayBounds(0, &r);
    *width = r.w;
    *height = r.h;
  }

  void show(Form& form) override {
    // A second show keeps the existing window; caption and size are read only when it is created.
    // After a failed creation window_ stays null, so a later show tries again.
    if (!on_main() || window_) return;
    window_ = SDL_CreateWindow(cp1251_to_utf8(form.caption()).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, form.client_width(), form.client_height(), SDL_WINDOW_SHOWN);
    if (!window_) std::fprintf(stderr, "SDL: cannot open the window: %s\n", SDL_GetError());
  }

  void hide(Form&) override {
    if (on_main()) destroy();
  }

  void present(Form& form) override {
    if (!on_main() || !window_) return;
    // Asked for at every present, since SDL drops a window's surface when the window changes size.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    const FormPicture& p = form.picture();
    if (!target || p.pixels.empty()) return;
    // This surface borrows the form's pixels without a copy, and the blit only reads them, hence
    // the const_cast. The pitch is in bytes: a picture 300 pixels wide has rows of 1200.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(p.pixels.data()), p.width, p.height,
                                                             32, p.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
  }

  // Stops as soon as the form is closed, leaving later events in SDL's queue.
  void pump(Form& form) override {
    if (!on_main()) return;
    SDL_Event e;
    while (!form.closed() && SDL_PollEvent(&e)) handle(form, e);
  }

  void wait(Form& form, uint32_t ms) override {
    if (!on_main()) return;
    SDL_Event e;
    // Handles one event at most; the rest stay queued for pump.
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle(form, e);
  }

  bool client_size(int* width, int* height) override {
    if (!on_main() || !window_) return false;
    SDL_GetWindowSize(window_, width, height);
    return true;
  }

  bool push_click(int x, int y) {
    if (!on_main() || !window_) return false;
    bool ok = true;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window_);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      // The push stands before && ok, so the release is queued even when the press was refused.
      ok = SDL_PushEvent(&e) == 1 && ok;
    }
    return ok;
  }

 private:
  bool on_main() const { return std::this_thread::get_id() == main_thread_; }

  void destroy() {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
  }

  void handle(Form& form, const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION:
        // Kept for the wheel case, which takes its position from here.
        mouse_x_ = e.motion.x;
        mouse_y_ = e.motion.y;
        form.mouse_move(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        mouse_x_ = e.button.x;
        mouse_y_ = e.button.y;
        form.mouse_button(e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL:
        // A flipped wheel reports the opposite sign, so -1 becomes 1 here.
        form.mouse_wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y, mouse_x_, mouse_y_);
        break;
      case SDL_KEYDOWN:
        switch (e.key.keysym.scancode) {
          case SDL_SCANCODE_TAB: form.key(VK_TAB); break;
          case SDL_SCANCODE_SPACE: form.key(VK_SPACE); break;
          case SDL_SCANCODE_RETURN:
          case SDL_SCANCODE_KP_ENTER: form.key(VK_RETURN); break;
          default: break;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) form.close();
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          present(form);
        break;
      case SDL_QUIT:
        form.close();
        break;
      default:
        break;
    }
  }

  std::thread::id main_thread_;
  SDL_Window* window_ = nullptr;
  int mouse_x_ = 0, mouse_y_ = 0;
};

}  // namespace

std::unique_ptr<FormBackend> make_sdl_form_backend() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return std::make_unique<SdlFormBackend>();
}

// Gives false when the active form backend is another one.
bool sdl_form_push_click(int x, int y) {
  auto* b = dynamic_cast<SdlFormBackend*>(&form_backend());
  return b && b->push_click(x, y);
}

}  // namespace plat
