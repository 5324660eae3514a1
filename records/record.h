// The draft of one record as a form fills it, whatever draws the form: its
// values by field index as typed, the check of a field as the cursor
// leaves it and of every field at the store, the stamps filled at the
// store, and the Record the sheet stores with the words of its outcome.
#pragma once

#include <string>
#include <vector>

#include "records/checks.h"
#include "records/fields.h"
#include "records/sheet.h"
#include "records/values.h"

namespace records {

// Whether a check of the field reads the sheet, which is then read again
// first so the check sees the other clerks' stores.
bool needs_sheet(const Field& f);

// The words for a value that is no value of the field's kind.
std::string bad_value(const Field& f, const std::string& value);

// The value in its normal form for the field's type, in place even when it
// is no value of that kind; the verdict names the field and the kind.
Verdict normalise(const Field& f, std::string& value);

// The check of field i on leaving it.
Verdict check_leaving(const std::vector<Field>& fields, size_t i,
                      const std::vector<std::string>& values, Sheet& sheet, int edit_row);

struct RecordCheck {
  int field = -1;      // the first field that fails, -1: none
  bool value = false;  // its value is no value of its kind (else a check failed)
  std::string message;
};

// Every typed field in data-entry order at the store, each normalised in
// values up to the first that fails.
RecordCheck check_record(const std::vector<Field>& fields, std::vector<std::string>& values,
                         Sheet& sheet, int edit_row);

// The stamps of the moment of the store: their stored form in stored, as
// the form shows them in values. An edited row keeps its time of adding.
void stamp(const std::vector<Field>& fields, const Moment& now, int edit_row,
           std::vector<std::string>& values, std::vector<std::string>& stored);

// What Sheet::store is given: the typed values in stored form, the stamps
// filled at the store, nothing for the other fields.
Record record_of(const std::vector<Field>& fields, const std::vector<std::string>& values,
                 const std::vector<std::string>& stamps);

// Which fields of an edited row the store writes: a typed field whose
// value differs from the one loaded, as its kind compares (5 is 5.0,
// 1/2/1988 is 01/02/1988), and the stamps; never a display-only field.
std::vector<bool> changed_fields(const std::vector<Field>& fields,
                                 const std::vector<std::string>& values,
                                 const std::vector<std::string>& loaded);
// The record without the values of the fields not changed, so the sheet
// keeps their cells as they stand.
void drop_unchanged(const std::vector<bool>& changed, Record& rec);
// A check's refusal of a value the clerk left as the row held it.
std::string unchanged_words(const std::string& message);

// The words of a store's outcome for the clerk: the row stored, the value
// a unique field was given meanwhile by another row, or the failure.
std::string stored_words(const StoreResult& r, const std::string& sheet_name);
std::string taken_words(const Field& f, const std::string& value);
std::string failed_words(const StoreResult& r);

}  // namespace records
