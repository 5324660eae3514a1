/*
 * Turns the counts of a comparison into a two-column table of text, and renders a table as aligned
 * columns or as CSV. figures_table fixes the order of the rows and has per_thousand format the
 * rate; plain_table and csv_table work on a finished TextTable alone. No state is kept between
 * calls.
 */
#include "records/figures.h"

#include <algorithm>
#include <cstdio>

#include "records/csv.h"

namespace records {

std::string per_thousand(long differences, long fields) {
  // With nothing compared the rate reads 0.0, and the division below never meets a zero.
  if (fields <= 0) return "0.0";
  // Tenths rounded half up, in whole numbers so no figure rounds twice.
  const long long tenths = (10000LL * differences + fields / 2) / fields;
  // 2 differences in 300 fields give (20000 + 150) / 300 = 67 tenths, so "6.7".
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

TextTable figures_table(const Figures& f, const std::vector<std::pair<std::string, long>>& lead,
                        bool resolved) {
  TextTable t{{"figure", "value"}, {}};
  const auto add = [&t](const std::string& name, long v) {
    t.rows.push_back({name, std::to_string(v)});
  };
  for (const auto& [name, v] : lead) add(name, v);
  add("fields compared", f.fields);
  add("differences", f.differences);
  for (const auto& [name, v] : f.per_field) add("differences in " + name, v);
  t.rows.push_back({"errors per 1,000 fields", per_thousand(f.differences, f.fields)});
  if (resolved) {
    add("first entry right", f.first_right);
    add("second entry right", f.second_right);
    add("both wrong", f.both_wrong);
  }
  return t;
}

std::string plain_table(const TextTable& t) {
  std::vector<size_t> width(t.header.size(), 0);
  const auto measure = [&width](const std::vector<std::string>& row) {
    for (size_t i = 0; i < row.size() && i < width.size(); ++i)
      width[i] = std::max(width[i], row[i].size());
  };
  // The header and the rows are all measured before the first line is built, since a late wide
  // cell widens every line.
  measure(t.header);
  for (const auto& r : t.rows) measure(r);
  const auto line = [&width](const std::vector<std::string>& row) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
      out += row[i];
      // The last cell is not padded. A cell of 3 characters in a column 6 wide is followed by 6 -
      // 3 + 2 = 5 blanks.
      if (i + 1 < row.size()) out += std::string(width[i] - row[i].size() + 2, ' ');
    }
    return out + "\n";
  };
  std::string out = line(t.header);
  for (const auto& r : t.rows) out += line(r);
  return out;
}

std::string csv_table(const TextTable& t) {
  std::string out = csv_record(t.header);
  for (const auto& r : t.rows) out += csv_record(r);
  return out;
}

}  // namespace records
