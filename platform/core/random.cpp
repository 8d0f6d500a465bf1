/*
 * Produces 15-bit pseudo-random numbers from one shared state.
 */
#include "plat/random.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<uint32_t> crt_state{1};
}

void crt_srand(uint32_t seed) { crt_state.store(seed, std::memory_order_relaxed); }

int crt_rand() {
  // From state 1 the new state is 2745024, which gives 41.
  uint32_t state = crt_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  crt_state.store(state, std::memory_order_relaxed);
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace plat
