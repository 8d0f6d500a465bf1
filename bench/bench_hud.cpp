// The game frame's 2D layer against its floor, a memset of the frame: the interface frame's four
// pictures with the counters, the eight bars of a party at various fills, the right border's
// corner, all on datagen's interface art. Reports the counter "ratio" (layer time / memset time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_setup.h"
#include "datagen/files.h"
#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "interface/HudFrame.h"
#include "interface/UiResources.h"
#include "party/Party.h"
#include "ratio_counters.h"

namespace {

// Namespace-scope initialiser, so the call runs before any benchmark does; the constant itself is
// never read, hence maybe_unused.
[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder();

constexpr int W = 640, H = 480;

// Set-up shared by every iteration. The constructor writes the icon archive, opens it, loads the
// art, fills in the party and last points the global screen at `pixels`, so this object must
// outlive all drawing.
struct Layer {
  std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(W) * H, 0x1234);

  Layer() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orv-bench-hud";
    std::filesystem::create_directories(dir);
    std::vector<datagen::LodItem> icons;
    icons.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_interface_art()) icons.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_font_entries()) icons.push_back({e.name, std::move(e.entry), 0, 0});
    datagen::write_file(dir / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    std::filesystem::current_path(dir);  // the archives open from the current folder
    if (!icons_archive.open_icons("icons.lod")) std::abort();
    // The 5-6-5 layout is set in all three places before the textures, the skin and the font below
    // are loaded.
    reset_screen_pixel_format();
    PCXImage::set_pixel_layout(PixelLayout16::rgb565());
    icons_archive.set_pixel_format(5, 6, 5);
    for (const char* name : {"ib-statB", "ib-statG", "ib-statY", "ib-statR", "ib-td1-A", "ib-td2-A", "ib-td5-A"})
      icons_archive.load_texture(name, LODTextureArchive::kPalette16);
    load_interface_skin(1, false);
    font_smallnum = Font::load(icons_archive, "smallnum.fnt", {"FONTPAL"});
    party = Party{};
    party.create_default_party(false);
    // Staggers the bars. With a maximum of 50, hit points become 12, 25, 37 and 50, and spell
    // points 51, 38, 26 and 13. Multiplying before dividing keeps the rounding loss below one
    // point.
    for (int i = 0; i < 4; ++i) {
      Player& p = party.players[i];
      p.hit_points = p.get_max_health() * (i + 1) / 4;
      p.spell_points = p.get_max_magic() * (4 - i) / 4 + 1;
    }
    party.food = 14;
    party.gold = 2500;
    // The screen borrows the vector's storage, so `pixels` must not be resized from here on. The
    // pitch counts 16-bit pixels, not bytes.
    screen.pixels = pixels.data();
    screen.pixels_pitch = W;
    screen.nest_2d = 1;
    screen.ResetClipRect();
  }
};

// Built on the first call and kept until the program exits.
Layer& layer() {
  static Layer l;
  return l;
}

void BM_HudLayer(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // Fetched before the loop so that the set-up is not timed.
  Layer& l = layer();
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Besides giving the floor time, this wipes the previous layer, so each iteration draws over
    // the same background.
    std::memset(l.pixels.data(), 0x5A, l.pixels.size() * 2);
    // Makes the compiler treat the stores as visible, so they are not optimised away.
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    draw_hud_frame();
    draw_party_bars();
    draw_hud_corner();
    draw_food_and_gold();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
}
BENCHMARK(BM_HudLayer);

}  // namespace
