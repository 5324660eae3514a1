/*
 * Checks the in-memory screen through its public calls, with a new Screen for each test or table
 * case. PUTSTR and tty_write are tested apart because they treat the screen's edge differently:
 * the first drops what passes row 25, the second scrolls. The remaining tests cover the dirty
 * spans a backend collects and the handling of positions outside the grid. The version number
 * serves as proof that a call changed nothing.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ConsolePutstr, WrapsFromColumn80ToTheNextRow) {
  Screen s;
  const std::string text = std::string(80, 'a') + "bcdef";
  // The 85 characters fill row 24 and leave five for row 25. Colours 14 on 1 give 1 x 16 + 14 =
  // 30, or 0x1E.
  PUTSTR(s, text, 24, 1, 14, 1);
  EXPECT_EQ(s.row_text(24), std::string(80, 'a'));
  EXPECT_EQ(s.text(25, 1, 6), "bcdef ");
  EXPECT_EQ(s.at(25, 5).attr, 0x1E);
  EXPECT_EQ(s.at(25, 6).attr, 0x07);
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 5);
}

TEST(ConsolePutstr, NothingBelowRow25AndNothingScrolls) {
  Screen s;
  PUTSTR(s, "top", 1, 1, 7, 0);
  PUTSTR(s, "xyz", 25, 79, 7, 0);
  EXPECT_EQ(s.text(25, 79, 2), "xy");
  EXPECT_EQ(s.text(1, 1, 3), "top");  // no scroll
  EXPECT_EQ(s.text(25, 1, 1), " ");   // no wrap to column 1 of row 25
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 80);
}

TEST(ConsolePutstr, EmptyTextWritesNothingAndKeepsTheCursor) {
  Screen s;
  s.set_cursor(3, 4);
  // The version rises on cell changes and cursor moves alike, so an equal value rules out both.
  const uint64_t v = s.version();
  PUTSTR(s, "", 10, 10, 7, 0);
  EXPECT_EQ(s.version(), v);
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 4);
}

TEST(ConsolePutstr, AttributeKeepsTheTopBitForBrightBackgrounds) {
  Screen s;
  PUTSTR(s, "\xdb", 2, 2, 15, 12);
  EXPECT_EQ(s.at(2, 2).ch, 0xDB);
  // 12 x 16 + 15 = 207, or 0xCF, which has bit 7 set.
  EXPECT_EQ(s.at(2, 2).attr, 0xCF);
}

TEST(ConsoleTtyWrite, LineEndsAndScrolling) {
  Screen s;
  s.clear(0x07);
  s.tty_write("first\r\n", 0x07);
  // With "first" this makes 24 line ends, taking the cursor from row 1 to row 25 without
  // scrolling. The line end after "last" is the first to scroll, and it fills the new bottom row
  // with that call's attribute, 0x1F.
  for (int i = 0; i < 23; ++i) s.tty_write("x\r\n", 0x07);
  EXPECT_EQ(s.text(1, 1, 5), "first");
  EXPECT_EQ(s.cursor_row(), 25);
  s.tty_write("last\r\n", 0x1F);
  EXPECT_EQ(s.text(1, 1, 5), "x    ");  // "first" scrolled away
  EXPECT_EQ(s.text(24, 1, 4), "last");
  EXPECT_EQ(s.row_text(25), std::string(80, ' '));
  EXPECT_EQ(s.at(25, 1).attr, 0x1F);
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(ConsoleTtyWrite, LongLineWrapsAndBellRings) {
  Screen s;
  s.set_cursor(25, 1);
  // The first 80 characters fill row 25; the 81st triggers the scroll and lands in column 1. The
  // bell is counted without printing or moving the cursor.
  s.tty_write(std::string(81, 'z') + "\a", 0x07);
  EXPECT_EQ(s.row_text(24), std::string(80, 'z'));
  EXPECT_EQ(s.text(25, 1, 2), "z ");
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(s.bells(), 1);
}

// A report line of exactly 80 characters and its line end fill one row: the
// screen print and the listing on "SCRN:" must not come out double-spaced.
TEST(ConsoleTtyWrite, FullRowAndLineEndMakeOneRow) {
  // Each string in writes is a separate tty_write call, so the cases also check that a waiting
  // wrap survives between calls.
  struct Case {
    std::vector<std::string> writes;
    std::string row1, row2;
    int cursor_row, cursor_col;
  };
  const std::string full(80, '*');
  const Case cases[] = {
      {{full + "\r\n", "next\r\n"}, full, "next", 3, 1},
      {{full, "\r\n", "next"}, full, "next", 2, 5},            // line end in a write of its own
      {{full, "x"}, full, "x", 2, 2},                          // more text wraps as before
      {{full + "\r", "ab"}, "ab" + full.substr(2), "", 1, 3},  // CR stays on the row
  };
  for (const Case& k : cases) {
    Screen s;
    s.set_cursor(1, 1);
    for (const std::string& w : k.writes) s.tty_write(w, 0x07);
    EXPECT_EQ(s.row_text(1), k.row1);
    EXPECT_EQ(s.text(2, 1, static_cast<int>(k.row2.size())), k.row2);
    EXPECT_EQ(s.cursor_row(), k.cursor_row);
    EXPECT_EQ(s.cursor_col(), k.cursor_col);
  }
}

TEST(ConsoleDirty, SpansCoverOnlyChangedCellsAndAreTakenOnce) {
  Screen s;
  int lo = 0, hi = 0;
  // The constructor marks every row dirty, so the spans are emptied first; otherwise the later
  // checks would see full rows.
  for (int r = 1; r <= kRows; ++r) ASSERT_TRUE(s.take_dirty(r, lo, hi));  // new screen: all
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, kCols);
  EXPECT_FALSE(s.take_dirty(5, lo, hi));

  // The right-hand cell is written first, so the span has to grow to the left. It ends as 12..40,
  // including the unchanged cells between.
  s.put(5, 40, 'a', 0x07);
  s.put(5, 12, 'b', 0x07);
  s.put(6, 1, ' ', 0x07);  // same as before: no change
  ASSERT_TRUE(s.take_dirty(5, lo, hi));
  EXPECT_EQ(lo, 12);
  EXPECT_EQ(hi, 40);
  EXPECT_FALSE(s.take_dirty(5, lo, hi));
  EXPECT_FALSE(s.take_dirty(6, lo, hi));

  s.put(7, 3, ' ', 0x70);  // attribute alone counts
  EXPECT_TRUE(s.take_dirty(7, lo, hi));
  s.mark_all_dirty();
  EXPECT_TRUE(s.take_dirty(25, lo, hi));
  EXPECT_EQ(hi - lo, kCols - 1);
}

TEST(ConsoleScreen, WritesOutsideAreDroppedAndCursorIsClamped) {
  Screen s;
  const uint64_t v = s.version();
  s.put(0, 1, 'x', 7);
  s.put(26, 1, 'x', 7);
  s.put(1, 81, 'x', 7);
  EXPECT_EQ(s.version(), v);
  EXPECT_EQ(s.at(0, 0).ch, ' ');
  // Each coordinate is clamped by itself: row 30 becomes 25 and column -2 becomes 1.
  s.set_cursor(30, -2);
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 1);
}

}  // namespace
}  // namespace console
