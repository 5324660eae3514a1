// Stores against a live server: clerks racing for one unique value, and a
// server that stops, restarts, loses a commit's answer or stops answering
// in the middle of a store, in the sheet alone and through the form a clerk
// types in. A record is stored once, or not at all and said so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "entry/form.h"
#include "records/pg_sheet.h"
#include "records/tests/image_fixture.h"
#include "records/tests/pg_env.h"
#include "records/tests/pg_proxy.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace {

using records::Column;
using records::PgSheet;
using records::Record;
using records::StoreResult;
using records::ValueKind;
using records_test::PgProxy;
using Outcome = StoreResult::Outcome;

// CODE alone has its last flag set, and it is the column in which a store refuses a repeated
// value. A result names a column by its index in this list, so CODE is column 0 there although its
// own number is 1.
const std::vector<Column> kColumns = {
    {"CODE", 1, ValueKind::kText, true},
    {"CLERK", 2, ValueKind::kInteger, false},
    {"QTY", 3, ValueKind::kNumber, false},
};

constexpr char kNoAnswer[] =
    "Not confirmed: no answer from the server. F10 tries again, never storing twice.";
constexpr char kGivenUp[] =
    "Not confirmed: the wait was given up. F10 tries again, never storing twice.";

Record rec(const std::string& code, const std::string& clerk = "", const std::string& qty = "") {
  return Record{{code, clerk, qty}};
}

