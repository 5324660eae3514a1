/*
 * Keeps a grid of character cells in memory and records what changed in it. Clearing, scrolling,
 * teletype output and PUTSTR all write through put, which hands real changes to touch; touch
 * widens the row's dirty span and raises the version numbers. A backend compares versions, then
 * collects each row's span once with take_dirty. Public positions count from 1, while the arrays
 * count from 0.
 */
#include "console/screen.h"

#include <cstdio>

namespace console {

Screen::Screen() {
  mark_all_dirty();
}

// Positions outside the grid read as one shared blank cell, so the returned reference is valid for
// every argument.
const Cell& Screen::at(int row, int col) const {
  static const Cell outside{};
  if (row < 1 || row > kRows || col < 1 || col > kCols) return outside;
  return cells_[row - 1][col - 1];
}

void Screen::touch(int row, int col) {
  Span& s = dirty_[row - 1];
  if (col < s.lo) s.lo = col;
  if (col > s.hi) s.hi = col;
  // The row takes the new global version, so rows can be ordered by their last change. Cursor
  // moves and mark_all_dirty raise only the global number.
  row_version_[row - 1] = ++version_;
  if (row == legend_row_) legend_row_ = 0;
}

uint64_t Screen::row_version(int row) const {
  return row < 1 || row > kRows ? 0 : row_version_[row - 1];
}

void Screen::mark_legend(int row) {
  legend_row_ = row >= 1 && row <= kRows ? row : 0;
}

void Screen::put(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  Cell& c = cells_[row - 1][col - 1];
  // Writing an identical cell stops here, so redrawing the same content leaves spans, versions and
  // the legend mark alone.
  if (c.ch == ch && c.attr == attr) return;
  c.ch = ch;
  c.attr = attr;
  touch(row, col);
}

void Screen::clear(uint8_t attr) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) put(r, c, ' ', attr);
  set_cursor(1, 1);
}

void Screen::set_cursor(int row, int col) {
  if (row < 1) row = 1;
  if (row > kRows) row = kRows;
  if (col < 1) col = 1;
  if (col > kCols) col = kCols;
  if (row != cursor_row_ || col != cursor_col_) ++version_;
  // Every cursor move cancels a waiting wrap, which is why tty_write stores its own flag only
  // after calling this.
  tty_wrap_pending_ = false;
  cursor_row_ = row;
  cursor_col_ = col;
}

void Screen::scroll_up(uint8_t attr) {
  // Going from the top down, each row is read before it is overwritten; the other direction would
  // copy the bottom row everywhere.
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const Cell& below = cells_[r][c - 1];
      put(r, c, below.ch, below.attr);
    }
  for (int c = 1; c <= kCols; ++c) put(kRows, c, ' ', attr);
}

void Screen::tty_write(std::string_view bytes, uint8_t attr) {
  int row = cursor_row_, col = cursor_col_;
  bool pending = tty_wrap_pending_;
  auto next_row = [&] {
    col = 1;
    if (++row > kRows) {
      scroll_up(attr);
      row = kRows;
    }
  };
  for (unsigned char b : bytes) {
    if (b == '\r') {
      col = 1;
      pending = false;
    } else if (b == '\n') {
      next_row();
      pending = false;
    } else if (b == 7) {
      bell();
    } else {
      if (pending) next_row();
      put(row, col, b, attr);
      // A full row leaves the cursor on its last cell until more text comes,
      // so a line of 80 characters and its line end make one row, not two.
      pending = col == kCols;
      if (!pending) ++col;
    }
  }
  set_cursor(row, col);
  tty_wrap_pending_ = pending;
}

bool Screen::take_dirty(int row, int& lo, int& hi) {
  Span& s = dirty_[row - 1];
  // A hi of 0 marks an empty span, and lo and hi are then left untouched. The row must be 1 to
  // kRows, as it is not checked here.
  if (s.hi == 0) return false;
  lo = s.lo;
  hi = s.hi;
  s = Span{};
  return true;
}

void Screen::mark_all_dirty() {
  for (auto& s : dirty_) s = Span{1, kCols};
  ++version_;
}

std::string Screen::row_text(int row) const {
  return text(row, 1, kCols);
}

std::string Screen::row_attrs(int row) const {
  std::string out;
  for (int c = 1; c <= kCols; ++c) out.push_back(static_cast<char>(at(row, c).attr));
  return out;
}

std::string Screen::text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c <= kCols; ++c)
    out.push_back(static_cast<char>(at(row, c).ch));
  return out;
}

std::string Screen::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    char num[8];
    snprintf(num, sizeof num, "%2d|", r);
    out += num;
    for (int c = 1; c <= kCols; ++c) {
      unsigned char ch = at(r, c).ch;
      out.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.');
    }
    out += "|\n";
  }
  out += "cursor " + std::to_string(cursor_row_) + "," + std::to_string(cursor_col_) +
         (cursor_visible_ ? " shown\n" : " hidden\n");
  return out;
}

void PUTSTR(Screen& screen, std::string_view text, int row, int col, int fg, int bg) {
  if (text.empty()) return;
  const uint8_t attr = make_attr(fg, bg);
  int r = row - 1, c = col - 1;  // 0-based counters as the original keeps them
  int last_r = -1, last_c = -1;
  for (unsigned char ch : text) {
    // Characters that fall outside are skipped but still advance the counters. "xyz" at row 25,
    // column 79 puts x and y in columns 79 and 80, then r becomes 25 and z is dropped.
    if (r >= 0 && r < kRows && c >= 0 && c < kCols) {
      screen.put(r + 1, c + 1, ch, attr);
      last_r = r;
      last_c = c;
    }
    if (++c >= kCols) {
      c = 0;
      if (r < kRows) ++r;  // once past the last row it stays there, invisible
    }
  }
  if (last_r >= 0) screen.set_cursor(last_r + 1, last_c + 1);
}

}  // namespace console
