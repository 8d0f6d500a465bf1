// The PCX writer and reader: encoding details, round trips at odd and even widths in both pixel
// layouts, the decoder's run handling, allocation modes, archive entries and refused pictures.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/display/PcxWriter.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine_test::exit_code_of;

constexpr PixelLayout16 k565 = PixelLayout16::rgb565();
constexpr PixelLayout16 k555 = PixelLayout16::rgb555();

Bytes encode(const std::vector<uint16_t>& pixels, int w, int h, const PixelLayout16& layout = k565) {
  Bytes out(pcx_encoded_bound(w, h));
  size_t size = 0;
  EXPECT_TRUE(EncodePcxToMemory(pixels.data(), w, h, out.data(), out.size(), &size, layout));
  out.resize(size);
  return out;
}

// Pixels whose every channel uses the layout's full range.
std::vector<uint16_t> pattern(int w, int h, const PixelLayout16& layout, uint32_t seed) {
  std::vector<uint16_t> p(size_t(w) * h);
  uint32_t s = seed;
  const uint16_t all = layout.red_mask | layout.green_mask | layout.blue_mask;
  for (size_t i = 0; i < p.size(); ++i) {
    s = s * 1103515245u + 12345u;
    // Long runs and noise mixed.
    p[i] = (i / 70) % 2 ? uint16_t((s >> 8) & all) : uint16_t((i / 140 * 0x1234) & all);
  }
  return p;
}

// A PCX header with the given fields; the rest as the writer makes it.
Bytes header(int bits, int xmin, int ymin, int xmax, int ymax, int planes, int line) {
  Bytes h(128, 0);
  h[0] = 10, h[1] = 5, h[2] = 1, h[3] = uint8_t(bits);
  auto put = [&](size_t at, int v) { h[at] = uint8_t(v), h[at + 1] = uint8_t(v >> 8); };
  put(4, xmin), put(6, ymin), put(8, xmax), put(10, ymax), put(12, 75), put(14, 75);
  h[65] = uint8_t(planes);
  put(66, line), put(68, 1);
  return h;
}

class PcxTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    PCXImage::set_pixel_layout(k565);
  }
};

TEST_F(PcxTest, HeaderAsWritten) {
  Bytes f = encode(std::vector<uint16_t>(7 * 3, 0x1234), 7, 3);
  auto u16 = [&](size_t at) { return f[at] | f[at + 1] << 8; };
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[1], 5);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[3], 8);
  EXPECT_EQ(u16(4), 0);
  EXPECT_EQ(u16(6), 0);
  EXPECT_EQ(u16(8), 6);
  EXPECT_EQ(u16(10), 2);
  EXPECT_EQ(u16(12), 75);
  EXPECT_EQ(u16(14), 75);
  EXPECT_EQ(f[65], 3);
  EXPECT_EQ(u16(66), 8);  // the width rounded up to even
  EXPECT_EQ(u16(68), 1);
  for (size_t i : {size_t(16), size_t(63), size_t(64), size_t(70), size_t(127)}) EXPECT_EQ(f[i], 0) << i;
}

// One colour over 640 pixels: ten runs of 63 and one of 10 per plane, 33 runs a line.
TEST_F(PcxTest, OneColourRowRuns) {
  Bytes f = encode(std::vector<uint16_t>(640, k565.pack(200, 100, 40)), 640, 1);
  ASSERT_EQ(f.size(), 128u + 33 * 2);
  const uint8_t values[3] = {200 & 0xF8, 100 & 0xFC, 40 & 0xF8};
  size_t at = 128;
  for (int plane = 0; plane < 3; ++plane) {
    for (int run = 0; run < 11; ++run, at += 2) {
      EXPECT_EQ(f[at], run < 10 ? 0xFF : 0xCA) << plane << " " << run;
      EXPECT_EQ(f[at + 1], values[plane]);
    }
  }
}

// A lone byte of 192 or more gets a count of one; a lone smaller byte stands alone; the pad of an
// odd width is 0 and never joins the plane's last run across the plane boundary.
TEST_F(PcxTest, LoneBytesAndPadding) {
  std::vector<uint16_t> row = {k565.pack(248, 0, 8), k565.pack(8, 0, 8), k565.pack(8, 0, 8)};
  Bytes f = encode(row, 3, 1);
  const Bytes body(f.begin() + 128, f.end());
  const Bytes expected = {0xC1, 248, 0xC2, 8, 0,      // red: 248, 8, 8, pad 0
                          0xC4, 0,                    // green: four zeros
                          0xC3, 8, 0};                // blue: 8, 8, 8, pad 0
  EXPECT_EQ(body, expected);
}

