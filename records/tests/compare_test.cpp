// Two sheets of one image typed apart, compared: matched by the unique
// field or by row, values as their types compare, the records only one
// holds, a key held twice, and the rows of a CSV sheet read whole.
#include "records/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/sheet_rows.h"
#include "tests/support/temp_dir.h"

namespace records {
namespace {

// The tests build their fields with fields_of and hand two short lists of rows to compare_sheets,
// then check the counts, the entries and the printed text of the Comparison that comes back. The
// cells of a row stand in the order of those fields: CODE, QTY, DUE, ADDED. The keyed flag decides
// whether CODE carries the unique check by which rows are matched. The last test takes the same
// fields through columns_of into read_sheet_rows, with real files in a temporary directory.
std::vector<Field> fields_of(bool keyed) {
  std::vector<imagedef::FieldDef> defs(4);
  defs[0] = {"A", 7,   1,
             1,   4,   "CODE",
             "",  'M', keyed ? imagedef::Check::unique() : imagedef::Check::none()};
  defs[1] = {"N", 7, 2, 2, 5, "QTY", "", 'O', imagedef::Check::none()};
  defs[2] = {"D", 7, 3, 3, 10, "DUE", "", 'O', imagedef::Check::none()};
  defs[3] = {"D", 7, 4, 4, 10, "ADDED", "", 'S', imagedef::Check::stamp_of(1)};
  std::vector<Field> fields;
  std::string why;
  // A fatal ASSERT needs a void function, so a refusal here is only reported with its reason and
  // the test goes on.
  EXPECT_TRUE(build_fields(defs, {}, {}, fields, why)) << why;
  return fields;
}

using Rows = std::vector<SheetRow>;

TEST(CompareSheets, Cases) {
  // Records begin at row 2, since row 1 of a sheet holds the field names.
  const Rows base{{2, {"A1", "5", "2026-01-02", "2026-01-01"}}, {3, {"B2", "7", "", "2026-01-01"}}};
  struct Case {
    const char* name;
    bool keyed;
    Rows second;
    // differences counts cells, while only1 and only2 count records. Matching by row pairs A1 with
    // B2 twice, and each pair differs in CODE, QTY and DUE: 2 x 3 = 6.
    size_t differences, only1, only2;
  };
  const Case cases[] = {
      {"equal sheets", true, base, 0, 0, 0},
      // Stamps differ from clerk to clerk and are no typed field.
      {"stamps only",
       true,
       {{2, {"A1", "5", "2026-01-02", "2026-02-01"}}, {3, {"B2", "7", "", "2026-02-02"}}},
       0,
       0,
       0},
      {"a changed value",
       true,
       {{2, {"A1", "6", "2026-01-02", ""}}, {3, {"B2", "7", "", ""}}},
       1,
       0,
       0},
      {"5 and 5.0",
       true,
       {{2, {"A1", "5.0", "2026-01-02", ""}}, {3, {"B2", "7.00", "", ""}}},
       0,
       0,
       0},
      {"matched by key, not row",
       true,
       {{2, {"B2", "7", "", ""}}, {3, {"A1", "5", "2026-01-02", ""}}},
       0,
       0,
       0},
      {"missing from the second", true, {{2, {"A1", "5", "2026-01-02", ""}}}, 0, 1, 0},
      {"missing from the first",
       true,
       {{2, {"A1", "5", "2026-01-02", ""}}, {3, {"B2", "7", "", ""}}, {4, {"C3", "1", "", ""}}},
       0,
       0,
       1},
      {"a deleted row is no record",
       true,
       {{2, {"A1", "5", "2026-01-02", ""}}, {3, {"", "", "", ""}}, {4, {"B2", "7", "", ""}}},
       0,
       0,
       0},
      {"no unique field: by row",
       false,
       {{2, {"B2", "7", "", ""}}, {3, {"A1", "5", "2026-01-02", ""}}},
       6,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison r = compare_sheets(fields_of(c.keyed), base, c.second);
    EXPECT_EQ(r.differences.size(), c.differences);
    EXPECT_EQ(r.only1.size(), c.only1);
    EXPECT_EQ(r.only2.size(), c.only2);
    EXPECT_EQ(r.agree(), c.differences + c.only1 + c.only2 == 0);
  }
}

TEST(CompareSheets, ADifferenceNamesItsKeyRowsFieldAndBothValues) {
  const Rows a{{2, {"A1", "5", "2026-01-02", ""}}};
  // The same record sits in row 4 here and row 2 above, so swapped row numbers would show.
  const Rows b{{4, {"A1", "5", "2026-01-03", ""}}};
  const Comparison r = compare_sheets(fields_of(true), a, b);
  ASSERT_EQ(r.differences.size(), 1u);
  const Difference& d = r.differences[0];
  EXPECT_EQ(d.key, "A1");
  EXPECT_EQ(d.row1, 2);
  EXPECT_EQ(d.row2, 4);
  EXPECT_EQ(d.field, "DUE");
  EXPECT_EQ(d.value1, "2026-01-02");
  EXPECT_EQ(d.value2, "2026-01-03");
  // One record, three typed fields; the stamp is not compared.
  EXPECT_EQ(r.figures.records, 1);
  EXPECT_EQ(r.figures.fields, 3);
  EXPECT_EQ(r.figures.differences, 1);
  // per_field follows the order of the fields: CODE is 0, QTY 1, DUE 2.
  EXPECT_EQ(r.figures.per_field[2], (std::pair<std::string, long>{"DUE", 1}));
  const std::string text = comparison_text(r, "ONE.CSV", "TWO.CSV");
  EXPECT_NE(text.find("A1   2/4   DUE    2026-01-02  2026-01-03"), std::string::npos) << text;
  // One difference in three compared fields: 1 / 3 x 1,000 = 333.3.
  EXPECT_NE(text.find("errors per 1,000 fields  333.3"), std::string::npos) << text;
}

TEST(CompareSheets, AKeyHeldTwiceIsToldAndNotMatched) {
  const Rows a{{2, {"A1", "5", "", ""}}, {3, {"A1", "6", "", ""}}};
  const Rows b{{2, {"A1", "5", "", ""}}};
  const Comparison r = compare_sheets(fields_of(true), a, b);
  ASSERT_EQ(r.twice1.size(), 1u);
  EXPECT_EQ(r.twice1[0].rows, (std::vector<int>{2, 3}));
  // Rows 2 and 3 both hold A1, so neither is paired, and the 6 against 5 is not reported as a
  // difference. The doubled key alone makes agree() false.
  EXPECT_TRUE(r.differences.empty());
  EXPECT_FALSE(r.agree());
  EXPECT_NE(comparison_text(r, "A", "B").find("held more than once in A: A1 (rows 2, 3)"),
            std::string::npos);
}

TEST(CompareSheets, AKeyComparesAsItsTypeCompares) {
  std::vector<Field> fields = fields_of(false);
  // The unique check moves from CODE to QTY. As text, "5" and "5.0" would be two keys, each held
  // by one sheet only; as numbers they are one record, though its rows are 2 and 7.
  fields[1].check = CheckKind::kUnique;  // QTY, a number
  const Rows a{{2, {"A1", "5", "", ""}}};
  const Rows b{{7, {"A1", "5.0", "", ""}}};
  const Comparison r = compare_sheets(fields, a, b);
  EXPECT_TRUE(r.agree());
  EXPECT_EQ(r.figures.records, 1);
}

TEST(SheetRows, ACsvSheetsFieldCellsInRowOrder) {
  test_support::TempDir dir{"sheet_rows"};
  // NOTE belongs to no field, the third line fills nothing but NOTE, and the last line stops after
  // two cells.
  dir.write("S.CSV", "CODE,QTY,DUE,ADDED,NOTE\r\nA1,5,2026-01-02,,x\r\n,,,,kept\r\nB2,\"7\"\r\n");
  std::vector<Column> cols = columns_of(fields_of(true));
  std::vector<SheetRow> rows;
  ASSERT_EQ(read_sheet_rows({(dir / "S.CSV").string(), ""}, cols, rows), "");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].row, 2);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"A1", "5", "2026-01-02", ""}));
  // The row stays in the list although it holds no record, and B2 after it keeps its own row
  // number, 4.
  EXPECT_FALSE(holds_record(rows[1]));  // only a cell no field fills
  EXPECT_EQ(rows[2].row, 4);
  EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"B2", "7", "", ""}));
  // A missing sheet has no rows; one of another image is refused.
  EXPECT_EQ(read_sheet_rows({(dir / "NONE.CSV").string(), ""}, cols, rows), "");
  // rows still held the three rows of the first read, so this also shows that a read empties it.
  EXPECT_TRUE(rows.empty());
  dir.write("X.CSV", "NAME,QTY\r\n");
  EXPECT_NE(read_sheet_rows({(dir / "X.CSV").string(), ""}, cols, rows).find("field names"),
            std::string::npos);
}

}  // namespace
}  // namespace records
