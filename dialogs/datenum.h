// Date and number checks: JUL (date text <-> day number) and DEC (a number
// formatted to a count of decimal places).
#pragma once

#include <string>

namespace dialogs {

// date: trimmed in place. With an empty date and day > 0 the date of that
// day is written into `date` (day and err untouched); otherwise the date is
// read: day := its day number and err := 0, or day := 0 and err := -1.
void JUL(std::string& date, double& day, int& err);
// text := value formatted with `places` decimal places (0..9, 9 = round to a
// whole number); result := 42 when rounding changed the value (1..8 places),
// otherwise left as it was.
void DEC(int& places, double& value, std::string& text, int& result);

// The decimal text of a value as the number-to-text conversion gives it:
// no leading zero before the point, no trailing zeros, no leading blank.
std::string decimal_text(double value);

}  // namespace dialogs
