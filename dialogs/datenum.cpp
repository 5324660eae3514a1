/*
 * Thin adapters that leave the parsing and formatting to the imagedef routines.
 */
#include "dialogs/datenum.h"

#include <cmath>
#include <string>

#include "core/text.h"
#include "imagedef/values.h"

namespace dialogs {
namespace {

// Far beyond any real date, small enough that the year arithmetic cannot
// overflow.
constexpr double kMaxDay = 1e15;

}  // namespace

void JUL(std::string& date, double& day, int& err) {
  date = core::trim(date);
  if (date.empty() && day > 0) {
    // Capped before the cast, as a double beyond long long's range converts with undefined
    // behaviour; 2.7 gives day 2, while 0.4 floors to 0 and becomes 1.
    const double d = std::floor(day < kMaxDay ? day : kMaxDay);
    date = imagedef::date_text(d < 1 ? 1 : static_cast<long long>(d));
    return;
  }
  // An empty date with day at 0 or below is read here too.
  const long long n = imagedef::day_number(date, imagedef::kTwoDigitCentury);
  day = static_cast<double>(n);
  err = n == 0 ? -1 : 0;
}

std::string decimal_text(double value) {
  return imagedef::decimal_text(value);
}

void DEC(int& places, double& value, std::string& text, int& result) {
  bool rounded = false;
  text = imagedef::number_text(places, value, rounded);
  // A caller that reuses result must reset it first, or an old 42 still reads as rounding.
  if (rounded) result = 42;
}

}  // namespace dialogs
