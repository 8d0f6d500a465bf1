// orv-mkdata [--no-app-path] OUT: builds the demo game folder under OUT (re-running rewrites it)
// and, as the game's own setup does, records the folder in the settings store: the string value
// "AppPath" of HKEY_LOCAL_MACHINE "SOFTWARE\MICROSOFT\WINDOWS\CURRENTVERSION\APP PATHS\TOLY\ORV"
// holds OUT's absolute path with a trailing "/" (the patch installer reads it). --no-app-path
// leaves the settings store alone (the build makes the installer's files that way).
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "datagen/game_folder.h"
#include "plat/registry.h"

namespace {

bool write_app_path(const std::filesystem::path& folder) {
  std::error_code ec;
  std::string value = std::filesystem::canonical(folder, ec).string();
  if (ec || value.empty()) return false;
  if (value.back() != '/') value += '/';
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS\\TOLY\\ORV",
                           0, "", plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != plat::ERROR_SUCCESS)
    return false;
  const bool ok = plat::RegSetValueEx(key, "AppPath", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                                      static_cast<plat::DWORD>(value.size() + 1)) == plat::ERROR_SUCCESS;
  plat::RegCloseKey(key);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool app_path = !(argc >= 2 && std::strcmp(argv[1], "--no-app-path") == 0);
  if (argc != (app_path ? 2 : 3) || argv[argc - 1][0] == '-' || argv[argc - 1][0] == '\0') {
    std::fprintf(stderr, "usage: orv-mkdata [--no-app-path] OUT\n");
    return 2;
  }
  const std::filesystem::path out = argv[argc - 1];
  try {
    datagen::write_game_folder(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orv-mkdata: %s\n", e.what());
    return 1;
  }
  if (app_path && !write_app_path(out)) {
    std::fprintf(stderr, "orv-mkdata: the game folder could not be recorded in the settings store (%s)\n",
                 plat::registry_default_path().c_str());
    return 1;
  }
  std::printf("orv-mkdata: game folder written to %s\n", out.string().c_str());
  return 0;
}
