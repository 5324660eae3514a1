// Clerks storing into one PostgreSQL table at once: ten processes of 1,000
// records each by default, on a private cluster reached through its local
// socket (fsync on, as a server is run), or on the server a connection
// string names. Each store is what F10 does through the sheet's interface:
// the refresh, the unique column asked, the record stored. Prints each
// store's latency (median, p95), the statement's alone beside it, and
// checks the table: every record once, none lost, every unique value once.
//
//   pg_bench [--clerks N] [--records N] [--conninfo STRING] [--quick]
//
// Exit status 0, 1 when the table is not what the clerks stored, 77 when
// no server can be had.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "records/pg_connection.h"
#include "records/pg_sheet.h"
#include "records/tests/pg_cluster.h"

namespace {

using records::Column;
using records::PgSheet;
using records::StoreResult;
using records::ValueKind;

// The order matters twice: record() gives its values in this order, and clerk() asks held(0, ...),
// index 0 being CODE, the one column marked unique.
const std::vector<Column> kColumns = {
    {"CODE", 1, ValueKind::kText, true},      {"CLERK", 2, ValueKind::kInteger, false},
    {"QTY", 3, ValueKind::kNumber, false},    {"DUE", 4, ValueKind::kDate, false},
    {"NOTE", 5, ValueKind::kText, false},     {"ADDED", 6, ValueKind::kDate, false},
    {"EDITTIME", 7, ValueKind::kTime, false},
};
constexpr char kTable[] = "bench_clerks";

// An empty conninfo makes main start a private cluster and put that cluster's string here before a
// clerk is forked.
struct Options {
  int clerks = 10;
  int records = 1000;
  std::string conninfo;
};

// Clerk 3's record 17 is "K3-17". The dash keeps the pairs apart: without it clerk 1's record 11
// and clerk 11's record 1 would both be "K111" and break the unique column.
std::string code(int who, int i) {
  return "K" + std::to_string(who) + "-" + std::to_string(i);
}

records::Record record(int who, int i) {
  return {{code(who, i), std::to_string(who), std::to_string(i) + ".25", "2024-02-29",
           "a note of some length, as clerks type them", "2024-03-01", "12:34:56"}};
}

using Clock = std::chrono::steady_clock;
int64_t ns_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
}

