/*
 * Takes the text of a request apart into names and values, and writes text out for HTML, JSON and
 * code page 437. The readers refuse the whole input at the first bad pair, so a caller never gets
 * half a form. parse_form splits at & and = before it decodes, so an escaped separator stays part
 * of its value, and looks for control characters after decoding, when escaped ones show. Its
 * values are still the bytes sent; to_cp437 is the separate step that checks them as UTF-8.
 */
#include "web/http_text.h"

#include <cstdio>

#include "console/cp437.h"
#include "console/utf8.h"

namespace web {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes from 0x80 up pass, so UTF-8 text is not refused here; whether it is well formed is not
// checked.
bool control(unsigned char c, bool line_ends) {
  if (c == '\t') return false;
  if (line_ends && (c == '\r' || c == '\n')) return false;
  return c < 0x20 || c == 0x7f;
}

bool clean(std::string_view s, bool line_ends) {
  for (char c : s)
    if (control(static_cast<unsigned char>(c), line_ends)) return false;
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside s: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, "A".
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      // Steps over the digits, and the loop steps over the percent sign. What was decoded is not
      // read again, so "%2541" gives "%41" and not "A".
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<FormFields> parse_form(std::string_view body) {
  FormFields out;
  while (!body.empty()) {
    const size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    // Doubled or trailing separators are let pass: "a=1&&b=2&" holds two fields.
    if (pair.empty()) continue;
    // Only the first = splits, so "a=b=c" is the value "b=c" under the name "a".
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    auto name = percent_decode(pair.substr(0, eq), true);
    auto value = percent_decode(pair.substr(eq + 1), true);
    // %0A is let through in a value but not in a name; %00 is refused in both.
    if (!name || !value || !clean(*name, false) || !clean(*value, true)) return std::nullopt;
    out.emplace_back(std::move(*name), std::move(*value));
  }
  return out;
}

// nullptr when the name is absent, which differs from a field sent empty. The pointer is into f
// and lasts only as long as f is unchanged.
const std::string* form_value(const FormFields& f, std::string_view name) {
  for (const auto& [n, v] : f)
    if (n == name) return &v;
  return nullptr;
}

// Values are taken as they stand, without percent decoding. One malformed cookie refuses the
// header with all its others.
std::optional<FormFields> parse_cookies(std::string_view header) {
  if (!clean(header, false)) return std::nullopt;
  FormFields out;
  while (!header.empty()) {
    const size_t semi = header.find(';');
    const std::string_view pair = trim_blanks(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    out.emplace_back(std::string(trim_blanks(pair.substr(0, eq))),
                     std::string(trim_blanks(pair.substr(eq + 1))));
  }
  return out;
}

// Both kinds of quotes are escaped, so the result also fits inside an attribute quoted either way.
std::string escape_html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      // JSON itself does not ask for <, > and & to be escaped; it keeps a "</script>" in the text
      // from ending a script element the string is written into.
      out += ch;
    } else if (c < 0x20 || ch == '<' || ch == '>' || ch == '&') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string utf8_of(std::string_view cp437) {
  std::string out;
  for (char ch : cp437)
    console::append_utf8(out, console::cp437_to_unicode(static_cast<uint8_t>(ch)));
  return out;
}

std::optional<std::string> to_cp437(std::string_view utf8) {
  std::string out;
  // next_utf8 moves i past the character it read, so the loop has no step of its own.
  for (size_t i = 0; i < utf8.size();) {
    char32_t u = 0;
    if (!console::next_utf8(utf8, i, u)) return std::nullopt;
    const int b = console::unicode_to_cp437(u);
    // One character without a byte refuses the whole text; nothing is replaced or dropped.
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

}  // namespace web
