// The single-instance lock of a window class across processes, and the request a second start
// leaves for the running instance (restore and raise its window).
//
// The lock is an flock on $XDG_RUNTIME_DIR/orv-CLASS.lock (else /tmp/orv-UID-CLASS.lock) held
// while the process has a top-level window of that class. Lock files are never deleted (deleting
// one while another process opens it would let two processes hold "the" lock). The request is a
// file beside it, CLASS.lock.raise, which the holder polls when it retrieves messages.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "plat/backend.h"
#include "plat/window.h"
#include "window_internal.h"

namespace plat {

namespace {

struct Held {
  int fd = -1;
  int windows = 0;
  std::string path;
};

std::map<std::string, Held>& held() {
  static std::map<std::string, Held> m;
  return m;
}

std::string key_of(const std::string& class_name) {
  std::string k;
  for (char c : class_name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    k += plain ? c : '_';
  }
  return k;
}

std::string lock_path(const std::string& class_name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (dir && *dir && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
    return std::string(dir) + "/orv-" + key_of(class_name) + ".lock";
  return "/tmp/orv-" + std::to_string(::getuid()) + "-" + key_of(class_name) + ".lock";
}

std::chrono::steady_clock::time_point last_poll;

}  // namespace

namespace detail {

void instance_window_created(Window& window, HWND) {
  std::string key = key_of(window.class_name);
  auto& m = held();
  auto it = m.find(key);
  if (it != m.end()) {
    ++it->second.windows;
    return;
  }
  Held h;
  h.windows = 1;
  h.path = lock_path(window.class_name);
  int fd = ::open(h.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    h.fd = fd;
    ::unlink((h.path + ".raise").c_str());  // a request left for an earlier instance
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      ssize_t written = ::write(fd, pid.data(), pid.size());
      (void)written;  // the pid is for people looking at the file; the lock is what counts
    }
  } else if (fd >= 0) {
    ::close(fd);  // another process holds it: this window is not the instance
  }
  m[key] = h;
}

void instance_window_destroyed(Window& window, HWND) {
  auto& m = held();
  auto it = m.find(key_of(window.class_name));
  if (it == m.end()) return;
  if (--it->second.windows > 0) return;
  if (it->second.fd >= 0) {
    ::flock(it->second.fd, LOCK_UN);
    ::close(it->second.fd);
  }
  m.erase(it);
}

bool instance_lock_held(const std::string& class_name) {
  auto it = held().find(key_of(class_name));
  return it != held().end() && it->second.fd >= 0;
}

bool instance_probe(const std::string& class_name) {
  if (instance_lock_held(class_name)) return false;  // held here: no other instance
  int fd = ::open(lock_path(class_name).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool other = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ::flock(fd, LOCK_UN);
  else
    other = errno == EWOULDBLOCK;
  ::close(fd);
  return other;
}

void instance_request_raise(const std::string& class_name) {
  std::string path = lock_path(class_name) + ".raise";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text = "raise " + std::to_string(::getpid()) + "\n";
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;  // the file's existence is the request
  ::close(fd);
}

void instance_poll() {
  auto now = std::chrono::steady_clock::now();
  if (now - last_poll < std::chrono::milliseconds(20)) return;
  last_poll = now;
  for (auto& [key, h] : held()) {
    if (h.fd < 0) continue;
    std::string req = h.path + ".raise";
    if (::access(req.c_str(), F_OK) != 0) continue;
    ::unlink(req.c_str());
    // The backend's window when it is of the class, else the front-most visible one, else
    // the front-most.
    HWND target = nullptr;
    std::vector<HWND> candidates;
    for (HWND hwnd : z_order()) {
      Window* w = live(hwnd);
      if (w && key_of(w->class_name) == key) candidates.push_back(hwnd);
    }
    for (HWND hwnd : candidates)
      if (hwnd == backend_window()) target = hwnd;
    for (HWND hwnd : candidates)
      if (!target && live(hwnd)->visible) target = hwnd;
    if (!target && !candidates.empty()) target = candidates.front();
    if (target) {
      if (live(target)->iconic) ShowWindow(target, SW_RESTORE);
      if (live(target)) SetForegroundWindow(target);
      if (Window* again = live(target)) ++again->raise_requests;
    }
    break;  // the map may have changed under the window procedures
  }
}

void instance_reset() {
  for (auto& [key, h] : held()) {
    if (h.fd >= 0) {
      ::flock(h.fd, LOCK_UN);
      ::close(h.fd);
    }
  }
  held().clear();
}

}  // namespace detail
}  // namespace plat
