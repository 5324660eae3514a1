// The ESC menu: SAVE, CONTINUE, RESTART, QUIT.
#pragma once

#include "frame/context.h"
#include "frame/stage.h"

namespace painter {

// The processing pass over the image, then the menu until a branch is taken.
frame::Stage esc_menu(frame::Context& c);

}  // namespace painter
