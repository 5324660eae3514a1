/*
 * Holds the fixed tables the designer looks things up in (line-drawing codes, labels, messages,
 * reserved words) and the small rules for field names and for the width of a field's bound and
 * list answers. A table entry is known by its place alone, so inserting or reordering entries
 * changes what existing numbers mean. The functions keep no state and work from their arguments.
 */
#include "core/constants.h"

#include <algorithm>

namespace core {

// For a stroke right and then up, [2][3] gives 217, the lower right corner in code page 437; right
// and then down, [2][4], gives 191, the upper right one.
const std::array<std::array<unsigned char, 5>, 5> single_line_chars = {{
    {0, 0, 0, 0, 0},
    {0, 196, 196, 192, 218},
    {0, 196, 196, 217, 191},
    {0, 191, 218, 179, 179},
    {0, 217, 192, 179, 179},
}};

const std::array<std::array<unsigned char, 5>, 5> double_line_chars = {{
    {0, 0, 0, 0, 0},
    {0, 205, 205, 200, 201},
    {0, 205, 205, 188, 187},
    {0, 187, 201, 186, 186},
    {0, 188, 200, 186, 186},
}};

const std::array<std::string_view, 26> label_table = {
    "",
    "No Print",
    "Blanking (Erase)",
    "Single Line Sketch",
    "Double Line Sketch",
    "Changable Character Print",
    "Inputed Character Print",
    "No-print",
    "Blank",
    "Sngl-ln",
    "Dble-ln",
    "Chng-Up",
    "Chng-Dn",
    "Chr-inpt",
    "Help",
    "#",
    "!",
    "%",
    "&",
    "Cntr",
    "Mov1",
    "Mov2",
    "Len",
    "Ins",
    "2",
    " ",
};

// SHOWERR and SHOWERRKEEP carry the upper limit 34 as a literal, so a message added at the end
// stays unseen until they are raised too.
const std::array<std::string_view, 35> error_messages = {
    "",
    "Invalid filename",
    "Invalid drive",
    "Please wait",
    "Image not found",
    "Field not found",
    "Invalid formula",
    "Invalid column",
    "No fields to choose from.  Set FIELDS file first through <F1>",
    "Field type mismatch",
    "Field already exists",
    "Invalid field name",
    "Reserved word",
    "Must be N,B,E,L,U or R",
    "#fields > 256",
    "Date length must be at least 10",
    "Y or N only",
    "Filename not found",
    "Invalid date",
    "Invalid numeric",
    "Invalid integer",
    "HIGH must be >= LOW",
    "Field len too long",
    "1-7 only",
    "Must be M,O,D or S",
    "Too many",
    "Must specify a field",
    "Must specify a range name",
    "Column in use",
    "Warning! External file not found.OK(Y/N):",
    "*",
    "Invalid field type",
    "Invalid input",
    "Invalid cell",
    "Must be M,O or D",
};

const std::array<std::string_view, 30> reserved_words = {
    "USING",    "ALL",      "UP",      "DOWN",    "AVG",    "RECID",   "SET",      "CALC",
    "USE",      "RTOT",     "TOT",     "MIN",     "MAX",    "NO",      "UNIQUE",   "MAP",
    "NOVERIFY", "NOTOTALS", "NOYN",    "BEEP",    "DATE",   "DATA",    "NOBREAKS", "ON",
    "NOBLANKS", "DONE",     "ADVANCE", "NOCLEAR", "REVIEW", "SUMMARY",
};

bool is_reserved_word(std::string_view s) {
  for (auto w : reserved_words)
    if (s == w) return true;
  return false;
}

// Reserved words pass this test, "DATE" for one, so a name needs is_reserved_word as well.
bool has_field_name_form(std::string_view s) {
  auto upper_letter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
  if (s.empty() || !upper_letter(s[0])) return false;
  for (char ch : s)
    if (!upper_letter(ch) && !(ch >= '0' && ch <= '9') && ch != '_') return false;
  return true;
}

int bound_cap(std::string_view type) {
  return type == "A" ? 20 : type == "D" ? 11 : 14;
}

// The floor is applied last and wins: type N gives 11 for length 5 and 14 for length 18, while
// type D gives 11 for any length.
int bound_width(std::string_view type, int len) {
  return std::max(11, std::min(len, bound_cap(type)));
}

// Each entry takes its length plus one column of gap: length 4 gives 50 / 5 = 10 entries, length
// 25 gives 50 / 26 = 1. The range test also keeps a length of -1 from dividing by zero.
int list_entries(int len) {
  return len >= 1 && len <= kLongestList ? kListRoom / (len + 1) : 0;
}

}  // namespace core
