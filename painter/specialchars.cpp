// Special-character mode: the arrows move a pen that leaves the character
// of the paint mode behind it: nothing, blanks, single or double lines with
// corners at the turns, a changeable character or a typed one.
#include <string>

#include "core/constants.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "painter/actions.h"

namespace painter {
namespace {

using console::KeyEvent;
using core::Context;

enum PaintMode { kNoPrint = 1, kBlanking, kSingle, kDouble, kChangeable, kTyped };

// Codes an image line cannot hold: 26 ends a text file, and 10 and 13 would
// split the line's record in the image file.
bool storable(int code) {
  return code >= 1 && code <= 255 && code != 10 && code != 13 && code != 26;
}

void show_mode_name(Context& c) {
  const auto name = core::label_table[static_cast<size_t>(c.ed.paint_mode)];
  core::SHOWTEXT(c, core::fit(name, 25), 21, 20);
}

void show_swatch(Context& c, int code) {
  core::SHOWAT(c, std::string(1, static_cast<char>(code == 0 ? ' ' : code)), 23, 25, 0, 7);
}

// "Char Number: " with the code left-justified in 3 columns, and the
// character itself in black on white.
void show_char_number(Context& c, int code) {
  core::SHOWTEXT(c, "Char Number: " + core::fit(std::to_string(code), 3), 23, 1);
  show_swatch(c, code);
}

void put_at_cursor(Context& c, int code) {
  cursor_text(c)[static_cast<size_t>(c.img.cursor_col - 1)] = static_cast<char>(code);
}

int pen_char(const Context& c) {
  const auto& ed = c.ed;
  const auto a = static_cast<size_t>(ed.last_direction), b = static_cast<size_t>(ed.pen_direction);
  switch (ed.paint_mode) {
    case kBlanking:
      return ' ';
    case kSingle:
      return core::single_line_chars[a][b];
    case kDouble:
      return core::double_line_chars[a][b];
    case kChangeable:
      return ed.change_char;
    case kTyped:
      return ed.typed_char;
    default:
      return 0;
  }
}

// The editor's arrow codes: 1 Up, 2 Left, 3 Right, 4 Down; pen directions
// 1 left, 2 right, 3 up, 4 down.
int direction_of(int arrow) {
  constexpr int kDirection[] = {0, 3, 1, 2, 4};
  return kDirection[arrow];
}

void pen_step(Context& c, int arrow) {
  auto& ed = c.ed;
  ed.pen_direction = direction_of(arrow);
  if (ed.paint_mode != kNoPrint && cursor_on_kept_mark(c)) {
    core::BELL(c);
    return;
  }
  core::BLANKAT(c, 23, 1, 49);
  const int ch = pen_char(c);
  if (ed.paint_mode != kNoPrint && ch != 0) {
    put_at_cursor(c, ch);
    core::SHOWTEXT(c, std::string(1, static_cast<char>(ch)), c.img.cursor_row, c.img.cursor_col);
    ed.last_direction = ed.pen_direction;
  }
  move_arrow(c, arrow);
}

// F5 (up) and F6 (down). A mark under the cursor of a kept field table is
// not written over, as the pen does not paint over it either.
void step_change_char(Context& c, int step) {
  auto& ed = c.ed;
  if (cursor_on_kept_mark(c)) {
    core::BELL(c);
    return;
  }
  ed.paint_mode = kChangeable;
  if (ed.change_step == 0) {
    ed.change_step = step;
  } else {
    ed.change_step = step;
    do {
      ed.change_char += step;
      if (ed.change_char > 255) ed.change_char = 1;
      if (ed.change_char < 1) ed.change_char = 255;
    } while (!storable(ed.change_char));
  }
  put_at_cursor(c, ed.change_char);
  show_char_number(c, ed.change_char);
  show_mode_name(c);
}

// The answer as a character code; 0 when it is not one the image can hold.
int typed_code(const std::string& answer) {
  if (answer.empty() || answer.size() > 3) return 0;
  int v = 0;
  for (const char ch : answer) {
    if (ch < '0' || ch > '9') return 0;
    v = v * 10 + (ch - '0');
  }
  return storable(v) ? v : 0;
}

void ask_typed_char(Context& c) {
  auto& ed = c.ed;
  ed.paint_mode = kTyped;
  show_mode_name(c);
  core::SHOWTEXT(c, "Char Number: ", 23, 1);
  show_swatch(c, ed.typed_char);
  for (;;) {
    std::string answer = ed.typed_char != 0 ? std::to_string(ed.typed_char) : "";
    const int r = dialogs::ASKINT(c, 23, 14, 3, answer, false);
    if (r == dialogs::kInrUp || r == dialogs::kInrEsc) {
      core::BLANKAT(c, 23, 1, 49);
      ed.paint_mode = kNoPrint;
      show_mode_name(c);
      return;
    }
    const int code = typed_code(answer);
    if ((r != dialogs::kInrDone && r != dialogs::kInrTab) || code == 0) {
      core::BELL(c);
      continue;
    }
    ed.typed_char = code;
    core::BLANKAT(c, 23, 20, 23);
    show_char_number(c, code);
    return;
  }
}

}  // namespace

Flow special_start(Context& c) {
  auto& ed = c.ed;
  if (ed.special_mode != 0) {
    core::BELL(c);
    return Flow::Top;
  }
  clear_mode_rows(c, 46);
  for (int i = 1; i <= 7; ++i) {
    core::SHOWTEXT(c, std::to_string(i), 25, 10 * i - 9);
    core::SHOWINVERSE(c, core::label_table[static_cast<size_t>(i + 6)], 25, 10 * i - 7);
  }
  c.screen.mark_legend(25);  // the mode's function keys, as SHOWKEYS marks the editor's
  ed.special_mode = -1;
  ed.last_direction = 2;
  ed.change_char = 219;
  ed.paint_mode = kNoPrint;
  ed.typed_char = 0;
  core::SHOWPROMPT(c, "Special char mode:", 21, 1);
  show_mode_name(c);
  return Flow::Top;
}

Flow special_key(Context& c, KeyEvent k) {
  namespace key = console::key;
  if (k == key::Esc) {
    c.ed.special_mode = 0;
    restore_bottom_rows(c);
  } else if (k == key::Enter) {
    move_enter(c);
  } else if (k == key::Tab) {
    move_tab(c);
  } else if (k == key::Backspace) {
    move_left(c);
  } else if (k.kind == 3 && k.code >= 1 && k.code <= 4) {
    pen_step(c, k.code);
  } else if (k == key::Home) {
    move_home(c);
  } else if (k == key::End) {
    move_end(c);
  } else if (k.kind == 3 && k.code >= key::F(1).code && k.code <= key::F(4).code) {
    c.ed.paint_mode = k.code - key::F(1).code + kNoPrint;
    show_mode_name(c);
  } else if (k == key::F(5) || k == key::F(6)) {
    step_change_char(c, k == key::F(5) ? 1 : -1);
  } else if (k == key::F(7)) {
    ask_typed_char(c);
  }
  return Flow::Top;
}

}  // namespace painter
