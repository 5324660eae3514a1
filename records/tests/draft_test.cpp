/*
 * Drives a draft of one record against a sheet held in memory, from typing values to storing them.
 * Each test lays out rows, opens the sheet over the form's columns and makes the draft on that
 * same sheet, so a store through the draft shows in the rows the test looks at afterwards. The
 * sheet is opened before the draft is made, and both get the same row number: 0 for a new record,
 * 2 for the row being edited.
 */
#include "records/draft.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/tests/memory_sheet.h"

namespace records {
namespace {

Field field(const std::string& name, char type, char req, int col, int stamp = 0) {
  Field f;
  f.name = name;
  f.type = type;
  f.req = req;
  f.stamp = stamp;
  f.kind = kind_of(type, req, stamp);
  // Ten characters just hold a date typed in full, such as 12/24/2026.
  f.len = 10;
  f.sheet_col = col;
  return f;
}

// A code (unique in the sheet, no check of its own), a quantity, a
// mandatory date, the date of adding.
std::vector<Field> order_form() {
  // The order matters: the tests name fields by their index here, so QTY is 1 and DUE is 2, while
  // the sheet columns count from 1.
  return {field("CODE", 'A', 'O', 1), field("QTY", 'N', 'O', 2), field("DUE", 'D', 'M', 3),
          field("ADDED", 'D', 'S', 4, kDateOfAdd)};
}

std::vector<Column> sheet_columns(const std::vector<Field>& fields) {
  std::vector<Column> cols;
  for (const Field& f : fields)
    cols.push_back({f.name, f.sheet_col, f.kind, f.name == "CODE", f.len});
  return cols;
}

TEST(Draft, WhichFieldsAreTypedAndWhichWaitForTheStore) {
  auto rows = std::make_shared<testing::Rows>();
  testing::MemorySheet sheet(rows);
  ASSERT_EQ(sheet.open(sheet_columns(order_form()), {}, 0), "");
  const Draft d(order_form(), sheet, 0);
  const bool typed[] = {true, true, true, false};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.typed(i), typed[i]) << i;
    EXPECT_EQ(d.stamped(i), !typed[i]) << i;
  }
}

TEST(Draft, LeavingAFieldAndStoringTheRecord) {
  const Moment now{2026, 12, 25, 10, 30, 0};
  struct Case {
    const char* what;
    std::vector<std::string> values;
    bool left_ok;     // leaving QTY
    std::string qty;  // QTY as it is kept after leaving it
    bool stored;
    int field;  // the field the store sends the cursor back to
    std::string words;
  };
  // An empty words entry means the text is not compared, only that there is some.
  const Case cases[] = {
      {"stored as row 3",
       {"B7", "12.50", "12/24/2026", ""},
       true,
       "12.5",
       true,
       -1,
       "Row 3 stored in TEST.CSV."},
      {"no number",
       {"B7", "3x", "12/24/2026", ""},
       false,
       "3x",
       false,
       1,
       "QTY: 3x is not a number"},
      {"a mandatory field left empty", {"B7", "3", "", ""}, true, "3", false, 2, ""},
      {"a code another row holds",
       {"A1", "3", "12/24/2026", ""},
       true,
       "3",
       false,
       0,
       "Unique: A1 was stored meanwhile in column A (CODE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh rows for each case: a record stored by one would otherwise turn the next one's row 3
    // into row 4.
    auto rows = std::make_shared<testing::Rows>(
        testing::Rows{{"CODE", "QTY", "DUE", "ADDED"}, {"A1", "1", "2026-01-02", "2026-01-02"}});
    testing::MemorySheet sheet(rows);
    ASSERT_EQ(sheet.open(sheet_columns(order_form()), {}, 0), "");
    Draft d(order_form(), sheet, 0);
    for (size_t i = 0; i < c.values.size(); ++i) d.set(i, c.values[i]);
    // Leaving a field may rewrite it: 12.50 is kept as 12.5, but a refused 3x stays as typed so
    // that it can be corrected.
    EXPECT_EQ(d.leave(1).ok, c.left_ok);
    EXPECT_EQ(d.values()[1], c.qty);
    const Draft::Outcome out = d.store(now);
    EXPECT_EQ(out.stored, c.stored);
    EXPECT_EQ(out.field, c.field);
    if (!c.words.empty()) {
      EXPECT_EQ(out.words, c.words);
    }
    EXPECT_FALSE(out.words.empty());
    if (c.stored) {
      EXPECT_EQ(sheet.at(3, 4), "2026-12-25") << "the stamp filled at the store";
      EXPECT_EQ(d.values(), std::vector<std::string>(4)) << "an empty draft for the next";
    } else {
      // A refused store adds nothing: the heading and the A1 row remain.
      EXPECT_EQ(rows->size(), 2u);
    }
  }
}

TEST(Draft, AnEditedRowStartsFromItsValuesAndKeepsItsTimeOfAdding) {
  auto rows = std::make_shared<testing::Rows>(
      testing::Rows{{"CODE", "QTY", "DUE", "ADDED"}, {"A1", "1", "2026-01-02", "2026-01-02"}});
  testing::MemorySheet sheet(rows);
  ASSERT_EQ(sheet.open(sheet_columns(order_form()), {}, 2), "");
  Draft d(order_form(), sheet, 2);
  // Dates are stored as 2026-01-02 and shown in the draft as 1/2/2026.
  EXPECT_EQ(d.values(), (std::vector<std::string>{"A1", "1", "1/2/2026", "1/2/2026"}));
  d.set(1, "4");
  // The code A1 does not clash with itself, because the sheet leaves row 2 out of its search when
  // row 2 is stored.
  const Draft::Outcome out = d.store(Moment{2026, 12, 25, 10, 30, 0});
  ASSERT_TRUE(out.stored) << out.words;
  EXPECT_EQ(out.result.row, 2);
  EXPECT_EQ(sheet.at(2, 2), "4");
  EXPECT_EQ(sheet.at(2, 4), "2026-01-02");
}

}  // namespace
}  // namespace records
