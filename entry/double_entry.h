// xelo-entry's modes that print instead of filling the form: two sheets
// typed apart compared (--compare), and the figures of a sheet's
// verification (--verify-report).
#pragma once

#include <string>
#include <vector>

namespace entry {

// Whether the command line asks for one of these modes.
bool double_entry_mode(const std::vector<std::string>& args);

// What a run of one says: standard output, standard error, exit status.
struct Printed {
  std::string out, err;
  int status = 0;
};

// Runs the mode the arguments (the program's name left out) ask for.
// --compare: 0 when the sheets agree, 1 when they differ, 2 on an error;
// --verify-report: 0, or 2 on an error. year reads two-digit years (the
// current year's window).
Printed run_double_entry(const std::vector<std::string>& args, int year);

// The year of clock (the clock variable's YYYY-MM-DDTHH:MM:SS), else the
// system's.
int this_year(const char* clock);

}  // namespace entry
