// The pick list, the pause and the help lines of the prompts.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"

namespace dialogs {

// list[1..count] are the choices; with desc_row > 0, list[count + i] is the
// description of choice i. Returns the chosen number, 0 for Esc or count 0.
// list[0] is unused.
int CHOOSE(core::Context& c, const std::vector<std::string>& list, int count, int row,
           int desc_row);
// mode 1: only Enter continues; mode 2: Esc leaves with 34. style: callers
// pass 1. Returns 0 or 34.
int PAUSE(core::Context& c, int& style, int mode);
// The two help lines of a topic (1..21) on rows 23 and 24; 0 shows nothing.
void DON(core::Context& c, int topic);

}  // namespace dialogs
