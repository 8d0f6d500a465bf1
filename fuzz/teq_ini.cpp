// Fuzz target: the ini file "teq.ini". The input is the file (in memory); the start-up's two
// readings take their values from it (the sprite archive choice, then every key), and the profile
// reader lists its sections and keys and reads each key back as a number and as a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "plat/ini.h"

namespace {

// The names of a list as the profile reader returns it (each terminated, a final terminator).
std::vector<std::string> names_in(const char* list, size_t size) {
  std::vector<std::string> names;
  for (size_t i = 0; i < size && list[i];) {
    const size_t n = strnlen(list + i, size - i);
    names.emplace_back(list + i, n);
    i += n + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  const fuzz_support::MemoryFile file("teq.ini", data, size);
  form_ini_path();
  ini_settings = {};
  app_flags = dev_options = 0;
  read_resolution_setting();
  load_ini_settings();
  // The values the game copies as texts stay terminated within their fields.
  if (!std::memchr(ini_settings.start_map, 0, sizeof ini_settings.start_map) ||
      !std::memchr(ini_settings.sky, 0, sizeof ini_settings.sky) || ini_settings.mixer_channels < 0 ||
      ini_settings.mixer_channels > 16)
    std::abort();

  const plat::Profile profile = plat::Profile::read("teq.ini");
  char list[4096];
  const plat::DWORD n = profile.get_string(nullptr, nullptr, "", list, sizeof list);
  for (const std::string& section : names_in(list, n)) {
    char keys[4096];
    const plat::DWORD k = profile.get_string(section.c_str(), nullptr, "", keys, sizeof keys);
    for (const std::string& key : names_in(keys, k)) {
      char value[64];
      profile.get_string(section.c_str(), key.c_str(), "default", value, sizeof value);
      profile.get_int(section.c_str(), key.c_str(), -1);
    }
  }
  // The calls that read the file each time give the profile's answers.
  char first[64], again[64];
  profile.get_string("screen", "vx1", "default", first, sizeof first);
  plat::GetPrivateProfileString("screen", "vx1", "default", again, sizeof again, "teq.ini");
  if (std::strcmp(first, again) != 0 ||
      profile.get_int("settings", "registry", 7) != plat::GetPrivateProfileInt("settings", "registry", 7, "teq.ini"))
    std::abort();
  char tiny[3];
  profile.get_string(nullptr, nullptr, "", tiny, sizeof tiny);
  ini_path.clear();
  return 0;
}
