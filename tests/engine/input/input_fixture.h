// Input tests: fresh window and input systems on the headless backend, with a visible window of
// its own as the main window (the devices follow its foreground).
#pragma once
#include <gtest/gtest.h>

#include "engine/system/Shell.h"
#include "plat/backend.h"
#include "plat/input.h"
#include "plat/window.h"

namespace engine_test {

inline plat::LRESULT plain_window_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}

inline void open_input_test_window(const char* class_name) {
  plat::set_backend(plat::make_headless_backend());
  plat::reset_window_system();
  plat::reset_input_devices();
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = plain_window_proc;
  wc.lpszClassName = class_name;
  plat::RegisterClass(&wc);
  main_window = plat::CreateWindow(class_name, "t", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(main_window, nullptr);
}

}  // namespace engine_test
