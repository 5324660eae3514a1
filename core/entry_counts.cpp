/*
 * Puts the tallies of an entry run into words, a long line and a short form each built straight
 * from the same EntryCounts, and recognises the long line of an idle run by a fixed prefix, so
 * count_line's wording and kNothing must change together.
 */
#include "core/entry_counts.h"

#include <algorithm>

namespace core {
namespace {

constexpr std::string_view kNothing = "0 records stored, 0 edited, 0 deleted in ";

// "12-13, 15": the rows in order, a run of neighbours as its ends.
std::string row_runs(std::vector<int> rows) {
  // Sorting comes first because unique drops only adjacent repeats: 13, 12, 15, 12 becomes 12, 13,
  // 15, which the loop writes as "12-13, 15".
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::string out;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    out += (out.empty() ? "" : ", ") + std::to_string(rows[i]);
    if (j > i) out += "-" + std::to_string(rows[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string count_line(const EntryCounts& n, const std::string& sheet_name) {
  const size_t stored = n.stored_rows.size();
  std::string line = std::to_string(stored) + (stored == 1 ? " record" : " records") + " stored";
  if (stored > 0) {
    const std::string runs = row_runs(n.stored_rows);
    const bool one_row = runs.find_first_of(",-") == std::string::npos;
    line += std::string(" (") + (one_row ? "row " : "rows ") + runs + ")";
  }
  return line + ", " + std::to_string(n.edited) + " edited, " + std::to_string(n.deleted) +
         " deleted in " + sheet_name;
}

bool count_line_of_nothing(std::string_view line) {
  // Strictly longer, so a line that stops after "in " with no sheet name is not accepted.
  return line.size() > kNothing.size() && line.substr(0, kNothing.size()) == kNothing;
}

std::string count_words(const EntryCounts& n, bool zeros) {
  std::string out;
  const auto part = [&out, zeros](size_t count, const char* what) {
    if (count == 0 && !zeros) return;
    out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  part(n.stored_rows.size(), "stored");
  part(static_cast<size_t>(n.edited), "edited");
  part(static_cast<size_t>(n.deleted), "deleted");
  return out;
}

}  // namespace core
