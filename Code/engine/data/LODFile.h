// The archive container over one ".lod" file.
//
// Owned by the engine shell. Users: the texture and sprite archives, the picture reader, the
// fonts, the level loaders and the save and load code; the data generator uses lod_name_compare.
//
// Two kinds of archive share the class:
// - data archives ("data\icons.lod", "data\bitmaps.lod"...): several named directories, opened
//   read-only with open_archive, one directory chosen with select_directory; indexes are sorted by
//   lod_name_compare and searched by binary_search;
// - working archives ("data\new.lod", "data\games.lod", saved games): one directory at offset 288,
//   opened with open, changed with write_entry or rebuilt with begin_append / append_entry /
//   end_append, made empty with create.
// find hands back the open file positioned at an entry's first data byte; the caller reads it.
//
// Everything read from a file is checked before use: the magic, every count, offset and size
// against the file's size and the buffers' capacities, and every directory and entry name for its
// terminating zero (the header's version and description texts are never read, so not checked).
// A file that fails a check is refused as if it could not be opened. A rewrite builds the new
// file beside the old one with checked reads and writes and renames it over the old one in one
// step; any failure leaves the old file whole and returns a non-zero result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The name order of every archive: bytes compared as unsigned values after folding 'A'-'Z' onto
// 'a'-'z' (nothing else is folded). <0, 0 or >0 like strcmp; 0 means the same entry.
inline int lod_name_compare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// The 256-byte file header.
struct LODHeader {
  char magic[4];             // "LOD\0"
  // The two texts are never checked nor read as texts: a file's 80 bytes are kept as they are
  // (terminated or not) and written back unchanged when a working archive is rewritten.
  char version[80];          // "ORVEN" in working archives
  char description[80];      // "newmaps for ORVEN" in working archives
  int32_t number164;         // 100 in archives the system creates
  int32_t number168;         // 0 in archives the system creates
  int32_t directory_count;
  uint8_t reserved[80];

  void clear();
  // Parses 256 bytes (always true: no field of the header is judged here).
  bool parse(const uint8_t* bytes);
  void serialize(uint8_t* out) const;  // 256 bytes
};
static_assert(sizeof(LODHeader) == 256);
static_assert(offsetof(LODHeader, number164) == 164 && offsetof(LODHeader, directory_count) == 172);

// The 32-byte record of both the directory table and the entry indexes. In a directory entry the
// offset counts from the start of the file, the size covers the index and all data of the
// directory, and version1 holds the (signed 16-bit) entry count. In an index entry the offset counts
// from the start of the directory and version1, version2 are the entry's version words.
struct LODEntry {
  char name[16];
  int32_t offset;
  int32_t size;
  int32_t reserved;
  uint16_t version1;
  uint16_t version2;

  LODEntry() { clear(); }
  void clear();
  int16_t entry_count() const { return static_cast<int16_t>(version1); }
  void set_entry_count(int16_t n) { version1 = static_cast<uint16_t>(n); }
  // Parses 32 bytes; false when the name has no terminating zero.
  bool parse(const uint8_t* bytes);
  void serialize(uint8_t* out) const;  // 32 bytes
};
static_assert(sizeof(LODEntry) == 32);
static_assert(offsetof(LODEntry, offset) == 16 && offsetof(LODEntry, version1) == 28);

class LODFile {
 public:
  static constexpr int kMaxDirectories = 5;       // the directory array of a data archive
  static constexpr int kMaxChapterEntries = 300;  // a working archive opens with at most this many
  static constexpr int kMaxAppendEntries = 299;   // a bulk build holds at most this many
  static constexpr int32_t kWorkingDirectoryOffset = 288;
  static constexpr int kMaxPath = 255;

