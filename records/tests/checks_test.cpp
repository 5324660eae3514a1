// Every check kind with a value that passes and one that fails, each with
// its message, and the waits of a leave; over each kind of sheet.
#include "records/checks.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/fields.h"
#include "records/tests/image_fixture.h"
#include "records/tests/sheet_kinds.h"

namespace records {
namespace {

using testing::bounds;
using testing::FieldDef;

// One field of each check, the fields a bound names among them.
std::vector<FieldDef> image() {
  // The last letter says how a field is filled: M must be, O may be, S is a stamp and D is for
  // display. In a bound, > names another field and ! a cell of the sheet, while NONE or "" sets no
  // limit on that side.
  return {
      {"NAME", "A", 1, 10, 10, "A", 'M'},
      bounds({"QTY", "N", 2, 10, 5, "B", 'O'}, "1", "99"),
      {"START", "D", 3, 10, 10, "C", 'O'},
      bounds({"END", "D", 4, 10, 10, "D", 'O'}, ">START", "NONE"),
      bounds({"PRICE", "N", 5, 10, 8, "E", 'O'}, "!B2", "!B3"),
      testing::list({"SIZE", "A", 6, 10, 2, "F", 'O'}, {"S", "M", "L"}),
      testing::external({"CODE", "I", 7, 10, 4, "G", 'O'}, "C:CODES.EXT"),
      testing::unique({"ID", "I", 8, 10, 6, "H", 'O'}),
      testing::range({"TOWN", "A", 9, 10, 10, "I", 'O'}, "TOWNS"),
      bounds({"LEVEL", "I", 10, 10, 3, "J", 'O'}, "NONE", ">MAXLVL"),
      {"MAXLVL", "I", 11, 10, 3, "K", 'O'},
      testing::stamp({"ADDED", "D", 12, 10, 10, "L", 'S'}, 3),
      {"NOTE", "A", 13, 10, 5, "M", 'D'},
      bounds({"WORD", "A", 14, 10, 4, "N", 'O'}, "B", "D"),
      bounds({"BORN", "D", 15, 10, 10, "O", 'O'}, "1/1/1900", "12/31/2026"),
      bounds({"EMPTYC", "N", 16, 10, 5, "P", 'O'}, "!B4", "NONE"),
      bounds({"TEXTC", "N", 17, 10, 5, "Q", 'O'}, "!A4", "NONE"),
      bounds({"FROMNOTE", "A", 18, 10, 5, "R", 'O'}, ">NOTE", ""),
  };
}

// The cells the bounds and the range name lie in field columns, so every
// kind of sheet holds them: QTY's, NAME's and NOTE's.
class Checks : public testing::EachKind {
 protected:
  void SetUp() override {
    EachKind::SetUp();
    // A skip in the base's SetUp returns from that function alone, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    const auto t = testing::defs_of(image());
    // Column 13, rows 2 to 4, is M2:M4, where NOTE's values lie.
    const Ranges ranges = {{"TOWNS", CellRange{{13, 2}, {13, 4}}}};
    const ReadLines lines = [](const std::string& name, std::string&) {
      EXPECT_EQ(name, "C:CODES.EXT");
      // The lines are untidy on purpose: " 20 " must match once trimmed, and the empty line and
      // "x", which are no integers, must not keep the fields from being built.
      return std::optional<std::vector<std::string>>({"10", " 20 ", "", "x"});
    };
    std::string why;
    ASSERT_TRUE(build_fields(t, {&ranges, "T.RNG"}, lines, fields_, why)) << why;
    testing::Rows records(3);
    // B4 is left empty and A4 holds text, for the two number bounds that cannot be worked out from
    // their cells.
    put(records, "B2", "5"), put(records, "B3", "500"), put(records, "A4", "abc");
    put(records, "H2", "42"), put(records, "H3", "7");
    put(records, "M2", "Paris"), put(records, "M4", "Oslo");
    kind().fill(columns_of(fields_), records);
    // The unique check leaves out the row being edited, which is the
    // sheet's to know from its start.
    for (int row : {0, 2}) {
      // One sheet is opened for adding (0) and one for editing row 2, after the records are in
      // place. Row 2 holds ID 42, so the same value is a duplicate on the first and the row's own
      // on the second.
      sheets_[row] = kind().sheet();
      ASSERT_EQ(sheets_[row]->open(columns_of(fields_), lookups_of(fields_), row), "");
    }
  }
  static void put(testing::Rows& records, const std::string& cell, const std::string& v) {
    CellRef c;
    ASSERT_TRUE(parse_cell(cell, c));
    // Records begin at sheet row 2, so B2 goes to records[0], column 2. A cell of row 1 would wrap
    // round to a huge index and must not be passed.
    testing::MemorySheet::put(records[static_cast<size_t>(c.row - 2)], c.col, v);
  }
  size_t index(const std::string& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == name) return i;
    // An unknown name fails the test but still gives a valid index, so the run goes on to the
    // other cases.
    ADD_FAILURE() << name;
    return 0;
  }

