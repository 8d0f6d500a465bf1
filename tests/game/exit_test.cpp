// Every way out of the built program ends it cleanly: the end of the script, the window's close
// button, Alt+F4, a script the platform refuses, a fatal error and the quit-with-save prompt, each
// on the title and (where the way out can happen there) in the game view. The program must end
// with its code and without a crash or a sanitizer report: the game, the display and the window
// are released in order before the process exits, never by static destruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/image.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "engine/data/LODFile.h"
#include "engine/system/MemoryManager.h"
#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;

class ExitTest : public orv_run::OrvRunTest {
 protected:
  // Runs the script; expects the code and a log free of crash and sanitizer reports.
  void expect_clean_exit(const std::string& name, const std::string& script, int code) {
    SCOPED_TRACE(name);
    const std::string log_name = name + ".log";
    EXPECT_EQ(run(write_script(name + ".script", script), log_name), code) << log(log_name);
    const std::string text = log(log_name);
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error", "Segmentation", "Aborted"})
      EXPECT_EQ(text.find(report), std::string::npos) << report << "\n" << text;
  }

  void set_start_map(const std::string& map) {
    std::vector<uint8_t> bytes = orv_run::read_bytes(game_ / "teq.ini");
    std::string ini(bytes.begin(), bytes.end());
    const size_t at = ini.find("startmap=d01.blv");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 16, "startmap=" + map);
    std::ofstream(game_ / "teq.ini", std::ios::binary) << ini;
  }

  // Replaces the title picture of the icons archive by one whose pixels do not fit the memory
  // pool (4000 x 4000 at 16 bits is more than 28,000 KB): loading it asks the quit-with-save
  // question.
  void make_title_too_large() {
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    const fs::path previous = fs::current_path();
    fs::current_path(game_);  // the archive opens by its name inside the game folder
    LODFile icons;
    const int opened = icons.open_archive("data\\icons.lod", true);
    fs::current_path(previous);
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(icons.select_directory("icons"), 0);
    datagen::LodDirectory dir{"icons", {}};
    for (int i = 0; i < icons.entry_count(); ++i) {
      const std::string name = icons.entry(i).name;
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(icons.read_whole(name.c_str(), bytes)) << name;
      if (name == "title.pcx")
        bytes = datagen::make_plain_entry(name, datagen::make_pcx(datagen::Image(4000, 4000, {20, 30, 40})));
      dir.items.push_back({name, bytes, icons.entry(i).version1, icons.entry(i).version2});
    }
    icons.close_and_free();
    datagen::write_file(game_ / "data" / "icons.lod", datagen::make_data_archive({dir}));
  }

  static std::string new_game() { return orv_run::new_game_steps("", 5) + "wait 30\n"; }
};

TEST_F(ExitTest, EndOfScriptCloseButtonAndAltF4) {
  expect_clean_exit("end-title", "wait 5\n", 0);
  expect_clean_exit("end-game", new_game(), 0);
  expect_clean_exit("close-title", "wait 5\nquit\nwait 20\n", 0);
  expect_clean_exit("close-game", new_game() + "quit\nwait 20\n", 0);
  expect_clean_exit("altf4-title", "wait 5\nkeydown ALT\nkey F4\nkeyup ALT\nwait 20\n", 0);
  expect_clean_exit("altf4-game", new_game() + "keydown ALT\nkey F4\nkeyup ALT\nwait 20\n", 0);
}

TEST_F(ExitTest, AScriptTheProgramRefusesEndsWithCodeTwo) {
  // The script is read at the first message the program takes, with the title already up.
  expect_clean_exit("unknown-key", "wait 3\nkey NO_SUCH_KEY\n", 2);
  expect_clean_exit("unknown-command", "wait 3\nclick 1 2 3 4\n", 2);
}

TEST_F(ExitTest, AFatalErrorEndsWithCodeOne) {
  // Not among the shipped maps: the level load stops the program at the map's event script,
  // which is read before the level.
  set_start_map("d77.blv");
  expect_clean_exit("fatal", new_game(), 1);
  EXPECT_NE(log("fatal.log").find("Unable to load d77.evt"), std::string::npos) << log("fatal.log");
}

TEST_F(ExitTest, TheQuitPromptEndsWithCodeOne) {
  make_title_too_large();
  expect_clean_exit("prompt", "wait 5\n", 1);
  // The exhausted pool was dumped before the question (which the headless box answers No).
  EXPECT_TRUE(fs::exists(game_ / "Mem000.txt"));
}

}  // namespace
