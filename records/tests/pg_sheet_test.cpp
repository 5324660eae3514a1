// The database kind of sheet in a private cluster: connecting, the table
// made at the first store and checked when it exists, the cells and ranges
// a table can hold, uniqueness as the server compares, editing, and the
// forms values are stored and read back in.
#include "records/pg_sheet.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "records/tests/pg_env.h"
#include "tests/support/temp_dir.h"

namespace {

using records::CellRange;
using records::CellRef;
using records::Column;
using records::Lookups;
using records::PgSheet;
using records::Record;
using records::StoreResult;
using records::ValueKind;
using records_test::PgTest;
using Outcome = StoreResult::Outcome;
using Values = std::vector<std::string>;

// One field of each type and stamp kind.
std::vector<Column> image_columns() {
  return {
      {"CODE", 1, ValueKind::kText, true},       {"PRICE", 2, ValueKind::kNumber, true},
      {"QTY", 3, ValueKind::kInteger, false},    {"DUE", 4, ValueKind::kDate, false},
      {"NOTE", 6, ValueKind::kText, false},      {"ADDED", 7, ValueKind::kDate, false},
      {"ADDTIME", 8, ValueKind::kTime, false},   {"EDITED", 9, ValueKind::kDate, false},
      {"EDITTIME", 10, ValueKind::kTime, false},
  };
}

// A new record as the form makes it: a display-only NOTE has no value.
Record record(const std::string& code, const std::string& price) {
  return Record{{code, price, "7", "2024-02-29", std::nullopt, "2024-03-01", "09:15:00",
                 "2024-03-01", "09:15:00"}};
}
const Values kRecordRead = {"A1",         "5",        "7",          "2024-02-29", "",
                            "2024-03-01", "09:15:00", "2024-03-01", "09:15:00"};

class PgSheetTest : public PgTest {
 protected:
  std::string open(PgSheet& s, std::vector<Column> cols = image_columns(), const Lookups& l = {},
                   int edit_row = 0) {
    return s.open(cols, l, edit_row);
  }
  // This case's own table, holding the given records.
  void fill(const std::vector<Record>& records) {
    ASSERT_EQ(db().sql("DROP TABLE IF EXISTS " + own_table()), "");
    PgSheet s(db().conninfo(), own_table());
    ASSERT_EQ(open(s), "");
    for (const Record& r : records) {
      const StoreResult got = s.store(r, 0, {});
      ASSERT_EQ(got.outcome, Outcome::kStored) << got.words;
    }
  }
  // Row n of this case's table as an edit reads it, or why not.
  Values row(int n, std::string* why = nullptr) {
    PgSheet s(db().conninfo(), own_table());
    const std::string w = open(s, image_columns(), {}, n);
    if (why) *why = w;
    return w.empty() ? s.edit_values() : Values{};
  }
  std::string q(const std::string& sql) { return db().query(sql); }
};

TEST_F(PgSheetTest, ConnectsOrSaysWhyNot) {
  test_support::TempDir home("pgpass");
  const std::string right = (home / "right").string(), wrong = (home / "wrong").string();
  home.write("right", "*:*:*:clerk:clerk-secret\n");
  home.write("wrong", "*:*:*:clerk:not-it\n");
  // libpq reads a password file only when nobody else may.
  ASSERT_EQ(chmod(right.c_str(), 0600), 0);
  ASSERT_EQ(chmod(wrong.c_str(), 0600), 0);
  const std::string host = db().dir().string();
  struct Case {
    std::string conninfo;
    std::string said;  // "" connects
  };
  const Case cases[] = {
      {db().conninfo(), ""},
      {"postgresql:///xelo?host=" + host + "&user=xelo", ""},
      {db().conninfo("clerk") + " passfile=" + right, ""},
      {db().conninfo("xelo", "nosuchdb"), "database \"nosuchdb\" does not exist"},
      {db().conninfo("nobody"), "role \"nobody\" does not exist"},
      {db().conninfo("clerk") + " passfile=" + wrong, "password authentication failed"},
      {db().conninfo("clerk") + " passfile=" + wrong, "PGPASSWORD"},
      {db().conninfo("clerk") + " passfile=/nonexistent", "no password supplied"},
      {"host=" + host + "/nosuchdir dbname=xelo", "The database cannot be reached"},
      {"postgresql://%zz", "cannot be read"},
      {db().conninfo("clerk") + " password=clerk-secret", "holds a password"},
  };
  for (const Case& c : cases) {
    PgSheet t(c.conninfo, "connects");
    const std::string why = open(t);
    if (c.said.empty())
      EXPECT_EQ(why, "") << c.conninfo;
    else
      EXPECT_NE(why.find(c.said), std::string::npos) << c.conninfo << ": " << why;
    EXPECT_EQ(why.find("clerk-secret"), std::string::npos) << "a password is never repeated";
  }
}

TEST_F(PgSheetTest, KeepalivesUnlessTheConnectionStringSetsThem) {
  const std::string uri = "postgresql:///xelo?host=" + db().dir().string() + "&user=xelo";
  struct Case {
    std::string conninfo;
    const char *idle, *user_timeout;
  };
  const Case cases[] = {
      {db().conninfo(), "10", "15000"},
      {db().conninfo() + " keepalives_idle=3 tcp_user_timeout=777", "3", "777"},
      {uri + "&tcp_user_timeout=0", "10", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conninfo);
    records::PgConnection conn;
    ASSERT_EQ(conn.connect(c.conninfo), "");
    EXPECT_EQ(conn.setting("keepalives"), "1");
    EXPECT_EQ(conn.setting("keepalives_idle"), c.idle);
    EXPECT_EQ(conn.setting("tcp_user_timeout"), c.user_timeout);
  }
}

TEST_F(PgSheetTest, ThePasswordFromTheEnvironmentAsLibpqReadsIt) {
  PgSheet s(db().conninfo("clerk") + " passfile=/nonexistent", "env");
  ASSERT_EQ(setenv("PGPASSWORD", "clerk-secret", 1), 0);
  const std::string with = open(s);
  ASSERT_EQ(setenv("PGPASSWORD", "not-it", 1), 0);
  PgSheet t(db().conninfo("clerk") + " passfile=/nonexistent", "env");
  const std::string wrong = open(t);
  unsetenv("PGPASSWORD");
  EXPECT_EQ(with, "");
  EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
}

TEST_F(PgSheetTest, TheTableIsMadeAtTheFirstStore) {
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS prices"), "");
  PgSheet s(db().conninfo(), "PRICES");
  ASSERT_EQ(open(s), "");
  EXPECT_EQ(s.table(), "prices");
  EXPECT_EQ(s.name(), "table prices");
  EXPECT_FALSE(s.table_exists());
  EXPECT_EQ(s.next_row(), 2);
  EXPECT_EQ(q("SELECT to_regclass('prices')::text"), "") << "opening writes nothing";
  const StoreResult r = s.store(record("A1", "5"), 0, {});
  ASSERT_EQ(r.outcome, Outcome::kStored) << r.words;
  EXPECT_EQ(r.row, 2) << "the first record is row 2, under the header row of a sheet";
  EXPECT_TRUE(s.table_exists());
  EXPECT_EQ(s.next_row(), 3);
  EXPECT_EQ(q("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' "
              "ORDER BY attnum) FROM pg_attribute WHERE attrelid = 'prices'::regclass "
              "AND attnum > 0"),
            "xelo_row_number bigint, xelo_record_id uuid, code text, price numeric, qty bigint, "
            "due date, note text, added date, addtime time without time zone, edited date, "
            "edittime time without time zone");
  EXPECT_EQ(q("SELECT string_agg(a.attname, ' ' ORDER BY a.attname) FROM pg_index i "
              "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
              "WHERE i.indrelid = 'prices'::regclass AND i.indisunique"),
            "code price xelo_record_id xelo_row_number");
  EXPECT_EQ(q("SELECT attidentity FROM pg_attribute WHERE attrelid = 'prices'::regclass "
              "AND attname = 'xelo_row_number'"),
            "a");
  EXPECT_EQ(q("SELECT count(*) FROM prices WHERE note IS NULL AND xelo_record_id IS NOT NULL"), "1")
      << "an empty value is NULL";
  EXPECT_EQ(db().sql("INSERT INTO prices (code) VALUES ('by hand')"), "")
      << "a row loaded by hand gets a record id of its own";
}

TEST_F(PgSheetTest, NamesFromOutsideAreQuotedNeverRun) {
  ASSERT_EQ(db().sql("CREATE TABLE IF NOT EXISTS keep (x int)"), "");
  const std::string names[] = {"Odd Name-1", "x\"; DROP TABLE keep; --", "select"};
  Lookups l;
  l.cells = {{1, 2}};
  for (const std::string& name : names) {
    PgSheet s(db().conninfo(), name);
    ASSERT_EQ(open(s, image_columns(), l), "") << name;
    const StoreResult r = s.store(record("A1", "5"), 0, {});
    EXPECT_EQ(r.outcome, Outcome::kStored) << name << ": " << r.words;
    EXPECT_TRUE(s.table_exists()) << name;
    EXPECT_EQ(s.refresh(), "");
    EXPECT_EQ(s.cell({1, 2}), "A1") << name;
  }
  EXPECT_EQ(q("SELECT to_regclass('keep')::text"), "keep");
  EXPECT_EQ(q("SELECT count(*) FROM pg_class WHERE relname IN "
              "('odd name-1', 'x\"; drop table keep; --', 'select')"),
            "3");
}

TEST_F(PgSheetTest, ATableThatDoesNotFitIsRefusedNamingTheColumn) {
  const std::string own =
      "xelo_row_number bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
      "xelo_record_id uuid UNIQUE, ";
  const std::string ok_fields =
      "price numeric UNIQUE, qty bigint, due date, note text, added date, addtime time, "
      "edited date, edittime time";
  struct Case {
    std::string columns;
    std::string said;  // "" fits
  };
  const Case cases[] = {
      {own + "code text UNIQUE, " + ok_fields, ""},
      {own + "code text UNIQUE, extra int NOT NULL DEFAULT 0, " + ok_fields, ""},
      {own + ok_fields, "has no column \"code\" (field CODE)"},
      {own + "code varchar(10) UNIQUE, " + ok_fields, "\"code\" of table \"fit\" is character"},
      {own + "code text, " + ok_fields, "\"code\" of table \"fit\" has no UNIQUE constraint"},
      {own + "code text UNIQUE, price integer UNIQUE, qty bigint, due date, note text, added "
             "date, addtime time, edited date, edittime time",
       "\"price\" of table \"fit\" is integer (field PRICE), not numeric"},
      {own + "code text UNIQUE, price numeric UNIQUE, qty bigint, due date, note text, added "
             "date, addtime date, edited date, edittime time",
       "\"addtime\" of table \"fit\" is date"},
      {"xelo_row_number bigint PRIMARY KEY, xelo_record_id uuid UNIQUE, code text UNIQUE, " +
           ok_fields,
       "\"xelo_row_number\" of table \"fit\" is not an identity column"},
      {"xelo_row_number bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, code text UNIQUE, " +
           ok_fields,
       "has no column \"xelo_record_id\""},
      {"xelo_row_number bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, xelo_record_id uuid, "
       "code text UNIQUE, " +
           ok_fields,
       "\"xelo_record_id\" of table \"fit\" has no UNIQUE constraint"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db().sql("DROP TABLE IF EXISTS fit; CREATE TABLE fit (" + c.columns + ")"), "")
        << c.columns;
    PgSheet s(db().conninfo(), "fit");
    const std::string why = open(s);
    if (c.said.empty())
      EXPECT_EQ(why, "") << c.columns;
    else
      EXPECT_NE(why.find(c.said), std::string::npos) << c.columns << ": " << why;
    EXPECT_EQ(q("SELECT count(*) FROM fit"), "0") << "nothing written";
  }
}

TEST_F(PgSheetTest, ATableMadeMeanwhileByAnotherImageIsRefusedAtTheStore) {
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS later"), "");
  PgSheet s(db().conninfo(), "later");
  ASSERT_EQ(open(s), "");
  ASSERT_EQ(db().sql("CREATE TABLE later (xelo_row_number bigint GENERATED ALWAYS AS IDENTITY "
                     "PRIMARY KEY, xelo_record_id uuid UNIQUE, code text)"),
            "");
  const StoreResult r = s.store(record("A1", "5"), 0, {});
  EXPECT_EQ(r.outcome, Outcome::kFailed);
  EXPECT_NE(r.words.find("\"code\" of table \"later\" has no UNIQUE"), std::string::npos)
      << r.words;
  EXPECT_NE(s.refresh(), "") << "the reads are refused as well";
  EXPECT_EQ(q("SELECT count(*) FROM later"), "0");
}

TEST_F(PgSheetTest, ATableDroppedMeanwhileIsMadeAgainAtTheStore) {
  fill({record("A1", "5")});
  Lookups l;
  l.cells = {{1, 2}};
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s, image_columns(), l), "");
  EXPECT_EQ(s.cell({1, 2}), "A1");
  ASSERT_EQ(db().sql("DROP TABLE " + own_table()), "");
  EXPECT_EQ(s.refresh(), "");
  EXPECT_EQ(s.cell({1, 2}), "") << "a table that is gone holds nothing";
  EXPECT_FALSE(s.held(0, "A1", 0));
  const StoreResult r = s.store(record("A1", "5"), 0, {});
  EXPECT_EQ(r.outcome, Outcome::kStored) << r.words;
  EXPECT_EQ(r.row, 2);
  ASSERT_EQ(db().sql("DROP TABLE " + own_table()), "");
  const StoreResult again = s.store(record("B2", "6"), 0, {});
  EXPECT_EQ(again.outcome, Outcome::kStored) << "not refreshed first: " << again.words;
  EXPECT_EQ(q("SELECT code FROM " + own_table()), "B2");
}

