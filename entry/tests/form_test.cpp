// The form driven by scripted keys: what the clerk sees, the way through
// the fields and pages, the checks on leaving and at the store, every way
// out normalising the value, the question before leaving, the stamps, and
// a row edited. Over each kind of sheet.
#include "entry/form.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/text.h"
#include "records/tests/image_fixture.h"
#include "records/tests/sheet_kinds.h"
#include "tests/support/test_context.h"

namespace entry {
namespace {

using records::build_fields;
using records::columns_of;
using records::Field;
using records::lookups_of;
using records::Moment;
using records::Sheet;
using records::StoreResult;

using console::KeyEvent;
namespace key = console::key;
using records::testing::bounds;
using records::testing::FieldDef;

constexpr int kBackground = 1, kText = 7, kHighlight = 15, kPrompt = 14, kError = 12;
// The colours of a field that can be typed in; kShown below is for a field that is only displayed.
const uint8_t kInput = console::make_attr(kBackground, kText);
const uint8_t kShown = console::make_attr(kHighlight, kBackground);
const uint8_t kErrorAttr = console::make_attr(kError, kBackground);

// A piece of a key script: typed text or one key.
struct Keys {
  // Each character becomes one key event. The cast keeps characters above 127 from turning
  // negative where char is signed.
  Keys(const char* typed) {
    for (const char* p = typed; *p; ++p) ev.push_back(key::Ch(static_cast<unsigned char>(*p)));
  }
  Keys(KeyEvent k) : ev{k} {}
  Keys(console::PcKey k) : pc(k) {}  // what no event names: an untypeable key
  std::vector<KeyEvent> ev;
  std::optional<console::PcKey> pc;
};

// Keeps the screen at every key read, so a test sees what the clerk saw.
class Watched : public console::KeyInput {
 public:
  Watched(const console::Screen& s, console::ScriptedKeys& k) : s_(s), k_(k) {}
  console::PcKey read_key() override {
    // The screen is copied before the key is handed out, so seen[n] shows the result of the first
    // n keys. A test finds its index by counting the keys of its script.
    seen.push_back(s_);
    return k_.read_key();
  }
  std::vector<console::Screen> seen;

 private:
  const console::Screen& s_;
  console::ScriptedKeys& k_;
};

// The order matters: a field's position here is the index used by carry_ and by the store's values
// (NAME 0, QTY 1, EDITED 7), and it matches the columns A to I. LEVEL's upper bound names MAXLVL,
// a field that comes after it, so it can't be settled while the clerk is still on LEVEL.
std::vector<FieldDef> image() {
  return {
      {"NAME", "A", 2, 10, 10, "A", 'M', imagedef::kNoCheck, imagedef::kNoCheck,
       "The customer's name"},
      bounds({"QTY", "N", 3, 10, 5, "B", 'O'}, "1", "99"),
      bounds({"LEVEL", "I", 4, 10, 3, "C", 'O'}, "NONE", ">MAXLVL"),
      {"MAXLVL", "I", 5, 10, 3, "D", 'O'},
      records::testing::unique({"ID", "I", 6, 10, 4, "E", 'O'}),
      {"NOTE", "A", 7, 10, 8, "F", 'D'},
      records::testing::stamp({"ADDED", "D", 8, 10, 10, "G", 'S'}, 3),
      records::testing::stamp({"EDITED", "D", 9, 10, 10, "H", 'S'}, 2),
      {"BORN", "D", 45, 10, 10, "I", 'O'},  // page 3; page 2 has no field
  };
}

class FormTest : public records::testing::EachKind {
 protected:
  FormTest()
      : t_("entry_form", {kBackground, kText, kHighlight, kPrompt, kError},
           [](const console::Screen& s, console::ScriptedKeys& k) {
             return std::make_unique<Watched>(s, k);
           }) {
    const auto table = records::testing::defs_of(image());
    std::string why;
    EXPECT_TRUE(build_fields(table, {}, {}, fields_, why)) << why;
    auto& lines = c_.img.image_line;
    lines[1] = "ORDERS";
    // The marks take up the same cells as the NAME field, columns 10 to 19, so a test can tell
    // whether the form replaced them.
    lines[2] = "Name:    %%%%%%%%%%";
    lines[3] = "Qty:     #####";
    lines[21] = "Nothing to type on this page";
    lines[45] = "Born:    &&&&&&&&&&";
    c_.img.page_count = 3;
  }

