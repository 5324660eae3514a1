// The sheet in a private cluster: connecting, the table made at the first
// store and checked when it exists, every read the checks make, storing
// and editing.
#include "entry/pg_sheet.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "entry/tests/pg_env.h"
#include "tests/support/temp_dir.h"

namespace {

using entry::PgField;
using entry::PgSheet;
using entry::PgStoreResult;
using entry::PgValues;
using entry_test::PgTest;

// One field of each type, requirement and stamp kind.
std::vector<PgField> image_fields() {
  return {
      {"CODE", 'A', 1, 'M', 0, true},       {"PRICE", 'N', 2, 'O', 0, true},
      {"QTY", 'I', 3, 'O', 0, false},       {"DUE", 'D', 4, 'O', 0, false},
      {"NOTE", 'A', 6, 'D', 0, false},      {"ADDED", 'D', 7, 'S', 3, false},
      {"ADDTIME", 'D', 8, 'S', 4, false},   {"EDITED", 'D', 9, 'S', 1, false},
      {"EDITTIME", 'D', 10, 'S', 2, false},
  };
}

PgValues record(const std::string& code, const std::string& price) {
  return {{1, code},         {2, price},      {3, "7"},          {4, "2024-02-29"},
          {7, "2024-03-01"}, {8, "09:15:00"}, {9, "2024-03-01"}, {10, "09:15:00"}};
}

class PgSheetTest : public PgTest {
 protected:
  std::string open(PgSheet& s, const std::string& table, std::vector<PgField> f = image_fields(),
                   const std::string& user = "xelo") {
    return s.open(db().conninfo(user), table, std::move(f));
  }
  // A sheet on this case's own table, which holds the given records.
  void open_with(PgSheet& s, const std::vector<PgValues>& records) {
    ASSERT_EQ(db().sql("DROP TABLE IF EXISTS " + own_table()), "");
    ASSERT_EQ(open(s, own_table()), "");
    for (const PgValues& r : records)
      ASSERT_EQ(s.store(r, 0).kind, PgStoreResult::Kind::kStored) << s.store(r, 0).words;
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
    PgSheet t;
    const std::string why = t.open(c.conninfo, "connects", image_fields());
    if (c.said.empty())
      EXPECT_EQ(why, "") << c.conninfo;
    else
      EXPECT_NE(why.find(c.said), std::string::npos) << c.conninfo << ": " << why;
    EXPECT_EQ(why.find("clerk-secret"), std::string::npos) << "a password is never repeated";
  }
}

TEST_F(PgSheetTest, ThePasswordFromTheEnvironmentAsLibpqReadsIt) {
  PgSheet s;
  ASSERT_EQ(setenv("PGPASSWORD", "clerk-secret", 1), 0);
  const std::string with =
      s.open(db().conninfo("clerk") + " passfile=/nonexistent", "env", image_fields());
  ASSERT_EQ(setenv("PGPASSWORD", "not-it", 1), 0);
  PgSheet t;
  const std::string wrong =
      t.open(db().conninfo("clerk") + " passfile=/nonexistent", "env", image_fields());
  unsetenv("PGPASSWORD");
  EXPECT_EQ(with, "");
  EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
}

TEST_F(PgSheetTest, TheTableIsMadeAtTheFirstStore) {
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS prices"), "");
  PgSheet s;
  ASSERT_EQ(open(s, "PRICES"), "");
  EXPECT_EQ(s.table(), "prices");
  EXPECT_FALSE(s.table_exists());
  EXPECT_EQ(q("SELECT to_regclass('prices')::text"), "") << "opening writes nothing";
  const PgStoreResult r = s.store(record("A1", "5"), 0);
  ASSERT_EQ(r.kind, PgStoreResult::Kind::kStored) << r.words;
  EXPECT_EQ(r.row, 2) << "the first record is row 2, under the header row of a sheet";
  EXPECT_TRUE(s.table_exists());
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
}

TEST_F(PgSheetTest, NamesFromOutsideAreQuotedNeverRun) {
  ASSERT_EQ(db().sql("CREATE TABLE IF NOT EXISTS keep (x int)"), "");
  const std::string names[] = {"Odd Name-1", "x\"; DROP TABLE keep; --", "select"};
  for (const std::string& name : names) {
    PgSheet s;
    ASSERT_EQ(open(s, name), "") << name;
    const PgStoreResult r = s.store(record("A1", "5"), 0);
    EXPECT_EQ(r.kind, PgStoreResult::Kind::kStored) << name << ": " << r.words;
    EXPECT_TRUE(s.table_exists()) << name;
    EXPECT_EQ(s.cell(1, r.row).value.value_or(""), "A1") << name;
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
    PgSheet s;
    const std::string why = open(s, "fit");
    if (c.said.empty())
      EXPECT_EQ(why, "") << c.columns;
    else
      EXPECT_NE(why.find(c.said), std::string::npos) << c.columns << ": " << why;
    EXPECT_EQ(q("SELECT count(*) FROM fit"), "0") << "nothing written";
  }
}

TEST_F(PgSheetTest, ATableMadeMeanwhileByAnotherImageIsRefusedAtTheStore) {
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS later"), "");
  PgSheet s;
  ASSERT_EQ(open(s, "later"), "");
  ASSERT_EQ(db().sql("CREATE TABLE later (xelo_row_number bigint GENERATED ALWAYS AS IDENTITY "
                     "PRIMARY KEY, xelo_record_id uuid UNIQUE, code text)"),
            "");
  const PgStoreResult r = s.store(record("A1", "5"), 0);
  EXPECT_EQ(r.kind, PgStoreResult::Kind::kFailed);
  EXPECT_NE(r.words.find("\"code\" of table \"later\" has no UNIQUE"), std::string::npos)
      << r.words;
  EXPECT_NE(s.cell(1, 2).error, "") << "the reads are refused as well";
  EXPECT_EQ(q("SELECT count(*) FROM later"), "0");
}

TEST_F(PgSheetTest, CellsAsBounds) {
  PgSheet s;
  open_with(s, {record("A1", "5"), {{1, "B2"}, {3, "-12"}}});
  struct Case {
    int column, row;
    std::optional<std::string> value;
    std::string problem;
  };
  const Case cases[] = {
      {1, 2, "A1", ""},
      {2, 2, "5", ""},
      {3, 3, "-12", ""},
      {4, 2, "2024-02-29", ""},
      {10, 2, "09:15:00", ""},
      {2, 3, std::nullopt, ""},  // an empty cell
      {1, 9, std::nullopt, ""},  // no such row
      {1, 1, std::nullopt, "The cell A1 cannot be read: row 1 holds no record."},
      {5, 2, std::nullopt, "The cell E2 cannot be read: no field fills column E."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.cell_problem(c.column, c.row), c.problem) << c.column << "," << c.row;
    const entry::PgCell got = s.cell(c.column, c.row);
    EXPECT_EQ(got.error, c.problem);
    EXPECT_EQ(got.value, c.value) << c.column << "," << c.row;
  }
}

TEST_F(PgSheetTest, UniqueValuesComparedAsTheColumnsTypeCompares) {
  PgSheet s;
  open_with(s, {record("A1", "5"), record("b2", ".5")});
  struct Case {
    int column;
    std::string value;
    long long except_row;
    bool taken;
  };
  const Case cases[] = {
      {1, "A1", 0, true},    {1, "a1", 0, false},        {1, "A1 ", 0, false},
      {1, "A1", 2, false},   {1, "A1", 3, true},         {2, "5.0", 0, true},
      {2, "5.00", 2, false}, {2, "0.5", 0, true},        {2, "-5", 0, false},
      {3, "7", 0, true},     {4, "2024-02-29", 0, true}, {4, "2024-03-01", 0, false},
      {1, "", 0, false},
  };
  for (const Case& c : cases) {
    const entry::PgTaken t = s.taken(c.column, c.value, c.except_row);
    EXPECT_EQ(t.error, "") << c.value;
    EXPECT_EQ(t.taken, c.taken) << c.column << " " << c.value << " except " << c.except_row;
  }
  EXPECT_NE(s.taken(5, "x", 0).error, "") << "a column of no field";
  EXPECT_NE(s.taken(2, "abc", 0).error, "") << "a value the column cannot hold";
}

TEST_F(PgSheetTest, RangesNameFieldColumnsAndRowsFromTwo) {
  PgSheet s;
  open_with(s, {record("A1", "5"), {{1, "B2"}}, record("C3", "7.25")});
  using V = std::vector<std::string>;
  EXPECT_EQ(s.range(1, 2, 2, 4).values, (V{"A1", "5", "B2", "C3", "7.25"}));
  EXPECT_EQ(s.range(2, 4, 1, 3).values, (V{"B2", "C3", "7.25"})) << "corners either way";
  EXPECT_EQ(s.range(1, 3, 1, 8192).values, (V{"B2", "C3"}));
  EXPECT_EQ(s.range(1, 2, 2, 4).error, "");
  EXPECT_NE(s.range_problem(1, 1, 2, 4).find("row 1"), std::string::npos);
  EXPECT_NE(s.range_problem(3, 2, 6, 4).find("column E"), std::string::npos);
  EXPECT_NE(s.range(3, 2, 6, 4).error, "");
}

TEST_F(PgSheetTest, RowsForEditingAndTheCount) {
  PgSheet s;
  open_with(s, {record("A1", "5"), {{1, "B2"}}});
  const entry::PgRow two = s.row(2);
  ASSERT_TRUE(two.found) << two.error;
  EXPECT_EQ(two.values, record("A1", "5"));
  const entry::PgRow three = s.row(3);
  EXPECT_TRUE(three.found);
  EXPECT_EQ(three.values, (PgValues{{1, "B2"}}));
  EXPECT_FALSE(s.row(4).found);
  EXPECT_EQ(s.row(4).error, "");
  EXPECT_NE(s.row(1).error, "");
  const entry::PgCount n = s.count();
  EXPECT_EQ(n.rows, 2);
  EXPECT_EQ(n.last, 3);
}

TEST_F(PgSheetTest, AddingAndEditing) {
  PgSheet s;
  open_with(s, {record("A1", "5")});
  ASSERT_EQ(db().sql("UPDATE " + own_table() + " SET note = 'shown'"), "");
  PgValues edit = record("A1x", "6");
  edit[6] = "typed over";  // display only: kept
  edit[7] = "1999-01-01";  // adding stamps are kept
  edit[8] = "00:00:01";
  edit[9] = "2024-04-02";
  edit[10] = "10:00:00";
  edit.erase(3);
  const PgStoreResult r = s.store(edit, 2);
  ASSERT_EQ(r.kind, PgStoreResult::Kind::kStored) << r.words;
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(s.row(2).values, (PgValues{{1, "A1x"},
                                       {2, "6"},
                                       {4, "2024-02-29"},
                                       {6, "shown"},
                                       {7, "2024-03-01"},
                                       {8, "09:15:00"},
                                       {9, "2024-04-02"},
                                       {10, "10:00:00"}}));
  const PgStoreResult gone = s.store(edit, 40);
  EXPECT_EQ(gone.kind, PgStoreResult::Kind::kFailed);
  EXPECT_NE(gone.words.find("Row 40"), std::string::npos) << gone.words;
  const PgStoreResult added = s.store(record("B2", "1"), 0);
  EXPECT_EQ(added.row, 3);
  EXPECT_EQ(s.count().rows, 2);
}

TEST_F(PgSheetTest, AUniqueValueTakenNamesTheField) {
  PgSheet s;
  open_with(s, {record("A1", "5"), record("B2", "6")});
  struct Case {
    PgValues values;
    long long edit_row;
    std::string field;
  };
  const Case cases[] = {
      {record("A1", "7"), 0, "CODE"},
      {record("C3", "5.000"), 0, "PRICE"},
      {record("B2", "8"), 2, "CODE"},
      {record("A1", "6.0"), 2, "PRICE"},
  };
  for (const Case& c : cases) {
    const PgStoreResult r = s.store(c.values, c.edit_row);
    EXPECT_EQ(r.kind, PgStoreResult::Kind::kTaken) << r.words;
    EXPECT_EQ(r.field, c.field);
  }
  EXPECT_EQ(s.count().rows, 2);
  const std::string id = s.record_id();
  EXPECT_NE(id, "") << "the refused record keeps its id for its next try";
  EXPECT_EQ(s.store(record("C3", "7"), 0).kind, PgStoreResult::Kind::kStored);
  EXPECT_EQ(q("SELECT code FROM " + own_table() + " WHERE xelo_record_id = '" + id + "'"), "C3");
  EXPECT_EQ(s.record_id(), "") << "the next record gets an id of its own";
}

TEST_F(PgSheetTest, NumbersInTheFormsTheInputLineGivesReadBackAsTheServerWritesThem) {
  PgSheet s;
  open_with(s, {});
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
    const PgStoreResult r = s.store({{1, "N" + c.typed}, {2, c.typed}, {3, "-0"}}, 0);
    ASSERT_EQ(r.kind, PgStoreResult::Kind::kStored) << c.typed << ": " << r.words;
    EXPECT_EQ(s.cell(2, static_cast<int>(r.row)).value.value_or(""), c.read);
    EXPECT_EQ(s.cell(3, static_cast<int>(r.row)).value.value_or(""), "0");
  }
}

