// A run killed at any write, flush or rename of an edit, a delete or an
// add of a CSV sheet leaves the sheet's old or new bytes, never a mix; the
// change log holds the old values of every change the sheet shows; and the
// next run opens the sheet and stores as if nothing had happened. The
// moments are the calls one traced run makes, each killed in its own run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace records {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Every call that puts bytes or names on the disk, or would cut them back.
constexpr char kCalls[] =
    "write,pwrite64,copy_file_range,fsync,fdatasync,ftruncate,rename,renameat,renameat2";

struct Ran {
  bool killed = false;
  int exit = -1;
  std::string out;
};

Ran run(const std::vector<std::string>& args) {
  int p[2];
  if (pipe(p) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(p[0]);
    close(p[1]);
    // A sanitized build's leak check cannot run under a tracer.
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string opts = std::string(asan && *asan ? asan : "") + (asan && *asan ? ":" : "");
    setenv("ASAN_OPTIONS", (opts + "detect_leaks=0").c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(p[1]);
  Ran r;
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // strace ends as its tracee did: by the same signal.
  r.killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
             (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<std::string> driver(const fs::path& dir, const std::vector<std::string>& op) {
  std::vector<std::string> a{STORE_KILL_DRIVER, dir.string()};
  a.insert(a.end(), op.begin(), op.end());
  return a;
}

bool tracing_allowed() {
  return run({"strace", "-qq", "-o", "/dev/null", "true"}).exit == 0;
}

// One moment to kill at: the occurrence-th call of syscall.
struct Moment {
  std::string syscall;
  int occurrence = 0;
};

// The calls of a trace (strace -y: each file named) on files in dir; the
// others (a sanitizer's own writes to a pipe) count, but are no moment.
std::vector<Moment> moments(const fs::path& trace, const fs::path& dir) {
  std::vector<Moment> out;
  std::map<std::string, int> seen;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---")) continue;
    const std::string name = line.substr(0, paren);
    const int occurrence = ++seen[name];
    if (line.find(dir.string()) != std::string::npos) out.push_back({name, occurrence});
  }
  return out;
}

// The sheet and its log as files; a log never made reads as empty.
struct State {
  std::string sheet, log;
  bool operator==(const State&) const = default;
};

State state_of(const fs::path& dir) {
  return {read_file(dir / "S.CSV"), read_file(dir / "S.LOG.CSV")};
}

const std::set<std::string> kOwnFiles = {"S.CSV", "S.CSV.lock", "S.LOG.CSV"};

// What else stands in dir: a killed replace's new file beside the sheet.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (!kOwnFiles.contains(e.path().filename().string()))
      out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void reset(const fs::path& dir, const fs::path& from) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& e : fs::directory_iterator(from))
    fs::copy_file(e.path(), dir / e.path().filename());
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Kills tell the order of the steps, not the disk: on files in memory the
// flushes cost nothing, so the many runs stay quick.
fs::path kill_base() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
             ? fs::path("/dev/shm")
             : fs::temp_directory_path();
}

struct Op {
  const char* name;
  std::vector<std::string> args;
  bool log_before;  // a change was logged earlier: the log is appended to, not made
  int rows;         // the rows a reader finds after it, names included
  bool add() const { return args[0] == "add"; }
  std::string shown() const {
    return std::string(name) + (log_before ? " (log there)" : " (no log)");
  }
};

const Op kOps[] = {
    {"edit", {"edit", "5"}, false, 61},
    {"edit", {"edit", "5"}, true, 61},
    {"delete", {"delete", "5"}, false, 61},
    {"delete", {"delete", "5"}, true, 61},
    {"add", {"add"}, false, 62},
    {"add", {"add"}, true, 62},
};

// The step changes its row only: the other rows' bytes stay as they were.
void expect_only_the_row_changes(const Op& op, const State& before, const State& after) {
  const auto a = lines(before.sheet), b = lines(after.sheet);
  if (op.add()) {
    ASSERT_EQ(b.size(), a.size() + 1);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    return;
  }
  ASSERT_EQ(a.size(), b.size());
  const size_t row = static_cast<size_t>(std::stoi(op.args[1]));
  for (size_t i = 0; i < a.size(); ++i)
    if (i + 1 != row) {
      EXPECT_EQ(a[i], b[i]) << "row " << i + 1;
    }
  EXPECT_NE(a[row - 1], b[row - 1]);
  // The log's new lines hold the row's old cells.
  const std::string old_name = a[row - 1].substr(0, a[row - 1].find(','));
  EXPECT_NE(after.log.find(",NAME," + old_name + ","), std::string::npos) << after.log;
}

void expect_only_new_files_beside(const std::vector<std::string>& left) {
  for (const std::string& n : left) EXPECT_TRUE(n.starts_with(".S.CSV.") && n.size() == 13) << n;
}

class StoreKill : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tracing_allowed()) GTEST_SKIP() << "no strace, or no tracing allowed here";
  }
  // The sheet before the step (base_, before_), after it (after_), and the
  // calls it makes (moments_).
  void prepare(const Op& op) {
    for (const auto& e : fs::directory_iterator(base_.path())) fs::remove_all(e.path());
    ASSERT_EQ(run(driver(base_.path(), {"make"})).exit, 0);
    if (op.log_before) {
      ASSERT_EQ(run(driver(base_.path(), {"edit", "9"})).exit, 0);
    }
    before_ = state_of(base_.path());
    reset(work_.path(), base_.path());
    ASSERT_EQ(run(driver(work_.path(), op.args)).exit, 0);
    after_ = state_of(work_.path());
    ASSERT_NO_FATAL_FAILURE(expect_only_the_row_changes(op, before_, after_));

    reset(work_.path(), base_.path());
    const fs::path trace = trace_ / "calls";
    std::vector<std::string> traced{
        "strace", "-qq", "-y", "-o", trace.string(), "-e", std::string("trace=") + kCalls};
    for (const std::string& a : driver(work_.path(), op.args)) traced.push_back(a);
    ASSERT_EQ(run(traced).exit, 0);
    moments_ = moments(trace, fs::canonical(work_.path()));
    fs::remove(trace);
    ASSERT_FALSE(moments_.empty());
  }
  // The step run afresh from the state before it, under strace doing `what`
  // (a signal, an error) at moment m.
  Ran run_at(const Op& op, const Moment& m, const std::string& what) {
    reset(work_.path(), base_.path());
    std::vector<std::string> a{
        "strace", "-qq",
        "-o",     "/dev/null",
        "-e",     "trace=" + m.syscall,
        "-e",     "inject=" + m.syscall + ":" + what + ":when=" + std::to_string(m.occurrence)};
    for (const std::string& d : driver(work_.path(), op.args)) a.push_back(d);
    return run(a);
  }
  // The next reader takes the rows the sheet holds now, its own or not.
  void expect_next_reader_finds_the_rows(const Op& op) {
    const Ran next = run(driver(work_.path(), {"open"}));
    EXPECT_EQ(next.exit, 0);
    const bool added = op.add() && state_of(work_.path()).sheet == after_.sheet;
    EXPECT_EQ(next.out, std::to_string(op.rows - (op.add() && !added)) + "\n");
  }
  test_support::TempDir base_{"xelo_store_kill", kill_base()};
  test_support::TempDir work_{"xelo_store_kill", kill_base()};
  test_support::TempDir trace_{"xelo_store_kill", kill_base()};
  State before_, after_;
  std::vector<Moment> moments_;
};

