// The field dialog: the prompts that define one field (name, type when a
// field is changed by name, worksheet column, requirement, stamp kind or
// field check) and the stamp-kind list.
#pragma once

#include "core/context.h"

namespace fielddefs {

// How the dialog of one field ended.
enum class DialogEnd {
  // The field is defined: rows 21 to 24 are blank and the field's name is
  // shown at its place in inverse colours. The caller goes on with the next
  // field (or the next change).
  Defined,
  // The user left the name prompt (Up, Shift-Tab, Left on the first
  // position, Esc, or any other leaving key): the field's characters are
  // shown again in the text colour. The entry keeps what the dialog stored
  // before the user came back to the name prompt (a name stored before the
  // type prompt was left stays; a name refused as a reserved word or a
  // duplicate is emptied). The caller decides where that leads (the
  // previous field, the change prompt, the editor).
  Back,
};

// What the caller asks of the dialog.
struct DialogMode {
  // Ask "FIELD TYPE(A/N/D/I):" after the name, and offer the field's present
  // name at the name prompt (the change of a field by name). Otherwise the
  // name prompt starts empty and the type is not asked.
  bool ask_type = false;
  // Whether the names of the fields after this one count at the duplicate
  // check. The walk names every field afresh as it reaches it, so what the
  // later fields still hold from an earlier definition is no name of the
  // image (after a field was deleted, names move to earlier entries).
  bool later_names_count = true;
  // How many entries the table holds while current_field stands on the
  // field asked (kept as the table's dialog_count for the dialog's length,
  // so a hang-up keeps every field); 0 when current_field counts them.
  int held = 0;
};

// The dialog for field c.ft.current_field, from showing it blinking to the
// end of its check. The field's page must be on the screen already (the
// caller switches to it first). Names and columns are compared with fields
// 1..c.ft.field_count. F1 at the name prompt runs FLDFILE; F2 offers
// c.dlg.fld_names.
DialogEnd FIELDDIALOG(core::Context& c, DialogMode mode = {});

// The four stamp kinds offered with CHOOSE: 1..4, or 0 when left with Esc.
int DATTYP(core::Context& c);

}  // namespace fielddefs
