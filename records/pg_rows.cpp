// The table's records for a list and for a row opened while the form
// runs: a screenful at a time in the order of the row number, whose index
// the server walks until LIMIT is met, never the whole table.
#include <algorithm>

#include "records/charset.h"
#include "records/pg_sheet.h"

namespace records {
namespace {

// A LIKE pattern that holds text anywhere, its wildcards taken as they are.
std::string contains_pattern(const std::string& text) {
  std::string p = "%";
  for (const char ch : to_utf8(text)) {
    if (ch == '\\' || ch == '%' || ch == '_') p += '\\';
    p += ch;
  }
  return p + "%";
}

}  // namespace

std::string PgSheet::open_row(int row) {
  const int was = edit_row_;
  edit_row_ = row;
  if (std::string why = row < 2 ? "row 1 holds the field names, not a record" : read_edit_row();
      !why.empty()) {
    edit_row_ = was;
    return why;
  }
  // A new record given up for this one is no longer retried under its id.
  record_id_.clear();
  return "";
}

// A column's text as the form shows it, for the search.
std::string PgSheet::page_sql(const RowPage& page) const {
  std::string sql = "SELECT " + q_row_ + ", " + text_of(by_sheet_col_) + " FROM " + q_table_ +
                    " WHERE " + q_row_ + (page.before ? " < $1" : " > $1") + " AND num_nonnulls(" +
                    text_of(by_sheet_col_) + ") > 0";
  if (!page.text.empty()) {
    std::string any;
    for (size_t i = 0; i < cols_.size(); ++i) {
      const std::string shown = cols_[i].kind == ValueKind::kDate
                                    ? "to_char(" + q_cols_[i] + ", 'FMMM/FMDD/YYYY')"
                                    : q_cols_[i] + "::text";
      any += (any.empty() ? "" : " OR ") + shown + " ILIKE $3 ESCAPE '\\'";
    }
    sql += " AND (" + any + ")";
  }
  return sql + " ORDER BY " + q_row_ + (page.before ? " DESC" : "") + " LIMIT $2";
}

std::string PgSheet::page_rows(const RowPage& page, std::vector<StoredRow>& out) {
  out.clear();
  if (!exists_ || page.limit <= 0) return "";
  std::vector<PgParam> params{std::to_string(page.row), std::to_string(page.limit)};
  if (!page.text.empty()) params.push_back(contains_pattern(page.text));
  PgResult r = run(page_sql(page), params);
  if (table_gone(r)) return "";
  if (!r.ok()) return "The records of " + name() + " cannot be listed: " + r.error();
  for (int i = 0; i < r.rows(); ++i) {
    StoredRow s{static_cast<int>(std::stoll(r.text(i, 0))), std::vector<std::string>(cols_.size())};
    for (size_t j = 0; j < by_sheet_col_.size(); ++j) {
      const auto v = r.value(i, static_cast<int>(j) + 1);
      if (v) s.values[static_cast<size_t>(by_sheet_col_[j])] = from_utf8(*v);
    }
    out.push_back(std::move(s));
  }
  if (page.before) std::reverse(out.begin(), out.end());
  return "";
}

}  // namespace records
