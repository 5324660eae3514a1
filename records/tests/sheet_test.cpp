// What every kind of sheet answers alike: clerks at one sheet seeing each
// other's stores, a unique value refused to the second, the rows that can
// be edited and what an edit keeps, and values as the form holds them.
#include "records/sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/tests/sheet_kinds.h"

namespace records {
namespace {

using Outcome = StoreResult::Outcome;

// Values, held() and StoreResult::column go by a column's place in this list, counted from 0,
// while at() takes the sheet's column, counted from 1. ID is thus 1 in held(1, ...) but 2 in
// at(row, 2). Sheet column 3 is left to no field on purpose.
const std::vector<Column> kColumns = {
    {"NAME", 1, ValueKind::kText, false},
    {"ID", 2, ValueKind::kInteger, true},
    {"WHEN", 4, ValueKind::kDate, false},
};

// A nullopt is a column given no value, whose cell an edit keeps; an empty string is a value and
// empties the cell. WHEN is nullopt unless a test gives it.
Record rec(std::optional<std::string> name, std::optional<std::string> id,
           std::optional<std::string> when = std::nullopt) {
  return Record{{std::move(name), std::move(id), std::move(when)}};
}

class SheetTest : public testing::EachKind {
 protected:
  // Each call makes another sheet over the same store, so two of them stand for two clerks. A
  // refused open is reported here, and the sheet is returned all the same.
  std::unique_ptr<Sheet> opened(int edit_row = 0, const Lookups& l = {},
                                const std::vector<Column>& cols = kColumns) {
    auto s = kind().sheet();
    EXPECT_EQ(s->open(cols, l, edit_row), "") << "edit row " << edit_row;
    return s;
  }
};

TEST_P(SheetTest, ClerksSeeEachOthersStoresAndAUniqueValueGoesToOne) {
  kind().fill(kColumns, {});
  // Both are open before the first store, so what the second knows of row 2 has to come through
  // its refresh.
  const auto one = opened(), two = opened();
  EXPECT_EQ(one->next_row(), 2) << "an empty sheet's first record";
  EXPECT_EQ(one->store(rec("a", "5"), 0, {}).row, 2);
  EXPECT_EQ(two->refresh(), "");
  EXPECT_TRUE(two->held(1, "5.0", 0)) << "compared as numbers";
  EXPECT_FALSE(two->held(1, "6", 0));
  const StoreResult first = one->store(rec("b", "6"), 0, {});
  EXPECT_EQ(first.outcome, Outcome::kStored);
  EXPECT_EQ(first.row, 3);
  // The second clerk has not refreshed since 6 was stored, so the refusal must come from the store
  // itself and not from what was read earlier.
  const StoreResult second = two->store(rec("c", "6"), 0, {});
  EXPECT_EQ(second.outcome, Outcome::kTaken) << second.words;
  EXPECT_EQ(second.column, 1);
  EXPECT_EQ(two->refresh(), "");
  EXPECT_TRUE(two->held(1, "6", 0));
  // A table's row numbers may skip the number a refused store had taken.
  EXPECT_GE(two->next_row(), 4);
  // A braced list is evaluated from left to right, so c, d and e are stored in that order and
  // their rows must rise.
  const int rows[] = {two->store(rec("c", "7"), 0, {}).row, one->store(rec("d", ""), 0, {}).row,
                      one->store(rec("e", ""), 0, {}).row};
  EXPECT_GT(rows[1], rows[0]) << "an empty value is not checked";
  EXPECT_GT(rows[2], rows[1]) << "nor is a second one";
  // The row of names and a, b, c, d, e make 6; the refused record added none.
  EXPECT_EQ(kind().rows(), 6);
  const std::pair<int, std::string> held[] = {{1, "NAME"},    {2, "a"},       {3, "b"},
                                              {rows[0], "c"}, {rows[1], "d"}, {rows[2], "e"}};
  const char* ids[] = {"ID", "5", "6", "7", "", ""};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(kind().at(held[i].first, 1), held[i].second) << held[i].first;
    EXPECT_EQ(kind().at(held[i].first, 2), ids[i]) << held[i].first;
  }
}

TEST_P(SheetTest, OnlyARecordCanBeEditedAndAnEditKeepsWhatItIsNotGiven) {
  kind().fill(kColumns, {});
  EXPECT_NE(kind().sheet()->open(kColumns, {}, 2), "") << "no sheet yet, so no row 2";
  // These cells go by sheet column: the third, empty, is column C, and the date stands in D. The
  // second record ends after B.
  kind().fill(kColumns, {{"a", "5", "", "2026-01-02"}, {"b", "6"}});
  struct Case {
    int row;
    bool refused;
  };
  // Row 1 holds the names and row 4 is the first past the two records, so only 2 and 3 can be
  // edited.
  const Case cases[] = {{1, true}, {2, false}, {3, false}, {4, true}, {99, true}};
  for (const Case& c : cases) {
    const std::string why = kind().sheet()->open(kColumns, {}, c.row);
    EXPECT_EQ(!why.empty(), c.refused) << c.row << ": " << why;
    if (c.refused) {
      EXPECT_NE(why.find(std::to_string(c.row)), std::string::npos) << why;
    }
  }
  const auto s = opened(2);
  // One value for each listed column, so column C is passed over and the date comes third.
  EXPECT_EQ(s->edit_values(), (std::vector<std::string>{"a", "5", "2026-01-02"}));
  EXPECT_EQ(s->store(rec("x", "6"), 2, {}).outcome, Outcome::kTaken) << "row 3 holds 6";
  // The same sheet stores again after its refused edit; NAME and WHEN are both given no value.
  const StoreResult r = s->store(rec(std::nullopt, "9"), 2, {});
  EXPECT_EQ(r.outcome, Outcome::kStored) << r.words;
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(kind().at(2, 1), "a") << "a column given no value keeps its cell";
  EXPECT_EQ(kind().at(2, 2), "9");
  EXPECT_EQ(kind().at(2, 4), "2026-01-02");
  EXPECT_EQ(kind().at(3, 1), "b") << "the other rows as they were";
  const auto again = opened(2);
  EXPECT_EQ(again->store(rec("a2", "9", ""), 2, {}).outcome, Outcome::kStored)
      << "the row's own unique value";
  EXPECT_EQ(kind().at(2, 4), "") << "an empty value empties its cell";
  EXPECT_EQ(kind().rows(), 3);
}

TEST_P(SheetTest, ValuesCrossAsTheFormHoldsThem) {
  // NAME is unique here too, so that held() can be asked about a text.
  const std::vector<Column> cols = {
      {"NAME", 1, ValueKind::kText, true},
      {"ID", 2, ValueKind::kInteger, true},
      {"WHEN", 4, ValueKind::kDate, false},
  };
  kind().fill(cols, {});
  // Commas and double quotes have a meaning in CSV and the apostrophe in SQL, so each kind has to
  // carry them through unchanged.
  const std::string text = "caf\x82 \xc4\xc4 \"quoted\", 'and' ;";  // code page 437
  EXPECT_EQ(opened(0, {}, cols)->store(rec(text, "1", "2026-12-25"), 0, {}).row, 2);
  EXPECT_EQ(kind().at(2, 1), text);
  // A CellRef is column, then row: {4, 2} is the date's cell, and the range runs from A2 to B3.
  // That is why the ID "1" is found in it below.
  Lookups l;
  l.cells = {{1, 2}, {4, 2}, {4, 3}};
  l.ranges = {{CellRange{{1, 2}, {2, 3}}, ValueKind::kText}};
  const auto s = opened(0, l, cols);
  EXPECT_EQ(s->cell({1, 2}), text);
  EXPECT_EQ(s->cell({4, 2}), "2026-12-25");
  EXPECT_EQ(s->cell({4, 3}), "") << "a row not stored";
  EXPECT_TRUE(s->in_range(l.ranges[0].cells, ValueKind::kText, text));
  EXPECT_TRUE(s->in_range(l.ranges[0].cells, ValueKind::kText, "1"));
  EXPECT_FALSE(s->in_range(l.ranges[0].cells, ValueKind::kText, "CAF\x82"));
  EXPECT_TRUE(s->held(0, text, 0));
  EXPECT_FALSE(s->held(0, "CAF\x82 \xc4\xc4 \"quoted\", 'and' ;", 0)) << "texts by their codes";
  EXPECT_FALSE(opened(2, {}, cols)->held(0, text, 2)) << "the row being edited does not count";
}

// The kind's name becomes part of the test's name, so it must differ from the others and hold only
// what gtest takes there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachKind, SheetTest, ::testing::ValuesIn(testing::sheet_kinds()),
                         testing::kind_name);

}  // namespace
}  // namespace records
