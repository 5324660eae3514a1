// One connection to a PostgreSQL server through libpq, and the results of
// its queries: owned and freed here, their failures told in words.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace entry {

// A query parameter; nullopt is SQL NULL.
using PgParam = std::optional<std::string>;

// What a query gave back, in text form. A failed query keeps the server's
// words, its SQLSTATE and, for a constraint's refusal, the constraint.
class PgResult {
 public:
  PgResult() = default;
  // Takes ownership of r; when it did not succeed, `words` say why.
  PgResult(pg_result* r, std::string words);
  static PgResult failure(std::string words);

  bool ok() const { return error_.empty(); }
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
};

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
  // in what it leaves out; the session then speaks UTF-8 and ISO dates.
  // "" or why not, in words.
  std::string connect(const std::string& conninfo);
  // Drops the old connection and makes a new one from the same string.
  std::string reconnect();
  // Never connected, or the server went away.
  bool gone() const;

  // Runs one statement with its values as parameters, never spliced in.
  PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {});
  // identifier quoted for this server, as SQL text; "" when it cannot be.
  std::string quote(const std::string& identifier) const;

 private:
  struct Finish {
    void operator()(pg_conn* c) const;
  };
  std::unique_ptr<pg_conn, Finish> conn_;
  std::string conninfo_;
};

}  // namespace entry
