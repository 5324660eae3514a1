#include "records/pg_connection.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace records {

namespace {

// libpq's words on one line, without its trailing line end.
std::string one_line(const char* words) {
  std::string s = words ? words : "";
  std::string out;
  bool blank = false;
  for (const char ch : s) {
    const bool space = ch == '\n' || ch == '\t' || ch == ' ';
    if (space) {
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

bool holds_password(const PQconninfoOption* o) {
  for (; o && o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val) return true;
  return false;
}

// A word that might hide a secret in a string libpq could not read.
bool mentions_password(const std::string& s) {
  return core::lower(s).find("password") != std::string::npos;
}

using Clock = std::chrono::steady_clock;

constexpr char kUndefinedFunction[] = "42883";

// How long an answer may take before the clerk is asked whether to wait on,
// and how often then.
constexpr std::chrono::milliseconds kQuiet{300}, kAsking{50};

// What a TCP connection to a server that stopped answering is given before
// the kernel gives it up; each yields to the connection string's own.
const char* const kKeepalive[][2] = {
    {"keepalives", "1"},       {"keepalives_idle", "10"},     {"keepalives_interval", "5"},
    {"keepalives_count", "3"}, {"tcp_user_timeout", "15000"},
};

int poll_ms(Clock::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 60000));
}

// The result kept of a statement's results: the first failure, else the last.
void keep(PGresult*& kept, PGresult* r) {
  const auto failed = [](PGresult* x) {
    const ExecStatusType s = PQresultStatus(x);
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK;
  };
  if (kept && failed(kept)) return PQclear(r);
  PQclear(kept);
  kept = r;
}

}  // namespace

void PgResult::Clear::operator()(pg_result* r) const {
  PQclear(r);
}

PgResult::PgResult(pg_result* r, std::string words) : res_(r), error_(std::move(words)) {}

PgResult PgResult::failure(std::string words) {
  return PgResult(nullptr, std::move(words));
}

PgResult PgResult::unanswered(PgAnswer how) {
  PgResult r = failure(how == PgAnswer::kGivenUp ? "the wait for the server's answer was given up"
                                                 : "the server does not answer");
  r.answer_ = how;
  return r;
}

std::string PgResult::sqlstate() const {
  const char* s = res_ ? PQresultErrorField(res_.get(), PG_DIAG_SQLSTATE) : nullptr;
  return s ? s : "";
}

std::string PgResult::constraint() const {
  const char* s = res_ ? PQresultErrorField(res_.get(), PG_DIAG_CONSTRAINT_NAME) : nullptr;
  return s ? s : "";
}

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
  if (!opts) {
    std::string words = err ? one_line(err) : "out of memory";
    PQfreemem(err);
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

struct PgConnection::Wait {
  Clock::time_point start, end;
  const PgGiveUp& give_up;
};

std::string PgConnection::connect(const std::string& conninfo) {
  conninfo_ = conninfo;
  if (std::string why = refused(conninfo); !why.empty()) return why;
  // Array entries before the expanded string give way to it; those after
  // it win: the text sent is always UTF-8.
  std::vector<const char*> keys{"fallback_application_name"}, values{"xelo-entry"};
  if (!std::getenv("PGCONNECT_TIMEOUT")) {
    keys.push_back("connect_timeout");
    values.push_back("10");
  }
  for (const auto& [key, value] : kKeepalive) {
    keys.push_back(key);
    values.push_back(value);
  }
  keys.insert(keys.end(), {"dbname", "client_encoding", nullptr});
  values.insert(values.end(), {conninfo.c_str(), "UTF8", nullptr});
  // The session replaced may have lost its connection mid-statement.
  if (own_) abandoned_.push_back(*std::exchange(own_, std::nullopt));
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
  if (PQsetnonblocking(conn_.get(), 1) != 0) {
    std::string words = one_line(PQerrorMessage(conn_.get()));
    conn_.reset();
    return "The database session cannot be set up: " + words;
  }
  if (std::string why = set_up(); !why.empty()) {
    conn_.reset();
    return "The database session cannot be set up: " + why;
  }
  if (std::string why = end_abandoned(); !why.empty())
    return "The database cannot be reached: " + why;
  return "";
}

std::string PgConnection::set_up() {
  PgResult r = exec("SET datestyle TO ISO, YMD");
  if (!r.ok()) return r.error();
  PgResult me =
      exec("SELECT backend_start::text FROM pg_stat_activity WHERE pid = pg_backend_pid()");
  if (!me.ok()) return me.error();
  if (me.rows() == 1 && !me.null(0, 0))
    own_ = Backend{std::to_string(PQbackendPID(conn_.get())), me.text(0, 0)};
  return "";
}

// A session whose statement was given up on may still run it, or get it
// late from the network: ended, it can do neither. Its start tells it from
// a later session that took its process number. The server waits for its
// end where it can (from version 14).
std::string PgConnection::end_abandoned() {
  const char* const kEnd[] = {"pg_terminate_backend(pid, 5000)", "pg_terminate_backend(pid)"};
  while (!abandoned_.empty()) {
    const Backend b = abandoned_.back();
    for (const char* end : kEnd) {
      PgResult r = exec(std::string("SELECT ") + end +
                            " FROM pg_stat_activity WHERE pid = $1::integer AND "
                            "backend_start::text = $2",
                        {b.pid, b.started});
      if (r.answer() != PgAnswer::kAnswered || gone()) return r.error();
      if (r.sqlstate() != kUndefinedFunction) break;
    }
    // One the server refuses to end (another role's) is left to it.
    abandoned_.pop_back();
  }
  return "";
}

std::string PgConnection::reconnect() {
  conn_.reset();
  return connect(conninfo_);
}

bool PgConnection::gone() const {
  return !conn_ || PQstatus(conn_.get()) != CONNECTION_OK;
}

void PgConnection::abandon() {
  if (own_) abandoned_.push_back(*own_);
  own_.reset();
  // Bytes of the statement not yet sent are thrown away, never delivered
  // after the wait was given up.
  const linger now{1, 0};
  if (const int fd = PQsocket(conn_.get()); fd >= 0)
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  conn_.reset();
}

PgAnswer PgConnection::await(const Wait& w) {
  PGconn* c = conn_.get();
  for (;;) {
    const int unsent = PQflush(c);
    // A connection lost shows in the result.
    if (unsent < 0 || !PQconsumeInput(c) || (unsent == 0 && !PQisBusy(c)))
      return PgAnswer::kAnswered;
    const Clock::time_point now = Clock::now();
    if (now >= w.end) return PgAnswer::kNone;
    Clock::duration left = w.end - now;
    if (w.give_up && now - w.start >= kQuiet) {
      if (w.give_up()) return PgAnswer::kGivenUp;
      left = std::min<Clock::duration>(left, kAsking);
    } else if (w.give_up) {
      left = std::min<Clock::duration>(left, w.start + kQuiet - now);
    }
    pollfd p{PQsocket(c), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
    poll(&p, 1, poll_ms(left));
  }
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params,
                            const PgGiveUp& give_up) {
  if (!conn_) return PgResult::failure("not connected to the database");
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const PgParam& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGconn* c = conn_.get();
  if (!PQsendQueryParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                         nullptr, nullptr, 0)) {
    std::string words = one_line(PQerrorMessage(c));
    return PgResult::failure(words.empty() ? "the statement cannot be sent" : words);
  }
  const Clock::time_point start = Clock::now();
  const Wait w{start, start + answer_wait_, give_up};
  PGresult* r = nullptr;
  for (;;) {
    PgAnswer a = PgAnswer::kAnswered;
    try {
      a = await(w);
    } catch (...) {
      PQclear(r);
      abandon();
      throw;
    }
    if (a != PgAnswer::kAnswered) {
      PQclear(r);
      abandon();
      return PgResult::unanswered(a);
    }
    PGresult* next = PQgetResult(c);
    if (!next) break;
    keep(r, next);
  }
  const ExecStatusType s = PQresultStatus(r);
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return PgResult(r, "");
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string words = primary ? one_line(primary) : one_line(PQerrorMessage(c));
  if (words.empty()) words = "the server gave no answer";
  return PgResult(r, std::move(words));
}

std::string PgConnection::setting(const std::string& keyword) const {
  if (!conn_) return "";
  std::unique_ptr<PQconninfoOption, OptionsFree> opts(PQconninfo(conn_.get()));
  for (const PQconninfoOption* o = opts.get(); o && o->keyword; ++o)
    if (o->keyword == keyword) return o->val ? o->val : "";
  return "";
}

std::string PgConnection::quote(const std::string& identifier) const {
  if (!conn_) return "";
  char* q = PQescapeIdentifier(conn_.get(), identifier.data(), identifier.size());
  if (!q) return "";
  std::string out(q);
  PQfreemem(q);
  return out;
}

}  // namespace records
