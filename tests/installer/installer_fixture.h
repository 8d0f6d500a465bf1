// The installer's form in-process: a game folder with marker bytes in the five files, a settings
// store in a file of its own, five small resources, the headless form backend and a virtual clock.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PatchForm.h"
#include "plat/clock.h"
#include "plat/cp1251.h"
#include "plat/files.h"
#include "plat/form.h"
#include "plat/registry.h"

namespace installer_test {

namespace fs = std::filesystem;

// The five targets inside the game folder, in step order, with their modes after a patch.
struct Target {
  const char* resource;
  const char* path;
  unsigned mode;
};
inline constexpr Target kTargets[5] = {{"TEQTEXTCAS", "teqtext.cas", 0644},
                                       {"TEQTEXTNON", "teqtext.non", 0644},
                                       {"ORV", "orv", 0755},
                                       {"ORVTEXT", "liborvtext.so", 0644},
                                       {"EVENTS", "data/events.lod", 0644}};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline unsigned mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// Every file under a folder with its bytes (a picture of what is on disk).
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[fs::relative(e.path(), folder).string()] = e.is_directory() ? "<folder>" : read_file(e.path());
  return files;
}

inline std::string utf8(const std::string& cp1251) { return plat::cp1251_to_utf8(cp1251); }

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orv-installer-" + std::to_string(std::random_device{}()));
    game_ = root_ / "game";
    fs::create_directories(game_ / "data");
    for (size_t i = 0; i < 5; ++i) {
      // Distinct new bytes of a few kilobytes, so that a stop in the middle leaves a part.
      std::string bytes(3000 + 100 * i, '\0');
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 31 + i * 7) & 0xFF);
      new_bytes_[i] = bytes;
      old_bytes_[i] = "old " + std::string(kTargets[i].path);
      write_file(game_ / kTargets[i].path, old_bytes_[i]);
    }
    for (size_t i = 0; i < 5; ++i)
      entries_[i] = {kTargets[i].resource, reinterpret_cast<const uint8_t*>(new_bytes_[i].data()), new_bytes_[i].size()};
    plat::set_resources(entries_);
    registry_file_ = root_ / "registry.txt";
    plat::registry_use_file(registry_file_.string());
    plat::set_form_backend(plat::make_headless_form_backend());
    plat::stop_form_script();
    plat::application().reset();
    clock_.set_us(0);
    plat::set_clock(&clock_);
  }

  void TearDown() override {
    plat::set_write_stage_hook(nullptr);
    plat::set_write_fault(plat::WriteFault::None);
    plat::application().reset();
    plat::set_clock(nullptr);
    plat::set_form_backend(nullptr);
    plat::set_resources({});
    plat::registry_use_memory();
    std::error_code ec;
    fs::permissions(game_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Writes "AppPath" (REG_SZ with its terminator) into the installer's key.
  void set_app_path(const std::string& value) {
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, kGamePathKey, 0, "", 0, plat::KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValueEx(key, kGamePathValue, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                                  static_cast<plat::DWORD>(value.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
  }

  // Creates the form and runs the message loop until its timer has read the registry.
  void start(TForm1& form) {
    plat::application().create_form(form);
    for (int i = 0; i < 20 && form.Timer1.enabled(); ++i) {
      clock_.advance_ms(1);
      plat::application().process_messages();
    }
    ASSERT_FALSE(form.Timer1.enabled());
    ASSERT_TRUE(form.visible());
  }

  std::vector<std::string> log(const TForm1& form) const {
    std::vector<std::string> lines;
    for (const std::string& line : form.RichEdit1.lines()) lines.push_back(utf8(line));
    return lines;
  }

  fs::path target(size_t i) const { return game_ / kTargets[i].path; }
  // True when the target holds its new bytes, false for the old ones; a failure for anything else.
  bool is_new(size_t i) const {
    const std::string bytes = read_file(target(i));
    EXPECT_TRUE(bytes == new_bytes_[i] || bytes == old_bytes_[i]) << kTargets[i].path << " holds a mix or a part";
    return bytes == new_bytes_[i];
  }

  fs::path root_, game_, registry_file_;
  std::string new_bytes_[5], old_bytes_[5];
  plat::ResourceEntry entries_[5];
  plat::VirtualClock clock_{0};
};

inline const std::vector<std::string> kSuccessLines = {
    "Заменен файл teqtext.cas", "Заменен файл teqtext.non", "Заменен файл orv.exe", "Заменен файл orvtext.dll",
    "Заменен файл events.lod"};
inline const std::vector<std::string> kFailureLines = {
    "Произошла ошибка при замене файла TEQTEXT.CAS!", "Произошла ошибка при замене файла TEQTEXT.NON!",
    "Произошла ошибка при замене файла ORV.EXE!", "Произошла ошибка при замене файла ORVTEXT.DLL!",
    "Произошла ошибка при замене файла EVENTS.LOD!"};
inline const std::string kRegistryOk = "Запись в реестре:   OK";
inline const std::string kMissing = "Игра не установлена, или повреждена запись в реестре!";
inline const std::string kDone = "Патч успешно установлен!";

}  // namespace installer_test
