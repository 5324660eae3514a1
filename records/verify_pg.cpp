// A table's verifications: the table NAME_xelo_verify, a row per
// verification with the fields that differed in arrays, made as the change
// log's table is.
#include "core/text.h"
#include "records/pg_connection.h"
#include "records/verify.h"

namespace records {

// q is spliced in as it stands, so it must already be quoted. The identity number grows with each
// insert, which lets the latest verification of a row be found by the highest number. The five
// arrays run in parallel: one position in all of them describes one differing field.
std::string verify_create_sql(const std::string& q) {
  return "CREATE TABLE IF NOT EXISTS " + q +
         " (verification bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, time text NOT NULL, "
         "verifier text NOT NULL, row_number integer NOT NULL, digest text NOT NULL, "
         "fields text[] NOT NULL, firsts text[] NOT NULL, seconds text[] NOT NULL, "
         "choices text[] NOT NULL, kept text[] NOT NULL)";
}

namespace {

// An array of texts as the server reads one: {"a","b\"c"}.
std::string array_text(const std::vector<std::string>& items) {
  // Each element is quoted, so commas, braces, empty texts and the word NULL stay plain text;
  // inside quotes just the quote and the backslash need escaping. No items give {}, and the items
  // x and an empty text give {"x",""}.
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    out += i ? ",\"" : "\"";
    for (const char ch : items[i]) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
  }
  return out + "}";
}

// q goes into SQL text, name into messages.
struct Reached {
  PgConnection conn;
  std::string q;  // the verification table, quoted
  std::string name;
};

// Returns an empty string on success, else the message for the user. Quoting goes through the
// connection, so it has to follow the connect.
std::string reach(const SheetPlace& place, Reached& r) {
  r.name = verify_table(core::lower(place.table));
  // PostgreSQL by default cuts identifiers to 63 bytes, so a longer name could end up meaning
  // another table.
  if (r.name.size() > 63)
    return "The verification table name " + r.name + " is longer than 63 characters.";
  if (std::string why = r.conn.connect(place.sheet); !why.empty()) return why;
  r.q = r.conn.quote(r.name);
  if (r.q.empty()) return "The verification table name cannot be given to the server.";
  return "";
}

bool stands(Reached& r) {
  // to_regclass gives null for a missing table instead of an error, and parses its argument as an
  // identifier, hence the quoted name.
  PgResult there = r.conn.exec("SELECT to_regclass($1) IS NOT NULL", {r.q});
  return there.ok() && there.rows() == 1 && there.text(0, 0) == "t";
}

}  // namespace

std::string read_table_verifications(const SheetPlace& place, Verifications& out) {
  Reached r;
  if (std::string why = reach(place, r); !why.empty()) return why;
  // No table yet means no verifications: out stays as it was and the read succeeds.
  if (!stands(r)) return "";
  // The latest of each row; the arrays a row each through unnest.
  PgResult res = r.conn.exec(
      "SELECT v.verification, v.time, v.verifier, v.row_number, v.digest, d.f, d.a, d.b, d.c, "
      "d.k FROM (SELECT DISTINCT ON (row_number) * FROM " +
      r.q +
      " ORDER BY row_number, verification DESC) v LEFT JOIN LATERAL unnest(v.fields, v.firsts, "
      "v.seconds, v.choices, v.kept) AS d(f, a, b, c, k) ON true ORDER BY v.row_number");
  if (!res.ok()) return "The table " + r.name + " cannot be read: " + res.error();
  for (int i = 0; i < res.rows(); ++i) {
    const int row = std::stoi(res.text(i, 3));
    Verification& v = out[row];
    // A row with three differences comes back as three result lines: the first fills the entry,
    // the others just add their field. An entry already in out would be kept and added to.
    if (v.row == 0)
      v = Verification{
          row, res.text(i, 4), res.text(i, 2), res.text(i, 1), {}, std::stoull(res.text(i, 0))};
    // The left join keeps a verification whose arrays are empty, as one line with null fields; it
    // has an entry but no differences.
    if (res.null(i, 5)) continue;
    VerifiedField f{res.text(i, 5), res.text(i, 6), res.text(i, 7), Choice::kFirst, res.text(i, 9)};
    const std::string c = res.text(i, 8);
    // Words other than "second" and "neither" read as the first choice.
    f.choice = c == "second" ? Choice::kSecond : c == "neither" ? Choice::kNeither : Choice::kFirst;
    v.differences.push_back(std::move(f));
  }
  return "";
}

// known is the highest verification number the caller has seen for this row. With known 7 and a
// stored 9 for the row, the insert selects nothing and the caller is told so; with 7 still the
// highest, the row goes in. v.number is set only on success.
std::string keep_table_verification(const SheetPlace& place, Verification& v, uint64_t known) {
  Reached r;
  if (std::string why = reach(place, r); !why.empty()) return why;
  if (!stands(r)) {
    PgResult made = r.conn.exec(verify_create_sql(r.q));
    // Creation can also fail because another session made the table at that moment, so a second
    // look decides.
    if (!made.ok() && !stands(r))
      return "The verification table " + r.name + " cannot be made (" + made.error() +
             "); its owner can run: " + verify_create_sql(r.q) + ";";
  }
  const std::vector<std::string> vals = verification_values(v);
  PgResult res = r.conn.exec(
      "INSERT INTO " + r.q +
          " (time, verifier, row_number, digest, fields, firsts, seconds, choices, kept) SELECT "
          "$1, $2, $3::integer, $9, $4, $5, $6, $7, $8 WHERE NOT EXISTS (SELECT 1 FROM " +
          r.q +
          " WHERE row_number = $3::integer AND verification > $10::bigint) RETURNING verification",
      {vals[0], vals[1], vals[2], vals[3], vals[4], vals[5], vals[6], vals[7], v.digest,
       std::to_string(known)});
  if (!res.ok()) return "The verification cannot be kept in " + r.name + ": " + res.error();
  if (res.rows() != 1) return verified_meanwhile_words(v.row);
  v.number = std::stoull(res.text(0, 0));
  return "";
}

// The order of the result is that of $1 to $8 in the insert, so the two must change together; the
// digest is passed separately as $9.
std::vector<std::string> verification_values(const Verification& v) {
  std::vector<std::string> fields, firsts, seconds, choices, kept;
  for (const VerifiedField& f : v.differences) {
    fields.push_back(f.field);
    firsts.push_back(f.first);
    seconds.push_back(f.second);
    choices.push_back(choice_word(f.choice));
    kept.push_back(f.kept);
  }
  return {v.time,
          v.verifier,
          std::to_string(v.row),
          array_text(fields),
          array_text(firsts),
          array_text(seconds),
          array_text(choices),
          array_text(kept)};
}

std::string verified_meanwhile_words(int row) {
  return "row " + std::to_string(row) + " was verified meanwhile: nothing is stored";
}

}  // namespace records
