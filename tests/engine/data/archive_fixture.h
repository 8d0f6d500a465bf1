// Archives built in memory for the tests: little-endian field writers and a data archive of one
// directory holding the given entries.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/LODFile.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(unsigned(v) >> 8);
}
inline void put32(Bytes& b, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
}

// A data archive with the one directory `dir`; the entries are stored in name order.
inline Bytes data_archive(const std::string& dir, std::vector<std::pair<std::string, Bytes>> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return lod_name_compare(a.first.c_str(), b.first.c_str()) < 0; });
  Bytes f(288, 0);
  std::memcpy(f.data(), "LOD", 4);
  put32(f, 164, 100);
  put32(f, 172, 1);
  std::memcpy(f.data() + 256, dir.data(), dir.size());
  put32(f, 256 + 16, 288);
  size_t total = entries.size() * 32;
  for (auto& e : entries) total += e.second.size();
  put32(f, 256 + 20, int64_t(total));
  put16(f, 256 + 28, int(entries.size()));
  size_t offset = entries.size() * 32;
  for (auto& e : entries) {
    Bytes rec(32, 0);
    std::memcpy(rec.data(), e.first.data(), std::min<size_t>(e.first.size(), 15));
    put32(rec, 16, int64_t(offset));
    put32(rec, 20, int64_t(e.second.size()));
    f.insert(f.end(), rec.begin(), rec.end());
    offset += e.second.size();
  }
  for (auto& e : entries) f.insert(f.end(), e.second.begin(), e.second.end());
  return f;
}

// A data archive with the one directory "icons".
inline Bytes icons_lod(std::vector<std::pair<std::string, Bytes>> entries) {
  return data_archive("icons", std::move(entries));
}

// Writes the bytes to a file.
inline void write(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

}  // namespace archive_test
