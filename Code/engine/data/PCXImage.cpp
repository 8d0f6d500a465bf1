/*
 * Turns run-length-encoded 8-bit, three-plane PCX data into 16-bit pixels in the layout held by
 * screen_layout. The loaders that own a buffer end in load_from, which reads and checks the
 * 128-byte header through a small source class, obtains or reuses the buffer and passes the body
 * to decode_body. decode takes the same path without allocating and writes into the caller's rows,
 * while archive entries are first read and inflated into memory by read_picture_entry. The layout
 * is shared by all pictures and applied during decoding, so it must be set before loading; pixels
 * decoded earlier are not converted.
 */
#include "engine/data/PCXImage.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/ByteReader.h"
#include "engine/data/LODFile.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "plat/files.h"

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr int kEntryHeaderSize = 48;
constexpr int32_t kMaxUnpackedEntry = 64 << 20;  // no picture entry comes near this
// The largest picture the game shows is 640 x 480; anything beyond this is not a picture of it.
constexpr int kMaxSide = 4096;

PixelLayout16 screen_layout = PixelLayout16::rgb565();

// Shifts left for positive counts, right for negative ones.
constexpr uint32_t shift(uint32_t v, int n) { return n >= 0 ? v << n : v >> -n; }

struct PcxHeader {
  int bits = 0;
  int planes = 0;
  int width = 0, height = 0;
  int bytes_per_line = 0;
};

// The header fields the decoder uses; kBadFormat when the bytes do not describe a picture it
// reads (apart from the plane count, which the callers judge), with the reason in `why`.
int parse_header(const uint8_t* raw, PcxHeader& h, const char** why = nullptr) {
  ByteReader r(raw, kPcxHeaderSize);
  r.skip(3);
  h.bits = r.u8();
  int xmin = r.u16(), ymin = r.u16(), xmax = r.u16(), ymax = r.u16();
  r.seek(65);
  h.planes = r.u8();
  h.bytes_per_line = r.u16();
  // The limits are inclusive, so 0 to 639 makes 640. The 16-bit cast turns a span of 40000
  // negative and one of 65536 into 0, and the test below refuses both.
  h.width = static_cast<int16_t>(xmax - xmin + 1);
  h.height = static_cast<int16_t>(ymax - ymin + 1);
  const char* reason = nullptr;
  // A plane line shorter than the width would leave the right-hand columns unwritten, because
  // decode_body moves on to the next plane after bytes_per_line values.
  if (!r.ok() || h.bits != 8 || h.width <= 0 || h.height <= 0 || h.bytes_per_line < h.width)
    reason = "not an 8-bit three-plane picture";
  else if (h.width > kMaxSide || h.height > kMaxSide)
    reason = "larger than 4096 x 4096";
  if (why) *why = reason;
  return reason ? PCXImage::kBadFormat : PCXImage::kDone;
}

// Run-length data of a picture held in memory.
class MemorySource {
 public:
  MemorySource(const uint8_t* data, size_t size) : reader_(data, size) {}
  // The end of the data is -1, outside the byte range, so a stored 255 is not taken for it.
  int next() { return reader_.remaining() ? reader_.u8() : -1; }
  bool read(uint8_t* out, size_t n) { return reader_.bytes(out, n); }

 private:
  ByteReader reader_;
};

// Run-length data read byte by byte from a buffered file.
class FileSource {
 public:
  explicit FileSource(FILE* f) : file_(f) {}
  int next() {
    int c = std::fgetc(file_);
    return c == EOF ? -1 : c;
  }
  bool read(uint8_t* out, size_t n) { return std::fread(out, 1, n, file_) == n; }

 private:
  FILE* file_;
};

