// Shared test set-up for the engine's shell components: a temporary current folder, a recording
// message box, a throwing exit hook and clean shell state.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "plat/msgbox.h"
#include "plat/process.h"

namespace engine_test {

struct RecordedBox {
  plat::HWND owner;
  std::string text;
  std::string caption;
  uint32_t flags;
};

// Runs `body`; returns the exit code when it ended the process, nothing when it returned.
inline std::optional<int> exit_code_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const plat::ExitRequested& exit) {
    return exit.code;
  }
  return std::nullopt;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Entries of the game text table for one test; the table is emptied again when it goes.
class ScopedGameTexts {
 public:
  ScopedGameTexts() = default;
  explicit ScopedGameTexts(std::initializer_list<std::pair<const int, std::string>> texts) : texts_(texts) {
    for (auto& [index, text] : texts_) global_text[index] = text.c_str();
  }
  ~ScopedGameTexts() {
    for (const char*& entry : global_text) entry = nullptr;
  }
  ScopedGameTexts(const ScopedGameTexts&) = delete;
  ScopedGameTexts& operator=(const ScopedGameTexts&) = delete;

  // Every entry n reads "text n".
  void number_all() {
    for (int i = 0; i < kGlobalTextCount; ++i) {
      texts_[i] = "text " + std::to_string(i);
      global_text[i] = texts_[i].c_str();
    }
  }

 private:
  std::map<int, std::string> texts_;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "orv-engine-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(std::random_device{}());
    std::replace(leaf.begin(), leaf.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    quit_prompt_shown = false;
    app_flags = 0;
    dev_options = 0;
    main_window = nullptr;
    plat::throw_on_exit();
    plat::set_message_box_hook([this](plat::HWND owner, const std::string& text,
                                      const std::string& caption, uint32_t flags) {
      boxes.push_back({owner, text, caption, flags});
      if (!answers.empty()) {
        int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
      }
      return (flags & 0xF) == plat::MB_YESNO ? plat::IDNO : plat::IDOK;
    });
  }

  void TearDown() override {
    plat::set_message_box_hook({});
    plat::set_exit_hook({});
    quit_prompt_shown = false;
    app_flags = 0;
    dev_options = 0;
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  std::vector<RecordedBox> boxes;
  std::vector<int> answers;
};

}  // namespace engine_test
