// The ESC menu: SAVE, CONTINUE, RESTART, QUIT.
#pragma once

#include "frame/context.h"
#include "frame/stage.h"

namespace painter {

// The processing pass over the image, then the menu.
frame::Stage esc_menu(frame::Context& c);
// The menu alone (the pass already ran).
frame::Stage esc_menu_again(frame::Context& c);

}  // namespace painter
