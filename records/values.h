// Values of a record as the checks compare them and the sheet stores them.
// A value is held as the form shows it (code page 437 text, numbers in
// their normal form, dates as month/day/year); the sheet stores dates
// as YYYY-MM-DD and times as HH:MM:SS, which spreadsheets read as such.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imagedef/values.h"

namespace records {

// How the designer reads a year of two digits: the image's own dates keep it.
constexpr int kTwoDigitCentury = 1900;

// How a date's year of two digits is read. The default is the designer's
// (88 is 1988), for the image's bounds and list entries; what the clerk
// types, the sheet's cells and the lines of files are read in the window
// around the current year (window_around).
using imagedef::TwoDigitYears;
using imagedef::window_around;

// How a column's values compare: by character codes, as numbers, as days,
// or as times of day (the time stamps).
enum class ValueKind { kText, kNumber, kInteger, kDate, kTime };

// The kind of a field: its type letter, or a time for stamps of kinds 2
// and 4.
ValueKind kind_of(char type, char req, int stamp);
// "text", "number", "integer", "date", "time".
const char* kind_name(ValueKind k);
// What a value of the kind is, in a sentence: "any text", "a number", "a
// whole number", "a date (month/day/year)", "a time".
const char* kind_words(ValueKind k);

// A value converted to the kind, ready to compare: texts without blanks at
// either end; a number from the form or the sheet (5, 5.0, -.5, 1E3); a date
// typed as month/day/year (two-digit years as years reads them) or stored
// as YYYY-MM-DD. nullopt when the text is no value of the kind.
struct Comparable {
  std::string text;   // kText and kTime
  double number = 0;  // kNumber and kInteger: the value; kDate: the day number
};
std::optional<Comparable> comparable(ValueKind k, std::string_view value, TwoDigitYears years = {});

// a <=> b as the kind compares: -1, 0, 1.
int compare(ValueKind k, const Comparable& a, const Comparable& b);

// A text that equal values share (5 and 5.0 give one key); nullopt as for
// comparable().
std::optional<std::string> value_key(ValueKind k, std::string_view value, TwoDigitYears years = {});

// A value as the sheet stores it, and back as the form shows it. Values
// that are no date pass unchanged, so a hand-made sheet's text stays.
std::string stored_form(ValueKind k, std::string_view value, TwoDigitYears years = {});
std::string form_value(ValueKind k, std::string_view stored);

// The value of a field of type A, N, I or D as it is kept once the clerk
// leaves it: cut to the field's width, blanks at both ends removed, a
// number in its normal form. false, the value cut and trimmed, when a
// number or date field holds no number or date. A date read in a window
// is written in full (1/4/2027) where the width holds it, so the clerk
// sees the century it was read in.
bool normal_value(char type, int width, std::string& value, TwoDigitYears years = {});

// The day number of a stored date YYYY-MM-DD; nullopt when it is none.
std::optional<double> iso_day(std::string_view s);

// The clock of the stamps: a moment as its date and time of day.
struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Reads YYYY-MM-DDTHH:MM:SS; nullopt when s is not one.
std::optional<Moment> parse_moment(std::string_view s);
std::string iso_date(const Moment& m);  // YYYY-MM-DD
std::string iso_time(const Moment& m);  // HH:MM:SS

}  // namespace records
