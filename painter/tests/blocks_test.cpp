// Blocks: painting, finishing, moving, copying and cancelling, with the
// lines, the field table, row 21 and the bell after each script.
#include "core/text.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

using Lines = std::vector<std::pair<int, std::string>>;
constexpr auto Ch = key::Ch;
const console::KeyEvent F7 = key::F(7), F8 = key::F(8), ShiftF7 = key::ShiftF(7);
const console::KeyEvent R = key::Right, L = key::Left, D = key::Down, U = key::Up;

// A refused placement rings once and leaves the block defined, so block_state stays 2 and the user
// can try another destination.
const std::string kWontFit = "Block won't fit.Press <ESC> to continue";
// In mode 3 the destination may not touch a mark, not even one that belongs to the block being
// moved. "a#" moved from column 1 to 2 would land on its own mark in column 2 and is refused,
// while the same move in mode 1 succeeds.
const std::string kOnField = "Can't move block on top of field.Press <ESC> to continue";
// This one appears at F8, not at placement. With a field in columns 2 and 3, a left edge at 3 or a
// right edge at 2 would cut it in two, so the block stays in the painting state, 1.
const std::string kPartial = "Can't move partial field.Press <ESC> to continue";
// Shown for a defined block while the field table is kept. Shift-F7 is refused there, so the
// prompt offers no copy.
const std::string kMove =
    "To move block, move cursor to destination and press <F7>/<ESC> to cancel";
// The prompt for a defined block in mode 1, where Shift-F7 may place any number of copies before
// ESC ends the block.
const std::string kMoveCopy = "Move to destination. Press F7=move/SHFT-F7=copy/ESC=done";
// Stays on row 21 through refused keys and rings at the edges, since neither ends the painting.
const std::string kPaint =
    "Use arrow keys to paint block/Press <F8> when finished/Press <ESC> to cancel";
// F8 on a finished block replaces the prompt with this text and rings, but the block remains
// defined.
const std::string kDefined = "Block already defined. Press <F7> to move block/<ESC> to cancel";

// One script and the whole state expected after it. A refused action has to be checked on both
// sides: the lines and fields unchanged, and the bell and row 21 telling the user.
struct BlockCase {
  const char* what;
  // 1 paints a new image without a kept field table. 3 paints an existing one, where fields move
  // with their marks and limit where a block may go.
  int mode;
  Lines before;
  std::vector<Field> fields_before;
  std::vector<Step> steps;
  Lines after;  // lines compared afterwards, wherever they live
  std::vector<Field> fields_after;
  // Only rings caused by the script count. In the refusal cases the number equals the number of
  // refused keys, such as 7 while painting and 5 with a block defined.
  int bells;
  // 0 means no block, 1 a block being painted, and 2 a finished block waiting for its destination.
  int block_state;
  std::string row21;
};

// The nine letters all differ, so a lost, swapped or shifted cell shows up in the comparison.
const Lines kAbc = {{1, line_with("abc")}, {2, line_with("def")}, {3, line_with("ghi")}};
// F7 at (1,1) and a block of 3 x 3, finished.
const Step kPaint3x3 = {1, 1, {F7, R, R, D, D, F8}};
// Row 18 is the last start that fits three rows, since 18 + 3 - 1 = 20. The source lines are
// listed as blanks because a move must clear them.
const Lines kAbcAt18 = {{1, blanks()},
                        {2, blanks()},
                        {3, blanks()},
                        {18, line_with("abc", 10)},
                        {19, line_with("def", 10)},
                        {20, line_with("ghi", 10)}};