TEST_F(PgSheetTest, TextIsUtf8AndStaysAsTyped) {
  PgSheet s;
  open_with(s, {});
  const std::string text = "Caf\xc3\xa9 \xe2\x94\x80 'quoted' \"and\" \\ ; --";
  const PgStoreResult r = s.store({{1, text}}, 0);
  ASSERT_EQ(r.kind, PgStoreResult::Kind::kStored) << r.words;
  EXPECT_EQ(s.cell(1, static_cast<int>(r.row)).value.value_or(""), text);
  EXPECT_TRUE(s.taken(1, text, 0).taken);
  const PgStoreResult cp437 = s.store({{1, "Caf\x82"}}, 0);
  EXPECT_EQ(cp437.kind, PgStoreResult::Kind::kFailed) << "code page 437 is not UTF-8";
  EXPECT_NE(cp437.words.find("UTF8"), std::string::npos) << cp437.words;
}

TEST_F(PgSheetTest, AValueTheColumnCannotHoldIsNotStored) {
  PgSheet s;
  open_with(s, {});
  const PgStoreResult r = s.store({{1, "A1"}, {2, "five"}}, 0);
  EXPECT_EQ(r.kind, PgStoreResult::Kind::kFailed);
  EXPECT_NE(r.words.find("Not stored: invalid input syntax for type numeric"), std::string::npos)
      << r.words;
  EXPECT_EQ(s.count().rows, 0);
}

}  // namespace
