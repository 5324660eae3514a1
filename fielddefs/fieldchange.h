// Work on an existing image by field name, without painting: changing a
// field's attributes (function code 2) and entering a field's customised
// help text (function code 3).
#pragma once

#include "core/context.h"
#include "core/stage.h"

namespace fielddefs {

// Results of FIELDNAMEASK.
enum NameAskResult : int {
  kNameFound = 0,    // a field of that name exists
  kNameDone = 1,     // "DONE" in any letter case
  kNameMissing = 3,  // no field has that name
  kNameUp = 20,      // Up or Shift-Tab
  kNameEsc = 34,
};

// Reads a field name on row 21 from column `col`; Right / Left on the first
// position and PgUp / PgDn browse the fields by number (wrapping), each
// browsed field shown on the image when `show` is set. `f` is the field
// found or last browsed.
int FIELDNAMEASK(core::Context& c, int col, bool show, int& f);

// Brings field f's page on the screen if needed and makes the field blink.
void SHOWFIELD(core::Context& c, int f);

// The change prompt of function code 2 or 3, one field per call: returns
// FieldChange to ask for the next field, Reports after "DONE", Quit after
// Esc.
core::Stage FIELDCHANGE(core::Context& c);

}  // namespace fielddefs
