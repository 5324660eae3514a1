// The few text helpers the image definition needs; only blanks count as
// space, as the fields and the file pad with blanks.
#pragma once

#include <string>
#include <string_view>

namespace imagedef {

// The blanks at both ends left out, without a copy.
inline std::string_view trim_view(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

inline std::string trim(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

inline std::string trim_right(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(0, e == std::string_view::npos ? 0 : e + 1));
}

inline std::string fit(std::string_view s, size_t width) {
  std::string t(s.substr(0, width));
  t.resize(width, ' ');
  return t;
}

inline std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& ch : u)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return u;
}

}  // namespace imagedef
