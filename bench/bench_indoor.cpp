// The software indoor frame at 640 x 480 on the generated level from fixed camera poses, against
// its floor, a memset of the frame. The stages are timed apart: the traversal (camera, lights and
// portal walk), the facet set-up alone, the whole facet drawing (set-up, projection, spans), and
// the billboards (light levels and drawing). Each reports "ratio" (stage time / memset time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "datagen/blv.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Viewport.h"
#include "ratio_counters.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

[[maybe_unused]] const bool settings_in_temp = [] {
  const auto path = std::filesystem::temp_directory_path() / "orv-bench-registry.txt";
  setenv("ORV_REGISTRY", path.c_str(), 0);
  return true;
}();

struct Scene {
  std::vector<uint16_t> frame = std::vector<uint16_t>(640 * 480);
  std::vector<uint32_t> depth = std::vector<uint32_t>(640 * 480, 0xFFFF0000u);
  bool ready = false;

  Scene() {
    const auto folder = std::filesystem::temp_directory_path() / "orv-bench-indoor";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    std::vector<datagen::LodItem> items;
    for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) items.push_back({e.name, std::move(e.entry), 0, 0});
    datagen::write_file(folder / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", items}}));
    if (!bitmaps_archive.open_bitmaps("bitmaps.lod")) return;
    palette_manager.reset();
    const datagen::Bytes body = datagen::make_blv_body(datagen::make_demo_level());
    if (!indoor_level.parse_body(body.data(), body.size())) return;
    indoor_level.loaded = 1;
    map_kind = MAP_KIND_INDOOR;
    facet_draw_hooks.tick_count = [] { return 0u; };
    ready = true;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

IndoorViewParams pose(int index) {
  struct Pose {
    int32_t x, y, z, yaw, pitch;
  };
  static const Pose poses[] = {{200, 512, 160, 0, 0}, {2900, 700, 128, 1100, 0}, {300, 300, 300, 256, 100}};
  const Pose& p = poses[index];
  IndoorViewParams v;
  v.eye_x = p.x, v.eye_y = p.y, v.eye_z = p.z, v.yaw = p.yaw, v.pitch = p.pitch;
  v.frame_buffer = scene().frame.data();
  v.depth_buffer = scene().depth.data();
  return v;
}

void run(benchmark::State& state, const std::function<void(const IndoorViewParams&)>& stage) {
  Scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("the generated level could not be set up");
    return;
  }
  const IndoorViewParams params = pose(static_cast<int>(state.range(0)));
  prepare_indoor_scene(params);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(s.frame.data(), 0x5A, s.frame.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    stage(params);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
  state.counters["facets"] = indoor_view_list.facet_count;
}

void BM_Traversal(benchmark::State& state) {
  run(state, [](const IndoorViewParams& p) { prepare_indoor_scene(p); });
}
void BM_FacetSetup(benchmark::State& state) {
  run(state, [](const IndoorViewParams&) {
    for (int i = 0; i < indoor_view_list.facet_count; ++i)
      setup_facet_texturing(indoor_view_list.facets[i].facet, facet_texture(indoor_view_list.facets[i].facet));
  });
}
void BM_FacetDrawing(benchmark::State& state) {
  run(state, [](const IndoorViewParams&) { draw_visible_facets(false); });
}
void BM_Billboards(benchmark::State& state) {
  run(state, [](const IndoorViewParams&) {
    billboard_light_levels();
    draw_indoor_billboards();
  });
}
void BM_WholeFrame(benchmark::State& state) {
  run(state, [](const IndoorViewParams& p) { render_indoor_scene(p); });
}

BENCHMARK(BM_Traversal)->DenseRange(0, 2);
BENCHMARK(BM_FacetSetup)->DenseRange(0, 2);
BENCHMARK(BM_FacetDrawing)->DenseRange(0, 2);
BENCHMARK(BM_Billboards)->DenseRange(0, 2);
BENCHMARK(BM_WholeFrame)->DenseRange(0, 2);

}  // namespace
