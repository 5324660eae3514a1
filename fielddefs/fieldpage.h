// Page switches of the dialogs that work on an existing image, whose lines
// live in the scratch file: only the page shown is held in memory.
#pragma once

#include "core/context.h"

namespace fielddefs {

// Page `offset` (0, 20, .. 180) read from the scratch file alone into memory
// and drawn on a cleared screen.
void show_page_alone(core::Context& c, int offset);

// Field f's page drawn as a field's dialog starts on it: the page alone,
// and the names of the fields 1..count on it that have one, in inverse.
void show_field_page(core::Context& c, int f, int count);

}  // namespace fielddefs
