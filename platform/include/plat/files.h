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
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// A Windows-style name ("data\icons.lod"; '/' is accepted too) inside the current folder -> the
// host path. Each component is matched exactly first, else without regard to ASCII letter case
// (the first such name in byte order when several match). A missing last component is allowed
// (for creating files) and keeps its given spelling; a missing folder before it is not.
std::optional<std::string> resolve_path(const char* winpath);
// The same inside another folder (a host path) instead of the current one.
std::optional<std::string> resolve_path_in(const std::string& host_folder, const char* winpath);

// Resolves, then std::fopen; nullptr when the name is refused or the file cannot be opened.
// A 't' in the mode (Windows text mode) is ignored.
FILE* fopen(const char* winpath, const char* mode);
// std::fopen of a host path (one the program formed itself, such as the folder of its own file).
FILE* open_host_file(const std::string& host_path, const char* mode);
// In-memory files, for tests and fuzz targets: while a name is set, opening it for reading with
// fopen (the same Windows-style name) or open_host_file (the same host path) reads `size` bytes
// at `data` instead of any file. The bytes are not copied: they must outlive the name. Names
// compare byte for byte as given; writing modes never see these files.
void set_memory_file(const std::string& name, const void* data, size_t size);
void remove_memory_file(const std::string& name);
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
bool is_host_folder(const std::string& host_path);   // an existing folder (links followed)

// Rewriting a file whole: the bytes go to a temporary file in the same folder with checked
// writes, then fflush, fsync, close and an atomic rename over the target (and an fsync of the
// folder). The new file keeps the permission bits of the file it replaces. Any failure removes
// the temporary file and leaves the previous file whole.
// Paths here are host paths (resolve Windows-style names first).
//
// The temporary file is named TARGET.tmpPID.N (PID the writer's process). Without a mode the new
// file gets 0666 less the umask; with one it gets exactly that mode (0755 for a program).
class AtomicWriter {
 public:
  explicit AtomicWriter(const std::string& host_path, std::optional<unsigned> mode = std::nullopt);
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
bool write_file_atomic(const std::string& host_path, const void* data, size_t size,
                       std::optional<unsigned> mode = std::nullopt);

// Removes the temporary files that writers of this target left behind when their process died
// (TARGET.tmpPID.N whose process no longer exists); those of live processes are kept.
void remove_stale_temporaries(const std::string& host_path);

// Tests: make AtomicWriter fail at one stage (until reset with None).
enum class WriteFault { None, Write, Flush, Sync, Rename };
void set_write_fault(WriteFault fault);

// Tests: a hook called at each stage of every AtomicWriter with the target's host path:
// `writing` after each write (the bytes so far are in the temporary file), `written` when the
// temporary file is complete, synced and closed (before the rename), `renamed` right after the
// rename (before the folder is synced). Returning false fails the writer at that stage (after
// the rename the target already holds the new bytes). An empty function removes it.
enum class WriteStage { writing, written, renamed };
using WriteStageHook = std::function<bool(WriteStage stage, const std::string& host_path)>;
void set_write_stage_hook(WriteStageHook hook);

}  // namespace plat
