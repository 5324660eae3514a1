// The figures a supervisor asks of double entry, and the plain tables
// they are printed in: aligned columns for the screen, CSV for a file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace records {

struct Figures {
  long records = 0;  // verified, or found in both sheets
  long fields = 0;   // fields compared: records x typed fields
  long differences = 0;
  std::vector<std::pair<std::string, long>> per_field;  // every typed field, in field order
  // How the differences were resolved (a verification's only).
  long first_right = 0, second_right = 0, both_wrong = 0;
};

// The differences in 1,000 fields compared, with one decimal: "12.5".
std::string per_thousand(long differences, long fields);

struct TextTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// The figures as rows "figure, value"; lead goes first (the counts of
// records the caller names), resolved adds how the differences were
// resolved.
TextTable figures_table(const Figures& f, const std::vector<std::pair<std::string, long>>& lead,
                        bool resolved);

// Columns padded to their widest cell, two blanks apart, a line each.
std::string plain_table(const TextTable& t);
// The header and rows as CSV records.
std::string csv_table(const TextTable& t);

}  // namespace records