TEST_F(PcxTest, RoundTripOddAndEvenWidths) {
  for (const PixelLayout16& layout : {k565, k555}) {
    PCXImage::set_pixel_layout(layout);
    for (int w : {1, 2, 3, 63, 64, 65, 127, 639, 640}) {
      const int h = w > 100 ? 5 : 9;
      const auto pixels = pattern(w, h, layout, uint32_t(w));
      const Bytes file = encode(pixels, w, h, layout);
      PCXImage image;
      ASSERT_EQ(image.load_memory(file.data(), file.size(), PCXImage::kModeManager), 0) << w;
      ASSERT_EQ(image.width, w);
      ASSERT_EQ(image.height, h);
      EXPECT_EQ(image.pixel_count, w * h);
      EXPECT_EQ(std::vector<uint16_t>(image.pixels, image.pixels + w * h), pixels) << w << " " << layout.green_bits;
      // And through a file.
      ASSERT_TRUE(SavePixelsAsPcx("shot.pcx", pixels.data(), w, h, layout));
      EXPECT_EQ(engine_test::read_file(dir_ / "shot.pcx"), std::string(file.begin(), file.end()));
      PCXImage from_file;
      ASSERT_EQ(from_file.load_file("shot.pcx", PCXImage::kModeManager), 0);
      EXPECT_STREQ(from_file.name, "shot");
      EXPECT_EQ(std::vector<uint16_t>(from_file.pixels, from_file.pixels + w * h), pixels);
    }
  }
}

TEST_F(PcxTest, EncoderNeverOverrunsItsBuffer) {
  const auto pixels = pattern(33, 7, k565, 5);
  const Bytes whole = encode(pixels, 33, 7);
  for (size_t capacity : {size_t(0), size_t(100), size_t(128), whole.size() - 1, whole.size()}) {
    Bytes out(whole.size() + 16, 0xAB);
    size_t size = 12345;
    bool ok = EncodePcxToMemory(pixels.data(), 33, 7, out.data(), capacity, &size, k565);
    EXPECT_EQ(ok, capacity == whole.size()) << capacity;
    EXPECT_EQ(size, ok ? whole.size() : 0u);
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << capacity;
  }
  size_t size = 0;
  Bytes out(1000);
  EXPECT_FALSE(EncodePcxToMemory(pixels.data(), 0, 7, out.data(), out.size(), &size, k565));
  EXPECT_FALSE(EncodePcxToMemory(pixels.data(), 33, -1, out.data(), out.size(), &size, k565));
  EXPECT_FALSE(EncodePcxToMemory(pixels.data(), 33, 7, 32, out.data(), out.size(), &size, k565));
  EXPECT_FALSE(SavePixelsAsPcx("..\\up.pcx", pixels.data(), 33, 7, k565));
  EXPECT_FALSE(SavePixelsAsPcx("no\\folder.pcx", pixels.data(), 33, 7, k565));
}

// Pixel conversion of decoded values into 5-6-5 and 5-5-5.
TEST_F(PcxTest, ConversionToTheScreenLayout) {
  struct Case {
    PixelLayout16 layout;
    uint8_t r, g, b;
    uint16_t pixel;
  };
  for (Case c : {Case{k565, 255, 255, 255, 0xFFFF}, Case{k565, 8, 4, 8, 0x0821}, Case{k555, 255, 255, 255, 0x7FFF},
                 Case{k555, 8, 8, 8, 0x0421}, Case{k565, 7, 3, 7, 0}}) {
    PCXImage::set_pixel_layout(c.layout);
    Bytes f = header(8, 0, 0, 1, 0, 3, 2);
    for (uint8_t v : {c.r, c.r, c.g, c.g, c.b, c.b}) {
      f.push_back(0xC1);
      f.push_back(v);
    }
    PCXImage image;
    ASSERT_EQ(image.load_memory(f.data(), f.size(), PCXImage::kModeManager), 0);
    EXPECT_EQ(image.pixels[0], c.pixel);
    EXPECT_EQ(image.pixels[1], c.pixel);
  }
}

