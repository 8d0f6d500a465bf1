// Little-endian byte building for the data writers: every writer of datagen assembles its file
// image in a ByteWriter and hands the bytes to whoever stores them (a file, an archive entry, a test).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  void u8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void s16(int32_t v) { u16(static_cast<uint32_t>(v)); }
  void s32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  // Text in a fixed field of `width` bytes, zero-filled; longer text is cut so that the field
  // always ends in a zero byte.
  void text(std::string_view s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i + 1 < width && i < s.size() ? uint8_t(s[i]) : 0);
  }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void bytes(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void bytes(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  size_t size() const { return bytes_.size(); }
  const Bytes& data() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

}  // namespace datagen
