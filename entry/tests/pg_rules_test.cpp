// What needs no server: which connection strings are refused, the record
// ids, the fields' columns and whether a table's catalog fits an image.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "entry/pg_connection.h"
#include "entry/pg_record_id.h"
#include "entry/pg_schema.h"

namespace {

using entry::PgField;

TEST(PgConnectionString, APasswordInItIsRefusedAndNeverRepeated) {
  struct Case {
    std::string conninfo;
    std::string said;  // "" may be used
  };
  const Case cases[] = {
      {"postgresql://clerk@db.example/sales", ""},
      {"postgresql:///sales?host=/run/postgresql", ""},
      {"host=db.example dbname=sales user=clerk passfile=/home/clerk/.pgpass", ""},
      {"service=sales", ""},
      {"sales", ""},
      {"", ""},
      {"postgresql://clerk:s3cret@db.example/sales", "holds a password"},
      {"postgres://clerk:s3cret@db.example:5433/sales?sslmode=require", "holds a password"},
      {"postgresql://db.example/sales?password=s3cret", "holds a password"},
      {"host=db.example user=clerk password=s3cret", "holds a password"},
      {"host=db.example password='s3 cret'", "holds a password"},
      {"password= host=db.example", "holds a password"},
      {"host=db.example password s3cret", "cannot be read; give the password in PGPASSWORD"},
      {"host=db.example dbname='sales", "cannot be read"},
      {"postgresql://db.example/sales?nosuchkey=1", "cannot be read: invalid URI query parameter"},
      {"postgresql://%zz", "cannot be read"},
      {"nosuchkey=1", "cannot be read"},
  };
  for (const Case& c : cases) {
    const std::string why = entry::PgConnection::refused(c.conninfo);
    if (c.said.empty()) {
      EXPECT_EQ(why, "") << c.conninfo;
      continue;
    }
    EXPECT_NE(why.find(c.said), std::string::npos) << c.conninfo << ": " << why;
    EXPECT_EQ(why.find("s3"), std::string::npos) << c.conninfo << ": " << why;
    if (why.find("password") != std::string::npos) {
      EXPECT_NE(why.find("PGPASSWORD or in ~/.pgpass"), std::string::npos) << why;
    }
  }
}

TEST(PgRecordId, RandomVersionFourUuids) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id;
    ASSERT_EQ(entry::new_record_id(id), "");
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(PgSchema, ColumnsOfTheFields) {
  struct Case {
    PgField field;
    std::string name, type;
    bool kept;
  };
  const Case cases[] = {
      {{"CODE", 'A', 1, 'M', 0, true}, "code", "text", false},
      {{"PRICE_2", 'N', 2, 'O', 0, false}, "price_2", "numeric", false},
      {{"QTY", 'I', 3, 'O', 0, false}, "qty", "bigint", false},
      {{"DUE", 'D', 4, 'M', 0, false}, "due", "date", false},
      {{"SHOWN", 'N', 5, 'D', 0, false}, "shown", "numeric", true},
      {{"EDITED", 'D', 6, 'S', 1, false}, "edited", "date", false},
      {{"EDITTIME", 'D', 7, 'S', 2, false}, "edittime", "time without time zone", false},
      {{"ADDED", 'D', 8, 'S', 3, false}, "added", "date", true},
      {{"ADDTIME", 'D', 9, 'S', 4, false}, "addtime", "time without time zone", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry::column_name(c.field), c.name);
    EXPECT_EQ(entry::column_type(c.field), c.type) << c.name;
    EXPECT_EQ(entry::kept_on_edit(c.field), c.kept) << c.name;
  }
}

TEST(PgSchema, FieldsThatCannotBeColumns) {
  const PgField a{"A", 'A', 1, 'O', 0, false};
  struct Case {
    std::vector<PgField> fields;
    std::string said;  // "" fits
  };
  const Case cases[] = {
      {{a, {"B", 'N', 256, 'M', 0, true}}, ""},
      {{}, "no field"},
      {{a, {"a", 'N', 2, 'O', 0, false}}, "Two fields are named a"},
      {{a, {"B", 'N', 1, 'O', 0, false}}, "share the column"},
      {{{"", 'A', 1, 'O', 0, false}}, "1 to 63"},
      {{{"B", 'X', 1, 'O', 0, false}}, "type"},
      {{{"B", 'A', 0, 'O', 0, false}}, "worksheet column"},
      {{{"B", 'A', 257, 'O', 0, false}}, "worksheet column"},
      {{{"B", 'A', 1, 'Q', 0, false}}, "requirement"},
      {{{"B", 'D', 1, 'S', 0, false}}, "stamp kind"},
      {{{"XELO_ROW_NUMBER", 'A', 1, 'O', 0, false}}, "program's own"},
      {{{"xelo_record_id", 'A', 1, 'O', 0, false}}, "program's own"},
  };
  for (const Case& c : cases) {
    const std::string why = entry::fields_problem(c.fields);
    if (c.said.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}

TEST(PgSchema, WhetherATableFits) {
  const std::vector<PgField> fields = {{"CODE", 'A', 1, 'M', 0, true},
                                       {"TIME", 'D', 2, 'S', 2, false}};
  using entry::PgColumnInfo;
  using entry::PgTableInfo;
  const PgTableInfo fits{{{"xelo_row_number", "bigint", true},
                          {"xelo_record_id", "uuid", false},
                          {"code", "text", false},
                          {"time", "time without time zone", false},
                          {"other", "integer", false}},
                         {{"t_pkey", "xelo_row_number"},
                          {"t_xelo_record_id_key", "xelo_record_id"},
                          {"t_code_key", "code"}}};
  struct Case {
    std::string what;
    PgTableInfo info;
    std::string said;
  };
  auto with = [&](auto change) {
    PgTableInfo t = fits;
    change(t);
    return t;
  };
  const Case cases[] = {
      {"fits", fits, ""},
      {"no row number", with([](PgTableInfo& t) { t.columns.erase(t.columns.begin()); }),
       "The table \"t\" has no column \"xelo_row_number\" (the program's own)."},
      {"row number of its own", with([](PgTableInfo& t) { t.columns[0].identity = false; }),
       "The column \"xelo_row_number\" of table \"t\" is not an identity column (the program's "
       "own)."},
      {"row number not unique", with([](PgTableInfo& t) { t.unique.erase(t.unique.begin()); }),
       "The column \"xelo_row_number\" of table \"t\" has no UNIQUE constraint (the program's "
       "own)."},
      {"record id as text", with([](PgTableInfo& t) { t.columns[1].type = "text"; }),
       "The column \"xelo_record_id\" of table \"t\" is text (the program's own), not uuid."},
      {"no field column", with([](PgTableInfo& t) { t.columns.erase(t.columns.begin() + 2); }),
       "The table \"t\" has no column \"code\" (field CODE)."},
      {"stamp as date", with([](PgTableInfo& t) { t.columns[3].type = "date"; }),
       "The column \"time\" of table \"t\" is date (field TIME), not time without time zone."},
      {"unique field without constraint", with([](PgTableInfo& t) { t.unique.pop_back(); }),
       "The column \"code\" of table \"t\" has no UNIQUE constraint (field CODE)."},
  };
  for (const Case& c : cases) EXPECT_EQ(entry::table_misfit("t", fields, c.info), c.said) << c.what;
}

}  // namespace
