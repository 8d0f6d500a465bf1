// The hash that golden frames in tests are checked against: FNV-1a's step over the two bytes of
// each 16-bit pixel, low byte first, from a fixed start value.
#pragma once
#include <cstdint>
#include <vector>

namespace engine_test {

inline uint64_t hash_pixels16(const std::vector<uint16_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint16_t v : pixels) {
    h = (h ^ (v & 0xFF)) * 1099511628211ull;
    h = (h ^ (v >> 8)) * 1099511628211ull;
  }
  return h;
}

}  // namespace engine_test
