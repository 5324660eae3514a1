/*
 * Looks through the fields' bounds for one that reads a cell of the row, and words the refusal or
 * the question of a delete.
 */
#include "records/row_guard.h"

namespace records {

std::string delete_refusal(const std::vector<Field>& fields, int row) {
  for (const Field& f : fields) {
    if (f.check != CheckKind::kBounds) continue;
    // Only the cell's row counts, whatever its column; the first bound found is the one named.
    for (const Bound* b : {&f.low, &f.high})
      if (b->form == Bound::Form::kCell && b->cell.row == row)
        return "Row " + std::to_string(row) + " cannot be deleted: the bound of " + f.name +
               " reads its cell " + cell_name(b->cell) + ".";
  }
  return "";
}

std::string delete_question(int row, bool logged) {
  return "Delete row " + std::to_string(row) + (logged ? "" : "; its values cannot be got back") +
         " (Y/N)? ";
}

}  // namespace records
