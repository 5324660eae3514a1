/*
 * Exercises a field table held as parallel arrays, with entries numbered 1 to current_field,
 * through lookup, deletion, insertion, sorting and clearing. The tests fill the table with add,
 * run one operation, then read the new order through names and spot-check attributes to see that
 * they moved with their entry. Deleting, inserting and sorting must leave new_field_list where it
 * is, since it is a work list by position and not an attribute. Slots given up by an entry must
 * read as empty, which expect_empty checks.
 */
#include "core/field_table.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace core {
namespace {

// A table whose entries carry a name per position, to follow them as they move.
class TableTest : public ::testing::Test {
 protected:
  // Appends without sorting or checking capacity, so a test can build a table out of order but
  // must stop at kMaxFields. The counter is raised first, which makes the first entry number 1.
  // The values come from the name or from k, so a later check can tell which entry a value
  // belonged to: the third entry gets sheet column 3 and list value 103.
  void add(int line, int col, int len, const std::string& name) {
    const int k = ++t.current_field;
    t.field_line[k] = static_cast<int16_t>(line);
    t.field_col[k] = static_cast<int16_t>(col);
    t.field_len[k] = static_cast<int16_t>(len);
    t.field_type[k] = "A";
    t.field_name[k] = name;
    t.field_sheet_col[k] = static_cast<int16_t>(k);
    t.field_req[k] = 'M';
    t.field_low[k] = "lo" + name;
    t.field_high[k] = "hi" + name;
    t.field_help[k] = "help " + name;
    t.new_field_list[k] = static_cast<int16_t>(100 + k);
  }
  // Stops at current_field, so leftovers in a slot beyond the table do not show here; tests that
  // free a slot also call expect_empty.
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (int k = 1; k <= t.current_field; ++k) v.push_back(t.field_name[k]);
    return v;
  }
  // Reads slot k whatever current_field says, and leaves out new_field_list, which keeps its
  // values when entries move.
  void expect_empty(int k) const {
    EXPECT_EQ(t.field_name[k], "");
    EXPECT_EQ(t.field_type[k], "");
    EXPECT_EQ(t.field_line[k], 0);
    EXPECT_EQ(t.field_col[k], 0);
    EXPECT_EQ(t.field_len[k], 0);
    EXPECT_EQ(t.field_sheet_col[k], 0);
    EXPECT_EQ(t.field_req[k], 0);
    EXPECT_EQ(t.field_low[k], "");
    EXPECT_EQ(t.field_high[k], "");
    EXPECT_EQ(t.field_help[k], "");
  }
  FieldTable t;
};

// A field covers col to col + len - 1, so one at column 10 with length 5 answers for 14 but not
// for 15. The result is the entry number, and 0 means that no field is there.
TEST_F(TableTest, FieldatFindsTheCoveringEntry) {
  add(3, 10, 5, "A");  // columns 10..14
  add(3, 20, 1, "B");
  add(4, 10, 3, "C");
  const std::vector<std::tuple<int, int, int>> cases = {
      {3, 10, 1}, {3, 14, 1}, {3, 15, 0}, {3, 9, 0},  {3, 20, 2},
      {4, 12, 3}, {4, 13, 0}, {5, 10, 0}, {2, 10, 0},
  };
  for (auto [line, col, want] : cases) {
    EXPECT_EQ(FIELDAT(t, line, col), want) << line << "," << col;
  }
}

// Lowering the counter leaves entry 2's place and length in the arrays, so a search not bounded by
// current_field would return 2.
TEST_F(TableTest, FieldatLooksOnlyAtEntriesUpToCurrentField) {
  add(1, 1, 5, "A");
  add(2, 1, 5, "B");
  t.current_field = 1;  // entry 2 is beyond the table
  EXPECT_EQ(FIELDAT(t, 2, 3), 0);
}

TEST_F(TableTest, FieldatTakesTheFirstInTableOrder) {
  add(1, 5, 3, "A");
  add(1, 5, 3, "B");
  EXPECT_EQ(FIELDAT(t, 1, 6), 1);
}

TEST_F(TableTest, FielddelShiftsEveryAttributeButTheList) {
  add(1, 1, 2, "A");
  add(1, 5, 2, "B");
  add(2, 1, 2, "C");
  FIELDDEL(t, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(t.field_line[1], 1);
  EXPECT_EQ(t.field_col[1], 5);
  // B was added as entry 2, so a 2 in slot 1 shows that the sheet column moved with it.
  EXPECT_EQ(t.field_sheet_col[1], 2);
  EXPECT_EQ(t.field_low[1], "loB");
  EXPECT_EQ(t.field_high[2], "hiC");
  EXPECT_EQ(t.field_help[2], "help C");
  expect_empty(3);
  // The list keeps 101 and 103 at their own positions, even though position 3 now lies beyond the
  // table.
  EXPECT_EQ(t.new_field_list[1], 101);
  EXPECT_EQ(t.new_field_list[3], 103);
}

TEST_F(TableTest, FielddelOfTheLastEntryOnlyEmptiesIt) {
  add(1, 1, 2, "A");
  add(1, 5, 2, "B");
  FIELDDEL(t, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"A"}));
  expect_empty(2);
}

