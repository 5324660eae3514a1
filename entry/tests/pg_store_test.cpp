// Stores against a live server: clerks racing for one unique value, and a
// server that stops, restarts or loses a commit's answer in the middle of a
// store. A record is stored once, or not at all and said so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "entry/pg_sheet.h"
#include "entry/tests/pg_env.h"
#include "entry/tests/pg_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

using entry::PgField;
using entry::PgSheet;
using entry::PgStoreResult;
using entry::PgValues;
using entry_test::PgProxy;
using Kind = PgStoreResult::Kind;

const std::vector<PgField> kFields = {
    {"CODE", 'A', 1, 'M', 0, true},
    {"CLERK", 'I', 2, 'O', 0, false},
    {"QTY", 'N', 3, 'O', 0, false},
};

class PgStoreTest : public entry_test::PgTest {
 protected:
  std::string fresh_table() {
    const std::string t = own_table();
    EXPECT_EQ(db().sql("DROP TABLE IF EXISTS " + t), "");
    return t;
  }
  long long rows_where(const std::string& table, const std::string& condition) {
    return std::stoll(db().query("SELECT count(*) FROM " + table + " WHERE " + condition));
  }
};

// A clerk's process: waits for the start, then stores its records, the
// first one holding the value every clerk tries. Exit status: 0 all stored,
// 1 all but the first, which was refused as taken by CODE; 2 otherwise.
int clerk(const std::string& conninfo, const std::string& table, int who, int start_fd) {
  PgSheet s;
  if (std::string why = s.open(conninfo, table, kFields); !why.empty()) {
    std::fprintf(stderr, "clerk %d: %s\n", who, why.c_str());
    return 2;
  }
  char go = 0;
  if (read(start_fd, &go, 1) != 1) return 2;
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string code =
        i == 0 ? "SHARED" : "C" + std::to_string(who) + "-" + std::to_string(i);
    const PgStoreResult r = s.store({{1, code}, {2, std::to_string(who)}, {3, "1.5"}}, 0);
    if (r.kind == Kind::kStored) continue;
    if (i == 0 && r.kind == Kind::kTaken && r.field == "CODE") {
      status = 1;
      continue;
    }
    std::fprintf(stderr, "clerk %d, record %d: %s\n", who, i, r.words.c_str());
    return 2;
  }
  return status;
}

TEST_F(PgStoreTest, FourClerksAtOnceWithOneUniqueValue) {
  const std::string table = fresh_table();
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> clerks;
  for (int who = 1; who <= 4; ++who) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      _exit(clerk(db().conninfo(), table, who, start[0]));
    }
    clerks.push_back(pid);
  }
  close(start[0]);
  ASSERT_EQ(write(start[1], "gggg", 4), 4) << "all four start together, the table still missing";
  close(start[1]);
  int stored_all = 0, refused_once = 0;
  for (const pid_t pid : clerks) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    stored_all += WEXITSTATUS(status) == 0;
    refused_once += WEXITSTATUS(status) == 1;
  }
  EXPECT_EQ(stored_all, 1);
  EXPECT_EQ(refused_once, 3) << "each refused clerk was told which field";
  EXPECT_EQ(rows_where(table, "true"), 397);
  EXPECT_EQ(rows_where(table, "code = 'SHARED'"), 1);
  EXPECT_EQ(db().query("SELECT count(DISTINCT code) FROM " + table), "397");
  EXPECT_EQ(db().query("SELECT count(DISTINCT xelo_record_id) FROM " + table), "397");
  for (int who = 1; who <= 4; ++who)
    EXPECT_GE(rows_where(table, "clerk = " + std::to_string(who)), 99) << who;
}

TEST_F(PgStoreTest, TheServerStoppedOrRestartedDuringAStore) {
  struct Case {
    const char* what;
    PgProxy::Cut when;
    bool restart;  // else stopped, and started again before the next store
  };
  const Case cases[] = {
      {"stopped before the statement reached it", PgProxy::Cut::kBefore, false},
      {"stopped after the commit, its answer lost", PgProxy::Cut::kAfterAnswer, false},
      {"restarted before the statement reached it", PgProxy::Cut::kBefore, true},
      {"restarted after the commit, its answer lost", PgProxy::Cut::kAfterAnswer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = fresh_table();
    test_support::TempDir dir("pgproxy");
    PgProxy proxy(dir.path(), db().dir());
    ASSERT_TRUE(proxy.listening());
    PgSheet s;
    ASSERT_EQ(s.open("host=" + dir.path().string() + " dbname=xelo user=xelo", table, kFields), "");
    ASSERT_EQ(s.store({{1, "FIRST"}}, 0).kind, Kind::kStored);
    proxy.cut_at("INSERT INTO", c.when, [&] {
      db().stop("immediate");
      if (c.restart) db().start();
    });
    const PgStoreResult first = s.store({{1, "X"}, {3, "7"}}, 0);
    EXPECT_EQ(proxy.cuts_done(), 1);
    PgStoreResult stored = first;
    if (c.restart) {
      EXPECT_EQ(first.kind, Kind::kStored) << "a new connection, at once: " << first.words;
    } else {
      EXPECT_EQ(first.kind, Kind::kFailed);
      EXPECT_NE(first.words.find("not confirmed"), std::string::npos) << first.words;
      ASSERT_TRUE(db().start());
      const entry::PgTaken own = s.taken(1, "X", 0);
      EXPECT_FALSE(own.taken) << "a row of the record being stored is its own: " << own.error;
      // The clerk corrected a value before storing again.
      stored = s.store({{1, "X"}, {3, "8"}}, 0);
      EXPECT_EQ(stored.kind, Kind::kStored) << stored.words;
    }
    EXPECT_EQ(rows_where(table, "code = 'X'"), 1) << "stored once, never twice";
    EXPECT_EQ(rows_where(table, "true"), 2);
    EXPECT_EQ(db().query("SELECT xelo_row_number FROM " + table + " WHERE code = 'X'"),
              std::to_string(stored.row));
    EXPECT_EQ(db().query("SELECT qty FROM " + table + " WHERE code = 'X'"), c.restart ? "7" : "8")
        << "the row holds the record as last stored";
  }
}

TEST_F(PgStoreTest, AConnectionLostBetweenStoresIsMadeAgain) {
  const std::string table = fresh_table();
  PgSheet s;
  ASSERT_EQ(s.open(db().conninfo(), table, kFields), "");
  ASSERT_EQ(s.store({{1, "A"}}, 0).kind, Kind::kStored);
  ASSERT_TRUE(db().stop("fast"));
  const PgStoreResult down = s.store({{1, "B"}}, 0);
  EXPECT_EQ(down.kind, Kind::kFailed);
  EXPECT_NE(down.words.find("cannot be reached"), std::string::npos) << down.words;
  EXPECT_NE(s.cell(1, 2).error, "") << "a read says so too";
  ASSERT_TRUE(db().start());
  EXPECT_EQ(s.cell(1, 2).value.value_or(""), "A") << "the next read connects again";
  ASSERT_TRUE(db().stop("fast") && db().start());
  const PgStoreResult r = s.store({{1, "B"}}, 0);
  EXPECT_EQ(r.kind, Kind::kStored) << "a connection the server closed meanwhile: " << r.words;
  EXPECT_EQ(rows_where(table, "true"), 2);
}

}  // namespace
