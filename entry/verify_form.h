// The verification of stored records: a second clerk types each record
// again from the paper without seeing what is stored, each field compared
// on leaving it as its type compares, and each difference resolved by the
// verifier. What was verified is kept beside the sheet (records/verify.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/context.h"
#include "records/fields.h"
#include "records/sheet.h"
#include "records/sheet_rows.h"
#include "records/values.h"

namespace entry {

struct VerifyRun {
  core::Context& c;
  const std::vector<records::Field>& fields;
  records::Sheet& sheet;  // opened with no row to edit
  records::SheetPlace place;
  std::function<records::Moment()> now;
  std::function<void()> flush = {};
  std::string verifier;  // the login name kept with each verification
  int from = 2;          // without a unique field: the first row offered
  bool auto_advance = false;
  long verified = 0, edited = 0;  // what the run did: records verified, and of them changed
};

// Runs the verification until the verifier leaves or no record is left. A
// hang-up or termination (console::InputEnded) passes through with the
// record under way not stored.
void run_verify(VerifyRun& run);

// The run's last line: "2 records verified (1 edited) in ORDERS.CSV".
std::string verify_line(const VerifyRun& run);

}  // namespace entry
