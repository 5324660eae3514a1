#include "imagedef/values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imagedef/text.h"

namespace imagedef {
namespace {

constexpr size_t kMaxDigits = 15;

constexpr std::array<int, 13> kMonthLength = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_leap(long long y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

long long floor_div(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day number of 0 January of year y (the day before 1 January).
long long year_start(long long y) {
  return 365 * y + floor_div(y - 1, 4) - floor_div(y - 1, 100) + floor_div(y - 1, 400) + 1;
}

long long day_of(long long month, long long day, long long year) {
  long long n = day;
  for (int m = 1; m < month; ++m) n += kMonthLength[m];
  n += year_start(year);
  if (month > 2 && is_leap(year)) ++n;
  return n;
}

// The number a part of the date denotes; blanks inside are ignored. The
// scan has already refused every character but digits and blanks.
long long part_value(std::string_view part) {
  long long v = 0;
  for (char ch : part) {
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
  }
  return v;
}

struct DateParts {
  std::string_view month, day, year;
};

bool split_date(std::string_view t, DateParts& parts) {
  int seps = 0;
  size_t first = 0, second = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char ch = t[i];
    if (ch == '-' || ch == '/') {
      if (++seps == 1) first = i;
      if (seps == 2) second = i;
    } else if (ch != ' ' && (ch < '0' || ch > '9')) {
      return false;
    }
  }
  if (seps == 2) {
    if (first == 0 || second == first + 1 || second == t.size() - 1) return false;
    parts = {t.substr(0, first), t.substr(first + 1, second - first - 1), t.substr(second + 1)};
    return true;
  }
  if (seps == 0 && t.size() == 6) {
    parts = {t.substr(0, 2), t.substr(2, 2), t.substr(4, 2)};
    return true;
  }
  return false;
}

// The day number of a date text, or 0 when it is not a valid date.
long long read_date(std::string_view t, TwoDigitYears years) {
  if (t.size() < 5 || t.size() > 10) return 0;
  DateParts parts;
  if (!split_date(t, parts)) return 0;
  const long long month = part_value(parts.month);
  if (month < 1 || month > 12) return 0;
  const std::string_view year_text = trim_view(parts.year);
  if (year_text.size() > 4) return 0;
  long long year = part_value(year_text);
  // The window gives every two digits a year; the fixed century tests the
  // range first, so 00 stays no year.
  if (years.current_year != 0 && year_text.size() == 2)
    year = window_year(static_cast<int>(year), years.current_year);
  if (year < 1 || year > 2200) return 0;
  if (years.current_year == 0 && year_text.size() == 2) year += years.century;
  const long long day = part_value(parts.day);
  const long long last = month == 2 && is_leap(year) ? 29 : kMonthLength[month];
  if (day < 1 || day > last) return 0;
  return day_of(month, day, year);
}

std::string date_of(long long n) {
  // The year whose 1 January is on or before day n: estimate, then correct.
  long long y = floor_div(n * 400, 146097);
  while (year_start(y) + 1 > n) --y;
  while (year_start(y + 1) + 1 <= n) ++y;
  long long rest = n - year_start(y);  // 1-based day of the year
  int m = 1;
  for (; m < 12; ++m) {
    const long long len = m == 2 && is_leap(y) ? 29 : kMonthLength[m];
    if (rest <= len) break;
    rest -= len;
  }
  // A two-digit year would read back as 19xx, so years 10 to 99 keep four
  // digits.
  std::string year = std::to_string(y);
  if (year.size() == 2) year = "00" + year;
  return std::to_string(m) + "/" + std::to_string(rest) + "/" + year;
}

// The digits of |v| rounded to 15 significant digits and the decimal
// exponent of the first one.
void significant_digits(double v, std::string& digits, int& exponent) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  const std::string s(buf);
  const auto e = s.find('e');
  digits = s.substr(0, 1) + s.substr(2, e - 2);
  exponent = std::stoi(s.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string plain_text(const std::string& digits, int exponent) {
  const int count = static_cast<int>(digits.size());
  if (exponent < 0) return "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  if (exponent + 1 >= count)
    return digits + std::string(static_cast<size_t>(exponent + 1 - count), '0');
  return digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<size_t>(exponent + 1));
}

std::string exponent_text(const std::string& digits, int exponent) {
  std::string s = digits.substr(0, 1);
  if (digits.size() > 1) s += "." + digits.substr(1);
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return s + buf;
}

std::string whole_number_text(double value) {
  std::string t = decimal_text(value >= 0 ? value + 0.5 : value - 0.5);
  if (t.find('E') != std::string::npos) return t;
  const auto dot = t.find('.');
  if (dot == 0) return "0";
  if (dot != std::string::npos) t.erase(dot);
  return t == "-" ? "0" : t;
}

std::string places_text(int places, double value, bool& rounded) {
  // The unit read from its text, so it is the same double as the written
  // constant. It is 5 in the place after the last one kept, for 8 places as
  // well: the unit of 7 places would show in the eighth digit.
  const std::string unit_text = "." + std::string(static_cast<size_t>(places), '0') + "5";
  const double unit = std::strtod(unit_text.c_str(), nullptr);
  const double rounded_value = value >= 0 ? value + unit : value - unit;
  if (rounded_value != value) rounded = true;
  std::string t = decimal_text(rounded_value);
  if (t.find('E') != std::string::npos) return t;
  if (t.find('.') == std::string::npos) t += '.';
  t += std::string(static_cast<size_t>(places), '0');
  return t.substr(0, t.find('.') + 1 + static_cast<size_t>(places));
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

size_t take_digits(std::string_view s, size_t& i, std::string& out) {
  const size_t from = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  out.append(s.substr(from, i - from));
  return i - from;
}

// Up to 15 digits and nothing after them: a whole number a double holds
// exactly, read without the text conversion. False when it is not one.
bool small_whole_number(std::string_view s, double& v) {
  size_t i = s.empty() || (s[0] != '+' && s[0] != '-') ? 0 : 1;
  const size_t digits_from = i;
  long long n = 0;
  // Past 15 digits the number is not one of these: n stops growing, so a
  // long run of digits cannot overflow it.
  for (; i < s.size() && is_digit(s[i]); ++i)
    if (i - digits_from < kMaxDigits) n = n * 10 + (s[i] - '0');
  const size_t digits = i - digits_from;
  if (digits == 0 || digits > kMaxDigits) return false;
  if (i < s.size() && (s[i] == '.' || s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd'))
    return false;
  v = static_cast<double>(n);
  if (s[0] == '-') v = -v;
  return true;
}

}  // namespace

int window_year(int two_digits, int current_year) {
  const long long first = current_year - 80;
  const long long year = floor_div(first, 100) * 100 + two_digits;
  return static_cast<int>(year < first ? year + 100 : year);
}

long long day_number(std::string_view date, int two_digit_century) {
  return read_date(trim_view(date), {two_digit_century, 0});
}

long long day_number(std::string_view date, TwoDigitYears years) {
  return read_date(trim_view(date), years);
}

std::string date_text(long long day) {
  return date_of(day < 1 ? 1 : day);
}

// The conversion keeps 15 significant digits, as many as a double holds
// exactly in decimal. Plain notation covers every value from 1E-20 up to
// 16 digits before the point; beyond that the text takes an exponent
// ("1.5E+20"), which DEC then leaves as it is.
std::string decimal_text(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  std::string digits;
  int exponent = 0;
  significant_digits(value, digits, exponent);
  const std::string sign = value < 0 ? "-" : "";
  if (exponent < -20 || exponent > 15) return sign + exponent_text(digits, exponent);
  return sign + plain_text(digits, exponent);
}

std::string number_text(int places, double value, bool& rounded) {
  rounded = false;
  if (places == 9) return whole_number_text(value);
  if (places >= 1 && places <= 8) return places_text(places, value, rounded);
  return decimal_text(value);
}

bool numeric_text(std::string_view s, bool integer) {
  bool point = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '-' && i == 0) continue;
    if (ch == '.' && !integer && !point) {
      point = true;
      continue;
    }
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

bool number_answer(std::string_view s, bool integer) {
  return s.size() <= kMaxDigits && numeric_text(s, integer);
}

double value_of(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  std::string num;
  if (s[i] == '-' || s[i] == '+') num += s[i++];
  bool point = false;
  for (; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      num += ch;
    } else if (ch == '.' && !point) {
      point = true;
      num += ch;
    } else {
      break;
    }
  }
  if (num.find_first_of("0123456789") == std::string::npos) return 0;
  // strtod, not stod: a bound of a thousand digits must not throw.
  return std::strtod(num.c_str(), nullptr);
}

double number_item_value(std::string_view s) {
  double v = 0;
  if (small_whole_number(s, v)) return v;
  size_t i = 0;
  std::string t;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') t += '-';
    ++i;
  }
  size_t n = take_digits(s, i, t);
  if (i < s.size() && s[i] == '.') {
    t += s[i++];
    n += take_digits(s, i, t);
  }
  if (n == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    std::string e = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) e += s[j++];
    if (take_digits(s, j, e) > 0) t += e;
  }
  v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  return res.ec == std::errc() ? v : 0;
}

BoundVerdict within_bounds(char type, const std::string& value, const std::string& low,
                           const std::string& high, int two_digit_century) {
  switch (type) {
    case 'A':
      return value < low || value > high ? BoundVerdict::kOutside : BoundVerdict::kInside;
    case 'D': {
      const long long day = day_number(value, two_digit_century);
      const long long low_day = day_number(low, two_digit_century);
      if (low_day == 0) return BoundVerdict::kBadBoundDate;
      if (day < low_day) return BoundVerdict::kOutside;
      const long long high_day = trim(high).empty() ? low_day : day_number(high, two_digit_century);
      if (high_day == 0) return BoundVerdict::kBadBoundDate;
      return day > high_day ? BoundVerdict::kOutside : BoundVerdict::kInside;
    }
    case 'N':
    case 'I': {
      const double v = value_of(value);
      return v < value_of(low) || v > value_of(high) ? BoundVerdict::kOutside
                                                     : BoundVerdict::kInside;
    }
    default:
      return BoundVerdict::kInside;
  }
}

}  // namespace imagedef
