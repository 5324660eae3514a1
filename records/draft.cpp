/*
 * Carries a form's values from typing to the sheet. leave normalises and checks one field in
 * place, while store works on a copy, fills the stamps, checks the whole record and calls the
 * sheet only when no field fails. The outcome comes back as words and, where one field is to
 * blame, its index.
 */
#include "records/draft.h"

namespace records {

Draft::Draft(std::vector<Field> fields, Sheet& sheet, int edit_row)
    : fields_(std::move(fields)), sheet_(sheet), edit_row_(edit_row), values_(fields_.size()) {
  if (edit_row_ <= 0) return;
  const std::vector<std::string> stored = sheet_.edit_values();
  for (size_t i = 0; i < fields_.size() && i < stored.size(); ++i)
    values_[i] = form_value(fields_[i].kind, stored[i]);
}

Verdict Draft::leave(size_t i) {
  if (const Verdict v = normalise(fields_[i], values_[i]); !v.ok) return v;
  return check_leaving(fields_, i, values_, sheet_, edit_row_);
}

Draft::Outcome Draft::store(const Moment& now, const StoreWait& wait) {
  std::vector<std::string> values = values_, stamps(fields_.size());
  stamp(fields_, now, edit_row_, values, stamps);
  const RecordCheck check = check_record(fields_, values, sheet_, edit_row_);
  const size_t shown = check.field < 0 ? fields_.size() : static_cast<size_t>(check.field) + 1;
  // With check.field 2, fields 0 to 2 take their normalised values back and later ones keep what
  // was typed. Stamps and display fields are not copied.
  for (size_t i = 0; i < shown; ++i)
    if (typed(i)) values_[i] = values[i];
  Outcome out;
  if (check.field >= 0) {
    out.field = check.field;
    out.words = check.message;
    return out;
  }
  out.result = sheet_.store(record_of(fields_, values, stamps), edit_row_, wait);
  switch (out.result.outcome) {
    case StoreResult::Outcome::kStored:
      out.stored = true;
      out.words = stored_words(out.result, sheet_.name());
      if (edit_row_ <= 0) values_.assign(fields_.size(), "");
      return out;
    case StoreResult::Outcome::kTaken:
      // The column serves as a field index, as columns_of makes one column per field in field
      // order.
      if (out.result.column >= 0 && out.result.column < static_cast<int>(fields_.size())) {
        out.field = out.result.column;
        out.words = taken_words(fields_[static_cast<size_t>(out.field)],
                                values_[static_cast<size_t>(out.field)]);
        return out;
      }
      break;
    case StoreResult::Outcome::kChanged:
      // Another clerk's change since the row was opened: their words.
      out.words = out.result.words;
      return out;
    case StoreResult::Outcome::kFailed:
      break;
  }
  out.words = failed_words(out.result);
  return out;
}

}  // namespace records
