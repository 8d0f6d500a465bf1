// Fuzz target: key names, as the settings store keeps the key bindings and as scripts name keys.
// The input is a list of names, one per line. Each name is looked up both ways (a name that names
// a key gives that key's name back, which names the same key); then the names are stored as the
// bindings' values and the bindings are loaded from them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyBindings.h"
#include "engine/system/Settings.h"
#include "fuzz_support.h"
#include "plat/registry.h"
#include "plat/script.h"

namespace {

constexpr const char* kValues[] = {
    "KEY_FORWARD",  "KEY_BACKWARD",  "KEY_LEFT",      "KEY_RIGHT",    "KEY_YELL",      "KEY_JUMP",
    "KEY_COMBAT",   "KEY_CASTREADY", "KEY_ATTACK",    "KEY_EVENTTRIGGER", "KEY_CAST",  "KEY_PASS",
    "KEY_CHARCYCLE", "KEY_QUEST",    "KEY_QUICKREF",  "KEY_REST",     "KEY_TIMECAL",   "KEY_AUTONOTES",
    "KEY_MAPBOOK",  "KEY_ALWAYSRUN", "KEY_LOOKUP",    "KEY_LOOKDOWN", "KEY_CENTERVIEWPT", "KEY_ZOOMIN",
    "KEY_ZOOMOUT",  "KEY_FLYUP",     "KEY_FLYDOWN",   "KEY_LAND",     "KEY_STEPLEFT",  "KEY_STEPRIGHT",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  std::vector<std::string> names;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && names.size() < 64) {
    const size_t end = rest.find('\n');
    names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  for (const std::string& name : names) {
    const int32_t code = KeyBindings::key_code_from_name(name.c_str());
    if (code >= 0) {
      const std::string back = KeyBindings::key_name_from_code(uint32_t(code));
      if (KeyBindings::key_code_from_name(back.c_str()) != code) std::abort();
    }
    plat::script_key_code(name);
  }
  KeyBindings::key_name_from_code(size ? data[0] : 0);
  plat::registry_use_memory();
  for (size_t i = 0; i < names.size() && i < std::size(kValues); ++i) registry_write_string(kValues[i], names[i].c_str());
  KeyBindings bindings;
  bindings.load();
  for (int slot = 0; slot < 30; ++slot) {
    const uint32_t key = bindings.key(slot);
    if (key == 0 || key > 255) std::abort();
  }
  bindings.save();
  return 0;
}
