// The record list the form opens on F3: rows 1-22 one line per stored
// record (its row and its values as the form shows them, newest last),
// row 23 the search line, which keeps the records holding its text as
// each key is typed.
#pragma once

#include "core/context.h"
#include "records/row_list.h"

namespace entry {

// Shows the list, the cursor on the last record, until Enter picks the
// record under the cursor (its row) or Esc goes back (0). Draws over the
// whole screen: the caller draws its own again.
int run_record_list(core::Context& c, records::RowList& list);

}  // namespace entry
