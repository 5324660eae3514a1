// A record stored through this library alone, with no screen or terminal:
// into a CSV sheet and into a private cluster's table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagedef/check.h"
#include "records/csv_sheet.h"
#include "records/fields.h"
#ifdef XELO_HAVE_PG
#include "records/pg_sheet.h"
#include "records/tests/pg_cluster.h"
#endif

namespace records {
namespace {

// CODE must be unique and QTY has a lower bound of 1. The helper returns a value, which an ASSERT
// does not allow, so a failed build is only recorded and the fields are returned as they are.
std::vector<Field> order_fields() {
  std::vector<imagedef::FieldDef> defs(2);
  defs[0] = {"A", 7, 1, 1, 4, "CODE", "", 'M', imagedef::Check::unique()};
  defs[1] = {"N", 7, 2, 2, 5, "QTY", "", 'O', imagedef::Check::bounds("1", "NONE")};
  std::vector<Field> fields;
  std::string why;
  EXPECT_TRUE(build_fields(defs, {}, {}, fields, why)) << why;
  return fields;
}

// The values stand in the order of order_fields(): CODE, then QTY.
Record record_of(const std::string& code, const std::string& qty) {
  return Record{{code, qty}};
}

TEST(StoreAlone, IntoACsvSheet) {
  // mkdtemp writes the name it chose over the X's, so the string has to be one that can be
  // changed.
  std::string dir = (std::filesystem::temp_directory_path() / "records-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::filesystem::path file = std::filesystem::path(dir) / "ORD.CSV";
  const std::vector<Field> fields = order_fields();
  CsvSheet sheet(file);
  ASSERT_EQ(sheet.open(columns_of(fields), lookups_of(fields), 0), "");
  const StoreResult first = sheet.store(record_of("AB", "5"), 0, {});
  EXPECT_EQ(first.outcome, StoreResult::Outcome::kStored);
  EXPECT_EQ(first.row, 2);
  // Only CODE repeats; another QTY does not make the record a new one.
  EXPECT_EQ(sheet.store(record_of("AB", "6"), 0, {}).outcome, StoreResult::Outcome::kTaken);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The whole file is compared: one line of names, one record, both ended by CR LF, and nothing of
  // the refused AB,6.
  EXPECT_EQ(text.str(), "CODE,QTY\r\nAB,5\r\n");
  std::filesystem::remove_all(dir);
}

#ifdef XELO_HAVE_PG
// The same fields and records as in the CSV case, with the same two outcomes expected of the
// table.
TEST(StoreAlone, IntoAClustersTable) {
  records_test::PgCluster db;
  // A reason that says "skipped" skips the test; another reason fails it on the next line.
  if (db.why().find("skipped") != std::string::npos) GTEST_SKIP() << db.why();
  ASSERT_EQ(db.why(), "");
  ASSERT_TRUE(db.running() || db.start());
  const std::vector<Field> fields = order_fields();
  // Declared after the cluster, the sheet is destroyed before it.
  PgSheet sheet(db.conninfo(), "orders");
  ASSERT_EQ(sheet.open(columns_of(fields), lookups_of(fields), 0), "");
  EXPECT_EQ(sheet.store(record_of("AB", "5"), 0, {}).outcome, StoreResult::Outcome::kStored);
  EXPECT_EQ(sheet.store(record_of("AB", "6"), 0, {}).outcome, StoreResult::Outcome::kTaken);
}
#endif

}  // namespace
}  // namespace records
