// The field-name file: a list of field names with their worksheet columns,
// written by another part of the add-in, that the name prompt offers (F2)
// and the column prompt proposes from.
#pragma once

#include <string>

#include "core/context.h"

namespace fielddefs {

// The "FIELD FILENAME:" prompt on row 22 and the reading of the file into
// c.dlg.fld_names / fld_cols. Returns to its caller (the name prompt) with
// row 22 blank; leaving the prompt keeps the tables as they were.
void FLDFILE(core::Context& c);

// Fills the tables from the field-name file open for input on `fileno`:
// at most 256 lines, column letters in characters 1-2, the name in 3-12. The
// tables are emptied first; a byte 26 ends the file.
void read_fld_file(core::Context& c, int fileno);

// The number of names read: the entries before the first empty one
// (0 when no field-name file has been read).
int fld_name_count(const core::DialogState& d);

// The entry (1..256) whose name is `name` (both compared without blanks at
// either end), or 0 when no file was read or no entry has it. Its column is
// fld_cols of that entry, 0 when the letters were not a column.
int fld_entry_of(const core::DialogState& d, const std::string& name);

}  // namespace fielddefs
