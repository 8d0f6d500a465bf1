#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/MemoryManager.h"
#include "plat/msgbox.h"
#include "plat/process.h"

namespace fuzz_support {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  memory_manager.reserve(0);
  plat::set_message_box_hook([](plat::HWND, const std::string&, const std::string&, uint32_t) { return plat::IDOK; });
  plat::set_debug_output_hook([](const std::string&) {});
  // Error logs and input files land in a folder of their own.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("orv-fuzz-" + std::to_string(static_cast<unsigned long>(::getpid())));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  static std::filesystem::path scratch = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(scratch, ec);
  });
}

bool write_input(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz_support
