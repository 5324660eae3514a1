// The ESC menu: SAVE, CONTINUE, RESTART, QUIT.
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace painter {

// The processing pass over the image, then the menu until a branch is taken.
core::Stage esc_menu(core::Context& c);

}  // namespace painter