  // Runs the form over a sheet of this kind that holds records_.
  FormEnd run(const std::vector<Keys>& script, int edit_row = 0) {
    // A piece holds either events or one raw key, so adding its events first and then its raw key
    // keeps the order of the script.
    for (const Keys& k : script) {
      for (KeyEvent e : k.ev) t_.keys.add(e);
      if (k.pc) t_.keys.add(*k.pc);
    }
    // The sheet is filled again on each run, so a test that loops over cases starts each of them
    // from records_ and not from what the case before stored.
    kind().fill(columns_of(fields_), records_);
    sheet_ = kind().sheet();
    // The scripted sheet sits in front of the real one: it gives back the outcomes queued in
    // outcomes_, counts the stores and keeps the last record given. With the queue empty, a store
    // reaches the real sheet.
    scripted_ = std::make_unique<records::testing::ScriptedSheet>(*sheet_);
    scripted_->outcomes = outcomes_;
    scripted_->waited = waited_;
    name_ = sheet_->name();
    const std::string why = scripted_->open(columns_of(fields_), lookups_of(fields_), edit_row);
    EXPECT_EQ(why, "");
    if (!why.empty()) return FormEnd::kLeft;
    FormRun r{c_,
              fields_,
              *scripted_,
              edit_row,
              [] { return Moment{2026, 12, 25, 10, 30, 0}; },
              [this] { ++flushes_; }};
    // These options come from the fixture's members, which keep their values between runs. A test
    // that loops over cases has to set them for each case.
    r.auto_advance = auto_advance_;
    r.carry = carry_;
    const FormEnd end = run_form(r);
    // The form's run is a local, so its counts are copied out before it goes away.
    counts_ = r.counts;
    EXPECT_TRUE(t_.keys.empty()) << t_.keys.left() << " keys left";
    return end;
  }
  const console::Screen& seen(size_t i) const { return watched().seen.at(i); }
  // The screen at the last key read, that is before this key had its effect. What the last key did
  // can be seen in the sheet or the result, not here.
  const console::Screen& last_seen() const { return watched().seen.back(); }
  const Watched& watched() const { return static_cast<const Watched&>(*t_.filtered); }
  std::string row_of(const console::Screen& s, int row) const {
    return core::trim_right(s.row_text(row));
  }
  // Row 22: the record's words on the left, the page on the right.
  std::string record_row(const std::string& words, const std::string& page) const {
    // Fills the row to 80 columns. The two parts together must not be longer than that, or the
    // unsigned subtraction wraps round.
    return words + std::string(80 - words.size() - page.size(), ' ') + page;
  }
  std::string at(int row, int col) { return kind().at(row, col); }
  // Counts the stores of the latest run, as run() makes a new scripted sheet each time; 0 before
  // the first run.
  int stores() const { return scripted_ ? scripted_->stores : 0; }

  test_support::TestContext t_;
  core::Context& c_ = t_.c;
  std::vector<Field> fields_;
  records::testing::Rows records_;  // what the sheet holds from row 2 before the run
  std::deque<StoreResult::Outcome> outcomes_;
  bool waited_ = false;
  std::unique_ptr<Sheet> sheet_;
  // Declared after sheet_, which it wraps, so that it is destroyed first.
  std::unique_ptr<records::testing::ScriptedSheet> scripted_;
  std::string name_;  // the sheet's, for messages
  // Not reset by run(), unlike stores(), so it adds up over several runs in one test.
  int flushes_ = 0;
  bool auto_advance_ = false;
  std::vector<size_t> carry_;  // by field index
  core::EntryCounts counts_;
};

// The keys of a script, counted as the form reads them.
size_t key_count(const std::vector<Keys>& script) {
  size_t n = 0;
  for (const Keys& k : script) n += k.ev.size();
  return n;
}

TEST_P(FormTest, TheClerkSeesThePageTheFieldsAndWhatEachTakes) {
  // One record in row 2 puts the new one in row 3, below the heading in row 1.
  records_ = {{"x"}};
  run({key::Esc});
  const console::Screen& s = seen(0);
  EXPECT_EQ(row_of(s, 1), "ORDERS");
  EXPECT_EQ(s.text(2, 1, 19), "Name:              ") << "the marks give way to the value";
  for (int col = 10; col < 20; ++col) EXPECT_EQ(s.at(2, col).attr, kInput) << col;
  // Column 20 is the first one past the 10 cells of NAME, so the input colour must stop there.
  EXPECT_EQ(s.at(2, 20).attr, console::make_attr(kText, kBackground));
  EXPECT_EQ(s.at(7, 10).attr, kShown) << "a display field is not typed";
  EXPECT_EQ(row_of(s, 21), "NAME: text, 10 wide, mandatory; no check");
  EXPECT_EQ(row_of(s, 22), record_row("New record: row 3 of " + name_, "Page 1 of 3"));
  EXPECT_EQ(row_of(s, 24),
            "F1 Help   F3 Find   F5/F6 Browse   F10 Store   Esc Leave   PgUp/PgDn Pages");
  EXPECT_EQ(s.at(24, 1).attr, console::make_attr(kBackground, kText));
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 10);
}

TEST_P(FormTest, TwoRecordsStoredOneAfterTheOther) {
  // Smith, Enter, 007, Tab and F10 are 5 + 1 + 3 + 1 + 1 = 11 keys, so seen(11) further down is
  // the screen right after the first store.
  const FormEnd end = run({"Smith", key::Enter, "007", key::Tab, key::F(10),  // record 1
                           "Jones", key::F(10), key::Esc});
  EXPECT_EQ(end, FormEnd::kLeft);
  // The heading and two records. The test stops here if the count is wrong, since the cells read
  // next might not exist.
  ASSERT_EQ(kind().rows(), 3);
  EXPECT_EQ(at(1, 1), "NAME");
  EXPECT_EQ(at(2, 1), "Smith");
  EXPECT_EQ(at(2, 2), "7") << "stored as INR normalised it";
  EXPECT_EQ(at(2, 7), "2026-12-25") << "date of add";
  EXPECT_EQ(at(2, 8), "10:30:00") << "time of edit";
  EXPECT_EQ(at(2, 6), "") << "a display field of a new record is empty";
  EXPECT_EQ(at(3, 1), "Jones");
  // Jones was stored without a quantity: the 7 of the record before must not stay behind.
  EXPECT_EQ(at(3, 2), "");
  // After each store: the form empty, the cursor on the first field, the row said.
  const console::Screen& s = seen(11);
  EXPECT_EQ(s.text(2, 10, 10), std::string(10, ' '));
  EXPECT_EQ(s.text(3, 10, 5), std::string(5, ' '));
  EXPECT_EQ(row_of(s, 25), "Row 2 stored in " + name_ + ".");
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(row_of(last_seen(), 25), "Row 3 stored in " + name_ + ".");
  EXPECT_EQ(row_of(last_seen(), 22), record_row("New record: row 4 of " + name_,
                                                "2 stored, 0 edited, 0 deleted   Page 1 of 3"));
}

TEST_P(FormTest, AFailingValueStaysForCorrection) {
  // The first Enter leaves NAME empty without complaint, because a mandatory field is checked at
  // the store and not on leaving. In QTY, 150 is refused; two Backspaces and a 5 make it 15.
  run({key::Enter, "150", key::Enter, key::Backspace, key::Backspace, "5", key::Enter, key::Esc,
       "y"});
  // After the refused Enter: the bell, the message, the cursor still in QTY.
  const console::Screen& s = seen(5);
  EXPECT_EQ(row_of(s, 25), "Bounds: QTY must be at most 99");
  EXPECT_EQ(s.at(25, 1).attr, kErrorAttr);
  EXPECT_EQ(s.text(3, 10, 5), "150  ");
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 13) << "after the value";
  EXPECT_GE(s.bells(), 1);
  // Corrected, the cursor goes on and the message is gone.
  const console::Screen& next = seen(9);
  EXPECT_EQ(next.cursor_row(), 4);
  EXPECT_EQ(next.text(3, 10, 5), "15   ");
  EXPECT_EQ(row_of(next, 25), "");
  EXPECT_EQ(stores(), 0);
}

