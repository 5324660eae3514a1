#include "imagefile/legend.h"

#include <algorithm>
#include <string>

#include "core/constants.h"
#include "core/screenio.h"
#include "core/text.h"

namespace imagefile {
namespace {

using core::Context;

// A line as the screen shows it: 80 columns, whatever its length in memory.
std::string padded(const std::string& line) {
  return core::fit(line, core::kLineWidth);
}

// The part of the block rectangle that lies on line n, in inverse.
void show_block_part(Context& c, int n, int row) {
  const auto& ed = c.ed;
  if (ed.block_state == 0 || n < ed.block_first || n > ed.block_last) return;
  if (ed.block_col < 1 || ed.block_width < 1) return;
  const std::string line = padded(c.img.image_line[n]);
  // The start is held to column 80 because substr throws when it begins past the end of the text;
  // a width that runs over the edge is cut by substr itself.
  const auto from = static_cast<size_t>(std::min(ed.block_col, core::kLineWidth) - 1);
  core::SHOWINVERSE(c, line.substr(from, static_cast<size_t>(ed.block_width)), row, ed.block_col);
}

// A number without leading blank, left-aligned in 3 columns.
std::string status_number(int v) {
  std::string s = std::to_string(v);
  // The padding wipes the digits of a longer number shown before: 12 followed by 7 leaves "7  ". A
  // number of more than three digits stays whole.
  s.resize(std::max<size_t>(s.size(), 3), ' ');
  return s;
}

struct LegendText {
  int row, col;
  const char* text;
  enum Colour { kHighlight, kWhite, kPrompt } colour;
};

// Codes 0x18 to 0x1b are the up, down, right and left arrows of the PC character set.
const LegendText kLegend[] = {
    {22, 1, "Press <ESC>", LegendText::kHighlight},
    {22, 18, " - Numeric", LegendText::kHighlight},
    {22, 37, " - Integer", LegendText::kHighlight},
    {23, 1, "when finished", LegendText::kHighlight},
    {23, 18, " - Alphanumeric", LegendText::kHighlight},
    {23, 37, " - Date", LegendText::kHighlight},
    {22, 50, "Page  Cursor", LegendText::kWhite},
    {23, 50, "Nbr   Row  Col", LegendText::kWhite},
    {22, 17, "#", LegendText::kPrompt},
    {22, 36, "!", LegendText::kPrompt},
    {23, 17, "%", LegendText::kPrompt},
    {23, 36, "&", LegendText::kPrompt},
    {22, 71, "\x18", LegendText::kPrompt},
    {22, 76, "PgUp", LegendText::kPrompt},
    {23, 69, "\x1b", LegendText::kPrompt},
    {23, 73, "\x1a", LegendText::kPrompt},
    {24, 71, "\x19", LegendText::kPrompt},
    {24, 76, "PgDn", LegendText::kPrompt},
};

int legend_fg(const Context& c, LegendText::Colour k) {
  switch (k) {
    case LegendText::kHighlight:
      return c.highlight_colour();
    case LegendText::kWhite:
      return 7;
    case LegendText::kPrompt:
      return c.prompt_colour();
  }
  return 7;
}

}  // namespace

void SHOWPAGE(Context& c) {
  core::CLEARSCREEN(c);
  for (int r = 1; r <= 20; ++r) {
    const int n = c.img.page_offset + r;
    // Trailing blanks can be left out because the screen has just been cleared. The block part
    // goes on after the text, which would otherwise cover it.
    core::SHOWTEXT(c, core::trim_right(padded(c.img.image_line[n])), r, 1);
    show_block_part(c, n, r);
  }
  if (c.ed.block_state == 2) {
    core::CLEARROW(c, 21);
    core::SHOWINVERSE(c, c.ed.block_message, 21, 1);
  }
}

void SHOWLEGEND(Context& c) {
  for (const auto& t : kLegend) {
    core::SHOWAT(c, t.text, t.row, t.col, legend_fg(c, t.colour), c.background_colour());
  }
}

void CLEARSTATUS(Context& c, int width) {
  for (int row = 21; row <= 24; ++row) core::CLEARROW(c, row, width);
}

void SHOWKEYS(Context& c) {
  core::CLEARROW(c, 25);
  for (int i = 1; i <= 10; ++i) {
    // Each key takes eight columns, the label two after the number: key 1 is at 1 and 3, key 10 at
    // 73 and 75.
    core::SHOWTEXT(c, std::to_string(i), 25, 8 * i - 7);
    core::SHOWINVERSE(c, core::label_table[static_cast<size_t>(13 + i)], 25, 8 * i - 5);
  }
  c.screen.mark_legend(25);
}

void SHOWSTATUS(Context& c) {
  core::SHOWPROMPT(c, status_number(c.img.page_offset / 20 + 1), 24, 52);
  core::SHOWPROMPT(c, status_number(c.img.cursor_row), 24, 57);
  core::SHOWPROMPT(c, status_number(c.img.cursor_col), 24, 62);
  c.screen.set_cursor(c.img.cursor_row, c.img.cursor_col);
  c.screen.show_cursor(true);
}

void SHOWCURSORCHAR(Context& c, bool inverse) {
  // Once a key: the one character, not a copy of the line.
  const std::string& line = c.img.image_line[c.img.cursor_line()];
  const auto at = static_cast<size_t>(c.img.cursor_col - 1);
  // A line in memory may be shorter than the cursor column, or empty; the character there is then
  // a blank.
  const std::string ch(1, at < line.size() ? line[at] : ' ');
  if (inverse)
    core::SHOWINVERSE(c, ch, c.img.cursor_row, c.img.cursor_col);
  else
    core::SHOWTEXT(c, ch, c.img.cursor_row, c.img.cursor_col);
}

void SHOWFIELDNAMES(Context& c) {
  const auto& t = c.ft;
  const int page = c.img.page_offset / 20 + 1;
  for (int f = 1; f <= t.current_field && f <= core::kMaxFields; ++f) {
    if (t.field_line[f] < 1 || t.field_len[f] < 1) continue;
    if ((t.field_line[f] - 1) / 20 + 1 != page) continue;
    const std::string name = core::fit(t.field_name[f], static_cast<size_t>(t.field_len[f]));
    core::SHOWINVERSE(c, name, t.field_line[f] - c.img.page_offset, t.field_col[f]);
  }
}

}  // namespace imagefile
