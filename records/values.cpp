/*
 * Turns the text of a cell or an answer into something that can be compared, keyed, stored or
 * shown. comparable() is the centre: it trims the text and yields either a text or a double, and
 * compare() and value_key() work on that result. Dates go through a day number whichever way they
 * are written, so both spellings of a day meet there. Text that does not fit its kind gives
 * nullopt or passes unchanged, depending on the function, and nothing here keeps state between
 * calls.
 */
#include "records/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text.h"
#include "imagedef/values.h"

namespace records {
namespace {

bool digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// A number as INR writes it or a spreadsheet stores it: a sign, digits
// with at most one point, an exponent.
std::optional<double> number_of(std::string_view s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  for (; i < s.size() && digit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && digit(s[i]); ++i) ++digits;
  // A sign or a point alone is no number, while .5 and 5. both are.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1, exp_digits = 0;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    for (; j < s.size() && digit(s[j]); ++j) ++exp_digits;
    // An exponent needs a digit, so 1E and 1E+ are refused.
    if (exp_digits == 0) return std::nullopt;
    i = j;
  }
  if (i != s.size()) return std::nullopt;
  // from_chars reads a minus sign but no plus sign. The scan above has already ruled out a second
  // sign behind it.
  if (s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for a double, such as 1E999, is refused here although its spelling passed
  // the scan.
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v == 0 ? 0.0 : v;  // -0 is 0
}

// day_number answers 0 for text that is no date, which becomes nullopt here.
std::optional<double> jul_day(const std::string& text, TwoDigitYears years) {
  const long long day = imagedef::day_number(text, years);
  if (day == 0) return std::nullopt;
  return static_cast<double>(day);
}

// The stored form is tried first, and years matters just for text that is not in that form.
std::optional<double> date_day(std::string_view s, TwoDigitYears years) {
  if (auto d = iso_day(s)) return d;
  return jul_day(std::string(s), years);
}

// Year, month and day of a day number, through its date text.
bool date_of_day(double day, int& y, int& m, int& d) {
  const std::string text = imagedef::date_text(static_cast<long long>(day));
  return std::sscanf(text.c_str(), "%d/%d/%d", &m, &d, &y) == 3;
}

// Both characters must exist and be digits, which callers check first: 07 gives 7.
int two(std::string_view s, size_t at) {
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// An empty text counts as no digits.
bool all_digits(std::string_view s) {
  for (char ch : s)
    if (!digit(ch)) return false;
  return !s.empty();
}

}  // namespace

ValueKind kind_of(char type, char req, int stamp) {
  if (req == 'S' && (stamp == 2 || stamp == 4)) return ValueKind::kTime;
  switch (type) {
    case 'N':
      return ValueKind::kNumber;
    case 'I':
      return ValueKind::kInteger;
    case 'D':
      return ValueKind::kDate;
    default:
      return ValueKind::kText;
  }
}

const char* kind_name(ValueKind k) {
  switch (k) {
    case ValueKind::kNumber:
      return "number";
    case ValueKind::kInteger:
      return "integer";
    case ValueKind::kDate:
      return "date";
    case ValueKind::kTime:
      return "time";
    case ValueKind::kText:
      break;
  }
  return "text";
}

const char* kind_words(ValueKind k) {
  // The words are indexed by the enum's value, so they must stay in the order of ValueKind.
  static const char* const kWords[] = {"any text", "a number", "a whole number",
                                       "a date (month/day/year)", "a time"};
  return kWords[static_cast<int>(k)];
}

std::optional<Comparable> comparable(ValueKind k, std::string_view value, TwoDigitYears years) {
  const std::string t = core::trim(value);
  switch (k) {
    case ValueKind::kText:
    case ValueKind::kTime:
      return Comparable{t, 0};
    case ValueKind::kNumber:
    case ValueKind::kInteger:
      if (auto v = number_of(t)) return Comparable{{}, *v};
      return std::nullopt;
    case ValueKind::kDate:
      if (auto d = date_day(t, years)) return Comparable{{}, *d};
      return std::nullopt;
  }
  return std::nullopt;
}

// Both sides must come from comparable() with this same kind, since it fills either the text or
// the number. Subtracting the two tests gives 1, 0 or -1.
int compare(ValueKind k, const Comparable& a, const Comparable& b) {
  if (k == ValueKind::kText || k == ValueKind::kTime) {
    const int c = a.text.compare(b.text);
    return (c > 0) - (c < 0);
  }
  return (a.number > b.number) - (a.number < b.number);
}

// Numbers are written in the shortest form that reads back the same, so 5, 5.0 and 5E0 all give 5.
// A date's key is its day number, and 32 characters hold any double in this form.
std::optional<std::string> value_key(ValueKind k, std::string_view value, TwoDigitYears years) {
  auto c = comparable(k, value, years);
  if (!c) return std::nullopt;
  if (k == ValueKind::kText || k == ValueKind::kTime) return std::move(c->text);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, c->number);
  return std::string(buf, r.ptr);
}

std::optional<double> iso_day(std::string_view s) {
  const std::string t = core::trim(s);
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  const std::string_view v(t);
  if (!all_digits(v.substr(0, 4)) || !all_digits(v.substr(5, 2)) || !all_digits(v.substr(8, 2)))
    return std::nullopt;
  // 2026-03-04 is rewritten as 3/4/2026 and read like a typed date, so a date that day_number
  // refuses is refused here too. The year has four digits, so the default reading of short years
  // is enough.
  const std::string jul = std::to_string(two(v, 5)) + "/" + std::to_string(two(v, 8)) + "/" +
                          std::string(v.substr(0, 4));
  return jul_day(jul, {});
}

std::string stored_form(ValueKind k, std::string_view value, TwoDigitYears years) {
  if (k != ValueKind::kDate) return std::string(value);
  const auto day = date_day(value, years);
  int y = 0, m = 0, d = 0;
  // A value that is no date, or whose day cannot be turned back into a date, is returned as it
  // came. Otherwise 3/4/2026 becomes 2026-03-04.
  if (!day || !date_of_day(*day, y, m, d)) return std::string(value);
  return iso_date(Moment{y, m, d, 0, 0, 0});
}

std::string form_value(ValueKind k, std::string_view stored) {
  if (k != ValueKind::kDate) return std::string(stored);
  const auto day = iso_day(stored);
  if (!day) return std::string(stored);
  return imagedef::date_text(static_cast<long long>(*day));
}

bool normal_value(char type, int width, std::string& value, TwoDigitYears years) {
  // The cut comes before the trim, so leading blanks use up width: two blanks and 12 in a width of
  // 3 leave 1. A negative width counts as 0.
  value = core::trim(value.substr(0, static_cast<size_t>(std::max(width, 0))));
  // An empty answer passes for each type, so whether a field must be filled is not decided here.
  if (value.empty()) return true;
  switch (type) {
    case 'N':
    case 'I': {
      if (!imagedef::number_answer(value, type == 'I')) return false;
      bool rounded = false;
      // The normal form need not be as long as what was typed, so it is cut to the width again.
      value = imagedef::number_text(0, imagedef::value_of(value), rounded)
                  .substr(0, static_cast<size_t>(std::max(width, 0)));
      return true;
    }
    case 'D': {
      const long long day = imagedef::day_number(value, years);
      if (day == 0) return false;
      const std::string full = imagedef::date_text(day);
      // A current_year of 0 is the default reading, which leaves the date as typed. In a window,
      // 1/4/27 becomes 1/4/2027 if the width is at least 8, and stays short in a narrower field.
      if (years.current_year != 0 && static_cast<int>(full.size()) <= width) value = full;
      return true;
    }
    default:
      return true;
  }
}

std::optional<Moment> parse_moment(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS
  if (s.size() != 19 || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  // iso_day trims its text, but these are exactly ten characters and it wants ten left, so a blank
  // among them fails.
  if (!iso_day(s.substr(0, 10))) return std::nullopt;
  for (size_t at : {11u, 14u, 17u})
    if (!all_digits(s.substr(at, 2))) return std::nullopt;
  Moment m{std::atoi(std::string(s.substr(0, 4)).c_str()),
           two(s, 5),
           two(s, 8),
           two(s, 11),
           two(s, 14),
           two(s, 17)};
  // Hour 24 and a leap second of 60 are refused.
  if (m.hour > 23 || m.minute > 59 || m.second > 59) return std::nullopt;
  return m;
}

std::string iso_date(const Moment& m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", m.year, m.month, m.day);
  return buf;
}

std::string iso_time(const Moment& m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", m.hour, m.minute, m.second);
  return buf;
}

}  // namespace records
