/*
 * Turns 16-bit pixels into a run-length encoded PCX picture, in a caller's buffer or in a file.
 * Each row is unpacked into a scratch line of three byte planes, and that line is encoded through
 * a sink which counts bytes and remembers an overflow. The file writer allocates the worst-case
 * size, encodes into memory and passes the finished bytes to an atomic write.
 */
#include "engine/display/PcxWriter.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plat/files.h"

namespace {

constexpr size_t kHeaderSize = 128;

// Appends bytes to a caller's buffer; once full it stops and stays failed.
class Output {
 public:
  Output(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void put(uint8_t b) {
    if (used_ < capacity_)
      buffer_[used_++] = b;
    else
      overflow_ = true;
  }
  // Low byte first, as PCX words are stored: 639 goes out as 7F 02.
  void put16(uint32_t v) {
    put(uint8_t(v));
    put(uint8_t(v >> 8));
  }
  void zeros(size_t n) {
    while (n--) put(0);
  }
  bool ok() const { return !overflow_; }
  size_t used() const { return used_; }

 private:
  uint8_t* buffer_;
  size_t capacity_;
  size_t used_ = 0;
  bool overflow_ = false;
};

void write_header(Output& out, int width, int height, int line) {
  out.put(10);  // manufacturer
  out.put(5);   // version
  out.put(1);   // run-length encoding
  out.put(8);   // bits per pixel and plane
  out.put16(0);
  out.put16(0);
  // PCX stores the last column and row, not the size, so 640 x 480 is written as 639 and 479.
  out.put16(uint32_t(width - 1));
  out.put16(uint32_t(height - 1));
  out.put16(75);
  out.put16(75);
  out.zeros(48);  // palette
  out.put(0);
  out.put(3);     // planes
  out.put16(uint32_t(line));
  out.put16(1);   // palette information
  // The fields so far take 70 bytes; these 58 fill the header up to kHeaderSize.
  out.zeros(58);
}

// A line of three planes of `line` bytes each; runs of at most 63 never cross a plane.
void encode_line(Output& out, const uint8_t* bytes, int line) {
  const int total = line * 3;
  int i = 0;
  while (i < total) {
    const int plane_end = (i / line + 1) * line;
    int run = 1;
    while (i + run < plane_end && run < 63 && bytes[i + run] == bytes[i]) ++run;
    // A byte with both top bits set marks a run, so a single value above 191 needs a run of one:
    // 200 becomes C1 C8. The count has six bits, hence the limit of 63.
    if (run > 1 || bytes[i] > 191) out.put(uint8_t(0xC0 | run));
    out.put(bytes[i]);
    i += run;
  }
}

}  // namespace

size_t pcx_encoded_bound(int width, int height) {
  if (width <= 0 || height <= 0) return kHeaderSize;
  const size_t line = size_t((width + 1) & ~1);
  return kHeaderSize + size_t(height) * line * 3 * 2;
}

bool EncodePcxToMemory(const uint16_t* pixels, int width, int height, int pitch, uint8_t* buffer,
                       size_t capacity, size_t* size, const PixelLayout16& layout) {
  if (size) *size = 0;
  if (!pixels || !buffer || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      pitch < width || !layout.valid())
    return false;
  const int line = (width + 1) & ~1;
  // Zeroed once, before the rows: the pad column of an odd width is never written and so stays 0
  // in each plane.
  std::vector<uint8_t> planes(size_t(line) * 3 + 6, 0);
  Output out(buffer, capacity);
  write_header(out, width, height, line);
  const uint16_t* row = pixels;
  for (int y = 0; y < height && out.ok(); ++y, row += pitch) {
    for (int x = 0; x < width; ++x)
      layout.unpack(row[x], planes[x], planes[size_t(line) + x], planes[size_t(line) * 2 + x]);
    encode_line(out, planes.data(), line);
  }
  if (!out.ok()) return false;
  if (size) *size = out.used();
  return true;
}

bool SavePixelsAsPcx(const char* file_name, const uint16_t* pixels, int width, int height, int pitch,
                     const PixelLayout16& layout) {
  if (!file_name) return false;
  // A size of 0 or less still gives a 128-byte buffer here; the encoder then refuses it.
  std::vector<uint8_t> data(pcx_encoded_bound(width, height));
  size_t size = 0;
  if (!EncodePcxToMemory(pixels, width, height, pitch, data.data(), data.size(), &size, layout)) return false;
  std::optional<std::string> host = plat::resolve_path(file_name);
  return host && plat::write_file_atomic(*host, data.data(), size);
}
