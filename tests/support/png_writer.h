// Test pictures as PNG files: a 16-bit 5-6-5 picture widened to 8 bits a channel, for looking at
// what a test drew.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_png {

// The w x h picture whose rows start `pitch` pixels apart, as the bytes of a PNG file.
inline std::vector<uint8_t> png_of_565(const uint16_t* pixels, int w, int h, int pitch) {
  auto put32 = [](std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  };
  auto chunk = [&](std::vector<uint8_t>& out, const char* kind, const std::vector<uint8_t>& body) {
    put32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
  };
  std::vector<uint8_t> raw;
  raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const uint16_t c = pixels[size_t(y) * size_t(pitch) + size_t(x)];
      raw.push_back(uint8_t(((c >> 11) & 31) * 255 / 31));
      raw.push_back(uint8_t(((c >> 5) & 63) * 255 / 63));
      raw.push_back(uint8_t((c & 31) * 255 / 31));
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
  packed.resize(size);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, uint32_t(w));
  put32(header, uint32_t(h));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

// Writes the picture to `path`; false when the file cannot be written.
inline bool write_png_565(const std::string& path, const uint16_t* pixels, int w, int h, int pitch) {
  const std::vector<uint8_t> png = png_of_565(pixels, w, h, pitch);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace test_png
