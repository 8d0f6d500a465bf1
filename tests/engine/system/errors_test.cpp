#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "plat/window.h"

namespace {

using engine_test::exit_code_of;
using engine_test::read_file;

class ErrorsTest : public engine_test::ShellTest {
 protected:
  void TearDown() override {
    if (mouse == &mouse_) mouse = nullptr;
    save_before_exit = false;
    display_.reset();
    ShellTest::TearDown();
  }

  // Puts the program in the exclusive states that a box takes it out of (a cursor clip, a display
  // that set a mode, ready on the hardware path, a drawn picture cursor) and records in `calls`,
  // in order: each box with what of those states was still in force, and the process exit with
  // the save the prompt left for the shell's shutdown steps. (Leaving full screen before a box
  // needs a display in a real mode: screen16_test.cpp.)
  std::vector<std::string> calls;
  void record_hooks() {
    display_ = std::make_unique<HiScreen16>(HiScreen16::DeferSettings{});
    HiScreen16::set_active(display_.get());
    mouse = &mouse_;
    arm();
    auto fixture_box = plat::set_message_box_hook({});
    plat::set_message_box_hook([this, fixture_box](plat::HWND owner, const std::string& text,
                                                   const std::string& caption, uint32_t flags) {
      calls.push_back(std::string("box") + (clipped() ? " clipped" : "") + (display_->hw_ready ? " hw_ready" : "") +
                      (mouse_.stale ? " cursor" : ""));
      return fixture_box(owner, text, caption, flags);
    });
    plat::set_exit_hook([this](int code) {
      if (save_before_exit) calls.push_back("save 1 0");
      calls.push_back("shutdown");
      throw plat::ExitRequested{code};
    });
  }

  // The states again: the display ready, the cursor drawn, the clip set.
  void arm() {
    display_->hw_ready = 1;
    display_->windowed = 1;
    mouse_.initialised = true;
    mouse_.stale = true;
    const plat::RECT clip{1, 2, 3, 4};
    plat::ClipCursor(&clip);
  }
  static bool clipped() {
    plat::RECT now{};
    plat::GetClipCursor(&now);
    return now.left == 1 && now.top == 2 && now.right == 3 && now.bottom == 4;
  }

