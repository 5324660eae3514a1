// One connection to a PostgreSQL server through libpq, and the results of
// its queries: owned and freed here, their failures told in words. No
// statement waits for its answer without limit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace records {

// A query parameter; nullopt is SQL NULL.
using PgParam = std::optional<std::string>;

// How the wait for a statement's answer ended.
enum class PgAnswer {
  kAnswered,  // or the connection was lost: the result says
  kNone,      // the answer wait passed
  kGivenUp,   // the clerk gave the wait up
};

// What a query gave back, in text form. A failed query keeps the server's
// words, its SQLSTATE and, for a constraint's refusal, the constraint.
class PgResult {
 public:
  PgResult() = default;
  // Takes ownership of r; when it did not succeed, `words` say why.
  PgResult(pg_result* r, std::string words);
  static PgResult failure(std::string words);
  // kNone or kGivenUp: nothing is known of what the statement did.
  static PgResult unanswered(PgAnswer how);

  bool ok() const { return error_.empty(); }
  PgAnswer answer() const { return answer_; }
  const std::string& error() const { return error_; }
  std::string sqlstate() const;
  std::string constraint() const;
  int rows() const;
  bool null(int row, int col) const;
  std::string text(int row, int col) const;
  // The cell, nullopt when NULL.
  std::optional<std::string> value(int row, int col) const;

 private:
  struct Clear {
    void operator()(pg_result* r) const;
  };
  std::unique_ptr<pg_result, Clear> res_;
  std::string error_;
  PgAnswer answer_ = PgAnswer::kAnswered;
};

// Asked over and over while an answer is awaited, from a moment after the
// statement was sent: true gives the wait up.
using PgGiveUp = std::function<bool()>;

class PgConnection {
 public:
  PgConnection() = default;
  PgConnection(PgConnection&&) noexcept = default;
  PgConnection& operator=(PgConnection&&) noexcept = default;

  // "" when conninfo may be used; otherwise why not: a password in it
  // (the URI's password part or a password key), or a string libpq cannot
  // read. The words never repeat the string, which may hold a secret.
  static std::string refused(const std::string& conninfo);

  // Connects by conninfo, libpq's PG* variables and password file filling
  // in what it leaves out, with TCP keepalives and a limit on unacknowledged
  // data unless conninfo sets them; the session then speaks UTF-8 and ISO
  // dates. The sessions of connections lost or given up on are ended at
  // the server first. "" or why not, in words.
  std::string connect(const std::string& conninfo);
  // Drops the old connection and makes a new one from the same string.
  std::string reconnect();
  // Never connected, or the server went away.
  bool gone() const;

  // The longest wait for a statement's answer.
  void set_answer_wait(std::chrono::milliseconds limit) { answer_wait_ = limit; }

  // Runs one statement with its values as parameters, never spliced in,
  // waiting for its answer at most the answer wait. A wait that ends
  // without one drops the connection; the next connect ends its session
  // at the server, so a statement still under way there never runs late.
  PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {},
                const PgGiveUp& give_up = {});
  // The value of a libpq connection keyword in use; "" when none is.
  std::string setting(const std::string& keyword) const;
  // identifier quoted for this server, as SQL text; "" when it cannot be.
  std::string quote(const std::string& identifier) const;

 private:
  struct Finish {
    void operator()(pg_conn* c) const;
  };
  // A server process of this program's, as the server knows it.
  struct Backend {
    std::string pid, started;
  };
  struct Wait;

  std::string set_up();
  std::string end_abandoned();
  PgAnswer await(const Wait& w);
  void abandon();

  std::unique_ptr<pg_conn, Finish> conn_;
  std::string conninfo_;
  std::chrono::milliseconds answer_wait_{15000};
  std::optional<Backend> own_;      // the connection's, once known
  std::vector<Backend> abandoned_;  // not yet ended at the server
};

}  // namespace records
