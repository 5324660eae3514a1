// A sheet held in memory, for the tests of the checks and the screen: the
// plainest reading of the Sheet interface, every question answered by a
// walk over all rows. Sheets made over one Rows see each other's stores,
// as clerks at one sheet do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/sheet.h"
#include "records/values.h"

namespace records::testing {

// rows[0] is row 1; cells by column from A, stored form.
using Rows = std::vector<std::vector<std::string>>;

// The rows are shared, but the columns, the reading of two-digit years and the row being edited
// belong to each sheet. They are set by open, which has to come before held, edit_values, store
// and read_rows, as these go by the columns.
class MemorySheet : public Sheet {
 public:
  // The default is evaluated at each call, so sheets made without an argument do not share rows.
  explicit MemorySheet(std::shared_ptr<Rows> rows = std::make_shared<Rows>())
      : rows_(std::move(rows)) {}

  std::string open(const std::vector<Column>& cols, const Lookups& l, int row) override {
    columns_ = cols;
    years_ = l.years;
    edit_row_ = row;
    // Row 0 means a new record. Row 1 is the heading, so with two rows in the sheet only row 2 can
    // be edited.
    if (row > 0 && (row < 2 || row > static_cast<int>(rows_->size())))
      return "there is no record in row " + std::to_string(row);
    return "";
  }
  // Nothing to fetch: each question reads the shared rows directly.
  std::string refresh() override { return ""; }
  // An empty sheet gives 0 + 1 + 1 = 2, since the first store writes the heading as row 1; a sheet
  // of two rows gives 3.
  int next_row() const override { return static_cast<int>(rows_->size()) + 1 + (rows_->empty()); }
  std::string cell(CellRef c) const override { return at(c.row, c.col); }
  // The column is an index into the opened columns, not a worksheet column. Values are compared by
  // their keys, not their text, and one without a key is held by no row. As the search starts at
  // row 2, an except_row of 0 leaves out nothing.
  bool held(int column, const std::string& value, int except_row) const override {
    const Column& col = columns_[static_cast<size_t>(column)];
    const auto key = value_key(col.kind, value, years_);
    for (int r = 2; r <= static_cast<int>(rows_->size()); ++r)
      if (r != except_row && key && value_key(col.kind, at(r, col.sheet_col), years_) == key)
        return true;
    return false;
  }
  bool in_range(const CellRange& range, ValueKind kind, const std::string& value) const override {
    const auto key = value_key(kind, value, years_);
    // Both corners belong to the range. It may reach past the stored rows, where cells read as
    // empty and are passed over.
    for (int r = range.first.row; r <= range.last.row; ++r)
      for (int c = range.first.col; c <= range.last.col; ++c)
        if (!at(r, c).empty() && value_key(kind, at(r, c), years_) == key) return true;
    return false;
  }
  std::vector<std::string> edit_values() const override {
    std::vector<std::string> v;
    for (const Column& c : columns_) v.push_back(at(edit_row_, c.sheet_col));
    return v;
  }
  StoreResult store(const Record& rec, int row, const StoreWait&) override {
    // Unique columns are checked before anything is written, so a refused store leaves the rows
    // untouched. The answer carries the column's index.
    for (size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].unique && rec.values[i] && !rec.values[i]->empty() &&
          held(static_cast<int>(i), *rec.values[i], row))
        return {StoreResult::Outcome::kTaken, 0, static_cast<int>(i), ""};
    Rows& rows = *rows_;
    if (rows.empty()) {
      rows.emplace_back();
      for (const Column& c : columns_) put(rows[0], c.sheet_col, c.name);
    }
    // Row 0 appends, and the new size is the row's number: 2 in a sheet that was empty, after its
    // heading.
    if (row == 0) {
      rows.emplace_back();
      row = static_cast<int>(rows.size());
    }
    // A value that is not set leaves its cell alone, whereas an empty string clears it.
    for (size_t i = 0; i < columns_.size(); ++i)
      if (rec.values[i])
        put(rows[static_cast<size_t>(row - 1)], columns_[i].sheet_col, *rec.values[i]);
    return {StoreResult::Outcome::kStored, row, -1, ""};
  }
  std::string name() const override { return "TEST.CSV"; }
  std::string open_row(int row) override {
    if (row < 2 || row > static_cast<int>(rows_->size()))
      return "there is no record in row " + std::to_string(row);
    // Reached only for a row that exists; after a refusal the former row stays the one being
    // edited.
    edit_row_ = row;
    return "";
  }
  std::string read_rows(const RowSink& sink) override {
    for (int r = 2; r <= static_cast<int>(rows_->size()); ++r) {
      StoredRow s{r, {}};
      bool any = false;
      for (const Column& c : columns_) {
        s.values.push_back(at(r, c.sheet_col));
        any = any || !s.values.back().empty();
      }
      // Rows empty in all opened columns are skipped but still counted, so the row numbers handed
      // out can have gaps.
      if (any) sink(s);
    }
    return "";
  }

  // Rows may be shorter than the sheet is wide; whatever lies outside them reads as empty.
  std::string at(int row, int col) const {
    if (row < 1 || row > static_cast<int>(rows_->size())) return "";
    const auto& r = (*rows_)[static_cast<size_t>(row - 1)];
    return col >= 1 && col <= static_cast<int>(r.size()) ? r[static_cast<size_t>(col - 1)] : "";
  }
  static void put(std::vector<std::string>& r, int col, const std::string& v) {
    // Only ever lengthens the row: column 4 put into an empty row makes four cells, the first
    // three blank. Columns count from 1.
    if (static_cast<int>(r.size()) < col) r.resize(static_cast<size_t>(col));
    r[static_cast<size_t>(col - 1)] = v;
  }

 private:
  std::shared_ptr<Rows> rows_;
  std::vector<Column> columns_;
  TwoDigitYears years_;
  int edit_row_ = 0;
};

}  // namespace records::testing