// A pipe may take only part of a write, so the loop goes on from what was taken. The numbers go as
// raw int64_t, which read_all can take back because both ends are the same program.
bool send_all(int fd, const std::vector<int64_t>& v) {
  const size_t bytes = v.size() * sizeof(int64_t);
  const char* p = reinterpret_cast<const char*>(v.data());
  for (size_t done = 0; done < bytes;) {
    const ssize_t n = write(fd, p + done, bytes - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One clerk: stores its records once the start comes, and writes each
// store's latency in nanoseconds to out_fd, then the statement's alone.
// Exit status 0 when all were stored.
int clerk(const Options& o, int who, int start_fd, int out_fd) {
  // The sheet is made after the fork, so each process has its own; a libpq connection cannot be
  // shared between processes. It is opened before the wait for the start, which keeps connecting
  // out of the latencies.
  PgSheet s(o.conninfo, kTable);
  if (std::string why = s.open(kColumns, {}, 0); !why.empty()) {
    std::fprintf(stderr, "clerk %d: %s\n", who, why.c_str());
    return 1;
  }
  char go = 0;
  // The clerks share one pipe and each takes a single byte of it. An end of file instead of a byte
  // means no start will come, and the clerk gives up.
  if (read(start_fd, &go, 1) != 1) return 1;
  std::vector<int64_t> whole, statement;
  whole.reserve(static_cast<size_t>(o.records));
  statement.reserve(static_cast<size_t>(o.records));
  for (int i = 0; i < o.records; ++i) {
    const auto t0 = Clock::now();
    const std::string why = s.refresh();
    // Only this clerk makes codes with its number, and each i comes once, so a code already held
    // is an error, not a case to store around.
    const bool held = s.held(0, code(who, i), 0);
    const auto t1 = Clock::now();
    const StoreResult r = s.store(record(who, i), 0, {});
    const auto t2 = Clock::now();
    // Checked after t2, so it costs the figures nothing. One bad store ends the clerk before it
    // sends anything: its earlier times are lost too.
    if (!why.empty() || held || r.outcome != StoreResult::Outcome::kStored) {
      std::fprintf(stderr, "clerk %d, record %d: %s %s\n", who, i, why.c_str(), r.words.c_str());
      return 1;
    }
    whole.push_back(ns_between(t0, t2));
    statement.push_back(ns_between(t1, t2));
  }
  // The order is a contract with run_clerks, which cuts what it reads in the middle: first half
  // whole stores, second half statements.
  return send_all(out_fd, whole) && send_all(out_fd, statement) ? 0 : 1;
}

// Reads until the last writing end of the pipe is closed, that is, until the clerk exits. The
// bytes are copied into a vector of int64_t instead of being read in place, as a char buffer
// promises no alignment for them.
std::vector<int64_t> read_all(int fd) {
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  std::vector<int64_t> out(bytes.size() / sizeof(int64_t));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(int64_t));
  return out;
}

// Times are in nanoseconds until percentile() turns them into milliseconds. The same index in
// latencies and statements is the same store, and each clerk's stores lie together in the order
// made.
struct Run {
  std::vector<int64_t> latencies, statements;
  int failed_clerks = 0;
  double seconds = 0;
};

Run run_clerks(const Options& o) {
  Run run;
  int start[2];
  if (pipe(start) != 0) return run;
  std::vector<std::pair<pid_t, int>> clerks;
  for (int who = 1; who <= o.clerks; ++who) {
    int out[2];
    if (pipe(out) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      // A clerk that kept its copy of the start pipe's writing end would hold that pipe open
      // itself and could not see its end of file.
      close(start[1]);
      close(out[0]);
      // _exit, not exit or a return: the child must not run the parent's cleanup, such as the
      // destructor of main's cluster, nor print again the text still buffered in its copy of
      // stdout.
      _exit(clerk(o, who, start[0], out[1]));
    }
    // Closed before the next fork, so that no later clerk inherits this writing end. Otherwise
    // read_all would wait for that clerk as well.
    close(out[1]);
    clerks.emplace_back(pid, out[0]);
  }
  close(start[0]);
  usleep(200000);  // every clerk connected before the start
  const auto t0 = std::chrono::steady_clock::now();
  // One byte for each clerk: 10 clerks, "gggggggggg".
  const std::string go(static_cast<size_t>(o.clerks), 'g');
  if (write(start[1], go.data(), go.size()) != static_cast<ssize_t>(go.size())) return run;
  close(start[1]);
  for (const auto& [pid, fd] : clerks) {
    // Read first, wait after. A clerk with more figures than the pipe holds blocks in its write,
    // and would not exit while the parent sat in waitpid.
    const std::vector<int64_t> l = read_all(fd);
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++run.failed_clerks;
    // 1,000 records come as 2,000 numbers: 0 to 999 are whole stores, 1000 to 1999 the statements.
    // From a clerk that sent nothing both halves are empty.
    const auto half = l.begin() + static_cast<std::ptrdiff_t>(l.size() / 2);
    run.latencies.insert(run.latencies.end(), l.begin(), half);
    run.statements.insert(run.statements.end(), half, l.end());
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return run;
}

// "" when the table holds every record once; otherwise what is wrong.
std::string check_table(const Options& o) {
  records::PgConnection c;
  if (std::string why = c.connect(o.conninfo); !why.empty()) return why;
  records::PgResult r =
      c.exec("SELECT code, clerk::text, xelo_record_id::text FROM " + std::string(kTable));
  if (!r.ok()) return r.error();
  std::set<std::string> codes, ids;
  for (int i = 0; i < r.rows(); ++i) {
    codes.insert(r.text(i, 0));
    ids.insert(r.text(i, 2));
  }
  // The counts catch different faults. With 10,000 wanted, one record lost and another stored
  // twice still gives 10,000 rows, but 9,999 codes; a strange code in place of a right one leaves
  // both counts whole and shows as missing 1.
  const size_t want = static_cast<size_t>(o.clerks) * static_cast<size_t>(o.records);
  size_t missing = 0;
  for (int who = 1; who <= o.clerks; ++who)
    for (int i = 0; i < o.records; ++i) missing += codes.count(code(who, i)) == 0;
  std::printf("rows %d (want %zu), distinct codes %zu, distinct record ids %zu, missing %zu\n",
              r.rows(), want, codes.size(), ids.size(), missing);
  if (static_cast<size_t>(r.rows()) != want || codes.size() != want || ids.size() != want ||
      missing != 0)
    return "the table is not what the clerks stored";
  return "";
}

// The vector is taken by value because sorting the caller's would destroy the order by clerk that
// main still needs for the first stores. Of 10,000 values p = 0.5 takes index 5000; p = 1.0 would
// give 10000, past the end, and is held to 9999. The result is in milliseconds.
double percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return static_cast<double>(v[at]) / 1e6;
}

// Options apply from left to right: "--quick --records 200" is 2 clerks with 200 records, the
// other way round 50. A count that is no number or below 1 becomes 1; an option without its value
// gets the usage line and exit status 2.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--quick") {
      o.clerks = 2;
      o.records = 50;
    } else if (a == "--clerks" && more) {
      o.clerks = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--records" && more) {
      o.records = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--conninfo" && more) {
      o.conninfo = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: pg_bench [--clerks N] [--records N] [--conninfo STRING] [--quick]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  std::unique_ptr<records_test::PgCluster> cluster;
  if (o.conninfo.empty()) {
    // The second number grows with the clerks, as each opens a sheet of its own: 10 clerks give
    // 40, 50 give 60.
    cluster = std::make_unique<records_test::PgCluster>(
        records_test::ClusterOptions{true, std::max(40, o.clerks + 10)});
    if (!cluster->why().empty()) {
      std::printf("no server: %s\n", cluster->why().c_str());
      return 77;
    }
    o.conninfo = cluster->conninfo();
    std::printf("private cluster, %s, fsync on, local socket\n",
                cluster->query("SELECT version()").c_str());
  }
  {
    // The block ends this connection before run_clerks forks, so no child inherits it.
    records::PgConnection c;
    if (std::string why = c.connect(o.conninfo); !why.empty()) {
      std::printf("%s\n", why.c_str());
      return 77;
    }
    // On a lasting server an earlier run's rows would have the same codes, K1-0 and on, and the
    // first held() would stop the clerks.
    c.exec("DROP TABLE IF EXISTS " + std::string(kTable));
  }
  std::printf("%d clerks, %d records each, one table, nproc %ld\n", o.clerks, o.records,
              sysconf(_SC_NPROCESSORS_ONLN));
  const Run run = run_clerks(o);
  // A clerk that failed in a store sent no times, so its stores are not in this count though their
  // rows may be in the table.
  std::printf("stores %zu in %.2f s (%.0f a second), clerks failed %d\n", run.latencies.size(),
              run.seconds, static_cast<double>(run.latencies.size()) / run.seconds,
              run.failed_clerks);
  std::printf(
      "store latency ms (refresh, unique asked, stored): median %.3f, p95 %.3f, "
      "p99 %.3f, max %.3f\n",
      percentile(run.latencies, 0.5), percentile(run.latencies, 0.95),
      percentile(run.latencies, 0.99), percentile(run.latencies, 1.0));
  std::printf("the store statement alone ms: median %.3f, p95 %.3f\n",
              percentile(run.statements, 0.5), percentile(run.statements, 0.95));
  // Each clerk's first store meets the table being made.
  std::vector<int64_t> firsts, others;
  // With 1,000 records the first stores are at 0, 1000, 2000 and so on.
  for (size_t i = 0; i < run.latencies.size(); ++i)
    (i % static_cast<size_t>(o.records) == 0 ? firsts : others).push_back(run.latencies[i]);
  std::printf("max ms: of the clerks' first stores %.3f, of the others %.3f\n",
              percentile(firsts, 1.0), percentile(others, 1.0));
  const std::string wrong = check_table(o);
  if (!wrong.empty()) std::printf("%s\n", wrong.c_str());
  // A failed clerk gives 1 even when the table checks out.
  return wrong.empty() && run.failed_clerks == 0 ? 0 : 1;
}
