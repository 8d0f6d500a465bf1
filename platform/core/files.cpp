/*
 * Maps Windows-style relative names onto the host's case-sensitive file system and does the file
 * work there. A name is split, checked and matched one component at a time, by default from the
 * current directory, and the host call then gets the resulting path. AtomicWriter takes a host
 * path directly and builds the new content in a temporary file that replaces the target on commit.
 * The free-space override and the write fault are shared by the whole process.
 */
#include "plat/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::mutex override_mutex;
std::optional<uint64_t> free_space_override;
std::atomic<WriteFault> write_fault{WriteFault::None};
std::atomic<unsigned> temp_counter{0};

// Folds ASCII letters only; other bytes must match exactly, so Cyrillic names that differ in case
// stay different.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> folder_names(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  // readdir gives no fixed order. Sorting makes the choice between "DATA" and "Data" the same on
  // each run: "DATA" comes first.
  std::sort(names.begin(), names.end());
  return names;
}

// Splits a Windows-style name into its components; false when a component is refused.
bool split_components(const char* winpath, std::vector<std::string>& parts) {
  if (!winpath) return false;
  std::string current;
  for (const char* p = winpath;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      // An empty component comes from a leading, doubled or trailing separator, so "\a", "a\\b"
      // and "a\" are all refused. With ".." refused too, a name can neither start at the root nor
      // step up from its base.
      if (current.empty() || current == "." || current == "..") return false;
      if (current.find(':') != std::string::npos) return false;  // drive letters, streams
      parts.push_back(std::move(current));
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return true;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::optional<std::string> resolve_path(const char* winpath) { return resolve_path_in(GetCurrentDirectory(), winpath); }

std::optional<std::string> resolve_path_in(const std::string& base, const char* winpath) {
  std::vector<std::string> parts;
  if (!split_components(winpath, parts)) return std::nullopt;
  if (base.empty()) return std::nullopt;
  std::string path = base == "/" ? "" : base;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string candidate = path + "/" + part;
    // An exact spelling is taken as it is; the folder is listed only when that fails.
    if (!exists(candidate)) {
      std::string found;
      for (const std::string& name : folder_names(path.empty() ? "/" : path)) {
        if (equal_folded(name, part)) {
          found = name;
          break;
        }
      }
      // A missing last component keeps the caller's spelling, so a new file or folder can be
      // created under that name. A missing folder before it fails the whole name. With "data" on
      // disk, "Data\new.sav" becomes "data/new.sav" under the base.
      if (!found.empty())
        candidate = path + "/" + found;
      else if (!last)
        return std::nullopt;
    }
    path = std::move(candidate);
  }
  return path;
}

FILE* fopen(const char* winpath, const char* mode) {
  if (!mode) return nullptr;
  auto path = resolve_path(winpath);
  if (!path) return nullptr;
  std::string host_mode;
  // The Windows text flag is dropped, so "rt" opens as "r" and line ends are not translated.
  for (const char* m = mode; *m; ++m)
    if (*m != 't') host_mode += *m;
  return std::fopen(path->c_str(), host_mode.c_str());
}

bool file_exists(const char* winpath) {
  auto path = resolve_path(winpath);
  return path && exists(*path) && !is_folder(*path);
}

std::optional<uint64_t> file_size(const char* winpath) {
  auto path = resolve_path(winpath);
  struct stat st;
  if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool CreateDirectory(const char* winpath) {
  auto path = resolve_path(winpath);
  return path && ::mkdir(path->c_str(), 0777) == 0;
}

bool DeleteFile(const char* winpath) {
  auto path = resolve_path(winpath);
  return path && !is_folder(*path) && ::unlink(path->c_str()) == 0;
}

bool replace_file(const char* from_winpath, const char* to_winpath) {
  auto from = resolve_path(from_winpath);
  auto to = resolve_path(to_winpath);
  return from && to && exists(*from) && ::rename(from->c_str(), to->c_str()) == 0;
}

bool GetDiskFreeSpaceEx(const char* winpath, uint64_t* free_bytes_available) {
  std::string folder;
  if (!winpath || !*winpath) {
    folder = GetCurrentDirectory();
  } else {
    auto path = resolve_path(winpath);
    if (!path) return false;
    folder = is_folder(*path) ? *path : folder_of(*path);
  }
  {
    // The override is looked at after the name is resolved, so a name that cannot be resolved
    // still fails while it is set.
    std::lock_guard lock(override_mutex);
    if (free_space_override) {
      if (free_bytes_available) *free_bytes_available = *free_space_override;
      return true;
    }
  }
  struct statvfs vfs;
  if (folder.empty() || ::statvfs(folder.c_str(), &vfs) != 0) return false;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  if (free_bytes_available)
    *free_bytes_available = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  return true;
}

void set_free_disk_space_override(std::optional<uint64_t> bytes) {
  std::lock_guard lock(override_mutex);
  free_space_override = bytes;
}

std::string GetCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // A path longer than the buffer doubles it and tries again. Other errors give an empty string,
  // which resolve_path_in refuses as a base.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool SetCurrentDirectory(const std::string& host_path) { return ::chdir(host_path.c_str()) == 0; }

std::vector<std::string> list_folder(const char* winpath) {
  if (!winpath || !*winpath) return folder_names(GetCurrentDirectory());
  auto path = resolve_path(winpath);
  if (!path) return {};
  return folder_names(*path);
}

std::string program_folder() {
  std::vector<char> buffer(PATH_MAX + 1);
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return GetCurrentDirectory();
  return folder_of(std::string(buffer.data(), static_cast<size_t>(n)));
}

// ---- atomic rewriting ----

AtomicWriter::AtomicWriter(const std::string& host_path) : path_(host_path) {
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    // The temporary file lies beside the target because a rename works only within one file
    // system. The process id and the counter keep the names of concurrent writers apart.
    temp_ = path_ + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(temp_counter++);
    // O_EXCL refuses a file that already exists, so nobody else's file is overwritten; a taken
    // name leads to the next number, and other errors end the attempts.
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      ::unlink(temp_.c_str());
      break;
    }
  }
  if (!file_) {
    failed_ = true;
    // With no file created, the name is forgotten so that the destructor has nothing to remove.
    temp_.clear();
  }
}

