// The worksheet as a table of a PostgreSQL database, for clerks at many
// machines: a row per record, numbered from 2 as a spreadsheet numbers
// its rows under the header, a column per field. What the checks read and
// what a store writes; the server's own constraints decide a race.
//
// Values are texts in the form the sheet holds them: UTF-8, numbers as the
// input line normalises them, dates YYYY-MM-DD, times HH:MM:SS. An empty
// value is NULL in the table, and a NULL reads back as no value.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entry/pg_connection.h"
#include "entry/pg_schema.h"

namespace entry {

// A record's values by worksheet column; a column left out is empty.
using PgValues = std::map<int, std::string>;

// A cell: its value, or none (no such row, an empty cell); error when the
// server could not say.
struct PgCell {
  std::optional<std::string> value;
  std::string error;
};

struct PgTaken {
  bool taken = false;
  std::string error;
};

struct PgRangeValues {
  std::vector<std::string> values;  // the cells that hold a value, row by row
  std::string error;
};

struct PgRow {
  bool found = false;
  PgValues values;
  std::string error;
};

struct PgCount {
  long long rows = 0;
  long long last = 0;  // the highest row number, 0 when none
  std::string error;
};

struct PgStoreResult {
  enum class Kind { kStored, kTaken, kFailed };
  Kind kind = Kind::kFailed;
  long long row = 0;  // kStored: the row's number
  std::string field;  // kTaken: the field whose value another row holds
  std::string words;  // kFailed: why, for the clerk
};

class PgSheet {
 public:
  // Connects (see PgConnection::connect) and checks the table `table`
  // (lower-cased) when it exists; a missing one is made at the first store.
  // "" or why not, naming the column that does not fit. Nothing is written.
  std::string open(const std::string& conninfo, const std::string& table,
                   std::vector<PgField> fields);

  const std::string& table() const { return table_; }
  bool table_exists() const { return exists_; }
  // The id the record being added carries until it is stored; "" before
  // its first try.
  const std::string& record_id() const { return record_id_; }

  // "" when the cell can be read as a bound, else why not (row 1, or a
  // column no field fills). Asks no server.
  std::string cell_problem(int column, int row) const;
  // The same for every cell of a rectangle.
  std::string range_problem(int column1, int row1, int column2, int row2) const;

  PgCell cell(int column, int row);
  // Whether a row other than except_row (0: none; when adding, the row of
  // the record being added never counts) holds value in the field's
  // column, compared as the column's type compares (5 and 5.0 are one).
  PgTaken taken(int column, const std::string& value, long long except_row);
  PgRangeValues range(int column1, int row1, int column2, int row2);
  // Row n, for editing.
  PgRow row(long long n);
  PgCount count();

  // Stores a record in one transaction: added (edit_row 0) or written over
  // row edit_row, whose adding stamps and display-only fields are kept.
  // After a failure the same call may be made again: a record whose
  // commit did reach the table is found by its id, never stored twice.
  PgStoreResult store(const PgValues& values, long long edit_row);

 private:
  PgResult run(const std::string& sql, const std::vector<PgParam>& params = {});
  std::string quote_names();
  std::string load_table();
  std::string read_table(const std::string& oid);
  // Looks again for a table that was missing: another clerk may have made it.
  std::string refresh_table();
  std::string ensure_table();
  std::string create_sql() const;
  std::string insert_sql() const;
  std::string update_sql() const;
  const PgField* field_at(int column) const;
  std::string select_list(const std::vector<int>& fields) const;
  PgStoreResult stored_or_why(const PgResult& r, long long edit_row);

  PgConnection conn_;
  std::string table_;
  std::vector<PgField> fields_;  // by worksheet column
  std::string q_table_, q_row_, q_id_;
  std::vector<std::string> q_columns_;     // as fields_
  std::map<std::string, size_t> indexes_;  // unique index -> field
  bool exists_ = false;
  std::string record_id_;
};

}  // namespace entry
