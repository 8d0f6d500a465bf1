// One frame of object flight in the generated level "d01" with the pool full: 1000 objects in
// flight through the hall (bolts without gravity in every direction, falling and bouncing items),
// each swept against the facets, decorations, the party and 30 standing actors. The pool is put
// back before every frame (untimed). Reports "ratio" (the frame's time / the time of a memset of
// the 640 x 480 frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_d01.h"
#include "bench_setup.h"
#include "creatures/Actor.h"
#include "creatures/ObjectFlight.h"
#include "creatures/PartyMovement.h"
#include "creatures/WorldObject.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/random.h"
#include "ratio_counters.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder();

constexpr int W = 640, H = 480;

bool load_level() {
  if (!bench::load_demo_hall()) return false;
  free_world_object_slots();  // the benchmark library calls this more than once
  // Half bolts (flying through the air), half items thrown up.
  plat::crt_srand(3);
  for (int i = 0; i < kMaxWorldObjects; ++i) {
    const bool bolt = i % 2 == 0;
    WorldObject t;
    t.reset();
    t.kind = static_cast<int16_t>(bolt ? 1010 : 1);
    t.description_index = static_cast<int16_t>(object_description_row(t.kind));
    t.x = 64 + plat::crt_rand() % 896;
    t.y = 64 + plat::crt_rand() % 896;
    t.z = 40 + plat::crt_rand() % 300;
    t.sector = 1;
    t.launcher_id = 4;
    if (create_world_object(t, plat::crt_rand() % 2048, bolt ? 0 : 256, bolt ? 1200 : 400, 0) < 0) return false;
  }
  return true;
}

void BM_UpdateWorldObjects(benchmark::State& state) {
  if (!load_level()) {
    state.SkipWithError("the level did not load");
    return;
  }
  std::vector<WorldObject> start(world_objects, world_objects + kMaxWorldObjects);
  const int32_t start_count = world_object_count;
  std::vector<uint16_t> floor(size_t(W) * H);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    std::copy(start.begin(), start.end(), world_objects);
    world_object_count = start_count;
    const auto t0 = Clock::now();
    std::memset(floor.data(), 0x5A, floor.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    update_world_objects();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
}
BENCHMARK(BM_UpdateWorldObjects);

}  // namespace