TEST_P(FormTest, EveryWayOutNormalisesTheValue) {
  // Tab to QTY, 007 and Up: 7; then 1.2.3 and PgDn: refused, kept.
  run({key::Tab, "007", key::Up, key::Tab, key::End, key::Backspace, "1.2.3", key::PgDn, key::Esc,
       "y"});
  // Up normalises just as Enter does: 007 became 7 on the way out. End and Backspace then remove
  // this 7, so that 1.2.3 starts in an empty field.
  EXPECT_EQ(seen(5).text(3, 10, 5), "7    ");
  EXPECT_EQ(seen(5).cursor_row(), 2) << "Up went to the previous field";
  const console::Screen& s = seen(14);
  EXPECT_EQ(row_of(s, 25), "QTY: 1.2.3 is not a number");
  // A refused value also stops the change of page: the cursor is still in QTY.
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.text(3, 10, 5), "1.2.3");
}

TEST_P(FormTest, ABoundFromALaterFieldWaitsForTheStore) {
  run({"Ann", key::Tab, key::Tab, "5", key::Enter, "3", key::F(10), key::Esc, "y"});
  // LEVEL 5 was left at once; at F10 it fails against MAXLVL 3 and gets the cursor.
  EXPECT_EQ(seen(7).cursor_row(), 5) << "LEVEL was left without a message";
  EXPECT_EQ(row_of(seen(7), 25), "");
  const console::Screen& s = seen(9);
  EXPECT_EQ(row_of(s, 25), "Bounds: LEVEL must be at most >MAXLVL (3)");
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(stores(), 0);
}

TEST_P(FormTest, AStoreGoesToTheFirstFailingFieldAcrossPages) {
  // NAME is passed over by paging and stays empty. The store is tried from BORN on page 3, so the
  // form has to turn back two pages to show the field that fails.
  run({key::PgDn, key::PgDn, "1/2/1990", key::F(10), key::Esc, "y"});
  EXPECT_EQ(row_of(seen(1), 21), "Page 2 has no field to type.");
  EXPECT_EQ(row_of(seen(1), 1), "Nothing to type on this page");
  EXPECT_EQ(seen(2).cursor_row(), 5) << "BORN, line 45, on row 5 of page 3";
  const console::Screen& s = seen(11);
  EXPECT_EQ(row_of(s, 25), "Mandatory: NAME may not be left empty");
  EXPECT_EQ(row_of(s, 1), "ORDERS") << "back on page 1";
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(stores(), 0);
}

