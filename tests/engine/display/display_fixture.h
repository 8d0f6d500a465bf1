// Shared set-up of the display tests: the shell fixture (temporary folder, recorded boxes,
// throwing exit) plus a fresh headless window system on a virtual clock, a settings store in
// memory, the memory manager, clean display hooks and viewport, and a shown main window.
// Also a Direct3D renderer double over the platform's surfaces (test-only), with which the
// hardware path of the display can be driven.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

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

// A renderer double: four slots as configured, Init over the platform's DirectDraw (flipping chain
// full screen or for slot 1, primary with a clipper and an off-screen back buffer in a window).
class TestRenderer : public HardwareRenderer {
 public:
  struct Config {
    bool present[4] = {true, true, true, true};
    int init_result = 1;
    uint32_t missing_caps = 0;
    int min_w = 1, min_h = 1;
    plat::HRESULT min_result = plat::DD_OK;
  };
  explicit TestRenderer(const Config& c, std::vector<std::string>* log) : config_(c), log_(log) {}
  ~TestRenderer() override { release(); }

  bool slot_present(int slot) const override { return slot >= 0 && slot < 4 && config_.present[slot]; }
  int Init(int slot, bool windowed, plat::HWND window) override {
    note("Init " + std::to_string(slot) + (windowed ? " window" : " full"));
    if (!config_.init_result) return 0;
    windowed_ = windowed && slot != 1;
    window_ = window;
    if (plat::DirectDrawCreate(nullptr, &dd_, nullptr) != plat::DD_OK) return 0;
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (!windowed_) {
      dd_->SetCooperativeLevel(window, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_MULTITHREADED);
      dd_->SetDisplayMode(640, 480, 16, 0, 0);
      d.dwFlags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
      d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX |
                         plat::DDSCAPS_3DDEVICE;
      d.dwBackBufferCount = 1;
      if (dd_->CreateSurface(&d, &front_, nullptr) != plat::DD_OK) return 0;
      plat::DDSCAPS2 caps{plat::DDSCAPS_BACKBUFFER, 0, 0, 0};
      front_->GetAttachedSurface(&caps, &back_);
    } else {
      dd_->SetCooperativeLevel(window, plat::DDSCL_NORMAL | plat::DDSCL_MULTITHREADED);
      d.dwFlags = plat::DDSD_CAPS;
      d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE;
      if (dd_->CreateSurface(&d, &front_, nullptr) != plat::DD_OK) return 0;
      plat::DirectDrawClipper* clipper = nullptr;
      dd_->CreateClipper(0, &clipper, nullptr);
      clipper->SetHWnd(0, window);
      front_->SetClipper(clipper);
      clipper->Release();
      plat::DDSURFACEDESC2 b{};
      b.dwSize = sizeof b;
      b.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
      b.dwWidth = 640;
      b.dwHeight = 480;
      b.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_3DDEVICE;
      dd_->CreateSurface(&b, &back_, nullptr);
    }
    return back_ ? 1 : 0;
  }
  uint32_t CheckCaps() override { return config_.missing_caps; }
  plat::HRESULT GetMinTextureSize(int* w, int* h) override {
    *w = config_.min_w;
    *h = config_.min_h;
    return config_.min_result;
  }
  void SetInitialStates() override { note("states"); }
  plat::HRESULT Clear(bool target, uint32_t colour, bool depth, float) override {
    note(std::string("Clear") + (target ? " target" : "") + (depth ? " depth" : ""));
    if (!target || !back_) return plat::DD_OK;
    plat::DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = argb_to_565(colour);
    return back_->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
  }
  void Present() override {
    note("Present");
    if (!windowed_) {
      front_->Flip(nullptr, plat::DDFLIP_WAIT);
      return;
    }
    plat::RECT client{};
    plat::GetClientRect(window_, &client);
    plat::POINT o{0, 0};
    plat::ClientToScreen(window_, &o);
    client.left += o.x, client.right += o.x, client.top += o.y, client.bottom += o.y;
    front_->Blt(&client, back_, nullptr, plat::DDBLT_WAIT, nullptr);
  }
  void BeginScene() override { note("BeginScene"); }
  void EndScene() override { note("EndScene"); }
  void SetFog(bool enabled, uint32_t rgb) override {
    note(enabled ? "Fog " + std::to_string(rgb) : std::string("NoFog"));
  }
  void DrawBlendQuad(const plat::RECT& r, uint32_t rgb, int alpha) override {
    note("Quad " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + " " + std::to_string(rgb) + " " + std::to_string(alpha));
  }
  void Shutdown() override {
    note("Shutdown");
    release();
  }
  plat::DirectDraw* ddraw() override { return dd_; }
  plat::DirectDrawSurface* front() override { return front_; }
  plat::DirectDrawSurface* back() override { return back_; }

 private:
  void note(const std::string& s) {
    if (log_) log_->push_back(s);
  }
  void release() {
    if (back_) back_->Release();
    if (front_) front_->Release();
    if (dd_) {
      dd_->SetCooperativeLevel(window_, plat::DDSCL_NORMAL);
      dd_->Release();
    }
    back_ = front_ = nullptr;
    dd_ = nullptr;
  }
  Config config_;
  std::vector<std::string>* log_;
  bool windowed_ = false;
  plat::HWND window_ = nullptr;
  plat::DirectDraw* dd_ = nullptr;
  plat::DirectDrawSurface* front_ = nullptr;
  plat::DirectDrawSurface* back_ = nullptr;
};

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
    display_hooks = {};
    viewport = CViewport{};
  }
  void TearDown() override {
    display.reset();
    display_hooks = {};
    texture_hardware.running = nullptr;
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

  // Installs the renderer double for the next mode sets.
  void install_renderer(const TestRenderer::Config& config) {
    display_hooks.make_renderer = [this, config]() -> std::unique_ptr<HardwareRenderer> {
      return std::make_unique<TestRenderer>(config, &renderer_log);
    };
  }

  // The last presented frame.
  static plat::Frame last_frame() {
    plat::Frame f;
    EXPECT_TRUE(plat::last_presented_frame(&f));
    return f;
  }

  std::unique_ptr<HiScreen16> display;
  std::vector<std::string> renderer_log;
  plat::VirtualClock clock_{1000};
};

}  // namespace display_test