TEST_F(StoreKill, EveryKillLeavesTheOldOrTheNewRowAndTheLogBeforeTheSheet) {
  for (const Op& op : kOps) {
    SCOPED_TRACE(op.shown());
    ASSERT_NO_FATAL_FAILURE(prepare(op));
    for (const Moment& m : moments_) {
      const std::string at = m.syscall + " #" + std::to_string(m.occurrence);
      SCOPED_TRACE(at);
      ASSERT_TRUE(run_at(op, m, "signal=KILL").killed);

      const State now = state_of(work_.path());
      const bool changed = now.sheet == after_.sheet;
      ASSERT_TRUE(changed || now.sheet == before_.sheet) << now.sheet.size() << " bytes";
      ASSERT_TRUE(now.log == before_.log || now.log == after_.log) << now.log;
      if (op.add()) {
        // An add's lines come after its row.
        if (now.log == after_.log) {
          EXPECT_TRUE(changed);
        }
      } else if (changed) {
        // The sheet shows no change the log does not hold.
        EXPECT_EQ(now.log, after_.log);
      }
      const std::vector<std::string> left = leftovers(work_.path());
      expect_only_new_files_beside(left);
      std::printf("kill %-20s %-20s sheet %s, log %s%s%s\n", op.shown().c_str(), at.c_str(),
                  changed ? "new" : "old", now.log == after_.log ? "new" : "old",
                  left.empty() ? "" : ", left: ", left.empty() ? "" : left.front().c_str());

      // The next run stores as if the killed one had never begun, and no
      // new file of the killed one stays in its way.
      if (!changed) {
        ASSERT_EQ(run(driver(work_.path(), op.args)).exit, 0);
        const State fresh = state_of(work_.path());
        EXPECT_EQ(fresh.sheet, after_.sheet);
        if (now.log == before_.log) {
          EXPECT_EQ(fresh.log, after_.log);
        } else {  // logged by the killed run too: a change the sheet never received
          EXPECT_TRUE(fresh.log.starts_with(now.log) && fresh.log.size() > now.log.size());
        }
        EXPECT_EQ(leftovers(work_.path()), std::vector<std::string>());
      }
      expect_next_reader_finds_the_rows(op);
    }
  }
}

