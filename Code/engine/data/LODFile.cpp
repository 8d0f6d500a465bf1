/*
 * Reads and rewrites archives made of a 256-byte header, 32-byte directory records and, in each
 * directory, an index followed by the entries' data. A working archive is opened with open, which
 * fills an index block that allocate_buffers must have made beforehand; a data archive is opened
 * with open_archive, after which select_directory loads the index of one directory. Lookups search
 * that index and leave the shared file handle at the entry's data. Changes are not made in place:
 * write_entry and the sequence begin_append, append_entry, end_append both finish in rewrite,
 * which builds a new file and reopens it.
 */
#include "engine/data/LODFile.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/ByteReader.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "plat/files.h"
#include "plat/msgbox.h"

namespace {

constexpr int32_t kHeaderSize = 256;
constexpr int32_t kRecordSize = 32;
constexpr const char* kAppendFile = "lodapp.tmp";

void warning_box(const char* text, const char* caption) {
  plat::MessageBox(nullptr, text, caption, plat::MB_OK | plat::MB_ICONWARNING);
}

// Stores the low byte first whatever the host's byte order: 288 (0x120) becomes 20 01 00 00.
void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Keeps at most 15 characters and zeroes the rest, so the field is always terminated and no stale
// bytes reach the disk.
void copy_name(char (&dst)[16], const char* src) {
  std::memset(dst, 0, sizeof dst);
  std::strncpy(dst, src, sizeof dst - 1);
}

bool name_terminated(const char (&name)[16]) { return std::memchr(name, 0, sizeof name) != nullptr; }

// Reads exactly n bytes at the file's position.
bool read_exact(FILE* f, void* out, size_t n) { return n == 0 || std::fread(out, 1, n, f) == n; }

// open_file refuses archives above INT32_MAX bytes, so a position inside an archive fits even a
// 32-bit long.
bool seek_to(FILE* f, int64_t pos) { return std::fseek(f, static_cast<long>(pos), SEEK_SET) == 0; }

// Leaves the file at its start; a failed seek or ftell comes back as -1, which open_file refuses.
int64_t size_of(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long n = std::ftell(f);
  std::rewind(f);
  return n;
}

// The block is raw memory, so each slot is constructed in place. A slot gets kRecordSize bytes,
// which an LODEntry in memory must therefore not exceed. Null when the allocation fails.
LODEntry* new_entry_block(int slots, const char* tag) {
  void* block = memory_manager.alloc(nullptr, slots * kRecordSize, tag);
  if (!block) return nullptr;
  auto* entries = static_cast<LODEntry*>(block);
  for (int i = 0; i < slots; ++i) new (&entries[i]) LODEntry();
  return entries;
}

}  // namespace

// ---- records ----

void LODHeader::clear() { std::memset(this, 0, sizeof *this); }

bool LODHeader::parse(const uint8_t* bytes) {
  // The fields fill the header exactly: 4 + 80 + 80 + 3 x 4 + 80 = 256 bytes. serialize writes
  // them at the same offsets, so a change here needs the matching change there.
  ByteReader r(bytes, kHeaderSize);
  r.bytes(magic, sizeof magic);
  // The two texts are kept as stored, terminated or not: nothing reads them.
  r.bytes(version, sizeof version);
  r.bytes(description, sizeof description);
  number164 = r.s32();
  number168 = r.s32();
  directory_count = r.s32();
  r.bytes(reserved, sizeof reserved);
  return r.ok();
}

void LODHeader::serialize(uint8_t* out) const {
  std::memcpy(out, magic, 4);
  std::memcpy(out + 4, version, 80);
  std::memcpy(out + 84, description, 80);
  put32(out + 164, uint32_t(number164));
  put32(out + 168, uint32_t(number168));
  put32(out + 172, uint32_t(directory_count));
  std::memcpy(out + 176, reserved, 80);
}

void LODEntry::clear() {
  std::memset(name, 0, sizeof name);
  offset = size = reserved = 0;
  version1 = version2 = 0;
}

// The record is 16 + 3 x 4 + 2 x 2 = 32 bytes. A name the reader rejects fails the whole record
// before its numbers are read.
bool LODEntry::parse(const uint8_t* bytes) {
  ByteReader r(bytes, kRecordSize);
  if (!r.name_field(name, sizeof name)) return false;
  offset = r.s32();
  size = r.s32();
  reserved = r.s32();
  version1 = r.u16();
  version2 = r.u16();
  return r.ok();
}

