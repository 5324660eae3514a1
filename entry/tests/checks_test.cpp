// Every check kind with a value that passes and one that fails, each with
// its message; the waits of a leave; and the images refused at the start.
#include "entry/checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entry/fields.h"
#include "entry/tests/image_fixture.h"
#include "entry/tests/memory_sheet.h"

namespace entry {
namespace {

using testing::bounds;
using testing::FieldDef;

// One field of each check, the fields a bound names among them.
std::vector<FieldDef> image() {
  // A row gives name, type, line, column, width, sheet column and requirement. The order of the
  // fields matters: START comes before END, so END can be checked on leaving it, while MAXLVL
  // comes after LEVEL, whose check must wait for the store. EMPTYC and TEXTC are bound to cells
  // that the fixture leaves empty or fills with text.
  return {
      {"NAME", "A", 1, 10, 10, "A", 'M'},
      bounds({"QTY", "N", 2, 10, 5, "B", 'O'}, "1", "99"),
      {"START", "D", 3, 10, 10, "C", 'O'},
      bounds({"END", "D", 4, 10, 10, "D", 'O'}, ">START", "NONE"),
      bounds({"PRICE", "N", 5, 10, 8, "E", 'O'}, "!Z2", "!Z3"),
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
      bounds({"EMPTYC", "N", 16, 10, 5, "P", 'O'}, "!Z5", "NONE"),
      bounds({"TEXTC", "N", 17, 10, 5, "Q", 'O'}, "!Z4", "NONE"),
      bounds({"FROMNOTE", "A", 18, 10, 5, "R", 'O'}, ">NOTE", ""),
  };
}

// Builds the fields as a start does and puts a sheet in memory behind them, so that check_field
// can be called directly, without a form, a screen or a file.
class Checks : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto t = testing::table_of(image());
    // A cell is written column first: {25, 2} is Y2, so TOWNS is Y2:Y4, as its message spells it.
    const Ranges ranges = {{"TOWNS", CellRange{{25, 2}, {25, 4}}}};
    // The lines are untidy on purpose. " 20 " must match 20 once trimmed, and the empty line and
    // "x" must not upset a comparison of integers.
    const ReadLines lines = [](const std::string& name, std::string&) {
      EXPECT_EQ(name, "C:CODES.EXT");
      return std::optional<std::vector<std::string>>({"10", " 20 ", "", "x"});
    };
    std::string why;
    // A fatal failure in SetUp keeps the test's body from running on fields that were not built.
    ASSERT_TRUE(build_fields(*t, 1, t->current_field, {&ranges, "T.RNG"}, lines, fields_, why))
        << why;
    // Row 1 is the header and rows 2 to 4 start empty. put() writes into these four rows without
    // adding one, so a cell on row 5 would need another row here. Z5, the bound of EMPTYC, lies
    // past them and so reads as empty.
    sheet_.rows = {{"NAME"}, {}, {}, {}};
    // Z2 and Z3 are the bounds of PRICE, and Z4 is the text that TEXTC meets where it wants a
    // number.
    put("Z2", "5"), put("Z3", "500"), put("Z4", "abc");
    // Stored values of ID, in rows 2 and 3. The cases that edit row 2 rely on 42 being in that row
    // and 7 in the other.
    put("H2", "42"), put("H3", "7");
    // Y3 stays empty, so the range has a gap between its two towns.
    put("Y2", "Paris"), put("Y4", "Oslo");
    sheet_.open(columns_of(fields_), lookups_of(fields_), 0);
  }
  // "H2" is column 8, row 2, and goes to rows[1], as sheet rows count from 1. The ASSERT leaves
  // put() alone, not the test that called it.
  void put(const std::string& cell, const std::string& v) {
    CellRef c;
    ASSERT_TRUE(parse_cell(cell, c));
    testing::MemorySheet::put(sheet_.rows[static_cast<size_t>(c.row - 1)], c.col, v);
  }
  // An unknown name is recorded as a failure and answered with 0, so the caller still has an index
  // within fields_. ASSERT cannot be used here because the function returns a value.
  size_t index(const std::string& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }

  std::vector<Field> fields_;
  testing::MemorySheet sheet_;
};

// Fields not named in values are empty in the record. edit_row 0 means that no stored row is being
// edited.
struct Case {
  const char* field;
  std::map<std::string, std::string> values;  // the record, the field's own value among them
  When when;
  const char* message;  // "" passes
  int edit_row = 0;
};

