// The worksheet as a CSV file: the first kind of sheet. Its rows are read
// once at the start and after that only what others appended since (all
// of it again when the file was replaced); only the columns and cells the
// checks ask for are kept. Every store holds the lock file NAME.lock
// beside the sheet, so clerks on one machine never lose or interleave a
// row.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/lock_file.h"
#include "host/sheet_file.h"
#include "records/csv.h"
#include "records/sheet.h"
#include "records/sheet_cache.h"
#include "records/unique_index.h"

namespace records {

class CsvSheet : public Sheet {
 public:
  explicit CsvSheet(std::filesystem::path path);

  std::string open(const std::vector<Column>& columns, const Lookups& lookups,
                   int edit_row) override;
  std::string refresh() override;
  int next_row() const override;
  std::string cell(CellRef c) const override;
  bool held(int column, const std::string& value, int except_row) const override;
  bool in_range(const CellRange& range, ValueKind kind, const std::string& value) const override;
  std::vector<std::string> edit_values() const override;
  StoreResult store(const Record& record, int row, const StoreWait& wait) override;
  std::string name() const override;
  void set_change_log(const ChangeLogSetting& setting) override { log_ = setting; }
  StoreResult delete_row(int row, const StoreWait& wait) override;
  std::string reload_edit_row() override;

  // Told when the open must wait for another clerk's store to end (true)
  // and when it goes on (false).
  void on_open_wait(WaitNotice notice) { open_wait_ = std::move(notice); }
  // Rows read from the file as it stands now (csv_rows.cpp).
  std::string open_row(int row) override;
  std::string read_rows(const RowSink& sink) override;

  // The lock file of a sheet: its name and ".lock".
  static std::filesystem::path lock_path(const std::filesystem::path& sheet);
  // The records read, the row of field names among them.
  int rows() const { return rows_; }

 private:
  void forget();
  // Reads from where the last read ended to the end of the file. Without
  // the lock a record not yet ended is left for later: another clerk may
  // be writing it.
  std::string read_new(const host::SheetFile& f, bool locked);
  std::string read_span(const host::SheetFile& f, uint64_t from, uint64_t to, bool locked);
  // The line feeds from offset_ to size: no more rows than that to come.
  uint64_t rows_at_most(const host::SheetFile& f, uint64_t size) const;
  class Taker;
  void take(const CsvSpan& rec);
  // Whether row holds key in unique column i, as the file read holds it.
  bool row_holds(size_t i, uint32_t row, const std::string& key) const;
  void check_header(const std::vector<std::string>& cells);
  std::string header_bytes() const;
  std::vector<std::string> row_cells(const Record& record, int row) const;
  std::string row_record(const Record& record, int row) const;
  StoreResult append(host::SheetFile& f, const Record& record);
  StoreResult replace(host::SheetFile& f, const std::vector<std::string>& cells,
                      const Record& record, int row,
                      const char* what);
  // The edit's part of a store: the sheet locked and read, the row still
  // as it was opened. The result is kStored when the store may go on.
  StoreResult lock_row(host::FileLock& lock, host::SheetFile& f, int row, const StoreWait& wait);
  // The bytes of the edited row as the file holds them now, its line end
  // left out; false when they cannot be read.
  bool edit_row_bytes(const host::SheetFile& f, std::string& out) const;
  bool no_field_cells(const std::vector<std::string>& cells) const;
  std::vector<FieldChange> field_changes(const std::vector<std::string>& after) const;
  std::string log_added(int row, const std::vector<std::string>& cells);
  std::string words(const char* what, int err) const;
  // Why an open of the sheet failed: what stands at its name, or that it
  // is read-only, or the errno's words.
  std::string open_words(const char* what, int err, const host::SheetFile& f) const;
  // The longest record this image's rows give reason to read.
  uint64_t max_record() const;
  int max_column() const;
  // Every record of the file from its start to rows, row 1 among them;
  // false stops. "" or why the file could not be read.
  class Lister;
  std::string scan_rows(const std::function<bool(const CsvSpan&, int row)>& rows) const;

  std::filesystem::path path_;
  WaitNotice open_wait_;
  std::vector<Column> cols_;
  int edit_row_ = 0;

  // What has been read, and from which file.
  host::HostFileId id_;
  bool have_file_ = false;
  uint64_t offset_ = 0;      // past the last record read
  int line_ = 1;             // the line the next record starts on
  int rows_ = 0;             // records read, the row of field names among them
  bool open_line_ = false;   // the last record has no line end yet
  bool ends_in_cr_ = false;  // ... and ends in a carriage return
  std::string header_error_;

  // The cells, ranges and unique values kept, and where each row begins,
  // to compare a unique value found again in the file read (file_).
  SheetCache cache_;
  Blocks<uint64_t> row_begin_;  // by row, from 1 (index 0 unused); with unique columns
  host::SheetFile file_;
  mutable std::string row_bytes_, cell_scratch_;
  std::string scratch_;
  std::vector<std::string> header_cells_;
  std::vector<std::string> edit_cells_;  // as the file holds them
  std::vector<std::string> edit_raw_;    // ... and their bytes, quotes and all
  uint64_t edit_begin_ = 0, edit_end_ = 0;
  std::string opened_row_;  // the edited row's bytes when it was opened
  ChangeLogSetting log_;
};

}  // namespace records
