// How the field dialogs put their questions: INR with type "A",
// requirement "O", no bounds and no options unless a prompt says otherwise,
// the answer turned to capitals.
#pragma once

#include <string>

#include "core/context.h"
#include "dialogs/inr.h"

namespace fielddefs {

// Up, Shift-Tab, Left on the first position and Esc leave a prompt.
inline bool aborted(int result) {
  return result == dialogs::kInrUp || result == dialogs::kInrLeftEdge || result == dialogs::kInrEsc;
}

// Enter or Tab / Down with a valid answer.
inline bool finished(int result) {
  return result == dialogs::kInrDone || result == dialogs::kInrTab;
}

// One question in the text colour at (row, col): fills `a` with the
// dialog's defaults; the caller changes what its prompt asks otherwise.
inline dialogs::InrArgs question(const core::Context& c, int row, int col, int width,
                                 std::string answer) {
  dialogs::InrArgs a;
  a.row = row;
  a.col = col;
  a.width = width;
  a.fg = c.text_colour();
  a.bg = c.background_colour();
  a.answer = std::move(answer);
  return a;
}

// INR, then the answer in capitals and input_aborted set as the prompts do;
// row 25 is blanked after the answer, so a message stays until the next one.
void ask(core::Context& c, dialogs::InrArgs& a);

// A prompt left backwards: its part of `row` blanked, and the help lines
// and the message row with it.
void leave_prompt(core::Context& c, int row, int col, int width);

}  // namespace fielddefs
