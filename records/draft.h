// One record as a form fills it, whatever draws the form: the values by
// field as the form holds them, which fields are typed and which wait for
// the store (the stamps), the check on leaving a field and of the whole
// record at the store, and the store's outcome in the clerk's words, over
// the functions of record.h.
#pragma once

#include <string>
#include <vector>

#include "records/record.h"

namespace records {

class Draft {
 public:
  // edit_row > 0: the row the sheet was opened to edit, whose values the
  // draft starts from; else an empty record.
  Draft(std::vector<Field> fields, Sheet& sheet, int edit_row);

  const std::vector<Field>& fields() const { return fields_; }
  const std::vector<std::string>& values() const { return values_; }
  void set(size_t i, std::string value) { values_[i] = std::move(value); }
  bool typed(size_t i) const { return fields_[i].typed(); }
  // Filled at the store, never typed.
  bool stamped(size_t i) const { return fields_[i].req == 'S'; }

  // Field i as the cursor leaves it: normalised in place, then checked.
  Verdict leave(size_t i);

  struct Outcome {
    bool stored = false;
    int field = -1;  // the field to go back to, -1: none
    std::string words;
    StoreResult result;  // the sheet's, once the checks passed
  };
  // Every field checked (each normalised up to the first that fails), the
  // stamps filled as of now, and the record stored. A new record stored
  // leaves an empty draft for the next.
  Outcome store(const Moment& now, const StoreWait& wait = {});

 private:
  std::vector<Field> fields_;
  Sheet& sheet_;
  int edit_row_;
  std::vector<std::string> values_;
};

}  // namespace records
