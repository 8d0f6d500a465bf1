// Running the built program `orv` in a generated game folder on the headless backend. Each test has
// its own folder, settings store and runtime folder (where the single-instance lock lives), so runs
// in parallel never see each other.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "datagen/game_folder.h"
#include "datagen/ini.h"

extern char** environ;

namespace orv_run {

namespace fs = std::filesystem;

inline std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixels of the rectangle [x0, x1) x [y0, y1) that differ between two 640 x 480 PPM shots (a
// pixel a short shot lacks counts as the same).
inline size_t differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1,
                               int y1) {
  size_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
      if (i + 2 < a.size() && i + 2 < b.size() && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])) ++n;
    }
  return n;
}

// New Game from the title: `on_title` (a shot, say) `title_frames` in, the pointer onto the New Game
// button and a click, then the party-creation screen, whose OK (Enter) the premade party passes
// (it spends every point and has four skills a member), and the game loop running with no screen
// open. What follows waits for the level as it needs.
inline std::string new_game_steps(const std::string& on_title = "", int title_frames = 10) {
  return "wait " + std::to_string(title_frames) + "\n" + on_title + "move 560 180\nwait 3\nclick 560 180\nuntil 600 creating-party\nkey RETURN\n" +
         "until 600 in-game\n";
}

class OrvRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("orv-run-" + std::string(info->name()) + "-" + std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    game_ = root_ / "game";
    run_ = root_ / "run";
    fs::create_directories(run_);
    fs::permissions(run_, fs::perms::owner_all);
    datagen::write_game_folder(game_);
    // The runs here start in the generated indoor level (the demo folder starts outdoors); a test
    // of another map writes its own "teq.ini".
    std::ofstream(game_ / "teq.ini", std::ios::binary) << datagen::make_default_ini("d01.blv");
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
      bool replaced = false;
      for (const std::string& extra : extra_env_)
        replaced = replaced || s.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
      if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    env.push_back("ORV_BACKEND=headless");
    env.push_back("ORV_REGISTRY=" + registry.string());
    env.push_back("XDG_RUNTIME_DIR=" + run_.string());
    if (!script.empty()) env.push_back("ORV_SCRIPT=" + script.string());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string exe = (game_ / "orv").string();
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, game_.c_str());
    const std::string log_path = (root_ / log).string();
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return pid;
  }

  // The exit code, or -1 when it did not end within the time (it is then killed).
  static int wait_for(pid_t pid, int seconds = 150) {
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

  // Plays two scripts side by side, each in its own copy of the game folder with its own settings
  // store and runtime folder, so that neither sees the other's files or lock; both must end with 0.
  void run_side_by_side(const fs::path& script_a, const fs::path& script_b, int seconds = 300) {
    const fs::path first_game = game_, first_run = run_;
    fs::copy(first_game, root_ / "game2", fs::copy_options::recursive);
    fs::create_directories(root_ / "run2");
    fs::permissions(root_ / "run2", fs::perms::owner_all);
    const pid_t a = start(script_a, root_ / "registry.txt", "orv.log");
    game_ = root_ / "game2";
    run_ = root_ / "run2";
    const pid_t b = start(script_b, root_ / "registry2.txt", "orv2.log");
    game_ = first_game;
    run_ = first_run;
    ASSERT_EQ(wait_for(a, seconds), 0) << log();
    ASSERT_EQ(wait_for(b, seconds), 0) << log("orv2.log");
  }

  // The shots NAMES of two runs of one script, "a_NAME" and "b_NAME" in the test's folder: each a
  // whole 640 x 480 frame, the same in both runs. With the environment variable `keep_in` naming a
  // folder, the first run's shots are copied there (to look at). False when a shot is missing.
  template <typename Names>
  bool same_shots_twice(const Names& names, const char* keep_in) {
    bool whole = true;
    for (const char* name : names) {
      const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
      const std::vector<uint8_t> b = read_bytes(root_ / (std::string("b_") + name));
      EXPECT_EQ(a.size(), size_t(15 + 640 * 480 * 3)) << name;
      whole = whole && a.size() == size_t(15 + 640 * 480 * 3);
      EXPECT_EQ(a, b) << name;  // the same script, the same frames
    }
    if (const char* dir = std::getenv(keep_in))
      for (const char* name : names)
        fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
    return whole;
  }

  fs::path root_, game_, run_;
  // The program's command-line switches. By default "-noanim": no full-screen movie plays, so a
  // script's first frames are the title's; the movie tests clear it.
  std::vector<std::string> args_ = {"-noanim"};
  // Further NAME=value settings of the program's environment (replacing inherited ones).
  std::vector<std::string> extra_env_;
};

}  // namespace orv_run
