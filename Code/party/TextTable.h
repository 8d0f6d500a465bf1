// The common rules of the game's tab-separated text tables (the events archive's "global.txt",
// "items.txt", "MapStats.txt" and the others): the kept text buffer, the line walk, the cells,
// quotes and numbers.
//
// Used by the table loaders of the game rules (Itemdata.h, ItemTable.h, Houses.h). The tables keep
// pointers into their buffer, so the buffer lives as long as its table. Main thread only.
//
// Every walk stays inside the buffer: a buffer is a memory-manager block holding the entry and one
// terminating zero past its size (what LODTextureArchive::load_raw gives).
#pragma once
#include <cstddef>
#include <cstdint>

// A table's text: a memory-manager block of `size` bytes and a terminating zero; data is null for
// none. Whoever holds it frees it (free_table_text).
struct TableText {
  char* data = nullptr;
  int32_t size = 0;
};

// The named entry of the events archive (a missing entry ends the program: "Unable to load %s").
TableText read_table_entry(const char* name);
// A copy of bytes in a new block (tests and fuzzing feed tables this way).
TableText table_text_copy(const void* bytes, size_t size, const char* tag = "table");
// Gives the block back to the memory manager and nulls the pointer; null is skipped.
void free_table_text(char*& data);

// The text of a cell: a cell that begins with a double quote loses its last character and its
// first; other cells are kept as they are. A lone double quote becomes an empty text. Null stays
// null.
char* strip_quotes(char* cell);

// The standard decimal conversion: leading blanks, a sign, digits up to the first other character;
// no digits (or null) gives 0. Values beyond 32 bits are clamped.
int32_t table_number(const char* text);

// ASCII letters compared without regard to case (A-Z folded onto a-z); null equals only null.
bool same_word(const char* a, const char* b);
// True when `text` begins with `prefix` in that sense.
bool starts_with_word(const char* text, const char* prefix);

// The lines of a table: split at carriage returns in place; the line feed that starts each
// following line is skipped.
class TableLines {
 public:
  explicit TableLines(TableText text) : TableLines(text.data, text.size) {}
  TableLines(char* data, int32_t size);
  // The next line (terminated in place), or null past the end.
  char* next();
  void skip(int lines);

 private:
  char* pos_;
  char* end_;
};

// The cells of a line, cut at tabs in place. With the common rule an empty cell ends the row
// (keep_empty false); keep_empty counts empty cells too. At most `max` cells; returns the count.
int split_cells(char* line, char** cells, int max, bool keep_empty = false);

// The cells of one line with the table's number and text rules; a cell past the row's end reads as
// null (text) or 0 (number).
class TableRow {
 public:
  static constexpr int kMaxCells = 96;  // the widest table, hostile.txt, has 90
  TableRow() = default;
  explicit TableRow(char* line, bool keep_empty = false) { count_ = line ? split_cells(line, cells_, kMaxCells, keep_empty) : 0; }

  int count() const { return count_; }
  bool has(int column) const { return column >= 0 && column < count_; }
  // The raw cell, null past the row's end.
  char* raw(int column) const { return has(column) ? cells_[column] : nullptr; }
  // The cell through strip_quotes.
  char* text(int column) const { return strip_quotes(raw(column)); }
  int32_t number(int column) const { return table_number(raw(column)); }

 private:
  char* cells_[kMaxCells] = {};
  int count_ = 0;
};

// Tokens split at tabs, carriage returns and line feeds, empty ones dropped (the potion tables).
class TableTokens {
 public:
  explicit TableTokens(TableText text);
  // The next token (terminated in place), or null past the end.
  char* next();

 private:
  char* pos_;
  char* end_;
};