TEST_F(PgSheetTest, CellsAreFieldColumnsFromRowTwo) {
  fill({record("A1", "5"), Record{{"B2", std::nullopt, "-12"}}});
  struct Case {
    CellRef cell;
    std::string value;
  };
  const Case cases[] = {
      {{1, 2}, "A1"},         {{2, 2}, "5"},         {{3, 3}, "-12"},
      {{4, 2}, "2024-02-29"}, {{10, 2}, "09:15:00"}, {{2, 3}, ""},  // an empty cell
      {{1, 9}, ""},                                                 // no such row
  };
  Lookups l;
  for (const Case& c : cases) l.cells.push_back(c.cell);
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s, image_columns(), l), "");
  for (const Case& c : cases) EXPECT_EQ(s.cell(c.cell), c.value) << records::cell_name(c.cell);
  ASSERT_EQ(db().sql("UPDATE " + own_table() + " SET code = 'A1b' WHERE xelo_row_number = 2"), "");
  EXPECT_EQ(s.cell({1, 2}), "A1") << "as read at the start";
  EXPECT_EQ(s.refresh(), "");
  EXPECT_EQ(s.cell({1, 2}), "A1b") << "and again at each refresh";
  const std::pair<CellRef, std::string> refused[] = {
      {{1, 1},
       "The cell A1 of a bound cannot be read from table " + own_table() +
           ": row 1 holds the field names, not a record."},
      {{5, 2},
       "The cell E2 of a bound cannot be read from table " + own_table() +
           ": no field fills column E, and a table holds only fields."},
  };
  for (const auto& [cell, said] : refused) {
    PgSheet t(db().conninfo(), own_table());
    Lookups one;
    one.cells = {cell};
    EXPECT_EQ(open(t, image_columns(), one), said);
  }
}

