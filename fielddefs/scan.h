// FIELDSCAN: the DATA-field scan of SAVE, which builds the field table from
// the marks on the image (or, for an image paged through the scratch file,
// checks the table the editor kept).
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace fielddefs {

// Returns FieldWalk (the dialog from field 1), NewFieldPass (an edited image
// whose table was kept), EditorEntry (back to the editor on page 1) or
// EditorLoop (back to the editor with the cursor on a refused date field).
core::Stage FIELDSCAN(core::Context& c);

}  // namespace fielddefs
