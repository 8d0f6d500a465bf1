// The bounds-checked little-endian reader every parser of stored data reads through.
//
// A reader walks a byte range it does not own. A read past the end reads nothing, returns 0 and
// marks the reader failed; a parser checks ok() (or the bool results) before it trusts what it
// read. Header-only; used by the archive container, the picture decoder and the other parsers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Whether zlib data of `stored` bytes can inflate to `unpacked` bytes at all: deflate gives at
// most 1032 bytes for one (a 258-byte match per two bits, and then some). A header claiming more is
// refused before a buffer of that size is made.
constexpr bool inflatable(int64_t stored, int64_t unpacked) {
  return stored >= 0 && unpacked >= 0 && unpacked <= stored * 1032 + 1024;
}

class ByteReader {
 public:
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  bool ok() const { return !failed_; }
  size_t size() const { return size_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }
  bool at_end() const { return pos_ == size_; }

  uint8_t u8() {
    uint8_t v = 0;
    bytes(&v, 1);
    return v;
  }
  uint16_t u16() {
    uint8_t b[2] = {};
    bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t u32() {
    uint8_t b[4] = {};
    bytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  int32_t s32() { return static_cast<int32_t>(u32()); }

  // Copies n bytes; false (and nothing copied, reader failed) when fewer remain.
  bool bytes(void* out, size_t n) {
    if (failed_ || n > size_ - pos_) {
      failed_ = true;
      return false;
    }
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool skip(size_t n) {
    if (failed_ || n > size_ - pos_) {
      failed_ = true;
      return false;
    }
    pos_ += n;
    return true;
  }
  bool seek(size_t pos) {
    if (failed_ || pos > size_) {
      failed_ = true;
      return false;
    }
    pos_ = pos;
    return true;
  }
  // A zero-terminated text in a fixed field of `width` bytes, copied whole into out[width].
  // False (reader failed) when the field holds no terminating zero.
  bool name_field(char* out, size_t width) {
    if (!bytes(out, width)) return false;
    if (std::memchr(out, 0, width) == nullptr) {
      out[width - 1] = 0;
      failed_ = true;
      return false;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};
