// The whole program and conversations in the generated level "d01": New Game, the walk to the
// friendly townsperson in the hall's north-east, Space before him opens the conversation window
// (his portrait, his name and the offer in its box), Escape closes it; then the hall's north wall,
// whose event calls a named NPC to talk: the first time he greets with his first greeting, the
// second time with his second.
//
// ORV_CONVERSATION_SHOTS=DIR keeps the shots (PPM), to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;
const char* const kShots[] = {"before.ppm", "talk.ppm", "closed.ppm", "first.ppm", "second.ppm"};

class ConversationRunTest : public orv_run::OrvRunTest {
 protected:
  // New Game; a quarter turn is four steps of the turn keys, one a frame. Two steps left, run
  // north-east past the pit, two steps right, run east a little towards the townsperson in the
  // hall's north-east (close enough for Space, far enough to be seen); Space; the window's shot; Escape. Four steps left to face the
  // north wall; Space twice, with Escape between.
  std::string script() {
    const auto shot = [&](const char* name) { return "shot " + (root_ / name).string() + "\n"; };
    const auto hold = [](const char* key, int frames) {
      return std::string("keydown ") + key + "\nwait " + std::to_string(frames) + "\nkeyup " + key + "\nwait 2\n";
    };
    const auto run = [](int frames) {
      return "keydown SHIFT\nkeydown UP\nwait " + std::to_string(frames) + "\nkeyup UP\nkeyup SHIFT\nwait 4\n";
    };
    return orv_run::new_game_steps() + "wait 60\n" + hold("LEFT", 2) + run(77) + hold("RIGHT", 2) +
           run(15) + shot("before.ppm") + "key SPACE\nwait 6\n" + shot("talk.ppm") + "key ESCAPE\nwait 6\n" +
           shot("closed.ppm") + hold("LEFT", 4) + "key SPACE\nwait 6\n" + shot("first.ppm") +
           "key ESCAPE\nwait 6\nkey SPACE\nwait 6\n" + shot("second.ppm") + "key ESCAPE\nwait 6\nquit\n";
  }

  static std::vector<uint8_t> shot(const fs::path& path) { return read_bytes(path); }

  // Pixels of the rectangle that differ between two shots.
  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1,
                          int y1) {
    return orv_run::differing_pixels(a, b, x0, y0, x1, y1);
  }
};

TEST_F(ConversationRunTest, SpaceTalksToTheTownspersonAndTheInscriptionCallsANamedNpcTwice) {
  ASSERT_EQ(run(write_script("a.script", script())), 0) << log();
  for (const char* name : kShots) ASSERT_EQ(read_bytes(root_ / name).size(), kPpmSize) << name << "\n" << log();
  if (const char* dir = std::getenv("ORV_CONVERSATION_SHOTS"))
    for (const char* name : kShots)
      fs::copy_file(root_ / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
  const std::vector<uint8_t> before = shot(root_ / "before.ppm"), talk = shot(root_ / "talk.ppm"),
                             closed = shot(root_ / "closed.ppm"), first = shot(root_ / "first.ppm"),
                             second = shot(root_ / "second.ppm");
  // The window covers the right panel (its background, the portrait in its frame, the title and
  // the two offers of a street person who may join) and puts its box over the view; Escape takes
  // the box away again (the right panel keeps what was drawn last until the game screen's frame
  // draws over it).
  EXPECT_GT(differing(before, talk, 477, 0, 640, 440), 160u * 200u) << log();
  EXPECT_GT(differing(before, talk, 8, 300, 468, 352), 460u * 20u) << log();
  EXPECT_GT(differing(talk, closed, 8, 300, 468, 352), 460u * 20u) << log();
  // The named NPC: his own portrait and name; his two conversations differ in the greeting alone.
  EXPECT_GT(differing(closed, first, 477, 0, 640, 130), 3000u);
  EXPECT_GT(differing(first, second, 8, 250, 468, 352), 300u);
  EXPECT_LT(differing(first, second, 477, 0, 640, 440), 50u);
}

}  // namespace