  std::vector<Field> fields_;
  std::map<int, std::unique_ptr<Sheet>> sheets_;  // by the row edited
};

// One check of one field. edit_row has to be 0 or 2, the rows SetUp opened a sheet for.
struct Case {
  const char* field;
  std::map<std::string, std::string> values;  // the record, the field's own value among them
  When when;
  const char* message;  // "" passes
  int edit_row = 0;
};

TEST_P(Checks, EveryKindPassesAndFailsWithItsMessage) {
  const When L = When::kLeave, S = When::kStore;
  // Where a bound depends on something not yet settled, a pair of cases shows the wait: END with
  // START empty passes on a leave and fails on a store, and so does LEVEL 5 over MAXLVL 3, whose
  // field comes later. Text compares by its characters, so WORD "DA" is above D. CODE is an
  // integer, so "010" matches the line "10". PRICE's limits are the stored cells B2 and B3: 4.5 is
  // under 5, and 501 is over 500.
  const Case cases[] = {
      // requirement
      {"NAME", {{"NAME", "x"}}, S, ""},
      {"NAME", {}, L, ""},
      {"NAME", {}, S, "Mandatory: NAME may not be left empty"},
      {"QTY", {}, S, ""},
      // bounds: values
      {"QTY", {{"QTY", "50"}}, L, ""},
      {"QTY", {{"QTY", "0"}}, L, "Bounds: QTY must be at least 1"},
      {"QTY", {{"QTY", "100"}}, S, "Bounds: QTY must be at most 99"},
      {"WORD", {{"WORD", "C"}}, L, ""},
      {"WORD", {{"WORD", "DA"}}, L, "Bounds: WORD must be at most D"},
      {"WORD", {{"WORD", "A"}}, L, "Bounds: WORD must be at least B"},
      {"BORN", {{"BORN", "6/1/1950"}}, L, ""},
      {"BORN", {{"BORN", "12/31/1899"}}, L, "Bounds: BORN must be at least 1/1/1900"},
      // bounds: a field
      {"END", {{"START", "2/1/2026"}, {"END", "3/1/2026"}}, L, ""},
      {"END",
       {{"START", "2/1/2026"}, {"END", "1/1/26"}},
       L,
       "Bounds: END must be at least >START (2/1/2026)"},
      {"END", {{"END", "1/1/2026"}}, L, ""},  // START still empty: waits
      {"END", {{"END", "1/1/2026"}}, S, "Bounds: LOW >START is empty (field START)"},
      {"LEVEL", {{"LEVEL", "5"}, {"MAXLVL", "3"}}, L, ""},  // a field after: waits
      {"LEVEL", {{"LEVEL", "5"}, {"MAXLVL", "3"}}, S, "Bounds: LEVEL must be at most >MAXLVL (3)"},
      {"LEVEL", {{"LEVEL", "3"}, {"MAXLVL", "3"}}, S, ""},
      {"LEVEL", {{"LEVEL", "x"}}, L, "LEVEL: x is not a whole number"},
      {"BORN", {{"BORN", "1950"}}, L, "BORN: 1950 is not a date (month/day/year)"},
      {"FROMNOTE", {{"FROMNOTE", "b"}, {"NOTE", "a"}}, L, ""},
      {"FROMNOTE",
       {{"FROMNOTE", "a"}, {"NOTE", "b"}},
       S,
       "Bounds: FROMNOTE must be at least >NOTE (b)"},
      // bounds: a cell
      {"PRICE", {{"PRICE", "10"}}, L, ""},
      {"PRICE", {{"PRICE", "4.5"}}, L, "Bounds: PRICE must be at least !B2 (5)"},
      {"PRICE", {{"PRICE", "501"}}, S, "Bounds: PRICE must be at most !B3 (500)"},
      {"EMPTYC", {{"EMPTYC", "1"}}, L, "Bounds: LOW !B4 is an empty cell"},
      {"TEXTC", {{"TEXTC", "1"}}, L, "Bounds: LOW !A4 (abc) is not a number"},
      // list
      {"SIZE", {{"SIZE", "M"}}, L, ""},
      {"SIZE", {{"SIZE", "XL"}}, L, "List: SIZE must be one of S, M, L (letter case counts)"},
      {"SIZE", {{"SIZE", "m"}}, L, "List: SIZE must be one of S, M, L (letter case counts)"},
      // external file: lines trimmed, compared as integers
      {"CODE", {{"CODE", "20"}}, L, ""},
      {"CODE", {{"CODE", "010"}}, L, ""},
      {"CODE", {{"CODE", "30"}}, L, "External file C:CODES.EXT: 30 is not one of its lines"},
      // unique
      {"ID", {{"ID", "43"}}, L, ""},
      {"ID", {{"ID", "42"}}, S, "Unique: 42 is stored already in column H (ID)"},
      {"ID", {{"ID", "42"}}, S, "", 2},  // the row being edited holds it
      {"ID", {{"ID", "7"}}, S, "Unique: 7 is stored already in column H (ID)", 2},
      // range
      {"TOWN", {{"TOWN", "Oslo"}}, L, ""},
      {"TOWN", {{"TOWN", "Rome"}}, L, "Range TOWNS (M2:M4): Rome is in none of its cells"},
      // stamps and display fields are not the clerk's
      {"ADDED", {{"ADDED", "x"}}, S, ""},
      {"NOTE", {{"NOTE", "x"}}, S, ""},
  };
  for (const Case& c : cases) {
    // Fields a case does not name stay empty, which is itself the point in the cases that wait for
    // another field.
    std::vector<std::string> values(fields_.size());
    for (const auto& [name, v] : c.values) values[index(name)] = v;
    const Sheet& sheet = *sheets_.at(c.edit_row);
    const Verdict v = check_field(fields_, index(c.field), values, sheet, c.when, c.edit_row);
    // An empty message expected means the check passes; the verdict and its words are compared
    // apart, so a failure without words shows too.
    EXPECT_EQ(v.ok, *c.message == 0) << c.field << ": " << v.message;
    EXPECT_EQ(v.message, c.message) << c.field;
  }
}

TEST_P(Checks, TheSheetLearnsWhatItAsks) {
  const Lookups l = lookups_of(fields_);
  // In the order the fields ask: B2 and B3 for PRICE, B4 for EMPTYC, A4 for TEXTC. Bounds that are
  // plain values or name a field add no cell.
  EXPECT_EQ(l.cells, (std::vector<CellRef>{{2, 2}, {2, 3}, {2, 4}, {1, 4}}));
  ASSERT_EQ(l.ranges.size(), 1u);
  EXPECT_EQ(l.ranges[0].cells, (CellRange{{13, 2}, {13, 4}}));
  const auto cols = columns_of(fields_);
  EXPECT_TRUE(cols[index("ID")].unique);
  // A stamp keeps the kind of its field, here a date, even though the clerk never fills it.
  EXPECT_EQ(cols[index("ADDED")].kind, ValueKind::kDate);
  EXPECT_EQ(cols[index("CODE")].sheet_col, 7);
}

// In 2027 the clerk's two-digit years, the sheet's cells and a file's lines
// are read in the window; the image's own bounds and list entries as the
// designer checked them, so 1/1/30 to 12/31/99 stays 1930 to 1999.
class DateChecks : public testing::EachKind {
 protected:
  void SetUp() override {
    EachKind::SetUp();
    if (IsSkipped()) return;
    // The same short years are put in each place a date can come from: the image's bounds and
    // list, a cell, a file's line and a range.
    const std::vector<FieldDef> image = {
        {"NOTE", "A", 1, 10, 10, "A", 'O'},
        bounds({"BORN", "D", 2, 10, 10, "B", 'O'}, "1/1/30", "12/31/99"),
        bounds({"DUE", "D", 3, 10, 10, "C", 'O'}, "!A2", "NONE"),
        testing::list({"DAY", "D", 4, 10, 10, "D", 'O'}, {"1/1/30"}),
        testing::external({"EXTDAY", "D", 5, 10, 10, "E", 'O'}, "C:DAYS.EXT"),
        testing::range({"TDAY", "D", 6, 10, 10, "F", 'O'}, "DAYS"),
    };
    // A2 and A3, the cells of the two records below; A2 is also DUE's lower bound.
    const Ranges ranges = {{"DAYS", CellRange{{1, 2}, {1, 3}}}};
    const ReadLines lines = [](const std::string&, std::string&) {
      return std::optional<std::vector<std::string>>({"1/4/27"});
    };
    std::string why;
    // The window is built around 2027 explicitly, so the result does not hang on the year the test
    // is run in.
    ASSERT_TRUE(build_fields(testing::defs_of(image), {&ranges, "T.RNG"}, lines, fields_, why,
                             window_around(2027)))
        << why;
    testing::Rows records = {{"1/4/27"}, {"12/31/99"}};  // hand-made cells of NOTE's column
    kind().fill(columns_of(fields_), records);
    sheet_ = kind().sheet();
    ASSERT_EQ(sheet_->open(columns_of(fields_), lookups_of(fields_), 0), "");
  }
  std::vector<Field> fields_;
  std::unique_ptr<Sheet> sheet_;
};

TEST_P(DateChecks, TwoDigitYearsByWhereTheyComeFrom) {
  struct DateCase {
    size_t field;
    const char* value;
    const char* message;  // "" passes; nullptr: fails, whatever the words
  };
  // The field numbers count from 0 in the image above: 1 is BORN, 2 DUE, 3 DAY, 4 EXTDAY, 5 TDAY.
  // For BORN, 50 is read as 1950 and passes, but 27 and 29 become 2027 and 2029, above 1999. For
  // DAY the list's own 1/1/30 is 1930, so the clerk's 1/1/1930 matches it and the clerk's 1/1/30,
  // read as 2030, does not.
  const DateCase cases[] = {
      {1, "6/1/50", ""},
      {1, "6/1/1999", ""},
      {1, "6/1/27", "Bounds: BORN must be at most 12/31/1999"},
      {1, "12/31/29", "Bounds: BORN must be at most 12/31/1999"},
      {1, "12/31/1929", "Bounds: BORN must be at least 1/1/1930"},
      {2, "1/4/27", ""},
      {2, "010427", ""},
      {2, "1/3/27", "Bounds: DUE must be at least !A2 (1/4/2027)"},
      {2, "1/4/1927", "Bounds: DUE must be at least !A2 (1/4/2027)"},
      {3, "1/1/1930", ""},
      {3, "1/1/30", nullptr},  // 2030
      {4, "1/4/2027", ""},
      {4, "1/4/1927", "External file C:DAYS.EXT: 1/4/1927 is not one of its lines"},
      {5, "1/4/2027", ""},
      {5, "12/31/1999", ""},
      {5, "1/4/1927", "Range DAYS (A2:A3): 1/4/1927 is in none of its cells"},
  };
  for (const DateCase& c : cases) {
    std::vector<std::string> values(fields_.size());
    values[c.field] = c.value;
    const Verdict v = check_field(fields_, c.field, values, *sheet_, When::kStore, 0);
    // With nullptr the left part makes this expect a failure, and the guard below skips the words.
    EXPECT_EQ(v.ok, c.message && *c.message == 0) << c.value << ": " << v.message;
    if (c.message) {
      EXPECT_EQ(v.message, c.message) << c.value;
    }
  }
  // The description spells the image's years out in four digits, so a reader sees which century
  // was taken.
  EXPECT_EQ(describe(fields_[1]), "BORN: date, 10 wide, optional; from 1/1/1930 to 12/31/1999");
}

// Runs the date tests once for each kind of sheet the build offers. The prefix EachKind may serve
// twice, since the two suites have different names.
INSTANTIATE_TEST_SUITE_P(EachKind, DateChecks, ::testing::ValuesIn(testing::sheet_kinds()),
                         testing::kind_name);

INSTANTIATE_TEST_SUITE_P(EachKind, Checks, ::testing::ValuesIn(testing::sheet_kinds()),
                         testing::kind_name);

}  // namespace
}  // namespace records
