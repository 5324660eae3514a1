// The screens under and over the page.
#include "imagefile/legend.h"

#include "core/screenio.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

using imagefile::CLEARSTATUS;
using imagefile::SHOWFIELDNAMES;
using imagefile::SHOWKEYS;
using imagefile::SHOWLEGEND;
using imagefile::SHOWPAGE;

// Draws the legend, the key row, the field names and the page itself on an in-memory screen and
// reads the result back cell by cell. Each test starts with new_image(), sets the context fields
// it needs and then calls the drawing routines directly, without running the editor. Expectations
// are mostly Cells, a text with its place and colour, which expect_cells compares first as a
// string and then attribute by attribute.
struct Cells {
  int row, col;
  std::string text;
  uint8_t attr;
};

void expect_cells(const console::Screen& s, const Cells& w) {
  EXPECT_EQ(s.text(w.row, w.col, static_cast<int>(w.text.size())), w.text)
      << "at " << w.row << "," << w.col;
  for (int i = 0; i < static_cast<int>(w.text.size()); ++i)
    EXPECT_EQ(s.at(w.row, w.col + i).attr, w.attr) << "at " << w.row << "," << w.col + i;
}

TEST_F(Painter, LegendTextsPositionsAndColours) {
  new_image();
  SHOWLEGEND(c());
  const Cells cells[] = {
      {22, 1, "Press <ESC>", kHigh},  {22, 17, "#", kPrompt},
      {22, 18, " - Numeric", kHigh},  {22, 36, "!", kPrompt},
      {22, 37, " - Integer", kHigh},  {23, 1, "when finished", kHigh},
      {23, 17, "%", kPrompt},         {23, 18, " - Alphanumeric", kHigh},
      {23, 36, "&", kPrompt},         {23, 37, " - Date", kHigh},
      {22, 50, "Page  Cursor", 0x17}, {23, 50, "Nbr   Row  Col", 0x17},
      {22, 71, "\x18", kPrompt},      {22, 76, "PgUp", kPrompt},
      {23, 69, "\x1b", kPrompt},      {23, 73, "\x1a", kPrompt},
      {24, 71, "\x19", kPrompt},      {24, 76, "PgDn", kPrompt},
  };
  for (const auto& w : cells) expect_cells(screen_, w);
}

TEST_F(Painter, FunctionKeyLegend) {
  new_image();
  // A mark in the last column with attribute 0; SHOWKEYS must leave it alone.
  screen_.put(25, 80, 'x', 0);
  SHOWKEYS(c());
  const char* names[] = {"Help", "#", "!", "%", "&", "Cntr", "Mov1", "Mov2", "Len", "Ins"};
  for (int i = 1; i <= 10; ++i) {
    // The keys stand 8 columns apart: key 1 at column 1, key 10 at 73. The name follows two
    // columns on, so the two digits of "10" fill 73 and 74 and "Ins" starts at 75.
    expect_cells(screen_, {25, 8 * i - 7, std::to_string(i), kNormal});
    expect_cells(screen_, {25, 8 * i - 5, names[i - 1], kInverse});
  }
  EXPECT_EQ(screen_.at(25, 80).ch, 'x');  // row 25 is blanked to column 79 only
}

TEST_F(Painter, PartialClearStatusKeepsThePageAndCursorIndicator) {
  new_image();
  // Fills the 49 columns that the partial clear must empty, so that it has more to remove than the
  // legend text.
  for (int r = 21; r <= 24; ++r) core::SHOWTEXT(c(), std::string(49, 'x'), r, 1);
  SHOWLEGEND(c());
  CLEARSTATUS(c(), 49);
  for (int r = 21; r <= 24; ++r) EXPECT_EQ(screen_.text(r, 1, 49), std::string(49, ' '));
  EXPECT_EQ(screen_.text(22, 50, 12), "Page  Cursor");
  EXPECT_EQ(screen_.text(23, 50, 14), "Nbr   Row  Col");
  EXPECT_EQ(screen_.text(24, 76, 4), "PgDn");
  CLEARSTATUS(c());
  for (int r = 21; r <= 24; ++r) EXPECT_EQ(screen_.row_text(r), blanks());
}

TEST_F(Painter, FieldNamesOverThePage) {
  new_image();
  c().img.page_offset = 20;
  auto& t = c().ft;
  const struct {
    int line, col, len;
    const char* name;
  } entries[] = {{25, 5, 3, "AMOUNT"}, {30, 10, 12, "ID"}, {20, 1, 4, "PREV"}, {41, 1, 4, "NEXT"}};
  int k = 0;
  for (const auto& e : entries) {
    ++k;
    t.field_line[k] = static_cast<int16_t>(e.line);
    t.field_col[k] = static_cast<int16_t>(e.col);
    t.field_len[k] = static_cast<int16_t>(e.len);
    t.field_name[k] = e.name;
  }
  // The table is filled from entry 1, and current_field is the number of its last entry.
  t.current_field = k;
  SHOWPAGE(c());
  SHOWFIELDNAMES(c());
  // A name takes exactly the field's length: "AMOUNT" is cut to 3 characters, "ID" is padded with
  // inverse blanks to 12.
  expect_cells(screen_, {5, 5, "AMO", kInverse});
  EXPECT_EQ(screen_.at(5, 8).attr, kNormal);
  expect_cells(screen_, {10, 10, "ID" + std::string(10, ' '), kInverse});
  EXPECT_EQ(screen_.at(20, 1).attr, kNormal);  // line 20 lies on page 1
  EXPECT_EQ(screen_.at(1, 1).attr, kNormal);   // line 41 on page 3
}

TEST_F(Painter, PageShowsTheBlockPartInInverseAndItsMessage) {
  new_image();
  c().img.image_line[2] = line_with("abcdefgh");
  c().img.image_line[3] = line_with("ijklmnop");
  c().ed.block_state = 2;
  c().ed.block_col = 3;
  c().ed.block_width = 4;
  c().ed.block_first = 2;
  c().ed.block_last = 2;
  c().ed.block_message = "Move to destination.";
  SHOWPAGE(c());
  expect_cells(screen_, {2, 1, "ab", kNormal});
  expect_cells(screen_, {2, 3, "cdef", kInverse});
  expect_cells(screen_, {2, 7, "gh", kNormal});
  expect_cells(screen_, {3, 1, "ijklmnop", kNormal});
  expect_cells(screen_, {21, 1, "Move to destination.", kInverse});
  // The message has 20 characters, so column 21 is the first that must not be inverse.
  EXPECT_EQ(screen_.at(21, 21).attr, kNormal);
}

}  // namespace
}  // namespace painter::testing
