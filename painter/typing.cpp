// Typing, insert and delete, and the field marks. While the field table is
// kept (imagestore::keeps_fields), every change of a mark is carried into the table at
// once so that a field keeps its definition when text around it moves.
#include <algorithm>
#include <charconv>
#include <string>

#include "core/constants.h"
#include "core/field_table.h"
#include "core/screenio.h"
#include "dialogs/inr.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "painter/actions.h"

namespace painter {
namespace {

using core::Context;

bool is_mark(int kind) {
  return kind >= 2;
}

int line_no(const Context& c) {
  return c.img.cursor_line();
}

std::string type_of(int kind) {
  return std::string(core::type_letters[kind - 1]);
}

// The entry covering column col of the cursor line, 0 when none does.
int field_at(Context& c, int col) {
  return core::FIELDAT(c.ft, line_no(c), col);
}

// Shortens entry f by one, dropping it when nothing of it is left.
void shrink(Context& c, int f) {
  if (--c.ft.field_len[f] <= 0) core::FIELDDEL(c.ft, f);
}

// A one-character field at the cursor; false (and the message) when the
// table is full.
bool make_field(Context& c, int kind) {
  if (c.ft.current_field >= core::kMaxFields) {
    core::SHOWERRKEEP(c, 14);
    return false;
  }
  c.ed.just_made_field = core::NEWFIELD(c.ft, line_no(c), c.img.cursor_col, type_of(kind));
  return true;
}

// Redraws the cursor line from column col to its end.
void redraw_from(Context& c, int col) {
  core::SHOWTEXT(c, cursor_text(c).substr(static_cast<size_t>(col - 1)), c.img.cursor_row, col);
}

Flow write_char(Context& c, unsigned char ch) {
  cursor_text(c)[static_cast<size_t>(c.img.cursor_col - 1)] = static_cast<char>(ch);
  imagefile::SHOWCURSORCHAR(c, false);
  move_right(c);
  return Flow::Top;
}

// A non-mark over a mark: only the first or last column of a field gives
// way; the field loses that column.
Flow overtype_mark(Context& c, unsigned char ch) {
  const int col = c.img.cursor_col;
  const int f = field_at(c, col);
  if (f == 0) return write_char(c, ch);  // a mark no entry covers: plain text
  const int first = c.ft.field_col[f], last = first + c.ft.field_len[f] - 1;
  if (col != first && col != last) return Flow::NextKey;
  if (col == first) ++c.ft.field_col[f];
  shrink(c, f);
  return write_char(c, ch);
}

// A mark over a blank: it joins a run of its own kind beside it, or makes a
// field of its own.
Flow overtype_blank(Context& c, unsigned char ch, int typed) {
  const int col = c.img.cursor_col;
  const int left = col > 1 ? kind_at(c, col - 1) : 0;
  const int right = col < 80 ? kind_at(c, col + 1) : 0;
  if (left == typed && right == typed) return Flow::NextKey;
  if (right == typed) {
    if (const int f = field_at(c, col + 1)) {
      --c.ft.field_col[f];
      ++c.ft.field_len[f];
    }
  } else if (left == typed) {
    if (const int f = field_at(c, col - 1)) ++c.ft.field_len[f];
  } else if (!make_field(c, typed)) {
    return Flow::Top;
  }
  return write_char(c, ch);
}

// Entries of the cursor line that the inserted character pushes right.
void adjust_after_insert(Context& c, int typed) {
  auto& t = c.ft;
  const int line = line_no(c), col = c.img.cursor_col;
  for (int f = 1; f <= t.current_field; ++f) {
    if (t.field_line[f] != line || f == c.ed.just_made_field) continue;
    if (t.field_col[f] > col)
      ++t.field_col[f];
    else if (t.field_col[f] == col && c.ed.cursor_kind != typed)
      ++t.field_col[f];
  }
}

Flow shift_in(Context& c, unsigned char ch) {
  auto& line = cursor_text(c);
  const auto at = static_cast<size_t>(c.img.cursor_col - 1);
  line.insert(at, 1, static_cast<char>(ch));
  line.resize(core::kLineWidth);
  redraw_from(c, c.img.cursor_col);
  move_right(c);
  return Flow::Top;
}

// The field rules of an inserted mark; false when the key is refused (the
// flow to take is in `out`).
bool insert_mark_rules(Context& c, int typed, Flow& out) {
  const int col = c.img.cursor_col;
  const int cur = c.ed.cursor_kind;
  if (is_mark(cur)) {
    const int f = field_at(c, col);
    const bool first = f != 0 && c.ft.field_col[f] == col;
    if (f != 0 && cur == typed) {
      ++c.ft.field_len[f];
      return true;
    }
    if (f != 0 && !first) {
      core::BELL(c);
      out = Flow::NextKey;
      return false;
    }
  }
  const int left = col == 1 ? 1 : kind_at(c, col - 1);
  if (is_mark(left) && left == typed) {
    if (const int f = field_at(c, col - 1)) ++c.ft.field_len[f];
    return true;
  }
  if (!make_field(c, typed)) {
    out = Flow::Top;
    return false;
  }
  return true;
}

}  // namespace

Flow OVERTYPE(Context& c, unsigned char ch) {
  if (!imagestore::keeps_fields(c)) return write_char(c, ch);
  const int typed = core::MARKKIND(static_cast<char>(ch));
  const int cur = kind_at(c, c.img.cursor_col);
  if (!is_mark(typed)) return is_mark(cur) ? overtype_mark(c, ch) : write_char(c, ch);
  if (cur != 1) return Flow::NextKey;
  return overtype_blank(c, ch, typed);
}

Flow INSERTCHAR(Context& c, unsigned char ch) {
  if (!imagestore::keeps_fields(c)) return shift_in(c, ch);
  if (is_mark(kind_at(c, 80))) {
    core::BELL(c);
    return Flow::NextKey;
  }
  const int typed = core::MARKKIND(static_cast<char>(ch));
  c.ed.cursor_kind = kind_at(c, c.img.cursor_col);
  if (!is_mark(typed)) {
    if (is_mark(c.ed.cursor_kind)) {
      const int f = field_at(c, c.img.cursor_col);
      if (f != 0 && c.ft.field_col[f] != c.img.cursor_col) {
        core::BELL(c);
        return Flow::NextKey;
      }
    }
  } else if (Flow out = Flow::Top; !insert_mark_rules(c, typed, out)) {
    return out;
  }
  adjust_after_insert(c, typed);
  return shift_in(c, ch);
}

Flow DELETECHAR(Context& c) {
  const int col = c.img.cursor_col;
  const int cur = kind_at(c, col);
  if (imagestore::keeps_fields(c) && col >= 2) {
    const int left = kind_at(c, col - 1), right = kind_at(c, col + 1);
    if (is_mark(left) && left == right && cur != left) {
      core::BELL(c);
      return Flow::Top;
    }
  }
  if (imagestore::keeps_fields(c) && is_mark(cur)) {
    if (const int f = field_at(c, col)) shrink(c, f);
  }
  auto& line = cursor_text(c);
  line.erase(static_cast<size_t>(col - 1), 1);
  line.push_back(' ');
  redraw_from(c, col);
  auto& t = c.ft;
  for (int f = 1; f <= t.current_field; ++f) {
    if (t.field_line[f] == line_no(c) && t.field_col[f] > col) --t.field_col[f];
  }
  return Flow::Top;
}

Flow toggle_insert(Context& c) {
  if (c.ed.insert_mode != 0) {
    LEAVEINSERT(c);
  } else {
    c.ed.insert_mode = -1;
    core::SHOWPROMPT(c, "Insert", 24, 1);
  }
  return Flow::Top;
}

void LEAVEINSERT(Context& c) {
  if (c.ed.insert_mode == 0) return;
  c.ed.insert_mode = 0;
  const int row = c.screen.cursor_row(), col = c.screen.cursor_col();
  c.screen.show_cursor(false);
  core::BLANKAT(c, 24, 1, 11);
  c.screen.set_cursor(row, col);
  c.screen.show_cursor(true);
}

// --- SETFIELDLEN (F9) -------------------------------------------------------

namespace {

// The first and last column of the run of mark m through column col.
void run_bounds(const std::string& line, char m, int col, int& first, int& last) {
  first = last = col;
  while (first > 1 && line[static_cast<size_t>(first - 2)] == m) --first;
  while (last < 80 && line[static_cast<size_t>(last)] == m) ++last;
}

// A run of m ending at column e would cover another mark after column j, or
// touch a run of its own kind.
bool meets_other_marks(const std::string& line, char m, int j, int e) {
  for (const char mk : {'%', '!', '#', '&'}) {
    const auto pos = line.find(mk, static_cast<size_t>(j));
    if (pos == std::string::npos) continue;
    const int p = static_cast<int>(pos) + 1;
    if (e + 1 > p || (mk == m && p == e + 1)) return true;
  }
  return false;
}

int answer_value(const std::string& answer) {
  const auto b = answer.find_first_not_of(' ');
  if (b == std::string::npos) return 0;
  int v = 0;
  const char* first = answer.data() + b;
  const char* end = answer.data() + answer.size();
  if (*first == '+') ++first;
  if (std::from_chars(first, end, v).ec != std::errc()) return 0;
  return v;
}

// SHOWKEYS blanks row 25 first, which also takes away a "Field len too long".
void end_length_prompt(Context& c) {
  core::BLANKAT(c, 24, 1, 23);
  imagefile::SHOWKEYS(c);
}

// Writes the new run of n marks from column k over the old run k..j.
void rewrite_run(Context& c, char m, int k, int j, int n) {
  auto& line = cursor_text(c);
  const int e = k + n - 1;
  line.replace(static_cast<size_t>(k - 1), static_cast<size_t>(n), static_cast<size_t>(n), m);
  for (int col = e + 1; col <= j; ++col) line[static_cast<size_t>(col - 1)] = ' ';
  const int width = std::max(n, j - k + 1);
  core::SHOWTEXT(c, line.substr(static_cast<size_t>(k - 1), static_cast<size_t>(width)),
                 c.img.cursor_row, k);
  if (imagestore::keeps_fields(c)) {
    if (const int f = core::FIELDAT(c.ft, line_no(c), k)) c.ft.field_len[f] = n;
  }
}

}  // namespace

Flow SETFIELDLEN(Context& c) {
  const int col = c.img.cursor_col;
  if (col == 1 || !is_mark(kind_at(c, col - 1))) return Flow::Top;
  const char m = cursor_text(c)[static_cast<size_t>(col - 2)];
  int k = 0, j = 0;
  run_bounds(cursor_text(c), m, col - 1, k, j);
  core::CLEARROW(c, 25);
  for (;;) {
    core::SHOWPROMPT(c, "DATA FIELD LENGTH:  ", 24, 1);
    std::string answer;
    const int r = dialogs::ASKINT(c, 24, 20, 2, answer, true);
    // ESC leaves the prompt too, as it does every other prompt.
    if (r == dialogs::kInrUp || r == dialogs::kInrLeftEdge || r == dialogs::kInrEsc) {
      end_length_prompt(c);
      move_left(c);
      return Flow::Top;
    }
    const int n = answer_value(answer);
    if (n <= 0) {
      core::BELL(c);
      continue;
    }
    if (n + k > 81 ||
        (imagestore::keeps_fields(c) && meets_other_marks(cursor_text(c), m, j, k + n - 1))) {
      core::SHOWERR(c, 22);
      continue;
    }
    rewrite_run(c, m, k, j, n);
    end_length_prompt(c);
    c.img.cursor_col = k + n;
    if (c.img.cursor_col == 81) {
      c.img.cursor_col = 80;
      move_right(c);
    }
    return Flow::Top;
  }
}

}  // namespace painter
