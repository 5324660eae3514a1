// The form's other records driven by scripted keys, over each kind of
// sheet: the record list of F3 (its lines, the cursor's moves, the search
// narrowing as keys are typed, Enter opening a record, Esc back to the one
// being typed) and browsing with F5 and F6 (the bell at the ends, the
// question before a changed record is given up).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/text.h"
#include "entry/form.h"
#include "records/tests/image_fixture.h"
#include "records/tests/sheet_kinds.h"
#include "tests/support/test_context.h"

namespace entry {
namespace {

using console::KeyEvent;
namespace key = console::key;
using records::testing::FieldDef;

// The fixture hands these to the test context as background, text, highlight, prompt and error.
// The five values differ, so an attribute compared in a test tells which of them was used.
constexpr int kBackground = 1, kText = 7, kHighlight = 15, kPrompt = 14, kError = 12;
// An ordinary cell is make_attr(kText, kBackground); with the two swapped it marks the line the
// list's cursor is on.
const uint8_t kInverse = console::make_attr(kBackground, kText);
const char kQuestion[] = "Leave without storing this record (Y/N)?";

// Both constructors are implicit, so that a script can mix typed text and single keys in one
// braced list: {key::F(3), "n2"} is three key events.
struct Keys {
  Keys(const char* typed) {
    for (const char* p = typed; *p; ++p) ev.push_back(key::Ch(static_cast<unsigned char>(*p)));
  }
  Keys(KeyEvent k) : ev{k} {}
  std::vector<KeyEvent> ev;
};

// Keeps the screen at every key read.
class Watched : public console::KeyInput {
 public:
  Watched(const console::Screen& s, console::ScriptedKeys& k) : s_(s), k_(k) {}
  console::PcKey read_key() override {
    // The copy is taken before the key is handed out, so seen[n] is the screen after n keys have
    // been handled and seen[0] the one before the first. The indexes in the tests below count keys
    // this way, with each typed character as one.
    seen.push_back(s_);
    return k_.read_key();
  }
  std::vector<console::Screen> seen;

 private:
  const console::Screen& s_;
  console::ScriptedKeys& k_;
};

// Rows 2..31, row 10 emptied: NAME Nn, QTY n, the date of adding, the
// time of the last edit.
records::testing::Rows thirty() {
  // Thirty rows with one empty leave 29 records, more than the 22 lines of the list, so that it
  // has to scroll.
  records::testing::Rows rows;
  for (int row = 2; row <= 31; ++row)
    rows.push_back(row == 10 ? records::testing::Rows::value_type{"", "", "", ""}
                             : records::testing::Rows::value_type{"N" + std::to_string(row),
                                                                  std::to_string(row), "2020-01-02",
                                                                  "09:00:00"});
  return rows;
}

// Rows 2..6, row 4 emptied.
const records::testing::Rows kFive = {{"Ann", "1", "2020-01-02", "09:00:00"},
                                      {"Bob", "2", "2020-01-02", "09:00:00"},
                                      {"", "", "", ""},
                                      {"Cat", "3", "2020-01-02", "09:00:00"},
                                      {"Dan", "4", "2020-01-02", "09:00:00"}};

class FindTest : public records::testing::EachKind {
 protected:
  // The lambda puts a Watched between the scripted keys and the form. The cast in seen() relies on
  // t_.filtered being that type.
  FindTest()
      : t_("entry_find", {kBackground, kText, kHighlight, kPrompt, kError},
           [](const console::Screen& s, console::ScriptedKeys& k) {
             return std::make_unique<Watched>(s, k);
           }) {
    const std::vector<FieldDef> defs = {
        {"NAME", "A", 2, 10, 10, "A", 'M'},
        {"QTY", "N", 3, 10, 5, "B", 'O'},
        records::testing::stamp({"ADDED", "D", 4, 10, 10, "C", 'S'}, 3),
        records::testing::stamp({"EDITED", "D", 5, 10, 10, "D", 'S'}, 2),
    };
    // The definitions go through build_fields, so run() can derive the sheet's columns and lookups
    // from the same fields_ the form gets.
    std::string why;
    EXPECT_TRUE(records::build_fields(records::testing::defs_of(defs), {}, {}, fields_, why))
        << why;
    c_.img.image_line[1] = "ORDERS";
    c_.img.page_count = 1;
  }

