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
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  indoor_level_hooks.load_texture = [](const char*) { return 0; };
  const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
  if (!decoration_descriptions.load_bin(kinds.data(), kinds.size())) return false;
  const datagen::BlvLevel level = datagen::make_demo_level();
  const datagen::Bytes body = datagen::make_blv_body(level);
  if (!indoor_level.parse_body(body.data(), body.size())) return false;
  indoor_level.loaded = 1;
  const datagen::Bytes state = datagen::make_dlv_body(level);
  if (!indoor_level.apply_state(state.data() + 40, state.size() - 40, nullptr)) return false;
  map_kind = MAP_KIND_INDOOR;
  find_event_trigger_decorations();
  actor_count = 30;
  for (int i = 0; i < 30; ++i) {
    actors[i] = Actor{};
    actors[i].x = static_cast<int16_t>(100 + (i % 6) * 160);
    actors[i].y = static_cast<int16_t>(100 + (i / 6) * 200);
    actors[i].radius = 30;
    actors[i].height = 120;
  }
  party.set_defaults();
  party.height = 192;
  party.x = 700, party.y = 200, party.z = 0;
  reset_party_movement();
  game_timer.frame_delta = 4;
  game_timer.frame_delta_fixed = 4 * 512;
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
