/*
 * Reads named 16-bit pictures from an archive held either as an open file or as bytes in memory.
 * Opening drops the previous archive, tests the magic and loads the table of names and offsets;
 * pixels stay in the source until a lookup wants them. A lookup searches the table by halves,
 * reads the entry's header, then copies or inflates its pixels. Both kinds of source go through
 * one read that checks against size_, so size_ has to be set before the first read.
 */
#include "engine/display/HardwareTextureArchive.h"

#include <zlib.h>

#include <cstring>

#include "engine/data/ByteReader.h"
#include "engine/data/LODFile.h"
#include "engine/system/Errors.h"
#include "plat/files.h"

int HardwareTextureArchive::open(const char* path) {
  close();
  file_ = plat::fopen(path, "rb");
  if (!file_) return 0;
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    close();
    return 0;
  }
  const long end = std::ftell(file_);
  // ftell returns -1 on failure; that becomes size 0, and the read of the magic below then fails.
  size_ = end > 0 ? uint64_t(end) : 0;
  if (!read_at(0, magic_, 4) || std::memcmp(magic_, "D3DT", 4) != 0) return 0;
  read_index(path);
  return 1;
}

int HardwareTextureArchive::open_bytes(std::vector<uint8_t> bytes) {
  close();
  memory_ = std::move(bytes);
  memory_open_ = true;
  size_ = memory_.size();
  if (!read_at(0, magic_, 4) || std::memcmp(magic_, "D3DT", 4) != 0) return 0;
  read_index("(memory)");
  return 1;
}

void HardwareTextureArchive::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  memory_open_ = false;
  memory_.clear();
  size_ = 0;
  std::memset(magic_, 0, sizeof magic_);
  index_offset_ = 0;
  count_ = 0;
  names_.clear();
  offsets_.clear();
}

bool HardwareTextureArchive::read_at(uint64_t offset, void* out, size_t n) const {
  // Written as a subtraction so that offset + n cannot wrap. With size 100, offset 96 and n 4
  // pass, n 5 fails.
  if (offset > size_ || n > size_ - offset) return false;
  if (memory_open_) {
    // An empty vector may hold a null pointer, which memcpy must not get even for zero bytes.
    if (n) std::memcpy(out, memory_.data() + offset, n);
    return true;
  }
  if (!file_ || std::fseek(file_, long(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, file_) == n;
}

void HardwareTextureArchive::read_index(const char* path) {
  // Emptying the table is enough to disable lookups: count_ 0 makes find and name return null
  // while the source stays open.
  auto refuse = [&](const char* why) {
    std::string line = std::string("Hardware texture archive ") + path + ": " + why;
    write_error_log(line.c_str());
    count_ = 0;
    names_.clear();
    offsets_.clear();
  };
  uint8_t head[4];
  if (!read_at(4, head, 4)) return refuse("no index offset");
  index_offset_ = ByteReader(head, 4).u32();
  uint8_t count_bytes[4];
  if (!read_at(index_offset_, count_bytes, 4)) return refuse("the index lies outside the file");
  const uint32_t n = ByteReader(count_bytes, 4).u32();
  if (n > kMaxEntries) return refuse("more than 50000 entries");
  // At the limit of 50000 names this is 50000 x 24 = 1,200,000 bytes, so the limit also bounds the
  // allocation below.
  const uint64_t table = uint64_t(n) * (kNameSize + 4);
  std::vector<uint8_t> bytes(static_cast<size_t>(table));
  if (!read_at(uint64_t(index_offset_) + 4, bytes.data(), bytes.size())) return refuse("the index lies outside the file");
  names_.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(n) * kNameSize);
  ByteReader offsets(bytes.data() + size_t(n) * kNameSize, size_t(n) * 4);
  offsets_.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    // name() hands out pointers into this block as C strings, so the zero must lie within the
    // name's own 20 bytes.
    if (std::memchr(&names_[size_t(i) * kNameSize], 0, kNameSize) == nullptr)
      return refuse("a name without its terminating zero");
    offsets_[i] = offsets.u32();
    // Covers the 36 header bytes only; how far the pixels reach depends on the header, so find
    // checks that.
    if (uint64_t(offsets_[i]) + kEntryHeaderSize > size_) return refuse("an entry lies outside the file");
  }
  // Raised last, so a table that failed halfway is never searched.
  count_ = n;
}

std::unique_ptr<HardwareTextureEntry> HardwareTextureArchive::find(const char* name) const {
  if (!name || count_ == 0) return nullptr;
  char key[40];
  std::snprintf(key, sizeof key, "%s", name);
  uint32_t lo = 0, hi = count_;
  int found = -1;
  // The range lo to hi excludes hi. The search relies on the file's names being sorted in the
  // order of lod_name_compare, which read_index does not test.
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const int c = lod_name_compare(key, &names_[size_t(mid) * kNameSize]);
    if (c == 0) {
      found = int(mid);
      break;
    }
    if (c > 0) lo = mid + 1;
    else hi = mid;
  }
  if (found < 0) return nullptr;
  const uint64_t at = offsets_[size_t(found)];
  uint8_t header[kEntryHeaderSize];
  if (!read_at(at, header, sizeof header)) return nullptr;
  ByteReader r(header, sizeof header);
  const uint32_t stored = r.u32();
  auto e = std::make_unique<HardwareTextureEntry>();
  e->frame_width = r.u32();
  e->frame_height = r.u32();
  e->content_width = r.u32();
  e->content_height = r.u32();
  e->texture_width = r.u32();
  e->texture_height = r.u32();
  e->content_left = r.u32();
  e->content_top = r.u32();
  if (e->texture_width < 1 || e->texture_width > kMaxSide || e->texture_height < 1 || e->texture_height > kMaxSide)
    return nullptr;
  // With both sides at most 2048 this is at most 8,388,608 bytes.
  const size_t bytes = size_t(e->texture_width) * e->texture_height * 2;
  e->pixels.resize(bytes / 2);
  const uint64_t body = at + kEntryHeaderSize;
  if (stored == 0) {
    std::vector<uint8_t> raw(bytes);
    if (!read_at(body, raw.data(), bytes)) return nullptr;
    ByteReader p(raw.data(), raw.size());
    for (uint16_t& px : e->pixels) px = p.u16();
    return e;
  }
  // A stored size above that of the whole archive allocates nothing and is turned down on the next
  // line, so a damaged header cannot ask for gigabytes.
  std::vector<uint8_t> packed(stored > size_ ? 0 : stored);
  if (stored > size_ || !read_at(body, packed.data(), stored)) return nullptr;
  std::vector<uint8_t> raw(bytes);
  uLongf length = uLongf(bytes);
  // length goes in as the room in raw and comes back as the bytes produced. Too much data makes
  // uncompress fail; too little is caught by comparing length.
  if (uncompress(raw.data(), &length, packed.data(), uLong(stored)) != Z_OK || length != bytes) return nullptr;
  ByteReader p(raw.data(), raw.size());
  for (uint16_t& px : e->pixels) px = p.u16();
  return e;
}