TEST_F(PgSheetTest, UniqueValuesComparedAsTheColumnsTypeCompares) {
  std::vector<Column> cols = image_columns();
  cols[2].unique = cols[3].unique = true;
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS " + own_table()), "");
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s, cols), "");
  for (const Record& r : {Record{{"A1", "5", "7", "2024-02-29"}}, Record{{"b2", ".5", "8"}}})
    ASSERT_EQ(s.store(r, 0, {}).outcome, Outcome::kStored);
  struct Case {
    int column;
    std::string value;  // as the form holds it
    int except_row;
    bool held;
  };
  const Case cases[] = {
      {0, "A1", 0, true},        {0, "a1", 0, false},
      {0, "A1 ", 0, false},      {0, "A1", 2, false},
      {0, "A1", 3, true},        {1, "5.0", 0, true},
      {1, "5.00", 2, false},     {1, "0.5", 0, true},
      {1, "-5", 0, false},       {2, "7", 0, true},
      {2, "7.00", 0, true},      {2, "7.5", 0, false},
      {2, "7E0", 0, true},       {2, "99999999999999999999", 0, false},
      {3, "2/29/2024", 0, true}, {3, "2024-02-29", 0, true},
      {3, "3/1/2024", 0, false}, {0, "", 0, false},
      {1, "abc", 0, false},      {4, "x", 0, false},  // not a unique column
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.held(c.column, c.value, c.except_row), c.held)
        << c.column << " " << c.value << " except " << c.except_row;
}

