// What needs no server: which connection strings are refused, the record
// ids, the columns of the fields and whether a table's catalog fits them.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "records/pg_connection.h"
#include "records/pg_record_id.h"
#include "records/pg_schema.h"

namespace {

using records::Column;
using records::ValueKind;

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
    const std::string why = records::PgConnection::refused(c.conninfo);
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
    ASSERT_EQ(records::new_record_id(id), "");
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(PgSchema, ColumnsOfTheFields) {
  struct Case {
    Column column;
    std::string name, type;
  };
  const Case cases[] = {
      {{"CODE", 1, ValueKind::kText, true}, "code", "text"},
      {{"PRICE_2", 2, ValueKind::kNumber, false}, "price_2", "numeric"},
      {{"QTY", 3, ValueKind::kInteger, false}, "qty", "bigint"},
      {{"DUE", 4, ValueKind::kDate, false}, "due", "date"},
      {{"EDITTIME", 7, ValueKind::kTime, false}, "edittime", "time without time zone"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(records::column_name(c.column), c.name);
    EXPECT_EQ(records::column_type(c.column), c.type) << c.name;
  }
}

TEST(PgSchema, FieldsThatCannotBeColumns) {
  const Column a{"A", 1, ValueKind::kText, false};
  struct Case {
    std::vector<Column> columns;
    std::string said;  // "" fits
  };
  const Case cases[] = {
      {{a, {"B", 256, ValueKind::kNumber, true}}, ""},
      {{}, "no field"},
      {{a, {"a", 2, ValueKind::kNumber, false}}, "Two fields are named a"},
      {{a, {"B", 1, ValueKind::kNumber, false}}, "share the column"},
      {{{"", 1, ValueKind::kText, false}}, "1 to 63"},
      {{{"B", 0, ValueKind::kText, false}}, "worksheet column"},
      {{{"B", 257, ValueKind::kText, false}}, "worksheet column"},
      {{{"XELO_ROW_NUMBER", 1, ValueKind::kText, false}}, "program's own"},
      {{{"xelo_record_id", 1, ValueKind::kText, false}}, "program's own"},
  };
  for (const Case& c : cases) {
    const std::string why = records::columns_problem(c.columns);
    if (c.said.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}

TEST(PgSchema, WhetherATableFits) {
  const std::vector<Column> fields = {{"CODE", 1, ValueKind::kText, true},
                                      {"TIME", 2, ValueKind::kTime, false}};
  using records::PgColumnInfo;
  using records::PgTableInfo;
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
  for (const Case& c : cases)
    EXPECT_EQ(records::table_misfit("t", fields, c.info), c.said) << c.what;
}

}  // namespace
