/*
 * Builds archives in memory as bytes: a 256-byte header, a 32-byte record per directory, then each
 * directory's index followed by its data. Both builders check names and counts first, settle the
 * item order next, and then send everything front to back through one ByteWriter. Offsets are
 * worked out from sizes before the bytes they point at exist, so the size sums and the write loops
 * must stay in step.
 */
#include "datagen/lod.h"

#include <algorithm>
#include <stdexcept>

#include "engine/data/LODFile.h"

namespace datagen {

namespace {

// Has to match what write_header emits: 4 + 80 + 80 + 3 * 4 + 80 = 256.
constexpr size_t kHeaderSize = 256;
constexpr size_t kRecordSize = 32;

// The name field is 16 bytes, so 15 characters leave room for a closing zero. An embedded zero
// would end the name early in the c_str() comparisons.
void check_name(const std::string& name) {
  if (name.empty() || name.size() > 15 || name.find('\0') != std::string::npos)
    throw std::invalid_argument("archive name must have 1 to 15 characters: " + name);
}

void write_header(ByteWriter& w, const LodHeaderText& h, int32_t directories) {
  w.text("LOD", 4);
  w.text(h.version, 80);
  w.text(h.description, 80);
  w.s32(h.number164);
  w.s32(h.number168);
  w.s32(directories);
  w.zeros(80);
}

void write_record(ByteWriter& w, const std::string& name, size_t offset, size_t size,
                  uint32_t word28, uint32_t word30) {
  // Both fields are signed 32-bit, so larger values are refused before the casts.
  if (offset > INT32_MAX || size > INT32_MAX) throw std::invalid_argument("archive too large");
  w.text(name, 16);
  w.s32(static_cast<int32_t>(offset));
  w.s32(static_cast<int32_t>(size));
  w.s32(0);
  w.u16(word28);
  w.u16(word30);
}

size_t directory_size(const std::vector<LodItem>& items) {
  size_t n = items.size() * kRecordSize;
  for (const LodItem& it : items) n += it.data.size();
  return n;
}

// The index then the data of one directory; offsets count from the directory's start.
void write_directory(ByteWriter& w, const std::vector<LodItem>& items) {
  // With two items of 10 and 20 bytes the index takes 64 bytes, so the data start at 64 and 74 and
  // directory_size gives 94.
  size_t offset = items.size() * kRecordSize;
  for (const LodItem& it : items) {
    write_record(w, it.name, offset, it.data.size(), it.version1, it.version2);
    offset += it.data.size();
  }
  for (const LodItem& it : items) w.bytes(it.data);
}

void check_items(const std::vector<LodItem>& items, size_t limit) {
  if (items.size() > limit) throw std::invalid_argument("too many archive entries");
  for (size_t i = 0; i < items.size(); ++i) {
    check_name(items[i].name);
    for (size_t j = 0; j < i; ++j)
      if (lod_name_compare(items[i].name.c_str(), items[j].name.c_str()) == 0)
        throw std::invalid_argument("duplicate archive entry: " + items[i].name);
  }
}

}  // namespace

void sort_lod_items(std::vector<LodItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const LodItem& a, const LodItem& b) {
    return lod_name_compare(a.name.c_str(), b.name.c_str()) < 0;
  });
}

Bytes make_data_archive(const std::vector<LodDirectory>& dirs, const LodHeaderText& header) {
  if (dirs.empty() || dirs.size() > size_t(LODFile::kMaxDirectories))
    throw std::invalid_argument("a data archive has 1 to 5 directories");
  std::vector<std::vector<LodItem>> sorted;
  for (const LodDirectory& d : dirs) {
    check_name(d.name);
    // The count is stored in a 16-bit word of the directory's record.
    check_items(d.items, INT16_MAX);
    sorted.push_back(d.items);
    sort_lod_items(sorted.back());
  }
  ByteWriter w;
  write_header(w, header, static_cast<int32_t>(dirs.size()));
  // Directory offsets count from the start of the file, unlike item offsets: two directories put
  // the first at 256 + 64 = 320.
  size_t offset = kHeaderSize + dirs.size() * kRecordSize;
  for (size_t i = 0; i < dirs.size(); ++i) {
    size_t size = directory_size(sorted[i]);
    write_record(w, dirs[i].name, offset, size, static_cast<uint32_t>(sorted[i].size()), 0);
    offset += size;
  }
  for (const auto& items : sorted) write_directory(w, items);
  return w.take();
}

Bytes make_working_archive(const std::vector<LodItem>& items, const std::string& dir_name, bool sorted,
                           const LodHeaderText& header) {
  check_name(dir_name);
  check_items(items, INT16_MAX);
  std::vector<LodItem> list = items;
  if (sorted) sort_lod_items(list);
  ByteWriter w;
  write_header(w, header, 1);
  write_record(w, dir_name, kHeaderSize + kRecordSize, directory_size(list),
               static_cast<uint32_t>(list.size()), 0);
  write_directory(w, list);
  return w.take();
}

}  // namespace datagen
