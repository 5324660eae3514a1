// The new-field pass: after an existing image paged through the scratch
// file has been painted and scanned, only the fields without a name are
// asked for.
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace fielddefs {

// Walks the table once in table order, running the field dialog for each
// unnamed field; backing out of a dialog goes to the previous field asked
// (its name emptied again) and, from the first, back to the editor
// (EditorLoop). Returns Reports after the last field.
core::Stage NEWFIELDPASS(core::Context& c);

}  // namespace fielddefs
