// The whole program from New Game in "d01": the framed game view; Escape opens the game menu and
// its options button the controls screen, where the music's left arrow lowers the music one step;
// the key bindings move the cast action from C to J and Escape takes them: J now opens the
// spellbook (the cast button's hot key moved with the binding); then the menu's controls again and
// the video options. The music level is in the settings store afterwards, and the same script gives the
// same frames twice.
//
// ORV_OPTIONS_SHOTS=DIR keeps the first run's shots, to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view_run.h"

namespace {

using orv_run::read_bytes;

const char* const kShots[] = {"view.ppm", "controls.ppm", "keys.ppm", "rebound.ppm", "video.ppm", "book.ppm"};

class OptionsRunTest : public orv_run::ViewRunTest {
 protected:
  static std::string click(int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 1\nclick " + std::to_string(x) + " " +
           std::to_string(y) + "\n";
  }
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    std::string s = orv_run::new_game_steps() + "wait 60\n";
    s += "move 300 200\nwait 2\n" + shot("view.ppm");
    // The game menu, then its options button.
    s += "key ESCAPE\nuntil 30 ui-state 1\nwait 2\n" + click(348, 175) + "until 30 ui-state 2\nwait 2\n";
    // The music one step down (its left arrow).
    s += click(251, 224) + "wait 3\n" + shot("controls.ppm");
    // Key bindings: the cast row (right column, fourth row) waits for its key; J.
    s += click(126, 160) + "until 30 ui-state 26\nwait 2\n" + shot("keys.ppm");
    s += click(385, 214) + "wait 2\nkey J\nwait 3\n" + shot("rebound.ppm");
    // Escape takes the bindings; J is the cast button's key now.
    s += "key ESCAPE\nuntil 30 ui-state 0\nwait 3\n";
    s += "key J\nuntil 30 ui-state 8\nwait 3\n" + shot("book.ppm");
    s += "key ESCAPE\nuntil 30 ui-state 0\nwait 3\n";
    // The menu again, the controls, the video options; Escape to the game.
    s += "key ESCAPE\nuntil 30 ui-state 1\nwait 2\n" + click(348, 175) + "until 30 ui-state 2\nwait 2\n" +
         click(126, 214) + "until 30 ui-state 28\nwait 3\n" + shot("video.ppm");
    s += "key ESCAPE\nuntil 30 ui-state 0\nwait 2\nquit\n";
    return s;
  }
};

TEST_F(OptionsRunTest, ControlsKeyBindingsAndVideoOptionsFromTheGameMenu) {
  for (const char* tag : {"a_", "b_"}) {
    std::filesystem::remove(root_ / "registry.txt");
    ASSERT_EQ(run(write_script(std::string(tag) + "options.script", script(tag))), 0) << log();
    EXPECT_EQ(log().find("gave up waiting"), std::string::npos) << log();
  }
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_OPTIONS_SHOTS"));
  const std::vector<uint8_t> view = read_bytes(root_ / "a_view.ppm");
  const std::vector<uint8_t> controls = read_bytes(root_ / "a_controls.ppm");
  const std::vector<uint8_t> keys = read_bytes(root_ / "a_keys.ppm");
  const std::vector<uint8_t> rebound = read_bytes(root_ / "a_rebound.ppm");
  const std::vector<uint8_t> video = read_bytes(root_ / "a_video.ppm");
  // Each screen covers the view; the rebinding changed the key-binding screen's cast row.
  EXPECT_GT(differing_in_view(view, controls), kViewArea * 8 / 10);
  EXPECT_GT(differing_in_view(controls, keys), kViewArea / 2);
  EXPECT_GT(differing_in_view(keys, video), kViewArea / 4);
  EXPECT_GT(orv_run::differing_pixels(keys, rebound, 350, 205, 420, 224), 0u);
  EXPECT_EQ(orv_run::differing_pixels(keys, rebound, 8, 8, 340, 300), 0u);
  // The frame: the pixels round the view are the frame's, not black.
  size_t black = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (x >= 8 && x < 468 && y >= 8 && y < 352) continue;
      const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
      if (view[i] == 0 && view[i + 1] == 0 && view[i + 2] == 0) ++black;
    }
  EXPECT_LT(black, 640u * 480u / 50) << "the frame round the view";
  // The music step was written on leaving.
  const std::vector<uint8_t> store = read_bytes(root_ / "registry.txt");
  const std::string text(store.begin(), store.end());
  EXPECT_NE(text.find("musicflag"), std::string::npos) << text;
}

}  // namespace