TEST_F(Checks, EveryKindPassesAndFailsWithItsMessage) {
  // The same record may pass on leaving the field and fail at the store: an empty NAME is let go
  // at the first and refused at the second.
  const When L = When::kLeave, S = When::kStore;
  // Values sit close to their limits where they can: 0 and 100 around 1 to 99, 4.5 and 501 around
  // the cells' 5 and 500, and 12/31/1899, one day before the lowest date. "DA" is over the limit
  // "D" because text is compared in order and a longer text follows its own beginning. LEVEL 3
  // with MAXLVL 3 shows that a bound itself is allowed.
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
      {"FROMNOTE", {{"FROMNOTE", "b"}, {"NOTE", "a"}}, L, ""},
      {"FROMNOTE",
       {{"FROMNOTE", "a"}, {"NOTE", "b"}},
       S,
       "Bounds: FROMNOTE must be at least >NOTE (b)"},
      // bounds: a cell
      {"PRICE", {{"PRICE", "10"}}, L, ""},
      {"PRICE", {{"PRICE", "4.5"}}, L, "Bounds: PRICE must be at least !Z2 (5)"},
      {"PRICE", {{"PRICE", "501"}}, S, "Bounds: PRICE must be at most !Z3 (500)"},
      {"EMPTYC", {{"EMPTYC", "1"}}, L, "Bounds: LOW !Z5 is an empty cell"},
      {"TEXTC", {{"TEXTC", "1"}}, L, "Bounds: LOW !Z4 (abc) is not a number"},
      // list
      {"SIZE", {{"SIZE", "M"}}, L, ""},
      {"SIZE", {{"SIZE", "XL"}}, L, "List: SIZE must be one of S, M, L"},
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
      {"TOWN", {{"TOWN", "Rome"}}, L, "Range TOWNS (Y2:Y4): Rome is in none of its cells"},
      // stamps and display fields are not the clerk's
      {"ADDED", {{"ADDED", "x"}}, S, ""},
      {"NOTE", {{"NOTE", "x"}}, S, ""},
  };
  // The whole record is passed, not just the one value, since a bound may name another field. An
  // empty message stands for a pass, so a verdict that passes must also carry no message.
  for (const Case& c : cases) {
    std::vector<std::string> values(fields_.size());
    for (const auto& [name, v] : c.values) values[index(name)] = v;
    const Verdict v = check_field(fields_, index(c.field), values, sheet_, c.when, c.edit_row);
    EXPECT_EQ(v.ok, *c.message == 0) << c.field << ": " << v.message;
    EXPECT_EQ(v.message, c.message) << c.field;
  }
}

TEST_F(Checks, TheSheetLearnsWhatItAsks) {
  const Lookups l = lookups_of(fields_);
  // The cells come in the order of the fields, low bound before high: Z2 and Z3 from PRICE, Z5
  // from EMPTYC, then Z4 from TEXTC. Z is column 26.
  EXPECT_EQ(l.cells, (std::vector<CellRef>{{26, 2}, {26, 3}, {26, 5}, {26, 4}}));
  ASSERT_EQ(l.ranges.size(), 1u);
  EXPECT_EQ(l.ranges[0].cells, (CellRange{{25, 2}, {25, 4}}));
  // columns_of keeps the order of the fields, so index() serves for both. CODE goes to column G,
  // the 7th.
  const auto cols = columns_of(fields_);
  EXPECT_TRUE(cols[index("ID")].unique);
  EXPECT_EQ(cols[index("ADDED")].kind, ValueKind::kDate);
  EXPECT_EQ(cols[index("CODE")].sheet_col, 7);
}