// Runs may run from one plane into the next and from one row into the next; a count of 0 writes
// nothing.
TEST_F(PcxTest, RunsCrossPlanesAndRows) {
  // 64 x 2: per row 64 red, 64 green, 64 blue.
  Bytes f = header(8, 0, 0, 63, 1, 3, 64);
  for (int i = 0; i < 32; ++i) f.push_back(uint8_t(i));  // red 0-31
  f.insert(f.end(), {0xC0, 99});                           // nothing
  f.insert(f.end(), {0xFF, 0x80});                         // red 32-63 and green 0-30: 0x80
  f.insert(f.end(), {0xF3, 0x40});                         // green 31-63: 0x40 (51 > 33: runs on)
  // That run's last 18 values are blue 0-17; the rest of row 0's blue and all of row 1: 0x08.
  f.insert(f.end(), {0xFF, 0x08, 0xFF, 0x08, 0xFF, 0x08, 0xFF, 0x08, 0xC4, 0x08});
  PCXImage image;
  ASSERT_EQ(image.load_memory(f.data(), f.size(), PCXImage::kModeManager), 0);
  auto px = [&](int x, int y) { return image.pixels[y * 64 + x]; };
  EXPECT_EQ(px(5, 0), k565.pack(5, 0x80, 0x40));
  EXPECT_EQ(px(30, 0), k565.pack(30, 0x80, 0x08));
  EXPECT_EQ(px(31, 0), k565.pack(31, 0x40, 0x08));
  EXPECT_EQ(px(40, 0), k565.pack(0x80, 0x40, 0x08));
  EXPECT_EQ(px(0, 1), k565.pack(0x08, 0x08, 0x08));
  EXPECT_EQ(px(63, 1), k565.pack(0x08, 0x08, 0x08));
}

// (Sides above 4096 are refused: PictureSidesAreCapped.)
TEST_F(PcxTest, LogarithmsAndMasks) {
  struct Case {
    int w, h;
    int16_t wlog, hlog, wmask, hmask;
  };
  for (Case c : {Case{640, 480, 0, 0, 0, 0}, Case{64, 64, 6, 6, 63, 63}, Case{2, 4, 1, 2, 0, 3},
                 Case{4096, 1, 12, 0, 4095, 0}, Case{4096, 2, 12, 1, 4095, 0}}) {
    const Bytes f = encode(std::vector<uint16_t>(size_t(c.w) * c.h, 0), c.w, c.h);
    PCXImage image;
    ASSERT_EQ(image.load_memory(f.data(), f.size(), PCXImage::kModeManager), 0);
    EXPECT_EQ(image.width_log2, c.wlog) << c.w;
    EXPECT_EQ(image.height_log2, c.hlog) << c.h;
    EXPECT_EQ(image.width_mask, c.wmask) << c.w;
    EXPECT_EQ(image.height_mask, c.hmask) << c.h;
  }
}

TEST_F(PcxTest, RefusedPictures) {
  const Bytes good = encode(pattern(6, 4, k565, 3), 6, 4);
  auto with_header = [&](Bytes h) {
    h.insert(h.end(), good.begin() + 128, good.end());
    return h;
  };
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"4 bits", with_header(header(4, 0, 0, 5, 3, 3, 6))},
      {"width 0", with_header(header(8, 5, 0, 4, 3, 3, 6))},
      {"negative height", with_header(header(8, 0, 9, 5, 3, 3, 6))},
      {"line shorter than width", with_header(header(8, 0, 0, 5, 3, 3, 5))},
      {"four planes", with_header(header(8, 0, 0, 5, 3, 4, 6))},
      {"one plane", with_header(header(8, 0, 0, 5, 3, 1, 6))},
      {"cut data", Bytes(good.begin(), good.end() - 1)},
      {"cut run", Bytes(good.begin(), good.begin() + 129)},
      {"cut header", Bytes(good.begin(), good.begin() + 100)},
      {"huge and empty", header(8, 0, 0, 32766, 32766, 3, 32768)},
  };
  for (const Case& c : cases) {
    PCXImage image;
    EXPECT_EQ(image.load_memory(c.file.data(), c.file.size(), PCXImage::kModeManager), PCXImage::kBadFormat) << c.what;
    EXPECT_EQ(image.pixels, nullptr) << c.what;
    EXPECT_EQ(image.width, 0) << c.what;
    std::vector<uint16_t> out(64);
    EXPECT_EQ(image.decode(c.file.data(), c.file.size(), out.data(), 8, out.size()), PCXImage::kBadFormat) << c.what;
  }
  // The decoder's target must hold the picture.
  std::vector<uint16_t> out(6 * 4);
  PCXImage image;
  EXPECT_EQ(image.decode(good.data(), good.size(), out.data(), 6, out.size() - 1), PCXImage::kBadFormat);
  EXPECT_EQ(image.decode(good.data(), good.size(), out.data(), 5, out.size()), PCXImage::kBadFormat);
  EXPECT_EQ(image.decode(good.data(), good.size(), out.data(), 6, out.size()), 0);
  EXPECT_EQ(out, pattern(6, 4, k565, 3));
}

