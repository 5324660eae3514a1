/*
 * Keeps records as rows of one database table and reads them back by worksheet column and row.
 * open checks and sorts the fields, connects, quotes the names and looks the table up; after that
 * every statement goes through run, which reconnects when the server went away. fields_,
 * q_columns_ and the numbers in indexes_ share one index, so they must change together. While
 * exists_ is false the reads look for the table again and, if there is still none, answer as for
 * an empty one; only store makes it. record_id_ lives from the first try at adding a record until
 * its store is confirmed.
 */
#include "entry/pg_sheet.h"

#include <algorithm>
#include <cctype>

#include "entry/pg_record_id.h"
#include "imagefile/convert.h"

namespace entry {

namespace {

// The SQLSTATE PostgreSQL gives when a unique constraint refuses a row.
constexpr char kUniqueViolation[] = "23505";

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::string cell_name(int column, int row) {
  return imagefile::colnam(column) + std::to_string(row);
}

std::string placeholder(size_t n) {
  return "$" + std::to_string(n);
}

// A column missing from the map and one with an empty text both become NULL, so a UNIQUE column
// may be left empty in many rows.
PgParam value_param(const PgValues& values, int column) {
  const auto it = values.find(column);
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// No row becomes NULL, which IS DISTINCT FROM finds different from every row number, so nothing is
// left out of the search.
PgParam row_param(long long row) {
  if (row <= 0) return std::nullopt;
  return std::to_string(row);
}

// std::stoll throws on a text that is no number; callers pass only row numbers and counts the
// server returned, none of them NULL.
long long to_row(const std::string& s) {
  return std::stoll(s);
}

}  // namespace

std::string PgSheet::open(const std::string& conninfo, const std::string& table,
                          std::vector<PgField> fields) {
  if (std::string why = fields_problem(fields); !why.empty()) return why;
  table_ = lower(table);
  if (table_.empty() || table_.size() > 63) return "A table name must have 1 to 63 characters.";
  // Sorted by worksheet column, so that the lists built from fields_ give a row's cells from left
  // to right.
  std::sort(fields.begin(), fields.end(),
            [](const PgField& a, const PgField& b) { return a.column < b.column; });
  fields_ = std::move(fields);
  // An id kept for an unconfirmed add belongs to the table opened before, not to this one.
  record_id_.clear();
  if (std::string why = conn_.connect(conninfo); !why.empty()) return why;
  // The names are quoted by the connection, so this follows connect, and load_table needs q_table_
  // from it.
  if (std::string why = quote_names(); !why.empty()) return why;
  return load_table();
}

std::string PgSheet::quote_names() {
  q_table_ = conn_.quote(table_);
  q_row_ = conn_.quote(kRowColumn);
  q_id_ = conn_.quote(kIdColumn);
  q_columns_.clear();
  for (const PgField& f : fields_) q_columns_.push_back(conn_.quote(column_name(f)));
  const bool bad = q_table_.empty() || std::any_of(q_columns_.begin(), q_columns_.end(),
                                                   [](const std::string& q) { return q.empty(); });
  return bad ? "The table's or a field's name cannot be given to the server." : "";
}

PgResult PgSheet::run(const std::string& sql, const std::vector<PgParam>& params) {
  if (conn_.gone()) {
    if (std::string why = conn_.reconnect(); !why.empty()) return PgResult::failure(why);
  }
  // A failure on a live connection, such as a constraint's refusal, goes back as it is; only a
  // lost connection leads to a second try.
  PgResult r = conn_.exec(sql, params);
  if (r.ok() || !conn_.gone()) return r;
  // A connection that went away is made again once. Every statement here
  // may run twice: a store finds its own record by its id.
  if (std::string why = conn_.reconnect(); !why.empty()) return PgResult::failure(why);
  return conn_.exec(sql, params);
}

std::string PgSheet::load_table() {
  // to_regclass gives NULL for a name it cannot find instead of failing. It reads its text as SQL
  // does, so it gets the quoted name.
  PgResult r = run("SELECT to_regclass($1)::oid", {q_table_});
  if (!r.ok()) return "The table \"" + table_ + "\" cannot be looked up: " + r.error();
  exists_ = false;
  // A missing table is no error: the caller gets "" and exists_ stays false.
  if (r.rows() != 1 || r.null(0, 0)) return "";
  std::string why = read_table(r.text(0, 0));
  // A table that does not fit also leaves exists_ false, so the next call looks again and reports
  // the misfit, or goes on once the table has been put right.
  exists_ = why.empty();
  return why;
}

std::string PgSheet::read_table(const std::string& oid) {
  const std::string why = "The table \"" + table_ + "\" cannot be read: ";
  // Numbers below 1 are the system's columns, and dropped columns stay in pg_attribute with a
  // mark, so both are left out. attidentity is empty for a column that is not an identity.
  PgResult cols =
      run("SELECT attname, format_type(atttypid, atttypmod), attidentity <> '' FROM pg_attribute "
          "WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped",
          {oid});
  if (!cols.ok()) return why + cols.error();
  // Only an index that makes the one column unique over all rows counts: a partial index covers
  // some rows, one on an expression guards another value, and one with several keys guards their
  // combination.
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
  if (std::string misfit = table_misfit(table_, fields_, info); !misfit.empty()) return misfit;
  // A unique violation names its index as the constraint, and this map leads from there to the
  // field. The program's own columns get no entry, so stored_or_why reports a clash on them as a
  // plain failure.
  indexes_.clear();
  for (const PgUniqueIndex& u : info.unique)
    for (size_t k = 0; k < fields_.size(); ++k)
      if (column_name(fields_[k]) == u.column) indexes_[u.index] = k;
  return "";
}

std::string PgSheet::create_sql() const {
  // Numbering starts at 2 because row 1 stands for the header. With GENERATED ALWAYS the server
  // refuses a row number given by an INSERT, so insert_sql leaves that column out.
  std::string sql = "CREATE TABLE IF NOT EXISTS " + q_table_ + " (" + q_row_ +
                    " bigint GENERATED ALWAYS AS IDENTITY (START WITH 2) PRIMARY KEY, " + q_id_ +
                    " uuid NOT NULL UNIQUE";
  for (size_t k = 0; k < fields_.size(); ++k) {
    const std::string type = column_type(fields_[k]);
    // column_type gives the catalog's long spelling, which table_misfit compares; "time" is the
    // same type in short.
    sql += ", " + q_columns_[k] + " " + (type == "time without time zone" ? "time" : type);
    if (fields_[k].unique) sql += " UNIQUE";
  }
  return sql + ")";
}

std::string PgSheet::refresh_table() {
  // A table once found is not checked again until the next open.
  return exists_ ? "" : load_table();
}

std::string PgSheet::ensure_table() {
  // A table that is there but does not fit ends here with its reason, before any CREATE TABLE is
  // sent.
  if (std::string why = refresh_table(); !why.empty() || exists_) return why;
  // Clerks starting together may race to make it: whoever loses finds the
  // winner's table, which must fit this image all the same.
  PgResult made = run(create_sql());
  // Whether the CREATE worked is not asked first: what counts is that a fitting table is there
  // now. Its error is used only when none is found.
  if (std::string why = load_table(); !why.empty()) return why;
  if (!exists_)
    return "The table \"" + table_ +
           "\" cannot be made: " + (made.ok() ? "it is not found after it was made" : made.error());
  return "";
}

std::string PgSheet::insert_sql() const {
  // Setting the id to itself keeps the SET list from being empty when all fields are kept. DO
  // UPDATE is needed because DO NOTHING would return no row, and so no row number, on a retry.
  std::string names = q_id_, values = "$1", updates = q_id_ + " = EXCLUDED." + q_id_;
  for (size_t k = 0; k < fields_.size(); ++k) {
    names += ", " + q_columns_[k];
    // $1 is the id, so field k takes $k+2: two fields give $1, $2, $3. store pushes its parameters
    // in the same order.
    values += ", " + placeholder(k + 2);
    if (!kept_on_edit(fields_[k])) updates += ", " + q_columns_[k] + " = EXCLUDED." + q_columns_[k];
  }
  // A retry of a store whose commit was not confirmed meets its own row
  // and writes the record's latest values over it.
  return "INSERT INTO " + q_table_ + " (" + names + ") VALUES (" + values + ") ON CONFLICT (" +
         q_id_ + ") DO UPDATE SET " + updates + " RETURNING " + q_row_;
}

std::string PgSheet::update_sql() const {
  std::string sets;
  size_t n = 0;
  for (size_t k = 0; k < fields_.size(); ++k) {
    if (kept_on_edit(fields_[k])) continue;
    // Only written fields use up a number. With three fields of which the second is kept, the
    // first gets $1, the third $2 and the row number $3.
    sets += (sets.empty() ? "" : ", ") + q_columns_[k] + " = " + placeholder(++n);
  }
  // With every field kept there is nothing to set; this changes nothing but keeps the statement
  // valid, and RETURNING still tells whether the row exists.
  if (sets.empty()) sets = q_id_ + " = " + q_id_;
  return "UPDATE " + q_table_ + " SET " + sets + " WHERE " + q_row_ + " = " + placeholder(n + 1) +
         " RETURNING " + q_row_;
}

PgStoreResult PgSheet::store(const PgValues& values, long long edit_row) {
  PgStoreResult out;
  if (std::string why = ensure_table(); !why.empty()) {
    out.words = why;
    return out;
  }
  std::vector<PgParam> params;
  if (edit_row == 0) {
    // The id is made at the first try and kept through failures. A new one for each try would make
    // a retry insert a second row.
    if (record_id_.empty()) {
      if (std::string why = new_record_id(record_id_); !why.empty()) {
        out.words = why;
        return out;
      }
    }
    params.push_back(record_id_);
  }
  // The same test as in update_sql: the parameters must match its placeholders in number and
  // order, with the row number last.
  for (const PgField& f : fields_)
    if (edit_row == 0 || !kept_on_edit(f)) params.push_back(value_param(values, f.column));
  if (edit_row != 0) params.push_back(std::to_string(edit_row));
  PgResult r = run(edit_row == 0 ? insert_sql() : update_sql(), params);
  return stored_or_why(r, edit_row);
}

PgStoreResult PgSheet::stored_or_why(const PgResult& r, long long edit_row) {
  PgStoreResult out;
  if (r.ok() && r.rows() == 1) {
    out.kind = PgStoreResult::Kind::kStored;
    out.row = to_row(r.text(0, 0));
    // Cleared only once the server has confirmed the row, so the next record gets an id of its
    // own.
    if (edit_row == 0) record_id_.clear();
    return out;
  }
  // An UPDATE that meets no row succeeds and returns nothing, so the row being edited has been
  // deleted.
  if (r.ok()) {
    out.words = "Row " + std::to_string(edit_row) + " is no longer in the table.";
    return out;
  }
  if (r.sqlstate() == kUniqueViolation) {
    const auto it = indexes_.find(r.constraint());
    if (it != indexes_.end()) {
      out.kind = PgStoreResult::Kind::kTaken;
      out.field = fields_[it->second].name;
      return out;
    }
  }
  // With the connection lost, the commit may or may not have reached the table, so the words must
  // not say that nothing was stored.
  if (conn_.gone())
    out.words = "The store was not confirmed: " + r.error() +
                " Storing again never stores the record twice.";
  else
    out.words = "Not stored: " + r.error();
  return out;
}

const PgField* PgSheet::field_at(int column) const {
  for (const PgField& f : fields_)
    if (f.column == column) return &f;
  return nullptr;
}

std::string PgSheet::cell_problem(int column, int row) const {
  const std::string cell = "The cell " + cell_name(column, row) + " cannot be read: ";
  if (row < 2) return cell + "row 1 holds no record.";
  if (!field_at(column)) return cell + "no field fills column " + imagefile::colnam(column) + ".";
  return "";
}

std::string PgSheet::range_problem(int column1, int row1, int column2, int row2) const {
  // The corners may come in any order: columns 5 and 3 check 3, 4 and 5. The lower row number is
  // enough, since cell_problem sets no upper limit on rows.
  for (int c = std::min(column1, column2); c <= std::max(column1, column2); ++c)
    if (std::string why = cell_problem(c, std::min(row1, row2)); !why.empty()) return why;
  return "";
}

// Takes indexes into fields_, not worksheet columns; the result's columns follow their order.
std::string PgSheet::select_list(const std::vector<int>& fields) const {
  std::string list;
  for (const int k : fields)
    list += (list.empty() ? "" : ", ") + q_columns_[static_cast<size_t>(k)] + "::text";
  return list;
}

PgCell PgSheet::cell(int column, int row) {
  PgCell out;
  if (std::string why = cell_problem(column, row); !why.empty()) {
    out.error = why;
    return out;
  }
  if (out.error = refresh_table(); !out.error.empty() || !exists_) return out;
  // cell_problem has made sure of a field, so field_at is not null here, and its distance from the
  // start of fields_ is the index.
  const int k = static_cast<int>(field_at(column) - fields_.data());
  PgResult r =
      run("SELECT " + select_list({k}) + " FROM " + q_table_ + " WHERE " + q_row_ + " = $1",
          {std::to_string(row)});
  if (!r.ok()) out.error = "The cell " + cell_name(column, row) + " cannot be read: " + r.error();
  if (r.rows() == 1) out.value = r.value(0, 0);
  return out;
}

PgTaken PgSheet::taken(int column, const std::string& value, long long except_row) {
  PgTaken out;
  const PgField* f = field_at(column);
  if (!f) {
    out.error = "No field fills column " + imagefile::colnam(column) + ".";
    return out;
  }
  // An empty value is stored as NULL, and NULLs do not clash under UNIQUE.
  if (value.empty()) return out;
  if (out.error = refresh_table(); !out.error.empty() || !exists_) return out;
  const std::string& q = q_columns_[static_cast<size_t>(f - fields_.data())];
  // An earlier try at this add may have reached the table unconfirmed, and its row must not count
  // as another's. Editing row 7 sends 7 and NULL; adding sends NULL and the pending id, if there
  // is one.
  PgParam own_id = except_row > 0 || record_id_.empty() ? PgParam() : PgParam(record_id_);
  PgResult r = run("SELECT EXISTS (SELECT 1 FROM " + q_table_ + " WHERE " + q + " = $1 AND " +
                       q_row_ + " IS DISTINCT FROM $2 AND " + q_id_ + " IS DISTINCT FROM $3)",
                   {value, row_param(except_row), own_id});
  if (!r.ok())
    out.error = "Whether " + f->name + " " + value + " is stored cannot be told: " + r.error();
  out.taken = r.rows() == 1 && r.text(0, 0) == "t";
  return out;
}

PgRangeValues PgSheet::range(int column1, int row1, int column2, int row2) {
  PgRangeValues out;
  if (std::string why = range_problem(column1, row1, column2, row2); !why.empty()) {
    out.error = why;
    return out;
  }
  if (out.error = refresh_table(); !out.error.empty() || !exists_) return out;
  std::vector<int> ks;
  for (size_t k = 0; k < fields_.size(); ++k)
    if (fields_[k].column >= std::min(column1, column2) &&
        fields_[k].column <= std::max(column1, column2))
      ks.push_back(static_cast<int>(k));
  // BETWEEN finds nothing when its first bound is the higher one, hence min and max.
  PgResult r = run("SELECT " + select_list(ks) + " FROM " + q_table_ + " WHERE " + q_row_ +
                       " BETWEEN $1 AND $2 ORDER BY " + q_row_,
                   {std::to_string(std::min(row1, row2)), std::to_string(std::max(row1, row2))});
  if (!r.ok()) out.error = "The range cannot be read: " + r.error();
  // Empty cells are skipped, so a value's place in the list does not tell its cell.
  for (int i = 0; i < r.rows(); ++i)
    for (size_t j = 0; j < ks.size(); ++j)
      if (!r.null(i, static_cast<int>(j))) out.values.push_back(r.text(i, static_cast<int>(j)));
  return out;
}

PgRow PgSheet::row(long long n) {
  PgRow out;
  if (n < 2) {
    out.error = "Row " + std::to_string(n) + " holds no record: records begin at row 2.";
    return out;
  }
  if (out.error = refresh_table(); !out.error.empty() || !exists_) return out;
  std::vector<int> ks;
  for (size_t k = 0; k < fields_.size(); ++k) ks.push_back(static_cast<int>(k));
  PgResult r = run("SELECT " + select_list(ks) + " FROM " + q_table_ + " WHERE " + q_row_ + " = $1",
                   {std::to_string(n)});
  if (!r.ok()) out.error = "Row " + std::to_string(n) + " cannot be read: " + r.error();
  // No such row leaves found false with no error; after a failed query error tells the two apart.
  if (r.rows() != 1) return out;
  out.found = true;
  for (size_t k = 0; k < fields_.size(); ++k)
    if (!r.null(0, static_cast<int>(k)))
      out.values[fields_[k].column] = r.text(0, static_cast<int>(k));
  return out;
}

PgCount PgSheet::count() {
  PgCount out;
  if (out.error = refresh_table(); !out.error.empty() || !exists_) return out;
  // The two differ when numbers are missing: rows 2, 3 and 5 give a count of 3 and a last of 5.
  // max is NULL on an empty table, which to_row could not read, so it becomes 0.
  PgResult r = run("SELECT count(*), coalesce(max(" + q_row_ + "), 0) FROM " + q_table_);
  if (!r.ok()) {
    out.error = "The rows cannot be counted: " + r.error();
    return out;
  }
  out.rows = to_row(r.text(0, 0));
  out.last = to_row(r.text(0, 1));
  return out;
}

}  // namespace entry
