// Writers of the archive container files: data archives (several named directories, each index
// sorted by the folded-name order the game's binary search relies on) and working archives (one
// directory, entries in the order given, as the bulk append leaves them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/bytes.h"

namespace datagen {

struct LodItem {
  std::string name;     // at most 15 characters
  Bytes data;
  uint16_t version1 = 0;
  uint16_t version2 = 0;
};

struct LodDirectory {
  std::string name;     // "icons", "bitmaps", "sprites08", "chapter"...
  std::vector<LodItem> items;
};

// The texts and the two numbers of the 256-byte file header.
struct LodHeaderText {
  std::string version = "ORVEN";
  std::string description = "newmaps for ORVEN";
  int32_t number164 = 100;
  int32_t number168 = 0;
};

// A data archive: the header, one directory entry per directory, then each directory (index
// sorted by folded name, data in index order). Throws std::invalid_argument for names longer than
// 15 characters, names that fold to the same name, or more entries than a directory can count.
Bytes make_data_archive(const std::vector<LodDirectory>& dirs, const LodHeaderText& header = {});

// A working archive: one directory at offset 288 whose entries keep the given order (sorted =
// false) or are sorted like a data archive's (sorted = true).
Bytes make_working_archive(const std::vector<LodItem>& items, const std::string& dir_name = "chapter",
                           bool sorted = false, const LodHeaderText& header = {});

// Sorts items by the folded-name order of the archives.
void sort_lod_items(std::vector<LodItem>& items);

}  // namespace datagen
