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

#include "game/view_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

using MenuRunTest = orv_run::ViewRunTest;

TEST_F(MenuRunTest, EscapeOpensTheGameMenuAndEscapeClosesIt) {
  const std::string script = orv_run::new_game_steps() + "wait 60\n" + shot("view.ppm") +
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
  EXPECT_GT(differing_in_view(view, menu), kViewArea * 8 / 10);  // the menu covers the view
  EXPECT_LT(differing_in_view(view, back), kViewArea / 5);        // and the view is back
  // The menu's "RESUME" plate (241, 263)-(454, 302) is lit metal, not the dungeon's stone.
  const size_t at = 15 + (size_t(265) * 640 + 243) * 3;
  EXPECT_NE(menu[at], view[at]);
}

}  // namespace
