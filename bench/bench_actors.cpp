// One frame of the actors against its floor, a memset of a 640 x 480 16-bit frame: update_actors
// with 500 actors outdoors around the party (the active list, every actor's target search over the
// others, the choices of the 30 active ones and the others finishing their actions). The goblins
// hate the party and one class in five of each other. Reports the counter "ratio" (update time /
// memset time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "engine/system/Timer.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "ratio_counters.h"
#include "world/OutdoorCamera.h"

namespace {

constexpr int W = 640, H = 480;

void place_actors() {
  plat::crt_srand(5);
  std::memset(monster_hostility, 0, sizeof monster_hostility);
  for (int c = 1; c < 20; ++c) {
    monster_hostility[c][0] = 4;
    monster_hostility[c][(c * 5) % 19 + 1] = 2;
  }
  for (int id = 1; id < 60; ++id) {
    MonsterInfo& m = monster_stats.infos[id];
    m.id = static_cast<uint16_t>(id);
    m.hit_points = 30;
    m.recovery = 80;
    m.speed = 200;
    m.hostility = 4;
    m.attack1_missile = id % 3 == 0 ? 1 : 0;
  }
  actor_count = kMaxActors;
  for (int i = 0; i < kMaxActors; ++i) {
    Actor& a = actors[i];
    a = Actor();
    a.monster = monster_stats.infos[1 + i % 59];
    a.hit_points = 30;
    a.x = a.start_x = static_cast<int16_t>(plat::crt_rand() % 12000 - 6000);
    a.y = a.start_y = static_cast<int16_t>(plat::crt_rand() % 12000 - 6000);
  }
  party.x = party.y = party.z = 0;
  party.turn_based = 0;
  party.armageddon_ticks = 0;
  map_kind = MAP_KIND_OUTDOOR;
  action_timer.frame_delta = 8;
}

void BM_UpdateActors(benchmark::State& state) {
  place_actors();
  std::vector<uint16_t> floor(size_t(W) * H);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(floor.data(), 0x5A, floor.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    update_actors();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
  state.counters["active"] = active_actor_count;
}
BENCHMARK(BM_UpdateActors);

}  // namespace