// After a successful commit both members are cleared and nothing happens here. Otherwise the
// temporary file is removed and the target keeps its old bytes.
AtomicWriter::~AtomicWriter() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicWriter::write(const void* data, size_t size) {
  if (!ok()) return false;
  if (size == 0) return true;
  // A failure sticks: failed_ is not reset, so one short write keeps the later commit from
  // replacing the target.
  if (write_fault.load() == WriteFault::Write || std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool AtomicWriter::commit() {
  if (!ok()) return false;
  // The order matters: the buffer is flushed, the data synced to disk, the file closed, and only
  // then renamed. A rename before the sync could leave the target's name on incomplete data after
  // a crash.
  WriteFault fault = write_fault.load();
  bool good = fault != WriteFault::Flush && std::fflush(file_) == 0 && !std::ferror(file_);
  good = good && fault != WriteFault::Sync && ::fsync(::fileno(file_)) == 0;
  // fclose stands first in the condition so that the file is closed even when an earlier step
  // failed.
  good = std::fclose(file_) == 0 && good;
  file_ = nullptr;
  good = good && fault != WriteFault::Rename && ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!good) {
    failed_ = true;
    return false;  // the destructor removes the temporary file
  }
  temp_.clear();
  // Make the rename itself durable.
  int dir = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so a folder that cannot be opened or synced does not turn
  // the result into a failure.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool write_file_atomic(const std::string& host_path, const void* data, size_t size) {
  AtomicWriter writer(host_path);
  return writer.write(data, size) && writer.commit();
}

void set_write_fault(WriteFault fault) { write_fault.store(fault); }

}  // namespace plat
