// Whole-program runs that compare shots of the game view: the program run of orv_run.h, the size
// of a 640 x 480 PPM shot, the script line that takes one, and the count of pixels of the 3D view
// (8, 8)-(467, 351) that differ between two shots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace orv_run {

class ViewRunTest : public OrvRunTest {
 protected:
  static constexpr size_t kPpmSize = 15 + 640 * 480 * 3;
  static constexpr size_t kViewArea = 460 * 344;

  // The script line that writes the frame as `name` in the test's folder.
  std::string shot(const char* name) const { return "shot " + (root_ / name).string() + "\n"; }

  static size_t differing_in_view(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (int y = 8; y <= 351; ++y)
      for (int x = 8; x <= 467; ++x) {
        const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
      }
    return n;
  }
};

}  // namespace orv_run