// The cases come in pairs around each limit: width 10 fits at column 71, ending at 80, but not at
// 72. Overlapping moves show that the block's text must survive the blanking of its source: "ab"
// over "de" moved down one row gives "abf" and "dei" below a first row of "  c". A mark set
// directly beside a run of the same mark is refused with the bell alone, so row 21 still shows the
// move prompt.
const BlockCase kBlocks[] = {
    {"three rows placed from row 18 fit",
     1,
     kAbc,
     {},
     {kPaint3x3, {18, 10, {F7}}},
     kAbcAt18,
     {},
     0,
     0,
     ""},
    {"three rows placed from row 19 do not fit",
     1,
     kAbc,
     {},
     {kPaint3x3, {19, 10, {F7}}},
     kAbc,
     {},
     1,
     2,
     kWontFit},
    {"width 10 placed at column 71 fits",
     1,
     {{1, line_with("0123456789")}},
     {},
     {{1, 1, {F7, R, R, R, R, R, R, R, R, R, F8}}, {5, 71, {F7}}},
     {{1, blanks()}, {5, line_with("0123456789", 71)}},
     {},
     0,
     0,
     ""},
    {"width 10 placed at column 72 does not fit",
     1,
     {{1, line_with("0123456789")}},
     {},
     {{1, 1, {F7, R, R, R, R, R, R, R, R, R, F8}}, {5, 72, {F7}}},
     {{1, line_with("0123456789")}, {5, blanks()}},
     {},
     1,
     2,
     kWontFit},
    {"three copies keep the block defined",
     1,
     {{1, line_with("ab")}},
     {},
     {{1, 1, {ShiftF7, R, F8}}, {5, 5, {ShiftF7}}, {6, 6, {ShiftF7}}, {7, 7, {ShiftF7}}},
     {{1, line_with("ab")},
      {5, line_with("ab", 5)},
      {6, line_with("ab", 6)},
      {7, line_with("ab", 7)}},
     {},
     0,
     2,
     kMoveCopy},
    {"ESC ends the block after the copies",
     1,
     {{1, line_with("ab")}},
     {},
     {{1, 1, {ShiftF7, R, F8}}, {5, 5, {ShiftF7}}, {6, 6, {ShiftF7, key::Esc}}},
     {{1, line_with("ab")}, {5, line_with("ab", 5)}, {6, line_with("ab", 6)}},
     {},
     0,
     0,
     ""},
    {"a move one column right onto itself works in a new image",
     1,
     {{1, line_with("a#")}},
     {},
     {{1, 1, {F7, R, F8}}, {1, 2, {F7}}},
     {{1, line_with(" a#")}},
     {},
     0,
     0,
     ""},
    {"a move one column right onto its own mark is refused",
     3,
     {{1, line_with("a#")}},
     {{1, 2, 1, "N"}},
     {{1, 1, {F7, R, F8}}, {1, 2, {F7}}},
     {{1, line_with("a#")}},
     {{1, 2, 1, "N"}},
     1,
     2,
     kOnField},
    {"a left edge on the second mark of a field cannot be finished",
     3,
     {{1, line_with("x##")}, {2, line_with("yyy")}},
     {{1, 2, 2, "N"}},
     {{1, 3, {F7, D, F8}}},
     {{1, line_with("x##")}},
     {{1, 2, 2, "N"}},
     1,
     1,
     kPartial},
    {"a right edge on the first mark of a field cannot be finished",
     3,
     {{1, line_with("x##")}},
     {{1, 2, 2, "N"}},
     {{1, 1, {F7, R, F8}}},
     {{1, line_with("x##")}},
     {{1, 2, 2, "N"}},
     1,
     1,
     kPartial},
    {"a block holding a whole field finishes",
     3,
     {{1, line_with("x##")}},
     {{1, 2, 2, "N"}},
     {{1, 2, {F7, R, F8}}},
     {{1, line_with("x##")}},
     {{1, 2, 2, "N"}},
     0,
     2,
     kMove},
    {"a field moved to another page takes the entry with it",
     3,
     {{2, line_with("ab###cd", 10)}, {25, line_with("page two")}},
     {{2, 12, 3, "N"}},
     {{2, 10, {F7, R, R, R, R, R, R, F8, key::PgDn}}, {5, 30, {F7}}},
     {{2, blanks()}, {25, line_with("page two" + std::string(21, ' ') + "ab###cd")}},
     {{25, 32, 3, "N"}},
     0,
     0,
     ""},
    {"a block from another page comes with its fields",
     3,
     {{25, line_with("%%", 5)}, {3, line_with("%%%%")}},
     {{3, 1, 4, "A"}, {25, 5, 2, "A"}},
     {{1, 1, {key::PgDn}}, {5, 4, {F7, R, R, R, F8, key::PgUp}}, {10, 1, {F7}}},
     {{25, blanks()}, {10, line_with(" %%")}, {3, line_with("%%%%")}},
     {{3, 1, 4, "A"}, {10, 2, 2, "A"}},
     0,
     0,
     ""},
    {"a destination holding a mark is refused",
     3,
     {{3, line_with("ab")}, {5, line_with("%", 20)}},
     {{5, 20, 1, "A"}},
     {{3, 1, {F7, R, F8}}, {5, 19, {F7}}},
     {{3, line_with("ab")}, {5, line_with("%", 20)}},
     {{5, 20, 1, "A"}},
     1,
     2,
     kOnField},
    {"a mark placed beside a run of its own kind rings only",
     3,
     {{1, line_with("#")}, {5, line_with("#", 11)}},
     {{1, 1, 1, "N"}, {5, 11, 1, "N"}},
     {{1, 1, {F7, F8}}, {5, 10, {F7}}},
     {{1, line_with("#")}, {5, line_with("#", 11)}},
     {{1, 1, 1, "N"}, {5, 11, 1, "N"}},
     1,
     2,
     kMove},
    {"a mark placed after a run of its own kind rings only",
     3,
     {{1, line_with("#")}, {5, line_with("#", 9)}},
     {{1, 1, 1, "N"}, {5, 9, 1, "N"}},
     {{1, 1, {F7, F8}}, {5, 10, {F7}}},
     {{1, line_with("#")}, {5, line_with("#", 9)}},
     {{1, 1, 1, "N"}, {5, 9, 1, "N"}},
     1,
     2,
     kMove},
    {"two fields of one mark in a row both move",
     3,
     {{1, line_with("## ##")}},
     {{1, 1, 2, "N"}, {1, 4, 2, "N"}},
     {{1, 1, {F7, R, R, R, R, F8}}, {2, 3, {F7}}},
     {{1, blanks()}, {2, line_with("## ##", 3)}},
     {{2, 3, 2, "N"}, {2, 6, 2, "N"}},
     0,
     0,
     ""},
    {"Shift-F7 rings while the field table is kept",
     3,
     kAbc,
     {},
     {{1, 1, {ShiftF7}}},
     kAbc,
     {},
     1,
     0,
     ""},
    {"painting Left from width 1 and Up on the first row ring",
     1,
     kAbc,
     {},
     {{1, 1, {F7, L, U}}},
     kAbc,
     {},
     2,
     1,
     kPaint},
    {"painting Right at column 80 and Down at row 20 ring",
     1,
     {},
     {},
     {{20, 80, {F7, R, D}}},
     {},
     {},
     2,
     1,
     kPaint},
    {"painting shrinks again with Left and Up",
     1,
     kAbc,
     {},
     {{1, 1, {F7, R, R, D, L, U, F8}}, {5, 1, {F7}}},
     {{1, line_with("  c")}, {5, line_with("ab")}, {2, line_with("def")}},
     {},
     0,
     0,
     ""},
    {"F8 without a block rings", 1, kAbc, {}, {{1, 1, {F8}}}, kAbc, {}, 1, 0, ""},
    {"F8 with a block defined says so",
     1,
     kAbc,
     {},
     {kPaint3x3, {0, 0, {F8}}},
     kAbc,
     {},
     1,
     2,
     kDefined},
    {"keys refused while painting",
     1,
     kAbc,
     {},
     {{1, 1, {F7, Ch('x'), key::Enter, key::Tab, key::PgDn, key::Backspace, F7, key::Home}}},
     kAbc,
     {},
     7,
     1,
     kPaint},
    {"keys refused with a block defined",
     1,
     kAbc,
     {},
     {{1, 1, {F7, F8, Ch('x'), key::Backspace, key::Home, key::F(2), key::AltF(3)}}},
     kAbc,
     {},
     5,
     2,
     kMoveCopy},
    {"ESC while painting cancels", 1, kAbc, {}, {{1, 1, {F7, R, key::Esc}}}, kAbc, {}, 0, 0, ""},
    {"Enter and TAB move the cursor with a block defined",
     1,
     kAbc,
     {},
     {{1, 1, {F7, F8}}, {5, 3, {key::Enter, key::Tab, F7}}},
     {{1, line_with(" bc")}, {6, line_with("a", 8)}},
     {},
     0,
     0,
     ""},
    {"a move one row down onto itself shows the rows it moved",
     1,
     kAbc,
     {},
     {{1, 1, {F7, R, D, F8}}, {2, 1, {F7}}},
     {{1, line_with("  c")}, {2, line_with("abf")}, {3, line_with("dei")}},
     {},
     0,
     0,
     ""},
};

