// What one run of xelo-entry did to its sheet, in the words of its last
// line (which qf shows after a fill-in) and of the form's row 22.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

struct EntryCounts {
  std::vector<int> stored_rows;  // the row of each new record, as its store said
  int edited = 0, deleted = 0;
  bool any() const { return !stored_rows.empty() || edited > 0 || deleted > 0; }
};

// "3 records stored (rows 12-13, 15), 1 edited, 0 deleted in ORDERS.CSV".
std::string count_line(const EntryCounts& n, const std::string& sheet_name);
// Whether a line is count_line's for a run that changed nothing.
bool count_line_of_nothing(std::string_view line);
// The short form for a screen row: "3 stored, 1 edited, 0 deleted"; where
// room is scarce, only what is not 0 ("3 stored, 1 edited").
std::string count_words(const EntryCounts& n, bool zeros = true);

}  // namespace core
