// The installer's form in-process: the form's layout, the registry cases, a failing step and a
// second press, the data folder's case and absence, a missing resource, closing, and targets that
// hold their old or their new bytes whenever the process is killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer_fixture.h"

namespace installer_test {
namespace {

TEST_F(InstallerTest, FormHasItsCaptionSizeAndControls) {
  TForm1 form;
  EXPECT_EQ(utf8(form.caption()), "ORV патч 1.1");
  EXPECT_EQ(form.client_width(), 281);
  EXPECT_EQ(form.client_height(), 122);
  auto rect = [](const plat::FormRect& r) { return std::vector<int>{r.left, r.top, r.width, r.height}; };
  EXPECT_EQ(rect(form.Button1.bounds()), (std::vector<int>{46, 97, 75, 21}));
  EXPECT_EQ(rect(form.Button2.bounds()), (std::vector<int>{158, 97, 75, 21}));
  EXPECT_EQ(rect(form.RichEdit1.bounds()), (std::vector<int>{5, 5, 270, 84}));
  EXPECT_EQ(utf8(form.Button1.caption()), "Установить");
  EXPECT_EQ(utf8(form.Button2.caption()), "Отмена");
  EXPECT_FALSE(form.Button1.enabled());
  EXPECT_TRUE(form.Button2.enabled());
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_EQ(form.Timer1.interval(), 5u);
  EXPECT_TRUE(form.GamePath.empty());
  // The captions fit their buttons.
  EXPECT_LE(plat::form_text_width(form.Button1.caption()), 75 - 8);
}

TEST_F(InstallerTest, RegistryCases) {
  write_file(root_ / "a-file", "x");
  struct Case {
    const char* what;
    int kind;  // 0 no key, 1 key without the value, 2 a string value, 3 a number
    std::string value;
    bool found;
  } cases[] = {
      {"key missing", 0, "", false},
      {"value missing", 1, "", false},
      {"empty", 2, "", false},
      {"a relative path", 2, "game/", false},
      {"a file", 2, (root_ / "a-file").string() + "/", false},
      {"a missing folder", 2, (root_ / "nothing").string() + "/", false},
      {"a Windows path", 2, "C:\\Games\\ORV\\", false},
      {"a number", 3, "", false},
      {"a folder without the separator", 2, game_.string(), true},
      {"a folder with the separator", 2, game_.string() + "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove(registry_file_, ec);
    plat::registry_use_file(registry_file_.string());
    if (c.kind >= 1) {
      plat::HKEY key = nullptr;
      ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, kGamePathKey, 0, "", 0, plat::KEY_ALL_ACCESS, nullptr,
                                     &key, nullptr),
                plat::ERROR_SUCCESS);
      plat::RegCloseKey(key);
    }
    if (c.kind == 2) set_app_path(c.value);
    if (c.kind == 3) {
      plat::HKEY key = nullptr;
      plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kGamePathKey, 0, plat::KEY_ALL_ACCESS, &key);
      const plat::DWORD n = 7;
      plat::RegSetValueEx(key, kGamePathValue, 0, plat::REG_DWORD, reinterpret_cast<const plat::BYTE*>(&n), 4);
      plat::RegCloseKey(key);
    }
    const auto before = snapshot(root_);
    plat::application().reset();
    TForm1 form;
    start(form);
    // Nothing is written before the click: not the game folder, not the settings store.
    EXPECT_EQ(snapshot(root_), before);
    EXPECT_EQ(form.Button1.enabled(), c.found);
    EXPECT_EQ(log(form), std::vector<std::string>{c.found ? kRegistryOk : kMissing});
    EXPECT_EQ(form.GamePath, c.found ? c.value : "");
    if (c.found) {
      // The targets lie inside the folder, whether the value ends in a separator or not.
      form.Button1Click();
      for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(is_new(i)) << kTargets[i].path;
      for (const auto& e : fs::directory_iterator(root_))
        EXPECT_TRUE(e.path() == game_ || e.path() == registry_file_ || e.path() == root_ / "a-file") << e.path();
      for (size_t i = 0; i < 5; ++i) write_file(target(i), old_bytes_[i]);
    }
  }
}