TEST_F(TableTest, FielddelAtFullCapacity) {
  for (int k = 1; k <= kMaxFields; ++k) add(k / 80 + 1, k % 80 + 1, 1, std::to_string(k));
  FIELDDEL(t, 1);
  EXPECT_EQ(t.current_field, kMaxFields - 1);
  EXPECT_EQ(t.field_name[kMaxFields - 1], std::to_string(kMaxFields));
  expect_empty(kMaxFields);
}

// With one entry, 0 and 2 are the nearest numbers on either side of the valid range.
TEST_F(TableTest, FielddelOutsideTheTableChangesNothing) {
  add(1, 1, 2, "A");
  FIELDDEL(t, 0);
  FIELDDEL(t, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"A"}));
}

TEST_F(TableTest, SortByPlacePutsEntriesInReadingOrder) {
  add(5, 1, 2, "E");
  add(1, 40, 2, "B");
  add(3, 1, 2, "C");
  add(1, 10, 2, "A");
  add(3, 1, 2, "D");  // the same place as C: stays after it
  t.sort_by_place();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // Every attribute but the work list goes with its entry.
  EXPECT_EQ(t.field_line[1], 1);
  EXPECT_EQ(t.field_col[1], 10);
  // A was added fourth, so its sheet column is 4.
  EXPECT_EQ(t.field_sheet_col[1], 4);
  EXPECT_EQ(t.field_help[1], "help A");
  EXPECT_EQ(t.field_low[5], "loE");
  EXPECT_EQ(t.new_field_list[1], 101);
  expect_empty(0);
}

TEST_F(TableTest, NewfieldKeepsReadingOrder) {
  // Keys: 105, 120, 301.
  add(1, 5, 2, "A");
  add(1, 20, 2, "B");
  add(3, 1, 2, "C");
  struct Case {
    int line, col, place;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, {"", "A", "B", "C"}},  {1, 10, 2, {"A", "", "B", "C"}},
      {2, 80, 3, {"A", "B", "", "C"}}, {3, 1, 3, {"A", "B", "", "C"}},  // equal key goes before
      {5, 1, 4, {"A", "B", "C", ""}},
  };
  for (const auto& cs : cases) {
    // Each case starts again from the same three entries.
    FieldTable saved = t;
    EXPECT_EQ(NEWFIELD(t, cs.line, cs.col, "N"), cs.place);
    EXPECT_EQ(names(), cs.order) << cs.line << "," << cs.col;
    EXPECT_EQ(t.field_line[cs.place], cs.line);
    EXPECT_EQ(t.field_col[cs.place], cs.col);
    // The new entry starts with length 1 and the given type, and must not keep attributes of the
    // entry that held the slot before.
    EXPECT_EQ(t.field_len[cs.place], 1);
    EXPECT_EQ(t.field_type[cs.place], "N");
    EXPECT_EQ(t.field_sheet_col[cs.place], 0);
    EXPECT_EQ(t.field_req[cs.place], 0);
    EXPECT_EQ(t.field_help[cs.place], "");
    t = saved;
  }
}

TEST_F(TableTest, NewfieldOutOfOrderTakesTheSmallestKeyNotBelow) {
  // Keys 301, 105, 105: the place is the smallest key, the first of equals.
  add(3, 1, 2, "C");
  add(1, 5, 2, "A");
  add(1, 5, 2, "B");
  // The new key is 101. Stopping at the first key not below it would give entry 1 with 301; the
  // smallest such key is 105, held by entries 2 and 3, so the place is 2.
  EXPECT_EQ(NEWFIELD(t, 1, 1, "N"), 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "", "A", "B"}));
}

TEST_F(TableTest, NewfieldShiftsAttributesButNotTheList) {
  add(1, 5, 2, "A");
  add(2, 5, 2, "B");
  EXPECT_EQ(NEWFIELD(t, 1, 1, "D"), 1);
  EXPECT_EQ(t.current_field, 3);
  EXPECT_EQ(t.field_sheet_col[2], 1);
  EXPECT_EQ(t.field_help[3], "help B");
  EXPECT_EQ(t.field_low[3], "loB");
  EXPECT_EQ(t.new_field_list[1], 101);
  EXPECT_EQ(t.new_field_list[2], 102);
  // Only two list values were set, so a list shifted along with the entries would show 102 here.
  EXPECT_EQ(t.new_field_list[3], 0);
}

TEST_F(TableTest, NewfieldInAnEmptyTableIsEntryOne) {
  EXPECT_EQ(NEWFIELD(t, 200, 80, "A"), 1);
  EXPECT_EQ(t.current_field, 1);
}

TEST_F(TableTest, NewfieldInAFullTableIsRefused) {
  for (int k = 1; k <= kMaxFields; ++k) add(k / 80 + 1, k % 80 + 1, 1, std::to_string(k));
  // Entry 1 has key 102, so 101 would go in front of it; the name still being "1" shows that
  // nothing was shifted before the refusal.
  EXPECT_EQ(NEWFIELD(t, 1, 1, "A"), 0);
  EXPECT_EQ(t.current_field, kMaxFields);
  EXPECT_EQ(t.field_name[1], "1");
}

TEST_F(TableTest, ClearAllEmptiesTheListAndCounters) {
  add(1, 1, 2, "A");
  // Set by hand, because add raises only current_field.
  t.field_count = 1;
  t.clear_all();
  EXPECT_EQ(t.current_field, 0);
  EXPECT_EQ(t.field_count, 0);
  EXPECT_EQ(t.new_field_list[1], 0);
  expect_empty(1);
}

}  // namespace
}  // namespace core