TEST_P(FormTest, PagesAndAPageWithNoFieldToType) {
  // The last Esc is not followed by an answer: the x typed on the page without a field changed
  // nothing, so there is nothing to ask about.
  run({key::PgDn, key::F(1), "x", key::PgUp, key::PgUp, key::Up, key::Enter, key::Esc});
  EXPECT_EQ(row_of(seen(2), 25), "This page has no field to type: PgUp and PgDn show the others.");
  EXPECT_GE(seen(3).bells(), 1) << "a key with no meaning there";
  // seen(4) is already page 1 again, so the ring between these two screens belongs to the second
  // PgUp.
  EXPECT_GE(seen(5).bells(), seen(4).bells() + 1) << "PgUp on page 1";
  EXPECT_EQ(seen(6).cursor_row(), 5) << "Up from the first field: the last, BORN on page 3";
  // "Page 3 of 3" is 11 characters long and ends at column 80, so it starts at offset 69.
  EXPECT_EQ(row_of(seen(6), 22).substr(69), "Page 3 of 3");
  EXPECT_EQ(seen(7).cursor_row(), 2) << "Enter from the last field: the first";
}

TEST_P(FormTest, HelpOnTheMessageRow) {
  run({key::F(1), key::Tab, key::F(1), key::Esc});
  EXPECT_EQ(row_of(seen(1), 25), "The customer's name");
  // QTY has no help text of its own in image(), so the form makes a sentence from the field's
  // type, width and whether it may be empty.
  EXPECT_EQ(row_of(seen(3), 25), "Takes a number of up to 5 characters; it may be left empty.");
}

TEST_P(FormTest, LeavingAChangedRecordIsAskedFirst) {
  // The n answers the question and is not typed; the b after it goes into NAME and makes Bob.
  // Neither the Enter at the second question nor the Esc after it ends the run, which takes the Y.
  const FormEnd end = run({"Bo", key::Esc, "n", "b", key::Esc, key::Enter, key::Esc, "Y"});
  EXPECT_EQ(end, FormEnd::kLeft);
  EXPECT_EQ(row_of(seen(3), 25), "Leave without storing this record (Y/N)?");
  // N: everything as it was, the value being typed included.
  const console::Screen& s = seen(4);
  EXPECT_EQ(s.text(2, 10, 3), "Bo ");
  EXPECT_EQ(s.cursor_col(), 12);
  EXPECT_EQ(last_seen().text(2, 10, 3), "Bob");
  EXPECT_EQ(stores(), 0);
}

TEST_P(FormTest, StoreOutcomesTheSheetReports) {
  // Two outcomes for three stores: the first F10 is told that the value is taken, the second that
  // the store failed, and the third finds the queue empty and goes through. Four Tabs lead from
  // NAME to ID.
  outcomes_ = {StoreResult::Outcome::kTaken, StoreResult::Outcome::kFailed};
  run({"Al", key::Tab, key::Tab, key::Tab, key::Tab, "42", key::F(10),  // taken meanwhile
       key::F(10),                                                      // full disk
       key::F(10), key::Esc});
  EXPECT_EQ(row_of(seen(9), 25), "Unique: 42 was stored meanwhile in column E (ID)");
  // Row 6 is ID: the field whose value was taken gets the cursor, though another value may have to
  // be typed there by the clerk.
  EXPECT_EQ(seen(9).cursor_row(), 6);
  EXPECT_EQ(row_of(seen(10), 25), "The disk is full");
  EXPECT_EQ(seen(10).text(2, 10, 2), "Al") << "the record stays on the screen";
  EXPECT_EQ(row_of(seen(11), 25), "Row 2 stored in " + name_ + ".");
  EXPECT_EQ(stores(), 3);
}

// A character the code page lacks rings and is said on row 25, and the
// field keeps what was typed around it.
TEST_P(FormTest, ACharacterTheCodePageLacksIsSaidNotLost) {
  // The raw keys carry a character that no key event can name, so they are added to the script as
  // they are. Each is one key read: seen(2) follows the first and seen(4) the second.
  run({"A", console::PcKey{0, 0, U'\u20AC'}, "l", console::PcKey{0, 0, U'\U0001F600'}, key::Esc,
       "y"});
  EXPECT_EQ(row_of(seen(2), 25),
            "U+20AC cannot be typed: the image's characters are code page 437");
  EXPECT_EQ(seen(2).at(25, 1).attr, kErrorAttr);
  EXPECT_EQ(seen(2).text(2, 10, 3), "A  ") << "nothing typed for it";
  EXPECT_EQ(seen(2).cursor_row(), 2) << "the cursor stays in the field";
  EXPECT_EQ(row_of(seen(4), 25),
            "U+1F600 cannot be typed: the image's characters are code page 437");
  EXPECT_EQ(seen(4).text(2, 10, 3), "Al ");
  EXPECT_GE(c_.screen.bells(), 2);
  EXPECT_EQ(stores(), 0);
}

TEST_P(FormTest, AWaitingStoreSaysSoAtOnce) {
  waited_ = true;
  run({"Al", key::F(10), key::Esc});
  // The flush callback given to the form has to run once for a store that waits, so that the
  // message can reach the screen during the wait.
  EXPECT_EQ(flushes_, 1);
  EXPECT_EQ(stores(), 1);
}

