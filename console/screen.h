// The 80 x 25 text screen held in memory: every cell a code page 437 byte and
// an attribute byte (background x 16 + foreground, bit 7 blink). Everything the
// designer shows goes through here; a terminal backend draws it, tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Attribute byte of a colour pair, kept to 8 bits as the video adapter does.
constexpr uint8_t make_attr(int fg, int bg) {
  return static_cast<uint8_t>((bg * 16 + fg) & 0xFF);
}

class Screen {
 public:
  Screen();

  // Rows and columns count from 1. Writes outside the screen are dropped.
  const Cell& at(int row, int col) const;
  void put(int row, int col, uint8_t ch, uint8_t attr);
  void clear(uint8_t attr);

  void set_cursor(int row, int col);
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void show_cursor(bool on) { cursor_visible_ = on; }
  bool cursor_visible() const { return cursor_visible_; }

  void bell() { ++bells_; }
  int bells() const { return bells_; }

  // Teletype output of the "SCRN:" device: text at the cursor, CR and LF move
  // the cursor, the screen scrolls up at the bottom. A character written in
  // column 80 wraps only when the next character comes (a line end does not
  // make an empty row).
  void tty_write(std::string_view bytes, uint8_t attr);

  // Changed span of a row since the last take, for the terminal backend.
  // Returns false when the row is unchanged; lo..hi are columns from 1.
  bool take_dirty(int row, int& lo, int& hi);
  void mark_all_dirty();
  // Incremented by every change; lets a backend skip a flush cheaply.
  uint64_t version() const { return version_; }
  // The version at the last change of a row: which rows hold older news.
  uint64_t row_version(int row) const;
  // A row that shows the function-key legend, until a cell of it changes: on
  // a terminal one row short it is the row that gives way. 0 when none.
  void mark_legend(int row);
  int legend_row() const { return legend_row_; }

  // The 80 character bytes of a row, and the attribute bytes.
  std::string row_text(int row) const;
  std::string row_attrs(int row) const;
  // Text of columns col .. col + len - 1 of a row.
  std::string text(int row, int col, int len) const;
  // A readable dump for failing tests: 25 numbered rows, bytes outside
  // 32..126 shown as '.', and the cursor position.
  std::string dump() const;

 private:
  struct Span {
    int lo = kCols + 1;
    int hi = 0;
  };
  void touch(int row, int col);
  void scroll_up(uint8_t attr);

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  std::array<Span, kRows> dirty_{};
  std::array<uint64_t, kRows> row_version_{};
  int legend_row_ = 0;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  bool cursor_visible_ = false;
  bool tty_wrap_pending_ = false;  // tty_write filled column 80
  int bells_ = 0;
  uint64_t version_ = 0;
};

// Part of the console primitives: writes the text from (row, col) with the
// attribute bg x 16 + fg, wrapping from column 80 to column 1 of the next row;
// nothing below row 25 is shown, nothing scrolls, and the cursor is left on
// the last cell written.
void PUTSTR(Screen& screen, std::string_view text, int row, int col, int fg, int bg);

}  // namespace console
