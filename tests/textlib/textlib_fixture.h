// Shared set-up for the text library's tests: grammar files written by datagen into a temporary
// folder and loaded once, a recording message box, a throwing exit hook, and cp1251 helpers (texts
// are written in UTF-8 here and converted; results are compared in UTF-8 for readable failures).
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datagen/grammar.h"
#include "orvtext/Directives.h"
#include "orvtext/GrammarTables.h"
#include "orvtext/Sprintfex.h"
#include "plat/cp1251.h"
#include "plat/msgbox.h"
#include "plat/process.h"

namespace textlib_test {

inline std::string cp(std::string_view utf8) { return plat::utf8_to_cp1251(utf8); }
inline std::string utf(std::string_view cp1251) { return plat::cp1251_to_utf8(cp1251); }

struct Fatal {
  int code = 0;
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
};

// A folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    std::mt19937_64 rng(seed());
    path_ = std::filesystem::temp_directory_path() / ("orvtext-test-" + std::to_string(rng()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every test starts with the tables from datagen's grammar files, exit hooks that throw and a
// message box that records.
class TextlibTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new TempFolder;
    ASSERT_TRUE(datagen::write_grammar_files(data_->str()));
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  void SetUp() override {
    plat::throw_on_exit();
    plat::set_message_box_hook([this](plat::HWND, const std::string& text, const std::string& caption, uint32_t flags) {
      boxes_.push_back({0, utf(caption), utf(text)});
      box_flags_.push_back(flags);
      return plat::IDOK;
    });
    orvtext::InitGrammarTables(data_->str());
  }
  void TearDown() override {
    plat::set_message_box_hook({});
    plat::set_exit_hook({});
  }

  // Runs `body`; when it ended the process, the exit code with the last box shown.
  std::optional<Fatal> fatal_of(const std::function<void()>& body) {
    boxes_.clear();
    try {
      body();
    } catch (const plat::ExitRequested& exit) {
      Fatal fatal = boxes_.empty() ? Fatal{} : boxes_.back();
      fatal.code = exit.code;
      return fatal;
    }
    return std::nullopt;
  }

  // _sprintfex's bounded form with a UTF-8 format (the arguments are passed as they are: give
  // strings through cp()); the result in UTF-8.
  std::string ex(const char* utf8_format, ...) {
    const std::string format = cp(utf8_format);
    char buffer[2048];
    va_list args;
    va_start(args, utf8_format);
    const int length = orvtext::vsnprintf_ex(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    return utf(buffer);
  }

  // ApplyDirectives on a UTF-8 text; the result in UTF-8.
  static std::string apply(const std::string& utf8) { return utf(orvtext::ApplyDirectives(cp(utf8))); }

  static TempFolder* data_;
  std::vector<Fatal> boxes_;
  std::vector<uint32_t> box_flags_;
};

inline TempFolder* TextlibTest::data_ = nullptr;

}  // namespace textlib_test
