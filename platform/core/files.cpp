#include "plat/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace plat {

namespace {

std::mutex override_mutex;
std::optional<uint64_t> free_space_override;

// In-memory files by name: made by the first set_memory_file (tests and fuzz targets only) and
// never destroyed (files may be opened during static destruction).
using MemoryFileMap = std::map<std::string, std::pair<const void*, size_t>, std::less<>>;
std::mutex memory_files_mutex;
MemoryFileMap* memory_files = nullptr;

bool reading_only(const char* mode) { return mode && !std::strpbrk(mode, "wa+"); }

// The memory file of that name opened for reading, or null when there is none.
FILE* open_memory_file(std::string_view name, const char* mode) {
  if (!reading_only(mode)) return nullptr;
  std::lock_guard lock(memory_files_mutex);
  if (!memory_files) return nullptr;
  auto it = memory_files->find(name);
  if (it == memory_files->end()) return nullptr;
  static char empty[1];
  void* data = it->second.second ? const_cast<void*>(it->second.first) : empty;
  return ::fmemopen(data, it->second.second, "rb");
}
std::atomic<WriteFault> write_fault{WriteFault::None};
std::atomic<unsigned> temp_counter{0};
std::mutex stage_hook_mutex;
WriteStageHook stage_hook;

// The hook's verdict for a stage (true: go on).
bool pass_stage(WriteStage stage, const std::string& path) {
  WriteStageHook hook;
  {
    std::lock_guard lock(stage_hook_mutex);
    hook = stage_hook;
  }
  return !hook || hook(stage, path);
}

bool has_stage_hook() {
  std::lock_guard lock(stage_hook_mutex);
  return static_cast<bool>(stage_hook);
}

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
  std::sort(names.begin(), names.end());
  return names;
}

// Splits a Windows-style name into its components; false when a component is refused.
bool split_components(const char* winpath, std::vector<std::string>& parts) {
  if (!winpath) return false;
  std::string current;
  for (const char* p = winpath;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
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

std::optional<std::string> resolve_path(const char* winpath) {
  return resolve_path_in(GetCurrentDirectory(), winpath);
}

std::optional<std::string> resolve_path_in(const std::string& base, const char* winpath) {
  std::vector<std::string> parts;
  if (!split_components(winpath, parts)) return std::nullopt;
  if (base.empty()) return std::nullopt;
  std::string path = base == "/" ? "" : base;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string candidate = path + "/" + part;
    if (!exists(candidate)) {
      std::string found;
      for (const std::string& name : folder_names(path.empty() ? "/" : path)) {
        if (equal_folded(name, part)) {
          found = name;
          break;
        }
      }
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
  if (winpath)
    if (FILE* f = open_memory_file(winpath, mode)) return f;
  auto path = resolve_path(winpath);
  if (!path) return nullptr;
  std::string host_mode;
  for (const char* m = mode; *m; ++m)
    if (*m != 't') host_mode += *m;
  return std::fopen(path->c_str(), host_mode.c_str());
}

FILE* open_host_file(const std::string& host_path, const char* mode) {
  if (!mode) return nullptr;
  if (FILE* f = open_memory_file(host_path, mode)) return f;
  return std::fopen(host_path.c_str(), mode);
}

void set_memory_file(const std::string& name, const void* data, size_t size) {
  std::lock_guard lock(memory_files_mutex);
  if (!memory_files) memory_files = new MemoryFileMap;
  (*memory_files)[name] = {data, size};
}

void remove_memory_file(const std::string& name) {
  std::lock_guard lock(memory_files_mutex);
  if (memory_files) memory_files->erase(name);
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
    std::lock_guard lock(override_mutex);
    if (free_space_override) {
      if (free_bytes_available) *free_bytes_available = *free_space_override;
      return true;
    }
  }
  struct statvfs vfs;
  if (folder.empty() || ::statvfs(folder.c_str(), &vfs) != 0) return false;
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

bool is_host_folder(const std::string& host_path) { return !host_path.empty() && is_folder(host_path); }

std::string program_folder() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return GetCurrentDirectory();
  return folder_of(std::string(buffer.data(), static_cast<size_t>(n)));
}

// ---- atomic rewriting ----

AtomicWriter::AtomicWriter(const std::string& host_path, std::optional<unsigned> mode) : path_(host_path) {
  // The new file takes the exact mode asked for, else the permissions of the one it replaces (a
  // new one: 0666 less the umask).
  struct stat target;
  const bool replacing = !mode && ::stat(path_.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    temp_ = path_ + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(temp_counter++);
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? (*mode & 07777) : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    const bool chmod_failed = (mode && ::fchmod(fd, static_cast<mode_t>(*mode & 07777)) != 0) ||
                              (replacing && ::fchmod(fd, target.st_mode & 07777) != 0);
    if (chmod_failed) {
      ::close(fd);
      ::unlink(temp_.c_str());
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
    temp_.clear();
  }
}

AtomicWriter::~AtomicWriter() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicWriter::write(const void* data, size_t size) {
  if (!ok()) return false;
  if (size == 0) return true;
  if (write_fault.load() == WriteFault::Write || std::fwrite(data, 1, size, file_) != size) failed_ = true;
  if (!failed_ && has_stage_hook()) {
    // What a hook sees in the temporary file is everything written so far.
    if (std::fflush(file_) != 0 || !pass_stage(WriteStage::writing, path_)) failed_ = true;
  }
  return !failed_;
}

bool AtomicWriter::commit() {
  if (!ok()) return false;
  WriteFault fault = write_fault.load();
  bool good = fault != WriteFault::Flush && std::fflush(file_) == 0 && !std::ferror(file_);
  good = good && fault != WriteFault::Sync && ::fsync(::fileno(file_)) == 0;
  good = std::fclose(file_) == 0 && good;
  file_ = nullptr;
  good = good && pass_stage(WriteStage::written, path_);
  good = good && fault != WriteFault::Rename && ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!good) {
    failed_ = true;
    return false;  // the destructor removes the temporary file
  }
  temp_.clear();
  if (!pass_stage(WriteStage::renamed, path_)) {
    failed_ = true;
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool write_file_atomic(const std::string& host_path, const void* data, size_t size, std::optional<unsigned> mode) {
  AtomicWriter writer(host_path, mode);
  return writer.write(data, size) && writer.commit();
}

void remove_stale_temporaries(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  const std::string folder = folder_of(host_path);
  const std::string prefix = (slash == std::string::npos ? host_path : host_path.substr(slash + 1)) + ".tmp";
  for (const std::string& name : folder_names(folder)) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // The rest is PID.N, digits only.
    const std::string rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size()) continue;
    if (rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos)
      continue;
    if (dot > 9) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its writer may still be at work
    const std::string path = (folder == "/" ? "" : folder) + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
}

void set_write_fault(WriteFault fault) { write_fault.store(fault); }

void set_write_stage_hook(WriteStageHook hook) {
  std::lock_guard lock(stage_hook_mutex);
  stage_hook = std::move(hook);
}

}  // namespace plat
