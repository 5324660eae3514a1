#include "console/utf8.h"

namespace console {

int encode_utf8(char32_t u, char* out) {
  if (u < 0x80) return out[0] = static_cast<char>(u), 1;
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (u >> 18));
  out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t u) {
  char buf[4];
  out.append(buf, static_cast<size_t>(encode_utf8(u, buf)));
}

bool next_utf8(std::string_view s, size_t& i, char32_t& u) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int n = 0;
  if (b0 < 0x80) {
    u = b0;
    ++i;
    return true;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF)
    n = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
    n = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4)
    n = 4;
  if (n == 0 || i + static_cast<size_t>(n) > s.size()) return false;
  char32_t v = b0 & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    v = (v << 6) | (b & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[n] || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return false;
  u = v;
  i += static_cast<size_t>(n);
  return true;
}

}  // namespace console
