// FIELDCHECK: how the data-entry program must check what is typed into a
// field (no check, bounds, an external file, a list, uniqueness, a range
// name), stored in field_low / field_high of the field.
#pragma once

#include "core/context.h"

namespace fielddefs {

enum class CheckEnd {
  Done,  // the check is stored; the field's dialog ends
  Back,  // the user left the check prompt: back to the requirement
};

// The check of field c.ft.current_field, on row 22.
CheckEnd FIELDCHECK(core::Context& c);

}  // namespace fielddefs
