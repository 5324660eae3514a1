// The worksheet the records go to, as the checks and the screen see it:
// rows numbered as a spreadsheet shows them (row 1 holds the field names,
// records from row 2), cells by column and row, uniqueness within a
// column, and the store of one record. Each kind of sheet (a CSV file, a
// database table) implements it; nothing above knows which holds the rows.
// Values cross this interface as the form holds them (code page 437 text);
// a record to store holds them as the sheet stores them (values.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/change_log.h"
#include "records/ranges.h"
#include "records/values.h"

namespace records {

// One column of the sheet: a field of the image.
struct Column {
  std::string name;   // the field's name
  int sheet_col = 0;  // 1..256
  ValueKind kind = ValueKind::kText;
  bool unique = false;  // its values must differ from row to row
  int width = 0;        // the characters the field takes, 0 when not known
};

// What the checks will ask of the sheet besides uniqueness, known before
// it is read, so a sheet keeps only these cells.
struct Lookups {
  std::vector<CellRef> cells;  // bounds taken from cells
  struct Range {
    CellRange cells;
    ValueKind kind;  // how the values looked up in it compare
  };
  std::vector<Range> ranges;
  TwoDigitYears years;  // how the cells' dates of two-digit years are read
};

// One record to store: a value (stored form) for some of the columns, by
// their index in the columns the sheet was opened with. A column without
// one is empty in a new row and keeps its cell in an edited row.
struct Verification;  // records/verify.h

// A verification a table keeps in its edit's own statement, refused with
// the edit when the row was verified again since `known`; its digest (of
// the row as stored, the stamps left out) and number are set when kept.
struct VerificationToKeep {
  Verification* verification = nullptr;
  uint64_t known = 0;
  std::vector<bool> stamps;  // by column: left out of the digest
};

struct Record {
  std::vector<std::optional<std::string>> values;
  bool verification = false;  // an edit a verification makes, logged as kVerify
  // Only a table's sheet keeps it; another sheet leaves it untouched.
  const VerificationToKeep* keep = nullptr;
};

struct StoreResult {
  enum class Outcome {
    kStored,   // row holds it
    kTaken,    // column's value is held by another row: nothing stored
    kFailed,   // nothing stored; words says why
    kChanged,  // another clerk changed or deleted the row since it was opened: nothing stored
  };
  Outcome outcome = Outcome::kFailed;
  int row = 0;
  int column = -1;
  std::string words;
};

// One stored record as a list reads it: its row and its values by column
// (stored form).
struct StoredRow {
  int row = 0;
  std::vector<std::string> values;
};
using RowSink = std::function<void(StoredRow&)>;

// A screenful of the records a list shows, asked of a sheet that answers
// it itself (a table): up to limit records holding text in a value as the
// form shows it (ASCII case ignored; "" holds every record), those after
// row in row order, or those before it, nearest last.
struct RowPage {
  std::string text;
  int row = 0;
  bool before = false;
  int limit = 0;
};

// Told while a store waits for another clerk's store to finish (true), and
// when it goes on (false).
using WaitNotice = std::function<void(bool waiting)>;
// Asked over and over while a store waits for the server's answer, once
// the wait has lasted long enough to show: true gives the wait up.
using ServerWait = std::function<bool()>;

// What a store tells and asks the clerk while it waits.
struct StoreWait {
  WaitNotice clerk = {};
  ServerWait server = {};
};

class Sheet {
 public:
  virtual ~Sheet() = default;

  // Checks what the sheet holds against the columns and reads what the
  // checks will ask; edit_row > 0 is the row that will be edited, which
  // must be a record of the sheet. "" or why not, in words for the clerk.
  virtual std::string open(const std::vector<Column>& columns, const Lookups& lookups,
                           int edit_row) = 0;
  // Reads what others stored since the last read. "" or why it could not.
  virtual std::string refresh() = 0;

  // The row a new record would be stored as, as far as is known now.
  virtual int next_row() const = 0;
  // A cell named in the lookups; "" when it is empty or outside the sheet.
  virtual std::string cell(CellRef c) const = 0;
  // Whether a row other than except_row holds value in unique column
  // `column`, compared as the column's kind compares.
  virtual bool held(int column, const std::string& value, int except_row) const = 0;
  // Whether a cell of a range of the lookups holds value, as kind compares.
  virtual bool in_range(const CellRange& range, ValueKind kind, const std::string& value) const = 0;
  // The values of the row being edited, by column (stored form).
  virtual std::vector<std::string> edit_values() const = 0;

  // Stores the record as a new row (row 0) or in place of the row being
  // edited, checking uniqueness against every row stored by then.
  virtual StoreResult store(const Record& record, int row, const StoreWait& wait) = 0;

  // The sheet as the clerk knows it, for messages ("ORDERS.CSV").
  virtual std::string name() const = 0;

  // Where the changes are logged from now on; nothing before.
  virtual void set_change_log(const ChangeLogSetting& setting) { (void)setting; }
  // Deletes the row being edited, when it still holds what it held when it
  // was opened (else kChanged), its old values logged first.
  virtual StoreResult delete_row(int row, const StoreWait& wait) {
    (void)wait;
    return {StoreResult::Outcome::kFailed, row, -1, name() + " cannot delete a row"};
  }
  // The row being edited read again as it stands now: edit_values() give
  // it, and the next store compares with it. "" or why not.
  virtual std::string reload_edit_row() { return name() + " cannot read a row again"; }
  // Makes row the one edited from now on, its values read anew for
  // edit_values() and a store into row. "" or why not, in words for the
  // clerk.
  virtual std::string open_row(int row) {
    return name() + " cannot open row " + std::to_string(row);
  }
  // Reads every stored record, in row order, to sink; an emptied row (all
  // its field cells empty) is none. "" or why not.
  virtual std::string read_rows(const RowSink& sink) {
    (void)sink;
    return name() + " cannot list its records";
  }
  // Whether a list asks for a screenful at a time (page_rows) rather than
  // reading every record when it opens.
  virtual bool lists_by_page() const { return false; }
  virtual std::string page_rows(const RowPage& page, std::vector<StoredRow>& out) {
    (void)page;
    out.clear();
    return name() + " cannot list its records";
  }
};

}  // namespace records