// Width and height are capped at 4096 (the game's largest picture is 640 x 480): a 128-byte
// header can no longer ask for a 2 GB buffer. Refusals give 3 and a line in the error log.
TEST_F(PcxTest, PictureSidesAreCapped) {
  for (int side : {4096, 4097}) {
    for (bool wide : {true, false}) {
      const int w = wide ? side : 1, h = wide ? 1 : side;
      const Bytes file = encode(pattern(w, h, k565, 7), w, h);
      const int expected = side <= 4096 ? 0 : PCXImage::kBadFormat;
      PCXImage image;
      EXPECT_EQ(image.load_memory(file.data(), file.size(), PCXImage::kModeHeap), expected) << w << "x" << h;
      std::ofstream(dir_ / "big.pcx", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                              std::streamsize(file.size()));
      EXPECT_EQ(image.load_file("big.pcx", PCXImage::kModeHeap), expected) << w << "x" << h;
      std::vector<uint16_t> out(size_t(w) * h);
      EXPECT_EQ(image.decode(file.data(), file.size(), out.data(), w, out.size()), expected) << w << "x" << h;
    }
  }
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("PCX big: larger than 4096 x 4096"), std::string::npos);
}

// The stream reader knows where the stream ends: a header that asks for more data than the
// stream holds is refused before any buffer is sized for it.
TEST_F(PcxTest, StreamReaderTakesTheStreamsSize) {
  const Bytes good = encode(pattern(6, 4, k565, 3), 6, 4);
  Bytes file(10, 0xEE);  // what lies before the picture in a saved game's entry
  file.insert(file.end(), good.begin(), good.end());
  const Bytes huge = header(8, 0, 0, 3999, 3999, 3, 4000);
  file.insert(file.end(), huge.begin(), huge.end());
  file.insert(file.end(), {0xC1, 0, 0xC1, 0});
  std::ofstream(dir_ / "stream.bin", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                               std::streamsize(file.size()));
  FILE* f = std::fopen("stream.bin", "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 10, SEEK_SET);
  PCXImage image;
  ASSERT_EQ(image.load_stream(f, PCXImage::kModeManager, false), 0);
  EXPECT_EQ(std::vector<uint16_t>(image.pixels, image.pixels + 24), pattern(6, 4, k565, 3));
  // The second picture: 4000 x 4000 over 4 bytes of data. Into the existing (small) buffer it
  // is refused as damaged, not as too large for the buffer.
  std::fseek(f, long(10 + good.size()), SEEK_SET);
  EXPECT_EQ(image.load_stream(f, PCXImage::kModeExisting, false), PCXImage::kBadFormat);
  std::fseek(f, long(10 + good.size()), SEEK_SET);
  EXPECT_EQ(image.load_stream(f, PCXImage::kModeHeap, true), PCXImage::kBadFormat);
  // Refused before anything was allocated: the picture is the one loaded before.
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(image.flags & PCXImage::kFlagHeap, 0u);
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("data too short"), std::string::npos);
}

