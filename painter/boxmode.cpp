// Box mode: Home puts a top-left corner at the cursor, End draws a
// single-line box from it to the cursor. Field marks on the outline keep
// their characters; the mode takes every key until Esc.
#include <string>

#include "core/screenio.h"
#include "painter/actions.h"

namespace painter {
namespace {

using console::KeyEvent;
using core::Context;

constexpr unsigned char kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217;
constexpr unsigned char kHorizontal = 196, kVertical = 179;

bool is_mark(char ch) {
  return core::MARKKIND(ch) >= 2;
}

// Puts ch at column col of screen row row's line unless a field mark is there.
void put(Context& c, int row, int col, unsigned char ch) {
  char& cell = line_text(c, c.img.page_offset + row)[static_cast<size_t>(col - 1)];
  if (!is_mark(cell)) cell = static_cast<char>(ch);
}

void place_corner(Context& c) {
  auto& ed = c.ed;
  if (ed.corner_set != 0) return;
  if (cursor_on_kept_mark(c)) {
    core::BELL(c);
    return;
  }
  ed.corner_set = -1;
  ed.corner_row = c.img.cursor_row;
  ed.corner_col = c.img.cursor_col;
  cursor_text(c)[static_cast<size_t>(c.img.cursor_col - 1)] = static_cast<char>(kTopLeft);
  redraw_row(c, c.img.cursor_row);
  move_right(c);
}

void draw_box(Context& c) {
  auto& ed = c.ed;
  const int top = ed.corner_row, left = ed.corner_col;
  const int bottom = c.img.cursor_row, right = c.img.cursor_col;
  if (ed.corner_set == 0 || top >= bottom || left >= right) {
    core::BELL(c);
    return;
  }
  if (cursor_on_kept_mark(c)) return;
  ed.corner_set = 0;
  for (int col = left + 1; col < right; ++col) {
    put(c, top, col, kHorizontal);
    put(c, bottom, col, kHorizontal);
  }
  put(c, top, right, kTopRight);
  put(c, bottom, left, kBottomLeft);
  put(c, bottom, right, kBottomRight);
  for (int row = top + 1; row < bottom; ++row) {
    put(c, row, left, kVertical);
    put(c, row, right, kVertical);
  }
  for (int row = top; row <= bottom; ++row) redraw_row(c, row);
}

}  // namespace

Flow box_start(Context& c) {
  if (c.ed.box_mode != 0) {
    core::BELL(c);
    return Flow::Top;
  }
  clear_mode_rows(c, 49);
  core::SHOWTEXT(c, "HOME-Top left corner", 22, 10);
  core::SHOWTEXT(c, "END-Bottom right corner", 23, 10);
  core::SHOWTEXT(c, "Press <ESC> to exit", 25, 17);
  // The mode's key legend: the row that gives way on a terminal one row
  // short, so the status numbers stay in sight.
  c.screen.mark_legend(25);
  c.ed.box_mode = -1;
  core::SHOWPROMPT(c, "BOX MODE:", 21, 17);
  return Flow::Top;
}

Flow box_key(Context& c, KeyEvent k) {
  auto& ed = c.ed;
  if (k == console::key::Esc) {
    ed.box_mode = 0;
    ed.corner_set = 0;
    restore_bottom_rows(c);
  } else if (k == console::key::Enter) {
    move_enter(c);
  } else if (k == console::key::Tab) {
    move_tab(c);
  } else if (k == console::key::Backspace) {
    move_left(c);
  } else if (k.kind == 3 && k.code >= 1 && k.code <= 4) {
    move_arrow(c, k.code);
  } else if (k == console::key::Home) {
    place_corner(c);
  } else if (k == console::key::End) {
    draw_box(c);
  } else {
    core::BELL(c);
  }
  return Flow::Top;
}

}  // namespace painter
