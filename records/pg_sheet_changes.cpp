// A table's edit and delete store only over the row as it was read (its
// xmin unchanged, tested in the statement itself), and log the values they
// replace in NAME_xelo_log in the same statement, so in one transaction.
#include <algorithm>

#include "records/charset.h"
#include "records/pg_record_id.h"
#include "records/pg_sheet.h"
#include "records/verify.h"

namespace records {

namespace {

StoreResult failed(std::string words) {
  return {StoreResult::Outcome::kFailed, 0, -1, std::move(words)};
}

// field_changes() compares this form with the cells as they were read, so an empty value must
// become NULL here just as it does when it is stored.
PgParam param_of(const std::string& stored) {
  if (stored.empty()) return std::nullopt;
  return to_utf8(stored);
}

std::string placeholder(size_t n) {
  return "$" + std::to_string(n);
}

// What a log table found standing must have. line is not among them, since no statement here names
// it.
const char* const kLogColumns[] = {"change", "at",     "clerk", "db_user", "what",
                                   "row",    "record", "field", "old",     "new"};

}  // namespace

// logged() gives neither line nor db_user, so the server numbers the lines and fills in the
// session's user. record is NULL for an edit or a delete, so it must allow NULL.
std::string PgSheet::log_create_sql(const std::string& q_log) const {
  return "CREATE TABLE IF NOT EXISTS " + q_log +
         " (line bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, change uuid NOT NULL, at "
         "timestamp NOT NULL, clerk text NOT NULL, db_user text NOT NULL DEFAULT session_user, "
         "what text NOT NULL, row bigint NOT NULL, record uuid, field text, old text, new text)";
}

// Made beside the table; one made by hand must have the log's columns.
// Known ready once q_log_ is set.
std::string PgSheet::ensure_log() {
  if (!log_.on || !q_log_.empty()) return "";
  const std::string name = log_table();
  // The ending _xelo_log takes 9 of the 63, so with logging on the table's own name may have at
  // most 54.
  if (name.size() > 63)
    return "The change log's table name " + name +
           " is longer than 63 characters; start with --no-log or name a shorter table.";
  const std::string q = conn_.quote(name);
  if (q.empty()) return "The change log's table name cannot be given to the server.";
  // A clerk who may not create tables finds the log that stands; clerks
  // starting together may race to make it, and the loser finds the
  // winner's.
  const auto stands = [&] {
    // A failed query also gives false; the CREATE that follows does nothing to a log that already
    // stands.
    PgResult there = run("SELECT to_regclass($1) IS NOT NULL", {q});
    return there.ok() && there.rows() == 1 && there.text(0, 0) == "t";
  };
  if (!stands()) {
    PgResult made = run(log_create_sql(q));
    // The error counts only if there is still no log. The words carry the whole statement, so that
    // someone with the right to create tables can run it.
    if (!made.ok() && !stands())
      return "The change log table " + name + " cannot be made (" + made.error() +
             "); its owner can run: " + log_create_sql(q) + ";";
  }
  // CREATE TABLE IF NOT EXISTS is content with any table of that name, so the columns are looked
  // up.
  PgResult cols = run(
      "SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 AND NOT "
      "attisdropped",
      {q});
  if (!cols.ok()) return "The change log table " + name + " cannot be read: " + cols.error();
  std::vector<std::string> have;
  for (int i = 0; i < cols.rows(); ++i) have.push_back(cols.text(i, 0));
  for (const char* c : kLogColumns)
    if (std::find(have.begin(), have.end(), c) == have.end())
      return "The table " + name + " is not a change log: it has no column " + c + ".";
  // Set only after all the checks have passed, because later calls then skip them.
  q_log_ = q;
  return "";
}

std::vector<FieldChange> PgSheet::field_changes(const Record& record) const {
  std::vector<FieldChange> out;
  // A field the record leaves unset keeps its old value and gives no line. A cell holding A1 gives
  // none when it is stored as A1 again, and one from A1 to nothing when it is emptied. If no row
  // was read, the old values count as empty.
  for (size_t i = 0; i < cols_.size(); ++i) {
    const PgParam before = i < edit_cells_.size() ? edit_cells_[i] : std::nullopt;
    PgParam after = before;
    if (i < record.values.size() && record.values[i]) after = param_of(*record.values[i]);
    if (before != after)
      out.push_back({to_utf8(cols_[i].name), before.value_or(""), after.value_or("")});
  }
  return out;
}

// ch is the change itself, lg the insert into the log and kv the kept verification. They are parts
// of one statement, so they take effect together or not at all. lg and kv select from ch, so a
// change that meets no row writes nothing there either.
std::string PgSheet::logged(const std::string& sql, const Change& c, std::vector<PgParam>& params,
                            const std::string& kept) const {
  // In both forms the columns of ch come first, so outcome() finds the row number in column 0.
  const std::string tail =
      kept.empty() ? " SELECT * FROM ch" : ", kv AS (" + kept + ") SELECT ch.*, kv.* FROM ch, kv";
  // With nothing to log, a plain statement goes out unwrapped, but a verification still needs ch
  // to select from.
  if (!log_.on || c.fields.empty() || q_log_.empty())
    return kept.empty() ? sql : "WITH ch AS (" + sql + ")" + tail;
  // The lines of one change share one uuid: an add uses the record's own id, an edit or a delete
  // gets a new one.
  std::string change = c.record_id;
  if (change.empty() && !new_record_id(change).empty()) change.clear();
  // Each call returns the number of the value it has just pushed, so text and parameters agree in
  // whatever order the parts of an expression are evaluated.
  const auto add = [&](PgParam p) {
    params.push_back(std::move(p));
    return placeholder(params.size());
  };
  const Moment now = log_.now ? log_.now() : Moment{};
  // The part that is the same in each line. The row number is taken from ch.r, because for an add
  // the server gives it only in this statement.
  const std::string head = add(change) + "::uuid, " + add(log_time(now)) + "::timestamp, " +
                           add(log_.clerk) + ", " + add(std::string(c.what)) + ", ch.r, " +
                           (c.record_id.empty() ? "NULL" : add(c.record_id) + "::uuid");
  std::string values;
  for (const FieldChange& f : c.fields) {
    // The log holds an empty value as NULL, as the table does.
    const auto opt = [](const std::string& v) { return v.empty() ? PgParam() : PgParam(v); };
    values += (values.empty() ? "" : ", ") + std::string("(") + add(f.field) + "::text, " +
              add(opt(f.before)) + "::text, " + add(opt(f.after)) + "::text)";
  }
  // The one row of ch is crossed with the rows of v, so three changed fields make three lines.
  return "WITH ch AS (" + sql + "), lg AS (INSERT INTO " + q_log_ +
         " (change, at, clerk, what, row, record, field, old, new) SELECT " + head +
         ", v.f, v.o, v.n FROM ch, (VALUES " + values + ") AS v(f, o, n))" + tail;
}

// No row came back: another clerk changed the row since it was read, or
// deleted it.
StoreResult PgSheet::changed_outcome(const PgResult& r, int row) {
  // Only a statement that ran and returned no row needs a second question; outcome() settles the
  // others.
  if (r.answer() != PgAnswer::kAnswered || !r.ok() || r.rows() == 1) return outcome(r, row);
  PgResult there =
      run("SELECT count(*) FROM " + q_table_ + " WHERE " + q_row_ + " = $1", {std::to_string(row)});
  const bool deleted = there.ok() && there.rows() == 1 && there.text(0, 0) == "0";
  // A row never opened here is told as a row no longer there, as ever.
  if (deleted && (row != edit_row_ || edit_version_.empty())) return outcome(r, row);
  return {StoreResult::Outcome::kChanged, row, -1,
          std::string("Not stored: another clerk ") + (deleted ? "deleted" : "changed") + " row " +
              std::to_string(row) + " of " + name() + " since it was opened."};
}

// Must come before an edit that keeps a verification: verify_guard(), verify_cte() and
// verified_outcome() write q_verify_ into their statements.
std::string PgSheet::ensure_verify() {
  if (!q_verify_.empty()) return "";
  const std::string name = verify_table(table_);
  if (name.size() > 63)
    return "The verification table name " + name + " is longer than 63 characters.";
  const std::string q = conn_.quote(name);
  if (q.empty()) return "The verification table name cannot be given to the server.";
  const auto stands = [&] {
    PgResult there = run("SELECT to_regclass($1) IS NOT NULL", {q});
    return there.ok() && there.rows() == 1 && there.text(0, 0) == "t";
  };
  if (!stands()) {
    PgResult made = run(verify_create_sql(q));
    if (!made.ok() && !stands())
      return "The verification table " + name + " cannot be made (" + made.error() +
             "); its owner can run: " + verify_create_sql(q) + ";";
  }
  q_verify_ = q;
  return "";
}

// With k.known at 12, a verification numbered 13 for this row makes the UPDATE match nothing, so
// no row comes back and nothing is kept. at is the row's own placeholder, used a second time.
std::string PgSheet::verify_guard(const VerificationToKeep& k, const std::string& at,
                                  std::vector<PgParam>& params) const {
  params.push_back(std::to_string(k.known));
  return " AND NOT EXISTS (SELECT 1 FROM " + q_verify_ + " WHERE row_number = " + at +
         "::integer AND verification > " + placeholder(params.size()) + "::bigint)";
}

// The digest of the row as the server renders it once stored, as a later
// read of the row gives its cells: each cell's length in bytes, a colon
// and the cell, the stamps left out.
std::string PgSheet::digest_sql(const VerificationToKeep& k) const {
  // The lengths keep neighbouring cells apart: ab and c give 2:ab1:c, while a and bc give 1:a2:bc.
  // A NULL counts as an empty cell and gives 0:. The cells follow the order of cols_, so another
  // order gives another digest.
  std::string cells = "''";
  for (size_t i = 0; i < cols_.size(); ++i) {
    if (i < k.stamps.size() && k.stamps[i]) continue;
    const std::string cell = "coalesce(" + q_cols_[i] + "::text, '')";
    cells += ", octet_length(convert_to(" + cell + ", 'UTF8'))::text, ':', " + cell;
  }
  return "encode(sha256(convert_to(concat(" + cells + "), 'UTF8')), 'hex')";
}

std::string PgSheet::verify_cte(const VerificationToKeep& k, std::vector<PgParam>& params) const {
  std::vector<std::string> at;
  // The values must come in the order in which at[0] to at[7] are used below. The digest is not
  // among them: it is ch.d, computed by the server from the row this statement stores.
  for (std::string& v : verification_values(*k.verification)) {
    params.push_back(std::move(v));
    at.push_back(placeholder(params.size()));
  }
  return "INSERT INTO " + q_verify_ +
         " (time, verifier, row_number, digest, fields, firsts, seconds, choices, kept) SELECT " +
         at[0] + ", " + at[1] + ", " + at[2] + "::integer, ch.d, " + at[3] + "::text[], " + at[4] +
         "::text[], " + at[5] + "::text[], " + at[6] + "::text[], " + at[7] +
         "::text[] FROM ch RETURNING verification";
}

// Nothing stored: a verification made meanwhile refuses the edit with it.
StoreResult PgSheet::verified_outcome(const PgResult& r, const VerificationToKeep& k, int row) {
  // The digest and the number are made by the server, so they are written back into the caller's
  // verification only now.
  if (r.answer() == PgAnswer::kAnswered && r.ok() && r.rows() == 1) {
    k.verification->digest = r.text(0, 2);
    k.verification->number = std::stoull(r.text(0, 3));
    return outcome(r, row);
  }
  // Either the guard or the version test kept the UPDATE from matching. The guard's question is
  // asked again alone; if it finds nothing newer, changed_outcome() looks for a changed or deleted
  // row.
  if (r.answer() == PgAnswer::kAnswered && r.ok()) {
    PgResult newer = run("SELECT 1 FROM " + q_verify_ +
                             " WHERE row_number = $1::integer AND verification > $2::bigint",
                         {std::to_string(row), std::to_string(k.known)});
    if (newer.ok() && newer.rows() > 0)
      return {StoreResult::Outcome::kChanged, row, -1, verified_meanwhile_words(row)};
  }
  return changed_outcome(r, row);
}

StoreResult PgSheet::delete_row(int row, const StoreWait& wait) {
  // Only the row read into edit_cells_ has old values to log and a version to test.
  if (row <= 0 || row != edit_row_)
    return failed("Only the record opened by its row can be deleted.");
  server_wait_ = wait.server;
  struct Done {
    ServerWait& w;
    ~Done() { w = nullptr; }
  } done{server_wait_};
  if (conn_.gone()) {
    if (std::string why = conn_.reconnect(); !why.empty()) return failed("Not deleted. " + why);
  }
  if (std::string why = ensure_log(); !why.empty()) return failed("Not deleted. " + why);
  std::vector<PgParam> params{std::to_string(row), edit_version_};
  // A record of empty strings makes each cell that held something count as emptied, so the log
  // keeps the deleted row's values.
  Change c{
      kDelete, row, "",
      field_changes(Record{std::vector<std::optional<std::string>>(cols_.size(), std::string())})};
  // $1 and $2 are already in params, so the log's own values are numbered from $3.
  const std::string sql = logged("DELETE FROM " + q_table_ + " WHERE " + q_row_ +
                                     " = $1 AND xmin::text = $2 RETURNING " + q_row_ + " AS r",
                                 c, params);
  PgResult r = run(sql, params);
  table_gone(r);
  return changed_outcome(r, row);
}

std::string PgSheet::reload_edit_row() {
  const std::string n = std::to_string(edit_row_);
  // Asked first so that a deleted row is told as deleted. If the count fails, read_edit_row() goes
  // on and reports what is wrong; if it succeeds, it renews the cells and the version that the
  // next edit is tested against.
  PgResult there = run("SELECT count(*) FROM " + q_table_ + " WHERE " + q_row_ + " = $1", {n});
  if (there.ok() && there.rows() == 1 && there.text(0, 0) == "0")
    return "Row " + n + " of " + name() + " was deleted.";
  return read_edit_row();
}

}  // namespace records
