// The form on the screen: the image's pages with the fields at their
// places, typed through INR field by field in the field table's order, the
// checks as the cursor leaves a field and all of them at the store, and
// the store of each record into the sheet.
#pragma once

#include <functional>
#include <vector>

#include "core/context.h"
#include "core/entry_counts.h"
#include "records/fields.h"
#include "records/sheet.h"
#include "records/values.h"

namespace entry {

struct FormRun {
  core::Context& c;  // screen, keys, colours and the image's pages
  const std::vector<records::Field>& fields;
  records::Sheet& sheet;
  int edit_row = 0;                      // 0: new records, one after another
  std::function<records::Moment()> now;  // the clock of the stamps
  std::function<void()> flush = {};      // shows the screen while a store waits
  bool logged = true;                    // the sheet keeps a change log
  bool auto_advance = false;             // a field typed full goes on by itself
  std::vector<size_t> carry = {};        // the fields a new record takes from the last store
  core::EntryCounts counts = {};         // what the run stored, edited and deleted: the form's
};

enum class FormEnd {
  kLeft,    // Esc: the clerk left
  kStored,  // the edited row was stored (or deleted: F8)
};

// Runs the form until the clerk leaves or, when a row is edited, until it
// is stored. A hang-up or termination (console::InputEnded) passes
// through with nothing stored.
FormEnd run_form(FormRun& run);

}  // namespace entry
