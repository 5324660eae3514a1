/*
 * Decides whether one field's value may stand, and words the refusal for the clerk. check_field
 * settles untyped and empty fields first, then runs the one check the field carries. Bounds go on
 * to check_bounds and from there to check_side, once for LOW and once for HIGH, with bound_text
 * fetching what to compare against. On leaving a field, an ok verdict can also mean that a bound
 * could not be judged yet, so the field has to be checked again with When::kStore.
 */
#include "records/checks.h"

#include "core/text.h"
#include "imagedef/convert.h"
#include "imagedef/values.h"
#include "records/charset.h"

namespace records {
namespace {

Verdict fail(std::string message) {
  return Verdict{false, std::move(message)};
}

// A text list compares by character codes, so "f" is not "F": said where
// an entry holds a letter.
std::string case_words(const Field& f) {
  // Only a text list gets the hint, and only when some entry has an ASCII letter; a list such as
  // 1, 2, 3 is shown without it.
  if (f.kind != ValueKind::kText) return "";
  for (const std::string& e : f.entries)
    for (const char ch : e)
      if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return " (letter case counts)";
  return "";
}

const Verdict kPass{};

// The text a bound stands for, or a verdict when it cannot be had (or, on
// leaving, must wait: ok with an empty message and nothing in text).
bool bound_text(const std::vector<Field>& fields, size_t i, const Bound& b,
                const std::vector<std::string>& values, const Sheet& sheet, When when,
                const char* side, std::string& text, Verdict& v) {
  // Returning false has two meanings, told apart by v: still ok when there is no bound or it must
  // wait, failed when the bound is empty and that is final.
  const std::string name = core::trim(b.text);
  switch (b.form) {
    case Bound::Form::kNone:
      return false;
    case Bound::Form::kValue:
      text = name;
      return true;
    case Bound::Form::kField: {
      const auto j = static_cast<size_t>(b.field);
      text = core::trim(values[j]);
      // j < i holds for fields before this one. For field 2 bounded by field 5, leaving field 2
      // gives no text even if field 5 is filled, and the store compares them.
      if (!text.empty() && (when == When::kStore || j < i)) return true;
      if (when == When::kStore)
        v = fail("Bounds: " + std::string(side) + " " + name + " is empty (field " +
                 fields[j].name + ")");
      return false;
    }
    case Bound::Form::kCell:
      // A cell does not depend on what is still to be typed, so an empty one fails on leaving as
      // well as at the store.
      text = core::trim(sheet.cell(b.cell));
      if (!text.empty()) return true;
      v = fail("Bounds: " + std::string(side) + " " + name + " is an empty cell");
      return false;
  }
  return false;
}

Verdict check_side(const std::vector<Field>& fields, size_t i, const Comparable& value,
                   const Bound& b, bool low, const std::vector<std::string>& values,
                   const Sheet& sheet, When when) {
  const Field& f = fields[i];
  const char* side = low ? "LOW" : "HIGH";
  std::string text;
  Verdict v;
  // v is still a passing verdict here when the bound is absent or waiting, so returning it lets
  // the value through.
  if (!bound_text(fields, i, b, values, sheet, when, side, text, v)) return v;
  const std::string name = core::trim(b.text);
  // The image's own bound keeps the designer's reading, so LOW and HIGH
  // stay as they were checked; a field's value or a cell is read as typed.
  const bool own = b.form == Bound::Form::kValue;
  const auto bound = comparable(f.kind, text, own ? TwoDigitYears{} : f.years);
  // Dates are written out from the parsed number, so the clerk sees how the bound was read; other
  // text may come from a sheet cell and is escaped before it is quoted.
  const std::string value_words = bound && f.kind == ValueKind::kDate
                                      ? imagedef::date_text(static_cast<long long>(bound->number))
                                      : outside_cp437(text);
  const std::string shown = own ? bound_value_words(f, b) : name + " (" + value_words + ")";
  // The fault lies with the bound here, not with the typed value, and the message names the
  // bound's side.
  if (!bound)
    return fail("Bounds: " + std::string(side) + " " + shown + " is not " + kind_words(f.kind));
  // Both bounds are inclusive: with LOW 10, a value of 10 gives c = 0 and passes, while 9 gives c
  // < 0 and fails.
  const int c = compare(f.kind, value, *bound);
  if (low && c < 0) return fail("Bounds: " + f.name + " must be at least " + shown);
  if (!low && c > 0) return fail("Bounds: " + f.name + " must be at most " + shown);
  return kPass;
}

Verdict check_bounds(const std::vector<Field>& fields, size_t i, const std::string& value,
                     const std::vector<std::string>& values, const Sheet& sheet, When when) {
  const Field& f = fields[i];
  const auto v = comparable(f.kind, value, f.years);
  if (!v) return fail(f.name + ": " + value + " is not " + kind_words(f.kind));
  // HIGH is looked at only when LOW passes, so the clerk is told of one bound at a time.
  if (Verdict r = check_side(fields, i, *v, f.low, true, values, sheet, when); !r.ok) return r;
  return check_side(fields, i, *v, f.high, false, values, sheet, when);
}

bool among(const Field& f, const std::string& value) {
  // f.keys must be built with the same kind and years as value_key gets here, or equal values
  // would miss each other. A value that yields no key is not among them.
  const auto k = value_key(f.kind, value, f.years);
  return k && f.keys.count(*k) > 0;
}

}  // namespace

Verdict check_field(const std::vector<Field>& fields, size_t i,
                    const std::vector<std::string>& values, const Sheet& sheet, When when,
                    int edit_row) {
  const Field& f = fields[i];
  if (!f.typed()) return kPass;
  const std::string value = core::trim(values[i]);
  // An empty value ends here whatever the field's check is, so an optional field left blank is not
  // refused by a list, a range or uniqueness.
  if (value.empty()) {
    if (f.req == 'M' && when == When::kStore)
      return fail("Mandatory: " + f.name + " may not be left empty");
    return kPass;
  }
  switch (f.check) {
    case CheckKind::kNone:
      return kPass;
    case CheckKind::kBounds:
      return check_bounds(fields, i, value, values, sheet, when);
    case CheckKind::kList:
      if (among(f, value)) return kPass;
      return fail("List: " + f.name + " must be one of " + listed(f.entries) + case_words(f));
    case CheckKind::kExternal:
      if (among(f, value)) return kPass;
      return fail("External file " + f.source + ": " + value + " is not one of its lines");
    case CheckKind::kUnique:
      // The row under edit goes along so that the search can tell it from the other rows. The
      // column is given by the field's index, while the message uses its sheet column.
      if (!sheet.held(static_cast<int>(i), value, edit_row)) return kPass;
      return fail("Unique: " + value + " is stored already in column " +
                  imagedef::colnam(f.sheet_col) + " (" + f.name + ")");
    case CheckKind::kRange:
      if (sheet.in_range(f.range, f.kind, value)) return kPass;
      return fail("Range " + f.source + " (" + range_name(f.range) + "): " + value +
                  " is in none of its cells");
    default:
      break;
  }
  return kPass;
}

}  // namespace records
