/*
 * Converts text between code page 437 and UTF-8, and prepares text from files for quoting in
 * messages. to_utf8 and from_utf8 carry cell text across, printable ASCII passing unchanged and
 * the rest going through the console tables. The two outside functions share the escape helper and
 * the length limit, and differ in whether they walk characters or bytes.
 */
#include "records/charset.h"

#include <cstdint>
#include <cstdio>

#include "console/cp437.h"
#include "console/utf8.h"
#include "core/text.h"

namespace records {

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
  // next_utf8 moves i past each character it accepts, so the loop has no step of its own; empty
  // text is valid.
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
    // A malformed byte is stepped over singly, which keeps the loop moving, and comes out as '?'
    // like NUL does.
    if (!console::next_utf8(s, i, u)) ++i, u = 0;
    // NUL and the control characters stay out of the cells: no key types them.
    const int byte = u == 0 ? -1 : console::unicode_to_cp437(u);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

namespace {

void escape(std::string& out, const char* form, unsigned value) {
  char buf[12];
  std::snprintf(buf, sizeof buf, form, value);
  out += buf;
}

// One character of outside text onto out.
void put_outside(std::string& out, char32_t u, int cp437) {
  if (u < 0x20 || u == 0x7F)
    escape(out, "\\x%02x", static_cast<unsigned>(u));
  else if (u >= 0x80 && u <= 0x9F)
    escape(out, "\\u%04x", static_cast<unsigned>(u));
  else if (cp437 < 0)
    out += '?';
  else if (cp437 == 0x7F)
    escape(out, "\\u%04x", static_cast<unsigned>(u));
  else
    out += static_cast<char>(cp437);
}

}  // namespace

std::string outside_utf8(std::string_view s) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++chars) {
    // Tested only while input is left, so exactly 60 characters come back without the mark and a
    // 61st brings it. An escape counts as one character, so the result can be longer than 60
    // bytes.
    if (chars == kQuotedChars) return out + core::kCutMark;
    char32_t u = 0;
    if (!console::next_utf8(s, i, u)) {
      escape(out, "\\x%02x", static_cast<unsigned char>(s[i++]));
      continue;
    }
    put_outside(out, u, console::unicode_to_cp437(u));
  }
  return out;
}

std::string outside_cp437(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == kQuotedChars) return out + core::kCutMark;
    const auto b = static_cast<uint8_t>(s[i]);
    // Bytes from 0x80 up pass as they are: here they are code page characters, not control codes.
    if (b < 0x20 || b == 0x7F)
      escape(out, "\\x%02x", b);
    else
      out += static_cast<char>(b);
  }
  return out;
}

}  // namespace records