TEST_F(PgSheetTest, RangesAreFieldColumnsFromRowTwo) {
  fill({record("A1", "5"), Record{{"B2"}}, record("C3", "7.25")});
  Lookups l;
  const CellRange both{{1, 2}, {2, 4}}, low{{1, 3}, {1, 8192}};
  l.ranges = {{both, ValueKind::kText}, {low, ValueKind::kText}, {both, ValueKind::kNumber}};
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s, image_columns(), l), "");
  struct Case {
    CellRange range;
    ValueKind kind;
    std::string value;
    bool in;
  };
  const Case cases[] = {
      {both, ValueKind::kText, "A1", true},      {both, ValueKind::kText, "7.25", true},
      {both, ValueKind::kText, "7", false},      {low, ValueKind::kText, "B2", true},
      {low, ValueKind::kText, "A1", false},      {low, ValueKind::kText, "5", false},
      {both, ValueKind::kNumber, "7.250", true}, {both, ValueKind::kNumber, "6", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.in_range(c.range, c.kind, c.value), c.in)
        << records::range_name(c.range) << " " << c.value;
  const std::pair<CellRange, std::string> refused[] = {
      {{{1, 1}, {2, 4}}, "row 1"},
      {{{3, 2}, {6, 4}}, "column E"},
  };
  for (const auto& [range, said] : refused) {
    PgSheet t(db().conninfo(), own_table());
    Lookups one;
    one.ranges = {{range, ValueKind::kText}};
    const std::string why = open(t, image_columns(), one);
    EXPECT_NE(why.find("The range " + records::range_name(range) + " cannot be read"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find(said), std::string::npos) << why;
  }
}

TEST_F(PgSheetTest, RowsForEditing) {
  fill({record("A1", "5"), Record{{"B2"}}});
  EXPECT_EQ(row(2), kRecordRead);
  EXPECT_EQ(row(3), (Values{"B2", "", "", "", "", "", "", "", ""}));
  std::string why;
  row(4, &why);
  EXPECT_EQ(why, "table " + own_table() + " has no row 4: its last row is 3");
  ASSERT_EQ(db().sql("DELETE FROM " + own_table()), "");
  row(2, &why);
  EXPECT_EQ(why, "table " + own_table() + " has no row 2: it holds no record yet");
  ASSERT_EQ(db().sql("DROP TABLE " + own_table()), "");
  row(2, &why);
  EXPECT_EQ(why, "table " + own_table() + " does not exist yet, so it has no row 2");
}

TEST_F(PgSheetTest, AnEditWritesWhatItIsGivenAndKeepsTheRest) {
  fill({record("A1", "5")});
  ASSERT_EQ(db().sql("UPDATE " + own_table() + " SET note = 'shown'"), "");
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s, image_columns(), {}, 2), "");
  // As the form makes an edit: no display-only value, no adding stamps.
  const Record edit{{"A1x", "6", "", "2024-02-29", std::nullopt, std::nullopt, std::nullopt,
                     "2024-04-02", "10:00:00"}};
  const StoreResult r = s.store(edit, 2, {});
  ASSERT_EQ(r.outcome, Outcome::kStored) << r.words;
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(row(2), (Values{"A1x", "6", "", "2024-02-29", "shown", "2024-03-01", "09:15:00",
                            "2024-04-02", "10:00:00"}));
  ASSERT_EQ(db().sql("DELETE FROM " + own_table()), "");
  const StoreResult gone = s.store(edit, 2, {});
  EXPECT_EQ(gone.outcome, Outcome::kChanged);
  EXPECT_EQ(gone.words,
            "Not stored: another clerk deleted row 2 of table " + own_table() + " since it was opened.");
  const StoreResult added = s.store(record("B2", "1"), 0, {});
  EXPECT_EQ(added.row, 3) << "numbers are not given again";
}

