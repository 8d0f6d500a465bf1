// Files and folders addressed by Windows-style names inside the game folder (the current folder),
// the path resolver behind them, free disk space, and atomic rewriting of files. Owned by the
// platform core; every game component that opens a file calls it.
//
// Names that come from data, saves, the ini file or scripts are outside input: resolve_path refuses
// "..", ".", drive letters and any ':' , absolute names and empty components (nullopt), so a name
// can never reach outside the game folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// A Windows-style name ("data\icons.lod"; '/' is accepted too) inside the current folder -> the
// host path. Each component is matched exactly first, else without regard to ASCII letter case
// (the first such name in byte order when several match). A missing last component is allowed
// (for creating files) and keeps its given spelling; a missing folder before it is not.
std::optional<std::string> resolve_path(const char* winpath);
// The same inside another folder (a host path, such as the CD folder of the settings).
std::optional<std::string> resolve_path_in(const std::string& base_host_path, const char* winpath);

// Resolves, then std::fopen; nullptr when the name is refused or the file cannot be opened.
// A 't' in the mode (Windows text mode) is ignored.
FILE* fopen(const char* winpath, const char* mode);
bool file_exists(const char* winpath);                   // exists and is not a folder
std::optional<uint64_t> file_size(const char* winpath);  // nullopt when missing or not a file
bool CreateDirectory(const char* winpath);               // false when refused, existing or failed
bool DeleteFile(const char* winpath);
// Renames `from` over `to` in one step (the target is replaced whole or not at all).
bool replace_file(const char* from_winpath, const char* to_winpath);
// Free bytes available to the user in the file system holding `winpath` ("" is the current
// folder; a file's own folder when it names a file or a missing last component).
bool GetDiskFreeSpaceEx(const char* winpath, uint64_t* free_bytes_available);
// Tests: report this many free bytes instead of asking the file system (nullopt: ask again).
void set_free_disk_space_override(std::optional<uint64_t> bytes);

std::string GetCurrentDirectory();                   // host path of the current folder
bool SetCurrentDirectory(const std::string& host_path);
// Names in a folder ("" is the current folder), without "." and "..", sorted by byte order;
// empty when refused or missing.
std::vector<std::string> list_folder(const char* winpath);
std::string program_folder();                        // folder of the running program

// Rewriting a file whole: the bytes go to a temporary file in the same folder with checked
// writes, then fflush, fsync, close and an atomic rename over the target (and an fsync of the
// folder). Any failure removes the temporary file and leaves the previous file whole.
// Paths here are host paths (resolve Windows-style names first).
class AtomicWriter {
 public:
  explicit AtomicWriter(const std::string& host_path);
  ~AtomicWriter();  // discards the temporary file unless committed
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  bool write(const void* data, size_t size);  // false (and the writer failed) on a short write
  bool commit();                              // true when the target now holds exactly the bytes
 private:
  std::string path_, temp_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};
bool write_file_atomic(const std::string& host_path, const void* data, size_t size);

// Tests: make AtomicWriter fail at one stage (until reset with None).
enum class WriteFault { None, Write, Flush, Sync, Rename };
void set_write_fault(WriteFault fault);

}  // namespace plat
