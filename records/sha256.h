// SHA-256 of a text, for the digest a verification keeps of the record it
// compared: no library of the system links one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace records {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The digest of everything added; the object is spent after it.
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buf_{};
  size_t used_ = 0;
  uint64_t length_ = 0;  // bytes added
};

// A digest in lower-case hexadecimal, 64 characters.
std::string hex_digest(const std::array<uint8_t, 32>& digest);
// The digest of bytes, so.
std::string sha256_hex(std::string_view bytes);

}  // namespace records
