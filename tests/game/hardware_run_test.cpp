// The whole program on the hardware path ("Use D3D" 1, "D3D Device" 2: Mesa's software device
// through EGL), headless: the title equals the software path's shot exactly, and New Game enters
// the generated level "d01" with the interface around the 3D view as the software path draws it.
// The 3D view shows what the device draws there: the level's facets with their lightmaps and the
// sorted list's billboards, covering the view. Started in the demo map "out01", New Game shows the
// outdoor map on the device: sky above the horizon, ground below, the interface as in software.
// With ORV_HARDWARE_SHOT_DIR set, the level and map shots are copied there. Skipped with the
// reason when the machine cannot render with OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/ini.h"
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
    return orv_run::new_game_steps("shot " + (root_ / (tag + "-title.ppm")).string() + "\n") +
           "wait 60\nshot " + (root_ / (tag + "-level.ppm")).string() + "\nquit\n";
  }
};

const uint8_t* pixel(const std::vector<uint8_t>& ppm, int x, int y) {
  return &ppm[kPpmHeaderSize + (size_t(y) * 640 + size_t(x)) * 3];
}

// Copies a shot into ORV_HARDWARE_SHOT_DIR when it is set.
void keep(const fs::path& shot) {
  if (const char* folder = std::getenv("ORV_HARDWARE_SHOT_DIR")) {
    std::error_code ec;
    fs::copy_file(shot, fs::path(folder) / shot.filename(), fs::copy_options::overwrite_existing, ec);
  }
}

// Pixels outside the 3D view (8, 8)-(468, 351) that differ between two shots.
int interface_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (x >= 8 && x <= 468 && y >= 8 && y <= 351) continue;
      const uint8_t* p = pixel(a, x, y);
      const uint8_t* q = pixel(b, x, y);
      differing += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
  return differing;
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
  keep(root_ / "sw-level.ppm");
  keep(root_ / "hw-level.ppm");
  // The facets cover the view (a few pixels of black texture aside).
  EXPECT_GT(view_lit, 461 * 344 * 9 / 10);
  // The view is the device's picture, not the title's any more.
  EXPECT_FALSE(std::equal(hw.begin() + kPpmHeaderSize, hw.end(), hw_title.begin() + kPpmHeaderSize));
  RecordProperty("lit_view_pixels", view_lit);
}

TEST_F(HardwareRunTest, TheOutdoorMapIsDrawnOnTheDevice) {
  std::string why;
  if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  std::ofstream(game_ / "teq.ini", std::ios::binary) << datagen::make_default_ini("out01.odm");
  ASSERT_EQ(wait_for(start(write_script("sw.script", script("sw-out01")), registry("sw.txt", 0, 1), "sw.log")), 0)
      << log("sw.log");
  ASSERT_EQ(wait_for(start(write_script("hw.script", script("hw-out01")), registry("hw.txt", 1, 2), "hw.log")), 0)
      << log("hw.log");
  const std::vector<uint8_t> sw = read_bytes(root_ / "sw-out01-level.ppm"), hw = read_bytes(root_ / "hw-out01-level.ppm");
  ASSERT_EQ(sw.size(), kPpmSize);
  ASSERT_EQ(hw.size(), kPpmSize);
  keep(root_ / "sw-out01-level.ppm");
  keep(root_ / "hw-out01-level.ppm");
  EXPECT_EQ(interface_differences(sw, hw), 0);
  // The party stands at "Party Start" in the town looking north in the early light: the view's
  // top rows show the sky and its bottom rows the ground, as dim and coloured as in software (the
  // projection centres differ, the hardware view's lies at the view's middle); nothing is black.
  auto band_mean = [](const std::vector<uint8_t>& ppm, int y0, int y1, int c) {
    double sum = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 8; x <= 468; ++x) sum += pixel(ppm, x, y)[c];
    return sum / ((y1 - y0 + 1) * 461);
  };
  int black = 0;
  for (int y = 8; y <= 351; ++y)
    for (int x = 8; x <= 468; ++x) black += (pixel(hw, x, y)[0] | pixel(hw, x, y)[1] | pixel(hw, x, y)[2]) == 0;
  EXPECT_EQ(black, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(band_mean(hw, 8, 29, c), band_mean(sw, 8, 29, c), 16.0) << "sky, channel " << c;
    EXPECT_NEAR(band_mean(hw, 330, 351, c), band_mean(sw, 330, 351, c), 16.0) << "ground, channel " << c;
  }
  EXPECT_GT(band_mean(hw, 8, 29, 2), band_mean(hw, 8, 29, 0));    // the sky's blue
  EXPECT_GT(band_mean(hw, 330, 351, 0), band_mean(hw, 330, 351, 2));  // the ground's brown
  RecordProperty("sky_blue", std::to_string(band_mean(hw, 8, 29, 2)));
}

}  // namespace