// Disk and stream readers end the program on a one-plane picture.
TEST_F(PcxTest, OnePlaneFileIsFatal) {
  Bytes f = header(8, 0, 0, 1, 0, 1, 2);
  f.insert(f.end(), {0xC2, 7});
  std::ofstream(dir_ / "grey.pcx", std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
  PCXImage image;
  EXPECT_EQ(exit_code_of([&] { image.load_file("grey.pcx", 0); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "24bit PCX Only!");
  EXPECT_EQ(boxes.back().caption, "Error");
  EXPECT_EQ(image.load_file("missing.pcx", 0), PCXImage::kCannotOpen);
}

TEST_F(PcxTest, AllocationModes) {
  const auto big = pattern(10, 10, k565, 1), small = pattern(4, 5, k565, 2);
  const Bytes big_file = encode(big, 10, 10), small_file = encode(small, 4, 5);
  PCXImage image;
  EXPECT_EQ(image.load_memory(big_file.data(), big_file.size(), PCXImage::kModeExisting), PCXImage::kNoBuffer);
  ASSERT_EQ(image.load_memory(small_file.data(), small_file.size(), PCXImage::kModeHeap), 0);
  EXPECT_EQ(image.flags & PCXImage::kFlagHeap, 1u);
  EXPECT_EQ(image.buffer_pixels(), 22u);
  // The existing buffer is reused, and refused when the picture does not fit.
  EXPECT_EQ(image.load_memory(big_file.data(), big_file.size(), PCXImage::kModeExisting), PCXImage::kNoBuffer);
  ASSERT_EQ(image.load_memory(small_file.data(), small_file.size(), PCXImage::kModeExisting), 0);
  EXPECT_EQ(image.flags & PCXImage::kFlagHeap, 1u);
  ASSERT_EQ(image.load_memory(big_file.data(), big_file.size(), PCXImage::kModeManager), 0);
  EXPECT_EQ(image.flags, 0u);
  uint16_t* buffer = image.pixels;
  ASSERT_EQ(image.load_memory(small_file.data(), small_file.size(), PCXImage::kModeExisting), 0);
  EXPECT_EQ(image.pixels, buffer);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(std::vector<uint16_t>(image.pixels, image.pixels + 20), small);
  EXPECT_EQ(image.load_memory(big_file.data(), big_file.size(), 7), PCXImage::kNoBuffer);
  image.release();
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.pixel_count, 0);
  EXPECT_EQ(image.name[0], 0);
}

// Pictures as entries of an archive: 48-byte entry header, raw or zlib body.
TEST_F(PcxTest, ArchiveEntries) {
  const auto big = pattern(12, 9, k565, 4), small = pattern(5, 3, k565, 5);
  auto entry = [](const Bytes& pcx, bool packed) {
    Bytes body = pcx;
    int32_t unpacked = 0;
    if (packed) {
      uLongf n = compressBound(uLong(pcx.size()));
      body.resize(n);
      compress(body.data(), &n, pcx.data(), uLong(pcx.size()));
      body.resize(n);
      unpacked = int32_t(pcx.size());
    }
    Bytes e(48, 0);
    int32_t stored = int32_t(body.size());
    std::memcpy(&e[20], &stored, 4);
    std::memcpy(&e[40], &unpacked, 4);
    e.insert(e.end(), body.begin(), body.end());
    return e;
  };
  Bytes damaged = entry(encode(big, 12, 9), true);
  damaged[48 + 5] ^= 0xFF;
  const std::pair<const char*, Bytes> entries[] = {
      {"big.pcx", entry(encode(big, 12, 9), true)},
      {"damaged.pcx", damaged},
      {"raw.pcx", entry(encode(small, 5, 3), false)},
      {"short.pcx", Bytes(20, 0)},
  };
  LODHeader h;
  h.clear();
  LODEntry dir;
  std::strcpy(dir.name, "current");
  LODFile lod;
  ASSERT_EQ(lod.create(h, dir, "pics.lod"), 0);
  lod.allocate_buffers(10, 4096);
  ASSERT_TRUE(lod.open("pics.lod", false));
  for (const auto& [name, data] : entries) {
    LODEntry e;
    std::strcpy(e.name, name);
    e.size = int32_t(data.size());
    ASSERT_EQ(lod.write_entry(e, data.data(), 0), 0);
  }
  PCXImage image;
  ASSERT_EQ(image.load_from_lod(lod, "BIG.PCX", 0), 0);
  EXPECT_EQ(std::vector<uint16_t>(image.pixels, image.pixels + 12 * 9), big);
  EXPECT_EQ(image.reload_from_lod(lod, "raw.pcx"), 0);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(std::vector<uint16_t>(image.pixels, image.pixels + 15), small);
  ASSERT_EQ(image.load_from_lod(lod, "raw.pcx", 0), 0);
  EXPECT_EQ(image.reload_from_lod(lod, "big.pcx"), PCXImage::kTooLarge);
  EXPECT_EQ(image.load_from_lod(lod, "damaged.pcx", 0), PCXImage::kBadFormat);
  EXPECT_EQ(image.load_from_lod(lod, "short.pcx", 0), PCXImage::kBadFormat);
  PCXImage empty;
  EXPECT_EQ(empty.reload_from_lod(lod, "raw.pcx"), PCXImage::kNoBuffer);
  boxes.clear();
  EXPECT_EQ(exit_code_of([&] { image.load_from_lod(lod, "absent.pcx", 0); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Unable to load absent.pcx");
  // A picture inside an open file (as in a saved game).
  int32_t size = 0;
  FILE* f = lod.find("raw.pcx", true, &size);
  ASSERT_NE(f, nullptr);
  std::fseek(f, 48, SEEK_CUR);
  PCXImage streamed;
  ASSERT_EQ(streamed.load_stream(f, 0, false), 0);
  EXPECT_EQ(std::vector<uint16_t>(streamed.pixels, streamed.pixels + 15), small);
}

}  // namespace
