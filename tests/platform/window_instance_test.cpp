// The single-instance check across processes: the test program starts itself again to play the
// second instance (the test SingleInstanceChild.Helper, which does nothing unless asked).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "window_test_util.h"

extern char** environ;

using namespace plat;

namespace {

class SingleInstance : public wtest::WindowFixture {};

// Runs the helper in a new process with `mode` for `cls`; returns its exit status.
int run_helper(const std::string& mode, const std::string& cls) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("ORV_SI_", 0) == 0 || s.rfind("GTEST_", 0) == 0) continue;
    env.push_back(s);
  }
  env.push_back("ORV_SI_MODE=" + mode);
  env.push_back("ORV_SI_CLASS=" + cls);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=SingleInstanceChild.Helper";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  int spawned = posix_spawn(&pid, exe.c_str(), &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SingleInstanceChild, Helper) {
  const char* mode = std::getenv("ORV_SI_MODE");
  const char* cls = std::getenv("ORV_SI_CLASS");
  if (!mode || !cls) GTEST_SKIP() << "runs only as the second instance of SingleInstance tests";
  set_backend(make_headless_backend());
  HWND h = FindWindow(cls, nullptr);
  if (std::string(mode) == "none") {
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(is_other_instance_running(cls));
    return;
  }
  // What the program's entry does when it finds a running instance.
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(window_debug_info(h).remote);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(is_other_instance_running(cls));
  EXPECT_EQ(FindWindow(cls, nullptr), h);  // the same stand-in each time
  if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(SetForegroundWindow(GetLastActivePopup(h)));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));  // no messages cross processes
}

TEST_F(SingleInstance, SecondStartFindsTheWindowAndRaisesIt) {
  std::string cls = "SI-" + std::to_string(getpid());
  EXPECT_EQ(run_helper("none", cls), 0);
  HWND h = make_window(CS_DBLCLKS, cls.c_str());
  HWND second = CreateWindow(cls.c_str(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(window_debug_info(h).instance_lock_held);
  EXPECT_FALSE(is_other_instance_running(cls.c_str()));  // this process holds it
  ShowWindow(h, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(h));
  ASSERT_EQ(run_helper("find", cls), 0);
  // The running instance serves the request when it next looks at its messages.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  MSG m;
  while (window_debug_info(h).raise_requests == 0 && std::chrono::steady_clock::now() < until) {
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(window_debug_info(h).raise_requests, 1);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(GetForegroundWindow(), h);
  EXPECT_GE(headless_record().raises, 1);
  // Held while a window of the class lives; gone with the last one.
  DestroyWindow(h);
  EXPECT_EQ(run_helper("find", cls), 0);
  DestroyWindow(second);
  EXPECT_EQ(run_helper("find", cls), 1);
  EXPECT_EQ(run_helper("none", cls), 0);
}
