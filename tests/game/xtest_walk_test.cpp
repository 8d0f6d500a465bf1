// The real SDL window under a virtual X server: the program runs in "d01" on Xvfb, the X test
// extension clicks New Game and holds the up arrow, and the window's picture before and after
// shows the party moved. Skipped when Xvfb, the X library or the X test extension library is
// absent. ORV_XTEST_SHOTS=DIR keeps the two captures there as PPM files.
// The test framework first: the X headers define macros (None, Bool, Status) that its own
// templates would otherwise meet.
#include "game/orv_run.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

// The few X calls the test makes, looked up at run time (the libraries have no headers or link
// files here).
struct X {
  void* x11 = nullptr;
  void* xtst = nullptr;
  Display* (*open_display)(const char*) = nullptr;
  int (*close_display)(Display*) = nullptr;
  Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
  Status (*get_window_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
  XImage* (*get_image)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
  KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  int (*free)(void*) = nullptr;
  Bool (*translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  // The X test extension: keys, buttons and pointer motion as if from the devices.
  int (*fake_key)(Display*, unsigned int, Bool, unsigned long) = nullptr;
  int (*fake_button)(Display*, unsigned int, Bool, unsigned long) = nullptr;
  int (*fake_motion)(Display*, int, int, int, unsigned long) = nullptr;

  bool load() {
    x11 = dlopen("libX11.so.6", RTLD_NOW);
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    auto get = [](void* lib, const char* name, auto& fn) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    return get(x11, "XOpenDisplay", open_display) && get(x11, "XCloseDisplay", close_display) &&
           get(x11, "XQueryTree", query_tree) && get(x11, "XGetWindowAttributes", get_window_attributes) &&
           get(x11, "XGetImage", get_image) && get(x11, "XKeysymToKeycode", keysym_to_keycode) &&
           get(x11, "XSync", sync) && get(x11, "XFree", free) && get(x11, "XTranslateCoordinates", translate) &&
           get(xtst, "XTestFakeKeyEvent", fake_key) && get(xtst, "XTestFakeButtonEvent", fake_button) &&
           get(xtst, "XTestFakeMotionEvent", fake_motion);
  }
};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class XTestWalkTest : public orv_run::OrvRunTest {
 protected:
  void TearDown() override {
    // The connection goes before the server: the X library ends the process on a lost server.
    if (game_pid_ > 0) stop(game_pid_);
    if (display_ && x_.close_display) x_.close_display(display_);
    if (server_pid_ > 0) stop(server_pid_);
    OrvRunTest::TearDown();
  }

  static void stop(pid_t pid) {
    kill(pid, SIGTERM);
    wait_for(pid, 5);  // killed when it has not ended by then
  }

  static pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
                     const fs::path& log) {
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args, e = env;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Starts Xvfb on a free display; its number, or -1.
  int start_server() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    server_pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                         "-nolisten", "tcp"},
                        {"PATH=/usr/bin:/bin"}, root_, root_ / "xvfb.log");
    close(fds[1]);
    std::string number;
    char c;
    while (server_pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? -1 : std::atoi(number.c_str());
  }

  // The program's top-level window of 640 x 480 and its place on the screen.
  bool find_window(Window* out, int* x, int* y) {
    Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned int count = 0;
    if (!x_.query_tree(display_, root, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!x_.get_window_attributes(display_, children[i], &attributes)) continue;
      if (attributes.map_state != IsViewable || attributes.width != 640 || attributes.height != 480) continue;
      Window child;
      x_.translate(display_, children[i], root, 0, 0, x, y, &child);
      *out = children[i];
      found = true;
    }
    if (children) x_.free(children);
    return found;
  }

  // The window's picture as a binary PPM.
  std::vector<uint8_t> capture(Window window) {
    std::vector<uint8_t> ppm;
    XImage* image = x_.get_image(display_, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
    if (!image) return ppm;
    const std::string header = "P6\n640 480\n255\n";
    ppm.assign(header.begin(), header.end());
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        ppm.push_back(uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask)));
        ppm.push_back(uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask)));
        ppm.push_back(uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask)));
      }
    XDestroyImage(image);
    return ppm;
  }

  void click(int x, int y) {
    x_.fake_motion(display_, 0, x, y, 0);
    x_.fake_button(display_, 1, True, 0);
    x_.sync(display_, False);
    sleep_ms(80);
    x_.fake_button(display_, 1, False, 0);
    x_.sync(display_, False);
  }

  X x_;
  Display* display_ = nullptr;
  pid_t server_pid_ = -1, game_pid_ = -1;
};

