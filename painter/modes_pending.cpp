// Blocks, box mode and special-character mode are not built yet: their keys
// sound the bell and change nothing, so no block or mode is ever entered.
#include "core/screenio.h"
#include "painter/actions.h"

namespace painter {

namespace {
Flow refuse(core::Context& c) {
  core::BELL(c);
  return Flow::Top;
}
}  // namespace

Flow block_f7(core::Context& c, bool) {
  return refuse(c);
}
Flow block_f8(core::Context& c) {
  return refuse(c);
}
Flow block_cancel(core::Context& c) {
  c.ed.block_state = 0;
  core::CLEARROW(c, 21);
  return Flow::Top;
}
bool block_paint_step(core::Context&, int) {
  return true;
}

Flow box_start(core::Context& c) {
  return refuse(c);
}
Flow special_start(core::Context& c) {
  return refuse(c);
}
Flow box_key(core::Context& c, console::KeyEvent) {
  c.ed.box_mode = 0;
  return refuse(c);
}
Flow special_key(core::Context& c, console::KeyEvent) {
  c.ed.special_mode = 0;
  return refuse(c);
}

}  // namespace painter
