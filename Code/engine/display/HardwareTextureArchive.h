// Hardware texture archives: the ready-made 16-bit ARGB 1-5-5-5 pictures of the hardware path,
// "data\d3dbitmap.hwl" (world textures) and "data\d3dsprite.hwl" (sprites).
//
// Owned by the display (HiScreen16::bitmap_textures and sprite_textures), which opens both when
// it reads its settings and closes them when it is destroyed; HiScreen16::LoadTexture makes a
// Direct3D texture of an entry whenever the texture or sprite archive loads a picture while the
// renderer runs.
//
// The file: "D3DT", the u32 offset of the index; at the index a u32 count n, n names of 20 bytes
// (zero-padded, sorted without regard to letter case) and n u32 offsets of the entries. An entry:
// u32 stored size (0: raw pixels follow, else that many bytes of zlib data), eight u32 (frame
// width and height, content width and height, texture width and height, content left and top)
// and texture width x height pixels.
//
// Everything is checked against the file: an index of more than 50,000 entries, a name without its
// zero, or an index or offset outside the file leaves the archive empty (with a line in the error
// log); an entry whose sides are not 1-2048, whose pixels lie outside the file or whose zlib data
// does not give exactly width x height x 2 bytes is not found. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A found entry: the eight header words and the pixels (texture width x texture height).
struct HardwareTextureEntry {
  uint32_t frame_width = 0, frame_height = 0;
  uint32_t content_width = 0, content_height = 0;
  uint32_t texture_width = 0, texture_height = 0;
  uint32_t content_left = 0, content_top = 0;
  std::vector<uint16_t> pixels;
};

class HardwareTextureArchive {
 public:
  static constexpr uint32_t kMaxEntries = 50000;
  static constexpr int kNameSize = 20;
  static constexpr uint32_t kMaxSide = 2048;
  static constexpr uint32_t kEntryHeaderSize = 36;

  HardwareTextureArchive() = default;
  ~HardwareTextureArchive() { close(); }
  HardwareTextureArchive(const HardwareTextureArchive&) = delete;
  HardwareTextureArchive& operator=(const HardwareTextureArchive&) = delete;

  // 1 when the file opens and starts with "D3DT" (its index then read), else 0. A wrong magic
  // keeps the file open with no entries until close.
  int open(const char* path);
  // The same over bytes in memory (tests, the fuzz target).
  int open_bytes(std::vector<uint8_t> bytes);
  void close();
  // The entry of a name (compared without regard to letter case), or null.
  std::unique_ptr<HardwareTextureEntry> find(const char* name) const;

  bool is_open() const { return file_ != nullptr || memory_open_; }
  uint32_t count() const { return count_; }
  const char* name(uint32_t i) const { return i < count_ ? &names_[size_t(i) * kNameSize] : nullptr; }

 private:
  bool read_at(uint64_t offset, void* out, size_t n) const;
  void read_index(const char* path);

  FILE* file_ = nullptr;
  bool memory_open_ = false;
  std::vector<uint8_t> memory_;
  uint64_t size_ = 0;
  char magic_[4] = {};
  uint32_t index_offset_ = 0;
  uint32_t count_ = 0;
  std::vector<char> names_;
  std::vector<uint32_t> offsets_;
};