// The log's "not stored" line of the log's last change: its number, and
// no field.
std::string not_stored_line(const std::string& log) {
  const std::string last = lines(log).back();
  const std::string number = last.substr(0, last.find(','));
  return number + ",2026-03-04 05:06:07,kill,not stored,5,,,,\r\n";
}

// A call that fails leaves the sheet as the run says: stored (exit 0), the
// row stored and its log lines not written (an add's exit 3), or nothing of
// the change (exit 1); an edit or delete logged and then not stored says
// so in the log under the change's number; no new file stays beside.
TEST_F(StoreKill, EveryFailedCallLeavesTheSheetAsTheRunSays) {
  for (const Op& op : kOps) {
    SCOPED_TRACE(op.shown());
    ASSERT_NO_FATAL_FAILURE(prepare(op));
    for (const Moment& m : moments_) {
      const std::string at = m.syscall + " #" + std::to_string(m.occurrence);
      SCOPED_TRACE(at);
      const Ran r = run_at(op, m, "error=EIO");
      const State now = state_of(work_.path());
      std::printf("fail %-20s %-20s exit %d, sheet %s, log %s\n", op.shown().c_str(), at.c_str(),
                  r.exit, now.sheet == after_.sheet ? "new" : "old",
                  now.log == after_.log    ? "new"
                  : now.log == before_.log ? "old"
                                           : "other");
      EXPECT_EQ(leftovers(work_.path()), std::vector<std::string>());
      if (r.exit == 0) {
        EXPECT_EQ(now, after_);
      } else if (r.exit == 3 && op.add()) {
        EXPECT_EQ(now.sheet, after_.sheet);
        EXPECT_EQ(now.log, before_.log);
      } else {
        ASSERT_EQ(r.exit, 1);
        EXPECT_EQ(now.sheet, before_.sheet);
        if (now.log != before_.log) {
          ASSERT_FALSE(op.add());
          EXPECT_EQ(now.log, after_.log + not_stored_line(after_.log));
        }
      }
      expect_next_reader_finds_the_rows(op);
    }
  }
}

}  // namespace
}  // namespace records
