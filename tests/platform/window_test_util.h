// Shared fixture of the window-layer tests: a fresh headless window system, a window procedure
// that records every message, and a private runtime folder for the single-instance locks.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/keys.h"
#include "plat/messages.h"
#include "plat/script.h"
#include "plat/surface.h"
#include "plat/window.h"

namespace wtest {

struct Rec {
  plat::HWND hwnd;
  plat::UINT msg;
  plat::WPARAM wparam;
  plat::LPARAM lparam;
};

inline std::vector<Rec>& log() {
  static std::vector<Rec> l;
  return l;
}

inline plat::LRESULT record_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  log().push_back({h, m, w, l});
  return plat::DefWindowProc(h, m, w, l);
}

inline std::vector<plat::UINT> ids() {
  std::vector<plat::UINT> v;
  for (const Rec& r : log()) v.push_back(r.msg);
  return v;
}

inline bool has(plat::UINT msg) {
  for (const Rec& r : log())
    if (r.msg == msg) return true;
  return false;
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orv-wtest-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    runtime_dir_ = dir;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    plat::set_backend(plat::make_headless_backend());
    plat::reset_window_system();
    plat::start_scripted_run(nullptr, false);
    plat::set_clock(&clock_);
    log().clear();
  }
  void TearDown() override {
    plat::reset_window_system();
    plat::start_scripted_run(nullptr, false);
    plat::set_clock(nullptr);
    plat::set_desktop_format_555(false);
    std::error_code ec;
    std::filesystem::remove_all(runtime_dir_, ec);
  }

  // A shown, active window of class "TestWnd" (CS_DBLCLKS), style caption + system menu +
  // minimise box, outer rectangle (100, 50)-(740, 530).
  plat::HWND make_window(plat::UINT class_style = plat::CS_DBLCLKS, const char* cls = "TestWnd") {
    plat::WNDCLASS wc{};
    wc.style = class_style;
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = cls;
    plat::RegisterClass(&wc);
    plat::HWND h = plat::CreateWindow(cls, "Test", plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX,
                                      100, 50, 640, 480, nullptr, nullptr, nullptr, nullptr);
    plat::ShowWindow(h, plat::SW_SHOW);
    log().clear();
    return h;
  }

  // Retrieves every waiting message (PM_REMOVE) without dispatching.
  std::vector<plat::MSG> drain() {
    std::vector<plat::MSG> out;
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      if (m.message == plat::WM_PAINT) {
        plat::ValidateRect(m.hwnd, nullptr);
        continue;
      }
      out.push_back(m);
    }
    return out;
  }

  plat::VirtualClock clock_{1000};
  std::string runtime_dir_;
};

// The SDL2 backend under SDL's dummy video driver at a whole scale factor; false when the backend
// is not built (the caller skips).
inline bool use_sdl_dummy_backend(const char* scale) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("ORV_SCALE", scale, 1);
  auto b = plat::make_sdl_backend();
  if (!b) return false;
  plat::set_backend(std::move(b));
  plat::reset_window_system();
  return true;
}

// Back to the headless backend after use_sdl_dummy_backend.
inline void leave_sdl_dummy_backend() {
  plat::reset_window_system();
  plat::set_backend(plat::make_headless_backend());
  unsetenv("ORV_SCALE");
}

}  // namespace wtest
