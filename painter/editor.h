// The painter: the full-screen editor over the image, one page at a time.
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace painter {

// entry: cursor to 1,1, no block, insert off, the legend rows drawn; else
// the loop resumes with the cursor where it was (after CONTINUE). Returns
// EscMenu when the user leaves with ESC.
core::Stage run_editor(core::Context& c, bool entry);

}  // namespace painter
