// --compare and --verify-report as the command line runs them, over CSV
// sheets of one image: what is printed and the exit status.
#include "entry/double_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/tests/image_fixture.h"
#include "records/verify.h"
#include "tests/support/temp_dir.h"

namespace entry {
namespace {

using records::testing::FieldDef;
using records::testing::image_bytes;

// CODE is not unique as it stands. A test wraps it in unique() when records are to be matched by
// key and not by row.
const FieldDef kCode{"CODE", "A", 1, 7, 4, "A", 'M'};
const FieldDef kQty{"QTY", "N", 1, 12, 5, "B", 'O'};
// The line ends in CR LF, as the sheets' other lines here do.
constexpr char kHeader[] = "CODE,QTY\r\n";

// The value a figure's line gives, whatever the padding: "" for none.
std::string figure(const std::string& out, const std::string& name) {
  // The name must start a line and be followed by two spaces. This way "differences" does not stop
  // at "differences in QTY", where a single space follows. A hit within a line is passed over by
  // moving on one character.
  size_t at = 0;
  while ((at = out.find(name + "  ", at)) != std::string::npos) {
    if (at == 0 || out[at - 1] == '\n') {
      const size_t from = out.find_first_not_of(' ', at + name.size());
      return out.substr(from, out.find('\n', from) - from);
    }
    ++at;
  }
  return "";
}

// Calls the command's own function and reads what it returns, so no process is started. The files
// live in a temporary directory held by the fixture.
class DoubleEntryTest : public ::testing::Test {
 protected:
  // An argument with a dot that does not begin with "-" is taken as a file name and put in the
  // temporary directory: "ONE.CSV" is changed, "--csv" and "--table1=t" are not. An absolute path
  // comes through unchanged, since joining it to a directory gives the path itself.
  Printed run(std::vector<std::string> args) {
    for (std::string& a : args)
      if (a.find('.') != std::string::npos && a[0] != '-') a = (dir_ / a).string();
    // The year is fixed, so that the result does not hang on the day the tests run.
    return run_double_entry(args, 2026);
  }
  test_support::TempDir dir_{"double_entry"};
};

TEST_F(DoubleEntryTest, CompareCases) {
  using Figures = std::vector<std::pair<std::string, std::string>>;
  // keyed makes CODE the unique field. told holds pieces of text that must appear somewhere in the
  // output, and figures the values of single lines.
  struct Case {
    const char* name;
    bool keyed;
    std::string one, two;
    int status;
    std::vector<std::string> told;
    Figures figures;
  };
  // The figures can be worked out by hand. One changed value among 2 records of 2 fields is 1 in
  // 4, or 250.0 per 1,000. Without a key, rows 2 and 3 are swapped between the sheets, so both
  // fields differ in both rows: 4 differences. With a key, A1 is still matched when C3 pushes it
  // down to row 3. A key held twice matches nothing, hence 0 records in both.
  const Case cases[] = {
      {"equal sheets",
       true,
       "A1,5\r\nB2,7\r\n",
       "A1,5\r\nB2,7\r\n",
       0,
       {},
       {{"records in both", "2"}, {"differences", "0"}}},
      {"a changed value",
       true,
       "A1,5\r\nB2,7\r\n",
       "A1,5\r\nB2,8\r\n",
       1,
       {"B2   3/3   QTY    7        8\n"},
       {{"differences in QTY", "1"}, {"errors per 1,000 fields", "250.0"}}},
      {"5 typed as 5.0", true, "A1,5\r\n", "A1,5.0\r\n", 0, {}, {{"differences", "0"}}},
      {"missing from the second",
       true,
       "A1,5\r\nB2,7\r\n",
       "A1,5\r\n",
       1,
       {"only in ONE.CSV: B2 (row 3)"},
       {{"only in ONE.CSV", "1"}}},
      {"missing from the first",
       true,
       "A1,5\r\n",
       "C3,1\r\nA1,5\r\n",
       1,
       {"only in TWO.CSV: C3 (row 2)"},
       {{"only in TWO.CSV", "1"}, {"records in both", "1"}}},
      {"no unique field: matched by row",
       false,
       "A1,5\r\nB2,7\r\n",
       "B2,7\r\nA1,5\r\n",
       1,
       {"record  rows  field", "row 2   2/2   CODE   A1"},
       {{"differences", "4"}}},
      {"a key held twice",
       true,
       "A1,5\r\nA1,6\r\n",
       "A1,5\r\n",
       1,
       {"held more than once in ONE.CSV: A1 (rows 2, 3)"},
       {{"records in both", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three files are written anew for each case under the same names, the image too, since
    // keyed changes its fields.
    dir_.write("ORD.IMG", image_bytes({c.keyed ? records::testing::unique(kCode) : kCode, kQty}));
    dir_.write("ONE.CSV", kHeader + c.one);
    dir_.write("TWO.CSV", kHeader + c.two);
    const Printed p = run({"--compare", "ONE.CSV", "TWO.CSV", "ORD.IMG"});
    // Status 1 means that the sheets differ, which is a result and not an error, so the error text
    // must be empty there as well.
    EXPECT_EQ(p.status, c.status) << p.out << p.err;
    EXPECT_EQ(p.err, "");
    for (const std::string& t : c.told)
      EXPECT_NE(p.out.find(t), std::string::npos) << t << "\n" << p.out;
    for (const auto& [name, value] : c.figures) EXPECT_EQ(figure(p.out, name), value) << name;
  }
}

TEST_F(DoubleEntryTest, CompareErrorsExitTwo) {
  dir_.write("ORD.IMG", image_bytes({kCode, kQty}));
  // A header alone is a sound sheet without records, so the refusals below come from the fault of
  // each case.
  dir_.write("ONE.CSV", kHeader);
  dir_.write("OTHER.CSV", "NAME,QTY\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string told;
  };
  const Case cases[] = {
      {{"--compare", "ONE.CSV", "ORD.IMG"}, "--compare takes SHEET1 SHEET2 IMAGE"},
      {{"--compare", "ONE.CSV", "ONE.CSV", "NONE.IMG"}, "NONE.IMG"},
      {{"--compare", "ONE.CSV", "OTHER.CSV", "ORD.IMG"}, "not the field names"},
      {{"--compare", "--table1=t", "ONE.CSV", "ONE.CSV", "ORD.IMG"}, "connection string"},
      {{"--compare", "--verify-report", "ORD.IMG"}, "one of them"},
      {{"--compare", "--csv", "ONE.CSV", "ONE.CSV", "ORD.IMG"}, "--csv goes with --verify-report"},
  };
  for (const Case& c : cases) {
    const Printed p = run(c.args);
    EXPECT_EQ(p.status, 2) << c.told;
    EXPECT_NE(p.err.find(c.told), std::string::npos) << p.err;
  }
}

TEST_F(DoubleEntryTest, TheReportOfASheetsVerification) {
  const std::vector<FieldDef> defs{records::testing::unique(kCode), kQty};
  dir_.write("ORD.IMG", image_bytes(defs));
  // Three records are stored and one is verified below, which leaves 2 for "records not verified".
  dir_.write("ORD.CSV", std::string(kHeader) + "A1,5\r\nB2,7\r\nC3,9\r\n");
  std::vector<records::Field> fields;
  std::string why;
  ASSERT_TRUE(records::build_fields(records::testing::defs_of(defs), {}, {}, fields, why)) << why;
  // Must name the file that the report finds by itself, ORD.CSV beside ORD.IMG, because the first
  // run gives no --sheet.
  const records::SheetPlace place{(dir_ / "ORD.CSV").string(), ""};
  // Row 2 was typed again with QTY 6 against the stored 5, and the first entry was kept. That
  // gives 1 record, 2 fields compared, 1 difference, "first entry right" 1 and "both wrong" 0. The
  // digest is taken from the values that row 2 holds.
  records::Verification v{2,
                          records::record_digest(fields, {"A1", "5"}),
                          "vera",
                          "2026-01-01 10:00:00",
                          {{"QTY", "5", "6", records::Choice::kFirst, "5"}},
                          0};
  ASSERT_EQ(records::keep_verification(place, v, 0), "");
  const Printed plain = run({"--verify-report", "ORD.IMG"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  const std::pair<std::string, std::string> figures[] = {
      {"records verified", "1"},   {"records not verified", "2"}, {"fields compared", "2"},
      {"differences in QTY", "1"}, {"first entry right", "1"},    {"both wrong", "0"}};
  for (const auto& [name, value] : figures) EXPECT_EQ(figure(plain.out, name), value) << name;
  // The image is named without its extension here. "ORD" has no dot for run() to go by, so the
  // directory is added by hand.
  const Printed csv =
      run({"--verify-report", "--csv", "--sheet", "ORD.CSV", (dir_ / "ORD").string()});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // rfind from position 0 matches only at the very start, so these two lines must open the output.
  EXPECT_EQ(csv.out.rfind("figure,value\r\nrecords verified,1\r\n", 0), 0u) << csv.out;
}

TEST(DoubleEntryMode, ToldFromTheFormsOptions) {
  struct Case {
    std::vector<std::string> args;
    bool mode;
  };
  // A prefix counts when it fits one option alone. "--veri" fits both --verify and --verify-report
  // and "--co" both --compare and --colours, so they are left to the form's options; "--verify-"
  // can only be the report. "--verify" in full is itself, though the report's name begins with it.
  // After "--", "--compare" is an image's name.
  const Case cases[] = {
      {{"--compare", "A", "B", "I"}, true},
      {{"--comp", "A", "B", "I"}, true},
      {{"--veri", "I"}, false},
      {{"--verify-", "I"}, true},
      {{"--verify", "I"}, false},
      {{"--verify", "--from", "3", "I"}, false},
      {{"--verify-r", "I"}, true},
      {{"--ver"}, false},
      {{"--co=1,2,3,4,5", "I"}, false},
      {{"--", "--compare"}, false},
      {{"I"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(double_entry_mode(c.args), c.mode) << c.args[0];
}

}  // namespace
}  // namespace entry