TEST_F(Painter, BlockScripts) {
  for (const auto& t : kBlocks) {
    SCOPED_TRACE(t.what);
    image(t.mode, t.before, t.fields_before);
    // The screen's count runs on through the whole table, so each case compares against the count
    // taken just before its script.
    const int bells = screen_.bells();
    play(t.steps);
    for (const auto& [n, text] : t.after) {
      EXPECT_EQ(line(n), text) << "line " << n;
      if (imagestore::on_page_shown(c(), n)) {
        EXPECT_EQ(screen_.row_text(n - c().img.page_offset), text) << "row of line " << n;
      }
    }
    // The whole table is compared, order included, so a stale entry left at the source or a
    // duplicate at the destination fails.
    EXPECT_EQ(fields(), t.fields_after);
    EXPECT_EQ(screen_.bells() - bells, t.bells);
    EXPECT_EQ(c().ed.block_state, t.block_state);
    // The row comes back at full width. Trimming lets an empty expected text stand for a cleared
    // row.
    EXPECT_EQ(core::trim_right(screen_.row_text(21)), t.row21);
    // Element 201 lies just past the 200 image lines. An empty string passes, as does a whole
    // number of 80-column rows.
    EXPECT_EQ(c().img.image_line[201].size() % 80, 0u);
  }
}

