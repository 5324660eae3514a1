// --compare of a table against a CSV file, and a table's verifications
// kept and reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/double_entry.h"
#include "records/pg_sheet.h"
#include "records/tests/image_fixture.h"
#include "records/tests/pg_env.h"
#include "records/verify.h"
#include "tests/support/temp_dir.h"

namespace entry {
namespace {

using records::testing::FieldDef;
using records::testing::image_bytes;

class PgDoubleEntry : public records_test::PgTest {
 protected:
  void SetUp() override {
    records_test::PgTest::SetUp();
    ASSERT_EQ(db().sql("DROP TABLE IF EXISTS ord; DROP TABLE IF EXISTS ord_xelo_verify; DROP "
                       "TABLE IF EXISTS ord_xelo_log"),
              "");
    dir_.write("ORD.IMG", image_bytes(defs_));
    ASSERT_TRUE(records::build_fields(records::testing::defs_of(defs_), {}, {}, fields_, why_));
    records::PgSheet t(db().conninfo(), "ord");
    ASSERT_EQ(t.open(records::columns_of(fields_), {}, 0), "");
    for (const auto& [code, qty] : {std::pair{"A1", "5"}, std::pair{"B2", "7"}})
      ASSERT_EQ(t.store(records::Record{{code, qty}}, 0, {}).outcome,
                records::StoreResult::Outcome::kStored);
  }
  test_support::TempDir dir_{"pg_double_entry"};
  const std::vector<FieldDef> defs_{records::testing::unique({"CODE", "A", 1, 7, 4, "A", 'M'}),
                                    {"QTY", "N", 1, 12, 5, "B", 'O'}};
  std::vector<records::Field> fields_;
  std::string why_;
};

TEST_F(PgDoubleEntry, ATableAgainstACsvFile) {
  struct Case {
    std::string csv;
    int status;
  };
  const Case cases[] = {{"CODE,QTY\r\nB2,7.0\r\nA1,5\r\n", 0}, {"CODE,QTY\r\nA1,6\r\n", 1}};
  for (const Case& c : cases) {
    dir_.write("ONE.CSV", c.csv);
    const Printed p = run_double_entry({"--compare", "--table1=ord", db().conninfo(),
                                        (dir_ / "ONE.CSV").string(), (dir_ / "ORD").string()},
                                       2026);
    EXPECT_EQ(p.status, c.status) << p.out << p.err;
  }
}

TEST_F(PgDoubleEntry, TheTablesVerificationsKeptAndReported) {
  const records::SheetPlace place{db().conninfo(), "ord"};
  records::Verification v{2,
                          records::record_digest(fields_, {"A1", "5"}),
                          "vera",
                          "2026-01-01 10:00:00",
                          {{"QTY", "5", "6", records::Choice::kFirst, "5"}},
                          0};
  ASSERT_EQ(records::keep_verification(place, v, 0), "");
  records::Verification again = v;
  again.verifier = "otto";
  EXPECT_NE(records::keep_verification(place, again, 0).find("verified meanwhile"),
            std::string::npos);
  records::Verifications vs;
  ASSERT_EQ(records::read_verifications(place, vs), "");
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs.at(2).verifier, "vera");
  ASSERT_EQ(vs.at(2).differences.size(), 1u);
  EXPECT_EQ(vs.at(2).differences[0].second, "6");
  const Printed p = run_double_entry(
      {"--verify-report", "--csv", "--sheet", db().conninfo(), (dir_ / "ORD").string()}, 2026);
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out.rfind("figure,value\r\nrecords verified,1\r\nrecords not verified,1\r\n", 0), 0u)
      << p.out;
}

// A verification that changes the row is kept in the edit's statement: the
// row, its log line and the verification share one transaction, and a
// verification made meanwhile refuses the edit with it.
TEST_F(PgDoubleEntry, AVerificationKeptWithItsEditInOneStatement) {
  struct Case {
    bool verified_meanwhile;
    records::StoreResult::Outcome outcome;
    std::string qty;  // as the row stands after
  };
  const Case cases[] = {{false, records::StoreResult::Outcome::kStored, "6"},
                        {true, records::StoreResult::Outcome::kChanged, "5"}};
  for (const Case& c : cases) {
    SetUp();
    const records::SheetPlace place{db().conninfo(), "ord"};
    records::PgSheet t(db().conninfo(), "ord");
    t.set_change_log({true, "vera", [] { return records::Moment{2026, 1, 1, 10, 0, 0}; }});
    ASSERT_EQ(t.open(records::columns_of(fields_), {}, 2), "");
    if (c.verified_meanwhile) {
      records::Verification other{2, "x", "otto", "2026-01-01 09:00:00", {}, 0};
      ASSERT_EQ(records::keep_verification(place, other, 0), "");
    }
    records::Verification v{
        2, "", "vera", "2026-01-01 10:00:00", {{"QTY", "5", "6", records::Choice::kSecond, "6"}},
        0};
    const records::VerificationToKeep keep{&v, 0, {false, false}};
    records::Record rec{{std::nullopt, "6"}, true, &keep};
    const records::StoreResult res = t.store(rec, 2, {});
    EXPECT_EQ(res.outcome, c.outcome) << res.words;
    EXPECT_EQ(db().query("SELECT qty::text FROM ord WHERE xelo_row_number = 2"), c.qty);
    const std::string verify_xmin =
        db().query("SELECT xmin::text FROM ord_xelo_verify WHERE verifier = 'vera'");
    if (c.verified_meanwhile) {
      EXPECT_NE(res.words.find("verified meanwhile"), std::string::npos) << res.words;
      EXPECT_EQ(verify_xmin, "");
      EXPECT_EQ(db().query("SELECT count(*) FROM ord_xelo_log WHERE what = 'verify'"), "0");
      continue;
    }
    EXPECT_NE(verify_xmin, "");
    EXPECT_NE(v.number, 0u);
    EXPECT_EQ(v.digest, records::record_digest(fields_, {"A1", "6"}));
    EXPECT_EQ(db().query("SELECT digest FROM ord_xelo_verify WHERE verifier = 'vera'"), v.digest);
    EXPECT_EQ(db().query("SELECT xmin::text FROM ord WHERE xelo_row_number = 2"), verify_xmin);
    EXPECT_EQ(db().query("SELECT xmin::text FROM ord_xelo_log WHERE what = 'verify'"), verify_xmin);
  }
}

}  // namespace
}  // namespace entry