  // Results of write_entry, begin_append and end_append.
  enum Result {
    kDone = 0,
    kNotOpen = 1,
    kNoIndex = 2,            // write_entry: no entry index
    kNoCopyBuffer = 3,       // write_entry: no copy buffer (begin_append says kNoAppendBuffer)
    kRefused = 4,            // write_entry: the mode refuses, the entry is invalid, or a data archive
    kNoTempFile = 5,         // the new file cannot be created (begin_append: no copy buffer)
    kIndexFull = 6,          // write_entry: inserting would exceed the index slots
    kNoAppendFile = 7,       // begin_append: "lodapp.tmp" cannot be created
    kRewriteFailed = 8,      // a read, write or rename failed; the archive is unchanged and open
    kReopenFailed = 9,       // the new file is in place but could not be opened again
  };
  static constexpr int kNoAppendBuffer = 5;

  LODFile();
  ~LODFile();
  LODFile(const LODFile&) = delete;
  LODFile& operator=(const LODFile&) = delete;

  void allocate_buffers(int entries, int copy_bytes);
  void free_buffers();

  // Working archives. Needs the entry index of allocate_buffers.
  bool open(const char* path, bool read_only);
  // Data archives: 0, or 1 when the file cannot be opened or is not a valid archive.
  int open_archive(const char* path, bool read_only);
  // 0; 3 when no directory has that name; 4 when the directory's index is damaged.
  int select_directory(const char* name);

  // The open file at the entry's first data byte, or null; `size` gets the entry's size.
  FILE* find(const char* name, bool linear, int32_t* size = nullptr);
  // Reads the whole entry (binary search) into `bytes`; false when it is missing or cannot be read.
  bool read_whole(const char* name, std::vector<uint8_t>& bytes);
  bool exists(const char* name) const;
  int binary_search(const char* name) const;  // index, or -1
  int linear_search(const char* name) const;  // index, or -1

  // mode 0 replace or insert; 1 replace only with newer version words; 2 insert only.
  int write_entry(const LODEntry& entry, const void* data, int mode);
  int begin_append();
  bool append_entry(const LODEntry& entry, const void* data);
  int end_append();
  // 0; 1 this container is open; 2 the directory entry has an empty name; 3 cannot be created.
  int create(const LODHeader& header, const LODEntry& directory_entry, const char* path);

  void close();
  void close_and_free();
  void free_index();
  bool reopen();

  // State.
  bool is_open() const { return open_; }
  FILE* file() const { return file_; }
  const char* path() const { return path_; }
  const LODHeader& header() const { return header_; }
  const char* directory_name() const { return dir_name_; }
  int directory_number() const { return dir_number_; }
  int32_t directory_offset() const { return dir_offset_; }
  int32_t directory_size() const { return dir_size_; }
  int entry_count() const { return entry_count_; }
  int index_capacity() const { return index_capacity_; }
  const LODEntry& entry(int i) const { return index_[i]; }
  // Directory i (0 to the header's directory count - 1) of an open data archive.
  const LODEntry& directory_entry(int i) const { return directories_[i]; }
  int copy_buffer_size() const { return copy_size_; }
  bool appending() const { return append_file_ != nullptr; }

 private:
  enum class Kind { none, working, data };

  bool open_file(const char* path, bool read_only);
  void forget_directory();
  void free_index_block();
  void free_directories();
  bool read_index(int32_t count, int32_t dir_size);
  bool check_directory(const LODEntry& d) const;
  int rewrite(const LODEntry* entries, int count, int new_entry, const void* new_data);
  void discard_append_file();

  FILE* file_ = nullptr;
  char path_[kMaxPath + 1] = {};
  bool open_ = false;
  Kind kind_ = Kind::none;
  int64_t file_size_ = 0;
  uint8_t* copy_buffer_ = nullptr;
  int copy_size_ = 0;
  LODHeader header_;
  LODEntry* directories_ = nullptr;  // kMaxDirectories slots, data archives
  char dir_name_[16] = {};
  int dir_number_ = 0;
  int32_t dir_size_ = 0;
  int entry_count_ = 0;
  int32_t dir_offset_ = 0;
  LODEntry* index_ = nullptr;
  int index_capacity_ = 0;
  FILE* append_file_ = nullptr;
  bool append_failed_ = false;
};