void LODEntry::serialize(uint8_t* out) const {
  std::memcpy(out, name, 16);
  put32(out + 16, uint32_t(offset));
  put32(out + 20, uint32_t(size));
  put32(out + 24, uint32_t(reserved));
  put16(out + 28, version1);
  put16(out + 30, version2);
}

// ---- life ----

LODFile::LODFile() { header_.clear(); }

LODFile::~LODFile() {
  discard_append_file();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  open_ = false;
  free_buffers();
  free_directories();
}

// Must run before open, which has no index block of its own. Blocks left from an earlier call are
// freed after a warning; a count or size of zero or less leaves that block absent.
void LODFile::allocate_buffers(int entries, int copy_bytes) {
  if (index_) {
    warning_box("Attempt to reset a LOD subindex!", "TEQ");
    free_index_block();
  }
  if (copy_buffer_) {
    warning_box("Attempt to reset a LOD IObuffer!", "TEQ");
    memory_manager.free(copy_buffer_);
    copy_buffer_ = nullptr;
    copy_size_ = 0;
  }
  // A directory record takes its entry count as a 16-bit number, so a larger index could not be
  // written out.
  if (entries > 0 && entries <= INT16_MAX) {
    index_ = new_entry_block(entries, "LODsub");
    index_capacity_ = index_ ? entries : 0;
  }
  if (copy_bytes > 0) {
    copy_buffer_ = static_cast<uint8_t*>(memory_manager.alloc(nullptr, copy_bytes, "LOD IObuf"));
    copy_size_ = copy_buffer_ ? copy_bytes : 0;
  }
}

void LODFile::free_buffers() {
  free_index_block();
  if (copy_buffer_) memory_manager.free(copy_buffer_);
  copy_buffer_ = nullptr;
  copy_size_ = 0;
}

// The count goes to zero together with the block, so no loop over the entries can run on a null
// index.
void LODFile::free_index_block() {
  if (index_) memory_manager.free(index_);
  index_ = nullptr;
  index_capacity_ = 0;
  entry_count_ = 0;
}

void LODFile::free_directories() {
  if (directories_) memory_manager.free(directories_);
  directories_ = nullptr;
}

void LODFile::forget_directory() {
  std::memset(dir_name_, 0, sizeof dir_name_);
  dir_number_ = 0;
  dir_offset_ = 0;
  dir_size_ = 0;
  entry_count_ = 0;
}

// Expects the caller to have closed the previous file, since file_ is simply overwritten. Nothing
// in the object changes when it returns false.
bool LODFile::open_file(const char* path, bool read_only) {
  if (!path || std::strlen(path) > size_t(kMaxPath)) return false;
  FILE* f = plat::fopen(path, read_only ? "rb" : "rb+");
  if (!f) return false;
  int64_t size = size_of(f);
  if (size < 0 || size > INT32_MAX) {
    std::fclose(f);
    return false;
  }
  // The caller may pass path_ itself, and strcpy must not copy a string onto itself.
  if (path != path_) std::strcpy(path_, path);
  file_ = f;
  file_size_ = size;
  return true;
}

// A directory entry's offset, size and count fit the file and each other.
bool LODFile::check_directory(const LODEntry& d) const {
  // The sums are done in 64 bits so that two large 32-bit values cannot wrap and pass. A directory
  // of 10 entries, for instance, needs a size of at least 320 bytes for its index alone.
  return d.offset >= 0 && d.size >= 0 && d.entry_count() >= 0 &&
         int64_t(d.offset) + d.size <= file_size_ && int64_t(d.entry_count()) * kRecordSize <= d.size;
}

// Reads `count` index entries at the file's position into the index and checks each against the
// directory: a terminated name, data inside the directory after the index.
bool LODFile::read_index(int32_t count, int32_t dir_size) {
  if (count < 0 || count > index_capacity_) return false;
  std::vector<uint8_t> raw(size_t(count) * kRecordSize);
  if (!read_exact(file_, raw.data(), raw.size())) return false;
  // Entry offsets count from the start of the directory, and the index comes first: with 2 entries
  // no data may begin before byte 64.
  const int64_t data_start = int64_t(count) * kRecordSize;
  for (int32_t i = 0; i < count; ++i) {
    LODEntry e;
    if (!e.parse(raw.data() + size_t(i) * kRecordSize)) return false;
    if (e.size < 0 || e.offset < data_start || int64_t(e.offset) + e.size > dir_size) return false;
    index_[i] = e;
  }
  // Set only once every record has passed. A failure may leave some slots overwritten, but the
  // count does not then cover them on the strength of this read.
  entry_count_ = count;
  return true;
}

