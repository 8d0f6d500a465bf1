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
    return differing_pixels(a, b, 8, 8, 468, 352);
  }
};

}  // namespace orv_run