TEST_P(FormTest, ARowEditedKeepsWhatIsNotTheClerks) {
  records_ = {{"Old", "5", "", "", "42", "a note", "2020-01-02", "09:00:00", "1990-02-01"}};
  // A cell of no field, where the sheet holds such cells.
  if (kind().other_cells()) records_[0].push_back("x");
  // New covers the three letters of Old. The script needs no Esc, as the store of a row given at
  // the start ends the run.
  const FormEnd end = run({"New", key::Tab, key::F(10)}, 2);
  EXPECT_EQ(end, FormEnd::kStored);
  const console::Screen& s = seen(0);
  EXPECT_EQ(s.text(2, 10, 3), "Old");
  EXPECT_EQ(s.text(7, 10, 8), "a note  ");
  EXPECT_EQ(s.text(8, 10, 10), "1/2/2020  ") << "a stamp shown as a date is typed";
  EXPECT_EQ(row_of(s, 22), record_row("Editing row 2 of " + name_, "Page 1 of 3"));
  // Compared with the record above, two cells differ: the name that was typed and the time of the
  // edit. The date of adding keeps its old value although the clock says 2026-12-25.
  std::vector<std::string> want{"New",    "5",          "",         "",          "42",
                                "a note", "2020-01-02", "10:30:00", "1990-02-01"};
  if (kind().other_cells()) want.push_back("x");
  for (size_t col = 1; col <= want.size(); ++col)
    EXPECT_EQ(at(2, static_cast<int>(col)), want[col - 1]) << "column " << col;
}

// An edited row's cells keep what the sheet held unless the clerk changed
// the value: the store is given only the changed fields and the stamps.
TEST_P(FormTest, AnEditStoresOnlyWhatTheClerkChanged) {
  // A sheet with cells outside the fields can hold the date as the text 1/2/1988, which an edit
  // must not rewrite. For the others the date is given as 1988-01-02.
  const std::string born = kind().other_cells() ? "1/2/1988" : "1988-01-02";  // a date column
  struct Case {
    std::vector<Keys> script;
    std::string level;                               // LEVEL as the row holds it
    std::vector<std::pair<int, std::string>> cells;  // column, what it holds after
    std::vector<size_t> given;                       // the fields the store is given
    std::string said;                                // row 25 at the last key
  };
  // Values such as 5.0 would be normalised if typed. Passing through QTY shows it as 5, but this
  // is no change by the clerk, so the cell keeps 5.0 and only field 7, EDITED, is given. Typing 8
  // over the first 0 of 007 gives 807, so NAME is given too. In the last case the bound already
  // fails in the stored row, and nothing is written.
  const Case cases[] = {
      {{key::F(10)},
       "",
       {{1, "007"}, {2, "5.0"}, {5, "42"}, {6, "1/2/1988"}, {8, "10:30:00"}, {9, born}},
       {7},
       ""},
      {{key::Tab, key::Up, key::F(10)}, "", {{2, "5.0"}}, {7}, ""},  // QTY shown as 5 on leaving
      {{key::Tab, "7", key::F(10)}, "", {{1, "007"}, {2, "7"}}, {1, 7}, ""},
      {{"8", key::F(10)}, "", {{1, "807"}, {2, "5.0"}}, {0, 7}, ""},
      {{key::F(10), key::Esc},
       "5",
       {{3, "5"}},
       {},
       "Bounds: LEVEL must be at most >MAXLVL (3) (as stored, unchanged)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said + " " + std::to_string(c.cells.size()));
    records_ = {{"007", "5.0", c.level, c.level.empty() ? "" : "3", "42", "1/2/1988", "2020-01-02",
                 "09:00:00", born}};
    run(c.script, 2);
    // An empty list of given fields means that the check stopped the store before it reached the
    // sheet.
    EXPECT_EQ(stores(), c.given.empty() ? 0 : 1);
    for (const auto& [col, want] : c.cells) EXPECT_EQ(at(2, col), want) << "column " << col;
    if (!c.given.empty()) {
      std::vector<size_t> given;
      const auto& values = scripted_->last.values;
      // An entry without a value is a field the sheet is to leave alone; the indexes of the others
      // are collected and compared with the case.
      for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) given.push_back(i);
      EXPECT_EQ(given, c.given);
    }
    // The last screen comes before the last key takes effect, so cases ending in F10 show an empty
    // row 25. The refused case has an Esc after its F10, so the message can be seen.
    EXPECT_EQ(row_of(last_seen(), 25), c.said);
  }
}

TEST_P(FormTest, EditingShowsNothingChangedUntilTyped) {
  records_ = {{"Old"}};
  EXPECT_EQ(run({key::Esc}, 2), FormEnd::kLeft) << "nothing changed: no question";
}

TEST_P(FormTest, F8AsksBeforeADeleteAndNKeepsTheRow) {
  records_ = {{"Old", "5"}};
  // The x is no answer, and the question goes on until the n. If x had closed it, the n would have
  // been typed into NAME and Esc would have asked again, with no key left to answer.
  EXPECT_EQ(run({key::F(8), "x", "n", key::Esc}, 2), FormEnd::kLeft);
  bool asked = false;
  for (const console::Screen& s : watched().seen)
    asked = asked || row_of(s, 25) == "Delete row 2 (Y/N)?";
  EXPECT_TRUE(asked);
  EXPECT_EQ(at(2, 1), "Old");
  EXPECT_EQ(stores(), 0);
}

