// Line splitters of the tab-separated text tables (definition tables, text tables, tile table):
// cut one line into at most 30 fields. Each splitter copies the line into its own static buffer
// and the field pointers point into it until that splitter is called again. Not thread-safe:
// only the main thread splits. Also `add_unique`, the tables' small set helper.
#pragma once
#include <cstdint>

struct TableFields {
  static constexpr int32_t max_fields = 30;
  static constexpr int32_t max_chars = 1000;  // longer lines are cut here

  int32_t count = 0;
  char* fields[max_fields] = {};
};

// Separators TAB, blank and comma; double quotes enclose a field that may hold them.
TableFields split_table_line(const char* line);
// Separators TAB and comma (a blank is an ordinary character); two TABs in a row enclose an
// empty field, a comma never starts one.
TableFields split_table_line_tabs(const char* line);

// Append `value` to array[0..count) unless it is there already or the array is full;
// returns the new count (the capacity when full). A negative count counts as an empty array.
int32_t add_unique(int32_t value, int32_t* array, int32_t count, int32_t capacity);
