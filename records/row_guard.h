// Whether a row may be deleted: a row holding a cell that a field's bound
// reads (!CELL) stays, or the bound would compare with nothing.
#pragma once

#include <string>
#include <vector>

#include "records/fields.h"

namespace records {

// "" or why row cannot be deleted, naming the field whose bound needs it.
std::string delete_refusal(const std::vector<Field>& fields, int row);

// The question before a delete; without a change log it says the values
// cannot be got back.
std::string delete_question(int row, bool logged);

}  // namespace records
