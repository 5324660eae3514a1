// Line operations on the cursor line. Lines never leave the page shown:
// insertion and deletion work inside its 20 lines.
#include <string>

#include "core/field_table.h"
#include "core/screenio.h"
#include "imagestore/image_store.h"
#include "painter/actions.h"

namespace painter {

using core::Context;

void redraw_row(Context& c, int row) {
  core::SHOWTEXT(c, line_text(c, c.img.page_offset + row), row, 1);
}

// Text 3 wide starts at 40 - 3 / 2 = 39. At width 80 the start would be 0, so a full line stays as
// it is, as does a blank one.
void CENTRELINE(Context& c) {
  auto& line = cursor_text(c);
  const auto a = line.find_first_not_of(' ');
  if (a == std::string::npos) return;
  const auto b = line.find_last_not_of(' ');
  const int width = static_cast<int>(b - a) + 1;
  const int start = 40 - width / 2;
  if (start < 1) return;
  const std::string text = line.substr(a, static_cast<size_t>(width));
  // The old place is blanked before the text is written back, because the two ranges may overlap.
  // Both replacements keep the line's length.
  line.replace(a, static_cast<size_t>(width), static_cast<size_t>(width), ' ');
  line.replace(static_cast<size_t>(start - 1), static_cast<size_t>(width), text);
  if (imagestore::keeps_fields(c)) {
    // a counts from 0 and start from 1, hence the + 1. Text moving from column 5 to 39 shifts its
    // fields by 34.
    const int shift = start - (static_cast<int>(a) + 1);
    auto& t = c.ft;
    for (int f = 1; f <= t.current_field; ++f) {
      if (t.field_line[f] == c.img.cursor_line()) t.field_col[f] += shift;
    }
  }
  redraw_row(c, c.img.cursor_row);
}

void INSERTLINE(Context& c) {
  const int p = c.img.page_offset, row = c.img.cursor_row;
  auto& lines = c.img.image_line;
  // Copying runs from the bottom up so that no line is overwritten before it has been copied. The
  // page's last line drops out.
  for (int n = p + 19; n >= p + row; --n) lines[n + 1] = line_text(c, n);
  lines[p + row] = std::string(core::kLineWidth, ' ');
  for (int r = row; r <= 20; ++r) redraw_row(c, r);
  if (!imagestore::keeps_fields(c)) return;
  auto& t = c.ft;
  for (int f = 1; f <= t.current_field;) {
    if (t.field_line[f] == p + 20) {
      // f stays put after a deletion, so the entry that takes over the slot is examined too.
      core::FIELDDEL(t, f);
      continue;
    }
    if (t.field_line[f] >= p + row && t.field_line[f] <= p + 19) ++t.field_line[f];
    ++f;
  }
}

void DELETELINE(Context& c) {
  const int p = c.img.page_offset, row = c.img.cursor_row;
  auto& lines = c.img.image_line;
  for (int r = row; r < 20; ++r) {
    lines[p + r] = line_text(c, p + r + 1);
    redraw_row(c, r);
  }
  lines[p + 20] = std::string(core::kLineWidth, ' ');
  redraw_row(c, 20);
  if (!imagestore::keeps_fields(c)) return;
  auto& t = c.ft;
  for (int f = 1; f <= t.current_field;) {
    // Fields on the deleted line go with it, and those below it on this page move up one. Later
    // pages keep their line numbers.
    if (t.field_line[f] == p + row) {
      core::FIELDDEL(t, f);
      continue;
    }
    if (t.field_line[f] > p + row && t.field_line[f] <= p + 20) --t.field_line[f];
    ++f;
  }
}

}  // namespace painter
