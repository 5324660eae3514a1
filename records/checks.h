// The checks of one field's value, as pure functions of the record, the
// field definitions and the sheet: the requirement, bounds of every form,
// a list, an external file's lines, uniqueness and a named range.
#pragma once

#include <string>
#include <vector>

#include "records/fields.h"
#include "records/sheet.h"

namespace records {

// When a check runs: as the cursor leaves the field, or at the store. On
// leaving, a bound from a field after this one or from a field still empty
// waits for the store, and an empty mandatory field may stay empty.
enum class When { kLeave, kStore };

struct Verdict {
  bool ok = true;
  std::string message;  // names the check and its bound, list, file, range or column
};

// Checks field i of the record (values by field index, as the form holds
// them). edit_row is the row being edited, 0 for a new record.
Verdict check_field(const std::vector<Field>& fields, size_t i,
                    const std::vector<std::string>& values, const Sheet& sheet, When when,
                    int edit_row);

}  // namespace records
