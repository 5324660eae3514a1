// The fields of an image as the data-entry program fills them: where each
// is typed, what it takes and how it is checked, taken from the image's
// field definitions, with everything the checks need resolved before the
// screen is taken.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "imagedef/check.h"
#include "imagedef/imagedef.h"
#include "records/ranges.h"
#include "records/sheet.h"
#include "records/values.h"

namespace records {

using imagedef::CheckKind;
using imagedef::kDateOfAdd;
using imagedef::kDateOfEdit;
using imagedef::kTimeOfAdd;
using imagedef::kTimeOfEdit;

// One side of a bound check, resolved against the other fields.
struct Bound {
  using Form = imagedef::Bound::Form;
  Form form = Form::kNone;
  std::string text;  // as the designer stored it: ">QTY", "!B3", "12"
  int field = -1;    // kField: the field's index
  CellRef cell;      // kCell
};

struct Field {
  std::string name;
  char type = 'A';  // A, N, I, D
  char req = 'O';   // M, O, D, S
  int stamp = 0;    // 1..4 for requirement S
  ValueKind kind = ValueKind::kText;
  int line = 1, col = 1, len = 1;  // image line 1..200, first column, width
  int sheet_col = 1;
  std::string help;

  CheckKind check = CheckKind::kNone;  // kNone, kBounds, kList, kExternal, kUnique, kRange
  Bound low, high;
  std::vector<std::string> entries;      // a list's entries or a file's lines
  std::unordered_set<std::string> keys;  // their value keys
  std::string source;                    // the file or the range name
  CellRange range;
  TwoDigitYears years;  // how its values, the sheet's and the file's dates are read

  int page() const { return (line - 1) / 20 + 1; }
  int row() const { return (line - 1) % 20 + 1; }
  // Typed by the clerk: mandatory or optional.
  bool typed() const { return req == 'M' || req == 'O'; }
};

// The lines of an external check file by the name the designer stored
// ("C:PRICES.EXT"), or nullopt with why it cannot be read.
using ReadLines = std::function<std::optional<std::vector<std::string>>(const std::string& name,
                                                                        std::string& why)>;

// Where the named ranges come from: the ranges read and the file's name
// for messages; no file when ranges is null.
struct RangeSource {
  const Ranges* ranges = nullptr;
  std::string file;
};

// The fields of an image. false with why, naming the field, for
// an image this program cannot fill: a field without a name, type,
// worksheet column or requirement it knows, two fields of one name or one
// column, a bound naming no other field or no cell, a check it does not
// know, an external file it cannot read, a range the ranges file does not
// define; and an image with no field to type. Every field's values are
// read by years; the image's own dates by the designer's reading.
bool build_fields(const std::vector<imagedef::FieldDef>& defs, const RangeSource& ranges,
                  const ReadLines& read_lines, std::vector<Field>& out, std::string& why,
                  TwoDigitYears years = {});

// A check the fields cannot serve, as build_fields words it.
struct CheckRefusal {
  CheckKind check = CheckKind::kNone;
  std::string words;
};
// The same with every check that cannot be served told in refusals, its
// field left without it, so the columns are had all the same; false with
// why only when the fields themselves cannot be.
bool build_fields_each(const std::vector<imagedef::FieldDef>& defs, const RangeSource& ranges,
                       const ReadLines& read_lines, std::vector<Field>& out,
                       std::vector<CheckRefusal>& refusals, std::string& why,
                       TwoDigitYears years = {});

// The sheet's columns, one per field in field order, and what the checks
// will look up in it.
std::vector<Column> columns_of(const std::vector<Field>& fields);
Lookups lookups_of(const std::vector<Field>& fields);

// The field's type, width, requirement and check in words, for the line
// under the page: "QTY: number, 5 wide, optional; between 1 and >MAX".
std::string describe(const Field& f);
// A bound's value as the messages name it: a date with its four-digit year.
std::string bound_value_words(const Field& f, const Bound& b);
// What the field takes, when it has no help text of its own.
std::string takes(const Field& f);
// The entries of a list as a message names them: "A, B, C".
std::string listed(const std::vector<std::string>& entries);

}  // namespace records
