// The whole program: the built ORV_patch11 runs headless with a script on a copy of the demo game
// folder whose five files hold marker bytes; afterwards every file equals its build output and
// the patched game program reaches its title screen.
#include <fcntl.h>
#include <spawn.h>

#include <set>

#include "datagen/grammar.h"
#include "game/orv_run.h"
#include "installer_fixture.h"

namespace installer_test {
namespace {

class PatchRun : public orv_run::OrvRunTest {
 protected:
  // The demo folder as the build made it for the installer (orv-mkdata's whole folder), with the
  // program and the library beside it: a copy, much quicker than generating it again.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("orv-patch-" + std::string(info->name()) + "-" + std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    game_ = root_ / "game";
    run_ = root_ / "run";
    fs::create_directories(run_);
    fs::permissions(run_, fs::perms::owner_all);
    fs::copy(ORV_PATCH_PAYLOAD_PATH, game_, fs::copy_options::recursive);
    fs::copy_file(ORV_PROGRAM_PATH, game_ / "orv");
    fs::copy_file(ORV_TEXT_LIBRARY_PATH, game_ / "liborvtext.so");
  }

  // Runs a program in the test's folder with the headless backend and these variables; returns
  // its exit code. Standard error goes to LOG in that folder.
  int run_program(const std::string& exe, std::vector<std::string> args, const std::vector<std::string>& vars,
                  const std::string& log) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      if (s.rfind("ORV_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
      env.push_back(s);
    }
    env.push_back("ORV_BACKEND=headless");
    env.insert(env.end(), vars.begin(), vars.end());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
    const std::string log_path = (root_ / log).string();
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return spawned == 0 ? wait_for(pid, 120) : -1;
  }

  int run_installer(const fs::path& script, const fs::path& registry, const fs::path& record) {
    return run_program(ORV_PATCH_PROGRAM_PATH, {},
                       {"ORV_REGISTRY=" + registry.string(), "ORV_SCRIPT=" + script.string(),
                        "ORV_FORM_RECORD=" + record.string()},
                       "patch.log");
  }

  // The PPM's pixels, 8-bit RGB, after checking its size.
  static std::vector<uint8_t> pixels_of(const fs::path& ppm, int width, int height) {
    const std::string bytes = read_file(ppm);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    EXPECT_EQ(bytes.size(), header.size() + size_t(width) * size_t(height) * 3) << ppm;
    if (bytes.size() < header.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(header.size()), bytes.end());
  }
};

TEST_F(PatchRun, PatchesTheDemoFolderWhichThenReachesTheTitle) {
  const fs::path outputs[5] = {fs::path(ORV_PATCH_PAYLOAD_PATH) / "teqtext.cas", fs::path(ORV_PATCH_PAYLOAD_PATH) / "teqtext.non",
                               ORV_PROGRAM_PATH, ORV_TEXT_LIBRARY_PATH,
                               fs::path(ORV_PATCH_PAYLOAD_PATH) / "data" / "events.lod"};
  // The grammar files and the archive the installer carries are those datagen writes.
  EXPECT_EQ(read_file(outputs[0]), datagen::grammar_cases_text());
  EXPECT_EQ(read_file(outputs[1]), datagen::grammar_names_text());
  for (const Target& t : kTargets) {
    fs::remove(game_ / t.path);
    write_file(game_ / t.path, std::string("marker ") + t.path);
  }
  const fs::path registry = root_ / "registry.txt";
  plat::registry_use_file(registry.string());
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, kGamePathKey, 0, "", 0, plat::KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr),
            plat::ERROR_SUCCESS);
  const std::string value = game_.string() + "/";
  plat::RegSetValueEx(key, kGamePathValue, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                      static_cast<plat::DWORD>(value.size() + 1));
  plat::RegCloseKey(key);
  plat::registry_use_memory();

  const fs::path before = root_ / "before.ppm", after = root_ / "after.ppm", record = root_ / "record.txt";
  // "Установить" lies at (46, 97), 75 x 21.
  const fs::path script = write_script("patch.script", "wait 5\nshot " + before.string() +
                                                           "\nclick 83 107\nwait 2\nshot " + after.string() + "\n");
  ASSERT_EQ(run_installer(script, registry, record), 0) << read_file(root_ / "patch.log");

  std::string text = read_file(record);
  const size_t frames = text.find("frames ");
  ASSERT_NE(frames, std::string::npos) << text;
  text.erase(frames, text.find('\n', frames) + 1 - frames);
  EXPECT_EQ(text,
            "form 371 332 281 122 hidden ORV патч 1.1\n"
            "button 46 97 75 21 disabled - Установить\n"
            "button 158 97 75 21 enabled focused Отмена\n"
            "log 5 5 270 84 rows 7 top 2\n"
            "line Запись в реестре:   OK\n"
            "line Заменен файл teqtext.cas\n"
            "line Заменен файл teqtext.non\n"
            "line Заменен файл orv.exe\n"
            "line Заменен файл orvtext.dll\n"
            "line Заменен файл events.lod\n"
            "line Патч успешно установлен!\n");
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(read_file(game_ / kTargets[i].path) == read_file(outputs[i])) << kTargets[i].path;
    EXPECT_EQ(mode_of(game_ / kTargets[i].path), kTargets[i].mode) << kTargets[i].path;
  }
  for (const auto& e : fs::recursive_directory_iterator(game_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // The shots, at the form's size: before, "Установить" has a black caption and the log one line;
  // after, the caption is greyed and the log is full.
  const std::vector<uint8_t> a = pixels_of(before, 281, 122), b = pixels_of(after, 281, 122);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  auto dark = [](const std::vector<uint8_t>& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p[(size_t(y) * 281 + size_t(x)) * 3] < 0x60;
    return n;
  };
  EXPECT_GT(dark(a, 50, 101, 117, 115), 30);
  EXPECT_EQ(dark(b, 50, 101, 117, 115), 0);
  const int rows_before = dark(a, 8, 8, 250, 86), rows_after = dark(b, 8, 8, 250, 86);
  EXPECT_GT(rows_before, 50);
  EXPECT_GT(rows_after, 3 * rows_before);

  // The patched program starts and shows its title screen.
  const fs::path title = root_ / "title.ppm";
  EXPECT_EQ(run(write_script("title.script", "wait 10\nshot " + title.string() + "\nquit\n")), 0) << log();
  const std::vector<uint8_t> t = pixels_of(title, 640, 480);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < t.size(); i += 3) colours.insert(uint32_t(t[i]) << 16 | uint32_t(t[i + 1]) << 8 | t[i + 2]);
  EXPECT_GT(colours.size(), 16u);
}

}  // namespace
}  // namespace installer_test

namespace installer_test {
namespace {

// orv-mkdata records the folder it made, as the game's setup would, where the installer reads it.
TEST_F(PatchRun, MkdataRecordsTheGameFolderForTheInstaller) {
  const fs::path registry = root_ / "mkdata-registry.txt";
  ASSERT_EQ(run_program(ORV_MKDATA_PATH, {"made"}, {"ORV_REGISTRY=" + registry.string()}, "mkdata.log"), 0)
      << read_file(root_ / "mkdata.log");
  EXPECT_TRUE(fs::exists(root_ / "made" / "data" / "events.lod"));
  plat::registry_use_file(registry.string());
  EXPECT_EQ(read_game_path(), fs::canonical(root_ / "made").string() + "/");
  plat::registry_use_memory();
  EXPECT_EQ(run_program(ORV_MKDATA_PATH, {"--no-app-path"}, {"ORV_REGISTRY=" + registry.string()}, "usage.log"), 2);
}

}  // namespace
}  // namespace installer_test
