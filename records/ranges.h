// The named ranges of a worksheet, from a text file of lines NAME=A1:B20
// (a cell, or a rectangle between two corner cells), columns A..IV, rows
// 1..8192. Blank lines are skipped.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace records {

struct CellRef {
  int col = 0;  // 1..256
  int row = 0;  // 1..8192
  bool operator==(const CellRef&) const = default;
  auto operator<=>(const CellRef&) const = default;
};

// The cells first..last, corners in any order when read; held with first
// the top left.
struct CellRange {
  CellRef first, last;
  bool operator==(const CellRange&) const = default;
  bool holds(CellRef c) const {
    return c.col >= first.col && c.col <= last.col && c.row >= first.row && c.row <= last.row;
  }
};

// A cell reference as the designer takes it ("B12", letters in either
// case); false when it is none.
bool parse_cell(std::string_view text, CellRef& out);
// "B12".
std::string cell_name(CellRef c);
// "A1:C20", or "B3" for a single cell.
std::string range_name(const CellRange& r);

// Range names in capitals, as the designer stores them.
using Ranges = std::map<std::string, CellRange>;

// Reads the file's text; false with why ("line 3: ...") at a line that is
// not NAME=CELL or NAME=CELL:CELL, a name longer than 15 characters, or a
// name defined twice.
bool read_ranges(std::string_view text, Ranges& out, std::string& why);

}  // namespace records
