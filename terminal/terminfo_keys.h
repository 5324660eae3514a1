// The key sequences of the terminal's own terminfo entry that the fixed
// tables of the decoder read as another key, for the decoder to take first.
#pragma once

#include <vector>

#include "console/keydecode.h"

namespace terminal {

// Pre: the entry of the terminal in use is loaded (setupterm or newterm).
std::vector<console::KeyOverride> terminfo_key_overrides();

}  // namespace terminal