TEST(BuildFields, ImagesThisProgramCannotFill) {
  // Both fields are sound as they stand, so each refusal below comes from the one thing its case
  // changes.
  const FieldDef a{"A", "A", 1, 1, 5, "A", 'O'};
  const FieldDef b{"B", "N", 2, 1, 5, "B", 'O'};
  // Takes the field by value, so the change stays in the copy and a and b are the same for the
  // next case.
  auto with = [](FieldDef f, auto change) {
    change(f);
    return f;
  };
  struct Case {
    std::vector<FieldDef> defs;
    const char* why;
  };
  // Some refusals rest on numbers: a field 5 wide at column 78 would end at column 82, past the
  // image's edge, and IW is 9 x 26 + 23 = 257, one column after IV. ">A" on field A fails because
  // a field cannot bound itself.
  const Case cases[] = {
      {{}, "the image has no fields"},
      {{with(a, [](FieldDef& f) { f.name = ""; })}, "the field at line 1, column 1 has no name"},
      {{a, with(b, [](FieldDef& f) { f.name = "A"; })}, "two fields are named A"},
      {{a, with(b, [](FieldDef& f) { f.column = "A"; })},
       "fields A and B both go to worksheet column A"},
      {{with(a, [](FieldDef& f) { f.type = "X"; })}, "field A: type X is not A, N, I or D"},
      {{with(a, [](FieldDef& f) { f.req = 'Q'; })}, "field A: its requirement is not M, O, D or S"},
      {{with(a, [](FieldDef& f) { f.column = ""; })}, "field A has no worksheet column"},
      {{with(a, [](FieldDef& f) { f.col = 78; })}, "field A lies outside the image"},
      {{bounds(a, ">NOPE", "NONE")}, "field A: LOW >NOPE names no other field"},
      {{bounds(a, "NONE", ">A")}, "field A: HIGH >A names no other field"},
      {{bounds(a, "!IW1", "NONE")}, "field A: LOW !IW1 names no cell"},
      {{bounds(a, "@FOO", "")}, "field A: its check is none this program knows"},
      {{testing::range(a, "NOWHERE")}, "field A: range NOWHERE is not defined in T.RNG"},
      {{testing::external(a, "C:MISSING.EXT")},
       "field A: cannot read the external file C:MISSING.EXT: No such file"},
      {{testing::stamp(with(a, [](FieldDef& f) { f.type = "D"; }), 7)},
       "field A: its stamp kind is not 1 to 4"},
      {{with(a, [](FieldDef& f) { f.req = 'D'; }), testing::stamp(b, 1)},
       "the image has no field to type: every field is display-only or a stamp"},
  };
  // Holds PRICES and nothing else, so that NOWHERE is missing from a ranges file that was read.
  const Ranges ranges = {{"PRICES", CellRange{{1, 1}, {1, 2}}}};
  // Stands for a file that cannot be read: the words put in why must come out at the end of the
  // field's refusal.
  const ReadLines none = [](const std::string&, std::string& why) {
    why = "No such file";
    return std::optional<std::vector<std::string>>();
  };
  for (const Case& c : cases) {
    const auto t = testing::table_of(c.defs);
    std::vector<Field> fields;
    std::string why;
    EXPECT_FALSE(build_fields(*t, 1, t->current_field, {&ranges, "T.RNG"}, none, fields, why))
        << c.why;
    EXPECT_EQ(why, c.why);
  }
  // The range is asked for in small letters and must be found as PRICES. With a null map the
  // refusal speaks of the missing file, not of a missing name; the same table is built once the
  // map is given.
  const auto t = testing::table_of({testing::range(a, "prices")});
  std::vector<Field> fields;
  std::string why;
  EXPECT_FALSE(build_fields(*t, 1, 1, {nullptr, "S.RNG"}, none, fields, why));
  EXPECT_EQ(why, "field A: range PRICES is checked, and there is no ranges file S.RNG");
  EXPECT_TRUE(build_fields(*t, 1, 1, {&ranges, "S.RNG"}, none, fields, why)) << why;
}

TEST(BuildFields, FieldsInWords) {
  const auto t = testing::table_of({
      bounds({"QTY", "N", 1, 1, 5, "A", 'O'}, "1", ">MAX"),
      {"MAX", "N", 2, 1, 5, "B", 'M'},
      testing::list({"SIZE", "A", 3, 1, 2, "C", 'M'}, {"S", "M"}),
      testing::stamp({"WHEN", "D", 4, 1, 10, "D", 'S'}, 2),
  });
  std::vector<Field> f;
  std::string why;
  // No field here has a range or an external file, so an empty source and an empty reader are
  // enough. QTY may name MAX although it comes after it.
  ASSERT_TRUE(build_fields(*t, 1, 4, {}, {}, f, why)) << why;
  EXPECT_EQ(describe(f[0]), "QTY: number, 5 wide, optional; from 1 to >MAX");
  EXPECT_EQ(describe(f[1]), "MAX: number, 5 wide, mandatory; no check");
  EXPECT_EQ(describe(f[2]), "SIZE: text, 2 wide, mandatory; one of a list");
  // The field's type is D, but stamp kind 2 makes it a time in the description.
  EXPECT_EQ(describe(f[3]), "WHEN: time, 10 wide, stamp: the time of every store");
  // describe() says just that there is a list, while takes() spells out what is on it.
  EXPECT_EQ(takes(f[2]),
            "Takes any text of up to 2 characters, one of: S, M; it may not be left empty.");
  // The bounds of QTY, 1 to >MAX, are left to describe(): this sentence gives the kind, the width
  // and whether the field may be empty.
  EXPECT_EQ(takes(f[0]), "Takes a number of up to 5 characters; it may be left empty.");
}

}  // namespace
}  // namespace entry
