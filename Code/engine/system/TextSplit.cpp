// Text-table line splitters.
#include "engine/system/TextSplit.h"

namespace {

// One more than the longest kept line, for its terminator.
char plain_buffer[TableFields::max_chars + 1];
char tabs_buffer[TableFields::max_chars + 1];

// Shared by both splitters; `tabs` selects the tab-separated rules.
TableFields split(const char* line, char* buffer, bool tabs) {
  TableFields out;
  buffer[0] = '\0';
  if (line == nullptr || line[0] == '\0') return out;

  bool quoted = false;
  bool may_start = true;           // the next ordinary character starts a field
  bool field_since_tab = false;    // a field began since the previous separator (tab rules)
  auto add_field = [&](char* at) {
    if (out.count == TableFields::max_fields) return false;
    out.fields[out.count++] = at;
    field_since_tab = true;
    return true;
  };

  int32_t n = 0;
  for (; n < TableFields::max_chars && line[n] != '\0'; ++n) {
    char c = line[n];
    char* at = buffer + n;
    if (c == '"') {
      *at = '\0';
      if (!quoted && line[n + 1] == '"' && !add_field(at)) break;  // "" is an empty field
      quoted = !quoted;
      may_start = true;
    } else if (!quoted && (c == '\t' || c == ',' || (c == ' ' && !tabs))) {
      *at = '\0';
      if (tabs && c == '\t' && !field_since_tab && !add_field(at)) break;
      field_since_tab = false;
      may_start = true;
    } else {
      *at = c;
      if (may_start) {
        if (!add_field(at)) break;
        may_start = false;
      }
    }
  }
  buffer[n] = '\0';
  return out;
}

}  // namespace

TableFields split_table_line(const char* line) { return split(line, plain_buffer, false); }

TableFields split_table_line_tabs(const char* line) { return split(line, tabs_buffer, true); }

int32_t add_unique(int32_t value, int32_t* array, int32_t count, int32_t capacity) {
  if (count < 0) count = 0;
  if (count >= capacity) return capacity;
  for (int32_t i = 0; i < count; ++i)
    if (array[i] == value) return count;
  array[count] = value;
  return count + 1;
}