class PgStoreTest : public records_test::PgTest {
 protected:
  // The table outlives the sheet that filled it, so it is dropped first: rows left by an earlier
  // case would spoil the counts. Making it again is left to the sheet under test.
  std::string fresh_table() {
    const std::string t = own_table();
    EXPECT_EQ(db().sql("DROP TABLE IF EXISTS " + t), "");
    return t;
  }
  // The sessions of the program's own at the server.
  long long xelo_sessions() {
    return std::stoll(
        db().query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'xelo-entry'"));
  }
  long long rows_where(const std::string& table, const std::string& condition) {
    return std::stoll(db().query("SELECT count(*) FROM " + table + " WHERE " + condition));
  }
};

// A clerk's process: waits for the start, then stores its records, the
// first one holding the value every clerk tries. Exit status: 0 all stored,
// 1 all but the first, which was refused as taken in CODE; 2 otherwise.
int clerk(const std::string& conninfo, const std::string& table, int who, int start_fd) {
  PgSheet s(conninfo, table);
  if (std::string why = s.open(kColumns, {}, 0); !why.empty()) {
    std::fprintf(stderr, "clerk %d: %s\n", who, why.c_str());
    return 2;
  }
  char go = 0;
  // Each clerk takes one of the four bytes the parent writes. A read of 0 means the pipe was
  // closed without a byte for this clerk, which then gives up instead of waiting for ever.
  if (read(start_fd, &go, 1) != 1) return 2;
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string code =
        i == 0 ? "SHARED" : "C" + std::to_string(who) + "-" + std::to_string(i);
    const StoreResult r = s.store(rec(code, std::to_string(who), "1.5"), 0, {});
    if (r.outcome == Outcome::kStored) continue;
    // Losing the race is accepted for SHARED only, and only in CODE. The loop goes on after it, so
    // a refused clerk still stores its other 99 records and the refusal must leave the sheet
    // usable.
    if (i == 0 && r.outcome == Outcome::kTaken && r.column == 0) {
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
      // The child ends here at once. Returning would carry the test on in a second process,
      // teardown included, against a server the parent still uses.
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
  EXPECT_EQ(refused_once, 3) << "each refused clerk was told which column";
  // Four clerks with 99 codes of their own make 396 rows, and the one SHARED that won makes 397.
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
  // The two moments differ in what the server has: with kBefore the row never went in, with
  // kAfterAnswer it is committed and the sheet has not heard of it. Both must end in exactly one
  // row for X.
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
    // To libpq a host that is a path names the directory of a Unix socket. Here it is the one
    // where the proxy listens, so the sheet's statements pass through the proxy.
    PgSheet s("host=" + dir.path().string() + " dbname=xelo user=xelo", table);
    ASSERT_EQ(s.open(kColumns, {}, 0), "");
    // Stored before the cut is set, so that the table exists and the INSERT the proxy acts on is
    // the one for X. It also makes up the second row in the counts below.
    ASSERT_EQ(s.store(rec("FIRST"), 0, {}).outcome, Outcome::kStored);
    // An immediate stop ends the sessions without an orderly shutdown; what was committed comes
    // back by recovery at the next start. With restart set, the server is started again within
    // this same callback.
    proxy.cut_at("INSERT INTO", c.when, [&] {
      db().stop("immediate");
      if (c.restart) db().start();
    });
    const StoreResult first = s.store(rec("X", "", "7"), 0, {});
    EXPECT_EQ(proxy.cuts_done(), 1);
    StoreResult stored = first;
    // With the server back, this one call has to connect again and end with the row stored once,
    // whether or not its first try was committed.
    if (c.restart) {
      EXPECT_EQ(first.outcome, Outcome::kStored) << "a new connection, at once: " << first.words;
    } else {
      EXPECT_EQ(first.outcome, Outcome::kFailed);
      EXPECT_EQ(first.words.rfind("Not confirmed: the server was lost.", 0), 0u) << first.words;
      ASSERT_TRUE(db().start());
      // After a lost answer the table does hold X here. Counting it as taken would refuse the
      // clerk's second try as a duplicate of the first.
      EXPECT_FALSE(s.held(0, "X", 0)) << "a row of the record being stored is its own";
      // The clerk corrected a value before storing again.
      stored = s.store(rec("X", "", "8"), 0, {});
      EXPECT_EQ(stored.outcome, Outcome::kStored) << stored.words;
    }
    EXPECT_EQ(rows_where(table, "code = 'X'"), 1) << "stored once, never twice";
    EXPECT_EQ(rows_where(table, "true"), 2);
    EXPECT_EQ(db().query("SELECT xelo_row_number FROM " + table + " WHERE code = 'X'"),
              std::to_string(stored.row));
    // With a restart only the 7 was ever sent. Otherwise the second store sent 8, and where the
    // first one was committed it must replace the 7 there, neither adding a row nor keeping the
    // old value.
    EXPECT_EQ(db().query("SELECT qty FROM " + table + " WHERE code = 'X'"), c.restart ? "7" : "8")
        << "the row holds the record as last stored";
  }
}

TEST_F(PgStoreTest, TheServerStopsAnsweringDuringAStore) {
  struct Case {
    const char* what;
    PgProxy::Cut when;
    bool give_up;       // else the wait runs out
    bool resume_first;  // else the store is made again while the proxy still holds what it held
  };
  // The last flag decides when the held traffic moves on: before the second store, so that the old
  // statement may reach the server around the same time as the new one, or after it, so that the
  // old one comes late. Neither order may leave a second row or bring back the first quantity.
  const Case cases[] = {
      {"the statement held before the server", PgProxy::Cut::kBefore, false, true},
      {"the commit's answer held", PgProxy::Cut::kAfterAnswer, false, true},
      {"the statement held, the wait given up", PgProxy::Cut::kBefore, true, true},
      {"the commit's answer held, the wait given up", PgProxy::Cut::kAfterAnswer, true, true},
      {"the statement held until after the next store", PgProxy::Cut::kBefore, false, false},
      {"the statement held until after the next store, the wait given up", PgProxy::Cut::kBefore,
       true, false},
      {"the commit's answer held until after the next store", PgProxy::Cut::kAfterAnswer, true,
       false},
  };
  // Long enough for the three askings each case expects, so the sheet has to ask about every half
  // second or sooner.
  constexpr auto kWait = std::chrono::milliseconds(1500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = fresh_table();
    test_support::TempDir dir("pgproxy");
    PgProxy proxy(dir.path(), db().dir());
    ASSERT_TRUE(proxy.listening());
    PgSheet s("host=" + dir.path().string() + " dbname=xelo user=xelo", table);
    s.set_answer_wait(kWait);
    ASSERT_EQ(s.open(kColumns, {}, 0), "");
    ASSERT_EQ(s.store(rec("FIRST"), 0, {}).outcome, Outcome::kStored);
    proxy.stall_at("INSERT INTO", c.when);
    int asked = 0;
    records::StoreWait wait;
    // Every asking is counted, and the answer is to give up at the third only. Reaching the third
    // shows that the sheet keeps asking and goes on waiting after a no.
    wait.server = [&] { return ++asked == 3 && c.give_up; };
    const auto start = std::chrono::steady_clock::now();
    const StoreResult first = s.store(rec("X", "", "7"), 0, wait);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(proxy.stalls_done(), 1);
    EXPECT_EQ(first.outcome, Outcome::kFailed);
    EXPECT_EQ(first.words, std::string(c.give_up ? kGivenUp : kNoAnswer));
    EXPECT_GE(asked, 3) << "asked while it waited";
    if (c.give_up) {
      EXPECT_LT(took, kWait) << "the wait ends when the clerk gives it up";
    }
    EXPECT_LT(took, kWait + std::chrono::seconds(1)) << "never much past the answer wait";
    if (c.resume_first) proxy.resume();
    // The clerk corrected a value before storing again.
    const StoreResult stored = s.store(rec("X", "", "8"), 0, {});
    ASSERT_EQ(stored.outcome, Outcome::kStored) << stored.words;
    if (!c.resume_first) {
      // Only now does the held statement or answer move, with the new row already in. In this
      // order a late statement could otherwise put the 7 back over the 8.
      proxy.resume();
      // What the proxy held has gone on, or found no session to take it.
      for (int i = 0; i < 100 && xelo_sessions() > 1; ++i) usleep(50000);
    }
    // The one session left is the sheet's current one. After a late resume the loop above allows
    // the old session up to 100 waits of 50 ms, five seconds, to go away.
    EXPECT_EQ(xelo_sessions(), 1) << "the session given up on is ended";
    EXPECT_EQ(rows_where(table, "code = 'X'"), 1) << "stored once, never twice";
    EXPECT_EQ(rows_where(table, "true"), 2);
    EXPECT_EQ(db().query("SELECT qty FROM " + table + " WHERE code = 'X'"), "8")
        << "the statement given up on never lands late over the record as last stored";
  }
}

TEST_F(PgStoreTest, AConnectionLostBetweenStoresIsMadeAgain) {
  const std::string table = fresh_table();
  PgSheet s(db().conninfo(), table);
  records::Lookups l;
  l.cells = {{1, 2}};
  ASSERT_EQ(s.open(kColumns, l, 0), "");
  ASSERT_EQ(s.store(rec("A"), 0, {}).outcome, Outcome::kStored);
  ASSERT_TRUE(db().stop("fast"));
  // Nothing of this B may remain: the two rows counted at the end are A and the B stored after the
  // last restart.
  const StoreResult down = s.store(rec("B"), 0, {});
  EXPECT_EQ(down.outcome, Outcome::kFailed);
  EXPECT_NE(down.words.find("cannot be reached"), std::string::npos) << down.words;
  EXPECT_NE(s.refresh(), "") << "a read says so too";
  EXPECT_FALSE(s.held(0, "A", 0)) << "and leaves uniqueness to the store";
  ASSERT_TRUE(db().start());
  EXPECT_EQ(s.refresh(), "") << "the next read connects again";
  EXPECT_EQ(s.cell({1, 2}), "A");
  // The server goes down and comes back with no call to the sheet in between, so the sheet still
  // has a connection it has not seen fail. The store has to find it dead and make a new one within
  // the same call.
  ASSERT_TRUE(db().stop("fast") && db().start());
  const StoreResult r = s.store(rec("B"), 0, {});
  EXPECT_EQ(r.outcome, Outcome::kStored) << "a connection the server closed meanwhile: " << r.words;
  EXPECT_EQ(rows_where(table, "true"), 2);
}

// Keys for the form, with something done on the way (the server stopped
// or started) just before the key of a given number is handed out; keeps
// the screen as it was at every key.
class KeysWithActs : public console::KeyInput {
 public:
  // Both are kept as references, so the screen and the keys must outlive this object. The screen
  // goes on changing, which is why a copy is taken for each moment to be looked at later.
  KeysWithActs(const console::Screen& s, console::ScriptedKeys& k) : s_(s), k_(k) {}
  console::PcKey read_key() override {
    // The picture is taken first, then the act runs, then the key goes out. So seen[n] is the
    // screen just before key n, counted from 0, and nothing done by acts[n] shows in it.
    seen.push_back(s_);
    if (const auto it = acts.find(seen.size() - 1); it != acts.end()) it->second();
    return k_.read_key();
  }
  // Keys typed while a store waits for the server's answer; the screen as
  // the store first looked for one.
  std::optional<console::PcKey> typed_key() override {
    if (!waiting) waiting = s_;
    // Counted from the first look and taken again at each one. With an a and then Esc typed, the
    // first look counts 0 and hands out the a; the second finds that the a has rung, counts 1 and
    // hands out the Esc.
    bells_while_waiting = s_.bells() - waiting->bells();
    if (typed.empty()) return std::nullopt;
    return typed.read_key();
  }
  std::map<size_t, std::function<void()>> acts;
  std::vector<console::Screen> seen;
  console::ScriptedKeys typed;
  std::optional<console::Screen> waiting;
  int bells_while_waiting = 0;

