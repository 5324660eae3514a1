// The start of a run whose --sheet is a connection string: the table of
// the image's name (or --table's), the ranges file beside the image, and
// whatever cannot serve refused in words before the screen is taken,
// nothing written in the table or beside the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "entry/session.h"
#include "records/tests/image_fixture.h"
#include "records/tests/pg_env.h"
#include "tests/support/temp_dir.h"

namespace entry {
namespace {

using records::CellRange;

namespace fs = std::filesystem;
using records::testing::FieldDef;
using records::testing::image_bytes;

class PgStart : public records_test::PgTest {
 protected:
  std::unique_ptr<Session> start(std::vector<std::string> args, std::string& why) {
    Options o;
    args.push_back((dir_ / "ORD.IMG").string());
    EXPECT_TRUE(parse_options(args, o, why)) << why;
    return Session::start(o, nullptr, why);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  test_support::TempDir dir_{"entry_pg_start"};
  const FieldDef code_{"CODE", "A", 1, 7, 4, "A", 'M'};
  const FieldDef town_{"TOWN", "A", 2, 7, 5, "B", 'O'};
};

TEST_F(PgStart, TheTableOfTheImagesNameAndTheRangesBesideTheImage) {
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS ord; DROP TABLE IF EXISTS other"), "");
  dir_.write("ORD.IMG", image_bytes({code_, records::testing::range(town_, "TOWNS")}));
  dir_.write("ORD.RNG", "TOWNS=B2:B9\n");
  std::string why;
  const auto s = start({"--sheet", db().conninfo()}, why);
  ASSERT_TRUE(s) << why;
  EXPECT_EQ(s->sheet->name(), "table ord");
  EXPECT_EQ(s->fields[1].range, (CellRange{{2, 2}, {2, 9}}));
  const auto t = start({"--sheet", db().conninfo(), "--table", "Other"}, why);
  ASSERT_TRUE(t) << why;
  EXPECT_EQ(t->sheet->name(), "table other");
  EXPECT_EQ(db().query("SELECT count(*) FROM pg_class WHERE relname IN ('ord', 'other')"), "0")
      << "nothing made before a store";
}

// The server or the database that cannot be had is told first, before
// what the image's files lack.
TEST_F(PgStart, TheDatabaseIsReachedFirst) {
  dir_.write("ORD.IMG", image_bytes({code_, records::testing::range(town_, "TOWNS")}));
  dir_.write("ORD.RNG", "TOWNS B2\n");
  Options o;
  std::string why;
  ASSERT_TRUE(parse_options(
      {"--sheet", db().conninfo("xelo", "nosuchdb"), (dir_ / "ORD.IMG").string()}, o, why));
  std::vector<std::string> refusals;
  EXPECT_FALSE(Session::start(o, nullptr, refusals));
  ASSERT_EQ(refusals.size(), 2u) << ::testing::PrintToString(refusals);
  EXPECT_NE(refusals[0].find("database \"nosuchdb\" does not exist"), std::string::npos)
      << refusals[0];
  EXPECT_EQ(refusals[1], (dir_ / "ORD.RNG").string() + ": line 1: not NAME=A1:B20");
}

TEST_F(PgStart, WhatCannotServeIsRefusedAndNothingWritten) {
  ASSERT_EQ(db().sql("DROP TABLE IF EXISTS ord; DROP TABLE IF EXISTS bad; "
                     "CREATE TABLE bad (xelo_row_number bigint GENERATED ALWAYS AS IDENTITY "
                     "PRIMARY KEY, xelo_record_id uuid UNIQUE, code text UNIQUE, town date)"),
            "");
  const std::string uri = "postgresql:///xelo?host=" + db().dir().string() + "&user=xelo";
  struct Case {
    std::vector<FieldDef> fields;
    std::vector<std::string> args;
    std::string said;  // a part of the words
  };
  const Case cases[] = {
      {{code_},
       {"--sheet", db().conninfo("xelo", "nosuchdb")},
       "database \"nosuchdb\" does not exist"},
      {{code_}, {"--sheet", db().conninfo("nobody")}, "role \"nobody\" does not exist"},
      {{code_}, {"--sheet", db().conninfo("clerk") + " passfile=/nonexistent"}, "PGPASSWORD"},
      {{code_}, {"--sheet", "postgresql://clerk:clerk-secret@/xelo"}, "holds a password"},
      {{code_}, {"--sheet", "postgresql://%zz"}, "cannot be read"},
      {{code_}, {"--sheet", "nosuchkey=1"}, "give ./ before it"},
      {{code_, town_},
       {"--sheet", uri, "--table", "bad"},
       "The column \"town\" of table \"bad\" is date (field TOWN), not text."},
      {{records::testing::bounds(code_, "!C2", "NONE")},
       {"--sheet", uri},
       "The cell C2 of a bound cannot be read from table ord: no field fills column C"},
      {{records::testing::bounds(code_, "NONE", "!A1")},
       {"--sheet", uri},
       "The cell A1 of a bound cannot be read from table ord: row 1 holds the field names"},
      {{code_}, {"--sheet", uri, "--row", "2"}, "table ord does not exist yet, so it has no row 2"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_.path());
    fs::create_directory(dir_.path());
    dir_.write("ORD.IMG", image_bytes(c.fields));
    std::string why;
    EXPECT_FALSE(start(c.args, why)) << c.said;
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    EXPECT_EQ(why.find("clerk-secret"), std::string::npos) << "a password is never repeated";
    EXPECT_EQ(files(), std::vector<std::string>{"ORD.IMG"}) << c.said;
  }
  EXPECT_EQ(db().query("SELECT to_regclass('ord')::text"), "");
  EXPECT_EQ(db().query("SELECT count(*) FROM bad"), "0");
}

}  // namespace
}  // namespace entry