TEST_P(FormTest, F8DeletesOnlyARowOpened) {
  // No edit_row is given, so the form is on a new record, where there is nothing to delete. The
  // Esc then leaves without a question.
  run({key::F(8), key::Esc});
  bool told = false;
  for (const console::Screen& s : watched().seen)
    told = told || row_of(s, 25) == "F8 deletes a stored record: open it first (F3, F5/F6).";
  EXPECT_TRUE(told);
}

// What the screen shows at the key read after a script: the field on row
// `row` and where the cursor stands.
struct After {
  const char* what;
  bool auto_advance;
  std::vector<Keys> keys;
  int row;
  std::string shown;  // the field's cells on that row
  int cursor_row, cursor_col;
};

// Declared ahead of the tests that use it; the body is at the end of the file.
void check_after(const After& c, const console::Screen& s);

TEST_P(FormTest, HeadsDownKeying) {
  // A full field leaves the cursor on its last cell, column 19 for NAME, when auto-advance is off.
  // When it is on, the value is checked as on Enter: 12345 is over 99, so the cursor stays in QTY
  // at column 14. In the F4 case the 5 in QTY keeps the record changed, so that the closing Esc
  // still asks.
  const After cases[] = {
      {"auto-advance: a full field goes on", true, {"ABCDEFGHIJ"}, 2, "ABCDEFGHIJ", 3, 10},
      {"auto-advance: a short field waits", true, {"ABC"}, 2, "ABC       ", 2, 13},
      {"auto-advance: a refused full value stays", true, {key::Tab, "12345"}, 3, "12345", 3, 14},
      {"auto-advance: replaced after the refusal, then on",
       true,
       {key::Tab, "12345", "42", key::Enter},
       3,
       "42   ",
       4,
       10},
      {"off: a full field stays", false, {"ABCDEFGHIJ"}, 2, "ABCDEFGHIJ", 2, 19},
      {"Home: to the start", false, {"Bob", key::Home, "R"}, 2, "Rob       ", 2, 11},
      {"End: after the value", false, {"Bob", key::Home, key::End, "s"}, 2, "Bobs      ", 2, 14},
      {"F4 empties the field",
       false,
       {key::Tab, "5", key::Up, "Bob", key::F(4)},
       2,
       "          ",
       2,
       10},
      {"F4, then typed afresh", false, {"Bob", key::F(4), "Al"}, 2, "Al        ", 2, 12},
  };
  for (const After& c : cases) {
    SCOPED_TRACE(c.what);
    auto_advance_ = c.auto_advance;
    std::vector<Keys> script = c.keys;
    // Each case leaves a changed record behind, so Esc is followed by the y that answers the
    // question. Both come after the keys that are checked.
    script.push_back(key::Esc);
    script.push_back("y");
    // The screens of all runs go into one list. Emptying it first makes index 0 the first screen
    // of this case.
    static_cast<Watched&>(*t_.filtered).seen.clear();
    run(script);
    check_after(c, seen(key_count(c.keys)));
    if (c.auto_advance) {
      EXPECT_EQ(row_of(seen(0), 22),
                record_row("New record: row 2 of " + name_, "Auto-advance   Page 1 of 3"));
    }
  }
}

// After a refused value the first character typed starts it afresh; an
// editing key keeps it for correction.
TEST_P(FormTest, AfterARefusalTheFirstCharacterReplacesTheValue) {
  // QTY takes at most 99, so 150 is refused with the cursor behind it, at column 13. Left twice
  // brings it onto the 5, and Del makes 10; Home and Del make 50. In the last case 15 was
  // accepted, so a 7 typed on returning covers just the 1 and makes 75.
  const After cases[] = {
      {"a character replaces",
       false,
       {key::Tab, "150", key::Enter, "15", key::Enter},
       3,
       "15   ",
       4,
       10},
      {"Backspace keeps it",
       false,
       {key::Tab, "150", key::Enter, key::Backspace, key::Enter},
       3,
       "15   ",
       4,
       10},
      {"Left keeps it",
       false,
       {key::Tab, "150", key::Enter, key::Left, key::Left, key::Del, key::Enter},
       3,
       "10   ",
       4,
       10},
      {"Home keeps it",
       false,
       {key::Tab, "150", key::Enter, key::Home, key::Del, key::Enter},
       3,
       "50   ",
       4,
       10},
      {"End keeps it",
       false,
       {key::Tab, "150", key::Enter, key::End, key::Backspace, key::Enter},
       3,
       "15   ",
       4,
       10},
      {"help between: a character still replaces",
       false,
       {key::Tab, "150", key::Enter, key::F(1), "7", key::Enter},
       3,
       "7    ",
       4,
       10},
      {"a bad number replaced",
       false,
       {key::Tab, "1-2", key::Enter, "3", key::Enter},
       3,
       "3    ",
       4,
       10},
      {"a value not refused is overtyped",
       false,
       {key::Tab, "15", key::Up, key::Tab, "7", key::Enter},
       3,
       "75   ",
       4,
       10},
  };
  for (const After& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Keys> script = c.keys;
    script.push_back(key::Esc);
    script.push_back("y");
    static_cast<Watched&>(*t_.filtered).seen.clear();
    run(script);
    // key_count leaves out the Esc and y added above, so this is the screen at which the Esc is
    // read.
    check_after(c, seen(key_count(c.keys)));
  }
}

