/*
 * Keeps a sheet's records in a PostgreSQL table. Opening checks the columns and the table, then
 * reads the edited row, the single cells and the ranges into memory, and a refresh reads the cells
 * and ranges again. Questions about cells and ranges are answered from that cache, while the
 * question whether a unique value is taken goes to the server. A store first readies the tables it
 * needs, then sends one insert or update and turns the reply into a StoreResult. Statements go
 * through run(), which notes in answer_ how the wait ended, and exists_ tells the methods whether
 * there is a table to ask.
 */
#include "records/pg_sheet.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/text.h"
#include "imagedef/convert.h"
#include "records/charset.h"
#include "records/pg_record_id.h"
#include "records/sheets.h"

namespace records {

namespace {

// SQLSTATE codes. The first lets outcome() look up which field is taken, the second lets
// table_gone() tell a dropped table from other failures.
constexpr char kUniqueViolation[] = "23505";
constexpr char kUndefinedTable[] = "42P01";

// Parameters are numbered from 1, so params.size() right after a push_back names the value just
// pushed: the third one gives $3.
std::string placeholder(size_t n) {
  return "$" + std::to_string(n);
}

// A failure carries no row (0) and no column (-1); the words alone tell what happened.
StoreResult failed(std::string words) {
  return {StoreResult::Outcome::kFailed, 0, -1, std::move(words)};
}

// A value as the table takes it: UTF-8, NULL when empty.
PgParam param_of(const std::string& stored) {
  // from_table() turns NULL back into an empty string, so the two count as one value. By default a
  // unique index lets NULLs stand side by side, so several records may leave a unique field empty.
  if (stored.empty()) return std::nullopt;
  return to_utf8(stored);
}

// A value as the table gave it, in the code page the form holds.
std::string from_table(const std::optional<std::string>& v) {
  // NULL and an empty text cannot be told apart after this, which is why edit_cells_ keeps the
  // table's own form.
  return v ? from_utf8(*v) : "";
}

// The table numbers rows as bigint, the sheet as int, so a larger number is cut to the int
// maximum: 3000000000 gives 2147483647. The text must be a number, as stoll throws on anything
// else.
int row_number(const std::string& text) {
  return static_cast<int>(std::min<long long>(std::stoll(text), std::numeric_limits<int>::max()));
}

}  // namespace

// Nothing is reached yet, so there is no problem to report through the last parameter; a conninfo
// that does not work shows in open().
std::unique_ptr<Sheet> database_sheet(const std::string& conninfo, const std::string& table,
                                      std::string&) {
  return std::make_unique<PgSheet>(conninfo, table);
}

// The name is folded once, here, so that the quoted name, the messages and the log table's name
// agree.
PgSheet::PgSheet(std::string conninfo, const std::string& table)
    : conninfo_(std::move(conninfo)), table_(core::lower(table)) {}

std::string PgSheet::name() const {
  return "table " + table_;
}

// The order matters: checks that need no server, then the connection, then the quoted names that
// later statements are built from, then the catalog, the log and the rows. The first step that
// fails returns its words and the rest is left undone.
std::string PgSheet::open(const std::vector<Column>& columns, const Lookups& lookups,
                          int edit_row) {
  if (std::string why = columns_problem(columns); !why.empty()) return why;
  // PostgreSQL by default cuts a name at 63 bytes, so a longer one would mean a different table.
  if (table_.empty() || table_.size() > 63) return "A table name must have 1 to 63 characters.";
  cols_ = columns;
  years_ = lookups.years;
  by_sheet_col_.clear();
  // Holds indexes into cols_, sorted by worksheet column: fields in sheet columns 3, 1 and 2 give
  // the order 1, 2, 0.
  for (size_t i = 0; i < cols_.size(); ++i) by_sheet_col_.push_back(static_cast<int>(i));
  std::sort(by_sheet_col_.begin(), by_sheet_col_.end(), [this](int a, int b) {
    return cols_[static_cast<size_t>(a)].sheet_col < cols_[static_cast<size_t>(b)].sheet_col;
  });
  // Needs cols_ filled, because column_at() searches it.
  if (std::string why = lookups_problem(lookups); !why.empty()) return why;
  cache_.keep(cols_, lookups, false);
  edit_row_ = edit_row;
  // An id left from an earlier add would make the next insert meet that record's row and write
  // over it.
  record_id_.clear();
  if (std::string why = conn_.connect(conninfo_); !why.empty()) return why;
  if (std::string why = quote_names(); !why.empty()) return why;
  if (std::string why = load_table(); !why.empty()) return why;
  // ensure_log() returns at once while this is set, so clearing it makes the log be checked again
  // for this table.
  q_log_.clear();
  // Without a table there is nothing to log yet; store() calls ensure_log() again once it has made
  // the table.
  if (exists_)
    if (std::string why = ensure_log(); !why.empty()) return why;
  if (edit_row_ > 0) {
    if (std::string why = read_edit_row(); !why.empty()) return why;
  }
  // A table not made yet holds nothing to read: the catalog was just asked.
  return exists_ ? refresh() : "";
}

// Gives -1 when no field fills the column. open() refuses lookups that would give it, so
// read_cells() uses the index without a test.
int PgSheet::column_at(int sheet_col) const {
  for (size_t i = 0; i < cols_.size(); ++i)
    if (cols_[i].sheet_col == sheet_col) return static_cast<int>(i);
  return -1;
}

// Row 2 is the lowest a record can have, as the table's own numbering starts there.
std::string PgSheet::cell_problem(CellRef c) const {
  if (c.row < 2) return "row 1 holds the field names, not a record";
  if (column_at(c.col) < 0)
    return "no field fills column " + imagedef::colnam(c.col) + ", and a table holds only fields";
  return "";
}

std::string PgSheet::lookups_problem(const Lookups& lookups) const {
  for (const CellRef& c : lookups.cells)
    if (std::string why = cell_problem(c); !why.empty())
      return "The cell " + cell_name(c) + " of a bound cannot be read from " + name() + ": " + why +
             ".";
  // A range such as B2:D50 is tested as B2, C2 and D2. The last row needs no test, since a range
  // that reaches past the last record just finds fewer rows.
  for (const auto& r : lookups.ranges)
    for (int col = r.cells.first.col; col <= r.cells.last.col; ++col)
      if (std::string why = cell_problem({col, r.cells.first.row}); !why.empty())
        return "The range " + range_name(r.cells) + " cannot be read from " + name() + ": " + why +
               ".";
  return "";
}

// An identifier cannot be sent as a parameter, so names go into the SQL text and must be quoted
// first. q_cols_ runs parallel to cols_, so one index serves both.
std::string PgSheet::quote_names() {
  q_table_ = conn_.quote(table_);
  q_row_ = conn_.quote(kRowColumn);
  q_id_ = conn_.quote(kIdColumn);
  q_cols_.clear();
  for (const Column& c : cols_) q_cols_.push_back(conn_.quote(column_name(c)));
  const bool bad = q_table_.empty() || std::any_of(q_cols_.begin(), q_cols_.end(),
                                                   [](const std::string& q) { return q.empty(); });
  return bad ? "The table's or a field's name cannot be given to the server." : "";
}

// When the first reconnect fails, this returns before answer_ is set, so answer_ still speaks of
// an earlier statement; store() resets it for that reason.
PgResult PgSheet::run(const std::string& sql, const std::vector<PgParam>& params) const {
  if (conn_.gone()) {
    if (std::string why = conn_.reconnect(); !why.empty()) return PgResult::failure(why);
  }
  PgResult r = conn_.exec(sql, params, server_wait_);
  answer_ = r.answer();
  // A wait that was given up or ran out is returned as it is, even if the connection is gone, so
  // the clerk is not made to wait a second time.
  if (r.ok() || !conn_.gone() || answer_ != PgAnswer::kAnswered) return r;
  // A connection that went away is made again once. Every statement here
  // may run twice: a store finds its own record by its id.
  if (std::string why = conn_.reconnect(); !why.empty()) return PgResult::failure(why);
  r = conn_.exec(sql, params, server_wait_);
  answer_ = r.answer();
  return r;
}

// An empty string covers both a table that fits and no table at all, so callers must look at
// exists_ as well. Words mean that the lookup failed or that the table does not fit.
std::string PgSheet::load_table() {
  // to_regclass gives NULL for an unknown name instead of an error, so a missing table is no
  // failure. It reads its argument as SQL would, hence the quoted name.
  PgResult r = run("SELECT to_regclass($1)::oid", {q_table_});
  if (!r.ok()) return "The table \"" + table_ + "\" cannot be looked up: " + r.error();
  exists_ = false;
  if (r.rows() != 1 || r.null(0, 0)) return "";
  std::string why = read_table(r.text(0, 0));
  exists_ = why.empty();
  return why;
}

// Asking by oid keeps both queries on the very table that load_table() found.
std::string PgSheet::read_table(const std::string& oid) {
  const std::string why = "The table \"" + table_ + "\" cannot be read: ";
  // System columns have numbers below 1, and a dropped column keeps its entry in pg_attribute, so
  // both must be filtered out.
  PgResult cols =
      run("SELECT attname, format_type(atttypid, atttypmod), attidentity <> '' FROM pg_attribute "
          "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped",
          {oid});
  if (!cols.ok()) return why + cols.error();
  // Only an index that keeps one whole column unique counts. A partial index would let duplicates
  // through outside its predicate, and an expression index guards something other than the
  // column's value.
  PgResult uniq =
      run("SELECT c.relname, a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
          "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
          "WHERE i.indrelid = $1::oid AND i.indisunique AND i.indisvalid AND i.indnkeyatts = 1 "
          "AND i.indpred IS NULL AND i.indexprs IS NULL",
          {oid});
  if (!uniq.ok()) return why + uniq.error();
  PgTableInfo info;
  for (int i = 0; i < cols.rows(); ++i)
    info.columns.push_back({cols.text(i, 0), cols.text(i, 1), cols.text(i, 2) == "t"});
  for (int i = 0; i < uniq.rows(); ++i) info.unique.push_back({uniq.text(i, 0), uniq.text(i, 1)});
  if (std::string misfit = table_misfit(table_, cols_, info); !misfit.empty()) return misfit;
  // Filled only once the table fits. It lets outcome() turn the constraint named in a refusal into
  // a field: an index on the column of cols_[2] maps to 2. An index on a column that is no field,
  // such as the record id, is left out.
  indexes_.clear();
  for (const PgUniqueIndex& u : info.unique)
    for (size_t k = 0; k < cols_.size(); ++k)
      if (column_name(cols_[k]) == u.column) indexes_[u.index] = static_cast<int>(k);
  return "";
}

// START WITH 2 matches a worksheet whose row 1 is the header, and GENERATED ALWAYS keeps a plain
// insert from choosing its own number. The fields stand in worksheet order, but add() names its
// columns, so storing does not depend on that order.
std::string PgSheet::create_sql() const {
  // The record id's default lets rows be loaded by hand (COPY of an old sheet).
  std::string sql = "CREATE TABLE IF NOT EXISTS " + q_table_ + " (" + q_row_ +
                    " bigint GENERATED ALWAYS AS IDENTITY (START WITH 2) PRIMARY KEY, " + q_id_ +
                    " uuid NOT NULL UNIQUE DEFAULT gen_random_uuid()";
  for (const int k : by_sheet_col_) {
    const Column& c = cols_[static_cast<size_t>(k)];
    sql += ", " + q_cols_[static_cast<size_t>(k)] + " " + column_type(c);
    if (c.unique) sql += " UNIQUE";
  }
  return sql + ")";
}

std::string PgSheet::ensure_table() {
  if (exists_) return "";
  // Another clerk may have made the table since it was last looked for, so the catalog is asked
  // before anything is created.
  if (std::string why = load_table(); !why.empty() || exists_) return why;
  // Clerks starting together may race to make it: whoever loses finds the
  // winner's table, which must fit this image all the same.
  PgResult made = run(create_sql());
  // The catalog decides, not the result of the CREATE: if that failed but a fitting table now
  // stands, all is well. Its error is used only when there is still no table.
  if (std::string why = load_table(); !why.empty()) return why;
  if (!exists_)
    return "The table \"" + table_ +
           "\" cannot be made: " + (made.ok() ? "it is not found after it was made" : made.error());
  return "";
}

// The names keep the order given, so the readers can match result columns to fields by position.
std::string PgSheet::text_of(const std::vector<int>& columns) const {
  std::string list;
  for (const int k : columns) list += (list.empty() ? "" : ", ") + q_cols_[static_cast<size_t>(k)];
  return list;
}

std::string PgSheet::read_edit_row() {
  const std::string n = std::to_string(edit_row_);
  if (!exists_) return name() + " does not exist yet, so it has no row " + n;
  // xmin names the transaction that wrote this version of the row, so it changes when the row is
  // updated. It comes last: with 3 fields, result columns 0 to 2 are values and 3 is the version.
  PgResult r = run("SELECT " + text_of(by_sheet_col_) + ", xmin::text FROM " + q_table_ +
                       " WHERE " + q_row_ + " = $1",
                   {n});
  if (!r.ok()) return "Row " + n + " of " + name() + " cannot be read: " + r.error();
  // The row is not there; the highest number is fetched just to word the refusal.
  if (r.rows() != 1) {
    if (std::string why = read_last_row(); !why.empty()) return why;
    if (last_row_ < 2) return name() + " has no row " + n + ": it holds no record yet";
    return name() + " has no row " + n + ": its last row is " + std::to_string(last_row_);
  }
  // The result is in worksheet order and edit_cells_ in the order of cols_; by_sheet_col_[j] leads
  // from one to the other.
  edit_cells_.assign(cols_.size(), std::nullopt);
  for (size_t j = 0; j < by_sheet_col_.size(); ++j)
    edit_cells_[static_cast<size_t>(by_sheet_col_[j])] = r.value(0, static_cast<int>(j));
  edit_version_ = r.text(0, static_cast<int>(by_sheet_col_.size()));
  return "";
}

// Clearing exists_ stops further reads and lets the next ensure_table() make the table again,
// whose numbering starts afresh, so last_row_ goes back to 0. Any other error leaves the state
// alone for the caller to report.
bool PgSheet::table_gone(const PgResult& r) {
  if (r.sqlstate() != kUndefinedTable) return false;
  exists_ = false;
  last_row_ = 0;
  return true;
}

std::string PgSheet::read_last_row() {
  // max() over no rows is NULL, which coalesce turns into 0 so that there is a number to read.
  PgResult r = run("SELECT coalesce(max(" + q_row_ + "), 0) FROM " + q_table_);
  if (table_gone(r)) return "";
  if (!r.ok()) return "The rows of " + name() + " cannot be counted: " + r.error();
  // Never lowered by a read: after the last row is deleted, the identity column still goes on from
  // the higher number.
  last_row_ = std::max(last_row_, row_number(r.text(0, 0)));
  return "";
}

// Result column 1 + j holds columns[j]; NULL and a column not asked for
// are empty.
std::function<std::string_view(int)> PgSheet::cell_reader(const PgResult& r, int i,
                                                          const std::vector<int>& columns) const {
  // The reader borrows r and columns, so both must outlive it. The view it returns points into its
  // own text, which the next column found overwrites, so a value to be kept has to be copied.
  return [this, &r, i, &columns, text = std::string()](int sheet_col) mutable {
    for (size_t j = 0; j < columns.size(); ++j)
      if (cols_[static_cast<size_t>(columns[j])].sheet_col == sheet_col) {
        text = r.value(i, static_cast<int>(j) + 1).value_or("");
        return std::string_view(text);
      }
    return std::string_view();
  };
}

std::string PgSheet::read_cells() {
  if (cache_.cells().empty()) return "";
  std::vector<int> cols;
  std::string rows;
  // One query serves all the cells. B2, D7 and B9 ask for columns B and D, each named once, in
  // rows {2,7,9}; the array goes as a single parameter however many rows there are. Cells nobody
  // asked for, such as D2, come back too.
  for (const auto& [c, v] : cache_.cells()) {
    const int k = column_at(c.col);
    if (std::find(cols.begin(), cols.end(), k) == cols.end()) cols.push_back(k);
    rows += (rows.empty() ? "{" : ",") + std::to_string(c.row);
  }
  PgResult r = run("SELECT " + q_row_ + ", " + text_of(cols) + " FROM " + q_table_ + " WHERE " +
                       q_row_ + " = ANY($1::bigint[])",
                   {rows + "}"});
  if (table_gone(r)) return "";
  // Returns before the cache is cleared, so a failed read leaves the former values standing.
  if (!r.ok()) return "The cells of the bounds cannot be read from " + name() + ": " + r.error();
  // A cell of no row is empty.
  cache_.clear_cells();
  for (int i = 0; i < r.rows(); ++i)
    cache_.take_cells(row_number(r.text(i, 0)), cell_reader(r, i, cols));
  return "";
}

std::string PgSheet::read_ranges() {
  for (size_t k = 0; k < cache_.range_count(); ++k) {
    const CellRange& range = cache_.range_cells(k);
    std::vector<int> cols;
    // holds() is given the range's own first row, so the column alone decides whether a field is
    // read.
    for (const int c : by_sheet_col_)
      if (range.holds({cols_[static_cast<size_t>(c)].sheet_col, range.first.row}))
        cols.push_back(c);
    PgResult r = run("SELECT " + q_row_ + ", " + text_of(cols) + " FROM " + q_table_ + " WHERE " +
                         q_row_ + " BETWEEN $1 AND $2",
                     {std::to_string(range.first.row), std::to_string(range.last.row)});
    if (table_gone(r)) return "";
    if (!r.ok())
      return "The range " + range_name(range) + " cannot be read from " + name() + ": " + r.error();
    // Emptied only after its query succeeded. If a later range fails, the ones before it are
    // already fresh.
    cache_.clear_range(k);
    for (int i = 0; i < r.rows(); ++i)
      cache_.take_range(k, row_number(r.text(i, 0)), cell_reader(r, i, cols));
  }
  return "";
}

std::string PgSheet::refresh() {
  // Another clerk may have made the table since it was last missed. If it is still missing there
  // is nothing to read, which is no error.
  if (!exists_) {
    if (std::string why = load_table(); !why.empty() || !exists_) return why;
  }
  // Each read may find the table dropped and clear exists_, so that is tested again before the
  // next one.
  std::string why = read_last_row();
  if (why.empty() && exists_) why = read_cells();
  if (why.empty() && exists_) why = read_ranges();
  if (!exists_) {
    // A table dropped meanwhile holds nothing; the next store makes it again.
    cache_.forget();
  }
  return why;
}

// A forecast, not a reservation: the server gives the real number at the insert. An empty table
// gives max(0, 1) + 1 = 2, a last row of 17 gives 18.
int PgSheet::next_row() const {
  return std::max(last_row_, 1) + 1;
}

std::string PgSheet::cell(CellRef c) const {
  return cache_.cell(c);
}

bool PgSheet::held(int column, const std::string& value, int except_row) const {
  const auto i = static_cast<size_t>(column);
  if (i >= cols_.size() || !cols_[i].unique || !exists_) return false;
  const PgParam v = param_of(stored_form(cols_[i].kind, value, years_));
  // An empty value is stored as NULL, and NULL equals nothing, so there is nothing to ask.
  if (!v) return false;
  // One or both may be NULL. IS DISTINCT FROM NULL holds for any row that has a number and an id,
  // so that exclusion drops out, where <> would make the whole condition unknown and hide a
  // duplicate. Editing row 5 sends 5 and NULL; a retried add sends NULL and its id.
  const PgParam row = except_row > 0 ? PgParam(std::to_string(except_row)) : PgParam();
  const PgParam own = except_row > 0 || record_id_.empty() ? PgParam() : PgParam(record_id_);
  // An integer typed as 5.0 is 5, one with a fraction no integer; the
  // column's own type on the right keeps its index in use.
  const std::string value_sql = cols_[i].kind == ValueKind::kInteger
                                    ? "CASE WHEN $1::numeric = trunc($1::numeric) THEN "
                                      "$1::numeric::bigint END"
                                    : "$1";
  PgResult r =
      run("SELECT EXISTS (SELECT 1 FROM " + q_table_ + " WHERE " + q_cols_[i] + " = " + value_sql +
              " AND " + q_row_ + " IS DISTINCT FROM $2 AND " + q_id_ + " IS DISTINCT FROM $3)",
          {v, row, own});
  return r.rows() == 1 && r.text(0, 0) == "t";
}

bool PgSheet::in_range(const CellRange& range, ValueKind kind, const std::string& value) const {
  return cache_.in_range(range, kind, value);
}

std::vector<std::string> PgSheet::edit_values() const {
  std::vector<std::string> v(cols_.size());
  // Without an edited row edit_cells_ is empty and every value stays empty.
  for (size_t i = 0; i < edit_cells_.size(); ++i) v[i] = from_table(edit_cells_[i]);
  return v;
}

StoreResult PgSheet::store(const Record& record, int row, const StoreWait& wait) {
  // The reads between stores ask no clerk.
  server_wait_ = wait.server;
  // The destructor runs on each way out, early returns included, so the wait is not called after
  // the store it belongs to.
  struct Done {
    ServerWait& w;
    ~Done() { w = nullptr; }
  } done{server_wait_};
  if (conn_.gone()) {
    if (std::string why = conn_.reconnect(); !why.empty()) return failed("Not stored. " + why);
  }
  // The steps below may fail without running a statement. A kGivenUp left from the last try would
  // then turn a plain refusal into an unconfirmed store.
  answer_ = PgAnswer::kAnswered;
  // Once the table, the log and the verification table are known to be ready, these steps return
  // at once and cost no trip to the server.
  if (std::string why = ensure_table(); !why.empty())
    return answer_ == PgAnswer::kAnswered ? failed("Not stored. " + why) : unanswered();
  if (std::string why = ensure_log(); !why.empty())
    return answer_ == PgAnswer::kAnswered ? failed("Not stored. " + why) : unanswered();
  if (row != 0 && record.keep) {
    if (std::string why = ensure_verify(); !why.empty())
      return answer_ == PgAnswer::kAnswered ? failed("Not stored. " + why) : unanswered();
  }
  return row == 0 ? add(record) : edit(record, row);
}

StoreResult PgSheet::add(const Record& record) {
  // Made only when no earlier try left an id behind, so that all tries for one record carry the
  // same one.
  if (record_id_.empty()) {
    if (std::string why = new_record_id(record_id_); !why.empty()) return failed(why);
  }
  std::vector<PgParam> params{record_id_};
  std::string names = q_id_, values = "$1", updates;
  // For fields a and b this gives the values $1, $2, $3 and the updates a = EXCLUDED.a, b =
  // EXCLUDED.b. Field i is therefore params[i + 1]. A field without a value is sent as NULL, which
  // keeps that numbering even.
  for (size_t i = 0; i < cols_.size(); ++i) {
    const bool has = i < record.values.size() && record.values[i];
    params.push_back(has ? param_of(*record.values[i]) : std::nullopt);
    names += ", " + q_cols_[i];
    values += ", " + placeholder(params.size());
    updates += (updates.empty() ? "" : ", ") + q_cols_[i] + " = EXCLUDED." + q_cols_[i];
  }
  // A retry of a store whose commit was not confirmed meets its own row
  // and writes the record, as it is now, over it.
  Change logged_add{kAdd, 0, record_id_, {}};
  // An added record has no old values, and a field left empty gets no line.
  for (size_t i = 0; i < cols_.size(); ++i)
    if (params[i + 1]) logged_add.fields.push_back({to_utf8(cols_[i].name), "", *params[i + 1]});
  // DO UPDATE also makes sure that a row comes back: with DO NOTHING a conflict would return none,
  // and outcome() needs the row number.
  const std::string sql =
      logged("INSERT INTO " + q_table_ + " (" + names + ") VALUES (" + values + ") ON CONFLICT (" +
                 q_id_ + ") DO UPDATE SET " + updates + " RETURNING " + q_row_ + " AS r",
             logged_add, params);
  PgResult r = run(sql, params);
  // A table dropped since the start is made again, as at the first store.
  if (table_gone(r)) {
    if (std::string why = ensure_table(); !why.empty())
      return answer_ == PgAnswer::kAnswered ? failed("Not stored. " + why) : unanswered();
    // The same text and parameters serve again, as neither the quoted names nor the record id have
    // changed.
    r = run(sql, params);
  }
  StoreResult out = outcome(r, 0);
  if (out.outcome == StoreResult::Outcome::kStored) {
    // Confirmed, so the next record must get an id of its own. After any other outcome the id
    // stays for the retry.
    record_id_.clear();
    last_row_ = std::max(last_row_, out.row);
  }
  return out;
}

StoreResult PgSheet::edit(const Record& record, int row) {
  std::vector<PgParam> params;
  std::string sets;
  for (size_t i = 0; i < cols_.size() && i < record.values.size(); ++i) {
    if (!record.values[i]) continue;
    // A value as it stood keeps the table's text (its scale, a character
    // the code page lacks).
    if (row == edit_row_ && i < edit_cells_.size() &&
        from_table(edit_cells_[i]) == *record.values[i])
      continue;
    params.push_back(param_of(*record.values[i]));
    sets += (sets.empty() ? "" : ", ") + q_cols_[i] + " = " + placeholder(params.size());
  }
  // With no field changed the statement still has to run for its version test, guard and returned
  // values, and UPDATE needs something to set.
  if (sets.empty()) sets = q_id_ + " = " + q_id_;
  params.push_back(std::to_string(row));
  // Kept now because more parameters follow: with two changed fields the row is $3, its version $4
  // and the guard's number $5.
  const std::string at = placeholder(params.size());
  // The row as it was read, or nothing: no other clerk's change is lost.
  std::string version;
  if (row == edit_row_ && !edit_version_.empty()) {
    params.push_back(edit_version_);
    version = " AND xmin::text = " + placeholder(params.size());
  }
  const VerificationToKeep* keep = record.keep;
  const std::string guard = keep ? verify_guard(*keep, at, params) : "";
  // With a verification the result columns are the row number, xmin, the digest and the
  // verification's number, which verified_outcome() reads by position.
  const std::string returning = keep ? ", " + digest_sql(*keep) + " AS d" : "";
  const Change change{record.verification ? kVerify : kEdit, row, "", field_changes(record)};
  const std::string cte = keep ? verify_cte(*keep, params) : "";
  const std::string sql =
      logged("UPDATE " + q_table_ + " SET " + sets + " WHERE " + q_row_ + " = " + at + version +
                 guard + " RETURNING " + q_row_ + " AS r, xmin::text" + returning,
             change, params, cte);
  PgResult r = run(sql, params);
  // Called for its effect on exists_; the failure itself is worded below.
  table_gone(r);
  StoreResult out = keep ? verified_outcome(r, *keep, row) : changed_outcome(r, row);
  // The update gave the row a new xmin, and without it the clerk's next edit of the row would be
  // refused as another's change.
  if (out.outcome == StoreResult::Outcome::kStored) edit_version_ = r.text(0, 1);
  return out;
}

// The statement may or may not have taken effect, so the words claim neither.
StoreResult PgSheet::unanswered() const {
  const char* what = answer_ == PgAnswer::kGivenUp ? "Not confirmed: the wait was given up."
                                                   : "Not confirmed: no answer from the server.";
  return failed(std::string(what) + " F10 tries again, never storing twice.");
}

// The unanswered case comes first, since without an answer the result cannot tell whether the row
// was stored.
StoreResult PgSheet::outcome(const PgResult& r, int row) const {
  if (r.answer() != PgAnswer::kAnswered) return unanswered();
  if (r.ok() && r.rows() == 1)
    return {StoreResult::Outcome::kStored, row_number(r.text(0, 0)), -1, ""};
  if (r.ok()) return failed(name() + " no longer has a row " + std::to_string(row));
  if (r.sqlstate() == kUniqueViolation) {
    // A violated index that belongs to no field falls through to the general words.
    const auto it = indexes_.find(r.constraint());
    if (it != indexes_.end()) return {StoreResult::Outcome::kTaken, 0, it->second, ""};
  }
  // The connection can be lost between the commit and its reply, so this must not say that nothing
  // was stored.
  if (conn_.gone())
    return failed("Not confirmed: the server was lost. F10 tries again, never storing twice. (" +
                  r.error() + ")");
  return failed("Not stored: " + r.error());
}

}  // namespace records
