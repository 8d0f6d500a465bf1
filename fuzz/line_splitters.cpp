// Fuzz target: the line splitters of the text tables. The input is one line (up to its first zero
// byte); both splitters cut it, and every field must be a terminated text of at most 1000
// characters, after the one before it, without the double quotes that enclosed parts of it. Then the tables' set helper over
// numbers taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/system/TextSplit.h"
#include "fuzz_support.h"

namespace {

void check(const TableFields& f) {
  if (f.count < 0 || f.count > TableFields::max_fields) std::abort();
  for (int32_t i = 0; i < f.count; ++i) {
    const char* field = f.fields[i];
    if (!field) std::abort();
    if (i > 0 && field <= f.fields[i - 1]) std::abort();
    const size_t n = strnlen(field, TableFields::max_chars + 1);
    if (n > size_t(TableFields::max_chars)) std::abort();
    // Quotes are taken out: separators inside them stay, the quotes never do.
    if (std::memchr(field, '"', n)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  const std::string line(reinterpret_cast<const char*>(data), size);
  check(split_table_line(line.c_str()));
  check(split_table_line_tabs(line.c_str()));
  split_table_line(nullptr);
  int32_t set[8] = {};
  int32_t count = 0;
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    int32_t v;
    std::memcpy(&v, data + i, 4);
    count = add_unique(v % 16, set, count, 8);
    if (count < 0 || count > 8) std::abort();
  }
  return 0;
}
