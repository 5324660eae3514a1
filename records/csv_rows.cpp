// The CSV sheet's records read again from the file, for a list and for a
// row opened while the form runs: the file's bytes scanned in bulk, only
// the field columns taken apart.
#include <cerrno>
#include <memory>

#include "records/charset.h"
#include "records/csv_sheet.h"

namespace records {
namespace {

constexpr size_t kChunk = 1 << 18;

// Printable ASCII reads the same in the form's code page: no copy made.
void take_cell(std::string_view cell, std::string& out) {
  // The first byte outside 32 to 126, a tab or a line break included, sends the whole cell through
  // from_utf8; a cell without one is copied as it stands.
  for (const char ch : cell)
    if (ch < 32 || ch > 126) {
      out = from_utf8(cell);
      return;
    }
  out.assign(cell);
}

class Calls : public CsvScanner::Rows {
 public:
  explicit Calls(const std::function<bool(const CsvSpan&, int)>& f) : f_(f) {}
  void row(const CsvSpan& rec) override {
    // The scanner may still hand out the records left in its chunk after f_ has answered false, so
    // more is tested first; without the test f_ would be called again for rows it had declined.
    if (more) more = f_(rec, ++row_);
  }
  bool more = true;

 private:
  const std::function<bool(const CsvSpan&, int)>& f_;
  int row_ = 0;
};

}  // namespace

std::string CsvSheet::scan_rows(const std::function<bool(const CsvSpan&, int)>& rows) const {
  host::SheetFile f;
  if (const int err = f.open(path_, false); err != 0)
    return err == ENOENT ? "" : open_words("cannot read", err, f);
  CsvScanner scanner(0, 1, max_record());
  Calls calls(rows);
  const auto buf = std::make_unique_for_overwrite<char[]>(kChunk);
  for (uint64_t at = 0; calls.more;) {
    const long n = f.read_at(at, buf.get(), kChunk);
    if (n < 0) return words("cannot read", static_cast<int>(-n));
    if (n == 0) break;
    at += static_cast<uint64_t>(n);
    if (!scanner.feed(std::string_view(buf.get(), static_cast<size_t>(n)), calls))
      return name() + " is not CSV: " + scanner.error();
  }
  // After an early stop the scanner may hold the first part of a record whose rest was not read.
  // finish would take that part for a whole last record, so it is left out then.
  if (calls.more && !scanner.finish(calls)) return name() + " is not CSV: " + scanner.error();
  return "";
}

std::string CsvSheet::read_rows(const RowSink& sink) {
  std::vector<std::string> cells;
  StoredRow r;
  r.values.resize(cols_.size());
  return scan_rows([&](const CsvSpan& rec, int row) {
    if (row < 2) return true;
    csv_cells(rec, cells);
    r.row = row;
    bool any = false;
    for (size_t i = 0; i < cols_.size(); ++i) {
      const auto col = static_cast<size_t>(cols_[i].sheet_col);
      // Column numbers count from 1: in a record of 3 cells, column 3 reads cells[2] and column 4
      // gives an empty value. r serves for every row, so a short record has to overwrite what the
      // row before left there.
      take_cell(col <= cells.size() ? std::string_view(cells[col - 1]) : "", r.values[i]);
      any = any || !r.values[i].empty();
    }
    // A skipped row still counts, so the sink sees a gap in the row numbers and the others keep
    // theirs.
    if (any) sink(r);
    return true;
  });
}

std::string CsvSheet::open_row(int row) {
  if (std::string why = refresh(); !why.empty()) return why;
  if (row == 1) return "row 1 of " + name() + " holds the field names, not a record";
  if (row < 1 || row > rows_) return name() + " has no row " + std::to_string(row);
  std::vector<std::string> cells, raw;
  uint64_t begin = 0, end = 0;
  bool found = false;
  std::string why = scan_rows([&](const CsvSpan& rec, int at) {
    if (at < row) return true;
    csv_cells(rec, cells);
    csv_raw_cells(rec, raw);
    begin = rec.begin;
    end = rec.end;
    found = true;
    return false;
  });
  if (!why.empty()) return why;
  if (!found) return name() + " no longer has a row " + std::to_string(row);
  if (no_field_cells(cells))
    return "row " + std::to_string(row) + " of " + name() + " was deleted: it holds no record";
  // The edit state is set only once the row was found and holds a record; a refusal above does not
  // make the asked row the edited one.
  edit_row_ = row;
  edit_cells_ = std::move(cells);
  edit_raw_ = std::move(raw);
  edit_begin_ = begin;
  edit_end_ = end;
  // What the row holds now, so a store finds another clerk's change since.
  host::SheetFile f;
  if (const int err = f.open(path_, false); err != 0) return open_words("cannot read", err, f);
  if (!edit_row_bytes(f, opened_row_)) return words("cannot read", EIO);
  return "";
}

}  // namespace records
