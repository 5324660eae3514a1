// The kinds of sheet that the shared cases (the checks, the form, the
// interface's own) run over, one table of cases for each: a kind makes a
// store of its own (rows in memory, a CSV file, a database table), fills
// it with records and reads back what it holds. Each test binary links the
// kinds it can serve: memory and CSV, or the database on its cluster.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "records/sheet.h"
#include "records/tests/memory_sheet.h"

namespace records::testing {

class SheetKind {
 public:
  virtual ~SheetKind() = default;
  virtual std::string name() const = 0;
  // "" or why this kind cannot be had here: its cases skip.
  virtual std::string missing() const { return ""; }
  // Whether it holds cells in columns of no field (a table does not).
  virtual bool other_cells() const = 0;

  // A new store for sheets of these columns, holding records from row 2
  // (stored form, cells by column from A); none: no sheet stored yet.
  virtual void fill(const std::vector<Column>& columns, const Rows& records) = 0;
  // A sheet over the store, not yet opened.
  virtual std::unique_ptr<Sheet> sheet() = 0;
  // What the store holds in a cell now, stored form; row 1 holds the
  // field names. "" when empty or outside the sheet.
  virtual std::string at(int row, int col) = 0;
  // Its rows, the row of names among them; 0 before anything was stored.
  virtual int rows() = 0;
};

// A kind by its name; each case makes its own, whose store goes with it.
struct KindMaker {
  std::string name;
  std::function<std::unique_ptr<SheetKind>()> make;
};
inline void PrintTo(const KindMaker& k, std::ostream* os) {
  *os << k.name;
}
// The kinds of this test binary.
std::vector<KindMaker> sheet_kinds();

inline std::string kind_name(const ::testing::TestParamInfo<KindMaker>& p) {
  return p.param.name;
}

// A fixture over each kind: skips where the kind cannot be had.
class EachKind : public ::testing::TestWithParam<KindMaker> {
 protected:
  void SetUp() override {
    kind_ = GetParam().make();
    if (std::string why = kind_->missing(); !why.empty()) GTEST_SKIP() << why;
  }
  SheetKind& kind() const { return *kind_; }

 private:
  std::unique_ptr<SheetKind> kind_;
};

// Any sheet, with the outcomes of its next stores scripted: a value taken
// by another clerk meanwhile (the first unique column), a failure; and a
// store that tells it waits. Counts the stores that reach it.
class ScriptedSheet : public Sheet {
 public:
  explicit ScriptedSheet(Sheet& s) : s_(s) {}
  std::deque<StoreResult::Outcome> outcomes;
  int stores = 0;
  bool waited = false;
  Record last;  // the record of the last store that reached it

  std::string open(const std::vector<Column>& cols, const Lookups& l, int row) override {
    columns_ = cols;
    return s_.open(cols, l, row);
  }
  std::string refresh() override { return s_.refresh(); }
  int next_row() const override { return s_.next_row(); }
  std::string cell(CellRef c) const override { return s_.cell(c); }
  bool held(int column, const std::string& value, int except_row) const override {
    return s_.held(column, value, except_row);
  }
  bool in_range(const CellRange& r, ValueKind k, const std::string& value) const override {
    return s_.in_range(r, k, value);
  }
  std::vector<std::string> edit_values() const override { return s_.edit_values(); }
  StoreResult store(const Record& rec, int row, const StoreWait& wait) override {
    ++stores;
    last = rec;
    if (waited && wait.clerk) wait.clerk(true), wait.clerk(false);
    if (outcomes.empty()) return s_.store(rec, row, wait);
    const auto o = outcomes.front();
    outcomes.pop_front();
    if (o == StoreResult::Outcome::kFailed) return {o, 0, -1, "The disk is full"};
    for (size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].unique) return {o, 0, static_cast<int>(i), ""};
    return {o, 0, -1, ""};
  }
  std::string name() const override { return s_.name(); }
  std::string open_row(int row) override { return s_.open_row(row); }
  std::string read_rows(const RowSink& sink) override { return s_.read_rows(sink); }
  bool lists_by_page() const override { return s_.lists_by_page(); }
  std::string page_rows(const RowPage& p, std::vector<StoredRow>& out) override {
    return s_.page_rows(p, out);
  }
  // A delete takes the next outcome scripted, else is the sheet's.
  StoreResult delete_row(int row, const StoreWait& wait) override {
    if (outcomes.empty()) return s_.delete_row(row, wait);
    const auto o = outcomes.front();
    outcomes.pop_front();
    return {o, row, -1, o == StoreResult::Outcome::kFailed ? "The disk is full" : ""};
  }
  std::string reload_edit_row() override { return s_.reload_edit_row(); }

 private:
  Sheet& s_;
  std::vector<Column> columns_;
};

}  // namespace records::testing
