// FIELDWALK: after a scan that rebuilt the field table, the dialog of every
// field in table order.
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace fielddefs {

// From field current_field + 1 on: Reports after the last field, or
// EditorLoop (painting goes on at page 1) when the user backs out of the
// first field's name prompt.
core::Stage FIELDWALK(core::Context& c);

}  // namespace fielddefs
