// Two sheets of one image typed apart, compared record by record: matched
// by the image's first unique field, else by row; the typed fields
// compared as their types compare (5 and 5.0 agree).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/fields.h"
#include "records/figures.h"
#include "records/sheet_rows.h"

namespace records {

// The field that names a record: the first unique field; nullopt
// without one, where the row does.
std::optional<size_t> key_field(const std::vector<Field>& fields);

// Whether two cells of a field hold one value, as its kind compares;
// cells that are no value of the kind compare as text.
bool same_value(const Field& f, const std::string& a, const std::string& b);

struct Difference {
  std::string key;  // the key's value, or the row's number without a key field
  int row1 = 0, row2 = 0;
  std::string field, value1, value2;
};

// A record one sheet holds and the other does not, or a key one sheet
// holds in more than one row.
struct LoneRecord {
  std::string key;
  std::vector<int> rows;
};

struct Comparison {
  bool keyed = false;  // matched by the key field
  std::vector<Difference> differences;
  std::vector<LoneRecord> only1, only2;    // only the first, only the second holds
  std::vector<LoneRecord> twice1, twice2;  // a key held more than once
  Figures figures;
  bool agree() const {
    return differences.empty() && only1.empty() && only2.empty() && twice1.empty() &&
           twice2.empty();
  }
};

// Deleted rows (every field cell empty) are no records. A record whose key
// is empty is matched by its row. A key held twice is reported and its
// rows left out of the matching.
Comparison compare_sheets(const std::vector<Field>& fields, const std::vector<SheetRow>& first,
                          const std::vector<SheetRow>& second);

// What compare_sheets found, as a reader is told: the differences, the
// lone records, then the figures. name1 and name2 head the values.
std::string comparison_text(const Comparison& c, const std::string& name1,
                            const std::string& name2);

}  // namespace records