// Decodes height rows of three planes into out (rows `pitch` apart). Values past the width (the
// pad of odd widths) are dropped; a run reaching past the last row is cut. False when the data
// end early.
template <class Source>
bool decode_body(Source& src, const PcxHeader& h, uint16_t* out, int pitch, const PixelLayout16& L) {
  // Each shift moves an 8-bit value so that its top bits land in the channel's mask. For 5-6-5
  // they are 8, 3 and -3: a value of 255 gives 0xF800, 0x07E0 and 0x001F.
  const int red_shift = L.red_bits + L.green_bits + L.blue_bits - 8;
  const int green_shift = L.green_bits + L.blue_bits - 8;
  const int blue_shift = L.blue_bits - 8;
  // The position is kept outside the run loop because one run may cross from a plane line into the
  // next plane or the next row.
  int row = 0, plane = 0, x = 0;
  uint16_t* line = out;
  while (row < h.height) {
    int byte = src.next();
    if (byte < 0) return false;
    int count = 1, value = byte;
    // The low six bits of a byte from 192 up are a repeat count for the byte after it: 0xC5 0x80
    // means five values of 0x80. A count of 0 consumes both bytes and writes nothing.
    if (byte >= 192) {
      count = byte & 63;
      value = src.next();
      if (value < 0) return false;
    }
    const uint16_t red = static_cast<uint16_t>(shift(uint32_t(value), red_shift) & L.red_mask);
    const uint16_t green = static_cast<uint16_t>(shift(uint32_t(value), green_shift) & L.green_mask);
    const uint16_t blue = static_cast<uint16_t>(shift(uint32_t(value), blue_shift) & L.blue_mask);
    // The row test inside the loop keeps a run that is longer than the picture from writing past
    // the last row.
    for (; count > 0 && row < h.height; --count) {
      if (x < h.width) {
        // Red is assigned, which wipes whatever the buffer held, and the later planes are ORed in.
        // The plane order therefore matters, and the buffer needs no clearing beforehand.
        if (plane == 0)
          line[x] = red;
        else
          line[x] |= plane == 1 ? green : blue;
      }
      // Pad values still advance x. With width 5 and 6 bytes per line, the value at x = 5 is
      // counted but not stored.
      if (++x == h.bytes_per_line) {
        x = 0;
        if (++plane == 3) {
          plane = 0;
          ++row;
          line += pitch;
        }
      }
    }
  }
  return true;
}

// Gives 0 for anything that is not a power of two within the range, so callers can use 0 as "no
// logarithm".
int16_t log2_of(int v, int lowest, int highest) {
  for (int i = lowest; i <= highest; ++i)
    if (v == 1 << i) return static_cast<int16_t>(i);
  return 0;
}

void log_refusal(const char* what, const char* name) {
  char text[96];
  std::snprintf(text, sizeof text, "PCX %s: %s", name && *name ? name : "picture", what);
  write_error_log(text);
}

// The data of an archive entry after its 48-byte entry header, inflated when packed. 0, or 3 when
// the entry is damaged. A missing entry ends the program.
int read_picture_entry(LODFile& archive, const char* name, std::vector<uint8_t>& out) {
  int32_t size = 0;
  FILE* f = archive.find(name, false, &size);
  if (!f) fatal_error("Unable to load %s", name);
  uint8_t head[kEntryHeaderSize];
  if (size < kEntryHeaderSize || std::fread(head, 1, sizeof head, f) != sizeof head) return PCXImage::kBadFormat;
  ByteReader r(head, sizeof head);
  r.seek(20);
  const int32_t stored = r.s32();
  r.seek(40);
  const int32_t unpacked = r.s32();
  // The stored size may not exceed what the entry holds after its header, so the read cannot run
  // into the following entry. An unpacked size of 0 marks a body stored raw.
  if (stored < 0 || stored > size - kEntryHeaderSize || unpacked < 0 || unpacked > kMaxUnpackedEntry ||
      (unpacked && !inflatable(stored, unpacked)))
    return PCXImage::kBadFormat;
  std::vector<uint8_t> body(static_cast<size_t>(stored));
  if (stored && std::fread(body.data(), 1, body.size(), f) != body.size()) return PCXImage::kBadFormat;
  if (unpacked == 0) {
    out = std::move(body);
    return PCXImage::kDone;
  }
  out.resize(static_cast<size_t>(unpacked));
  uLongf length = static_cast<uLongf>(unpacked);
  // The inflated length must match exactly; a shorter stream would otherwise pass with a tail of
  // zeros from the resize.
  if (uncompress(out.data(), &length, body.data(), static_cast<uLong>(body.size())) != Z_OK ||
      length != static_cast<uLongf>(unpacked))
    return PCXImage::kBadFormat;
  return PCXImage::kDone;
}

}  // namespace

// ---- pixel layout ----

bool PixelLayout16::valid() const {
  auto ok = [](int bits) { return bits >= 1 && bits <= 8; };
  // Eight bits or more in green and blue keep the green and red shifts of pack from being
  // negative, so only blue can be shifted right there.
  return ok(red_bits) && ok(green_bits) && ok(blue_bits) && green_bits + blue_bits >= 8;
}

uint16_t PixelLayout16::pack(uint8_t red, uint8_t green, uint8_t blue) const {
  return static_cast<uint16_t>((shift(red, red_bits + green_bits + blue_bits - 8) & red_mask) |
                               (shift(green, green_bits + blue_bits - 8) & green_mask) |
                               (shift(blue, blue_bits - 8) & blue_mask));
}

void PixelLayout16::unpack(uint16_t p, uint8_t& red, uint8_t& green, uint8_t& blue) const {
  // The reverse shifts of pack. A 5-6-5 pixel of 0xFFFF comes back as 248, 252, 248, since the
  // dropped low bits are not restored.
  red = static_cast<uint8_t>(shift(p & red_mask, 8 - (red_bits + green_bits + blue_bits)));
  green = static_cast<uint8_t>(shift(p & green_mask, 8 - (green_bits + blue_bits)));
  blue = static_cast<uint8_t>(shift(p & blue_mask, 8 - blue_bits));
}

