/*
 * Loads table texts and cuts them into lines, cells and tokens by writing zeros over the
 * separators. The pointers handed out lead into the buffer itself, so it must outlive them, and
 * text once cut cannot be walked again as a whole.
 */
#include "party/TextTable.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/data/TextureArchive.h"
#include "engine/system/MemoryManager.h"

TableText read_table_entry(const char* name) {
  TableText t;
  t.data = static_cast<char*>(events_archive.load_raw(name, false, &t.size));
  return t;
}

TableText table_text_copy(const void* bytes, size_t size, const char* tag) {
  TableText t;
  // Leaves room for the terminating zero, so that size + 1 still fits an int.
  if (size > size_t(INT32_MAX) - 1) size = size_t(INT32_MAX) - 1;
  t.data = static_cast<char*>(memory_manager.alloc(nullptr, static_cast<int>(size) + 1, tag));
  if (!t.data) return {};
  if (size) std::memcpy(t.data, bytes, size);
  t.data[size] = 0;
  t.size = static_cast<int32_t>(size);
  return t;
}

void free_table_text(char*& data) {
  if (!data) return;
  memory_manager.free(data);
  data = nullptr;
}

char* strip_quotes(char* cell) {
  if (!cell || cell[0] != '"') return cell;
  const size_t n = std::strlen(cell);
  // The opening quote makes n at least 1, so the index is valid; for a lone quote this write
  // empties the cell.
  cell[n - 1] = 0;
  return n > 1 ? cell + 1 : cell;
}

int32_t table_number(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

namespace {
char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool same_word(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  // The words match only if both ended together: "ab" differs from "abc".
  return *a == *b;
}

bool starts_with_word(const char* text, const char* prefix) {
  if (!text || !prefix) return false;
  for (; *prefix; ++text, ++prefix)
    if (!*text || fold(*text) != fold(*prefix)) return false;
  return true;
}

TableLines::TableLines(char* data, int32_t size) : pos_(data), end_(data ? data + (size > 0 ? size : 0) : nullptr) {}

char* TableLines::next() {
  if (!pos_ || pos_ >= end_) return nullptr;
  char* start = pos_;
  // Only one line feed is skipped, so an empty line comes back as an empty text and not as the
  // end.
  if (*start == '\n') ++start;
  char* p = start;
  while (p < end_ && *p != '\r') ++p;
  *p = 0;  // at end_ this is the buffer's terminating zero
  // After the last line this lies one past `end_`, which the test at the top catches.
  pos_ = p + 1;
  return start;
}

void TableLines::skip(int lines) {
  for (int i = 0; i < lines; ++i) next();
}

int split_cells(char* line, char** cells, int max, bool keep_empty) {
  int n = 0;
  char* p = line;
  while (n < max) {
    // The test also applies after a trailing tab: "a" and a tab give one cell, or two with
    // keep_empty.
    if (!keep_empty && (*p == 0 || *p == '\t')) break;
    cells[n++] = p;
    while (*p && *p != '\t') ++p;
    if (!*p) break;
    *p++ = 0;
  }
  return n;
}

TableTokens::TableTokens(TableText text) : pos_(text.data), end_(text.data ? text.data + (text.size > 0 ? text.size : 0) : nullptr) {}

char* TableTokens::next() {
  if (!pos_) return nullptr;
  auto separator = [](char c) { return c == '\t' || c == '\r' || c == '\n'; };
  while (pos_ < end_ && separator(*pos_)) ++pos_;
  if (pos_ >= end_) return nullptr;
  char* start = pos_;
  while (pos_ < end_ && !separator(*pos_)) ++pos_;
  if (pos_ < end_) *pos_++ = 0;  // at end_ the terminating zero ends it
  return start;
}
