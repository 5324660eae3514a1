/*
 * Holds what the checks ask of a sheet and answers from it. keep comes first, since it sets the
 * columns, ranges and indexes that later calls address by position; rows are then fed in, and
 * forget empties the values for another read. Cells come as UTF-8 and are turned into the form's
 * characters, so a stored cell and a value asked about meet as the same value_key.
 */
#include "records/sheet_cache.h"

#include <algorithm>
#include <functional>

#include "records/charset.h"

namespace records {
namespace {

// A byte from 0x80 up fails either way: a signed char makes it negative, an unsigned one puts it
// above 126.
bool printable_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 32 && ch < 127; });
}

// The key a sheet's cell stands for, as value_key gives it for the cell
// in the form's characters: a plain text cell needs no copy.
std::optional<std::string_view> cell_key(ValueKind kind, TwoDigitYears years,
                                         std::string_view utf8, std::string& scratch) {
  const bool ascii = printable_ascii(utf8);
  if (ascii && (kind == ValueKind::kText || kind == ValueKind::kTime)) {
    const size_t b = utf8.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::string_view();
    return utf8.substr(b, utf8.find_last_not_of(' ') - b + 1);
  }
  // The converted text lives only to the end of this statement; the key is moved to scratch, which
  // must outlive the view returned.
  auto k = value_key(kind, ascii ? utf8 : std::string_view(from_utf8(utf8)), years);
  if (!k) return std::nullopt;
  scratch = std::move(*k);
  return std::string_view(scratch);
}

}  // namespace

uint64_t SheetCache::hash_of(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

void SheetCache::keep(const std::vector<Column>& columns, const Lookups& lookups,
                      bool unique_in_memory) {
  cols_ = columns;
  years_ = lookups.years;
  cells_.clear();
  cells_by_row_.clear();
  for (const CellRef& c : lookups.cells)
    if (cells_.emplace(c, "").second) cells_by_row_[c.row].push_back(c);
  ranges_.clear();
  for (const auto& r : lookups.ranges) ranges_.push_back({r.cells, r.kind, {}});
  unique_cols_.clear();
  unique_.clear();
  // Sized for every column, kept in memory or not, so the index is found by column number.
  unique_.resize(cols_.size());
  for (size_t i = 0; i < cols_.size() && unique_in_memory; ++i)
    if (cols_[i].unique) unique_cols_.push_back(i);
}

void SheetCache::forget() {
  clear_cells();
  for (Range& r : ranges_) r.keys.clear();
  for (UniqueIndex& u : unique_) u.clear();
}

void SheetCache::clear_cells() {
  for (auto& [c, v] : cells_) v.clear();
}

void SheetCache::set_cell(CellRef c, std::string_view cell) {
  cells_[c] = from_utf8(cell);
}

void SheetCache::add_to_range(size_t r, std::string_view cell) {
  if (cell.empty()) return;
  if (auto k = value_key(ranges_[r].kind, from_utf8(cell), years_)) ranges_[r].keys.insert(std::move(*k));
}

// Only a hash goes in, so two values may meet there; held lets same settle it against the row.
void SheetCache::add_unique(size_t i, int row, std::string_view cell) {
  if (const auto k = cell_key(cols_[i].kind, years_, cell, key_scratch_))
    unique_[i].add(hash_of(*k), static_cast<uint32_t>(row));
}

void SheetCache::reserve_unique(size_t rows) {
  for (size_t i : unique_cols_) unique_[i].reserve(rows);
}

// The empty test is needed: an empty text cell has a key too, the empty one.
bool SheetCache::cell_is(size_t i, std::string_view cell, const std::string& key) const {
  std::string scratch;
  const auto k = cell_key(cols_[i].kind, years_, cell, scratch);
  return !cell.empty() && k && *k == key;
}

std::string SheetCache::cell(CellRef c) const {
  const auto it = cells_.find(c);
  return it == cells_.end() ? "" : it->second;
}

bool SheetCache::in_range(const CellRange& range, ValueKind kind, const std::string& value) const {
  const auto key = value_key(kind, value, years_);
  if (!key) return false;
  for (const Range& r : ranges_)
    if (r.cells == range && r.kind == kind) return r.keys.count(*key) > 0;
  // A range that was not kept answers like one that lacks the value.
  return false;
}

}  // namespace records