TEST_F(PgSheetTest, AUniqueValueTakenNamesTheColumn) {
  fill({record("A1", "5"), record("B2", "6")});
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s), "");
  struct Case {
    Record record;
    int edit_row;
    int column;
  };
  const Case cases[] = {
      {record("A1", "7"), 0, 0},
      {record("C3", "5.000"), 0, 1},
      {record("B2", "8"), 2, 0},
      {record("A1", "6.0"), 2, 1},
  };
  for (const Case& c : cases) {
    const StoreResult r = s.store(c.record, c.edit_row, {});
    EXPECT_EQ(r.outcome, Outcome::kTaken) << r.words;
    EXPECT_EQ(r.column, c.column);
  }
  EXPECT_EQ(q("SELECT count(*) FROM " + own_table()), "2");
  const std::string id = s.record_id();
  EXPECT_NE(id, "") << "the refused record keeps its id for its next try";
  EXPECT_EQ(s.store(record("C3", "7"), 0, {}).outcome, Outcome::kStored);
  EXPECT_EQ(q("SELECT code FROM " + own_table() + " WHERE xelo_record_id = '" + id + "'"), "C3");
  EXPECT_EQ(s.record_id(), "") << "the next record gets an id of its own";
}

TEST_F(PgSheetTest, NumbersInTheFormsTheInputLineGivesReadBackAsTheServerWritesThem) {
  fill({});
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s), "");
  struct Case {
    std::string typed, read;
  };
  const Case cases[] = {
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"12.50", "12.50"},
      {"1.5E+20", "150000000000000000000"},
      {"1E-20", "0.00000000000000000001"},
      {"-0", "0"},
  };
  for (const Case& c : cases) {
    const StoreResult r = s.store(Record{{"N" + c.typed, c.typed, "-0"}}, 0, {});
    ASSERT_EQ(r.outcome, Outcome::kStored) << c.typed << ": " << r.words;
    const Values v = row(r.row);
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[1], c.read);
    EXPECT_EQ(v[2], "0");
  }
}