// A date typed with two digits is read around the current year, shown in
// full once left and stored so.
TEST_P(FormTest, ATwoDigitYearIsReadAroundTheCurrentYear) {
  std::string why;
  // Builds the fields again with a year window around 2027. The year is passed in here, so the
  // result does not depend on today's date.
  ASSERT_TRUE(build_fields(records::testing::defs_of(image()), {}, {}, fields_, why,
                           records::window_around(2027)))
      << why;
  // Up from the first field goes round to BORN, the last one, and Enter goes on round to NAME. Two
  // PgDn then return to page 3, where the normalised date can be seen before the store.
  const std::vector<Keys> script = {"Al", key::Up, "1/4/27", key::Enter, key::PgDn, key::PgDn};
  run({script[0], script[1], script[2], script[3], script[4], script[5], key::F(10), key::Esc});
  const console::Screen& born = seen(key_count(script));
  EXPECT_EQ(born.text(5, 10, 10), "1/4/2027  ");
  EXPECT_EQ(at(2, 9), "2027-01-04");
}

TEST_P(FormTest, ADateThatIsNoneIsRefusedByTheForm) {
  std::string why;
  ASSERT_TRUE(build_fields(records::testing::defs_of(image()), {}, {}, fields_, why,
                           records::window_around(2027)))
      << why;
  // No year ending in 01 is a leap year, so February 29 fails whichever century the window picks.
  const std::vector<Keys> script = {key::Up, "2/29/01", key::Enter};
  run({script[0], script[1], script[2], key::Esc, "y"});
  const console::Screen& s = seen(key_count(script));
  EXPECT_EQ(row_of(s, 25), "BORN: 2/29/01 is not a date (month/day/year)");
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_GE(s.bells(), 1);
}