 private:
  std::unique_ptr<HiScreen16> display_;
  CLockSet locks_;
  CMouse mouse_{locks_};
};

constexpr plat::HRESULT code(uint32_t value) { return static_cast<plat::HRESULT>(value); }

TEST(DirectDrawNames, TableHasEveryNameOnce) {
  auto names = directdraw_result_names();
  EXPECT_EQ(names.size(), 106u);
  std::set<plat::HRESULT> codes;
  std::set<std::string> texts;
  for (const auto& entry : names) {
    codes.insert(entry.code);
    texts.insert(entry.name);
    EXPECT_EQ(std::string(entry.name).rfind("DDERR_", 0), 0u);
    EXPECT_FALSE(directdraw_result_is_success(entry.code)) << entry.name;
  }
  EXPECT_EQ(codes.size(), names.size());
  EXPECT_EQ(texts.size(), names.size());
}

TEST(DirectDrawNames, PublishedValues) {
  struct Case {
    uint32_t value;
    const char* name;
  };
  for (Case c : {Case{0x80004001, "DDERR_UNSUPPORTED"}, Case{0x80004005, "DDERR_GENERIC"},
                 Case{0x800401F0, "DDERR_NOTINITIALIZED"}, Case{0x8007000E, "DDERR_OUTOFMEMORY"},
                 Case{0x80070057, "DDERR_INVALIDPARAMS"}, Case{0x88760005, "DDERR_ALREADYINITIALIZED"},
                 Case{0x8876017C, "DDERR_OUTOFVIDEOMEMORY"}, Case{0x8876021C, "DDERR_WASSTILLDRAWING"},
                 Case{0x88760233, "DDERR_NODIRECTDRAWHW"}, Case{0x88760247, "DDERR_CANTDUPLICATE"},
                 Case{0x88760249, "DDERR_CANTCREATEDC"}, Case{0x887602B2, "DDERR_MOREDATA"},
                 Case{0x887602BB, "DDERR_DEVICEDOESNTOWNSURFACE"}}) {
    const char* name = directdraw_result_name(code(c.value));
    ASSERT_NE(name, nullptr) << std::hex << c.value;
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(ErrorsTest, ResultsCountedAsSuccess) {
  record_hooks();
  // 0, DDERR_INVALIDRECT, DDERR_SURFACEBUSY, DDERR_SURFACELOST, DDERR_NOTLOCKED
  for (uint32_t value : {0u, 0x88760096u, 0x887601AEu, 0x887601C2u, 0x88760248u}) {
    EXPECT_FALSE(CFatalException::report_directdraw_error(code(value), "Video", 1)) << std::hex << value;
    EXPECT_EQ(exit_code_of([&] { CFatalException::check(code(value), "Video", 1, 0); }), std::nullopt);
  }
  EXPECT_FALSE(CFatalException::report_directinput_error(0, "Mouse", 1));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(calls.empty());
}

TEST_F(ErrorsTest, DirectDrawReportNamesTheResult) {
  record_hooks();
  main_window = reinterpret_cast<plat::HWND>(0x1234);
  struct Case {
    uint32_t value;
    const char* text;
  };
  for (Case c : {Case{0x80004005, "DDERR_GENERIC in file: Screen16 at line number: 42"},
                 Case{0x88760307, "Unknown DirectDraw/Direct3D error number 88760307 in file: Screen16 at line number: 42"},
                 Case{0x5, "Unknown DirectDraw/Direct3D error number 5 in file: Screen16 at line number: 42"}}) {
    boxes.clear();
    calls.clear();
    EXPECT_TRUE(CFatalException::report_directdraw_error(code(c.value), "Screen16", 42));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Direct Draw Error");
    EXPECT_EQ(boxes[0].owner, main_window);
    EXPECT_EQ(boxes[0].flags, plat::MB_OK | plat::MB_ICONWARNING);
    // The hardware-ready flag is cleared and the clip released before the box; the picture
    // cursor stays (the program goes on to the prompt).
    EXPECT_EQ(calls, (std::vector<std::string>{"box cursor"}));
    arm();
  }
}

TEST_F(ErrorsTest, CheckEndsTheGameOnFailure) {
  record_hooks();
  struct Case {
    int kind;
    uint32_t value;
    const char* caption;  // null: the prompt comes at once
  };
  for (Case c : {Case{0, 0x80004005, "Direct Draw Error"}, Case{1, 0x80004005, "Direct Input Error"},
                 Case{2, 0, nullptr}}) {
    boxes.clear();
    quit_prompt_shown = false;
    EXPECT_EQ(exit_code_of([&] { CFatalException::check(code(c.value), "Keyboard", 7, c.kind); }), 1);
    ASSERT_EQ(boxes.size(), c.caption ? 2u : 1u) << c.kind;
    if (c.caption) {
      EXPECT_EQ(boxes[0].caption, c.caption);
    }
    EXPECT_EQ(boxes.back().flags, plat::MB_YESNO | plat::MB_ICONWARNING);
  }
  EXPECT_EQ(boxes.size(), 1u);
  boxes.clear();
  quit_prompt_shown = false;
  EXPECT_TRUE(CFatalException::report_directinput_error(-1, "Keyboard", 7));
  EXPECT_EQ(boxes[0].text, "Unknown Direct Input error in file: Keyboard at line number: 7");
}

TEST_F(ErrorsTest, FatalExceptionReportContinues) {
  record_hooks();
  CFatalException::report("Can't load file!", "Game", 310);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't load file! in file: Game at line number: 310");
  EXPECT_EQ(boxes[0].caption, "Fatal Exception");
  EXPECT_EQ(boxes[0].flags, plat::MB_OK | plat::MB_ICONWARNING);
  // The clip is released before the box; the display stays ready and the cursor drawn.
  EXPECT_EQ(calls, (std::vector<std::string>{"box hw_ready cursor"}));
}

TEST_F(ErrorsTest, DebugWarningGoesToTheDebuggerOnly) {
  std::string out;
  plat::set_debug_output_hook([&](const std::string& text) { out += text; });
  CDebugWarning::report("Too many mobile lights!", "Lights", 12);
  plat::set_debug_output_hook({});
  EXPECT_EQ(out, "Too many mobile lights! in file: Lights at line number: 12\n");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(format_source_location(-3, "MouseAsync"), " in file: MouseAsync at line number: -3");
}

TEST_F(ErrorsTest, FatalErrorStopsTheCursorAndReleasesTheClipBeforeItsBox) {
  record_hooks();
  EXPECT_EQ(exit_code_of([] { fatal_error("Unable to open %s", "sft.txt"); }), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to open sft.txt");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].owner, nullptr);
  // The cursor stopped and the clip released before the box.
  EXPECT_EQ(calls, (std::vector<std::string>{"box hw_ready", "shutdown"}));
}

TEST_F(ErrorsTest, FatalErrorFormatsLongTextsWhole) {
  std::string long_name(5000, 'x');
  EXPECT_EQ(exit_code_of([&] { fatal_error("Can't find %s!", long_name.c_str()); }), 1);
  EXPECT_EQ(boxes.at(0).text, "Can't find " + long_name + "!");
}

// The shutdown steps are the process exit's hook (the entry installs the shell's, which runs once).
// A fatal error while they run shows its box and ends the process without a second report path.
TEST_F(ErrorsTest, FatalErrorDuringShutdownEndsAtOnce) {
  int shutdowns = 0;
  plat::set_exit_hook([&](int code) {
    if (++shutdowns == 1) fatal_error("second %d", 2);
    throw plat::ExitRequested{code};
  });
  EXPECT_EQ(exit_code_of([] { fatal_error("first"); }), 1);
  EXPECT_EQ(shutdowns, 2);  // the second exit finds the steps done
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "second 2");
  EXPECT_EQ(boxes[1].caption, "Error");
  // The latch is released again: a later fatal error reports and exits as the first did.
  EXPECT_EQ(exit_code_of([] { fatal_error("third"); }), 1);
  EXPECT_EQ(shutdowns, 3);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, "third");
}

TEST_F(ErrorsTest, QuitPromptRunsOnce) {
  record_hooks();
  engine_test::ScopedGameTexts texts{{176, "Save?"}, {59, "Caption"}};
  answers = {plat::IDYES};
  EXPECT_EQ(exit_code_of([] { quit_with_save_prompt(); }), 1);
  EXPECT_TRUE(quit_prompt_shown);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Save?");
  EXPECT_EQ(boxes[0].caption, "Caption");
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].flags, plat::MB_YESNO | plat::MB_ICONWARNING);
  // The clip released, the box; on Yes the shell's shutdown steps save first.
  EXPECT_EQ(calls, (std::vector<std::string>{"box hw_ready cursor", "save 1 0", "shutdown"}));
  // A second fatal condition returns at once.
  EXPECT_EQ(exit_code_of([] { quit_with_save_prompt(); }), std::nullopt);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST(ShellGameText, GivesTheEntryOrItsNumberedStandIn) {
  engine_test::ScopedGameTexts texts{{63, "Files gone"}};
  EXPECT_STREQ(shell_game_text(63), "Files gone");
  EXPECT_STREQ(shell_game_text(184), "[184] Files missing");
  EXPECT_STREQ(shell_game_text(0), "[0]");
  EXPECT_STREQ(shell_game_text(676), "[676]");
  EXPECT_STREQ(shell_game_text(677), "[?]");
  EXPECT_STREQ(shell_game_text(-1), "[?]");
  // Two texts shown at once stay apart.
  const char* a = shell_game_text(184);
  const char* b = shell_game_text(62);
  EXPECT_STREQ(a, "[184] Files missing");
  EXPECT_STREQ(b, "[62] This desktop allows full screen only");
}

// The save of the prompt's Yes runs in the shell's shutdown steps; a failure in it that reaches the
// prompt again does not ask again.
TEST_F(ErrorsTest, QuitPromptInsideItsOwnSaveDoesNotAskAgain) {
  int saves = 0;
  plat::set_exit_hook([&](int code) {
    if (save_before_exit) {
      save_before_exit = false;
      ++saves;
      quit_with_save_prompt();
    }
    throw plat::ExitRequested{code};
  });
  answers = {plat::IDYES};
  EXPECT_EQ(exit_code_of([] { quit_with_save_prompt(); }), 1);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(boxes.size(), 1u);
}

// Without the game text table (or with an entry empty) the box shows each entry's number and an
// English stand-in, never an empty text.
TEST_F(ErrorsTest, QuitPromptWithoutTextTableOrSaves) {
  answers = {plat::IDYES};
  EXPECT_EQ(exit_code_of([] { quit_with_save_prompt(); }), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "[176] Save the game before quitting?");
  EXPECT_EQ(boxes[0].caption, "[59] Quit");
  quit_prompt_shown = false;
  engine_test::ScopedGameTexts texts{{59, ""}, {176, "Save?"}};
  EXPECT_EQ(exit_code_of([] { quit_with_save_prompt(); }), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Save?");
  EXPECT_EQ(boxes[1].caption, "[59] Quit");
}

TEST_F(ErrorsTest, ErrorLogAppendsLines) {
  write_error_log("first");
  write_error_log("second");
  EXPECT_EQ(read_file("errorlog.txt"), "first\nsecond\n");
}

// The log is opened as every file of the game folder is: a name that differs in letter case
// (a folder copied from another system) is the same file.
TEST_F(ErrorsTest, ErrorLogOpensThroughTheGameFolder) {
  std::ofstream("ErrorLog.TXT") << "old\n";
  write_error_log("new");
  EXPECT_EQ(read_file("ErrorLog.TXT"), "old\nnew\n");
  EXPECT_FALSE(std::filesystem::exists("errorlog.txt"));
}

}  // namespace