  // Queues the whole script, fills a sheet of the current kind, opens it and runs the form to its
  // end. An edit_row of 0 starts with a new record. The script has to hold the key that ends the
  // form, such as Esc or, for a row given at the start, F10.
  FormEnd run(const records::testing::Rows& records, const std::vector<Keys>& script,
              int edit_row = 0) {
    for (const Keys& k : script)
      for (KeyEvent e : k.ev) t_.keys.add(e);
    kind().fill(records::columns_of(fields_), records);
    sheet_ = kind().sheet();
    name_ = sheet_->name();
    const std::string why =
        sheet_->open(records::columns_of(fields_), records::lookups_of(fields_), edit_row);
    // An empty string from open means success. On a failure the form is not started, and the
    // screens a test asks for by index are then missing.
    EXPECT_EQ(why, "");
    if (!why.empty()) return FormEnd::kLeft;
    // The clock is fixed at 2026-12-25 10:30:00, which is why a stored edit is expected to carry
    // the time 10:30:00.
    FormRun r{c_, fields_, *sheet_, edit_row,
              [] { return records::Moment{2026, 12, 25, 10, 30, 0}; }};
    const FormEnd end = run_form(r);
    // Keys left over mean that the form ended earlier than the script expects, for instance
    // because a question was not asked.
    EXPECT_TRUE(t_.keys.empty()) << t_.keys.left() << " keys left";
    return end;
  }
  const console::Screen& seen(size_t i) const {
    // at() throws when the form read fewer keys than the test counts on, so a wrong index fails
    // the test instead of reading past the end.
    return static_cast<const Watched&>(*t_.filtered).seen.at(i);
  }
  static std::string row_of(const console::Screen& s, int row) {
    return core::trim_right(s.row_text(row));
  }
  // A record's line on the list.
  static std::string line(int row) {
    // The row number is right-aligned in 7 columns: row 9 gives six spaces and the 9, then N9, 9
    // and the stamps. The date is held as 2020-01-02 and listed as 1/2/2020.
    std::string n = std::to_string(row);
    return std::string(7 - n.size(), ' ') + n + "  N" + n + "  " + n + "  1/2/2020  09:00:00";
  }
  // The screen row the list's cursor is on, 0: none.
  static int cursor_line(const console::Screen& s) {
    for (int row = 1; row <= 22; ++row)
      if (s.at(row, 1).attr == kInverse && !row_of(s, row).empty()) return row;
    return 0;
  }

