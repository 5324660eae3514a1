/*
 * Puts one INR question for the field dialogs, capitals and abort flag included, and blanks the
 * rows of a prompt that is left.
 */
#include "fielddefs/ask.h"

#include "core/screenio.h"
#include "core/text.h"

namespace fielddefs {

void ask(core::Context& c, dialogs::InrArgs& a) {
  dialogs::INR(c, a);
  a.answer = core::upper(a.answer);
  c.input_aborted = aborted(a.result) ? 1 : 0;
  core::CLEARROW(c, 25);
}

void leave_prompt(core::Context& c, int row, int col, int width) {
  core::BLANKAT(c, row, col, width);
  core::CLEARROW(c, 24);
  core::CLEARROW(c, 25);
}

}  // namespace fielddefs
