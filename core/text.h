// Small text helpers the dialogs and the image file share. Only blanks count
// as space here: the fields and files pad with blanks, and a tab or other
// control character is data.
#pragma once

#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

#include "imagedef/values.h"

namespace core {

// s without its leading and trailing blanks.
inline std::string trim(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// s without its trailing blanks.
inline std::string trim_right(std::string s) {
  const size_t e = s.find_last_not_of(' ');
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}

// Whether s is empty or only blanks.
inline bool is_blank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// The characters of a number as the checks of answers and bounds take it:
// a "-" in the first position only, digits, and (unless integer) at most one
// ".". The empty text passes.
inline bool numeric_text(std::string_view s, bool integer) {
  return imagedef::numeric_text(s, integer);
}

// s cut, or padded with blanks, to exactly width characters.
inline std::string fit(std::string_view s, size_t width) {
  std::string t(s.substr(0, width));
  t.resize(width, ' ');
  return t;
}

// The mark that stands in the last cell of a text cut to fit its place.
constexpr char kCutMark = '\xAF';  // code page 437 "»"

// s as it fits in width cells: unchanged when it fits, else its first
// width - 1 characters and the cut mark.
inline std::string fit_mark(std::string_view s, size_t width) {
  if (s.size() <= width) return std::string(s);
  if (width == 0) return {};
  return std::string(s.substr(0, width - 1)) + kCutMark;
}

inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

inline std::string lower(std::string_view s) {
  std::string l(s);
  for (char& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return l;
}

// Whether all of s is one decimal integer (a leading "-" allowed, no blank,
// no "+"), its value in out.
inline bool parse_int(std::string_view s, int& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return !s.empty() && ec == std::errc() && p == end;
}

}  // namespace core
