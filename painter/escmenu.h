// The ESC menu: SAVE, CONTINUE, RESTART, QUIT.
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace painter {

// The processing pass over the image, then the menu until a branch is taken.
core::Stage esc_menu(core::Context& c);

// CONTINUE: painting goes on with page 1 on the screen, the cursor kept.
// The field dialogs leave this way too when the user backs out of the first
// field.
core::Stage continue_painting(core::Context& c);

}  // namespace painter
