// The software outdoor frame in the game's 3D view (461 x 344 at 8, 8) on two generated maps: the
// demo map "out01" and the hilly benchmark map "outb1" (steep hills everywhere, hundreds of
// trees), from fixed camera poses (three of them facing the buildings of the demo town). The stages
// are timed apart: the buildings (view test, facets into polygons, clipping and the rasteriser's
// edges), the terrain (wedge, strips, cells, clipping and the rasteriser's edges), the terrain with
// the sweep into spans, the span drawing (mappers, sky), and whole frames with and without a
// redraw. Each reports "ratio" (stage time / the time of a memset
// of the 640 x 480 frame), "cyc_px" (processor cycles of the stage per pixel of the view), the
// polygons and the spans. Goal: at most 25 cycles per view pixel for a redraw frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "datagen/texture.h"
#include "datagen/tiles.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/LevelLoad.h"
#include "party/Party.h"
#include "ratio_counters.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorBuildings.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/Terrain.h"
#include "world/TileTable.h"

namespace {

[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder();

using bench::cycles;
using bench::kViewPixels;
using bench::kX1;
using bench::kX2;
using bench::kY1;
using bench::kY2;

struct Scene {
  std::vector<uint16_t> frame = std::vector<uint16_t>(640 * 480);
  std::vector<uint32_t> depth = std::vector<uint32_t>(640 * 480, 0xFFFF0000u);
  LODFile& games = games_archive;
  LODFile& save = save_archive;
  int loaded = -1;
  bool ready = false;

  Scene() {
    const auto folder = std::filesystem::temp_directory_path() / "orv-bench-outdoor";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    std::vector<datagen::LodItem> bitmaps;
    for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) bitmaps.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_tile_textures()) bitmaps.push_back({e.name, e.entry, 0, 0});
    for (datagen::NamedEntry& e : datagen::make_outdoor_textures()) bitmaps.push_back({e.name, e.entry, 0, 0});
    datagen::write_file(folder / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", bitmaps}}));
    if (!bitmaps_archive.open_bitmaps("bitmaps.lod")) return;
    const datagen::OdmMap demo = datagen::make_demo_map(), bench = datagen::make_bench_map();
    std::vector<datagen::LodItem> icons = {
        {"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0},
        {"out01", datagen::make_texture_entry("out01", datagen::make_map_overview(demo)), 0, 0},
        {"outb1", datagen::make_texture_entry("outb1", datagen::make_map_overview(bench)), 0, 0}};
    datagen::write_file(folder / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    if (!icons_archive.open_icons("icons.lod")) return;
    std::vector<datagen::LodItem> items = {
        {"out01.odm", datagen::make_packed_entry(datagen::make_odm_body(demo)), 0, 0},
        {"out01.ddm", datagen::make_packed_entry(datagen::make_ddm_body(demo)), 0, 0},
        {"outb1.odm", datagen::make_packed_entry(datagen::make_odm_body(bench)), 0, 0},
        {"outb1.ddm", datagen::make_packed_entry(datagen::make_ddm_body(bench)), 0, 0}};
    datagen::write_file(folder / "games.lod", datagen::make_working_archive(items, "chapter", true));
    games.close_and_free();
    games.allocate_buffers(300, 0);
    if (!games.open("games.lod", true)) return;
    datagen::write_file(folder / "new.lod", datagen::make_working_archive({}, "chapter", false));
    save.close_and_free();
    save.allocate_buffers(300, 0);
    if (!save.open("new.lod", true)) return;
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    if (!decoration_descriptions.load_bin(kinds.data(), kinds.size())) return;
    const datagen::Bytes tiles = datagen::tile_table_image(datagen::demo_tile_rows());
    tile_table.read_bin(tiles.data(), tiles.size());
    party.game_time = 13 * 60 * 256;
    ini_settings.no_decorations = 1;
    viewport.set_rect(kX1, kY1, kX2, kY2);
    viewport.set_horizon(36045);  // 0.55
    view_settings = {kX1, kY1, kX2, kY2};
    ready = true;
  }

  bool use_map(int index) {
    if (loaded == index) return true;
    map_kind = MAP_KIND_OUTDOOR;
    enter_outdoor_level(index == 0 ? "out01.odm" : "outb1.odm", 0);
    build_terrain_detail_rings(10, 15, 25);
    outdoor_renderer.setup_view();
    loaded = index;
    return true;
  }

  OutdoorFrameTarget target() { return {frame.data(), 640, depth.data()}; }
};

Scene& scene() {
  static Scene s;
  return s;
}

struct Pose {
  const char* name;
  int map;  // 0 "out01", 1 "outb1"
  int32_t x, y, yaw, pitch;
};
const Pose kPoses[] = {{"out01 town north", 0, 12552, 1816, 512, 0},
                       {"out01 town from the north-east", 0, 15600, 6000, 1267, -60},
                       {"out01 inside the hall", 0, 13824, 4600, 1536, -20},
                       {"out01 lake", 0, 3000, -8000, 700, -30},
                       {"outb1 valley", 1, 0, 0, 300, 0},
                       {"outb1 ridge down", 1, -9000, 6000, 1500, -60}};

void place(const Pose& p) {
  outdoor_camera.x = p.x;
  outdoor_camera.y = p.y;
  outdoor_camera.z = terrain_height_at(p.x, p.y, nullptr, 1) + 200;
  outdoor_camera.yaw = p.yaw;
  outdoor_camera.pitch = p.pitch;
}

void run(benchmark::State& state, const std::function<void()>& stage) {
  Scene& s = scene();
  const Pose& pose = kPoses[state.range(0)];
  if (!s.ready || !s.use_map(pose.map)) {
    state.SkipWithError("the generated map could not be set up");
    return;
  }
  state.SetLabel(pose.name);
  place(pose);
  render_outdoor_frame(true, s.target());
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  uint64_t op_cycles = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(s.frame.data(), 0x5A, s.frame.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    const uint64_t c0 = cycles();
    stage();
    benchmark::ClobberMemory();
    const uint64_t c1 = cycles();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
    op_cycles += c1 - c0;
  }
  report_ratio(state, floor_time, op_time);
  state.counters["cyc_px"] = double(op_cycles) / double(state.iterations()) / kViewPixels;
  state.counters["polygons"] = outdoor_polygon_count;
  state.counters["spans"] = span_buffers.span_count;
}

void BM_Buildings(benchmark::State& state) {
  run(state, [] {
    reset_polygon_span_lists();
    begin_outdoor_polygon_list();
    reset_new_edge_rows();
    RenderBuildings();
  });
  state.counters["building_polygons"] = outdoor_renderer.building_polygons;
}
void BM_Terrain(benchmark::State& state) {
  run(state, [] {
    reset_polygon_span_lists();
    begin_outdoor_polygon_list();
    reset_new_edge_rows();
    draw_terrain();
  });
}
// The terrain and the sweep (the sweep consumes the edge rows, so the terrain is built again each
// time; the sweep alone is this less BM_Terrain).
void BM_TerrainAndSweep(benchmark::State& state) {
  run(state, [] {
    reset_polygon_span_lists();
    begin_outdoor_polygon_list();
    reset_new_edge_rows();
    draw_terrain();
    scan_edges_to_spans();
  });
}
void BM_SpanDrawing(benchmark::State& state) {
  run(state, [] { draw_outdoor_spans(scene().target()); });
}
void BM_RedrawFrame(benchmark::State& state) {
  run(state, [] { render_outdoor_frame(true, scene().target()); });
}
void BM_FrameWithoutRedraw(benchmark::State& state) {
  run(state, [] { render_outdoor_frame(false, scene().target()); });
}

constexpr int kLastPose = int(sizeof kPoses / sizeof kPoses[0]) - 1;
BENCHMARK(BM_Buildings)->DenseRange(0, kLastPose);
BENCHMARK(BM_Terrain)->DenseRange(0, kLastPose);
BENCHMARK(BM_TerrainAndSweep)->DenseRange(0, kLastPose);
BENCHMARK(BM_SpanDrawing)->DenseRange(0, kLastPose);
BENCHMARK(BM_RedrawFrame)->DenseRange(0, kLastPose);
BENCHMARK(BM_FrameWithoutRedraw)->DenseRange(0, kLastPose);

}  // namespace