void PCXImage::set_pixel_layout(const PixelLayout16& layout) {
  // An invalid layout is ignored without notice and the previous one stays in force.
  if (layout.valid()) screen_layout = layout;
}

const PixelLayout16& PCXImage::pixel_layout() { return screen_layout; }

// ---- life ----

PCXImage::PCXImage() : pixel_count(0), width(0), height(0), width_log2(0), height_log2(0),
                       width_mask(0), height_mask(0), flags(0), pixels(nullptr) {
  std::memset(name, 0, sizeof name);
}

PCXImage::~PCXImage() { free_pixels(); }

void PCXImage::free_pixels() {
  if (pixels) {
    // The heap flag decides which allocator gets the block back. It is cleared afterwards, so
    // load_from must set it after this call, not before.
    if (flags & kFlagHeap)
      std::free(pixels);
    else
      memory_manager.free(pixels);
  }
  pixels = nullptr;
  flags = 0;
  buffer_pixels_ = 0;
}

void PCXImage::release() {
  std::memset(name, 0, sizeof name);
  free_pixels();
  pixel_count = 0;
  width = height = 0;
  width_log2 = height_log2 = width_mask = height_mask = 0;
}

void PCXImage::set_size(int w, int h) {
  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  pixel_count = w * h;
  // Logarithms cover 2 to 16384 but masks only 4 to 4096. A side of 256 gives 8 and 255, 8192
  // gives 13 and 0, and 640 gives 0 for both.
  width_log2 = log2_of(w, 1, 14);
  height_log2 = log2_of(h, 1, 14);
  width_mask = log2_of(w, 2, 12) ? static_cast<int16_t>(w - 1) : 0;
  height_mask = log2_of(h, 2, 12) ? static_cast<int16_t>(h - 1) : 0;
}

int PCXImage::make_blank(int w, int h, const char* tag) {
  // The old picture goes first, so a refused size or a failed block leaves the object empty rather
  // than unchanged.
  free_pixels();
  set_size(0, 0);
  if (w < 1 || h < 1 || w > INT16_MAX || h > INT16_MAX) return kNoBuffer;
  // The two extra pixels lie behind the picture and are set to zero here and in load_from; the
  // buffer size includes them.
  const size_t need = size_t(w) * size_t(h) + 2;
  pixels = static_cast<uint16_t*>(memory_manager.alloc(nullptr, static_cast<int>(need * 2), tag));
  if (!pixels) return kNoBuffer;
  buffer_pixels_ = need;
  set_size(w, h);
  pixels[need - 2] = pixels[need - 1] = 0;
  return kDone;
}

// ---- loading ----

template <class Source>
int PCXImage::load_from(Source& src, int mode, const char* tag, int64_t known_size) {
  uint8_t raw[kPcxHeaderSize];
  PcxHeader h;
  const char* why = "shorter than its header";
  if (!src.read(raw, sizeof raw) || parse_header(raw, h, &why) != kDone) {
    log_refusal(why, name);
    return kBadFormat;
  }
  if (h.planes != 3) {
    log_refusal("not three planes", name);
    return kBadFormat;
  }
  const int64_t count = int64_t(h.width) * h.height;
  // Each two bytes of data give at most 63 values.
  const int64_t values = int64_t(h.height) * h.bytes_per_line * 3;
  // known_size counts from the header's first byte, and a negative one means unknown. A 640 x 480
  // picture has 921600 values and needs at least 29256 bytes after the header, so a hopeless file
  // is refused before any buffer is touched.
  if (known_size >= 0 && known_size - kPcxHeaderSize < values / 63 * 2) {
    log_refusal("data too short", name);
    return kBadFormat;
  }
  const size_t need = static_cast<size_t>(count + 2);
  switch (mode) {
    case kModeManager:
      free_pixels();
      pixels = static_cast<uint16_t*>(memory_manager.alloc(nullptr, static_cast<int>(need * 2), tag));
      break;
    case kModeHeap:
      free_pixels();
      pixels = static_cast<uint16_t*>(std::malloc(need * 2));
      if (pixels) flags |= kFlagHeap;
      break;
    case kModeExisting:
      // A buffer that is too small is refused with the current picture intact. With no buffer at
      // all, control falls to the null test below, which also clears the size.
      if (pixels && need > buffer_pixels_) return kNoBuffer;
      break;
    default:
      return kNoBuffer;
  }
  if (!pixels) {
    set_size(0, 0);
    return kNoBuffer;
  }
  if (mode != kModeExisting) buffer_pixels_ = need;
  set_size(h.width, h.height);
  pixels[count] = pixels[count + 1] = 0;
  if (!decode_body(src, h, pixels, h.width, screen_layout)) {
    log_refusal("data end early", name);
    // An existing buffer is kept, though partly overwritten, and buffer_pixels_ still gives its
    // capacity, so a later reload can use it.
    if (mode != kModeExisting) free_pixels();
    set_size(0, 0);
    return kBadFormat;
  }
  return kDone;
}

