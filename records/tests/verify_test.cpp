// What a verification keeps beside a CSV sheet: read back, the latest of a
// row counting, a second verifier refused, a record changed since counted
// as not verified, and the report's figures.
#include "records/verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace records {
namespace {

// Three fields in cell order: CODE, which must be unique, QTY, and ADDED, a stamp because of its
// 'S'. The rows below follow this order, so cells[2] is the cell the digest skips, and two fields
// of each record are typed.
std::vector<Field> order_fields() {
  std::vector<imagedef::FieldDef> defs(3);
  defs[0] = {"A", 7, 1, 1, 4, "CODE", "", 'M', imagedef::Check::unique()};
  defs[1] = {"N", 7, 2, 2, 5, "QTY", "", 'O', imagedef::Check::none()};
  defs[2] = {"D", 7, 3, 3, 10, "ADDED", "", 'S', imagedef::Check::stamp_of(1)};
  std::vector<Field> fields;
  std::string why;
  EXPECT_TRUE(build_fields(defs, {}, {}, fields, why)) << why;
  return fields;
}

// Each test gets its own directory and the path of a sheet that is never written, since keeping
// and reading verifications needs no more than its name. dir_ must stay declared before place_,
// whose initializer uses it.
class VerifyTest : public ::testing::Test {
 protected:
  // The digest is taken from r's own cells, so the result holds for r until a typed cell changes.
  // The number stays 0 because keeping the verification assigns it.
  Verification of(const SheetRow& r, std::vector<VerifiedField> d = {},
                  const std::string& who = "vera") const {
    return {r.row, record_digest(fields_, r.cells), who, "2026-03-04 05:06:07", std::move(d), 0};
  }
  // v is a copy, and the number it is given is lost with it. A test that needs the number reads it
  // back.
  std::string keep(Verification v, uint64_t known = 0) {
    return keep_verification(place_, v, known);
  }
  Verifications read() {
    Verifications vs;
    EXPECT_EQ(read_verifications(place_, vs), "");
    return vs;
  }
  test_support::TempDir dir_{"verify"};
  SheetPlace place_{(dir_ / "S.CSV").string(), ""};
  std::vector<Field> fields_ = order_fields();
  SheetRow r2_{2, {"A1", "5", "2026-01-01"}};
  SheetRow r3_{3, {"B2", "7", "2026-01-01"}};
};

TEST_F(VerifyTest, TheFileIsTheSheetsNameWithItsExtensionReplaced) {
  EXPECT_EQ(verify_path("/d/ORDERS.CSV"), "/d/ORDERS.VER.CSV");
  EXPECT_EQ(verify_table("orders"), "orders_xelo_verify");
}

TEST_F(VerifyTest, TheDigestLeavesTheStampsOut) {
  SheetRow later = r2_;
  // ADDED is a stamp, so a new date there leaves the digest equal. The QTY change below must alter
  // it.
  later.cells[2] = "2026-09-09";
  EXPECT_EQ(record_digest(fields_, r2_.cells), record_digest(fields_, later.cells));
  later.cells[1] = "6";
  EXPECT_NE(record_digest(fields_, r2_.cells), record_digest(fields_, later.cells));
  // Cells never run together: "A" "15" is not "A1" "5".
  EXPECT_NE(record_digest(fields_, {"A", "15", ""}), record_digest(fields_, {"A1", "5", ""}));
}

TEST_F(VerifyTest, KeptAndReadBackWithItsDifferences) {
  EXPECT_TRUE(read().empty());  // nothing kept yet
  ASSERT_EQ(keep(of(r2_, {{"QTY", "5", "6", Choice::kFirst, "5"}})), "");
  ASSERT_EQ(keep(of(r3_)), "");
  const Verifications vs = read();
  ASSERT_EQ(vs.size(), 2u);
  const Verification& v = vs.at(2);
  EXPECT_EQ(v.verifier, "vera");
  EXPECT_EQ(v.time, "2026-03-04 05:06:07");
  ASSERT_EQ(v.differences.size(), 1u);
  EXPECT_EQ(v.differences[0].second, "6");
  EXPECT_EQ(v.differences[0].choice, Choice::kFirst);
  EXPECT_TRUE(vs.at(3).differences.empty());
  const std::string text = dir_.read("S.VER.CSV");
  // rfind from position 0 can match nowhere but at the start, so the result 0 means that the text
  // begins with the header.
  EXPECT_EQ(text.rfind(verification_header(), 0), 0u);
  EXPECT_NE(text.find(",2,"), std::string::npos);
}

TEST_F(VerifyTest, ASecondVerifierOfTheSameRowIsRefused) {
  ASSERT_EQ(keep(of(r2_, {}, "vera")), "");
  // Opened before vera's verification was kept: known is 0.
  const std::string why = keep(of(r2_, {}, "otto"), 0);
  EXPECT_NE(why.find("verified meanwhile, by vera"), std::string::npos) << why;
  // The refused attempt left the file as it was.
  EXPECT_EQ(read().at(2).verifier, "vera");
  // Opened after it: the latest is the one known, and the new one counts.
  const uint64_t known = read().at(2).number;
  // Now known equals the number held for row 2, which is not greater, so the check passes. Otto's
  // lines begin further on in the file, and their higher number makes them the latest.
  ASSERT_EQ(keep(of(r2_, {}, "otto"), known), "");
  EXPECT_EQ(read().at(2).verifier, "otto");
}

TEST_F(VerifyTest, TheReportCountsOnlyVerificationsThatStillHold) {
  ASSERT_EQ(keep(of(r2_, {{"QTY", "5", "6", Choice::kFirst, "5"},
                          {"CODE", "A1", "A7", Choice::kNeither, "A1"}})),
            "");
  ASSERT_EQ(keep(of(r3_, {{"QTY", "9", "7", Choice::kSecond, "7"}})), "");
  // A row whose cells are all blank holds no record and counts on neither side, while row 5 holds
  // one that nobody verified.
  const SheetRow deleted{4, {"", "", ""}}, unverified{5, {"C3", "1", ""}};
  SheetRow r3_edited = r3_;
  struct Case {
    const char* name;
    std::vector<SheetRow> rows;
    long verified, not_verified, fields, differences, first, second, both;
  };
  // QTY goes from 7 to 8, so row 3 no longer gives the digest kept for it.
  r3_edited.cells[1] = "8";
  // When all hold, two verified records of two typed fields give 4 fields, and two differences in
  // row 2 plus one in row 3 give 3. Once row 3 has changed, its two fields and its difference drop
  // out, and it joins row 5 as not verified.
  const Case cases[] = {
      {"all hold", {r2_, r3_, deleted, unverified}, 2, 1, 4, 3, 1, 1, 1},
      {"row 3 changed since", {r2_, r3_edited, unverified}, 1, 2, 2, 2, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VerifyReport r = verify_report(fields_, c.rows, read());
    EXPECT_EQ(r.verified, c.verified);
    EXPECT_EQ(r.not_verified, c.not_verified);
    EXPECT_EQ(r.figures.fields, c.fields);
    EXPECT_EQ(r.figures.differences, c.differences);
    EXPECT_EQ(r.figures.first_right, c.first);
    EXPECT_EQ(r.figures.second_right, c.second);
    EXPECT_EQ(r.figures.both_wrong, c.both);
  }
  const std::string csv =
      csv_table(verify_report_table(verify_report(fields_, {r2_, r3_}, read())));
  // One QTY difference comes from row 2 and one from row 3.
  EXPECT_NE(csv.find("differences in QTY,2\r\n"), std::string::npos) << csv;
  // Three differences in four fields are 750 per 1,000. The quote before the comma closes a label
  // that holds a comma itself.
  EXPECT_NE(csv.find("errors per 1,000 fields\",750.0\r\n"), std::string::npos) << csv;
}

TEST_F(VerifyTest, AFileThatIsNoVerificationsIsRefused) {
  dir_.write("S.VER.CSV", verification_header() + "x,y\r\n");
  Verifications vs;
  EXPECT_NE(read_verifications(place_, vs).find("line 2"), std::string::npos);
  // Keeping parses the file first, so nothing is appended to one it cannot read.
  EXPECT_NE(keep(of(r2_)).find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace records