TEST_F(PgSheetTest, TextIsUtf8InTheTableAndTheFormsCodePageOutside) {
  fill({});
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s), "");
  const std::string cp437 = "Caf\x82 \xc4 'quoted' \"and\" \\ ; --";
  const StoreResult r = s.store(Record{{cp437}}, 0, {});
  ASSERT_EQ(r.outcome, Outcome::kStored) << r.words;
  EXPECT_EQ(q("SELECT code FROM " + own_table()),
            "Caf\xc3\xa9 \xe2\x94\x80 'quoted' \"and\" \\ ; --");
  EXPECT_EQ(row(r.row)[0], cp437);
  EXPECT_TRUE(s.held(0, cp437, 0));
  // A character the code page lacks reads as '?', and an edit that leaves
  // the value as it stood keeps the table's own.
  ASSERT_EQ(db().sql("UPDATE " + own_table() + " SET code = '\xe2\x82\xac 5', price = 12.50"), "");
  PgSheet e(db().conninfo(), own_table());
  ASSERT_EQ(open(e, image_columns(), {}, r.row), "");
  const Values v = e.edit_values();
  EXPECT_EQ(v[0], "? 5");
  ASSERT_EQ(e.store(Record{{v[0], v[1], "3"}}, r.row, {}).outcome, Outcome::kStored);
  EXPECT_EQ(q("SELECT code || ' ' || price || ' ' || qty FROM " + own_table()),
            "\xe2\x82\xac 5 12.50 3");
}

TEST_F(PgSheetTest, AClerksRoleNeedsSelectInsertAndUpdateOnTheTable) {
  fill({record("A1", "5")});
  const std::string t = own_table();
  ASSERT_EQ(db().sql("DROP ROLE IF EXISTS grantee; CREATE ROLE grantee LOGIN; "
                     "GRANT SELECT, INSERT, UPDATE ON " +
                     t + " TO grantee"),
            "");
  Lookups l;
  l.cells = {{1, 2}};
  PgSheet s(db().conninfo("grantee"), t);
  ASSERT_EQ(open(s, image_columns(), l, 2), "");
  EXPECT_EQ(s.cell({1, 2}), "A1");
  EXPECT_TRUE(s.held(0, "A1", 0));
  EXPECT_EQ(s.store(record("B2", "6"), 0, {}).outcome, Outcome::kStored);
  EXPECT_EQ(s.store(Record{{"A2"}}, 2, {}).outcome, Outcome::kStored);
  // An add is INSERT ... ON CONFLICT DO UPDATE, which needs UPDATE too.
  ASSERT_EQ(db().sql("REVOKE UPDATE ON " + t + " FROM grantee"), "");
  const StoreResult r = s.store(record("C3", "7"), 0, {});
  EXPECT_EQ(r.outcome, Outcome::kFailed);
  EXPECT_EQ(r.words, "Not stored: permission denied for table " + t);
  ASSERT_EQ(db().sql("DROP TABLE " + t), "");
  const StoreResult made = s.store(record("C3", "7"), 0, {});
  EXPECT_EQ(made.outcome, Outcome::kFailed) << "a role that may not make the table";
  EXPECT_EQ(made.words, "Not stored. The table \"" + t +
                            "\" cannot be made: permission denied for schema public");
  ASSERT_EQ(db().sql("DROP OWNED BY grantee; DROP ROLE grantee"), "");
}

