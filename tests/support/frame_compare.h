// The measure by which a hardware picture is compared with the software picture of the same view
// (DESIGN.md, "Hardware path"): the 3D view rectangle is cut into 8 x 8 blocks (the last row and
// column of blocks may be smaller); for every block the mean of each channel (8-bit red, green,
// blue) is taken in both pictures; a block agrees when no channel's means differ by more than 16
// (of 255). The pictures match when at least 97% of the blocks agree and no block differs by more
// than 64 in any channel. Header-only; any test program may include it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace frame_compare {

constexpr int kBlock = 8;
constexpr double kAgreeing = 16.0;
constexpr double kWorst = 64.0;
constexpr double kShare = 0.97;

struct BlockComparison {
  int blocks = 0;
  int agreeing = 0;
  double worst = 0.0;  // the largest difference of a channel's block means
  double share() const { return blocks ? double(agreeing) / blocks : 0.0; }
  bool matches() const { return blocks > 0 && agreeing * 100 >= blocks * 97 && worst <= kWorst; }
  std::string describe() const {
    return std::to_string(agreeing) + " of " + std::to_string(blocks) + " blocks agree, worst difference " +
           std::to_string(worst);
  }
};

// A 640 x 480 picture of 5-6-5 pixels (rows `pitch` pixels apart) as 8-bit RGB rows.
inline std::vector<uint8_t> rgb_from_565(const uint16_t* pixels, int pitch) {
  std::vector<uint8_t> out(640 * 480 * 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint16_t p = pixels[size_t(y) * size_t(pitch) + size_t(x)];
      uint8_t* o = &out[(size_t(y) * 640 + size_t(x)) * 3];
      o[0] = uint8_t((p >> 11) << 3), o[1] = uint8_t(((p >> 5) & 63) << 2), o[2] = uint8_t((p & 31) << 3);
    }
  return out;
}

// Two pictures as 8-bit RGB rows of `width` pixels; the view rectangle (x1, y1)-(x2, y2) inclusive.
inline BlockComparison compare_view_blocks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                                           int x1, int y1, int x2, int y2) {
  BlockComparison out;
  for (int by = y1; by <= y2; by += kBlock)
    for (int bx = x1; bx <= x2; bx += kBlock) {
      double sum_a[3] = {}, sum_b[3] = {};
      int n = 0;
      for (int y = by; y < by + kBlock && y <= y2; ++y)
        for (int x = bx; x < bx + kBlock && x <= x2; ++x, ++n)
          for (int c = 0; c < 3; ++c) {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c);
            sum_a[c] += a[i];
            sum_b[c] += b[i];
          }
      double diff = 0.0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::fabs(sum_a[c] - sum_b[c]) / n);
      ++out.blocks;
      if (diff <= kAgreeing) ++out.agreeing;
      out.worst = std::max(out.worst, diff);
    }
  return out;
}

}  // namespace frame_compare
