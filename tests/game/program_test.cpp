// The whole program: `orv` runs in a generated game folder with a script on the headless backend.
// It reaches the title screen and shows exactly the title picture; a click on Exit ends it with
// code 0; a second start while one runs exits at once with code 0 and writes nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "datagen/game_tables.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/system/MemoryManager.h"
#include "game/orv_run.h"

namespace {

using orv_run::read_bytes;
namespace fs = std::filesystem;

using ProgramTest = orv_run::OrvRunTest;

TEST_F(ProgramTest, ReachesTheTitleScreenAndShowsTheTitlePicture) {
  const fs::path shot = root_ / "title.ppm";
  EXPECT_EQ(run(write_script("title.script", "wait 10\nshot " + shot.string() + "\nquit\n")), 0) << log();
  const std::vector<uint8_t> ppm = read_bytes(shot);
  const std::string header = "P6\n640 480\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3) << log();

  // The frame is the title picture of the game folder, pixel for pixel (no button is hovered).
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  const fs::path previous = fs::current_path();
  fs::current_path(game_);
  LODFile icons;
  PCXImage title;
  const bool opened = icons.open_archive("data\\icons.lod", true) == 0 && icons.select_directory("icons") == 0;
  const int loaded = opened ? title.load_from_lod(icons, "title.pcx", PCXImage::kModeHeap) : -1;
  fs::current_path(previous);
  ASSERT_TRUE(opened);
  ASSERT_EQ(loaded, PCXImage::kDone);
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 480);
  int differing = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    uint8_t r, g, b;
    PCXImage::pixel_layout().unpack(title.pixels[i], r, g, b);
    const uint8_t* p = &ppm[header.size() + size_t(i) * 3];
    // The same 5-6-5 pixel (the shot widens each channel to 8 bits).
    if ((p[0] >> 3) != (r >> 3) || (p[1] >> 2) != (g >> 2) || (p[2] >> 3) != (b >> 3)) ++differing;
  }
  EXPECT_EQ(differing, 0);
  title.release();
}

TEST_F(ProgramTest, ExitButtonEndsTheProgramWithCodeZero) {
  const fs::path hover = root_ / "hover.ppm";
  const fs::path after = root_ / "after.ppm";
  // The script would go on to a shot and then close the window; the click ends the program first.
  EXPECT_EQ(run(write_script("exit.script", "wait 5\nmove 560 356\nwait 3\nshot " + hover.string() +
                                                "\nclick 560 356\nwait 200\nshot " + after.string() + "\n")),
            0)
      << log();
  EXPECT_TRUE(fs::exists(hover));
  EXPECT_FALSE(fs::exists(after));
  // Shutdown wrote the settings back.
  std::vector<uint8_t> store = read_bytes(root_ / "registry.txt");
  EXPECT_NE(std::string(store.begin(), store.end()).find("valAlwaysRun"), std::string::npos);
}

TEST_F(ProgramTest, SecondStartExitsAtOnceAndWritesNothing) {
  const fs::path ready = root_ / "ready.ppm";
  const pid_t first = start(write_script("first.script", "wait 3\nshot " + ready.string() + "\nwait 1500\n"),
                            root_ / "registry.txt", "first.log");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(ready) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(ready)) << log("first.log");

  std::vector<std::string> before;
  for (const auto& e : fs::recursive_directory_iterator(game_)) before.push_back(e.path().string());
  const fs::path second_registry = root_ / "second-registry.txt";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_for(start({}, second_registry, "second.log"), 60), 0) << log("second.log");
  const auto took = std::chrono::steady_clock::now() - started;
  std::vector<std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(game_)) after.push_back(e.path().string());
  EXPECT_EQ(before, after);
  EXPECT_FALSE(fs::exists(second_registry));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 30);

  EXPECT_EQ(wait_for(first), 0) << log("first.log");
}

TEST_F(ProgramTest, MissingArchiveGivesFilesMissingAndEndsNormally) {
  fs::remove(game_ / "data" / "events.lod");
  EXPECT_EQ(run(write_script("missing.script", "wait 5\n")), 0);
  const std::string text = log();
  EXPECT_NE(text.find("Files Missing"), std::string::npos) << text;
  EXPECT_NE(text.find("Some files are missing"), std::string::npos) << text;
}

// With the game texts loaded, a missing bitmaps archive is reported in game texts 63 and 184.
TEST_F(ProgramTest, MissingBitmapsArchiveIsReportedInTheGameTexts) {
  fs::remove(game_ / "data" / "bitmaps.lod");
  EXPECT_EQ(run(write_script("missing.script", "wait 5\n")), 0);
  const std::string text = log();
  ASSERT_FALSE(datagen::demo_game_text(63).empty());
  EXPECT_NE(text.find(datagen::demo_game_text(63)), std::string::npos) << text;
  EXPECT_NE(text.find(datagen::demo_game_text(184)), std::string::npos) << text;
}

}  // namespace