// ---- opening ----

bool LODFile::open(const char* path, bool read_only) {
  if (open_) close();
  if (!open_file(path, read_only)) return false;
  uint8_t raw[kHeaderSize + kRecordSize];
  LODHeader header;
  LODEntry dir;
  bool valid = read_exact(file_, raw, sizeof raw) && header.parse(raw) && dir.parse(raw + kHeaderSize) &&
               std::memcmp(header.magic, "LOD", 4) == 0 && header.directory_count >= 1 &&
               check_directory(dir);
  if (valid && dir.entry_count() > kMaxChapterEntries) {
    warning_box("LODchapterPages exceed 300", "LODFile");
    valid = false;
  }
  if (valid) {
    header_ = header;
    // This zeroes the name, offset and size, so it has to come before they are set. dir_offset_
    // must be right before any lookup, because find adds it to the entry's own offset.
    forget_directory();
    copy_name(dir_name_, "chapter");
    dir_offset_ = dir.offset;
    dir_size_ = dir.size;
    valid = index_ && seek_to(file_, dir.offset) && read_index(dir.entry_count(), dir.size);
  }
  if (!valid) {
    forget_directory();
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  kind_ = Kind::working;
  open_ = true;
  return true;
}

int LODFile::open_archive(const char* path, bool read_only) {
  close_and_free();
  if (!open_file(path, read_only)) return 1;
  // The buffer has room for kMaxDirectories records, which is why the header's count is checked
  // before the records are read into it. The && chain keeps that order.
  uint8_t raw[kHeaderSize + kMaxDirectories * kRecordSize];
  LODHeader header;
  bool valid = read_exact(file_, raw, kHeaderSize) && header.parse(raw) &&
               std::memcmp(header.magic, "LOD", 4) == 0 && header.directory_count >= 0 &&
               header.directory_count <= kMaxDirectories &&
               read_exact(file_, raw + kHeaderSize, size_t(header.directory_count) * kRecordSize);
  if (valid) directories_ = new_entry_block(kMaxDirectories, "LOD CArray");
  valid = valid && directories_;
  // The loop stops at the first bad record, and valid then sends the whole archive to the failure
  // path.
  for (int i = 0; valid && i < header.directory_count; ++i)
    valid = directories_[i].parse(raw + kHeaderSize + i * kRecordSize) && check_directory(directories_[i]);
  if (!valid) {
    free_directories();
    std::fclose(file_);
    file_ = nullptr;
    return 1;
  }
  header_ = header;
  std::rewind(file_);
  kind_ = Kind::data;
  open_ = true;
  return 0;
}

// Returns 0 on success, 3 when no data archive is open or the name is absent, and 4 when the index
// cannot be allocated or read. The previous index is dropped first, so after a failure no
// directory is selected.
int LODFile::select_directory(const char* name) {
  if (!open_ || kind_ != Kind::data || !directories_) return 3;
  free_index_block();
  forget_directory();
  for (int i = 0; i < header_.directory_count; ++i) {
    const LODEntry& d = directories_[i];
    if (lod_name_compare(name, d.name) != 0) continue;
    const int count = d.entry_count();
    // The spare slots also keep the block from having zero size when the directory is empty.
    index_ = new_entry_block(count + 5, "LOD Index");
    if (!index_) return 4;
    index_capacity_ = count + 5;
    if (!seek_to(file_, d.offset) || !read_index(count, d.size)) {
      free_index_block();
      return 4;
    }
    copy_name(dir_name_, d.name);
    dir_number_ = i;
    dir_offset_ = d.offset;
    dir_size_ = d.size;
    return 0;
  }
  return 3;
}

// ---- lookups ----

int LODFile::binary_search(const char* name) const {
  // Needs an index sorted by lod_name_compare. Halving stops at four slots or fewer, which are
  // then compared one by one. With 10 entries and a name that sorts between slots 5 and 7, the
  // range goes from 0-10 to 5-10 to 5-7, and slots 5 and 6 are compared.
  if (!index_) return -1;
  int low = 0, high = entry_count_;
  while (high - low > 4) {
    int mid = low + (high - low) / 2;
    if (lod_name_compare(name, index_[mid].name) < 0)
      high = mid;
    else
      low = mid;
  }
  for (int i = low; i < high; ++i)
    if (lod_name_compare(name, index_[i].name) == 0) return i;
  return -1;
}

int LODFile::linear_search(const char* name) const {
  if (!index_) return -1;
  for (int i = 0; i < entry_count_; ++i)
    if (lod_name_compare(name, index_[i].name) == 0) return i;
  return -1;
}

// The result is the archive's own handle, placed at the entry's data: the caller must not close
// it, and the next lookup moves it. Use linear when the index may not be sorted. Null when the
// archive is closed or the name is absent.
FILE* LODFile::find(const char* name, bool linear, int32_t* size) {
  if (!open_ || !name) return nullptr;
  int i = linear ? linear_search(name) : binary_search(name);
  if (i < 0 || !seek_to(file_, int64_t(dir_offset_) + index_[i].offset)) return nullptr;
  if (size) *size = index_[i].size;
  return file_;
}

bool LODFile::read_whole(const char* name, std::vector<uint8_t>& bytes) {
  int32_t size = 0;
  FILE* f = find(name, false, &size);
  if (!f || size < 0) return false;
  bytes.resize(size_t(size));
  return size == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Compares every name in the loaded index, so it does not depend on the sort order.
bool LODFile::exists(const char* name) const { return name && linear_search(name) >= 0; }

// ---- rewriting ----

// Writes header, directory entry, the given index (offsets recomputed) and each entry's data to a
// new file that replaces the archive. new_entry is the slot whose data is new_data (-1: none); the
// other entries' data are copied from the archive at their recorded offsets. On success the
// archive is open again on the new file with the given index.
int LODFile::rewrite(const LODEntry* entries, int count, int new_entry, const void* new_data) {
  std::vector<LODEntry> list(entries, entries + count);
  // Two lists are needed because the new offsets go into the file while the old ones still locate
  // the data to copy.
  std::vector<LODEntry> old(entries, entries + count);  // offsets as in the current file
  int64_t offset = int64_t(count) * kRecordSize;
  // Data is packed right behind the index. Two entries of 100 and 50 bytes have a 64-byte index,
  // so they start at 64 and 164, and the directory size is 214.
  for (LODEntry& e : list) {
    e.offset = static_cast<int32_t>(offset);
    offset += e.size;
  }
  // The total is summed in 64 bits, so an offset cut short by the cast above is never written: the
  // list is given up here.
  if (kWorkingDirectoryOffset + offset > INT32_MAX) return kRefused;

  std::optional<std::string> host = plat::resolve_path(path_);
  if (!host) return kNoTempFile;
  plat::AtomicWriter out(*host);
  if (!out.ok()) return kNoTempFile;

  // Header, directory record and index go out as one piece, which puts the index at byte 256 + 32
  // = 288. kWorkingDirectoryOffset has to agree with that.
  std::vector<uint8_t> head(size_t(kHeaderSize + kRecordSize) + size_t(count) * kRecordSize);
  header_.serialize(head.data());
  LODEntry dir;
  copy_name(dir.name, "chapter");
  dir.offset = kWorkingDirectoryOffset;
  dir.size = static_cast<int32_t>(offset);
  dir.set_entry_count(static_cast<int16_t>(count));
  dir.serialize(head.data() + kHeaderSize);
  for (int i = 0; i < count; ++i) list[i].serialize(head.data() + kHeaderSize + kRecordSize + size_t(i) * kRecordSize);
  bool ok = out.write(head.data(), head.size());

  for (int i = 0; ok && i < count; ++i) {
    if (i == new_entry) {
      ok = out.write(new_data, size_t(list[i].size));
      continue;
    }
    int64_t left = old[i].size;
    ok = seek_to(file_, int64_t(dir_offset_) + old[i].offset);
    while (ok && left > 0) {
      // copy_size_ must not be zero, or left would never shrink; write_entry and begin_append
      // check it beforehand. A 100,000-byte entry with a 65,536-byte buffer is copied as 65,536
      // and then 34,464 bytes.
      size_t chunk = size_t(left < copy_size_ ? left : copy_size_);
      ok = read_exact(file_, copy_buffer_, chunk) && out.write(copy_buffer_, chunk);
      left -= int64_t(chunk);
    }
  }
  if (!ok || !out.commit()) {
    write_error_log("LODFile: rewriting an archive failed; the archive is unchanged");
    return kRewriteFailed;
  }

  // The new file is in place: open it again with the new index.
  char path[kMaxPath + 1];
  std::strcpy(path, path_);
  // close keeps the index block and the copy buffer, so open can refill the same index from the
  // new file.
  close();
  return open(path, false) ? kDone : kReopenFailed;
}

// Adds the entry or replaces the one of the same name. When the name exists, mode 2 refuses, mode
// 1 replaces only with a newer version, and any other mode replaces.
int LODFile::write_entry(const LODEntry& entry, const void* data, int mode) {
  if (!open_) return kNotOpen;
  if (!index_) return kNoIndex;
  if (!copy_buffer_ || copy_size_ == 0) return kNoCopyBuffer;
  if (kind_ != Kind::working || !name_terminated(entry.name) || entry.name[0] == 0 || entry.size < 0 ||
      (entry.size > 0 && !data))
    return kRefused;

  int found = linear_search(entry.name);
  if (found >= 0) {
    const LODEntry& old = index_[found];
    if (mode == 2) return kRefused;
    // version1 decides first and version2 breaks ties: 2/0 replaces 1/9, while an equal pair is
    // refused.
    if (mode == 1 && !(entry.version1 > old.version1 ||
                       (entry.version1 == old.version1 && entry.version2 > old.version2)))
      return kRefused;
  }
  std::vector<LODEntry> list(index_, index_ + entry_count_);
  LODEntry added = entry;
  added.offset = 0;
  int slot = found;
  if (found >= 0) {
    list[found] = added;
  } else {
    // Checked before writing, because the reopen reads the new index back into this same block and
    // would refuse a count above its capacity.
    if (entry_count_ + 1 > index_capacity_ || entry_count_ + 1 > INT16_MAX) return kIndexFull;
    // Inserting before the first greater name keeps the index sorted for binary_search.
    slot = 0;
    while (slot < entry_count_ && lod_name_compare(index_[slot].name, entry.name) <= 0) ++slot;
    list.insert(list.begin() + slot, added);
  }
  // The replaced entry's old data is skipped: give the copy step the other entries' old offsets.
  return rewrite(list.data(), int(list.size()), slot, data);
}

// ---- bulk building ----

void LODFile::discard_append_file() {
  // Does nothing without an append in progress, so the closing paths can call it freely. The file
  // is closed before it is deleted.
  if (!append_file_) return;
  std::fclose(append_file_);
  append_file_ = nullptr;
  plat::DeleteFile(kAppendFile);
}

int LODFile::begin_append() {
  if (!open_) return kNotOpen;
  if (!copy_buffer_ || copy_size_ == 0 || !index_) return kNoAppendBuffer;
  discard_append_file();
  // From here the index block collects the appended entries, so the archive's own entries cannot
  // be looked up until end_append has read an index back.
  entry_count_ = 0;
  dir_number_ = 0;
  append_failed_ = false;
  append_file_ = plat::fopen(kAppendFile, "wb+");
  return append_file_ ? kDone : kNoAppendFile;
}

// Entries keep the order in which they are appended, and end_append does not sort them. Append in
// lod_name_compare order if they are to be found by binary search.
bool LODFile::append_entry(const LODEntry& entry, const void* data) {
  if (!append_file_) return false;
  if (entry_count_ >= kMaxAppendEntries || entry_count_ >= index_capacity_) {
    warning_box("Unable to append item!", "LODFile");
    return false;
  }
  if (!name_terminated(entry.name) || entry.name[0] == 0 || entry.size < 0 || (entry.size > 0 && !data))
    return false;
  if (entry.size > 0 && std::fwrite(data, 1, size_t(entry.size), append_file_) != size_t(entry.size)) {
    // A partial write may have left bytes behind that would shift all later data, so end_append
    // refuses the whole batch.
    append_failed_ = true;
    write_error_log("LODFile: writing lodapp.tmp failed");
    return false;
  }
  index_[entry_count_] = entry;
  ++entry_count_;
  return true;
}

int LODFile::end_append() {
  if (!open_ || !append_file_) return kNotOpen;
  int result = kRewriteFailed;
  if (!append_failed_ && std::fflush(append_file_) == 0 && seek_to(append_file_, 0)) {
    // The data of the appended entries lie back to back in the append file: copy them from there.
    FILE* archive = file_;
    int32_t dir_offset = dir_offset_;
    std::vector<LODEntry> list(index_, index_ + entry_count_);
    int64_t at = 0;
    // Offsets are rebuilt from the sizes, since the data was written without gaps: sizes 100 and
    // 50 give 0 and 100. The offsets the caller supplied are ignored.
    for (LODEntry& e : list) {
      e.offset = static_cast<int32_t>(at);
      at += e.size;
    }
    // rewrite reads old data through file_ and dir_offset_, so the append file stands in for the
    // archive during the call. With -1 as the new entry, every entry is copied from it.
    file_ = append_file_;
    dir_offset_ = 0;
    result = rewrite(list.data(), int(list.size()), -1, nullptr);
    // For these two results rewrite got as far as closing file_, which was the append file.
    // Otherwise the append file is still open, and the archive's handle and offset are put back.
    if (result != kDone && result != kReopenFailed) {
      file_ = archive;
      dir_offset_ = dir_offset;
    } else {
      append_file_ = nullptr;  // closed by the rewrite as the source file
      std::fclose(archive);    // the replaced archive
      plat::DeleteFile(kAppendFile);
    }
  }
  if (result != kDone) {
    discard_append_file();
    // The archive file is untouched (or was replaced whole): read its index again.
    if (result != kReopenFailed) {
      // begin_append and append_entry overwrote the index in memory, so only a fresh open makes it
      // match the archive again.
      char path[kMaxPath + 1];
      std::strcpy(path, path_);
      close();
      if (!open(path, false)) result = kReopenFailed;
    }
  }
  return result;
}

// Writes an empty archive without opening it. Returns 1 while this object has an archive open, 2
// for an empty directory name and 3 for a bad path or a failed write.
int LODFile::create(const LODHeader& header, const LODEntry& directory_entry, const char* path) {
  if (open_) return 1;
  if (directory_entry.name[0] == 0) return 2;
  LODHeader h = header;
  std::memcpy(h.magic, "LOD", 4);
  h.version[sizeof h.version - 1] = 0;
  h.description[sizeof h.description - 1] = 0;
  h.number164 = 100;
  h.directory_count = 1;
  std::memset(h.reserved, 0, sizeof h.reserved);
  LODEntry d = directory_entry;
  d.name[sizeof d.name - 1] = 0;
  d.size = 0;
  // The directory starts exactly at the end of the 288-byte file with size 0, which
  // check_directory accepts because 288 + 0 does not pass the file size.
  d.offset = kWorkingDirectoryOffset;
  d.set_entry_count(0);  // an archive of 288 bytes holds no entries
  uint8_t raw[kHeaderSize + kRecordSize];
  h.serialize(raw);
  d.serialize(raw + kHeaderSize);
  if (!path || std::strlen(path) > size_t(kMaxPath)) return 3;
  std::optional<std::string> host = plat::resolve_path(path);
  if (!host) return 3;
  plat::AtomicWriter out(*host);
  return out.write(raw, sizeof raw) && out.commit() ? 0 : 3;
}

// ---- closing ----

void LODFile::close() {
  if (!open_) return;
  std::fflush(file_);
  std::fclose(file_);
  file_ = nullptr;
  std::memset(dir_name_, 0, sizeof dir_name_);
  dir_number_ = 0;
  open_ = false;
  kind_ = Kind::none;
}

// The copy buffer stays; free_buffers or the destructor releases it. On a closed object this
// returns at once and frees nothing.
void LODFile::close_and_free() {
  if (!open_) return;
  std::memset(dir_name_, 0, sizeof dir_name_);
  dir_number_ = 0;
  free_index_block();
  free_directories();
  discard_append_file();
  std::fclose(file_);
  file_ = nullptr;
  open_ = false;
  kind_ = Kind::none;
}

// The archive stays open, but name searches find nothing until an index is loaded again.
void LODFile::free_index() {
  if (!open_) return;
  forget_directory();
  free_index_block();
}

// Always opens for reading and writing, even if the archive was opened read-only before.
bool LODFile::reopen() {
  char path[kMaxPath + 1];
  std::strcpy(path, path_);
  close();
  return open(path, false);
}
