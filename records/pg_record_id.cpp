/*
 * Draws 16 bytes from getrandom, marks them as a version 4 UUID and writes them as 36 characters
 * of lower-case hex and dashes.
 */
#include "records/pg_record_id.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace records {

namespace {

bool random_bytes(uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    // A signal may interrupt the call before it gives any byte; a short read is continued below.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string new_record_id(std::string& out) {
  std::array<uint8_t, 16> b{};
  if (!random_bytes(b.data(), b.size()))
    return std::string("no record id can be made: ") + std::strerror(errno);
  // The fixed bits overwrite random ones: 0xff becomes 0x4f here and 0xbf in byte 8.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  out.clear();
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0f];
  }
  return "";
}

}  // namespace records
