// The rules of values, with no screen: a date typed as text and its day
// number, a number's normal form, the number forms an answer may take, and
// a value against the bounds of its field by the field's type.
#pragma once

#include <string>
#include <string_view>

namespace imagedef {

// A two-digit year is a year of this century: 88 is 1988.
constexpr int kTwoDigitCentury = 1900;

// How a year of two digits is read: with a fixed century added (the
// designer's rule: 88 is 1988, so 00 is no year), or, once current_year is
// set, as the year ending in those digits that falls from 80 years before
// current_year to 19 years after it (in 2027, 48 is 1948 and 00 is 2000).
struct TwoDigitYears {
  int century = kTwoDigitCentury;
  int current_year = 0;  // 0: the fixed century
};
constexpr TwoDigitYears window_around(int current_year) {
  return {kTwoDigitCentury, current_year};
}
// The year two_digits (0..99) stands for in the window around current_year.
int window_year(int two_digits, int current_year);

// The day number of a date text (month, day, year with "/" or "-" between,
// or MMDDYY; blanks at both ends and inside the parts ignored), counted so
// that 1 January of year 1 is day 367; 0 when the text is no valid date. A
// year of two digits gets two_digit_century added.
long long day_number(std::string_view date, int two_digit_century);
long long day_number(std::string_view date, TwoDigitYears years);
// The date of a day number (> 0): month/day/year without leading zeros; a
// year of two digits is written with four, so it does not read back as one
// of two_digit_century.
std::string date_text(long long day);

// The decimal text of a value as the number-to-text conversion gives it:
// no leading zero before the point, no trailing zeros, no leading blank.
std::string decimal_text(double value);
// A value with `places` decimal places (1..8), rounded half away from zero
// (9: to a whole number; anything else: decimal_text). rounded tells that
// the rounding unit was added, which changes every value of 1..8 places.
std::string number_text(int places, double value, bool& rounded);

// The characters of a number: a "-" in the first position only, digits,
// and (unless integer) at most one ".". The empty text passes.
bool numeric_text(std::string_view s, bool integer);
// An answer of a number field: numeric_text within the digits a number
// holds exactly.
bool number_answer(std::string_view s, bool integer);
// The leading numeric part of a text as the number-to-value conversion
// reads it (blanks before it skipped, a sign, digits and one point); 0 when
// there is none.
double value_of(std::string_view s);
// The value of a number item as the reader reads it: a sign, digits, a
// point and more digits, an exponent by E or D (either case); what follows
// is not part of it. 0 without a digit.
double number_item_value(std::string_view item);

// A value against the LOW and HIGH texts of a field of type A, D, N or I
// (N and I values in their normal form). An empty HIGH of a date field
// takes LOW's date.
enum class BoundVerdict { kInside, kOutside, kBadBoundDate };
BoundVerdict within_bounds(char type, const std::string& value, const std::string& low,
                           const std::string& high, int two_digit_century);

}  // namespace imagedef
