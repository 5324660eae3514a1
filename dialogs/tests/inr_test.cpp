/*
 * Runs the INR line editor on scripted key presses and compares the answer, result code, drawn
 * cells, cursor and answer queue with expected values. A test builds its arguments with args(),
 * adjusts them and passes them to run(), which queues the keys and then calls INR. Calls within
 * one test share the screen, bell count, queue, key script and snapshots, so a test that makes
 * several calls must reset or allow for what the previous one left. Where the field is examined in
 * the middle of editing, the script has no finishing key and the test expects ScriptExhausted.
 */
#include "dialogs/inr.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dialogs/tests/ui_fixture.h"

namespace dialogs {
namespace {

using console::KeyEvent;
namespace key = console::key;

// A piece of a key script: typed text or one key.
struct Keys {
  // Not explicit, so that one braced list can mix text and keys, as in {"007", key::Enter}. Text
  // becomes one event per character; an empty string adds none.
  Keys(const char* typed) {
    // The cast keeps a byte above 127 from becoming a negative code where char is signed.
    for (const char* p = typed; *p; ++p) ev.push_back(key::Ch(static_cast<unsigned char>(*p)));
  }
  Keys(KeyEvent k) : ev{k} {}
  std::vector<KeyEvent> ev;
};
using Script = std::vector<Keys>;

// A snapshot is taken at each key read: watched_.seen[i] is the screen as it was before key i took
// effect.
class Inr : public testing::UiTest {
 protected:
  // Cell n of the field is at column 9 + n of row 5, so a width of 6 covers columns 10 to 15. The
  // requirement stays "O" and both bounds stay empty, as InrArgs sets them, so an empty answer is
  // accepted unless a test changes them.
  InrArgs args(const std::string& type, int width, const std::string& def = "",
               const std::string& opts = "") {
    InrArgs a;
    a.row = 5;
    a.col = 10;
    a.width = width;
    a.type = type;
    a.fg = 7;
    a.bg = 1;
    a.answer = def;
    a.options = opts;
    return a;
  }
  // Appends to what is still queued, so events left over from an earlier call are read first.
  void script(const Script& s) {
    for (const Keys& k : s)
      for (KeyEvent e : k.ev) keys_.add(e);
  }
  // The keys must be queued first, because INR does not return until editing has ended. If the
  // script runs out sooner, ScriptExhausted passes through here and the edited text is not in
  // a.answer, since the editor writes it back only when it ends.
  void run(InrArgs& a, const Script& s = {}) {
    script(s);
    // This overload passes the members by reference, so a test can also check what INR did to
    // options, low and high.
    INR(c_, a);
  }
  // Where the cursor stood at key read i, and whether it was shown.
  std::pair<int, int> cursor(size_t i) const {
    return {watched_.seen.at(i).cursor_row(), watched_.seen.at(i).cursor_col()};
  }
  // Must match the colours set in args().
  const uint8_t field_ = console::make_attr(7, 1);
};

// The tables fill these members by position. Neighbours of the same type, such as low and high,
// can be swapped without a compiler error.
struct Case {
  const char* what;
  std::string type, req, low, high;
  int width;
  std::string def, opts;
  // The last key must be the one that ends editing: too few keys throw, and too many leave the
  // script non-empty, which fails the case.
  Script keys;
  // Compared exactly, blanks included. Finishing keys return the trimmed answer, but Esc and the
  // other keys handled by leave() return the whole buffer: X typed over "AB" in a field of 6 gives
  // "XB" and four blanks.
  std::string answer;
  // A validation error replaces the finishing key's own code: Tab gives 22 on "5" but 3 on "1-2",
  // and End gives 19, not 3004, for 3 with bounds 1 to 2.
  int result;
};

// Validation stops at the first failure: an empty mandatory answer gives 18 before its type
// matters, and a number's form is checked before its bounds. With type "N02", "1.5" becomes "1.50"
// and returns 42; with "I02", "5" becomes "5.00" and returns 0, because integers skip that code.
// Up bypasses validation, so " 1-2" in a mandatory number field comes back trimmed with 20.
TEST_F(Inr, AnswersAndResultCodes) {
  // These lengths lie on either side of the limit for a number: 15 characters pass and 16 give 3.
  // Their cases use a width of 20 so that the field itself cuts neither.
  const std::string sixteen = "1234567890123456", fifteen = "123456789012345";
  // Some edits traced: inserting X into a full "ABC" of width 3 makes "XABC", which is cut to
  // "XAB". Typing "ABCD" into width 3 puts D on the last cell again, giving "ABD". After A, each
  // Right beyond the answer lengthens it by one blank, so B lands on position 4 and the answer is
  // "A  B".
  const Case cases[] = {
      {"leading zeros dropped", "N", "O", "", "", 10, "", "", {"007", key::Enter}, "7", 0},
      {"no digit before the point", "N", "O", "", "", 10, "", "", {"-.5", key::Enter}, "-.5", 0},
      {"two points", "N", "O", "", "", 10, "", "", {"12.5.1", key::Enter}, "12.5.1", 3},
      {"point in an integer", "I", "O", "", "", 10, "", "", {"3.0", key::Enter}, "3.0", 3},
      {"minus inside", "N", "O", "", "", 10, "", "", {"1-2", key::Enter}, "1-2", 3},
      {"16 characters", "N", "O", "", "", 20, "", "", {sixteen.c_str(), key::Enter}, sixteen, 3},
      {"15 characters", "N", "O", "", "", 20, "", "", {fifteen.c_str(), key::Enter}, fifteen, 0},
      {"above high", "N", "O", "1", "10", 10, "", "", {"11", key::Enter}, "11", 19},
      {"below low", "N", "O", "1", "10", 10, "", "", {"0", key::Enter}, "0", 19},
      {"within bounds", "N", "O", "1", "10", 10, "", "", {"10", key::Enter}, "10", 0},
      {"no low, no bounds", "N", "O", "", "10", 10, "", "", {"11", key::Enter}, "11", 0},
      {"no-bound marker", "N", "O", "\x02", "10", 10, "", "", {"11", key::Enter}, "11", 0},
      {"a bound of 400 digits",
       "N",
       "O",
       "1",
       std::string(400, '9'),
       10,
       "",
       "",
       {"5", key::Enter},
       "5",
       0},
      {"empty high is 0", "N", "O", "-5", "", 10, "", "", {"1", key::Enter}, "1", 19},
      {"text within bounds", "A", "O", "B", "D", 10, "", "", {"C", key::Enter}, "C", 0},
      {"text above bounds", "A", "O", "B", "D", 10, "", "", {"DA", key::Enter}, "DA", 19},
      {"text below bounds", "A", "O", "B", "D", 10, "", "", {"A", key::Enter}, "A", 19},
      {"text, empty high", "A", "O", "B", "", 10, "", "", {"C", key::Enter}, "C", 19},
      {"empty optional", "N", "O", "1", "10", 10, "", "", {key::Enter}, "", 0},
      {"empty mandatory", "N", "M", "", "", 10, "", "", {key::Enter}, "", 18},
      {"empty key-field", "A", "K", "", "", 10, "", "", {"   ", key::Enter}, "", 18},
      {"flag yes", "F", "O", "", "", 1, "", "", {"y", key::Enter}, "y", 0},
      {"flag other", "F", "O", "", "", 1, "", "", {"x", key::Enter}, "x", 40},
      {"lower-case type unchecked", "n", "O", "", "", 10, "", "", {"1-2", key::Enter}, "1-2", 0},
      {"date", "D", "O", "", "", 10, "", "", {"1/1/88", key::Enter}, "1/1/88", 0},
      {"bad date", "D", "O", "", "", 10, "", "", {"13/1/88", key::Enter}, "13/1/88", 8},
      {"date after high",
       "D",
       "O",
       "1/1/88",
       "12/31/88",
       10,
       "",
       "",
       {"6/1/89", key::Enter},
       "6/1/89",
       19},
      {"date before low",
       "D",
       "O",
       "1/1/88",
       "12/31/88",
       10,
       "",
       "",
       {"6/1/87", key::Enter},
       "6/1/87",
       19},
      {"bad bound date", "D", "O", "1/x/88", "", 10, "", "", {"6/1/87", key::Enter}, "6/1/87", 16},
      {"empty high: not after low",
       "D",
       "O",
       "1/1/88",
       "",
       10,
       "",
       "",
       {"1/2/88", key::Enter},
       "1/2/88",
       19},
      {"empty high: low itself",
       "D",
       "O",
       "1/1/88",
       "",
       10,
       "",
       "",
       {"1/1/88", key::Enter},
       "1/1/88",
       0},
      {"two decimal places", "N02", "O", "", "", 10, "", "", {"1.5", key::Enter}, "1.50", 42},
      {"integer drops 42", "I02", "O", "", "", 10, "", "", {"5", key::Enter}, "5.00", 0},
      {"cursor after default", "A", "O", "", "", 10, "ABC", "/C:-1/", {"D", key::Enter}, "ABCD", 0},
      {"insert before C",
       "A",
       "O",
       "",
       "",
       10,
       "ABC",
       "/C:2/",
       {key::Ins, "X", key::Enter},
       "ABXC",
       0},
      {"overtype first", "N", "O", "", "", 10, "12345", "", {"9", key::Enter}, "92345", 0},
      {"insert into a full field",
       "A",
       "O",
       "",
       "",
       3,
       "ABC",
       "",
       {key::Ins, "X", key::Enter},
       "XAB",
       0},
      {"insert past the end types",
       "A",
       "O",
       "",
       "",
       10,
       "AB",
       "/C:-1/",
       {key::Ins, "C", "D", key::Enter},
       "ABCD",
       0},
      {"insert toggled off",
       "A",
       "O",
       "",
       "",
       10,
       "AB",
       "",
       {key::Ins, key::Ins, "X", key::Enter},
       "XB",
       0},
      {"typing past the end rewrites the last",
       "A",
       "O",
       "",
       "",
       3,
       "",
       "",
       {"ABCD", key::Enter},
       "ABD",
       0},
      {"Right grows by blanks",
       "A",
       "O",
       "",
       "",
       10,
       "",
       "",
       {"A", key::Right, key::Right, "B", key::Enter},
       "A  B",
       0},
      {"Backspace", "A", "O", "", "", 10, "", "", {"ABC", key::Backspace, key::Enter}, "AB", 0},
      {"Backspace on position 1",
       "A",
       "O",
       "",
       "",
       10,
       "AB",
       "",
       {key::Backspace, key::Enter},
       "AB",
       0},
      {"Del", "A", "O", "", "", 10, "ABC", "", {key::Del, key::Enter}, "BC", 0},
      {"Del past the answer",
       "A",
       "O",
       "",
       "",
       10,
       "ABC",
       "/C:-1/",
       {key::Del, key::Enter},
       "ABC",
       0},
      {"blanks at both ends trimmed",
       "A",
       "O",
       "",
       "",
       10,
       "",
       "",
       {"  AB  ", key::Enter},
       "AB",
       0},
      {"auto-finish", "A", "O", "", "", 5, "", "/A", {"ABCDE"}, "ABCDE", 0},
      {"auto-finish by Right", "A", "O", "", "", 2, "AB", "/A", {key::Right, key::Right}, "AB", 0},
      {"Tab on a valid number", "N", "O", "", "", 10, "", "", {"5", key::Tab}, "5", 22},
      {"Tab on an invalid number", "N", "O", "", "", 10, "", "", {"1-2", key::Tab}, "1-2", 3},
      {"Down", "A", "O", "", "", 10, "", "", {"X", key::Down}, "X", 22},
      {"End", "A", "O", "", "", 10, "", "", {"X", key::End}, "X", 3004},
      {"End out of bounds", "N", "O", "1", "2", 10, "", "", {"3", key::End}, "3", 19},
      {"Up skips validation", "N", "M", "", "", 10, "", "", {" 1-2", key::Up}, "1-2", 20},
      {"Shift-Tab", "A", "O", "", "", 10, "", "", {"X", key::ShiftTab}, "X", 20},
      {"Esc keeps the buffer", "N", "O", "", "", 6, "AB", "", {"X", key::Esc}, "XB    ", 34},
      {"Left on position 1", "A", "O", "", "", 4, "", "", {"A", key::Left, key::Left}, "A   ", 23},
      {"Ctrl-C", "A", "O", "", "", 3, "", "", {key::CtrlC}, "   ", 33},
      {"F1", "A", "O", "", "", 2, "", "", {key::F(1)}, "  ", 2001},
      {"F10", "A", "O", "", "", 2, "", "", {key::F(10)}, "  ", 2010},
      {"Alt-F5", "A", "O", "", "", 2, "", "", {key::AltF(5)}, "  ", 2026},
      {"PgUp", "A", "O", "", "", 2, "", "", {key::PgUp}, "  ", 3001},
      {"PgDn", "A", "O", "", "", 2, "", "", {key::PgDn}, "  ", 3002},
      {"Home", "A", "O", "", "", 2, "", "", {key::Home}, "  ", 3003},
      {"Right with /T:", "A", "O", "", "", 2, "", "/T:/", {key::Right}, "  ", 1000},
      {"other keys ignored",
       "A",
       "O",
       "",
       "",
       3,
       "",
       "",
       {key::AltF(1), KeyEvent{2, 0}, "A", key::Enter},
       "A",
       0},
  };
  for (const Case& k : cases) {
    // Names the case in a failure message, since the assertion lines are the same for the whole
    // table.
    SCOPED_TRACE(k.what);
    InrArgs a = args(k.type, k.width, k.def, k.opts);
    // Set on the copy in a, because INR takes them by reference and a date check may rewrite the
    // bounds.
    a.req = k.req;
    a.low = k.low;
    a.high = k.high;
    run(a, k.keys);
    EXPECT_EQ(a.answer, k.answer);
    EXPECT_EQ(a.result, k.result);
    // Shows that editing did not end early; auto-finish, for example, must come with the fifth
    // letter of "ABCDE" and not before.
    EXPECT_TRUE(keys_.empty());
    // Keys that a failed case left unread would otherwise be typed into the next one.
    keys_ = console::ScriptedKeys();
  }
}

// With "/X" INR goes straight to validation, which still rewrites "007" as "7". The script is
// empty, so a key read would throw.
TEST_F(Inr, CheckOnlyModeReadsNoKeyAndDrawsNothing) {
  InrArgs a = args("N", 10, "007", "/X");
  const uint64_t before = screen_.version();
  run(a);
  EXPECT_EQ(screen_.version(), before);
  EXPECT_EQ(a.answer, "7");
  EXPECT_EQ(a.result, 0);
  InrArgs b = args("N", 10, "1-2", "/X");
  run(b);
  EXPECT_EQ(b.result, 3);
}

TEST_F(Inr, FieldIsDrawnWithTheDefaultAndBlankedAfterTheAnswer) {
  // The x cells reveal drawing outside the field: the texts compared below cover columns 9 to 16,
  // one more on each side than the field.
  for (int col = 1; col <= 80; ++col) screen_.put(5, col, 'x', 0);
  InrArgs a = args("N", 6, "007");
  run(a, {key::Enter});
  // Stops the test here if there is no snapshot, because seen[0] is read next.
  ASSERT_EQ(watched_.seen.size(), 1u);
  EXPECT_EQ(watched_.seen[0].text(5, 9, 8), "x007   x");
  // The answer is padded to the width before it is drawn, which wipes the old characters in
  // columns 11 and 12.
  EXPECT_EQ(screen_.text(5, 9, 8), "x7     x");
  // The blanks must carry the field's colours as well, not just the 7.
  for (int col = 10; col <= 15; ++col) EXPECT_EQ(screen_.at(5, col).attr, field_) << col;
}

// The offset is limited to the width, and the cursor position is the offset plus 1. "/C:500/" in a
// field of 5 gives position 6, shown on the last cell, column 14. From column 75, offset 10 is 74
// + 10 = 84 cells into the row, which is row 6, column 5.
TEST_F(Inr, CursorStartsAtTheOffsetAndIsShownWhileWaiting) {
  struct {
    const char* what;
    int col, width;
    std::string def, opts;
    int row, cursor_col;
  } cases[] = {
      {"start", 10, 10, "ABC", "", 5, 10},
      {"after the default", 10, 10, "ABC", "/C:-1/", 5, 13},
      {"offset 2", 10, 10, "ABC", "/C:2/", 5, 12},
      {"last of several counts", 10, 10, "ABC", "/C:1//C:3/", 5, 13},
      {"no closing slash", 10, 10, "ABC", "/C:2", 5, 12},
      {"not a number", 10, 10, "ABC", "/C:x/", 5, 10},
      {"beyond the field: on its last cell", 10, 5, "ABC", "/C:500/", 5, 14},
      {"full default: past the end", 10, 3, "ABC", "/C:-1/", 5, 12},
      {"beyond column 80: next row", 75, 20, "", "/C:10/", 6, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    InrArgs a = args("A", k.width, k.def, k.opts);
    a.col = k.col;
    // Index 0 must belong to this case, so the snapshots of the previous one are dropped.
    watched_.seen.clear();
    // Esc leaves at the first key read, so the only snapshot shows the starting position.
    run(a, {key::Esc});
    ASSERT_EQ(watched_.seen.size(), 1u);
    EXPECT_EQ(cursor(0), std::make_pair(k.row, k.cursor_col));
    EXPECT_TRUE(watched_.seen[0].cursor_visible());
    EXPECT_FALSE(screen_.cursor_visible());
  }
}

// Positions run from 1 to width + 1. After ABC the cursor is at position 4 and Left takes it to 3,
// yet both show in column 12.
TEST_F(Inr, PastTheEndTheCursorStaysOnTheLastCell) {
  InrArgs a = args("A", 3);
  run(a, {"ABC", key::Left, key::Enter});
  // Three letters, Left and Enter make five reads: read 3 follows the C and read 4 follows Left.
  ASSERT_EQ(watched_.seen.size(), 5u);
  EXPECT_EQ(cursor(3), std::make_pair(5, 12));  // past the end
  EXPECT_EQ(cursor(4), std::make_pair(5, 12));  // one to the left: same cell
  EXPECT_EQ(a.answer, "ABC");
}

TEST_F(Inr, FieldPastColumn80ContinuesOnTheNextRow) {
  for (int col = 1; col <= 80; ++col) screen_.put(6, col, 'y', 0);
  InrArgs a = args("A", 10, "", "");
  a.col = 76;  // columns 76..80 and 1..5 of row 6
  // There is no Enter, because finishing redraws the answer over both rows and would hide what
  // typing alone had drawn.
  EXPECT_THROW(run(a, {"ABCDEF"}), console::ScriptExhausted);
  // The continuation row was drawn when the cursor reached it.
  EXPECT_EQ(screen_.text(5, 76, 5), "ABCDE");
  // Typing E in column 80 moved the cursor to position 6 and drew the five blank cells of this
  // row; F then filled the first. The y in column 6 lies outside the field.
  EXPECT_EQ(screen_.text(6, 1, 6), "F    y");
  // Position 7 is 75 + 6 = 81 cells from the start of row 5, hence row 6, column 2.
  EXPECT_EQ(cursor(watched_.seen.size() - 1), std::make_pair(6, 2));
}

TEST_F(Inr, FieldPastColumn80LeavesTheNextRowUntilTheCursorGetsThere) {
  for (int col = 1; col <= 80; ++col) screen_.put(6, col, 'y', 0);
  InrArgs a = args("A", 10, "ABCDEFGH");
  a.col = 76;
  run(a, {"Z", key::Enter});
  EXPECT_EQ(a.answer, "ZBCDEFGH");
  ASSERT_EQ(watched_.seen.size(), 2u);
  // This read follows the Z. F, G and H belong in columns 1 to 3 here, but only the five cells of
  // the first row are drawn at the start.
  EXPECT_EQ(watched_.seen[1].text(6, 1, 6), "yyyyyy");
  // Only the finished answer is drawn over both rows.
  EXPECT_EQ(screen_.text(5, 76, 5), "ZBCDE");
  // The answer is padded to ten cells, so two blanks follow the H and the y in column 6 stays.
  EXPECT_EQ(screen_.text(6, 1, 6), "FGH  y");
}

// Inserting X at position 5 of a full "ABCDEF" pushes out the F and moves the cursor to position
// 6, column 15. Backspace steps left and then deletes: from position 7 it removes the F and still
// shows in column 15, because positions 6 and 7 share the last cell.
TEST_F(Inr, EditsAreRedrawnInTheField) {
  struct {
    const char* what;
    std::string def, opts;
    Script keys;
    std::string shown;
    int cursor_col;
  } cases[] = {
      {"insert shifts the rest right", "ABC", "/C:1/", {key::Ins, "X"}, "AXBC  ", 12},
      {"insert into a full field", "ABCDEF", "/C:4/", {key::Ins, "X"}, "ABCDXE", 15},
      {"Del closes the gap", "ABCD", "/C:1/", {key::Del}, "ACD   ", 11},
      {"Backspace from past the end", "ABCDEF", "/C:-1/", {key::Backspace}, "ABCDE ", 15},
      {"Backspace inside", "ABCD", "/C:2/", {key::Backspace}, "ACD   ", 11},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    InrArgs a = args("A", 6, k.def, k.opts);
    // The script runs out at the next key read: the field as the user sees it then.
    EXPECT_THROW(run(a, k.keys), console::ScriptExhausted);
    EXPECT_EQ(screen_.text(5, 10, 6), k.shown);
    // The last snapshot is from the read that threw, after the final key had taken effect.
    EXPECT_EQ(cursor(watched_.seen.size() - 1), std::make_pair(5, k.cursor_col));
    watched_.seen.clear();
  }
}

// Cells up to the answer's length show blocks and the padding shows blanks. The final redraw is
// skipped in this mode, so the typed text does not replace the blocks at the end.
TEST_F(Inr, HiddenModeShowsBlocksOnly) {
  InrArgs a = args("A", 6, "", "/B");
  run(a, {"abc", key::Enter});
  EXPECT_EQ(a.answer, "abc");
  EXPECT_EQ(screen_.text(5, 10, 4), "\xDB\xDB\xDB ");

  InrArgs b = args("A", 6, "secret", "/B");
  run(b, {key::Del, key::Ins, key::Enter});  // Ins deletes too
  EXPECT_EQ(b.answer, "cret");
  // del() shortens the answer before it redraws, so the freed cells count as padding: six blocks
  // become four blocks and two blanks.
  EXPECT_EQ(screen_.text(5, 10, 6), "\xDB\xDB\xDB\xDB  ");
}

// The bell rings when the cursor moves past the last cell, here with the second letter. The count
// runs on through the three calls: 1, 2, 3.
TEST_F(Inr, BellAtTheEndWithN) {
  InrArgs a = args("A", 2, "", "/N");
  run(a, {"AB", key::Enter});
  EXPECT_EQ(screen_.bells(), 1);
  EXPECT_EQ(a.answer, "AB");
  InrArgs b = args("A", 2, "", "/N/A");
  // With both options the second letter rings the bell and then finishes, so no Enter is scripted.
  run(b, {"XY"});
  EXPECT_EQ(screen_.bells(), 2);
  EXPECT_EQ(b.answer, "XY");
  // Right past the end is ignored: no second bell, no growth.
  InrArgs d = args("A", 2, "", "/N");
  run(d, {"AB", key::Right, key::Enter});
  EXPECT_EQ(screen_.bells(), 3);
  EXPECT_EQ(d.answer, "AB");
}

// "JOHN" is returned without a key read. "*" has no text before the star, so it replaces the
// default "OLD" with an empty answer and opens the editor.
TEST_F(Inr, QueueAnswersThenEditing) {
  set_queue("JOHN;*;");
  InrArgs a = args("A", 10);
  run(a);
  EXPECT_EQ(a.answer, "JOHN");
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(screen_.text(5, 10, 4), "JOHN");
  EXPECT_EQ(queue(), "*;");

  InrArgs b = args("A", 10, "OLD");
  run(b, {"X", key::Enter});
  EXPECT_EQ(b.answer, "X");
  // INR appends this to the caller's own string, so arguments used again would still carry it.
  EXPECT_EQ(b.options, "/C:-1/");
  EXPECT_EQ(queue(), "");
}

// As a mandatory number, "1-2" would give 3 and an empty answer 18; the result 0 shows that queued
// entries skip validation. "12*" instead becomes the default with the cursor after it, and typing
// 3 and Enter makes "123".
TEST_F(Inr, QueueEntryForms) {
  struct {
    const char* what;
    std::string queue;
    Script keys;
    std::string answer, left, shown;
  } cases[] = {
      {"question mark is empty", "?;NEXT;", {}, "", "NEXT;", "     "},
      {"star keeps the default", "12*;", {"3", key::Enter}, "123", "", "123  "},
      {"not validated", "1-2;", {}, "1-2", "", "1-2  "},
      {"unterminated last entry", "A;B", {}, "A", "B", "A    "},
      {"unterminated only entry", "BOB", {}, "BOB", "", "BOB  "},
      {"empty entry", ";X;", {}, "", "X;", "     "},
      {"over-long entry kept whole", "ABCDEFGHIJ;", {}, "ABCDEFGHIJ", "", "ABCDE"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A queued entry is drawn without padding, so a longer one from an earlier case would show
    // through.
    for (int col = 1; col <= 80; ++col) screen_.put(5, col, ' ', 0);
    set_queue(k.queue);
    InrArgs a = args("N", 5);
    a.req = "M";
    run(a, k.keys);
    EXPECT_EQ(a.answer, k.answer);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(queue(), k.left);
    EXPECT_EQ(screen_.text(5, 10, 5), k.shown);
    // Column 15 is the first cell after the field of 5, which the ten-character entry must not
    // reach.
    EXPECT_EQ(screen_.at(5, 15).ch, ' ');
  }
  // The unterminated queue is empty after its last entry.
  set_queue("LAST");
  InrArgs a = args("A", 5);
  run(a);
  EXPECT_EQ(queue(), "");
  // With the queue empty the same call opens the editor, whose first key read finds no script.
  EXPECT_THROW(run(a, {}), console::ScriptExhausted);
}

// From column 78 there is room for 81 - 78 = 3 characters on the row, so only those are drawn,
// while the answer keeps its full 100.
TEST_F(Inr, QueuedAnswerStaysWithinTheFieldsCells) {
  set_queue(std::string(100, 'Q') + ";");
  InrArgs a = args("A", 10);
  a.row = 25;
  a.col = 78;
  run(a);
  EXPECT_EQ(a.answer.size(), 100u);
  EXPECT_EQ(screen_.text(25, 77, 4), " QQQ");
  EXPECT_EQ(screen_.text(1, 1, 5), "     ");

  set_queue("PASSWORD;");
  InrArgs b = args("A", 10, "", "/B");
  run(b);
  EXPECT_EQ(b.answer, "PASSWORD");
  // The blocks cover the entry's own length of 8, and the ninth cell is left as it was.
  EXPECT_EQ(screen_.text(5, 10, 9), std::string(8, '\xDB') + " ");
}

// The caller's bounds are changed: low is trimmed and, as the answer is not before it, the empty
// high becomes low's date with a four-digit year. The range is then a single day, which "1/1/88"
// meets.
TEST_F(Inr, DateBoundsAreTrimmedAndAnEmptyHighTakesLowsDate) {
  InrArgs a = args("D", 10);
  a.low = " 1/1/88 ";
  run(a, {"1/1/88", key::Enter});
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.low, "1/1/88");
  EXPECT_EQ(a.high, "1/1/1988");
}

}  // namespace
}  // namespace dialogs

namespace dialogs {
namespace {

// The data-entry program's options: Home and End inside the answer, a
// first character that replaces the answer, a date left unread.
TEST_F(Inr, TheDataEntryOptions) {
  // For "/R" only the first key counts. Backspace as the first key removes the C of "ABC" and ends
  // the replacing, so X is added after "AB"; with "N" then "EW" only the N clears the field. "/D"
  // skips the bounds together with the date check, so 6/1/27 returns Tab's 22 although the bounds
  // cover 1988.
  const Case cases[] = {
      {"Home moves to the start",
       "A",
       "O",
       "",
       "",
       10,
       "BC",
       "/H/C:-1/",
       {key::Home, "A", key::Enter},
       "AC",
       0},
      {"End moves after the answer",
       "A",
       "O",
       "",
       "",
       10,
       "AB",
       "/H",
       {key::End, "C", key::Enter},
       "ABC",
       0},
      {"End on a full field: past the end",
       "A",
       "O",
       "",
       "",
       3,
       "ABC",
       "/H",
       {key::End, "X", key::Enter},
       "ABX",
       0},
      {"End with Home: back and forth",
       "A",
       "O",
       "",
       "",
       10,
       "AB",
       "/H",
       {key::End, key::Home, key::End, "C", key::Enter},
       "ABC",
       0},
      {"replaced by the first character",
       "A",
       "O",
       "",
       "",
       10,
       "OLDVALUE",
       "/C:-1//R",
       {"N", "EW", key::Enter},
       "NEW",
       0},
      {"replaced from the start", "A", "O", "", "", 10, "ABC", "/R", {"X", key::Enter}, "X", 0},
      {"Backspace keeps it",
       "A",
       "O",
       "",
       "",
       10,
       "ABC",
       "/C:-1//R",
       {key::Backspace, "X", key::Enter},
       "ABX",
       0},
      {"Left keeps it",
       "A",
       "O",
       "",
       "",
       10,
       "ABC",
       "/C:-1//R",
       {key::Left, "X", key::Enter},
       "ABX",
       0},
      {"Home keeps it",
       "A",
       "O",
       "",
       "",
       10,
       "ABC",
       "/C:-1//R/H",
       {key::Home, "X", key::Enter},
       "XBC",
       0},
      {"Del keeps it", "A", "O", "", "", 10, "ABC", "/R", {key::Del, "X", key::Enter}, "XC", 0},
      {"Enter keeps it", "A", "O", "", "", 10, "ABC", "/R", {key::Enter}, "ABC", 0},
      {"replace then auto-finish", "A", "O", "", "", 3, "ABC", "/C:-1//R/A", {"XYZ"}, "XYZ", 0},
      {"a date left unread", "D", "O", "", "", 10, "", "/D", {"1/1/00", key::Enter}, "1/1/00", 0},
      {"an unread date is not bounded",
       "D",
       "O",
       "1/1/88",
       "12/31/88",
       10,
       "",
       "/D",
       {"6/1/27", key::Tab},
       "6/1/27",
       22},
      {"numbers still read with /D", "N", "O", "", "", 10, "", "/D", {"007", key::Enter}, "7", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    InrArgs a = args(k.type, k.width, k.def, k.opts);
    a.req = k.req;
    a.low = k.low;
    a.high = k.high;
    run(a, k.keys);
    EXPECT_EQ(a.answer, k.answer);
    EXPECT_EQ(a.result, k.result);
    EXPECT_TRUE(keys_.empty());
    keys_ = console::ScriptedKeys();
  }
}

TEST_F(Inr, AReplacedAnswerLeavesItsCellsBlank) {
  InrArgs a = args("A", 10, "OLDVALUE", "/C:-1//R");
  run(a, {"N", key::Enter});
  // Read 1 follows the N. The ten cells were blanked before it was drawn, so nothing of "OLDVALUE"
  // remains and the cursor is on the second cell.
  EXPECT_EQ(watched_.seen.at(1).text(5, 10, 10), "N         ");
  EXPECT_EQ(cursor(1), std::make_pair(5, 11));
}

// The option strings the designer passes give the keys the new options
// change their old meaning: Home leaves, End finishes, a first character
// overtypes, a date is read.
TEST_F(Inr, TheDesignersOptionSetsKeepTheirMeaning) {
  struct Keyed {
    const char* what;
    std::string type, def;
    Script keys;
    // They differ only for overtyping: X makes "XBC" from position 1 and "ABCX" from position 4.
    std::string at_start, after_default;  // the answer as the cursor starts
    int result;
  };
  // Home returns the padded buffer and End the trimmed answer. On "1/1/00" End gives the date
  // error and not its own code, which proves that the date was read.
  const Keyed keyed[] = {
      {"Home leaves", "A", "ABC", {key::Home}, "ABC   ", "ABC   ", kInrHome},
      {"End finishes", "A", "ABC", {key::End}, "ABC", "ABC", kInrEnd},
      {"a character overtypes", "A", "ABC", {"X", key::Enter}, "XBC", "ABCX", 0},
      {"a date is read", "D", "1/1/00", {key::End}, "1/1/00", "1/1/00", kInrBadDate},
  };
  // In "/T:/C:-1/" one slash both closes the first option and opens the second; both are found,
  // because each is searched for separately. "/T:" affects only the Right key, which no script
  // here presses.
  for (const std::string opts : {"", "/T:/", "/C:-1/", "/T:/C:-1/"}) {
    for (const Keyed& k : keyed) {
      SCOPED_TRACE(opts + ": " + k.what);
      InrArgs a = args(k.type, 6, k.def, opts);
      run(a, k.keys);
      EXPECT_EQ(a.answer, opts.find("/C:-1/") == opts.npos ? k.at_start : k.after_default);
      EXPECT_EQ(a.result, k.result);
      EXPECT_TRUE(keys_.empty());
      keys_ = console::ScriptedKeys();
    }
  }
}

}  // namespace
}  // namespace dialogs
