// The whole program: `orv` runs in a generated game folder with a script on the headless backend.
// It reaches the title screen and shows exactly the title picture; a click on Exit ends it with
// code 0; a second start while one runs exits at once with code 0 and writes nothing.
//
// Each test has its own folder, settings store and runtime folder (where the single-instance lock
// lives), so runs in parallel never see each other.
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

#include "datagen/game_folder.h"
#include "engine/LODFile.h"
#include "engine/MemoryManager.h"
#include "engine/PCXImage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("orv-program-" + std::string(info->name()) + "-" + std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    game_ = root_ / "game";
    run_ = root_ / "run";
    fs::create_directories(run_);
    fs::permissions(run_, fs::perms::owner_all);
    datagen::write_game_folder(game_);
    // The program and the text library side by side; the library reads its grammar files there.
    fs::copy_file(ORV_PROGRAM_PATH, game_ / "orv");
    fs::copy_file(ORV_TEXT_LIBRARY_PATH, game_ / "liborvtext.so");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path write_script(const std::string& name, const std::string& text) {
    fs::path path = root_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // Starts orv in the game folder; `script` empty: no scripted run. Standard error goes to a file.
  pid_t start(const fs::path& script, const fs::path& registry, const std::string& log) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      if (s.rfind("ORV_", 0) == 0 || s.rfind("XDG_RUNTIME_DIR=", 0) == 0 || s.rfind("DISPLAY=", 0) == 0) continue;
      env.push_back(s);
    }
    env.push_back("ORV_BACKEND=headless");
    env.push_back("ORV_REGISTRY=" + registry.string());
    env.push_back("XDG_RUNTIME_DIR=" + run_.string());
    if (!script.empty()) env.push_back("ORV_SCRIPT=" + script.string());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string exe = (game_ / "orv").string();
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, game_.c_str());
    const std::string log_path = (root_ / log).string();
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return pid;
  }

  // The exit code, or -1 when it did not end within the time (it is then killed).
  static int wait_for(pid_t pid, int seconds = 300) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  int run(const fs::path& script, const std::string& log = "orv.log") {
    return wait_for(start(script, root_ / "registry.txt", log));
  }

  std::string log(const std::string& name = "orv.log") {
    std::vector<uint8_t> bytes = read_bytes(root_ / name);
    return std::string(bytes.begin(), bytes.end());
  }

  fs::path root_, game_, run_;
};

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

}  // namespace
