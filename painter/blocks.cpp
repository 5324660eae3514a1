// Blocks: a rectangle of one page painted with the arrows, then moved or
// copied to the cursor, possibly on another page. While the field table is
// kept, the fields inside the block move with it and a placement that would
// cut, cover or join a field is refused before anything changes.
#include <string>
#include <string_view>

#include "core/field_table.h"
#include "core/screenio.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "painter/actions.h"

namespace painter {
namespace {

using core::Context;

constexpr std::string_view kPaintMsg =
    "Use arrow keys to paint block/Press <F8> when finished/Press <ESC> to cancel";
constexpr std::string_view kMoveMsg =
    "To move block, move cursor to destination and press <F7>/<ESC> to cancel";
constexpr std::string_view kMoveCopyMsg =
    "Move to destination. Press F7=move/SHFT-F7=copy/ESC=done";
constexpr std::string_view kDefinedMsg =
    "Block already defined. Press <F7> to move block/<ESC> to cancel";
constexpr std::string_view kContinue = "Press <ESC> to continue";
constexpr std::string_view kWontFit = "Block won't fit.";
constexpr std::string_view kOnField = "Can't move block on top of field.";
constexpr std::string_view kPartial = "Can't move partial field.";

constexpr std::string_view kMarks = "%!#&";

bool is_mark(char ch) {
  return core::MARKKIND(ch) >= 2;
}

void show_message(Context& c, std::string_view text) {
  core::CLEARROW(c, 21);
  core::SHOWINVERSE(c, text, 21, 1);
}

// A refusal that asks for ESC; the block stays as it was.
Flow refuse(Context& c, std::string_view why) {
  show_message(c, std::string(why) + std::string(kContinue));
  core::BELL(c);
  return Flow::Top;
}

// Column col (1..80) of image line n; a column past the line counts as a blank.
char char_at(Context& c, int n, int col) {
  if (col < 1 || col > core::kLineWidth) return ' ';
  return line_text(c, n)[static_cast<size_t>(col - 1)];
}

// The block's part of image line n, in inverse or normal colours, when n
// is on the page shown.
void show_part(Context& c, int n, bool inverse) {
  if (!imagestore::on_page_shown(c, n)) return;
  const auto& ed = c.ed;
  const std::string part = line_text(c, n).substr(static_cast<size_t>(ed.block_col - 1),
                                                  static_cast<size_t>(ed.block_width));
  const int row = n - c.img.page_offset;
  if (inverse)
    core::SHOWINVERSE(c, part, row, ed.block_col);
  else
    core::SHOWTEXT(c, part, row, ed.block_col);
}

void show_block(Context& c, bool inverse) {
  for (int n = c.ed.block_first; n <= c.ed.block_last; ++n) show_part(c, n, inverse);
}

// Column col of every block row in inverse or normal colours.
void show_column(Context& c, int col, bool inverse) {
  for (int n = c.ed.block_first; n <= c.ed.block_last; ++n) {
    const std::string ch(1, char_at(c, n, col));
    const int row = n - c.img.page_offset;
    if (inverse)
      core::SHOWINVERSE(c, ch, row, col);
    else
      core::SHOWTEXT(c, ch, row, col);
  }
}

Flow start_painting(Context& c) {
  auto& ed = c.ed;
  show_message(c, kPaintMsg);
  imagefile::SHOWCURSORCHAR(c, true);
  ed.block_first = ed.block_last = c.img.cursor_line();
  ed.block_col = c.img.cursor_col;
  ed.block_width = 1;
  ed.block_state = 1;
  return Flow::Top;
}

// A block edge that leaves part of a field outside the block.
bool cuts_a_field(Context& c) {
  const auto& ed = c.ed;
  const int left = ed.block_col, right = ed.block_col + ed.block_width - 1;
  for (int n = ed.block_first; n <= ed.block_last; ++n) {
    const char l = char_at(c, n, left), r = char_at(c, n, right);
    if (is_mark(l) && left > 1 && char_at(c, n, left - 1) == l) return true;
    if (is_mark(r) && right < core::kLineWidth && char_at(c, n, right + 1) == r) return true;
  }
  return false;
}

Flow finish_painting(Context& c) {
  auto& ed = c.ed;
  ed.block_message = std::string(imagestore::keeps_fields(c) ? kMoveMsg : kMoveCopyMsg);
  show_message(c, ed.block_message);
  if (imagestore::keeps_fields(c) && cuts_a_field(c)) return refuse(c, kPartial);
  show_block(c, true);
  ed.block_state = 2;
  imagefile::SHOWKEYS(c);
  return Flow::Top;
}

// Source line s of the block, wherever it lives, for the moment of f.
template <typename F>
void with_source_line(Context& c, int s, F f) {
  const bool paged = imagestore::pages_in_scratch(c);
  if (paged) imagestore::FETCHLINE(c, s);
  f(line_text(c, s));
  if (paged) imagestore::PARKLINE(c, s);
}

enum class Check { Ok, OnField, Joins };

// Row k of the placement at destination line t from column dc: copies the
// block's row out and checks it against the destination line.
Check take_row(Context& c, int k, int t, int dc) {
  auto& ed = c.ed;
  const bool fields = imagestore::keeps_fields(c);
  const auto w = static_cast<size_t>(ed.block_width);
  if (fields) {
    const std::string dest = line_text(c, t).substr(static_cast<size_t>(dc - 1), w);
    if (dest.find_first_of(kMarks) != std::string::npos) return Check::OnField;
  }
  const int s = ed.block_first + k - 1;
  with_source_line(c, s, [&](const std::string& line) {
    ed.block_text[static_cast<size_t>(k)] = line.substr(static_cast<size_t>(ed.block_col - 1), w);
  });
  if (!fields) return Check::Ok;
  const std::string& text = ed.block_text[static_cast<size_t>(k)];
  if (is_mark(text.front()) && dc > 1 && char_at(c, t, dc - 1) == text.front()) return Check::Joins;
  if (is_mark(text.back()) && char_at(c, t, dc + ed.block_width) == text.back())
    return Check::Joins;
  return Check::Ok;
}

// The entries of the fields in row k of the block, source line s, go to
// line t from column dc.
void move_fields(Context& c, int k, int s, int t, int dc) {
  auto& ft = c.ft;
  const std::string& text = c.ed.block_text[static_cast<size_t>(k)];
  for (const char m : kMarks) {
    size_t p = text.find(m);
    while (p != std::string::npos) {
      const int f = core::FIELDAT(ft, s, c.ed.block_col + static_cast<int>(p));
      size_t step = 1;
      if (f != 0) {
        ft.field_line[f] = static_cast<int16_t>(t);
        ft.field_col[f] = static_cast<int16_t>(dc + static_cast<int>(p));
        if (ft.field_len[f] > 1) step = static_cast<size_t>(ft.field_len[f]);
      }
      p = text.find(m, p + step);
    }
  }
}

Flow place(Context& c, bool copy) {
  auto& ed = c.ed;
  const int h = ed.block_last - ed.block_first + 1;
  const int d = c.img.cursor_line(), dc = c.img.cursor_col;
  if (c.img.cursor_row + h - 1 > 20 || dc + ed.block_width - 1 > core::kLineWidth)
    return refuse(c, kWontFit);
  for (int k = 1; k <= h; ++k) {
    const Check r = take_row(c, k, d + k - 1, dc);
    if (r == Check::OnField) return refuse(c, kOnField);
    if (r == Check::Joins) {
      core::BELL(c);
      return Flow::Top;
    }
  }
  const auto w = static_cast<size_t>(ed.block_width);
  const auto from = static_cast<size_t>(ed.block_col - 1);
  if (!copy) {
    for (int s = ed.block_first; s <= ed.block_last; ++s)
      with_source_line(c, s, [&](std::string& line) { line.replace(from, w, w, ' '); });
  }
  for (int s = ed.block_first; s <= ed.block_last; ++s) {
    const int k = s - ed.block_first + 1, t = d + k - 1;
    if (imagestore::keeps_fields(c)) move_fields(c, k, s, t, dc);
    if (!copy) show_part(c, s, false);
    const std::string& text = ed.block_text[static_cast<size_t>(k)];
    line_text(c, t).replace(static_cast<size_t>(dc - 1), w, text);
    core::SHOWTEXT(c, text, t - c.img.page_offset, dc);
  }
  if (copy) return Flow::Top;
  core::CLEARROW(c, 21);
  ed.block_state = 0;
  imagefile::SHOWKEYS(c);
  return Flow::Top;
}

}  // namespace

Flow block_f7(Context& c, bool copy) {
  switch (c.ed.block_state) {
    case 0:
      return start_painting(c);
    case 2:
      return place(c, copy);
    default:
      core::BELL(c);
      return Flow::Top;
  }
}

Flow block_f8(Context& c) {
  switch (c.ed.block_state) {
    case 1:
      return finish_painting(c);
    case 2:
      show_message(c, kDefinedMsg);
      core::BELL(c);
      return Flow::Top;
    default:
      core::BELL(c);
      return Flow::Top;
  }
}

Flow block_cancel(Context& c) {
  auto& ed = c.ed;
  ed.block_state = 0;
  core::CLEARROW(c, 21);
  show_block(c, false);  // only the rows on the page shown
  return Flow::Top;
}

bool block_paint_step(Context& c, int code) {
  auto& ed = c.ed;
  const int col = c.img.cursor_col;
  bool ok = false;
  switch (code) {
    case 2:  // Left
      if ((ok = col != ed.block_col)) {
        --ed.block_width;
        show_column(c, col, false);
      }
      break;
    case 3:  // Right
      if ((ok = col != core::kLineWidth)) {
        ++ed.block_width;
        show_column(c, col + 1, true);
      }
      break;
    case 4:  // Down
      if ((ok = ed.block_last - c.img.page_offset != 20)) {
        ++ed.block_last;
        show_part(c, ed.block_last, true);
      }
      break;
    case 1:  // Up
      if ((ok = c.img.cursor_line() != ed.block_first)) {
        show_part(c, ed.block_last, false);
        --ed.block_last;
      }
      break;
  }
  if (!ok) core::BELL(c);
  return ok;
}

}  // namespace painter
