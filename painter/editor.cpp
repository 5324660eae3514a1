/*
 * Runs the painter's key loop: a turn shows the cursor character and status, reads one key and
 * hands it to an action, whose Flow result decides whether the next turn redraws, goes straight to
 * the next key or leaves for the ESC menu. Box and special-character mode get the key first;
 * otherwise its kind picks a handler, and control and extended keys are then looked up by code in
 * a table. The actions share the Context, with cursor and page in c.img and modes and block in
 * c.ed. The cursor moves and line accessors at the end also serve the other painter sources.
 */
#include "painter/editor.h"

#include <algorithm>
#include <string>

#include "core/screenio.h"
#include "dialogs/fis.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "painter/actions.h"

namespace painter {
namespace {

using console::KeyEvent;
using core::Context;

// --- cursor movement -------------------------------------------------------

Flow go_up(Context& c) {
  // The paint step must run before the move, since it resizes the block from the cursor's old
  // position. When it refuses, it has rung the bell and the cursor stays.
  if (c.ed.block_state == 1 && !block_paint_step(c, 1)) return Flow::Top;
  move_up(c);
  return Flow::Top;
}

Flow go_left(Context& c) {
  if (c.ed.block_state == 1 && !block_paint_step(c, 2)) return Flow::Top;
  move_left(c);
  return Flow::Top;
}

Flow go_right(Context& c) {
  // The step refuses column 80, so move_right cannot wrap to the next row while a block is
  // painted.
  if (c.ed.block_state == 1 && !block_paint_step(c, 3)) return Flow::Top;
  move_right(c);
  return Flow::Top;
}

Flow go_down(Context& c) {
  if (c.ed.block_state == 1 && !block_paint_step(c, 4)) return Flow::Top;
  move_down(c);
  return Flow::Top;
}

Flow go_home(Context& c) {
  move_home(c);
  return Flow::Top;
}

Flow go_end(Context& c) {
  move_end(c);
  return Flow::Top;
}

Flow back_tab(Context& c) {
  // Goes back to the previous multiple of 8, or to column 1: 17 gives 16, 16 gives 8, and 8 gives
  // 0, raised to 1.
  c.img.cursor_col = std::max((c.img.cursor_col - 1) / 8 * 8, 1);
  return Flow::Top;
}

// --- paging and help -------------------------------------------------------

// The page is drawn again after a page change or the help viewer.
void redraw_page(Context& c) {
  imagefile::SHOWPAGE(c);
  imagefile::SHOWLEGEND(c);
  imagefile::SHOWKEYS(c);
}

void change_page(Context& c, int delta) {
  // The old page is parked while page_offset still names it; the new one is loaded after the
  // offset has moved.
  if (imagestore::pages_in_scratch(c)) imagestore::PARKPAGE(c);
  c.img.page_offset += delta;
  if (imagestore::pages_in_scratch(c)) imagestore::LOADPAGE(c);
  redraw_page(c);
  c.img.cursor_row = 1;
  c.img.cursor_col = 1;
}

Flow page_up(Context& c) {
  // A block being painted stays on one page. Once defined (state 2) it allows paging, so that it
  // can be placed on another page.
  if (c.img.page_offset == 0 || c.ed.block_state == 1) {
    core::BELL(c);
    return Flow::Top;
  }
  change_page(c, -20);
  return Flow::Top;
}

Flow page_down(Context& c) {
  // Offsets run from 0 to 180 in steps of 20, ten pages for 200 lines.
  if (c.img.page_offset >= 180 || c.ed.block_state == 1) {
    core::BELL(c);
    return Flow::Top;
  }
  change_page(c, 20);
  // Keeps the highest offset reached by paging down; paging up does not lower it.
  c.img.scan_limit = std::max(c.img.scan_limit, c.img.page_offset);
  return Flow::Top;
}

Flow help(Context& c) {
  if (imagestore::pages_in_scratch(c)) imagestore::PARKPAGE(c);
  c.hb.set_int(core::Item::help_topic, -4);
  dialogs::XELODOC(c);
  if (imagestore::pages_in_scratch(c)) imagestore::LOADPAGE(c);
  redraw_page(c);
  return Flow::Top;
}

// --- the other extended keys ------------------------------------------------

Flow type_mark(Context& c, unsigned char mark) {
  return OVERTYPE(c, mark);
}

Flow centre(Context& c) {
  CENTRELINE(c);
  return Flow::Top;
}

Flow insert_line(Context& c) {
  INSERTLINE(c);
  return Flow::Top;
}

// Unlike next_key, this returns Top, so the cursor character and status are shown again.
Flow nothing(Context&) {
  return Flow::Top;
}
Flow next_key(Context&) {
  return Flow::NextKey;
}

// Codes have meaning only within one table: 1 is Up in kExtended but ESC in kControl.
struct Binding {
  int16_t code;
  Flow (*run)(Context&);
};

// Extended keys by code; a code not listed means nothing (next key).
const Binding kExtended[] = {
    {1, go_up},
    {2, go_left},
    {3, go_right},
    {4, go_down},
    {5, toggle_insert},
    {6, DELETECHAR},
    {7, go_home},
    {8, go_end},
    {9, help},
    {10, [](Context& c) { return type_mark(c, '#'); }},
    {11, [](Context& c) { return type_mark(c, '!'); }},
    {12, [](Context& c) { return type_mark(c, '%'); }},
    {13, [](Context& c) { return type_mark(c, '&'); }},
    {14, centre},
    {15, [](Context& c) { return block_f7(c, false); }},
    {16, block_f8},
    {17, SETFIELDLEN},
    {18, insert_line},
    {19, page_up},
    {20, page_down},
    {21, back_tab},
    {22, nothing},
    {23, next_key},
    {24, box_start},
    {25, special_start},
};

constexpr int16_t kIns = 5, kF7 = 15, kF8 = 16, kPgUp = 19, kPgDn = 20;
// These two have no row in kExtended; extended_key handles them before the lookup.
constexpr int16_t kAltF10 = 31, kShiftF7 = 48;

// While a block exists only the arrows pass, F8 while it is painted, and
// F7 and paging once it is defined.
bool passes_block(int state, int16_t code) {
  if (code >= 1 && code <= 4) return true;
  if (state == 1) return code == kF8;
  // F8 passes too, for the message that the block is defined already.
  return code == kF7 || code == kF8 || code == kPgUp || code == kPgDn;
}

Flow extended_key(Context& c, int16_t code) {
  // Ins is exempt because toggle_insert has to find the mode as the user left it.
  if (code != kIns) LEAVEINSERT(c);
  if (code == kShiftF7) {
    // Tested before passes_block, which would reject this code. Copying is refused while fields
    // are kept: placing a block moves its field entries, so the marks left at the source would
    // have none.
    if (imagestore::keeps_fields(c)) {
      core::BELL(c);
      return Flow::Top;
    }
    return block_f7(c, true);
  }
  if (c.ed.block_state != 0 && !passes_block(c.ed.block_state, code)) {
    core::BELL(c);
    return Flow::Top;
  }
  // The cursor is shown again after the redraw of the rows below it.
  if (c.ed.block_state == 0 && code == kAltF10) {
    DELETELINE(c);
    return Flow::Top;
  }
  for (const auto& b : kExtended) {
    if (b.code == code) return b.run(c);
  }
  return Flow::NextKey;
}

// --- control keys -----------------------------------------------------------

Flow escape(Context& c) {
  // With a block, the first ESC drops it and a second one leaves the editor.
  if (c.ed.block_state != 0) return block_cancel(c);
  return Flow::Leave;
}

Flow enter(Context& c) {
  // Enter would move the cursor without a paint step, and the block's edge would no longer follow
  // it. A defined block lets it pass, as the cursor then seeks the destination.
  if (c.ed.block_state == 1) {
    core::BELL(c);
    return Flow::Top;
  }
  move_enter(c);
  return Flow::Top;
}

Flow backspace(Context& c) {
  if (c.ed.block_state != 0) {
    core::BELL(c);
    return Flow::Top;
  }
  // Moves first, then deletes at the new position; from column 1 that is column 80 of the row
  // above.
  move_left(c);
  return DELETECHAR(c);
}

Flow tab(Context& c) {
  if (c.ed.block_state == 1) {
    core::BELL(c);
    return Flow::Top;
  }
  move_tab(c);
  return Flow::Top;
}

// Control keys by code; any other code (Ctrl-C, Ctrl-D, ...) acts as ESC.
const Binding kControl[] = {
    {1, escape},
    {2, enter},
    {3, backspace},
    {4, tab},
};

Flow control_key(Context& c, int16_t code) {
  LEAVEINSERT(c);
  for (const auto& b : kControl) {
    if (b.code == code) return b.run(c);
  }
  return escape(c);
}

Flow character_key(Context& c, int16_t code) {
  // Typing is refused in both block states, so the text inside the block cannot change before it
  // is placed.
  if (c.ed.block_state != 0) {
    core::BELL(c);
    return Flow::Top;
  }
  const auto ch = static_cast<unsigned char>(code);
  return c.ed.insert_mode != 0 ? INSERTCHAR(c, ch) : OVERTYPE(c, ch);
}

// --- the loop -------------------------------------------------------------

bool cursor_in_block(const Context& c) {
  const auto& ed = c.ed;
  const int col = c.img.cursor_col, line = c.img.cursor_line();
  // Both edges are inclusive: column 10 with width 3 covers 10 to 12. Image lines are compared,
  // not screen rows, so a block on another page does not match.
  return ed.block_state != 0 && ed.block_col <= col && col <= ed.block_col + ed.block_width - 1 &&
         ed.block_first <= line && line <= ed.block_last;
}

// Steps 4 to 7 of a turn for the key just read.
Flow dispatch(Context& c, KeyEvent k) {
  if (!c.last_message.empty()) {
    // Erased once: a later key would blank the Insert indicator with it.
    // The cursor goes back for keys that show nothing.
    core::CLEARLASTMSG(c);
    c.last_message.clear();
    c.screen.set_cursor(c.img.cursor_row, c.img.cursor_col);
  }
  // Set before the mode handlers run, so they too find values that belong to this key.
  c.ed.cursor_kind = kind_at(c, c.img.cursor_col);
  c.ed.just_made_field = 0;
  if (c.ed.box_mode != 0) return box_key(c, k);
  if (c.ed.special_mode != 0) return special_key(c, k);
  switch (k.kind) {
    case 1:
      return character_key(c, k.code);
    case 2:
      return control_key(c, k.code);
    case 3:
      return extended_key(c, k.code);
    default:
      return Flow::NextKey;
  }
}

void entry_step(Context& c) {
  c.img.cursor_row = 1;
  c.img.cursor_col = 1;
  c.ed.block_state = 0;
  c.ed.insert_mode = 0;
  c.ed.block_message.clear();
  restore_bottom_rows(c);
}

}  // namespace

// n is an image line, that is page_offset plus the screen row. The resize lets callers index
// columns 1 to 80 unchecked, and writes through the reference change the image itself.
std::string& line_text(Context& c, int n) {
  auto& line = c.img.image_line[n];
  if (line.size() != core::kLineWidth) line.resize(core::kLineWidth, ' ');
  return line;
}

std::string& cursor_text(Context& c) {
  return line_text(c, c.img.cursor_line());
}

int kind_at(Context& c, int col) {
  // Lets callers ask about a neighbouring column, such as 0 or 81, without a range check.
  if (col < 1 || col > core::kLineWidth) return 0;
  return core::MARKKIND(cursor_text(c)[static_cast<size_t>(col - 1)]);
}

bool cursor_on_kept_mark(Context& c) {
  return imagestore::keeps_fields(c) && kind_at(c, c.img.cursor_col) >= 2;
}

// Wraps within the page shown; page_offset does not change.
void move_up(Context& c) {
  c.img.cursor_row = c.img.cursor_row == 1 ? 20 : c.img.cursor_row - 1;
}

void move_down(Context& c) {
  c.img.cursor_row = c.img.cursor_row == 20 ? 1 : c.img.cursor_row + 1;
}

void move_left(Context& c) {
  if (c.img.cursor_col > 1) {
    --c.img.cursor_col;
    return;
  }
  // From row 1, column 1 this ends at row 20, column 80; move_right makes the reverse step.
  c.img.cursor_col = 80;
  move_up(c);
}

void move_right(Context& c) {
  if (c.img.cursor_col < 80) {
    ++c.img.cursor_col;
    return;
  }
  c.img.cursor_col = 1;
  move_down(c);
}

void move_home(Context& c) {
  c.img.cursor_row = 1;
  c.img.cursor_col = 1;
}

void move_end(Context& c) {
  c.img.cursor_row = 20;
  c.img.cursor_col = 80;
}

void move_enter(Context& c) {
  c.img.cursor_col = 1;
  move_down(c);
}

void move_tab(Context& c) {
  // Stops are the multiples of 8: 1 gives 8, 8 gives 16, and 80 would give 88 but is held at 80.
  c.img.cursor_col = std::min(c.img.cursor_col / 8 * 8 + 8, 80);
}

void move_arrow(Context& c, int code) {
  switch (code) {
    case 1:
      return move_up(c);
    case 2:
      return move_left(c);
    case 3:
      return move_right(c);
    case 4:
      return move_down(c);
  }
}

void clear_mode_rows(Context& c, int width) {
  imagefile::CLEARSTATUS(c, width);
  core::CLEARROW(c, 25);
}

void restore_bottom_rows(Context& c) {
  // Clearing comes first, or it would wipe the legend just drawn.
  imagefile::CLEARSTATUS(c);
  imagefile::SHOWLEGEND(c);
  imagefile::SHOWKEYS(c);
}

core::Stage run_editor(Context& c, bool entry) {
  if (entry) entry_step(c);
  // Starting at Top makes the first turn show cursor and status before it waits for a key.
  Flow flow = Flow::Top;
  for (;;) {
    if (flow == Flow::Top) {
      imagefile::SHOWCURSORCHAR(c, cursor_in_block(c));
      imagefile::SHOWSTATUS(c);
    }
    const KeyEvent k = console::READKEY(c.screen, c.keys);
    // Stored before dispatch, so an action can look up the key that started it.
    c.ed.key_kind = k.kind;
    c.ed.key_code = k.code;
    flow = dispatch(c, k);
    if (flow == Flow::Leave) return core::Stage::EscMenu;
  }
}

}  // namespace painter
