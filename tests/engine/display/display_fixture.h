// Shared set-up of the display tests: the shell fixture (temporary folder, recorded boxes,
// throwing exit) plus a fresh headless window system on a virtual clock, a settings store in
// memory, the memory manager, clean display hooks and viewport, and a shown main window.
// The hardware path runs on described machines of the platform's 3D layer (plat/d3d.h), whose
// devices record their calls.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/d3d.h"
#include "plat/registry.h"
#include "plat/script.h"
#include "plat/surface.h"
#include "plat/window.h"

namespace display_test {

inline plat::LRESULT plain_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  if (m == plat::WM_DESTROY) {
    plat::PostQuitMessage(0);
    return 0;
  }
  return plat::DefWindowProc(h, m, w, l);
}

// A described machine (plat/d3d.h) whose devices fill the given slots: the primary driver's
// "Direct3D HAL" (slot 0), "RGB Emulation" (2) and "Reference Rasterizer" (3), and a second
// card's hardware device (1); each with the smallest texture side given.
inline plat::D3DMachine machine_with(std::array<bool, 4> present, plat::DWORD min_w = 1, plat::DWORD min_h = 1) {
  plat::D3DMachine m = plat::d3d_typical_machine();
  std::vector<plat::D3DMachineDevice>& primary = m.drivers[0].devices;  // HAL, RGB, Ref
  std::vector<plat::D3DMachineDevice> kept;
  if (present[0]) kept.push_back(primary[0]);
  if (present[2]) kept.push_back(primary[1]);
  if (present[3]) kept.push_back(primary[2]);
  primary = kept;
  if (!present[1]) m.drivers[1].devices.clear();
  for (plat::D3DMachineDriver& d : m.drivers)
    for (plat::D3DMachineDevice& device : d.devices) device.min_texture_width = min_w, device.min_texture_height = min_h;
  return m;
}

// The names of the recorded device calls.
inline std::vector<std::string> call_names() {
  std::vector<std::string> out;
  for (const plat::D3DCall& c : plat::d3d_calls()) out.push_back(c.name);
  return out;
}

class DisplayTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The single-instance locks go to their own folder, so that the current one holds only what
    // the display writes.
    std::filesystem::create_directories(dir_ / ".run");
    setenv("XDG_RUNTIME_DIR", (dir_ / ".run").c_str(), 1);
    plat::set_backend(plat::make_headless_backend());
    plat::reset_window_system();
    plat::start_scripted_run(nullptr, false);
    plat::set_clock(&clock_);
    plat::registry_use_memory();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    reset_screen_pixel_format();
    viewport = CViewport{};
    plat::d3d_clear_calls();
  }
  void TearDown() override {
    display.reset();
    plat::set_d3d_machine(nullptr);
    plat::clear_dx_failures();
    plat::d3d_clear_calls();
    plat::set_desktop_bit_count(16);
    plat::reset_window_system();
    plat::start_scripted_run(nullptr, false);
    plat::set_clock(nullptr);
    plat::set_desktop_format_555(false);
    reset_screen_pixel_format();
    viewport = CViewport{};
    ShellTest::TearDown();
  }

  // A shown 640 x 480 (client) window.
  plat::HWND make_window() {
    plat::WNDCLASS wc{};
    wc.style = plat::CS_DBLCLKS;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "DisplayTest";
    plat::RegisterClass(&wc);
    plat::RECT r{0, 0, 640, 480};
    plat::AdjustWindowRect(&r, plat::WS_CAPTION | plat::WS_SYSMENU, false);
    plat::HWND h = plat::CreateWindow("DisplayTest", "Display", plat::WS_CAPTION | plat::WS_SYSMENU, 50, 40,
                                      r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    plat::ShowWindow(h, plat::SW_SHOW);
    return h;
  }

  // A display on the software or hardware path (settings as given), not yet in a mode.
  HiScreen16& make_display(int use_d3d, int device = 1) {
    plat::registry_use_memory();
    registry_write_dword("Use D3D", use_d3d);
    registry_write_dword("D3D Device", device);
    display = std::make_unique<HiScreen16>();
    return *display;
  }

  // Installs a described machine for the next mode sets.
  void install_machine(const plat::D3DMachine& machine) {
    machine_ = machine;
    plat::set_d3d_machine(&machine_);
  }

  // The last presented frame.
  static plat::Frame last_frame() {
    plat::Frame f;
    EXPECT_TRUE(plat::last_presented_frame(&f));
    return f;
  }

  std::unique_ptr<HiScreen16> display;
  plat::D3DMachine machine_;
  plat::VirtualClock clock_{1000};
};

}  // namespace display_test