TEST_F(PgSheetTest, AValueTheColumnCannotHoldIsNotStored) {
  fill({});
  PgSheet s(db().conninfo(), own_table());
  ASSERT_EQ(open(s), "");
  const StoreResult r = s.store(Record{{"A1", "five"}}, 0, {});
  EXPECT_EQ(r.outcome, Outcome::kFailed);
  EXPECT_NE(r.words.find("Not stored: invalid input syntax for type numeric"), std::string::npos)
      << r.words;
  EXPECT_EQ(q("SELECT count(*) FROM " + own_table()), "0");
}

records::ChangeLogSetting clerk_log(const std::string& clerk) {
  return {true, clerk, [] { return records::Moment{2026, 3, 4, 5, 6, 7}; }};
}

// Two clerks open one row: the first's edit stands, the second's edit and
// delete are refused; the log holds each change's old values.
TEST_F(PgSheetTest, AStoreOverARowAnotherClerkChangedIsRefused) {
  fill({record("A1", "5"), record("B2", "6")});
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS " + own_table() + "_xelo_log"), "");
  PgSheet first(db().conninfo(), own_table()), second(db().conninfo(), own_table());
  first.set_change_log(clerk_log("ann"));
  second.set_change_log(clerk_log("bob"));
  ASSERT_EQ(open(first, image_columns(), {}, 2), "");
  ASSERT_EQ(open(second, image_columns(), {}, 2), "");
  Record edit = record("A1x", "5");
  ASSERT_EQ(first.store(edit, 2, {}).outcome, Outcome::kStored);
  const std::string refused =
      "Not stored: another clerk changed row 2 of table " + own_table() + " since it was opened.";
  const StoreResult e = second.store(record("A1y", "5"), 2, {});
  EXPECT_EQ(e.outcome, Outcome::kChanged);
  EXPECT_EQ(e.words, refused);
  const StoreResult d = second.delete_row(2, {});
  EXPECT_EQ(d.outcome, Outcome::kChanged);
  EXPECT_EQ(row(2)[0], "A1x");
  ASSERT_EQ(second.reload_edit_row(), "");
  ASSERT_EQ(second.delete_row(2, {}).outcome, Outcome::kStored);
  EXPECT_EQ(q("SELECT count(*) FROM " + own_table()), "1");
  EXPECT_EQ(q("SELECT string_agg(concat_ws('|', at, clerk, what, row, field, old, new), ';' "
              "ORDER BY line) FROM " +
              own_table() + "_xelo_log"),
            "2026-03-04 05:06:07|ann|edit|2|CODE|A1|A1x;"
            "2026-03-04 05:06:07|bob|delete|2|CODE|A1x;"
            "2026-03-04 05:06:07|bob|delete|2|PRICE|5;"
            "2026-03-04 05:06:07|bob|delete|2|QTY|7;"
            "2026-03-04 05:06:07|bob|delete|2|DUE|2024-02-29;"
            "2026-03-04 05:06:07|bob|delete|2|ADDED|2024-03-01;"
            "2026-03-04 05:06:07|bob|delete|2|ADDTIME|09:15:00;"
            "2026-03-04 05:06:07|bob|delete|2|EDITED|2024-03-01;"
            "2026-03-04 05:06:07|bob|delete|2|EDITTIME|09:15:00");
  EXPECT_EQ(q("SELECT count(DISTINCT change) FROM " + own_table() + "_xelo_log"), "2");
}

TEST_F(PgSheetTest, ATableOfTheLogsNameThatIsNoLogIsRefused) {
  fill({record("A1", "5")});
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS " + own_table() + "_xelo_log"), "");
  ASSERT_EQ(db().sql("CREATE TABLE " + own_table() + "_xelo_log (x int)"), "");
  PgSheet s(db().conninfo(), own_table());
  s.set_change_log(clerk_log("ann"));
  EXPECT_EQ(open(s),
            "The table " + own_table() + "_xelo_log is not a change log: it has no column change.");
  ASSERT_EQ(db().sql("DROP TABLE " + own_table() + "_xelo_log"), "");
}

}  // namespace
