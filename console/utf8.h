// UTF-8, in which the terminal and the host's text files speak Unicode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Writes u as 1 to 4 bytes at out (room for 4); returns how many.
int encode_utf8(char32_t u, char* out);
void append_utf8(std::string& out, char32_t u);

// The character that starts at s[i], i moved past it. false at a malformed
// sequence (a stray or missing continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF), i then unchanged.
bool next_utf8(std::string_view s, size_t& i, char32_t& u);

}  // namespace console
