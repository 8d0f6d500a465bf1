// The data tables' text form (tab-separated cells, "\r\n" line ends) edited by the scripted runs:
// the rows whose first cell names one of `rows` get `change` applied to their cells.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

namespace orv_run {

template <typename Change>
std::string change_rows(std::string table, const std::vector<int>& rows, Change change) {
  size_t line = 0;
  while (line < table.size()) {
    const size_t end = table.find("\r\n", line);
    const size_t stop = end == std::string::npos ? table.size() : end;
    std::vector<std::string> cells;
    for (size_t at = line; at <= stop;) {
      const size_t tab = std::min(table.find('\t', at), stop);
      cells.push_back(table.substr(at, tab - at));
      at = tab + 1;
    }
    bool chosen = false;
    for (int r : rows) chosen = chosen || cells[0] == std::to_string(r);
    if (chosen) {
      change(cells);
      std::string row;
      for (size_t i = 0; i < cells.size(); ++i) row += (i ? "\t" : "") + cells[i];
      table.replace(line, stop - line, row);
      line += row.size() + 2;
    } else {
      line = stop + 2;
    }
  }
  return table;
}

}  // namespace orv_run
