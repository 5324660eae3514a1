/*
 * Wraps libpq: it opens a session, runs statements with parameters and hands back results that
 * free themselves. A connection string goes through refused before libpq connects with it, and
 * connect then fixes the encoding and the date style of the session. exec turns libpq's result
 * into a PgResult, where an empty error text means success, so a failure has to carry words.
 * Functions that can fail return their reason as a string, with "" for none.
 */
#include "entry/pg_connection.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/text.h"

namespace entry {

namespace {

// libpq's words on one line, without its trailing line end.
std::string one_line(const char* words) {
  std::string s = words ? words : "";
  std::string out;
  bool blank = false;
  for (const char ch : s) {
    const bool space = ch == '\n' || ch == '\t' || ch == ' ';
    if (space) {
      // A run of blanks is only noted here and written as one space before the next character, so
      // blanks at either end vanish: "a\n\tb\n" becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

const char kPasswordHint[] =
    "give the password in PGPASSWORD or in ~/.pgpass (PGPASSFILE), never in the connection string";

struct OptionsFree {
  void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

// libpq ends the array with an entry whose keyword is null, and leaves val null for options the
// string does not give. An empty "password=" therefore still counts as holding one.
bool holds_password(const PQconninfoOption* o) {
  for (; o && o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val) return true;
  return false;
}

// A word that might hide a secret in a string libpq could not read.
bool mentions_password(const std::string& s) {
  return core::lower(s).find("password") != std::string::npos;
}

std::string session_setup(PGconn* c) {
  PGresult* r = PQexec(c, "SET datestyle TO ISO, YMD");
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  // The words are copied before PQclear frees the result they lie in.
  std::string words = ok ? "" : one_line(PQresultErrorMessage(r));
  PQclear(r);
  return words;
}

}  // namespace

void PgResult::Clear::operator()(pg_result* r) const {
  PQclear(r);
}

PgResult::PgResult(pg_result* r, std::string words) : res_(r), error_(std::move(words)) {}

PgResult PgResult::failure(std::string words) {
  return PgResult(nullptr, std::move(words));
}

// Empty when there is no libpq result at all, as after failure(), so callers can compare it with a
// code without asking first.
std::string PgResult::sqlstate() const {
  const char* s = res_ ? PQresultErrorField(res_.get(), PG_DIAG_SQLSTATE) : nullptr;
  return s ? s : "";
}

std::string PgResult::constraint() const {
  const char* s = res_ ? PQresultErrorField(res_.get(), PG_DIAG_CONSTRAINT_NAME) : nullptr;
  return s ? s : "";
}

// A failed query counts as having no rows, so a loop up to rows() never touches a missing result;
// null, text and value rely on that bound.
int PgResult::rows() const {
  return ok() && res_ ? PQntuples(res_.get()) : 0;
}

bool PgResult::null(int row, int col) const {
  return PQgetisnull(res_.get(), row, col) != 0;
}

std::string PgResult::text(int row, int col) const {
  return std::string(PQgetvalue(res_.get(), row, col),
                     static_cast<size_t>(PQgetlength(res_.get(), row, col)));
}

std::optional<std::string> PgResult::value(int row, int col) const {
  if (null(row, col)) return std::nullopt;
  return text(row, col);
}

void PgConnection::Finish::operator()(pg_conn* c) const {
  PQfinish(c);
}

std::string PgConnection::refused(const std::string& conninfo) {
  // What libpq takes as a database name alone, as it expands dbname.
  const bool uri = conninfo.rfind("postgresql://", 0) == 0 || conninfo.rfind("postgres://", 0) == 0;
  if (!uri && conninfo.find('=') == std::string::npos) return "";
  char* err = nullptr;
  std::unique_ptr<PQconninfoOption, OptionsFree> opts(PQconninfoParse(conninfo.c_str(), &err));
  // libpq allocates the error text, so it is copied into words and then given back with PQfreemem.
  if (!opts) {
    std::string words = err ? one_line(err) : "out of memory";
    PQfreemem(err);
    // libpq's message may quote part of the string, so it is dropped when the word password occurs
    // there in any case.
    if (mentions_password(conninfo))
      return std::string("The connection string cannot be read; ") + kPasswordHint + ".";
    // A file's name may read as keyword=value.
    const char* file = uri ? "" : " (for a CSV file of that name, give ./ before it)";
    return "The connection string cannot be read: " + words + file;
  }
  if (holds_password(opts.get()))
    return std::string("The connection string holds a password: ") + kPasswordHint + ".";
  return "";
}

std::string PgConnection::connect(const std::string& conninfo) {
  // Kept even when the connection fails, so reconnect can try the same string later.
  conninfo_ = conninfo;
  if (std::string why = refused(conninfo); !why.empty()) return why;
  // Array entries before the expanded string give way to it; those after
  // it win: the text sent is always UTF-8.
  std::vector<const char*> keys{"fallback_application_name"}, values{"xelo-entry"};
  // A parameter passed here would win over the environment, so the default of 10 seconds is added
  // only where PGCONNECT_TIMEOUT is not set.
  if (!std::getenv("PGCONNECT_TIMEOUT")) {
    keys.push_back("connect_timeout");
    values.push_back("10");
  }
  keys.insert(keys.end(), {"dbname", "client_encoding", nullptr});
  values.insert(values.end(), {conninfo.c_str(), "UTF8", nullptr});
  // The last argument lets libpq expand dbname, so a URI or a keyword=value string given there is
  // read as a whole connection string.
  conn_.reset(PQconnectdbParams(keys.data(), values.data(), 1));
  if (!conn_) return "The database cannot be reached: out of memory";
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string words = "The database cannot be reached: " + one_line(PQerrorMessage(conn_.get()));
    if (PQconnectionNeedsPassword(conn_.get()) || PQconnectionUsedPassword(conn_.get()))
      words += std::string(" (") + kPasswordHint + ")";
    conn_.reset();
    return words;
  }
  // The server's notices would land on the clerk's screen.
  PQsetNoticeProcessor(
      conn_.get(), [](void*, const char*) {}, nullptr);
  if (std::string why = session_setup(conn_.get()); !why.empty()) {
    conn_.reset();
    return "The database session cannot be set up: " + why;
  }
  return "";
}

std::string PgConnection::reconnect() {
  conn_.reset();
  // connect receives a reference to conninfo_ itself, and its first assignment is then a
  // self-assignment, which std::string allows.
  return connect(conninfo_);
}

// PQstatus tells what libpq last noticed and does not ask the server, so a lost connection shows
// only after a call on it has failed.
bool PgConnection::gone() const {
  return !conn_ || PQstatus(conn_.get()) != CONNECTION_OK;
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
  if (!conn_) return PgResult::failure("not connected to the database");
  std::vector<const char*> values;
  values.reserve(params.size());
  // These pointers borrow from params, which must live until PQexecParams returns; a null pointer
  // sends SQL NULL.
  for (const PgParam& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* r = PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0);
  const ExecStatusType s = PQresultStatus(r);
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return PgResult(r, "");
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string words = primary ? one_line(primary) : one_line(PQerrorMessage(conn_.get()));
  // PgResult::ok() tests for empty words, so a failure without a message must be given some or it
  // would pass for success.
  if (words.empty()) words = "the server gave no answer";
  return PgResult(r, std::move(words));
}

std::string PgConnection::quote(const std::string& identifier) const {
  if (!conn_) return "";
  // libpq adds the double quotes and doubles those inside, so a"b becomes "a""b". It needs the
  // open connection because the quoting depends on its encoding.
  char* q = PQescapeIdentifier(conn_.get(), identifier.data(), identifier.size());
  if (!q) return "";
  std::string out(q);
  PQfreemem(q);
  return out;
}

}  // namespace entry
