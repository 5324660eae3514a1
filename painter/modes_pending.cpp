// Blocks, box mode and special-character mode are not built yet: their keys
// sound the bell and change nothing, so no block or mode is ever entered.
#include "frame/screenio.h"
#include "painter/actions.h"

namespace painter {

namespace {
Flow refuse(frame::Context& c) {
  frame::BELL(c);
  return Flow::Top;
}
}  // namespace

Flow block_f7(frame::Context& c, bool) {
  return refuse(c);
}
Flow block_f8(frame::Context& c) {
  return refuse(c);
}
Flow block_cancel(frame::Context& c) {
  c.ed.block_state = 0;
  frame::CLEARROW(c, 21);
  return Flow::Top;
}
bool block_paint_step(frame::Context&, int) {
  return true;
}

Flow box_start(frame::Context& c) {
  return refuse(c);
}
Flow special_start(frame::Context& c) {
  return refuse(c);
}
Flow box_key(frame::Context& c, console::KeyEvent) {
  c.ed.box_mode = 0;
  return refuse(c);
}
Flow special_key(frame::Context& c, console::KeyEvent) {
  c.ed.special_mode = 0;
  return refuse(c);
}

}  // namespace painter
