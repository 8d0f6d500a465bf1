// The software indoor frame in the game's 3D view (461 x 344 at 8, 8) on two generated levels:
// the demo level "d01" and the benchmark's larger level (twelve tiled rooms opening into each
// other, many lights and torches), from fixed camera poses. The stages are timed apart: the
// traversal (camera, lights, portal walk and billboard collection), the facet set-up alone, the
// whole facet drawing (set-up, projection, spans, pixels), the billboards (light levels and
// drawing) and the whole frame. Each reports "ratio" (stage time / the time of a memset of the
// 640 x 480 frame), "cyc_px" (processor cycles of the stage per pixel of the view), the visible
// facets and the billboards. The peer: the same poses of "d01" drawn through the hardware path on
// the machine's OpenGL device (Mesa's llvmpipe when headless), each frame read back into memory,
// timed against the same memset ("ratio"); skipped when the machine cannot render with OpenGL.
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
#include "datagen/effect_textures.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/hwl.h"
#include "datagen/indoor_textures.h"
#include "datagen/lod.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/d3d.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "ratio_counters.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorDrawD3D.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorCamera.h"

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
  datagen::Bytes levels[2];
  int loaded = -1;
  bool ready = false;
  plat::VirtualClock still_clock;

  Scene() {
    const auto folder = std::filesystem::temp_directory_path() / "orv-bench-indoor";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    std::vector<datagen::LodItem> items;
    for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) items.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_indoor_textures()) items.push_back({e.name, std::move(e.entry), 0, 0});
    for (int id : datagen::demo_sprite_palette_ids())
      items.push_back({datagen::palette_entry_name(id), datagen::make_palette_entry(id, datagen::make_palette(id)), 0, 0});
    datagen::write_file(folder / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", items}}));
    if (!bitmaps_archive.open_bitmaps("bitmaps.lod")) return;
    palette_manager.reset();

    // The torches: the demo sprites, sprite frame table and decoration kinds.
    std::vector<datagen::LodItem> sprites;
    for (const datagen::NamedSprite& n : datagen::make_demo_sprites())
      sprites.push_back({n.name, datagen::make_sprite_entry(n.name, n.sprite), 0, 0});
    datagen::write_file(folder / "sprites.lod", datagen::make_data_archive({{"sprites08", sprites}}));
    if (!sprite_archive.open("sprites.lod")) return;
    frame_table_sprite_loader = [](const char* name, int palette) { return sprite_archive.load_sprite(name, palette); };
    const datagen::Bytes table = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    if (!sprite_frame_table.load_binary(table.data(), table.size())) return;
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    if (!decoration_descriptions.load_bin(kinds.data(), kinds.size())) return;

    levels[0] = datagen::make_blv_body(datagen::make_demo_level());
    levels[1] = datagen::make_blv_body(datagen::make_bench_level());
    map_kind = MAP_KIND_INDOOR;
    plat::set_clock(&still_clock);  // scrolling textures stand still
    viewport.set_rect(kX1, kY1, kX2, kY2);
    ready = true;
  }

  bool use_level(int index) {
    if (loaded == index) return true;
    indoor_level.release();
    loaded = -1;
    const datagen::Bytes& body = levels[index];
    if (!indoor_level.parse_body(body.data(), body.size())) return false;
    indoor_level.loaded = 1;
    for (int i = 0; i < indoor_level.decoration_count(); ++i) {
      int16_t kind = 0;
      std::memcpy(&kind, indoor_level.decoration_record(i), sizeof kind);
      decoration_descriptions.load_sprites(kind);
    }
    loaded = index;
    return true;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

struct Pose {
  const char* name;
  int level;  // 0 "d01", 1 the larger level
  int32_t x, y, z, yaw, pitch;
};
// The demo level's hall towards the corridor, its lower room and a look up in the hall; the
// larger level down its middle row of rooms, across its grid from a corner, and down at a slant.
const Pose kPoses[] = {{"d01 hall", 0, 200, 512, 160, 0, 0},
                       {"d01 lower room", 0, 2900, 700, 128, 1100, 0},
                       {"d01 hall up", 0, 300, 300, 300, 256, 100},
                       {"large row", 1, 200, 1920, 180, 0, 0},
                       {"large corner", 1, 300, 300, 200, 256, -40},
                       {"large slant", 1, 2400, 1500, 400, 1800, -120}};

IndoorViewParams params(const Pose& p) {
  IndoorViewParams v;
  v.eye_x = p.x, v.eye_y = p.y, v.eye_z = p.z, v.yaw = p.yaw, v.pitch = p.pitch;
  v.frame_buffer = scene().frame.data();
  v.depth_buffer = scene().depth.data();
  v.x1 = kX1, v.y1 = kY1, v.x2 = kX2, v.y2 = kY2;
  v.horizon = 36045;  // 0.55
  return v;
}

void run(benchmark::State& state, const std::function<void(const IndoorViewParams&)>& stage) {
  Scene& s = scene();
  const Pose& pose = kPoses[state.range(0)];
  if (!s.ready || !s.use_level(pose.level)) {
    state.SkipWithError("the generated level could not be set up");
    return;
  }
  state.SetLabel(pose.name);
  const IndoorViewParams p = params(pose);
  prepare_indoor_scene(p);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  uint64_t op_cycles = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(s.frame.data(), 0x5A, s.frame.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    const uint64_t c0 = cycles();
    stage(p);
    benchmark::ClobberMemory();
    const uint64_t c1 = cycles();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
    op_cycles += c1 - c0;
  }
  report_ratio(state, floor_time, op_time);
  state.counters["cyc_px"] = double(op_cycles) / double(state.iterations()) / kViewPixels;
  state.counters["facets"] = indoor_view_list.facet_count;
  state.counters["billboards"] = billboards.count;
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
// The billboards the traversal collected (the torches of the visible rooms): their light levels and
// their drawing.
void BM_Billboards(benchmark::State& state) {
  run(state, [](const IndoorViewParams&) {
    billboard_light_levels();
    draw_indoor_billboards();
  });
}
void BM_WholeFrame(benchmark::State& state) {
  run(state, [](const IndoorViewParams& p) { render_indoor_scene(p); });
}

// The hardware path's set-up, made once when the peer first runs (the benchmarks before it keep
// the 8-bit archive): the hardware textures, a headless window, the real machine's device (slot 2),
// the archive reopened with device textures and "d01" loaded again.
struct DeviceScene {
  bool ready = false;
  std::string why;
  CCore3D core;
  CLightmapBuilder builder;

  DeviceScene() {
    if (!plat::d3d_rendering_available(&why)) return;
    std::vector<datagen::HwlEntry> bitmaps;
    for (const datagen::NamedTexture& t : datagen::make_demo_world_textures())
      bitmaps.push_back(datagen::hwl_texture(t.name, t.texture));
    bitmaps.push_back(datagen::hwl_texture("sky01", datagen::make_sky_texture()));
    bitmaps.push_back(datagen::hwl_texture("lava01", datagen::make_lava_texture()));
    for (const datagen::NamedTexture& t : datagen::make_effect_textures())
      bitmaps.push_back(datagen::hwl_texture(t.name, t.texture));
    std::filesystem::create_directories("data");
    datagen::write_file("data/d3dbitmap.hwl", datagen::make_hwl_archive(bitmaps));
    plat::set_backend(plat::make_headless_backend());
    plat::reset_window_system();
    plat::set_d3d_machine(nullptr);
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "BenchIndoor";
    plat::RegisterClass(&wc);
    plat::HWND window = plat::CreateWindow("BenchIndoor", "bench", plat::WS_CAPTION, 0, 0, 640, 480, nullptr,
                                           nullptr, nullptr, nullptr);
    plat::ShowWindow(window, plat::SW_SHOW);
    plat::registry_use_memory();
    registry_write_dword("Use D3D", 1);
    registry_write_dword("D3D Device", 2);
    screen.ReadSettings();
    screen.InitWindowed(window);
    if (!screen.D3Drend) {
      why = "the OpenGL device could not be opened";
      return;
    }
    viewport.hardware_path = true;
    bitmaps_archive.release_all();
    bitmaps_archive.set_hardware_enabled(true);
    if (!bitmaps_archive.open_bitmaps("bitmaps.lod")) return;
    scene().loaded = -1;
    if (!scene().use_level(0)) return;
    core3d = &core;
    lightmap_builder = &builder;
    ready = true;
  }
};

// One frame of the hardware path with its read-back: the camera step, the scene (facets with
// lightmaps and billboards) between Begin3D and End3D, and the back buffer locked and copied.
void BM_DevicePeer(benchmark::State& state) {
  static DeviceScene device;
  if (!device.ready) {
    state.SkipWithError(("no OpenGL rendering: " + device.why).c_str());
    return;
  }
  const Pose& pose = kPoses[state.range(0)];
  state.SetLabel(std::string(pose.name) + " (device)");
  Scene& s = scene();
  IndoorViewParams v = params(pose);
  v.frame_buffer = nullptr, v.depth_buffer = nullptr;
  const auto frame = [&] {
    outdoor_camera.x = pose.x, outdoor_camera.y = pose.y, outdoor_camera.z = pose.z;
    outdoor_camera.yaw = pose.yaw, outdoor_camera.pitch = pose.pitch;
    outdoor_camera.update_angles();
    device.core.update_view_matrix();
    indoor_camera.setup(v, true);
    device.core.projection_scale = static_cast<float>(indoor_camera.focal_length >> 16);
    device.core.update_frustum_planes();
    screen.Begin3D();
    prepare_indoor_scene(v);
    if (indoor_camera.sector != 0) draw_visible_facets(true);
    draw_indoor_billboards();
    screen.End3D();
    uint16_t* pixels = nullptr;
    int pitch = 0;
    if (screen.LockBackBuffer(&pixels, &pitch) && pixels) {
      for (int y = 0; y < 480; ++y) std::memcpy(&s.frame[size_t(y) * 640], pixels + size_t(y) * size_t(pitch), 640 * 2);
      screen.UnlockBackBuffer();
    }
  };
  frame();  // the first frame of a pose uploads textures and builds the device's state: untimed
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(s.frame.data(), 0x5A, s.frame.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    frame();
    benchmark::ClobberMemory();
    op_time += Clock::now() - t1;
    floor_time += t1 - t0;
  }
  report_ratio(state, floor_time, op_time);
  state.counters["facets"] = indoor_view_list.facet_count;
  // The share of the view the read-back frame covers (not black): a blank device shows here.
  double covered = 0;
  for (int y = kY1; y <= kY2; ++y)
    for (int x = kX1; x <= kX2; ++x) covered += s.frame[size_t(y) * 640 + size_t(x)] != 0;
  state.counters["covered"] = covered / kViewPixels;
}

constexpr int kLastPose = int(sizeof kPoses / sizeof kPoses[0]) - 1;
BENCHMARK(BM_Traversal)->DenseRange(0, kLastPose);
BENCHMARK(BM_FacetSetup)->DenseRange(0, kLastPose);
BENCHMARK(BM_FacetDrawing)->DenseRange(0, kLastPose);
BENCHMARK(BM_Billboards)->DenseRange(0, kLastPose);
BENCHMARK(BM_WholeFrame)->DenseRange(0, kLastPose);
// Last: it turns the archive to device textures. The poses of "d01" only.
BENCHMARK(BM_DevicePeer)->DenseRange(0, 2);

}  // namespace