int PCXImage::load_file(const char* path, int mode) {
  FILE* f = plat::fopen(path, "rb");
  if (!f) return kCannotOpen;
  std::memset(name, 0, sizeof name);
  // Keeps at most 15 characters of the path up to its first dot, folders included; the memset
  // supplies the terminating zero.
  for (size_t i = 0; i < sizeof name - 1 && path[i] && path[i] != '.'; ++i) name[i] = path[i];
  int64_t size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  uint8_t head[kPcxHeaderSize];
  PcxHeader h;
  // A one-plane picture that is otherwise readable is fatal rather than an error result. The
  // header is only peeked at, so the file is rewound for load_from to read it again.
  if (std::fread(head, 1, sizeof head, f) == sizeof head && parse_header(head, h) == kDone && h.planes == 1) {
    std::fclose(f);
    fatal_error("24bit PCX Only!");
  }
  std::rewind(f);
  FileSource src(f);
  int result = load_from(src, mode, name, size);
  std::fclose(f);
  return result;
}

int PCXImage::load_stream(FILE* file, int mode, bool close) {
  if (!file) return kCannotOpen;
  // The picture may begin in the middle of a larger file, so its start is remembered and restored
  // after the peek and the size measurement.
  long start = std::ftell(file);
  uint8_t head[kPcxHeaderSize];
  PcxHeader h;
  if (std::fread(head, 1, sizeof head, file) == sizeof head && parse_header(head, h) == kDone && h.planes == 1) {
    if (close) std::fclose(file);
    fatal_error("24bit PCX Only!");
  }
  // The picture's data cannot reach past the end of the stream.
  int64_t size = -1;
  if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    // This is only an upper bound: anything stored behind the picture is counted too.
    if (end >= start) size = end - start;
  }
  std::fseek(file, start, SEEK_SET);
  FileSource src(file);
  int result = load_from(src, mode, name[0] ? name : "16bit PCX", size);
  if (close) std::fclose(file);
  return result;
}

int PCXImage::load_memory(const uint8_t* data, size_t size, int mode) {
  MemorySource src(data, size);
  // The member name is left as it was, so refusals are logged under it, not under an entry name.
  return load_from(src, mode, "16bit PCX", static_cast<int64_t>(size));
}

int PCXImage::load_from_lod(LODFile& archive, const char* entry_name, int mode) {
  std::vector<uint8_t> data;
  int result = read_picture_entry(archive, entry_name, data);
  if (result != kDone) {
    log_refusal("damaged archive entry", entry_name);
    return result;
  }
  return load_memory(data.data(), data.size(), mode);
}

int PCXImage::reload_from_lod(LODFile& archive, const char* entry_name) {
  if (!pixels) return kNoBuffer;
  std::vector<uint8_t> data;
  int result = read_picture_entry(archive, entry_name, data);
  if (result != kDone) {
    log_refusal("damaged archive entry", entry_name);
    return result;
  }
  PcxHeader h;
  // Checked here so that an oversized picture gives kTooLarge instead of the kNoBuffer of
  // load_from. A bad header passes through and is refused there.
  if (data.size() >= size_t(kPcxHeaderSize) && parse_header(data.data(), h) == kDone &&
      int64_t(h.width) * h.height + 2 > int64_t(buffer_pixels_))
    return kTooLarge;
  return load_memory(data.data(), data.size(), kModeExisting);
}

int PCXImage::decode(const uint8_t* data, size_t size, uint16_t* out, int pitch, size_t capacity) {
  PcxHeader h;
  const char* why = nullptr;
  if (!data || size < size_t(kPcxHeaderSize) || parse_header(data, h, &why) != kDone || h.planes != 3) {
    if (why) log_refusal(why, name);
    return kBadFormat;
  }
  // The last row needs only its width, not a full pitch: 3 rows of width 10 at pitch 16 need 42
  // pixels, not 48.
  if (!out || pitch < h.width || int64_t(h.height - 1) * pitch + h.width > int64_t(capacity)) return kBadFormat;
  // The size fields now describe the picture in the caller's buffer, while pixels and its buffer
  // stay untouched.
  set_size(h.width, h.height);
  MemorySource src(data + kPcxHeaderSize, size - kPcxHeaderSize);
  return decode_body(src, h, out, pitch, screen_layout) ? kDone : kBadFormat;
}
