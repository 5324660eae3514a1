// UTF-8, in which the terminal and the host's text files speak Unicode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Writes u as 1 to 4 bytes at out (room for 4); returns how many.
int encode_utf8(char32_t u, char* out);
void append_utf8(std::string& out, char32_t u);

// The length of the sequence a lead byte starts (1 for ASCII), 0 for a
// byte that starts none; bits: the lead's own bits of the character.
int utf8_lead(unsigned char lead, char32_t& bits);
// Whether v, read from a sequence of n bytes, is a character: no overlong
// form, no surrogate, at most U+10FFFF.
bool utf8_well_formed(char32_t v, int n);

// The character that starts at s[i], i moved past it. false at a malformed
// sequence (a stray or missing continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF), i then unchanged.
bool next_utf8(std::string_view s, size_t& i, char32_t& u);

}  // namespace console
