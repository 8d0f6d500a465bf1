// Fuzz target: the settings store's file. The input is the file's text; the store is filled from
// it, the game's settings reads run over it (DWORDs with their defaults, key names as texts), and
// the text the store would write is read back: it must give itself again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/KeyBindings.h"
#include "engine/system/Settings.h"
#include "fuzz_support.h"
#include "plat/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::registry_use_text(std::string_view(reinterpret_cast<const char*>(data), size));
  read_user_options();
  read_resolution_setting();
  for (const RegistryDword& value : registry_dword_defaults()) registry_read_dword(value.name, value.def);
  registry_read_dword("window X", 0);
  char text[128];
  registry_read_string("3DSoundProvider", text, sizeof text, "NONE");
  KeyBindings bindings;
  bindings.load();
  const std::string first = plat::registry_text();
  plat::registry_use_text(first);
  if (plat::registry_text() != first) std::abort();
  plat::registry_use_memory();
  return 0;
}
