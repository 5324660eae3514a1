#include "entry/charset.h"

#include <cstdint>

#include "console/cp437.h"

namespace entry {
namespace {

void put_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
int sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The character at s[i] of a sequence of n bytes; 0 when malformed.
char32_t decode(std::string_view s, size_t i, int n) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  char32_t u = n == 1 ? b0 : b0 & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return 0;
    u = (u << 6) | (b & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (n > 1 && u < kLeast[n]) return 0;
  if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return 0;
  return n == 1 && u == 0 ? U'\uFFFF' : u;  // NUL is well-formed
}

}  // namespace

std::string to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80 && b >= 32 && b != 127) {
      out += ch;
    } else {
      put_utf8(out, console::cp437_to_unicode(b));
    }
  }
  return out;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const int n = sequence_length(static_cast<unsigned char>(s[i]));
    if (n == 0 || i + static_cast<size_t>(n) > s.size() || decode(s, i, n) == 0) return false;
    i += static_cast<size_t>(n);
  }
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
    int n = sequence_length(b);
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) n = 1;
    const char32_t u = decode(s, i, n);
    const int byte = u == 0 || u == U'\uFFFF' ? -1 : console::unicode_to_cp437(u);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace entry
