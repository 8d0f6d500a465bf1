// The game's display object `screen` on the hardware path for tests of the components that make
// hardware textures (texture and sprite archives, the display's LoadTexture): a headless window,
// a described machine (plat/d3d.h, devices that record and clear memory) or the real one, and the
// two hardware texture archives written into the current folder from datagen entries. The
// constructor opens the display in a window on device slot 0 (described) or 2 (real); the
// destructor releases everything and returns `screen` to no path.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/hwl.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "plat/backend.h"
#include "plat/d3d.h"
#include "plat/messages.h"
#include "plat/registry.h"
#include "plat/window.h"

namespace hardware_test {

class HardwareDisplay {
 public:
  enum class Machine { described, real };

  HardwareDisplay(const std::vector<datagen::HwlEntry>& bitmaps, const std::vector<datagen::HwlEntry>& sprites,
                  Machine kind = Machine::described)
      : machine_(plat::d3d_typical_machine()) {
    plat::set_backend(plat::make_headless_backend());
    plat::reset_window_system();
    if (kind == Machine::described) plat::set_d3d_machine(&machine_);
    else plat::set_d3d_machine(nullptr);
    std::filesystem::create_directories("data");
    if (!bitmaps.empty()) datagen::write_file("data/d3dbitmap.hwl", datagen::make_hwl_archive(bitmaps));
    if (!sprites.empty()) datagen::write_file("data/d3dsprite.hwl", datagen::make_hwl_archive(sprites));
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "HardwareDisplay";
    plat::RegisterClass(&wc);
    window_ = plat::CreateWindow("HardwareDisplay", "display", plat::WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    plat::ShowWindow(window_, plat::SW_SHOW);
    had_zbuffer_ = screen.zbuffer != nullptr;
    plat::registry_use_memory();
    registry_write_dword("Use D3D", 1);
    registry_write_dword("D3D Device", kind == Machine::described ? 0 : 2);
    screen.ReadSettings();
    screen.InitWindowed(window_);
  }

  ~HardwareDisplay() {
    screen.ReleaseDevices();
    screen.bitmap_textures.close();
    screen.sprite_textures.close();
    screen.use_d3d = 0;
    screen.device_setting = 1;
    if (!had_zbuffer_ && screen.zbuffer) {
      memory_manager.free(screen.zbuffer);
      screen.zbuffer = nullptr;
    }
    plat::set_d3d_machine(nullptr);
    plat::d3d_clear_calls();
    plat::reset_window_system();
  }

  plat::HWND window() const { return window_; }

 private:
  plat::D3DMachine machine_;
  plat::HWND window_ = nullptr;
  bool had_zbuffer_ = false;
};

// A flat-coloured entry of w x h pixels (texture, frame and content the same).
inline datagen::HwlEntry flat_entry(const std::string& name, int w, int h, uint16_t pixel) {
  datagen::HwlEntry e;
  e.name = name;
  e.frame_width = e.content_width = e.texture_width = uint32_t(w);
  e.frame_height = e.content_height = e.texture_height = uint32_t(h);
  e.pixels.assign(size_t(w) * size_t(h), pixel);
  return e;
}

}  // namespace hardware_test
