// The editor's actions, shared by the loop (editor.cpp) and the files that
// implement them: typing.cpp, lines.cpp, and the block and drawing modes.
#pragma once

#include <string>

#include "console/keys.h"
#include "core/context.h"

namespace painter {

// Where the loop goes on after a key's action.
enum class Flow {
  Top,      // step 1: cursor character and status shown again
  NextKey,  // step 3: straight to the next key
  Leave,    // out of the editor to the ESC menu
};

// Image line n as it stands in memory, made 80 columns long; and the
// cursor line.
std::string& line_text(core::Context& c, int n);
std::string& cursor_text(core::Context& c);
// MARKKIND of the character at column col of the cursor line; 0 outside 1..80.
int kind_at(core::Context& c, int col);
// The cursor on a field mark while the field table is kept.
bool cursor_on_kept_mark(core::Context& c);

// Cursor steps with the wrap-arounds of the page.
void move_up(core::Context& c);
void move_down(core::Context& c);
void move_left(core::Context& c);
void move_right(core::Context& c);
void move_home(core::Context& c);             // row 1, column 1
void move_end(core::Context& c);              // row 20, column 80
void move_enter(core::Context& c);            // column 1 of the next row
void move_tab(core::Context& c);              // the next tab stop, at most 80
void move_arrow(core::Context& c, int code);  // arrow key code 1..4

// The legend rows 21 to 25 as the editor shows them; and the rows a mode
// takes: columns 1..width of rows 21 to 24 (the status values beyond stay)
// and row 25.
void restore_bottom_rows(core::Context& c);
void clear_mode_rows(core::Context& c, int width);

// Typing, insert and field marks.
Flow OVERTYPE(core::Context& c, unsigned char ch);
Flow INSERTCHAR(core::Context& c, unsigned char ch);
Flow DELETECHAR(core::Context& c);
Flow toggle_insert(core::Context& c);
void LEAVEINSERT(core::Context& c);
Flow SETFIELDLEN(core::Context& c);

// Screen row 1..20 drawn again from its image line.
void redraw_row(core::Context& c, int row);

// Line operations on the cursor line of the page shown.
void CENTRELINE(core::Context& c);
void INSERTLINE(core::Context& c);
void DELETELINE(core::Context& c);

// Blocks: F7 (copy for Shift-F7), F8, ESC with a block; the painting step
// that runs before an arrow's move while block_state is 1 (false refuses
// the move).
Flow block_f7(core::Context& c, bool copy);
Flow block_f8(core::Context& c);
Flow block_cancel(core::Context& c);
bool block_paint_step(core::Context& c, int code);

// Box mode (Alt-F3) and special-character mode (Alt-F4): their start, and
// the key handling that takes every key while the mode is on.
Flow box_start(core::Context& c);
Flow special_start(core::Context& c);
Flow box_key(core::Context& c, console::KeyEvent k);
Flow special_key(core::Context& c, console::KeyEvent k);

}  // namespace painter
