// FIELDSCAN: the DATA-field scan of SAVE, which builds the field table from
// the marks on the image (or, for an image paged through the scratch file,
// checks the table the editor kept).
#pragma once

#include "frame/context.h"
#include "frame/stage.h"

namespace fields {

// Returns FieldWalk (the dialog from field 1), NewFieldPass (an edited image
// whose table was kept), EditorEntry (back to the editor on page 1) or
// EditorLoop (back to the editor with the cursor on a refused date field).
frame::Stage FIELDSCAN(frame::Context& c);

}  // namespace fields
