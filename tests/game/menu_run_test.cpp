// The whole program opens the game menu with Escape from the game view of "d01" and closes it
// again with Escape: the menu's background covers the 3D view while it is open, and the view comes
// back afterwards.
//
// ORV_MENU_SHOTS=DIR copies the three frames there (PPM).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;

class MenuRunTest : public orv_run::OrvRunTest {
 protected:
  // Pixels of the 3D view (8, 8)-(467, 351) that differ between two frames.
  size_t differing_in_view(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (int y = 8; y <= 351; ++y)
      for (int x = 8; x <= 467; ++x) {
        const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
      }
    return n;
  }
};

TEST_F(MenuRunTest, EscapeOpensTheGameMenuAndEscapeClosesIt) {
  const auto shot = [&](const char* name) { return "shot " + (root_ / name).string() + "\n"; };
  const std::string script = "wait 10\nmove 560 180\nwait 3\nclick 560 180\nwait 60\n" + shot("view.ppm") +
                             "key ESCAPE\nwait 10\n" + shot("menu.ppm") + "key ESCAPE\nwait 10\n" + shot("back.ppm") +
                             "quit\n";
  ASSERT_EQ(run(write_script("menu.script", script)), 0) << log();
  const std::vector<uint8_t> view = read_bytes(root_ / "view.ppm");
  const std::vector<uint8_t> menu = read_bytes(root_ / "menu.ppm");
  const std::vector<uint8_t> back = read_bytes(root_ / "back.ppm");
  ASSERT_EQ(view.size(), kPpmSize);
  ASSERT_EQ(menu.size(), kPpmSize);
  ASSERT_EQ(back.size(), kPpmSize);
  if (const char* dir = std::getenv("ORV_MENU_SHOTS"))
    for (const char* name : {"view.ppm", "menu.ppm", "back.ppm"})
      fs::copy_file(root_ / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
  const size_t area = 460 * 344;
  EXPECT_GT(differing_in_view(view, menu), area * 8 / 10);  // the menu covers the view
  EXPECT_LT(differing_in_view(view, back), area / 5);        // and the view is back
  // The menu's "RESUME" plate (241, 263)-(454, 302) is lit metal, not the dungeon's stone.
  const size_t at = 15 + (size_t(265) * 640 + 243) * 3;
  EXPECT_NE(menu[at], view[at]);
}

}  // namespace
