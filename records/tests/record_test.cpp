/*
 * Takes typed values through the steps of a store: stamp supplies the dates and times,
 * check_record looks for the first field that fails, and record_of turns what passed into the
 * values for the sheet. Fields, values and stamps are parallel vectors matched by index, so their
 * order and sizes have to agree. The second test stops at the check and looks at what it reports.
 */
#include "records/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/tests/memory_sheet.h"

namespace records {
namespace {

// The kind is worked out from type, req and stamp together, so a field changed later in one of
// these would need its kind set again.
Field field(const std::string& name, char type, char req, int stamp = 0) {
  Field f;
  f.name = name;
  f.type = type;
  f.req = req;
  f.stamp = stamp;
  f.kind = kind_of(type, req, stamp);
  f.len = 10;
  return f;
}

// A name, a quantity, a mandatory date, and the four stamps.
std::vector<Field> order_form() {
  // The tests rely on this order: expected values are listed by index, and the first three fields
  // are the ones without a stamp.
  return {field("NAME", 'A', 'O'),
          field("QTY", 'N', 'O'),
          field("DUE", 'D', 'M'),
          field("EDITED", 'D', 'S', kDateOfEdit),
          field("EDIT TIME", 'D', 'S', kTimeOfEdit),
          field("ADDED", 'D', 'S', kDateOfAdd),
          field("ADD TIME", 'D', 'S', kTimeOfAdd)};
}

TEST(RecordDraft, TheStampsOfAStoreAndWhatTheSheetIsGiven) {
  const Moment now{2026, 12, 25, 10, 30, 0};
  struct Case {
    const char* what;
    int edit_row;
    std::vector<std::optional<std::string>> stored;
  };
  // Stored values are normalised: "Acme  " loses its trailing blanks, 12.50 becomes 12.5 and
  // 12/24/2026 becomes 2026-12-24. Row 0 stands for a new record; for row 5 the two adding stamps
  // are nullopt, not empty text.
  const Case cases[] = {
      {"a new record takes every stamp",
       0,
       {"Acme", "12.5", "2026-12-24", "2026-12-25", "10:30:00", "2026-12-25", "10:30:00"}},
      {"an edited row keeps its time of adding",
       5,
       {"Acme", "12.5", "2026-12-24", "2026-12-25", "10:30:00", std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Field> fields = order_form();
    std::vector<std::string> values = {"Acme  ", "12.50", "12/24/2026", "", "", "", ""};
    std::vector<std::string> stamps(fields.size());
    stamp(fields, now, c.edit_row, values, stamps);
    testing::MemorySheet sheet;
    ASSERT_EQ(check_record(fields, values, sheet, c.edit_row).field, -1);
    const Record rec = record_of(fields, values, stamps);
    // Guards the indexing below, which runs by the expected size.
    ASSERT_EQ(rec.values.size(), c.stored.size());
    for (size_t i = 0; i < c.stored.size(); ++i)
      EXPECT_EQ(rec.values[i], c.stored[i]) << fields[i].name;
  }
}

TEST(RecordDraft, TheFirstFieldThatFailsAtTheStore) {
  struct Case {
    const char* what;
    std::vector<std::string> values;
    int field;
    bool value;
    std::string message;
  };
  // The second case also leaves the mandatory DUE empty, yet field 1 is reported, as the earlier
  // failure wins. The value flag is true for a refused entry and false for a missing one.
  const Case cases[] = {
      {"all pass", {"Acme", "3", "12/24/2026"}, -1, false, ""},
      {"no number", {"Acme", "3x", ""}, 1, true, "QTY: 3x is not a number"},
      {"a mandatory field empty", {"Acme", "3", ""}, 2, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Field> fields = order_form();
    // Drops the four stamps so that the fields match the three values of each case.
    fields.resize(3);
    std::vector<std::string> values = c.values;
    testing::MemorySheet sheet;
    const RecordCheck r = check_record(fields, values, sheet, 0);
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(r.value, c.value);
    // An empty message in a case leaves the wording open; a failing field must still come with
    // some text.
    if (!c.message.empty()) {
      EXPECT_EQ(r.message, c.message);
    }
    if (r.field >= 0) {
      EXPECT_FALSE(r.message.empty());
    }
  }
}

}  // namespace
}  // namespace records
