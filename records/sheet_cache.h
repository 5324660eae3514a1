// What a sheet keeps of its rows for the checks, whichever kind reads
// them: the cells the lookups name, the keys of each range's cells as the
// range's kind compares them, and, where the kind keeps them in memory,
// the unique columns' values without their text (UniqueIndex), which the
// kind compares again against the row it holds. A kind reads the rows
// its own way and hands each row's cells here, as the sheet holds them
// (UTF-8).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/sheet.h"
#include "records/unique_index.h"

namespace records {

class SheetCache {
 public:
  // What to keep from now on, all of it empty: the lookups' cells and
  // ranges, and the values of the unique columns if unique_in_memory.
  void keep(const std::vector<Column>& columns, const Lookups& lookups, bool unique_in_memory);
  // Empties what is held; what to keep stays.
  void forget();

  // Takes what is kept of a row read: cell_at(col) gives its cell in
  // column col, a view that may last until the next call. Row 1, the
  // field names, holds no unique value, though a lookup may name it.
  template <class CellAt>
  void take(int row, CellAt&& cell_at) {
    for (size_t k = 0; row > 1 && k < unique_cols_.size(); ++k)
      if (const std::string_view c = cell_at(cols_[unique_cols_[k]].sheet_col); !c.empty())
        add_unique(unique_cols_[k], row, c);
    take_cells(row, cell_at);
    for (size_t r = 0; r < ranges_.size(); ++r) take_range(r, row, cell_at);
  }
  // The same for a kind that reads the named cells and each range apart.
  template <class CellAt>
  void take_cells(int row, CellAt&& cell_at) {
    if (cells_by_row_.empty()) return;
    const auto it = cells_by_row_.find(row);
    if (it == cells_by_row_.end()) return;
    for (const CellRef& c : it->second) set_cell(c, cell_at(c.col));
  }
  template <class CellAt>
  void take_range(size_t r, int row, CellAt&& cell_at) {
    const CellRange& cells = ranges_[r].cells;
    if (row < cells.first.row || row > cells.last.row) return;
    for (int col = cells.first.col; col <= cells.last.col; ++col) add_to_range(r, cell_at(col));
  }
  void clear_cells();
  void clear_range(size_t r) { ranges_[r].keys.clear(); }

  // What is kept, for a kind that asks for it by name.
  const std::map<CellRef, std::string>& cells() const { return cells_; }
  size_t range_count() const { return ranges_.size(); }
  const CellRange& range_cells(size_t r) const { return ranges_[r].cells; }

  // As Sheet's lookups answer.
  std::string cell(CellRef c) const;
  bool in_range(const CellRange& range, ValueKind kind, const std::string& value) const;

  // The unique columns' values, where kept.
  bool any_unique() const { return !unique_cols_.empty(); }
  // Room for this many rows' values, so the index is not grown (and held
  // twice) while they come.
  void reserve_unique(size_t rows);
  // Whether a row holds value (the form's characters) in unique column
  // i: same(row, key) tells whether row holds the value's key there,
  // asked of the rows whose value may be it, the latest first.
  template <class Same>
  bool held(size_t i, const std::string& value, Same&& same) const {
    if (i >= unique_.size() || !cols_[i].unique) return false;
    const auto key = value_key(cols_[i].kind, value, years_);
    if (!key) return false;
    return unique_[i].any(hash_of(*key), [&](uint32_t row) { return same(row, *key); });
  }
  // Whether a cell as the sheet holds it is the key in unique column i.
  bool cell_is(size_t i, std::string_view cell, const std::string& key) const;

 private:
  struct Range {
    CellRange cells;
    ValueKind kind;
    std::unordered_set<std::string> keys;
  };
  static uint64_t hash_of(std::string_view key);
  void add_unique(size_t i, int row, std::string_view cell);
  void set_cell(CellRef c, std::string_view cell);
  void add_to_range(size_t r, std::string_view cell);

  std::vector<Column> cols_;
  std::map<CellRef, std::string> cells_;  // the form's characters
  std::unordered_map<int, std::vector<CellRef>> cells_by_row_;
  std::vector<Range> ranges_;
  std::vector<size_t> unique_cols_;  // kept in memory
  std::vector<UniqueIndex> unique_;  // by column; empty for one not kept
  std::string key_scratch_;
  TwoDigitYears years_;  // how the cells' dates of two-digit years are read
};

}  // namespace records