 private:
  const console::Screen& s_;
  console::ScriptedKeys& k_;
};

// The form of the records of kColumns.
std::vector<records::Field> clerk_form() {
  const auto defs = records::testing::defs_of({
      records::testing::unique({"CODE", "A", 1, 10, 6, "A", 'M'}),
      {"CLERK", "I", 2, 10, 3, "B", 'O'},
      {"QTY", "N", 3, 10, 5, "C", 'O'},
  });
  std::vector<records::Field> fields;
  std::string why;
  EXPECT_TRUE(records::build_fields(defs, {}, {}, fields, why)) << why;
  return fields;
}

test_support::TestContext::KeyFilter keys_with_acts() {
  return [](const console::Screen& s, console::ScriptedKeys& k) {
    // The context makes the filter from its own screen and keys and holds it as filtered. The
    // tests cast that back to KeysWithActs, which is valid only because this function made it.
    return std::make_unique<KeysWithActs>(s, k);
  };
}

TEST_F(PgStoreTest, TheServerStoppedDuringAClerksStoreThenStarted) {
  const std::string table = fresh_table();
  test_support::TempDir dir("pgproxy");
  PgProxy proxy(dir.path(), db().dir());
  ASSERT_TRUE(proxy.listening());
  test_support::TestContext t("entry_pg_form", {}, keys_with_acts());
  auto& keys = static_cast<KeysWithActs&>(*t.filtered);
  const std::vector<records::Field> fields = clerk_form();
  PgSheet s("host=" + dir.path().string() + " dbname=xelo user=xelo", table);
  ASSERT_EQ(s.open(records::columns_of(fields), records::lookups_of(fields), 0), "");
  // The first record's store meets the cut: committed, its answer lost,
  // the server stopped. Before the second F10 it is started again.
  proxy.cut_at("INSERT INTO", PgProxy::Cut::kAfterAnswer, [&] { db().stop("immediate"); });
  const std::vector<console::KeyEvent> script = {console::key::Ch('X'), console::key::Ch('1'),
                                                 console::key::F(10),  // refused: not confirmed
                                                 console::key::F(10),  // stored
                                                 console::key::Esc};
  for (const auto& k : script) t.keys.add(k);
  // X is key 0, the digit is key 1, the two F10s are 2 and 3 and Esc is 4, so this runs just
  // before the second F10. An ASSERT inside a lambda leaves only the lambda: the form goes on even
  // if the start fails.
  keys.acts[3] = [&] { ASSERT_TRUE(db().start()); };
  entry::FormRun run{t.c, fields, s, 0, [] { return records::Moment{2026, 12, 25, 10, 30, 0}; }};
  EXPECT_EQ(entry::run_form(run), entry::FormEnd::kLeft);
  ASSERT_EQ(keys.seen.size(), 5u);
  const std::string refused = core::trim_right(keys.seen[3].row_text(25));
  EXPECT_EQ(refused.rfind("Not confirmed: the server was lost. F10 tries again", 0), 0u) << refused;
  EXPECT_EQ(refused.size(), 79u) << "cut to the message row";
  EXPECT_EQ(keys.seen[3].text(1, 10, 6), "X1    ") << "the record stays on the screen";
  // The first F10 had already put the record in row 2. The second must report that same row, not a
  // row 3 for a new copy.
  EXPECT_EQ(core::trim_right(keys.seen[4].row_text(25)), "Row 2 stored in table " + table + ".");
  EXPECT_EQ(proxy.cuts_done(), 1);
  EXPECT_EQ(rows_where(table, "true"), 1) << "stored once, never twice";
  EXPECT_EQ(db().query("SELECT code FROM " + table), "X1");
}

TEST_F(PgStoreTest, TheServerStopsAnsweringDuringAClerksStore) {
  struct Case {
    const char* what;
    std::string typed;  // while the store waits
    const char* said;
  };
  const Case cases[] = {
      {"Esc gives the wait up, another key is refused", "a\x1b", kGivenUp},
      {"the wait runs out", "", kNoAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = fresh_table();
    test_support::TempDir dir("pgproxy");
    PgProxy proxy(dir.path(), db().dir());
    ASSERT_TRUE(proxy.listening());
    test_support::TestContext t("entry_pg_form", {}, keys_with_acts());
    auto& keys = static_cast<KeysWithActs&>(*t.filtered);
    keys.typed.text(c.typed);
    const std::vector<records::Field> fields = clerk_form();
    PgSheet s("host=" + dir.path().string() + " dbname=xelo user=xelo", table);
    // Each way of ending the wait is kept apart from the other: one second when no key is typed,
    // thirty when Esc is to end it long before the time is up.
    s.set_answer_wait(std::chrono::seconds(c.typed.empty() ? 1 : 30));
    ASSERT_EQ(s.open(records::columns_of(fields), records::lookups_of(fields), 0), "");
    proxy.stall_at("INSERT INTO", PgProxy::Cut::kBefore);
    const std::vector<console::KeyEvent> script = {console::key::Ch('X'), console::key::Ch('1'),
                                                   console::key::F(10),  // no answer
                                                   console::key::F(10),  // stored
                                                   console::key::Esc};
    for (const auto& k : script) t.keys.add(k);
    keys.acts[3] = [&] { proxy.resume(); };
    entry::FormRun run{t.c, fields, s, 0, [] { return records::Moment{2026, 12, 25, 10, 30, 0}; }};
    EXPECT_EQ(entry::run_form(run), entry::FormEnd::kLeft);
    // Keys typed during the wait go through typed_key and add nothing here, so both cases count
    // just the five keys of the script.
    ASSERT_EQ(keys.seen.size(), 5u);
    ASSERT_TRUE(keys.waiting);
    EXPECT_EQ(core::trim_right(keys.waiting->row_text(25)),
              "Waiting for the server's answer ... Esc gives up waiting.");
    EXPECT_EQ(keys.seen[3].text(1, 10, 6), "X1    ") << "the record stays on the screen";
    EXPECT_EQ(core::trim_right(keys.seen[3].row_text(25)), c.said);
    EXPECT_TRUE(keys.typed.empty()) << "the keys typed meanwhile are taken";
    EXPECT_EQ(keys.bells_while_waiting, c.typed.empty() ? 0 : 1) << "a key other than Esc rings";
    EXPECT_EQ(core::trim_right(keys.seen[4].row_text(25)), "Row 2 stored in table " + table + ".");
    EXPECT_EQ(rows_where(table, "true"), 1) << "stored once, never twice";
    EXPECT_EQ(db().query("SELECT code FROM " + table), "X1");
  }
}

}  // namespace
