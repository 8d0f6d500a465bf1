// The entry of every test program: each test process gets a runtime folder of its own, so the
// single-instance locks of windows made by tests running side by side never meet. Child processes
// that a test starts inherit their parent's folder (they test what crosses processes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path made;
  if (!std::getenv("ORV_TEST_RUNTIME_DIR")) {
    made = fs::temp_directory_path(ec) / ("orv-test-run-" + std::to_string(::getpid()));
    fs::create_directories(made, ec);
    if (!ec) {
      ::setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
      ::setenv("ORV_TEST_RUNTIME_DIR", made.c_str(), 1);
    } else {
      made.clear();
    }
  }
  // Tests never need a display or a sound card: the headless backend and OpenAL Soft's null output
  // unless told otherwise, and the build's own settings store rather than the user's.
  ::setenv("ORV_BACKEND", "headless", 0);
  ::setenv("ALSOFT_DRIVERS", "null", 0);
#ifdef ORV_TEST_REGISTRY
  ::setenv("ORV_REGISTRY", ORV_TEST_REGISTRY, 0);
#endif
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (!made.empty()) fs::remove_all(made, ec);
  return result;
}
