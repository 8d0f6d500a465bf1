// The runtime-compatible random generator: state = state * 214013 + 2531011 (mod 2^32), result
// (state >> 16) & 0x7FFF, seed 1 until crt_srand is called. One state for the whole process.
// Owned by the platform core; wherever the game rolls the runtime's random numbers it calls this
// (never std::rand).
#pragma once
#include <cstdint>

namespace plat {

constexpr int CRT_RAND_MAX = 0x7FFF;
void crt_srand(uint32_t seed);
int crt_rand();

}  // namespace plat
