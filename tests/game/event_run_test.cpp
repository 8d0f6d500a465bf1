// The whole program with the level's events running by themselves: New Game in the generated
// indoor level "d01" puts the party at its "Party Start"; the level's calendar timer greets the
// party on the status line at once; its interval timer then switches the hall's light off and on
// again, each time with its own text on the status line. The party's game time grows by the game
// timer's ticks.
//
// ORV_EVENT_SHOTS=DIR keeps the three shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/ini.h"
#include "game/orv_run.h"

namespace {

using orv_run::read_bytes;
namespace fs = std::filesystem;

constexpr size_t kPpmHeaderSize = sizeof "P6\n640 480\n255\n" - 1;
constexpr size_t kPpmSize = kPpmHeaderSize + 640 * 480 * 3;

class EventRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // This test's start map is the generated indoor level, whatever the demo folder starts in.
    std::ofstream(game_ / "teq.ini", std::ios::binary) << datagen::make_default_ini("d01.blv");
  }
  int run(const std::string& script_text) { return OrvRunTest::run(write_script("run.script", script_text)); }
};

// The sum of the colour channels over a rectangle.
uint64_t brightness(const std::vector<uint8_t>& ppm, int x0, int y0, int x1, int y1) {
  uint64_t sum = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* p = &ppm[kPpmHeaderSize + (size_t(y) * 640 + size_t(x)) * 3];
      sum += p[0] + p[1] + p[2];
    }
  return sum;
}

bool same_rect(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y) {
    const size_t at = kPpmHeaderSize + (size_t(y) * 640 + size_t(x0)) * 3;
    if (!std::equal(a.begin() + long(at), a.begin() + long(at + size_t(x1 - x0 + 1) * 3), b.begin() + long(at)))
      return false;
  }
  return true;
}

TEST_F(EventRunTest, TimersGreetThenSwitchTheHallsLightWithTheirTexts) {
  // The game timer counts 128 ticks a second and a headless frame takes about 8 ms of the virtual
  // clock: the greeting (due at once) shows at the first update, half a game minute (128 ticks,
  // some 100 frames) in; the light switches every game minute (256 ticks, some 250 frames); each
  // text shows for 2 seconds (some 250 frames) unless the next one replaces it.
  const fs::path greeting = root_ / "greeting.ppm", off = root_ / "off.ppm", on = root_ / "on.ppm";
  ASSERT_EQ(run(orv_run::new_game_steps() + "wait 180\nshot " + greeting.string() +
                "\nwait 200\nshot " + off.string() + "\nwait 250\nshot " + on.string() + "\nquit\n"),
            0)
      << log();
  const std::vector<uint8_t> g = read_bytes(greeting), a = read_bytes(off), b = read_bytes(on);
  ASSERT_EQ(g.size(), kPpmSize) << log();
  ASSERT_EQ(a.size(), kPpmSize) << log();
  ASSERT_EQ(b.size(), kPpmSize) << log();
  if (const char* dir = std::getenv("ORV_EVENT_SHOTS")) {
    for (const fs::path& shot : {greeting, off, on})
      fs::copy_file(shot, fs::path(dir) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  // The status line (the strip below the view) shows three different texts.
  const int line[4] = {8, 355, 468, 372};
  EXPECT_FALSE(same_rect(g, a, line[0], line[1], line[2], line[3]));
  EXPECT_FALSE(same_rect(a, b, line[0], line[1], line[2], line[3]));
  EXPECT_FALSE(same_rect(g, b, line[0], line[1], line[2], line[3]));
  // The hall's far wall above the townsperson's head (he walks and turns as his rolls please):
  // darker with the hall's light off, as bright as before once it is back on.
  const int wall[4] = {8, 8, 468, 200};
  const uint64_t lit = brightness(g, wall[0], wall[1], wall[2], wall[3]),
                 dark = brightness(a, wall[0], wall[1], wall[2], wall[3]),
                 relit = brightness(b, wall[0], wall[1], wall[2], wall[3]);
  EXPECT_LT(dark, lit);
  EXPECT_EQ(relit, lit);
  EXPECT_TRUE(same_rect(g, b, wall[0], wall[1], wall[2], wall[3]));
  // The party's clock moved exactly as the game timer ran from the level's start to the exit
  // (the scripted run reports both; the timer stands while paused).
  const std::string text = log();
  const auto reported = [&](const std::string& when, long long* time, long long* timer) {
    const size_t at = text.find("game time at " + when + ": ");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at + 15 + when.size(), "%lld, game timer: %lld", time, timer) == 2;
  };
  long long time0 = 0, timer0 = 0, time1 = 0, timer1 = 0;
  ASSERT_TRUE(reported("d01.blv", &time0, &timer0)) << text;
  ASSERT_TRUE(reported("exit", &time1, &timer1)) << text;
  EXPECT_GT(timer1 - timer0, 256);  // the light switched: over a game minute
  EXPECT_EQ(time1 - time0, timer1 - timer0);
}

}  // namespace