TEST_F(InstallerTest, FailingStepStopsAndASecondPressWritesAllFive) {
  set_app_path(game_.string() + "/");
  // Step 3 fails twice: its target is a folder, then the writer fails before its rename.
  for (int cause = 0; cause < 2; ++cause) {
    SCOPED_TRACE(cause == 0 ? "a folder in the way" : "a failed write");
    plat::application().reset();
    for (size_t i = 0; i < 5; ++i) write_file(target(i), old_bytes_[i]);
    if (cause == 0) {
      fs::remove(target(2));
      fs::create_directory(target(2));
    } else {
      plat::set_write_stage_hook([&](plat::WriteStage stage, const std::string& path) {
        return !(stage == plat::WriteStage::written && path == target(2).string());
      });
    }
    TForm1 form;
    start(form);
    form.Button1Click();
    EXPECT_EQ(log(form), (std::vector<std::string>{kRegistryOk, kSuccessLines[0], kSuccessLines[1], kFailureLines[2]}));
    EXPECT_TRUE(is_new(0));
    EXPECT_TRUE(is_new(1));
    if (cause == 1) {
      EXPECT_FALSE(is_new(2));
    }
    EXPECT_FALSE(is_new(3));
    EXPECT_FALSE(is_new(4));
    EXPECT_TRUE(form.Button1.enabled());
    // No temporary file is left beside the failed target.
    for (const auto& e : fs::directory_iterator(game_))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // The cause goes; a second press writes all five again, from the first.
    if (cause == 0) fs::remove(target(2));
    plat::set_write_stage_hook(nullptr);
    write_file(target(0), old_bytes_[0]);
    form.Button1Click();
    std::vector<std::string> expected = {kRegistryOk, kSuccessLines[0], kSuccessLines[1], kFailureLines[2]};
    expected.insert(expected.end(), kSuccessLines.begin(), kSuccessLines.end());
    expected.push_back(kDone);
    EXPECT_EQ(log(form), expected);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_TRUE(is_new(i)) << kTargets[i].path;
      EXPECT_EQ(mode_of(target(i)), kTargets[i].mode) << kTargets[i].path;
    }
    EXPECT_FALSE(form.Button1.enabled());
    // After success the button cannot be pressed again.
    form.mouse_button(true, 80, 105);
    form.mouse_button(false, 80, 105);
    EXPECT_EQ(log(form).size(), expected.size());
    // The log shows its last row.
    EXPECT_EQ(form.RichEdit1.top_row() + form.RichEdit1.visible_rows(), static_cast<int>(form.RichEdit1.rows().size()));
  }
}

TEST_F(InstallerTest, DataFolderIsFoundInAnyCaseAndItsAbsenceFailsStepFive) {
  set_app_path(game_.string());
  // "DATA\EVENTS.LOD" is the archive: replaced where it is.
  fs::remove_all(game_ / "data");
  write_file(game_ / "DATA" / "EVENTS.LOD", "old archive");
  {
    TForm1 form;
    start(form);
    form.Button1Click();
    EXPECT_EQ(log(form).back(), kDone);
    EXPECT_EQ(read_file(game_ / "DATA" / "EVENTS.LOD"), new_bytes_[4]);
    EXPECT_EQ(std::distance(fs::directory_iterator(game_ / "DATA"), {}), 1);
  }
  // No data folder at all: step 5 fails with its line; nothing is made outside the folders there.
  fs::remove_all(game_ / "DATA");
  for (size_t i = 0; i < 4; ++i) write_file(target(i), old_bytes_[i]);
  plat::application().reset();
  TForm1 form;
  start(form);
  form.Button1Click();
  EXPECT_EQ(log(form), (std::vector<std::string>{kRegistryOk, kSuccessLines[0], kSuccessLines[1], kSuccessLines[2],
                                                 kSuccessLines[3], kFailureLines[4]}));
  EXPECT_FALSE(fs::exists(game_ / "data"));
  EXPECT_FALSE(fs::exists(game_ / "Data"));
  EXPECT_TRUE(form.Button1.enabled());
}

