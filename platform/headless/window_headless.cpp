// The headless backend: no real window; what the program shows and asks of its window is
// recorded for tests, and the scripted run is its only input.
#include <mutex>

#include "plat/backend.h"
#include "plat/cp1251.h"
#include "plat/window.h"

namespace plat {

namespace {

// Mirrors the state of one attached window into a HeadlessRecord. Changes and raises of other
// windows are ignored; title, visibility and position are read back from the window itself, while
// the remaining requests overwrite or count a field. mutex_ guards both the handle and the record,
// and headless_record() hands out a copy taken under it.
class HeadlessBackend : public Backend {
 public:
  const char* name() const override { return "headless"; }
  void pump_events() override {}
  // Returns at once, whatever the timeout.
  void wait_events(uint32_t) override {}

  void attach_window(HWND hwnd) override {
    std::lock_guard lock(mutex_);
    window_ = hwnd;
    record_.attached = hwnd != nullptr;
    // update_locked() returns early without a window, so visibility is cleared here. Title and
    // position keep their last values.
    if (!hwnd) record_.visible = false;
    update_locked();
  }
  void window_changed(HWND hwnd) override {
    std::lock_guard lock(mutex_);
    if (hwnd == window_) update_locked();
  }
  void raise_window(HWND hwnd) override {
    std::lock_guard lock(mutex_);
    if (hwnd == window_) ++record_.raises;
  }
  void set_fullscreen(bool fullscreen) override {
    std::lock_guard lock(mutex_);
    record_.fullscreen = fullscreen;
  }
  void present(const Frame&) override {
    std::lock_guard lock(mutex_);
    // The picture is not kept here; read_screen() gets it from last_presented_frame().
    ++record_.frames;
  }
  void set_cursor_pos(int, int) override {}
  void show_cursor(bool show) override {
    std::lock_guard lock(mutex_);
    record_.cursor_visible = show;
  }
  void set_cursor_shape(CursorShape shape) override {
    std::lock_guard lock(mutex_);
    record_.cursor_shape = shape;
  }
  void clip_cursor(bool clipped) override {
    std::lock_guard lock(mutex_);
    record_.cursor_clipped = clipped;
  }
  void desktop_size(int* width, int* height) override {
    *width = 1024;
    *height = 768;
  }

  bool read_screen(std::vector<uint8_t>* rgb, int* width, int* height) override {
    Frame f;
    // Before the first frame the outputs stay untouched. The record is not used, so mutex_ is not
    // taken.
    if (!last_presented_frame(&f)) return false;
    *rgb = frame_to_rgb(f);
    *width = f.width;
    *height = f.height;
    return true;
  }

  HeadlessRecord record() {
    std::lock_guard lock(mutex_);
    return record_;
  }

 private:
  // The caller must hold mutex_; it is not recursive, so it cannot be taken again here.
  void update_locked() {
    if (!window_) return;
    char title[512];
    GetWindowText(window_, title, sizeof title);
    record_.title_utf8 = cp1251_to_utf8(title);
    record_.visible = IsWindowVisible(window_) != 0;
    record_.iconic = IsIconic(window_) != 0;
    // The client area's corner (0, 0), converted to screen coordinates, gives the client origin.
    POINT o{0, 0};
    ClientToScreen(window_, &o);
    record_.x = o.x;
    record_.y = o.y;
  }

  std::mutex mutex_;
  HWND window_ = nullptr;
  HeadlessRecord record_;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

HeadlessRecord headless_record() {
  // Another backend gives a default record: counts zero, but the cursor visible.
  if (auto* h = dynamic_cast<HeadlessBackend*>(&backend())) return h->record();
  return HeadlessRecord{};
}

}  // namespace plat
