// The hardware path's present against its floor, a memset of the frame: after the device drew the
// 3D view (on the real machine's OpenGL device, Mesa's llvmpipe through EGL, slot 2), Present reads
// the picture back into the 16-bit back buffer, lays the 2D layer over it and flips. Also the
// present of a frame without 3D drawing (no read-back). Each benchmark times the operation and the
// memset in turn and reports the counter "ratio" (operation time / memset time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench_setup.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "plat/backend.h"
#include "plat/d3d.h"
#include "plat/messages.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "ratio_counters.h"

namespace {

[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder(true);

constexpr int W = 640, H = 480;

// The game's display on the hardware path, full screen, on device slot 2.
bool open_display() {
  static bool opened = false, tried = false;
  if (tried) return opened;
  tried = true;
  if (!plat::d3d_rendering_available()) return false;
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  plat::registry_use_memory();
  registry_write_dword("Use D3D", 1);
  registry_write_dword("D3D Device", 2);
  screen.ReadSettings();
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = plat::DefWindowProc;
  wc.lpszClassName = "BenchPresent";
  plat::RegisterClass(&wc);
  plat::HWND w =
      plat::CreateWindow("BenchPresent", "bench", plat::WS_VISIBLE, 0, 0, W, H, nullptr, nullptr, nullptr, nullptr);
  opened = screen.InitFullscreen(w) && screen.D3Drend != nullptr;
  viewport.set_rect(8, 8, 468, 351);
  return opened;
}

// One frame's drawing before the present: the 3D view (a quad over it) or nothing, then the 2D
// layer with the key colour over the view.
void draw_frame(bool with_3d) {
  if (with_3d) {
    screen.Begin3D();
    plat::Direct3DDevice* d = screen.D3Drend->device;
    plat::D3DTLVERTEX v[4] = {{8, 8, 0.5f, 1, 0xFF806040, 0, 0, 0}, {469, 8, 0.5f, 1, 0xFF406080, 0, 0, 0},
                              {469, 352, 0.5f, 1, 0xFF204060, 0, 0, 0}, {8, 352, 0.5f, 1, 0xFF608040, 0, 0, 0}};
    d->SetTexture(0, nullptr);
    d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v, 4, 0);
    screen.End3D();
  }
  screen.Begin2D();
  screen.FillRect(0, 0, W, H, 0x4208);
  screen.FillRect(8, 8, 461, 344, screen.key_colour());
  screen.End2D();
}

void present(benchmark::State& state, bool with_3d) {
  if (!open_display()) {
    state.SkipWithError("no OpenGL rendering (EGL, Mesa's llvmpipe)");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<uint16_t> target(size_t(W) * H);
  Clock::duration floor_time{}, op_time{};
  uint16_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    draw_frame(with_3d);
    state.ResumeTiming();
    const auto a = Clock::now();
    screen.Present();
    const auto b = Clock::now();
    std::memset(target.data(), ++value, target.size() * 2);
    benchmark::DoNotOptimize(target.data());
    const auto c = Clock::now();
    op_time += b - a;
    floor_time += c - b;
  }
  report_ratio(state, floor_time, op_time);
}

void BM_HardwarePresentAfter3D(benchmark::State& state) { present(state, true); }
void BM_HardwarePresent2DOnly(benchmark::State& state) { present(state, false); }

BENCHMARK(BM_HardwarePresentAfter3D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HardwarePresent2DOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
