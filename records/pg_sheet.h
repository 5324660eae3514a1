// The worksheet as a table of a PostgreSQL database, for clerks at many
// machines: the second kind of sheet. A row per record, numbered from 2 as
// a spreadsheet numbers its rows under the header, a column per field; the
// server's constraints decide a race between clerks, and a store is one
// statement, so one transaction.
//
// Cells and ranges name field columns and rows from 2 only (a table holds
// nothing else); they are read at the start and at each refresh. Whether a
// unique value is held is asked of the server each time. The table's text
// is UTF-8, an empty value NULL.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "records/pg_connection.h"
#include "records/pg_schema.h"
#include "records/sheet.h"
#include "records/sheet_cache.h"

namespace records {

class PgSheet : public Sheet {
 public:
  // conninfo: a libpq connection URI or key=value string, libpq's PG*
  // variables and password file filling in what it leaves out; table: the
  // table's name, taken in lower case. Nothing is reached before open().
  PgSheet(std::string conninfo, const std::string& table);

  // Connects, checks an existing table against the columns (a missing one
  // is made at the first store), refuses a cell or range that no field
  // column holds, and reads the cells, ranges and the edited row. Nothing
  // is written.
  std::string open(const std::vector<Column>& columns, const Lookups& lookups,
                   int edit_row) override;
  std::string refresh() override;
  int next_row() const override;
  std::string cell(CellRef c) const override;
  // Asks the server; false when it cannot say (the store's constraint
  // decides then). The record being added never counts against itself.
  bool held(int column, const std::string& value, int except_row) const override;
  bool in_range(const CellRange& range, ValueKind kind, const std::string& value) const override;
  std::vector<std::string> edit_values() const override;
  // After a failure the same call may be made again: a record whose
  // commit reached the table is found by its id, never stored twice. The
  // server's answer is awaited at most the answer wait, asking wait.server.
  StoreResult store(const Record& record, int row, const StoreWait& wait) override;
  std::string name() const override;
  void set_change_log(const ChangeLogSetting& setting) override { log_ = setting; }
  // The row is deleted, in the statement that logs its old values.
  StoreResult delete_row(int row, const StoreWait& wait) override;
  std::string reload_edit_row() override;

  // The change log's table: the table's name and "_xelo_log".
  std::string log_table() const { return table_ + "_xelo_log"; }
  // A screenful at a time, by the row number's index (pg_rows.cpp).
  std::string open_row(int row) override;
  bool lists_by_page() const override { return true; }
  std::string page_rows(const RowPage& page, std::vector<StoredRow>& out) override;

  const std::string& table() const { return table_; }
  bool table_exists() const { return exists_; }
  // The id the record being added carries until it is stored; "" before
  // its first try.
  const std::string& record_id() const { return record_id_; }
  // The longest wait for the server's answer to one statement.
  void set_answer_wait(std::chrono::milliseconds limit) { conn_.set_answer_wait(limit); }

 private:
  PgResult run(const std::string& sql, const std::vector<PgParam>& params = {}) const;
  std::string quote_names();
  std::string lookups_problem(const Lookups& lookups) const;
  std::string cell_problem(CellRef c) const;
  std::string load_table();
  std::string read_table(const std::string& oid);
  std::string ensure_table();
  std::string create_sql() const;
  std::string read_edit_row();
  std::string read_cells();
  std::string read_ranges();
  // Row i of r by worksheet column, as the cache takes a row.
  std::function<std::string_view(int)> cell_reader(const PgResult& r, int i,
                                                   const std::vector<int>& columns) const;
  std::string read_last_row();
  // Whether r failed for want of the table, which is then no longer known.
  bool table_gone(const PgResult& r);
  int column_at(int sheet_col) const;
  std::string text_of(const std::vector<int>& columns) const;
  std::string page_sql(const RowPage& page) const;

  StoreResult add(const Record& record);
  StoreResult edit(const Record& record, int row);
  StoreResult outcome(const PgResult& r, int row) const;
  StoreResult unanswered() const;

  // The change log (pg_sheet_changes.cpp): its table checked or made, and
  // the statements that change the table and log in one.
  std::string ensure_log();
  std::string log_create_sql(const std::string& q_log) const;
  // sql (a statement RETURNING the row number as its first column) with
  // the log's lines of the change, as one statement; params gets the
  // log's values.
  // With `kept`, a further CTE over the change's row (ch) whose result
  // follows its columns.
  std::string logged(const std::string& sql, const Change& c, std::vector<PgParam>& params,
                     const std::string& kept = "") const;
  // The verification kept in the edit's statement (pg_sheet_changes.cpp):
  // its table checked or made, the UPDATE's guard and RETURNING digest, the
  // CTE keeping it, and the refusal of a row verified meanwhile.
  std::string ensure_verify();
  std::string verify_guard(const VerificationToKeep& k, const std::string& at,
                           std::vector<PgParam>& params) const;
  std::string digest_sql(const VerificationToKeep& k) const;
  std::string verify_cte(const VerificationToKeep& k, std::vector<PgParam>& params) const;
  StoreResult verified_outcome(const PgResult& r, const VerificationToKeep& k, int row);
  StoreResult changed_outcome(const PgResult& r, int row);
  std::vector<FieldChange> field_changes(const Record& record) const;

  std::string conninfo_, table_;
  mutable PgConnection conn_;  // asked in the reads; no part of what the sheet holds
  std::vector<Column> cols_;
  TwoDigitYears years_;            // how the cells' dates are read
  std::vector<int> by_sheet_col_;  // column indexes in worksheet order
  std::string q_table_, q_row_, q_id_;
  std::vector<std::string> q_cols_;     // as cols_
  std::map<std::string, int> indexes_;  // unique index -> column
  bool exists_ = false;
  int edit_row_ = 0;
  int last_row_ = 0;  // the highest row number seen
  SheetCache cache_;  // the cells and ranges; uniqueness is the server's
  std::vector<std::optional<std::string>> edit_cells_;  // as the table holds them
  std::string record_id_;
  std::string edit_version_;  // the edited row's xmin when it was read
  ChangeLogSetting log_;
  std::string q_log_;
  std::string q_verify_;    // the verification table, quoted, once known ready
  ServerWait server_wait_;  // a store's, while it runs
  mutable PgAnswer answer_ = PgAnswer::kAnswered;  // of the last statement
};

}  // namespace records