  test_support::TestContext t_;
  core::Context& c_ = t_.c;
  std::vector<records::Field> fields_;
  std::unique_ptr<records::Sheet> sheet_;
  std::string name_;
};

TEST_P(FindTest, TheListOpensOnTheLastRecordAndTheCursorMoves) {
  // Seen by index: 1 after F3, 2 after Up, 3 Home, 4 End, 5 PgUp, 6 Down, 7 PgDn, 8 the second
  // Down, 9 the first Esc. The last Esc leaves the form.
  run(thirty(), {key::F(3), key::Up, key::Home, key::End, key::PgUp, key::Down, key::PgDn,
                 key::Down, key::Esc, key::Esc});
  const console::Screen& open = seen(1);
  // Rows 31 down to 11 are 21 records; with row 10 skipped, the 22nd is row 9.
  EXPECT_EQ(row_of(open, 1), line(9)) << "the last 22 records, the emptied row 10 left out";
  EXPECT_EQ(row_of(open, 2), line(11));
  EXPECT_EQ(row_of(open, 22), line(31));
  EXPECT_EQ(cursor_line(open), 22);
  EXPECT_EQ(open.at(21, 1).attr, console::make_attr(kText, kBackground));
  EXPECT_EQ(row_of(open, 23), "Find:");
  EXPECT_EQ(row_of(open, 24), "Enter Open   Esc Back   Up/Down/PgUp/PgDn/Home/End Move");
  EXPECT_EQ(open.cursor_row(), 23);
  EXPECT_EQ(open.cursor_col(), 7);
  EXPECT_EQ(cursor_line(seen(2)), 21) << "Up";
  EXPECT_EQ(row_of(seen(3), 1), line(2)) << "Home";
  EXPECT_EQ(row_of(seen(3), 22), line(24));
  EXPECT_EQ(cursor_line(seen(3)), 1);
  EXPECT_EQ(row_of(seen(4), 22), line(31)) << "End";
  EXPECT_EQ(cursor_line(seen(4)), 22);
  // PgUp from the last line: 22 records back, as far as there are.
  EXPECT_EQ(row_of(seen(5), 1), line(8));
  EXPECT_EQ(cursor_line(seen(5)), 1);
  EXPECT_EQ(cursor_line(seen(6)), 2) << "Down";
  EXPECT_EQ(row_of(seen(7), 22), line(31)) << "PgDn";
  EXPECT_EQ(cursor_line(seen(7)), 22);
  // bells() counts up over the run, so a ring shows as a rise between two screens.
  EXPECT_GT(seen(8).bells(), seen(7).bells()) << "Down at the last record";
  EXPECT_EQ(row_of(seen(9), 1), "ORDERS") << "Esc: the form again";
  EXPECT_EQ(row_of(seen(9), 22), "New record: row 32 of " + name_);
}

TEST_P(FindTest, TheSearchNarrowsAsEachKeyIsTyped) {
  run(thirty(), {key::F(3), "n", "2", "5", key::Backspace, "x", key::Esc, key::Esc});
  struct Case {
    size_t seen;
    std::string search;
    std::vector<int> rows;  // on screen rows 1.. in order
  };
  const Case cases[] = {
      {3, "n2", {2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {4, "n25", {25}},
      {5, "n2", {2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {6, "n2x", {}},
  };
  EXPECT_EQ(row_of(seen(2), 22), line(31)) << "N: every record, case ignored";
  for (const Case& c : cases) {
    const console::Screen& s = seen(c.seen);
    EXPECT_EQ(row_of(s, 23), "Find: " + c.search);
    for (int row = 1; row <= 22; ++row) {
      const size_t i = static_cast<size_t>(row - 1);
      EXPECT_EQ(row_of(s, row), i < c.rows.size() ? line(c.rows[i]) : "")
          << c.search << " row " << row;
    }
    // The cursor sits on the last match, so its line equals the number of matches: 11 for "n2", 1
    // for "n25" and 0, no cursor, for "n2x".
    EXPECT_EQ(cursor_line(s), static_cast<int>(c.rows.size())) << "the last record kept";
  }
  EXPECT_EQ(row_of(seen(6), 25), "No record holds \"n2x\".");
}

TEST_P(FindTest, EnterOpensTheRecordAndItsStoreGoesOnWithANewOne) {
  // Typing goes over what is there from the field's start, so the three letters of Abc cover N30
  // completely.
  run(thirty(), {key::F(3), key::Up, key::Enter, "Abc", key::F(10), key::Esc});
  const console::Screen& s = seen(3);
  EXPECT_EQ(row_of(s, 1), "ORDERS");
  EXPECT_EQ(s.text(2, 10, 3), "N30");
  EXPECT_EQ(s.text(4, 10, 8), "1/2/2020") << "a display field shows the record's value";
  EXPECT_EQ(row_of(s, 22), "Editing row 30 of " + name_);
  const console::Screen& after = seen(7);
  EXPECT_EQ(row_of(after, 25), "Row 30 stored in " + name_ + ".");
  const std::string counted = "0 stored, 1 edited, 0 deleted";
  const std::string words = "New record: row 32 of " + name_;
  // The counts end at column 80, so the gap is whatever the words and the counts leave of the 80
  // columns.
  EXPECT_EQ(row_of(after, 22),
            words + std::string(80 - words.size() - counted.size(), ' ') + counted);
  EXPECT_EQ(after.text(2, 10, 3), "   ");
  EXPECT_EQ(kind().at(30, 1), "Abc");
  EXPECT_EQ(kind().at(30, 3), "2020-01-02") << "the stamp of adding kept";
  EXPECT_EQ(kind().at(30, 4), "10:30:00") << "the stamp of editing set";
  EXPECT_EQ(kind().at(31, 1), "N31");
  EXPECT_EQ(kind().rows(), 31) << "nothing added";
}

TEST_P(FindTest, EscGoesBackToTheRecordBeingTypedUnchanged) {
  // seen(2) is the form just before F3 and seen(6) the form after the list's Esc. The second Esc
  // is the form's own and brings the question that y answers.
  run(thirty(), {"Bo", key::F(3), "n3", key::Esc, key::Esc, "y"});
  const console::Screen &before = seen(2), &back = seen(6);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(back.row_text(row), before.row_text(row)) << row;
  EXPECT_EQ(back.cursor_row(), before.cursor_row());
  EXPECT_EQ(back.cursor_col(), 12);
  EXPECT_EQ(row_of(seen(7), 25), kQuestion) << "the typed value still counts as a change";
  EXPECT_EQ(kind().rows(), 31);
}

TEST_P(FindTest, BrowsingInRowOrderRingsAtTheEnds) {
  run(kFive,
      {key::F(6), key::F(5), key::F(5), key::F(5), key::F(5), key::F(5), key::F(6), "Xyz",
       key::F(6), "n", key::Enter, key::F(6), "y", key::Enter, key::F(6), key::F(6), key::Esc});
  struct Case {
    size_t seen;
    int row;  // being edited, 0: a new record
    std::string name;
  };
  // Going back from row 5 lands on row 3, as the emptied row 4 is passed over. Screen 6 still
  // shows row 2, where F5 had nowhere to go, and screen 13 still shows Xyz after the question was
  // answered with n.
  const Case cases[] = {{1, 0, ""},     {2, 6, "Dan"}, {3, 5, "Cat"}, {4, 3, "Bob"},
                        {5, 2, "Ann"},  {6, 2, "Ann"}, {7, 3, "Bob"}, {13, 3, "Xyz"},
                        {16, 5, "Cat"}, {17, 6, "Dan"}};
  for (const Case& c : cases) {
    const console::Screen& s = seen(c.seen);
    EXPECT_EQ(row_of(s, 22), c.row ? "Editing row " + std::to_string(c.row) + " of " + name_
                                   : "New record: row 7 of " + name_)
        << c.seen;
    EXPECT_EQ(core::trim_right(s.text(2, 10, 10)), c.name) << c.seen;
  }
  EXPECT_GT(seen(1).bells(), seen(0).bells()) << "F6 from a new record";
  EXPECT_GT(seen(6).bells(), seen(5).bells()) << "F5 at the first record";
  EXPECT_EQ(seen(5).bells(), seen(2).bells());
  EXPECT_EQ(row_of(seen(11), 25), kQuestion) << "a changed record asks first";
  EXPECT_EQ(row_of(seen(14), 25), kQuestion);
  EXPECT_GT(seen(18).bells(), seen(17).bells()) << "F6 at the last record";
  EXPECT_EQ(kind().at(3, 1), "Bob") << "nothing stored";
}

TEST_P(FindTest, ANewRecordWithValuesAsksBeforeTheLastOneIsShown) {
  // The final Esc needs no answer: the record given up is gone and row 6 is shown unchanged.
  run(kFive, {"Q", key::F(5), "y", key::Enter, key::Esc});
  EXPECT_EQ(row_of(seen(2), 25), kQuestion);
  EXPECT_EQ(row_of(seen(4), 22), "Editing row 6 of " + name_);
}

TEST_P(FindTest, ACommandLineRowBrowsesAndEndsAfterItsStore) {
  // F6 moves from row 3 past the empty row 4 to row 5, and the store goes there. The script has no
  // Esc, because a run started on a given row ends with its store.
  EXPECT_EQ(run(kFive, {key::F(6), "Eve", key::F(10)}, 3), FormEnd::kStored);
  EXPECT_EQ(row_of(seen(1), 22), "Editing row 5 of " + name_);
  EXPECT_EQ(kind().at(5, 1), "Eve");
  EXPECT_EQ(kind().at(3, 1), "Bob");
}

INSTANTIATE_TEST_SUITE_P(EachKind, FindTest, ::testing::ValuesIn(records::testing::sheet_kinds()),
                         records::testing::kind_name);

}  // namespace
}  // namespace entry
