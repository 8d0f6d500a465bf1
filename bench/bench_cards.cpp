// One frame of the tavern card table against its floor, a memset of the frame: the three drawing
// passes (static pieces, the hand, the table, towers, walls and digits, then the card in flight,
// the outlines and ten bursts of particles) on the software display, then the present and the
// restore of the background. The pictures are the generated "layout.pcx" and "sprites.pcx".
// Reports the counter "ratio" (frame time / memset time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench_setup.h"
#include "cards/CardGame.h"
#include "cards/am_dq.h"
#include "datagen/card_art.h"
#include "datagen/entry.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "plat/backend.h"
#include "plat/random.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "ratio_counters.h"

namespace {

[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder(true);

constexpr int W = 640, H = 480;

bool open_table() {
  static bool opened = false, tried = false;
  if (tried) return opened;
  tried = true;
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  plat::registry_use_memory();
  registry_write_dword("Use D3D", 0);
  screen.ReadSettings();
  // The archive is opened by a plain name in the current folder, as the game opens its own.
  const auto folder = std::filesystem::temp_directory_path() / "orv-bench-cards";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  const std::filesystem::path lod_path = "icons.lod";
  std::vector<datagen::LodItem> items;
  items.push_back({"layout.pcx", datagen::make_plain_entry("layout.pcx", datagen::make_pcx(datagen::make_card_layout())), 0, 0});
  items.push_back({"sprites.pcx", datagen::make_plain_entry("sprites.pcx", datagen::make_pcx(datagen::make_card_sprites())), 0, 0});
  const datagen::Bytes lod = datagen::make_data_archive({{"icons", items}});
  FILE* f = std::fopen(lod_path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "bench_cards: cannot write %s\n", lod_path.c_str());
    return false;
  }
  std::fwrite(lod.data(), 1, lod.size(), f);
  std::fclose(f);
  if (!icons_archive.open_icons(lod_path.c_str())) {
    std::fprintf(stderr, "bench_cards: cannot open %s\n", lod_path.c_str());
    return false;
  }
  icons_archive.set_pixel_format(5, 6, 5);
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = plat::DefWindowProc;
  wc.lpszClassName = "BenchCards";
  plat::RegisterClass(&wc);
  plat::HWND w = plat::CreateWindow("BenchCards", "bench", plat::WS_VISIBLE, 0, 0, W, H, nullptr, nullptr, nullptr, nullptr);
  screen.use_d3d = 0;
  if (!screen.InitWindowed(w)) {
    std::fprintf(stderr, "bench_cards: no software display\n");
    return false;
  }
  plat::crt_srand(1);
  card_game_active = 1;
  card_game_start(108);
  card_turn.newest_slot = -1;
  card_turn.fly_in = 0;
  opened = true;
  return opened;
}

// Ten bursts in full flow, a card in flight and two on the table.
void set_scene() {
  for (int i = 0; i < kCardEmitters; ++i) card_burst(i % 2 ? 15 : -15, 60 + 50 * i, 100 + 20 * i);
  for (int i = 0; i < 4; ++i) card_bursts_update();
  card_turn.flight.card = 42;
  card_turn.flight.x = 200, card_turn.flight.y = 150;
  card_turn.table[0].card = 61;
  card_turn.table[1].card = 30, card_turn.table[1].discarded = 1;
  card_turn.hovered = 1;
}

void BM_CardTableFrame(benchmark::State& state) {
  if (!open_table()) {
    state.SkipWithError("no headless display");
    return;
  }
  std::vector<uint16_t> floor(size_t(W) * H);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  int frames = 0;
  for (auto _ : state) {
    // The bursts run out after some frames: start them again, untimed.
    if (frames++ % 8 == 0) {
      card_bursts_free();
      card_bursts_create();
      set_scene();
    }
    const auto t0 = Clock::now();
    std::memset(floor.data(), 0x5A, floor.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    card_game_draw_frame();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
}
BENCHMARK(BM_CardTableFrame);

}  // namespace
