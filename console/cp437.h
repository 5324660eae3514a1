// Code page 437, the character set of the screen cells and of every text the
// designer keeps, against Unicode, which the terminal speaks.
#pragma once

#include <cstdint>

namespace console {

// The character a cell byte shows: the graphic forms for 1..31 and 127, a
// blank for 0.
char32_t cp437_to_unicode(uint8_t byte);

// The byte a typed character stands for, or -1 when code page 437 has no such
// character. Never yields 0..31: a typed character must not turn into a
// control key.
int unicode_to_cp437(char32_t ch);

}  // namespace console
