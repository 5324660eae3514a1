/*
 * Turns lines of named cells into a map of rectangles, and cells back into their text. read_ranges
 * cuts each line at its first =, parse_range splits the right side at the colon, and parse_cell
 * leaves it to CELCOD to tell what a cell is. The first line that fails ends the reading, and the
 * ranges of the lines before it stay in out.
 */
#include "records/ranges.h"

#include <algorithm>

#include "core/text.h"
#include "imagedef/convert.h"
#include "records/charset.h"

namespace records {
namespace {

constexpr size_t kMaxName = 15;  // as the designer's range-name prompt takes it

bool bad(std::string& why, int line, const std::string& what) {
  why = "line " + std::to_string(line) + ": " + what;
  return false;
}

bool parse_range(std::string_view text, CellRange& r) {
  const size_t colon = text.find(':');
  CellRef a, b;
  if (!parse_cell(text.substr(0, colon), a)) return false;
  if (colon == std::string_view::npos) {
    b = a;
  } else if (!parse_cell(text.substr(colon + 1), b)) {
    return false;
  }
  // Columns and rows are ordered apart, so B1:A20 is held as A1:B20; CellRange::holds needs first
  // to be the smaller in both.
  r.first = {std::min(a.col, b.col), std::min(a.row, b.row)};
  r.last = {std::max(a.col, b.col), std::max(a.row, b.row)};
  return true;
}

}  // namespace

bool parse_cell(std::string_view text, CellRef& out) {
  std::string code;
  imagedef::CELCOD(std::string(text), code);
  // A cell's code is seven digits, the column counted from 0 in three and the row in four: B12
  // gives 0010012, so column 1 + 1 = 2 and row 12.
  if (code.size() != 7) return false;
  out.col = std::stoi(code.substr(0, 3)) + 1;
  out.row = std::stoi(code.substr(3));
  return true;
}

std::string cell_name(CellRef c) {
  return imagedef::colnam(c.col) + std::to_string(c.row);
}

std::string range_name(const CellRange& r) {
  if (r.first == r.last) return cell_name(r.first);
  return cell_name(r.first) + ":" + cell_name(r.last);
}

bool read_ranges(std::string_view text, Ranges& out, std::string& why) {
  out.clear();
  int line = 0;
  while (!text.empty()) {
    // Blank lines count too, so the number in why is the line's place in the file.
    ++line;
    const size_t nl = text.find('\n');
    std::string_view l = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (core::is_blank(l)) continue;
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) return bad(why, line, "not NAME=A1:B20");
    const std::string name = core::upper(core::trim(l.substr(0, eq)));
    if (name.empty()) return bad(why, line, "no range name before the =");
    if (name.size() > kMaxName)
      return bad(why, line,
                 "the range name " + outside_cp437(name) + " is longer than 15 characters");
    CellRange r;
    if (!parse_range(core::trim(l.substr(eq + 1)), r))
      return bad(why, line, "the cells of " + name + " are not A1 or A1:B20 (A..IV, 1..8192)");
    // The name is in capitals by now, so tax and TAX are the same name; emplace keeps the first.
    if (!out.emplace(name, r).second) return bad(why, line, name + " is defined twice");
  }
  return true;
}

}  // namespace records
