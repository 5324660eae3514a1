// The fields of an image as this program fills them: the images it
// refuses at the start, and each field in words.
#include "records/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/tests/image_fixture.h"

namespace records {
namespace {

using testing::bounds;
using testing::FieldDef;

TEST(BuildFields, ImagesThisProgramCannotFill) {
  const FieldDef a{"A", "A", 1, 1, 5, "A", 'O'};
  const FieldDef b{"B", "N", 2, 1, 5, "B", 'O'};
  // Takes the field by value, so each case changes its own copy and the two sound definitions stay
  // as they are for the next.
  auto with = [](FieldDef f, auto change) {
    change(f);
    return f;
  };
  struct Case {
    std::vector<FieldDef> defs;
    const char* why;
  };
  // Each case gives the definitions and the exact message. A bound that names its own field, such
  // as >A in field A, is refused like one that names no field at all. The field moved to column 78
  // is five wide and would end at column 82.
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
  const Ranges ranges = {{"PRICES", CellRange{{1, 1}, {1, 2}}}};
  // Stands in for a disk without files: it fails for every name, and its reason must turn up at
  // the end of the message about C:MISSING.EXT.
  const ReadLines none = [](const std::string&, std::string& why) {
    why = "No such file";
    return std::optional<std::vector<std::string>>();
  };
  // The field list and the reason are new for each case, so a message left by an earlier one
  // cannot pass for this one's.
  for (const Case& c : cases) {
    std::vector<Field> fields;
    std::string why;
    EXPECT_FALSE(build_fields(testing::defs_of(c.defs), {&ranges, "T.RNG"}, none, fields, why))
        << c.why;
    EXPECT_EQ(why, c.why);
  }
  // The range is asked for in small letters and defined as PRICES; it must be found all the same,
  // and the message below names it in capitals.
  const auto t = testing::defs_of({testing::range(a, "prices")});
  std::vector<Field> fields;
  std::string why;
  // A null table means there is no ranges file, which gets other words than a file that lacks the
  // name, as with NOWHERE above.
  EXPECT_FALSE(build_fields(t, {nullptr, "S.RNG"}, none, fields, why));
  EXPECT_EQ(why, "field A: range PRICES is checked, and there is no ranges file S.RNG");
  EXPECT_TRUE(build_fields(t, {&ranges, "S.RNG"}, none, fields, why)) << why;
}

TEST(BuildFields, FieldsInWords) {
  // QTY is bounded by MAX, which comes after it, so a bound may name a later field.
  const auto t = testing::defs_of({
      bounds({"QTY", "N", 1, 1, 5, "A", 'O'}, "1", ">MAX"),
      {"MAX", "N", 2, 1, 5, "B", 'M'},
      testing::list({"SIZE", "A", 3, 1, 2, "C", 'M'}, {"S", "M"}),
      testing::stamp({"WHEN", "D", 4, 1, 10, "D", 'S'}, 2),
  });
  std::vector<Field> f;
  std::string why;
  // No ranges and no file reader are handed over, as none of these fields has a range or external
  // check.
  ASSERT_TRUE(build_fields(t, {}, {}, f, why)) << why;
  EXPECT_EQ(describe(f[0]), "QTY: number, 5 wide, optional; from 1 to >MAX");
  EXPECT_EQ(describe(f[1]), "MAX: number, 5 wide, mandatory; no check");
  EXPECT_EQ(describe(f[2]), "SIZE: text, 2 wide, mandatory; one of a list");
  // The field has type D, yet stamp kind 2 makes it a time and not a date.
  EXPECT_EQ(describe(f[3]), "WHEN: time, 10 wide, stamp: the time of every store");
  // The list is held in slots as wide as the field, S and M each padded to two characters, and the
  // padding must not show here.
  EXPECT_EQ(takes(f[2]),
            "Takes any text of up to 2 characters, one of: S, M; it may not be left empty.");
  // Only the form of the value is told; the bounds that describe gives for the same field are left
  // out.
  EXPECT_EQ(takes(f[0]), "Takes a number of up to 5 characters; it may be left empty.");
}

}  // namespace
}  // namespace records
