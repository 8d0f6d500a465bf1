// One world update frame in the generated level "d01": the party running and turning through the
// hall (sweeps against the facets of its sector and neighbours, 30 actors' cylinders, the
// decorations), the door moving back and forth, the trigger decorations. Reports "ratio" (the
// frame's time / the time of a memset of the 640 x 480 frame). BM_UpdateWorldFrame keeps the
// actors standing; BM_UpdateWorldMovingActors has all 30 walking, in the active list, through the
// hall and into its walls and each other (their sweeps, floors and reactions each frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench_d01.h"
#include "bench_setup.h"
#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Doors.h"
#include "creatures/PartyMovement.h"
#include "creatures/TriggerDecorations.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "ratio_counters.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

[[maybe_unused]] const bool settings_in_temp = bench::settings_in_temp_folder();

bool load_level() {
  if (!bench::load_demo_hall()) return false;
  find_event_trigger_decorations();
  reset_party_movement();
  return true;
}

void BM_UpdateWorldFrame(benchmark::State& state) {
  if (!load_level()) {
    state.SkipWithError("the level did not load");
    return;
  }
  std::vector<uint16_t> frame(640 * 480);
  std::chrono::steady_clock::duration floor_time{}, op_time{};
  int n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::memset(frame.data(), n & 0xFF, frame.size() * sizeof frame[0]);
    benchmark::DoNotOptimize(frame.data());
    auto t1 = std::chrono::steady_clock::now();
    party_move_queue.push(PARTY_RUN_FORWARD);
    party_move_queue.push(PARTY_TURN_LEFT);
    BLVDoor& door = indoor_level.doors[0];
    if (door.state == DOOR_OPEN || door.state == DOOR_CLOSED) {
      door.state = door.state == DOOR_OPEN ? DOOR_CLOSING : DOOR_OPENING;
      door.time = 0;
    }
    update_world();
    auto t2 = std::chrono::steady_clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
    ++n;
  }
  report_ratio(state, floor_time, op_time);
}
BENCHMARK(BM_UpdateWorldFrame);

// All 30 actors walk each frame (kept walking: meeting another actor would stop one).
void BM_UpdateWorldMovingActors(benchmark::State& state) {
  if (!load_level()) {
    state.SkipWithError("the level did not load");
    return;
  }
  active_actor_count = 30;
  for (int i = 0; i < 30; ++i) {
    Actor& a = actors[i];
    a.move_speed = static_cast<int16_t>(200 + (i % 5) * 60);
    a.yaw = static_cast<uint16_t>((i * 347) & 2047);
    a.z = 1;
    a.sector = -1;
    active_actors[i] = i;
  }
  std::vector<uint16_t> frame(640 * 480);
  std::chrono::steady_clock::duration floor_time{}, op_time{};
  int n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::memset(frame.data(), n & 0xFF, frame.size() * sizeof frame[0]);
    benchmark::DoNotOptimize(frame.data());
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
      actors[i].ai_state = ACTOR_WANDERING;
      actors[i].animation = ANIM_WALK;
    }
    party_move_queue.push(PARTY_TURN_LEFT);
    update_world();
    auto t2 = std::chrono::steady_clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
    ++n;
  }
  report_ratio(state, floor_time, op_time);
}
BENCHMARK(BM_UpdateWorldMovingActors);

}  // namespace