// F2 puts back the value of the clerk's last store; --carry starts each
// new record with those values, kept by Enter, overtyped by a character.
TEST_P(FormTest, TheLastStoresValuesRepeatedAndCarried) {
  struct Case {
    const char* what;
    std::vector<size_t> carry;
    std::vector<Keys> keys;
    int row;
    std::string shown;
    int cursor_row, cursor_col;
    std::string said;   // row 25
    bool asked = true;  // Esc asks before the record is left
  };
  // run() sets name_ too, but the table below needs the name for its messages before the first
  // run.
  name_ = kind().sheet()->name();
  const std::string stored = "Row 2 stored in " + name_ + ".";
  const KeyEvent f2 = key::F(2);
  // F2 and typed characters leave the message of the store on row 25, while Tab and Enter clear
  // it, which is why some cases expect it and others nothing. A carried value has the cursor
  // behind it: Smith puts it at column 15. F2 gives the value as it was stored, 7 for 007, and
  // empties the field when the last store had none.
  const Case cases[] = {
      {"F2 before any store",
       {},
       {"Al", f2},
       2,
       "Al        ",
       2,
       12,
       "No record is stored yet in this session: F2 has no value to repeat."},
      {"F2: the value as stored",
       {},
       {"Smith", key::Tab, "007", key::F(10), "Al", key::Tab, f2},
       3,
       "7    ",
       3,
       11,
       ""},
      {"F2 over a value typed",
       {},
       {"Smith", key::F(10), "Jo", f2},
       2,
       "Smith     ",
       2,
       15,
       stored},
      {"F2, then typed on", {}, {"Smith", key::F(10), f2, "s"}, 2, "Smiths    ", 2, 16, stored},
      {"F2 of a field left empty",
       {},
       {"Smith", key::F(10), "Al", key::Tab, "4", f2},
       3,
       "     ",
       3,
       10,
       ""},
      {"carry: the first record starts empty", {0, 1}, {}, 2, "          ", 2, 10, "", false},
      {"carry: the next record starts with the stored values",
       {0, 1},
       {"Smith", key::Tab, "007", key::F(10)},
       3,
       "7    ",
       2,
       15,
       stored,
       false},
      {"carry: a character replaces the value",
       {0, 1},
       {"Smith", key::F(10), "J"},
       2,
       "J         ",
       2,
       11,
       stored},
      {"carry: Backspace edits it",
       {0, 1},
       {"Smith", key::F(10), key::Backspace},
       2,
       "Smit      ",
       2,
       14,
       stored},
      {"carry: Enter keeps it, the next carried",
       {0, 1},
       {"Smith", key::Tab, "007", key::F(10), key::Enter},
       2,
       "Smith     ",
       3,
       11,
       "",
       false},
      {"carry: the next carried overtyped",
       {0, 1},
       {"Smith", key::Tab, "007", key::F(10), key::Enter, "5"},
       3,
       "5    ",
       3,
       11,
       ""},
      {"carry: a field not named starts empty",
       {0},
       {"Smith", key::Tab, "007", key::F(10), key::Enter},
       3,
       "     ",
       3,
       10,
       "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    carry_ = c.carry;
    std::vector<Keys> script = c.keys;
    script.push_back(key::Esc);
    // This checks the question itself: a y that is not asked for stays in the queue and fails the
    // check in run(), and a question without a y has no key to answer it.
    if (c.asked) script.push_back("y");
    static_cast<Watched&>(*t_.filtered).seen.clear();
    run(script);
    const console::Screen& s = seen(key_count(c.keys));
    EXPECT_EQ(s.text(c.row, 10, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(s.cursor_row(), c.cursor_row);
    EXPECT_EQ(s.cursor_col(), c.cursor_col);
    EXPECT_EQ(row_of(s, 25), c.said);
  }
}

// A record of carried values only is stored as it stands by F10, and
// leaving it is no loss to ask about.
TEST_P(FormTest, ACarriedRecordIsStoredAsItStands) {
  carry_ = {0, 1};
  // The second F10 comes straight after the first, with nothing typed between, and the final Esc
  // leaves without a question.
  run({"Smith", key::Tab, "007", key::F(10), key::F(10), key::Esc});
  ASSERT_EQ(kind().rows(), 3);
  for (int row : {2, 3}) {
    EXPECT_EQ(at(row, 1), "Smith") << row;
    EXPECT_EQ(at(row, 2), "7") << row;
  }
  // The counts hold the row numbers of new records in the order they were stored, not just how
  // many there were.
  EXPECT_EQ(counts_.stored_rows, (std::vector<int>{2, 3}));
}

// What the run did, kept for its last line, and on row 22 once it did any.
TEST_P(FormTest, TheRunCountsWhatItStoredEditedAndDeleted) {
  using O = StoreResult::Outcome;
  struct Case {
    std::vector<Keys> keys;
    int edit_row;
    std::deque<O> outcomes;
    std::vector<int> stored;
    int edited, deleted;
  };
  // In the second case the first F10 fails in the sheet, the second stores row 2, and the third
  // meets a new record whose mandatory NAME is empty; one store is counted. A delete that succeeds
  // ends the run, while one that fails or is declined leaves the form open, so those scripts need
  // an Esc.
  const Case cases[] = {
      {{key::Esc}, 0, {}, {}, 0, 0},
      // A store refused by a check or by the sheet counts nothing.
      {{"Al", key::F(10), key::F(10), key::F(10), key::Esc}, 0, {O::kFailed}, {2}, 0, 0},
      {{"New", key::F(10)}, 2, {}, {}, 1, 0},
      {{key::F(8), "y"}, 2, {O::kStored}, {}, 0, 1},
      {{key::F(8), "y", key::Esc}, 2, {O::kFailed}, {}, 0, 0},
      {{key::F(8), "n", key::Esc}, 2, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(key_count(c.keys));
    // A case that edits or deletes needs a record in row 2 to open; the others start with an empty
    // sheet.
    records_ = c.edit_row > 0 ? records::testing::Rows{{"Old"}} : records::testing::Rows{};
    outcomes_ = c.outcomes;
    run(c.keys, c.edit_row);
    EXPECT_EQ(counts_.stored_rows, c.stored);
    EXPECT_EQ(counts_.edited, c.edited);
    EXPECT_EQ(counts_.deleted, c.deleted);
  }
}

// Row 22 tells the stores as they come, with the page; before the first,
// the record's words and the page alone.
TEST_P(FormTest, Row22CountsTheStores) {
  run({"Al", key::F(10), key::F(10), "Bo", key::F(10), key::Esc});
  EXPECT_EQ(row_of(seen(2), 22), record_row("New record: row 2 of " + name_, "Page 1 of 3"));
  EXPECT_EQ(row_of(seen(3), 22), record_row("New record: row 3 of " + name_,
                                            "1 stored, 0 edited, 0 deleted   Page 1 of 3"));
  // The fourth key is an F10 on the empty record that follows the first store. NAME is missing, so
  // neither the count nor the row number moves.
  EXPECT_EQ(row_of(seen(4), 22), row_of(seen(3), 22)) << "a refused store";
  // A second run over a freshly filled sheet, so its first record goes into row 2 again and its
  // count starts anew.
  auto_advance_ = true;
  static_cast<Watched&>(*t_.filtered).seen.clear();
  run({"Al", key::F(10), key::Esc});
  // The full text would take 29 characters for the counts, 12 for Auto-advance, 11 for the page
  // and two gaps of 3, so 58. "New record: row 3 of " has 21 more, which leaves one column for the
  // sheet's name. So the zero counts are dropped.
  EXPECT_EQ(row_of(last_seen(), 22),
            record_row("New record: row 3 of " + name_, "1 stored   Auto-advance   Page 1 of 3"))
      << "where all of it does not fit, only what is not 0";
}

void check_after(const After& c, const console::Screen& s) {
  // The fields checked here start at column 10. The expected text is padded to the field's width,
  // so characters left over from a longer value are caught as well.
  EXPECT_EQ(s.text(c.row, 10, static_cast<int>(c.shown.size())), c.shown);
  EXPECT_EQ(s.cursor_row(), c.cursor_row);
  EXPECT_EQ(s.cursor_col(), c.cursor_col);
}

// Runs each test above once for every kind that sheet_kinds() lists, with kind_name supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(EachKind, FormTest, ::testing::ValuesIn(records::testing::sheet_kinds()),
                         records::testing::kind_name);

}  // namespace
}  // namespace entry
