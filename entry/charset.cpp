/*
 * Converts text between code page 437 and UTF-8, copying bytes 32 to 126 unchanged, as they are
 * the same in both, and sending the rest through the console's conversions.
 */
#include "entry/charset.h"

#include <cstdint>

#include "console/cp437.h"
#include "console/utf8.h"

namespace entry {

std::string to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 32 && b < 127)
      out += ch;
    else
      console::append_utf8(out, console::cp437_to_unicode(b));
  }
  return out;
}

bool valid_utf8(std::string_view s) {
  char32_t u = 0;
  for (size_t i = 0; i < s.size();)
    if (!console::next_utf8(s, i, u)) return false;
  return true;
}

std::string from_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 32 && b < 127) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t u = 0;
    // A sequence that does not decode is stepped over by one byte, and u = 0 makes it a '?'.
    if (!console::next_utf8(s, i, u)) ++i, u = 0;
    // NUL and the control characters stay out of the cells: no key types them.
    const int byte = u == 0 ? -1 : console::unicode_to_cp437(u);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace entry