size_t differing_view_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // The 3D view's rectangle (8, 8)-(468, 351), as the frame composition places it.
  size_t n = 0;
  for (int y = 8; y < 352; ++y)
    for (int x = 8; x < 469; ++x) {
      const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
      if (std::memcmp(&a[i], &b[i], 3) != 0) ++n;
    }
  return n;
}

TEST_F(XTestWalkTest, ArrowKeysWalkThePartyInTheWindow) {
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
  if (!x_.load()) GTEST_SKIP() << "no X library or X test extension library";
  const int number = start_server();
  if (number < 0) GTEST_SKIP() << "Xvfb did not start";
  const std::string name = ":" + std::to_string(number);
  display_ = x_.open_display(name.c_str());
  ASSERT_NE(display_, nullptr);
  std::vector<std::string> env = {"DISPLAY=" + name,
                                  "ORV_BACKEND=sdl",
                                  "ORV_SOUND=record",
                                  "ORV_REGISTRY=" + (root_ / "registry.txt").string(),
                                  "XDG_RUNTIME_DIR=" + run_.string(),
                                  "HOME=" + root_.string(),
                                  "LIBGL_ALWAYS_SOFTWARE=1"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0 || std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0 ||
        std::strncmp(*e, "PATH=", 5) == 0)
      env.push_back(*e);
  game_pid_ = spawn({(game_ / "orv").string(), "-window", "-noanim"}, env, game_, root_ / "orv.log");
  ASSERT_GT(game_pid_, 0);
  Window window = 0;
  int wx = 0, wy = 0;
  for (int i = 0; i < 600 && !find_window(&window, &wx, &wy); ++i) sleep_ms(100);
  ASSERT_NE(window, Window(0)) << log();
  // The title, then New Game (as the scripted walk clicks it), Enter on the party-creation screen
  // (the premade party is accepted); the party stands in the hall.
  sleep_ms(3000);
  click(wx + 560, wy + 180);
  sleep_ms(2000);
  const KeyCode enter = x_.keysym_to_keycode(display_, XK_Return);
  x_.fake_key(display_, enter, True, 0);
  x_.fake_key(display_, enter, False, 0);
  x_.sync(display_, False);
  std::vector<uint8_t> before, settled;
  for (int i = 0; i < 60; ++i) {  // until the view stops changing
    sleep_ms(500);
    settled = capture(window);
    if (!before.empty() && before.size() == settled.size() && differing_view_pixels(before, settled) == 0) break;
    before = settled;
  }
  ASSERT_EQ(before.size(), size_t(15 + 640 * 480 * 3));
  // Hold the up arrow: the party walks east through the hall.
  const KeyCode up = x_.keysym_to_keycode(display_, XK_Up);
  x_.fake_motion(display_, 0, wx + 240, wy + 180, 0);
  x_.fake_key(display_, up, True, 0);
  x_.sync(display_, False);
  sleep_ms(2500);
  x_.fake_key(display_, up, False, 0);
  x_.sync(display_, False);
  sleep_ms(1000);
  const std::vector<uint8_t> after = capture(window);
  ASSERT_EQ(after.size(), before.size());
  if (const char* dir = std::getenv("ORV_XTEST_SHOTS")) {
    std::ofstream(fs::path(dir) / "xtest-before.ppm", std::ios::binary).write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size()));
    std::ofstream(fs::path(dir) / "xtest-after.ppm", std::ios::binary).write(reinterpret_cast<const char*>(after.data()), std::streamsize(after.size()));
  }
  // The walk changed most of the view.
  EXPECT_GT(differing_view_pixels(before, after), size_t(461 * 344 / 3)) << log();
}

}  // namespace
