// The whole program on the hardware path ("Use D3D" 1, "D3D Device" 2: Mesa's software device
// through EGL), headless: the title equals the software path's shot exactly, and New Game enters
// the generated level "d01" with the interface around the 3D view as the software path draws it.
// The 3D view shows what the device draws there: the level's facets with their lightmaps and the
// sorted list's billboards, covering the view. With ORV_HARDWARE_SHOT_DIR set, both level shots
// are copied there. Skipped with the reason when the machine cannot render with OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/orv_run.h"
#include "plat/d3d.h"

namespace {

using orv_run::read_bytes;
namespace fs = std::filesystem;

constexpr size_t kPpmHeaderSize = sizeof("P6\n640 480\n255\n") - 1;
constexpr size_t kPpmSize = kPpmHeaderSize + 640 * 480 * 3;

class HardwareRunTest : public orv_run::OrvRunTest {
 protected:
  // A settings store with the display's two values.
  fs::path registry(const std::string& name, int use_d3d, int device) {
    const fs::path path = root_ / name;
    std::ofstream(path) << "SOFTWARE\\Quillmark\\Corvanth VII\\1.0\tUse D3D\tdword\t" << use_d3d << "\n"
                        << "SOFTWARE\\Quillmark\\Corvanth VII\\1.0\tD3D Device\tdword\t" << device << "\n";
    return path;
  }
  std::string script(const std::string& tag) {
    return "wait 10\nshot " + (root_ / (tag + "-title.ppm")).string() + "\nmove 560 180\nwait 3\nclick 560 180\n" +
           "wait 60\nshot " + (root_ / (tag + "-level.ppm")).string() + "\nquit\n";
  }
};

const uint8_t* pixel(const std::vector<uint8_t>& ppm, int x, int y) {
  return &ppm[kPpmHeaderSize + (size_t(y) * 640 + size_t(x)) * 3];
}

TEST_F(HardwareRunTest, TitleEqualsTheSoftwareShotAndTheLevelIsEntered) {
  std::string why;
  if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  ASSERT_EQ(wait_for(start(write_script("sw.script", script("sw")), registry("sw.txt", 0, 1), "sw.log")), 0)
      << log("sw.log");
  ASSERT_EQ(wait_for(start(write_script("hw.script", script("hw")), registry("hw.txt", 1, 2), "hw.log")), 0)
      << log("hw.log");
  const std::vector<uint8_t> sw_title = read_bytes(root_ / "sw-title.ppm"), hw_title = read_bytes(root_ / "hw-title.ppm");
  ASSERT_EQ(sw_title.size(), kPpmSize);
  EXPECT_TRUE(hw_title == sw_title) << "the title differs between the paths";

  const std::vector<uint8_t> sw = read_bytes(root_ / "sw-level.ppm"), hw = read_bytes(root_ / "hw-level.ppm");
  ASSERT_EQ(sw.size(), kPpmSize);
  ASSERT_EQ(hw.size(), kPpmSize);
  // Outside the 3D view (8, 8)-(468, 351) the interface is the same picture on both paths.
  int differing = 0, view_lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool view = x >= 8 && x <= 468 && y >= 8 && y <= 351;
      const uint8_t* a = pixel(sw, x, y);
      const uint8_t* b = pixel(hw, x, y);
      if (!view) differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
      else view_lit += (b[0] | b[1] | b[2]) != 0;
    }
  EXPECT_EQ(differing, 0);
  if (const char* keep = std::getenv("ORV_HARDWARE_SHOT_DIR")) {
    std::error_code ec;
    fs::copy_file(root_ / "sw-level.ppm", fs::path(keep) / "sw-level.ppm", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(root_ / "hw-level.ppm", fs::path(keep) / "hw-level.ppm", fs::copy_options::overwrite_existing, ec);
  }
  // The facets cover the view (a few pixels of black texture aside).
  EXPECT_GT(view_lit, 461 * 344 * 9 / 10);
  // The view is the device's picture, not the title's any more.
  EXPECT_FALSE(std::equal(hw.begin() + kPpmHeaderSize, hw.end(), hw_title.begin() + kPpmHeaderSize));
  RecordProperty("lit_view_pixels", view_lit);
}

}  // namespace
