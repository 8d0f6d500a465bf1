// The 2D family over a whole 640 x 480 frame against its floor, a memset of the frame: fills,
// picture copies, palette textures (opaque and with index 0 transparent), glyph-like bitmaps and
// the view blend. Each benchmark times the operation and the memset in turn over the same frame
// and reports the counter "ratio" (operation time / memset time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bench_setup.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PcxWriter.h"
#include "engine/display/Screen16.h"
#include "engine/display/screen16blt.h"
#include "engine/system/Viewport.h"
#include "ratio_counters.h"

namespace {

// The display reads its settings when it is built; keep them out of the user's settings store.
// (This file's static initialisers run before the library's.)
[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder();

constexpr int W = 640, H = 480;

struct Frame {
  std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(W) * H, 0x1234);
  std::unique_ptr<HiScreen16> display = std::make_unique<HiScreen16>();
  std::vector<uint8_t> indices = std::vector<uint8_t>(size_t(W) * H);
  std::vector<uint16_t> palette = std::vector<uint16_t>(256);
  LODTexture texture;
  PCXImage picture;

  Frame() {
    HiScreen16& s = *display;
    s.pixels = pixels.data();
    s.pixels_pitch = W;
    s.nest_2d = 1;
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7 + i / W) % 251);  // some zeros
    for (int i = 0; i < 256; ++i) palette[i] = uint16_t(i * 0x0101);
    std::snprintf(texture.name, sizeof texture.name, "bench");
    texture.width = W, texture.height = H;
    texture.width_mask = W - 1, texture.height_mask = H - 1;
    texture.flags = TEXTURE_NOT_OWNED;
    texture.pixels = indices.data();
    texture.palette16 = palette.data();
    // A picture made through the PCX encoder and decoder, as the game's pictures are.
    std::vector<uint16_t> src(size_t(W) * H);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t(i * 13);
    std::vector<uint8_t> file(pcx_encoded_bound(W, H));
    size_t size = 0;
    if (!EncodePcxToMemory(src.data(), W, H, file.data(), file.size(), &size, PixelLayout16::rgb565()) ||
        picture.load_memory(file.data(), size, PCXImage::kModeHeap) != PCXImage::kDone)
      std::abort();
    viewport.set_rect(0, 0, W - 1, H - 1);
  }
  ~Frame() {
    texture.pixels = nullptr;
    texture.palette16 = nullptr;
    display->pixels = nullptr;
    display->nest_2d = 0;
  }
};

Frame& frame() {
  static Frame f;
  return f;
}

void compare(benchmark::State& state, const std::function<void(HiScreen16&)>& op) {
  using Clock = std::chrono::steady_clock;
  Frame& f = frame();
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(f.pixels.data(), 0x5A, f.pixels.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    op(*f.display);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
}

void BM_FillRect(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.FillRect(0, 0, W, H, 0x7BEF); });
}
BENCHMARK(BM_FillRect);

void BM_FillScreen(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.FillScreen(0x7BEF7BEF); });
}
BENCHMARK(BM_FillScreen);

void BM_DrawImage(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.DrawImage(0, 0, &frame().picture); });
}
BENCHMARK(BM_DrawImage);

void BM_DrawImagePartKeyed(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.DrawImagePartKeyed(0, 0, 0, 0, &frame().picture); });
}
BENCHMARK(BM_DrawImagePartKeyed);

void BM_DrawTexture(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.DrawTexture(0, 0, &frame().texture); });
}
BENCHMARK(BM_DrawTexture);

void BM_DrawTextureTransparent(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.DrawTextureTransparent(0, 0, &frame().texture); });
}
BENCHMARK(BM_DrawTextureTransparent);

void BM_DrawTextureCycle(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.DrawTextureCycle(0, 0, &frame().texture, &frame().texture, 300, 0, 255); });
}
BENCHMARK(BM_DrawTextureCycle);

void BM_DrawBitmap8Opaque(benchmark::State& state) {
  compare(state, [](HiScreen16& s) {
    s.DrawBitmap8(0, 0, frame().indices.data(), W, H, frame().palette.data(), true);
  });
}
BENCHMARK(BM_DrawBitmap8Opaque);

void BM_BlendViewColour(benchmark::State& state) {
  compare(state, [](HiScreen16& s) { s.BlendViewColour(0xFF8000, 0.25f); });
}
BENCHMARK(BM_BlendViewColour);

void BM_CopyRect16(benchmark::State& state) {
  static std::vector<uint16_t> other(size_t(W) * H, 0x4321);
  compare(state, [](HiScreen16& s) { copy_rect16(s.pixels, W, H, {0, 0}, other.data(), W, H, {0, 0, W, H}); });
}
BENCHMARK(BM_CopyRect16);

}  // namespace
