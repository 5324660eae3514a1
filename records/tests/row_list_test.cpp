// The list of a sheet's records over each kind: row order with emptied
// rows left out, the windows before and after a row, the search as the
// form shows the values (case ignored, wildcards as typed), the neighbour
// of a row, and a row opened while the sheet is open, then stored.
#include "records/row_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "records/tests/sheet_kinds.h"

namespace records {
namespace {

// Two countings meet in these tests: the number here is the sheet's column from 1, as at() takes
// it, while held() takes the index in this vector, so ID is column 2 but index 1.
const std::vector<Column> kColumns = {
    {"NAME", 1, ValueKind::kText, false},
    {"ID", 2, ValueKind::kInteger, true},
    {"WHEN", 3, ValueKind::kDate, false},
};

// Rows 2..7; row 4 emptied.
const testing::Rows kRecords = {
    {"Smith", "1", "2020-01-02"}, {"jones", "2", ""},    {"", "", ""},
    {"50%_off", "3", ""},         {"SMITHERS", "4", ""}, {"Ann", "5", "1999-12-31"},
};

std::vector<int> rows_of(const std::vector<ListedRow>& l) {
  std::vector<int> r;
  for (const ListedRow& x : l) r.push_back(x.row);
  return r;
}

class RowListTest : public testing::EachKind {
 protected:
  // The rows are filled in before the sheet is opened. A failed open is only an EXPECT here, since
  // ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Sheet> opened() {
    kind().fill(kColumns, kRecords);
    auto s = kind().sheet();
    EXPECT_EQ(s->open(kColumns, {}, 0), "");
    return s;
  }
};

TEST_P(RowListTest, RecordsInRowOrderWithoutTheEmptiedOne) {
  auto s = opened();
  std::string why;
  auto list = open_row_list(*s, kColumns, why);
  ASSERT_NE(list, nullptr) << why;
  // The row given is itself left out, so INT_MAX reaches the last record, and a window larger than
  // the list gives all of it.
  EXPECT_EQ(rows_of(list->before(INT_MAX, 22)), (std::vector<int>{2, 3, 5, 6, 7}));
  EXPECT_EQ(rows_of(list->before(INT_MAX, 2)), (std::vector<int>{6, 7})) << "the last, in order";
  EXPECT_EQ(rows_of(list->before(5, 22)), (std::vector<int>{2, 3}));
  // Emptied row 4 takes no place in the window: two rows after 3 are 5 and 6.
  EXPECT_EQ(rows_of(list->after(3, 2)), (std::vector<int>{5, 6}));
  EXPECT_EQ(rows_of(list->after(7, 2)), (std::vector<int>{}));
  const auto first = list->after(0, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].values, (std::vector<std::string>{"Smith", "1", "1/2/2020"}))
      << "a date as the form shows it";
  // The row number is set right in 7 places, six blanks and the 2, with two blanks between values.
  EXPECT_EQ(list_line(first[0], 7), "      2  Smith  1  1/2/2020");
}

TEST_P(RowListTest, TheSearchKeepsTheRecordsHoldingTheText) {
  struct Case {
    std::string text;
    std::vector<int> rows;
  };
  // One list serves all cases, so each search must replace the one before: "sm" finds row 6 and
  // row 2 again after "smither" had narrowed it. "1/2/" matches the date as shown, not 2020-01-02
  // as stored. "h  1" would match the joined line of row 2, but values are searched one by one.
  // "2" finds a date in rows 2 and 7 and an ID in row 3.
  const Case cases[] = {
      {"s", {2, 3, 6}}, {"sm", {2, 6}},      {"smither", {6}}, {"sm", {2, 6}},
      {"SMI", {2, 6}},  {"%", {5}},          {"_", {5}},       {"0%_", {5}},
      {"1/2/", {2}},    {"12/31/1999", {7}}, {"h  1", {}},     {"", {2, 3, 5, 6, 7}},
      {"zzz", {}},      {"2", {2, 3, 7}},
  };
  auto s = opened();
  std::string why;
  auto list = open_row_list(*s, kColumns, why);
  ASSERT_NE(list, nullptr) << why;
  for (const Case& c : cases) {
    list->search(c.text);
    EXPECT_EQ(rows_of(list->before(INT_MAX, 22)), c.rows) << "\"" << c.text << "\"";
    EXPECT_EQ(list->error(), "");
  }
}

TEST_P(RowListTest, TheNeighbourOfARowSkipsTheEmptiedOne) {
  auto s = opened();
  struct Case {
    int row;
    bool forward;
    int want;
  };
  // 0 means there is no neighbour on that side; INT_MAX going back gives the last record.
  const Case cases[] = {
      {3, true, 5}, {5, false, 3}, {7, true, 0}, {2, false, 0}, {INT_MAX, false, 7}};
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(neighbour_row(*s, c.row, c.forward, why), c.want) << c.row << " " << c.forward;
    EXPECT_EQ(why, "");
  }
}

TEST_P(RowListTest, ARowOpenedMeanwhileIsEditedAndStored) {
  auto s = opened();
  ASSERT_EQ(s->open_row(6), "");
  EXPECT_EQ(s->edit_values(), (std::vector<std::string>{"SMITHERS", "4", ""}));
  // The row being edited is left out of the search, or storing it with its ID unchanged would
  // count as a duplicate; ID 5 belongs to row 7.
  EXPECT_FALSE(s->held(1, "4", 6)) << "its own value";
  EXPECT_TRUE(s->held(1, "5", 6));
  Record r{{std::string("Smithers"), std::string("4"), std::nullopt}};
  const StoreResult res = s->store(r, 6, {});
  EXPECT_EQ(res.outcome, StoreResult::Outcome::kStored) << res.words;
  EXPECT_EQ(kind().at(6, 1), "Smithers");
  EXPECT_EQ(kind().at(7, 1), "Ann") << "the next row as it was";
  // Another row after that one, and a new record after both.
  ASSERT_EQ(s->open_row(2), "");
  EXPECT_EQ(s->edit_values()[0], "Smith");
  // Row 1 lies before the first record and 99 past the last.
  EXPECT_NE(s->open_row(1), "");
  EXPECT_NE(s->open_row(99), "");
  EXPECT_EQ(s->edit_values()[0], "Smith") << "a refused row leaves the open one";
  // Row 0 adds a record even though row 2 is still open, and the check below shows that row 2 was
  // not overwritten.
  EXPECT_EQ(s->store(Record{{std::string("New"), std::string("9"), std::nullopt}}, 0, {}).outcome,
            StoreResult::Outcome::kStored);
  EXPECT_EQ(kind().at(2, 1), "Smith");
}

// Runs every test above once for each kind that sheet_kinds() returns.
INSTANTIATE_TEST_SUITE_P(EachKind, RowListTest, ::testing::ValuesIn(testing::sheet_kinds()),
                         testing::kind_name);

}  // namespace
}  // namespace records