// The attribute of each cell of rows 1 to 3, columns 1 to 4: 'i' inverse,
// '.' normal.
std::string shading(const console::Screen& s) {
  std::string out;
  for (int r = 1; r <= 3; ++r) {
    // An attribute other than kInverse reads as '.', so a cell in the prompt's colours would not
    // be told apart from a normal one.
    for (int col = 1; col <= 4; ++col) out += s.at(r, col).attr == kInverse ? 'i' : '.';
    out += '/';
  }
  return out;
}

// The inverse must follow the block's state and page: it grows and shrinks with painting, vanishes
// when the block ends, and is drawn again when its page returns.
TEST_F(Painter, TheBlockIsShownInInverseWhileItExists) {
  struct Case {
    const char* what;
    std::vector<console::KeyEvent> keys;
    std::string shading;
  };
  const Case cases[] = {
      {"painting starts on the cursor", {F7}, "i.../..../..../"},
      {"Right and Down grow it", {F7, R, R, D}, "iii./iii./..../"},
      {"Left and Up shrink it", {F7, R, R, D, L, U}, "ii../..../..../"},
      {"finished", {F7, R, D, F8}, "ii../ii../..../"},
      {"cancelled", {F7, R, D, F8, key::Esc}, "..../..../..../"},
      {"moved away", {F7, R, D, F8, D, D, F7}, "..../..../..../"},
      {"another page shows none of it", {F7, R, D, F8, key::PgDn}, "..../..../..../"},
      {"back on its page", {F7, R, D, F8, key::PgDn, key::PgUp}, "ii../ii../..../"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    // A fresh image for each case keeps the inverse cells of the one before out of the comparison.
    image(1, kAbc, {});
    play({{1, 1, t.keys}});
    EXPECT_EQ(shading(screen_), t.shading);
  }
}

TEST_F(Painter, PgDnKeepsTheBlockAndF7PlacesItOnTheNewPage) {
  image(1, kAbc, {});
  // The block is finished on the first page and placed at row 2, column 5 of the second, so its
  // first line becomes 20 + 2 = 22 and its last 24.
  play({kPaint3x3, {0, 0, {key::PgDn}}, {2, 5, {F7}}});
  EXPECT_EQ(c().img.page_offset, 20);
  EXPECT_EQ(c().img.image_line[22], line_with("abc", 5));
  EXPECT_EQ(c().img.image_line[24], line_with("ghi", 5));
  // A new image keeps all its lines in memory, so the blanked source can be read directly even
  // though its page is no longer shown.
  EXPECT_EQ(c().img.image_line[1], blanks());
  EXPECT_EQ(screen_.row_text(2), line_with("abc", 5));
  EXPECT_EQ(c().ed.block_state, 0);
}

TEST_F(Painter, SourceLinesOnAnotherPageStayParked) {
  image(3, {{2, line_with("ab")}, {30, line_with("far")}}, {});
  play({{2, 1, {F7, R, F8, key::PgDn}}, {4, 5, {F7}}});
  // Only the page shown is in memory; the blanked source went back to its record.
  EXPECT_TRUE(c().img.image_line[2].empty());
  // The blanks must have reached the scratch file. Changing only a copy in memory would bring "ab"
  // back on the next visit to page one.
  EXPECT_EQ(line(2), blanks());
  EXPECT_EQ(c().img.image_line[24], line_with("ab", 5));
  EXPECT_EQ(line(30), line_with("far"));
  EXPECT_EQ(screen_.row_text(4), line_with("ab", 5));
}

}  // namespace
}  // namespace painter::testing
