/*
 * Carries one record from the form to the sheet and words the outcome. Values are normalised and
 * checked first, then the stamps are filled, and record_of joins both into a Record. For an edited
 * row, changed_fields and drop_unchanged then thin that Record to what the clerk changed. Fields,
 * values and stamps are parallel vectors under one index, and apart from the guards in the last
 * two steps their lengths are taken to match.
 */
#include "records/record.h"

#include "core/text.h"
#include "imagedef/convert.h"

namespace records {

// Bounds given as plain values are checked without the sheet; one bound taken from a cell, low or
// high, is enough to need it.
bool needs_sheet(const Field& f) {
  if (f.check == CheckKind::kUnique || f.check == CheckKind::kRange) return true;
  return f.check == CheckKind::kBounds &&
         (f.low.form == Bound::Form::kCell || f.high.form == Bound::Form::kCell);
}

std::string bad_value(const Field& f, const std::string& value) {
  return f.name + ": " + value + " is not " + kind_words(f.kind);
}

Verdict normalise(const Field& f, std::string& value) {
  // The message is built after normal_value has worked on value, so it quotes the value as the
  // form now holds it.
  if (normal_value(f.type, f.len, value, f.years)) return {};
  return {false, bad_value(f, value)};
}

Verdict check_leaving(const std::vector<Field>& fields, size_t i,
                      const std::vector<std::string>& values, Sheet& sheet, int edit_row) {
  if (needs_sheet(fields[i])) sheet.refresh();  // a failure is the store's to tell
  return check_field(fields, i, values, sheet, When::kLeave, edit_row);
}

RecordCheck check_record(const std::vector<Field>& fields, std::vector<std::string>& values,
                         Sheet& sheet, int edit_row) {
  // One refresh before the loop serves the checks of all the fields, where check_leaving refreshes
  // for its single field.
  sheet.refresh();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].typed()) continue;
    Verdict v = normalise(fields[i], values[i]);
    // Taken before v is replaced by the check's verdict, so it tells a value of the wrong kind
    // from a value that a check refuses.
    const bool value = !v.ok;
    if (v.ok) v = check_field(fields, i, values, sheet, When::kStore, edit_row);
    if (!v.ok) return {static_cast<int>(i), value, v.message};
  }
  return {};
}

void stamp(const std::vector<Field>& fields, const Moment& now, int edit_row,
           std::vector<std::string>& values, std::vector<std::string>& stored) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.req != 'S') continue;
    // The time of adding stays as the row was added.
    if (edit_row > 0 && (f.stamp == kDateOfAdd || f.stamp == kTimeOfAdd)) continue;
    const bool date = f.stamp == kDateOfEdit || f.stamp == kDateOfAdd;
    stored[i] = date ? iso_date(now) : iso_time(now);
    values[i] = form_value(f.kind, stored[i]);
  }
}

Record record_of(const std::vector<Field>& fields, const std::vector<std::string>& values,
                 const std::vector<std::string>& stamps) {
  Record rec;
  rec.values.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.typed()) rec.values[i] = stored_form(f.kind, core::trim(values[i]), f.years);
    // Comes after the typed value so that a filled stamp wins over it.
    if (f.req == 'S' && !stamps[i].empty()) rec.values[i] = stamps[i];
  }
  return rec;
}

std::vector<bool> changed_fields(const std::vector<Field>& fields,
                                 const std::vector<std::string>& values,
                                 const std::vector<std::string>& loaded) {
  std::vector<bool> changed(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.req == 'S') changed[i] = true;
    if (!f.typed() || i >= values.size() || i >= loaded.size()) continue;
    const std::string now = core::trim(values[i]), was = core::trim(loaded[i]);
    // Equal text needs no reading as a kind, so a value that its kind cannot read still counts as
    // unchanged when left alone.
    if (now == was) continue;
    const auto a = value_key(f.kind, now), b = value_key(f.kind, was);
    // If either side has no key the two cannot be compared as values, and the difference in text
    // decides.
    changed[i] = !a || !b || *a != *b;
  }
  return changed;
}

// Only for an edited row: a value taken out here keeps the cell there, but would leave it empty in
// a new row.
void drop_unchanged(const std::vector<bool>& changed, Record& rec) {
  for (size_t i = 0; i < rec.values.size() && i < changed.size(); ++i)
    if (!changed[i]) rec.values[i].reset();
}

std::string unchanged_words(const std::string& message) {
  return message + " (as stored, unchanged)";
}

std::string stored_words(const StoreResult& r, const std::string& sheet_name) {
  // A stored row whose log line could not be written says so after.
  return "Row " + std::to_string(r.row) + " stored in " + sheet_name + "." +
         (r.words.empty() ? "" : " " + r.words);
}

std::string taken_words(const Field& f, const std::string& value) {
  return "Unique: " + core::trim(value) + " was stored meanwhile in column " +
         imagedef::colnam(f.sheet_col) + " (" + f.name + ")";
}

std::string failed_words(const StoreResult& r) {
  return r.words.empty() ? "The record was not stored." : r.words;
}

}  // namespace records