TEST_F(InstallerTest, MissingResourceFailsItsStep) {
  set_app_path(game_.string() + "/");
  plat::set_resources(std::span<const plat::ResourceEntry>(entries_, 3));  // no "ORVTEXT", no "EVENTS"
  TForm1 form;
  start(form);
  form.Button1Click();
  EXPECT_EQ(log(form), (std::vector<std::string>{kRegistryOk, kSuccessLines[0], kSuccessLines[1], kSuccessLines[2],
                                                 kFailureLines[3]}));
  EXPECT_FALSE(is_new(3));
  EXPECT_FALSE(is_new(4));
}

TEST_F(InstallerTest, CancelClosesTheProgramInAnyState) {
  set_app_path(game_.string() + "/");
  for (bool after_patch : {false, true}) {
    plat::application().reset();
    TForm1 form;
    start(form);
    if (after_patch) form.Button1Click();
    form.mouse_button(true, 158 + 37, 97 + 10);
    form.mouse_button(false, 158 + 37, 97 + 10);
    EXPECT_TRUE(form.closed());
    EXPECT_EQ(plat::application().run(), 0);  // the loop ends at once
  }
  // Before the registry was even read.
  plat::application().reset();
  TForm1 form;
  plat::application().create_form(form);
  form.Button2Click();
  EXPECT_TRUE(form.closed());
}

// Killed at each stage of each step: every target holds its old bytes or its new ones, and the
// next run removes the temporary file the killed one left.
TEST_F(InstallerTest, KilledAtAnyStageLeavesNoCutFile) {
  set_app_path(game_.string() + "/");
  const plat::WriteStage stages[] = {plat::WriteStage::writing, plat::WriteStage::written, plat::WriteStage::renamed};
  const char* stage_names[] = {"mid-write", "before the rename", "after the rename"};
  for (size_t step = 0; step < 5; ++step) {
    for (int s = 0; s < 3; ++s) {
      SCOPED_TRACE(std::string(kTargets[step].path) + ", " + stage_names[s]);
      for (size_t i = 0; i < 5; ++i) write_file(target(i), old_bytes_[i]);
      plat::application().reset();
      TForm1 form;
      start(form);
      const std::string victim = target(step).string();
      const plat::WriteStage stage = stages[s];
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        plat::set_write_stage_hook([&](plat::WriteStage at, const std::string& path) {
          if (at == stage && path == victim) ::raise(SIGKILL);
          return true;
        });
        form.Button1Click();
        ::_exit(3);  // not killed: the hook never fired
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      for (size_t i = 0; i < 5; ++i) {
        const bool expect_new = i < step || (i == step && stage == plat::WriteStage::renamed);
        EXPECT_EQ(is_new(i), expect_new) << kTargets[i].path;
      }
      // Before the rename the killed writer's temporary file stays behind; mid-write it holds a part.
      std::vector<fs::path> temps;
      for (const auto& e : fs::directory_iterator(target(step).parent_path()))
        if (e.path().filename().string().rfind(target(step).filename().string() + ".tmp", 0) == 0)
          temps.push_back(e.path());
      if (stage == plat::WriteStage::renamed) {
        EXPECT_TRUE(temps.empty());
      } else {
        ASSERT_EQ(temps.size(), 1u);
        const auto size = fs::file_size(temps[0]);
        if (stage == plat::WriteStage::writing) {
          EXPECT_GT(size, 0u);
          EXPECT_LT(size, new_bytes_[step].size());
        } else {
          EXPECT_EQ(size, new_bytes_[step].size());
        }
      }
      // The next run patches everything and removes what the killed one left.
      form.Button1Click();
      EXPECT_EQ(log(form).back(), kDone);
      for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(is_new(i));
      for (const fs::path& t : temps) EXPECT_FALSE(fs::exists(t)) << t;
    }
  }
}

}  // namespace
}  // namespace installer_test
