// In-process tests of the whole game on a generated game folder: the folder written into the
// temporary folder and made current, the settings store in memory, the headless window system,
// recorded message boxes, exits that throw, and everything the start-up made put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datagen/game_folder.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "game/FrontEnd.h"
#include "game/Game.h"
#include "game/GameLoop.h"
#include "game/InitGame.h"
#include "game/WinMain.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/script.h"
#include "plat/window.h"
#include "world/IndoorLevel.h"

namespace game_test {

class GameFolderTest : public ::testing::Test {
 protected:
  // `name` tells the test's folder apart in the temporary folder.
  explicit GameFolderTest(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("orv-" + name_ + "-" + std::to_string(std::random_device{}()));
    datagen::write_game_folder(folder_);
    std::filesystem::current_path(folder_);
    plat::registry_use_memory();
    plat::reset_window_system();
    plat::set_free_disk_space_override(uint64_t{1} << 33);
    plat::throw_on_exit();
    plat::set_message_box_hook([this](plat::HWND, const std::string& text, const std::string& caption, uint32_t) {
      boxes.push_back(caption + ": " + text);
      return plat::IDOK;
    });
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    app_flags = 0;
    dev_options = DEV_START_IN_WINDOW;
    use_definition_texts = false;
    register_shell_services();
    // A fatal error here only ends the test's call: the shutdown steps are the entry's exit hook.
  }

  void TearDown() override {
    game_loop_trace = nullptr;
    plat::start_scripted_run(nullptr, false);
    plat::set_clock(nullptr);
    sound_system.shutdown();
    sound_list.free();
    destroy_game();
    release_front_end_background();
    reset_ui_windows();
    screen.Shutdown();
    plat::reset_window_system();
    main_window = nullptr;
    use_definition_texts = false;
    plat::set_message_box_hook({});
    plat::set_exit_hook({});
    plat::set_free_disk_space_override(std::nullopt);
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // The entry's steps up to the title menu.
  void start_up() {
    ASSERT_TRUE(init_game(nullptr, "")) << (boxes.empty() ? "" : boxes.back());
    game_timer.pause();
    load_interface_skin(1, false);
    load_ui_fonts();
    app_flags |= APP_STARTED;
    if (game) game->start();
    init_resources();
    init_view_settings();
  }

  std::string name_;
  std::filesystem::path previous_, folder_;
  std::vector<std::string> boxes;
};

}  // namespace game_test
