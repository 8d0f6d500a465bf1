// The whole program on the add-on card's 3D device (settings "Use D3D" 1, "D3D Device" 1, full
// screen; the headless backend offers that device, drawn by Mesa), where the asynchronous mouse
// draws its own cursor: stepped once per frame in a scripted run. The arrow shows at the pointer
// on the title, queued clicks press New Game and reach the game view (a click on the first
// portrait opens the character screen), and an error report (a system sound stored empty, found
// at start-up) suspends the mouse and resumes it. The same script twice gives the same frames.
// With ORV_MOUSE_SHOT_DIR set, the shots are copied there. Skipped with the reason when the machine
// cannot render with OpenGL.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/sounds.h"
#include "game/orv_run.h"
#include "plat/d3d.h"

namespace {

using orv_run::read_bytes;
namespace fs = std::filesystem;

constexpr size_t kHeader = 15;

struct Rgb {
  int r, g, b;
};

Rgb at(const std::vector<uint8_t>& ppm, int x, int y) {
  const size_t i = kHeader + (size_t(y) * 640 + size_t(x)) * 3;
  return {ppm[i], ppm[i + 1], ppm[i + 2]};
}

bool same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class MouseRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // The navigation sound stored empty: loading it at start-up is reported in a box.
    std::vector<datagen::SoundArchiveItem> items;
    for (datagen::DemoSound& d : datagen::make_demo_sounds())
      items.push_back({d.entry.name, d.entry.id == 66 ? datagen::Bytes{} : std::move(d.image), true});
    datagen::write_file(game_ / "Sounds" / "Audio.snd", datagen::make_sound_archive(std::move(items)));
    std::ofstream(root_ / "registry.txt") << "SOFTWARE\\Quillmark\\Corvanth VII\\1.0\tUse D3D\tdword\t1\n"
                                          << "SOFTWARE\\Quillmark\\Corvanth VII\\1.0\tD3D Device\tdword\t1\n";
  }

  std::string script(const std::string& tag) {
    auto shot = [&](const char* name) { return "shot " + (root_ / (tag + "_" + name)).string() + "\n"; };
    // The device's pointer starts at the corner and moves by the pointer's motion, which counts
    // from where the system cursor was held: the first move to the corner brings both together.
    return "move 0 0\nwait 10\nmove 200 150\nwait 3\n" + shot("title.ppm") +
           "move 560 180\nwait 3\nclick 560 180\nuntil 600 creating-party\nkey RETURN\nuntil 600 in-game\nuntil 600 party-sector 1\nwait 30\nmove 300 200\nwait 3\n" +
           shot("game.ppm") + "move 52 420\nwait 2\nclick 52 420\nuntil 60 ui-state 7\nwait 3\nmove 320 240\nwait 3\n" +
           shot("character.ppm") + "quit\n";
  }
};

}  // namespace

TEST_F(MouseRunTest, TheCursorShowsAndQueuedClicksPlayOnTheSecondCard) {
  std::string why;
  if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  for (const char* tag : {"a", "b"})
    ASSERT_EQ(run(write_script(std::string(tag) + ".script", script(tag)), std::string(tag) + ".log"), 0)
        << log(std::string(tag) + ".log");
  const std::string text = log("a.log");
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;

  // The report suspended the mouse and resumed it; every suspension but shutdown's came back.
  EXPECT_NE(text.find("[Fatal Exception] Can't load sound file!"), std::string::npos) << text;
  unsigned suspended = 0, resumed = 0;
  const size_t line = text.find("asynchronous mouse: suspended");
  ASSERT_NE(line, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + line, "asynchronous mouse: suspended %u times, resumed %u times", &suspended,
                        &resumed),
            2);
  EXPECT_GE(suspended, 3u);  // the report, the level's loading screen, shutdown
  EXPECT_EQ(resumed + 1, suspended);

  const std::array<const char*, 3> names = {"title.ppm", "game.ppm", "character.ppm"};
  ASSERT_TRUE(same_shots_twice(names, "ORV_MOUSE_SHOT_DIR"));

  // The arrow on the title: its tip at the pointer (200, 150), its white body below and to the
  // right, nothing of it above or left of the tip; the same place without it shows the title.
  const std::vector<uint8_t> title = read_bytes(root_ / "a_title.ppm");
  const std::vector<uint8_t> game = read_bytes(root_ / "a_game.ppm");
  const std::vector<uint8_t> sheet = read_bytes(root_ / "a_character.ppm");
  auto white = [](Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; };
  auto dark = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 50; };
  EXPECT_TRUE(dark(at(title, 200, 150)));            // the outline at the tip
  EXPECT_TRUE(white(at(title, 203, 160)));           // the body
  EXPECT_TRUE(white(at(title, 201, 155)));
  int white_in_arrow = 0;
  for (int y = 150; y < 181; ++y)
    for (int x = 200; x < 231; ++x) white_in_arrow += white(at(title, x, y));
  EXPECT_GT(white_in_arrow, 60);
  // The game view with the arrow at (300, 200), and the character screen (the portrait click
  // reached the interface) with it at (320, 240).
  EXPECT_TRUE(dark(at(game, 300, 200)));
  EXPECT_TRUE(white(at(game, 303, 210)));
  EXPECT_TRUE(dark(at(sheet, 320, 240)));
  EXPECT_TRUE(white(at(sheet, 323, 250)));
  EXPECT_FALSE(same(at(game, 100, 100), at(sheet, 100, 100)) && same(at(game, 400, 300), at(sheet, 400, 300)));
}
