/*
 * Converts between code points and UTF-8 bytes. Decoding in next_utf8 takes the length and first
 * bits from utf8_lead, adds six bits per continuation byte, and lets utf8_well_formed judge the
 * finished value.
 */
#include "console/utf8.h"

namespace console {

// The buffer needs room for four bytes; no terminator is written, and the returned length says how
// many count.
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

int utf8_lead(unsigned char lead, char32_t& bits) {
  int n = 0;
  if (lead < 0x80)
    n = 1;
  else if (lead >= 0xC2 && lead <= 0xDF)
    n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4;
  // The mask strips the length marker: for 0xE2, n is 3, 0x7F >> 3 is 0x0F, and 2 remains.
  bits = n == 1 ? lead : lead & (0x7F >> n);
  return n;
}

bool utf8_well_formed(char32_t v, int n) {
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return v >= kLeast[n] && !(v >= 0xD800 && v <= 0xDFFF) && v <= 0x10FFFF;
}

// The index must be below s.size() on entry. Both i and u change only on success, so a caller must
// step past bad bytes itself.
bool next_utf8(std::string_view s, size_t& i, char32_t& u) {
  char32_t v = 0;
  const int n = utf8_lead(static_cast<unsigned char>(s[i]), v);
  if (n == 0 || i + static_cast<size_t>(n) > s.size()) return false;
  for (int k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    v = (v << 6) | (b & 0x3F);
  }
  if (!utf8_well_formed(v, n)) return false;
  u = v;
  i += static_cast<size_t>(n);
  return true;
}

}  // namespace console
