// Field tables for the tests, written as a field a line.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/field_table.h"
#include "core/text.h"
#include "imagefile/convert.h"
#include "imagefile/imagefile.h"

namespace entry::testing {

// One field as a test writes it, before table_of spreads it over the parallel arrays of a
// FieldTable. The helpers below take it by value and return the changed copy, so calls can be
// nested around a literal. Each of them overwrites both low and high, so the outermost call
// decides the check.
struct FieldDef {
  std::string name, type;
  int line, col, len;
  std::string column;  // worksheet column letters
  char req;
  std::string low = core::kNoBound, high = core::kNoBound;  // as the reader leaves them
  std::string help = "";
};

// The checks as the reader leaves them in field_low / field_high.
inline FieldDef bounds(FieldDef f, std::string lo, std::string hi) {
  f.low = std::move(lo), f.high = std::move(hi);
  return f;
}
inline FieldDef unique(FieldDef f) {
  f.low = "@UNIQUE", f.high = "";
  return f;
}
// Needs f.len set beforehand, as every entry is fitted to that width and joined without
// separators. A run of f.len blanks closes the list, even when entries is empty.
inline FieldDef list(FieldDef f, const std::vector<std::string>& entries) {
  f.low = "@LIST@", f.high.clear();
  for (const auto& e : entries) f.high += core::fit(e, static_cast<size_t>(f.len));
  f.high += std::string(static_cast<size_t>(f.len), ' ');
  return f;
}
inline FieldDef external(FieldDef f, std::string file) {
  f.low = "@VERIFY", f.high = std::move(file);
  return f;
}
inline FieldDef range(FieldDef f, std::string name) {
  f.low = "@RANGE", f.high = std::move(name);
  return f;
}
// Replaces whatever req the field had, and holds kind as decimal text, so 2 becomes "2".
inline FieldDef stamp(FieldDef f, int kind) {
  f.req = 'S', f.low = std::to_string(kind), f.high = "";
  return f;
}

// Slots are filled from 1, since k is raised before its first use; slot 0 is left alone.
inline std::unique_ptr<core::FieldTable> table_of(const std::vector<FieldDef>& defs) {
  auto t = std::make_unique<core::FieldTable>();
  int k = 0;
  for (const FieldDef& d : defs) {
    ++k;
    t->field_name[k] = d.name;
    t->field_type[k] = d.type;
    t->field_line[k] = static_cast<int16_t>(d.line);
    t->field_col[k] = static_cast<int16_t>(d.col);
    t->field_len[k] = static_cast<int16_t>(d.len);
    t->field_sheet_col[k] = static_cast<int16_t>(imagefile::colnum(d.column));
    t->field_req[k] = d.req;
    t->field_low[k] = d.low;
    t->field_high[k] = d.high;
    t->field_help[k] = d.help;
  }
  // Both name the last filled slot, or 0 for no fields; image_bytes passes current_field on.
  t->field_count = t->current_field = k;
  return t;
}

// An image file of one line, "Code: %%%%", and these fields.
inline std::string image_bytes(const std::vector<FieldDef>& defs) {
  // One element more than kImageLines, because lines are numbered from 1.
  std::array<std::string, core::kImageLines + 1> lines{};
  lines[1] = "Code: %%%%";
  const auto t = table_of(defs);
  std::string out;
  for (const auto& r : imagefile::image_records(lines, 1, *t, t->current_field)) out += r + "\r\n";
  return out;
}

}  // namespace entry::testing
