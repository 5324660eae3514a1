// The clerk's characters (code page 437, as the screen and the image hold
// them) against the worksheet's (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace records {

// Code page 437 text as UTF-8; control bytes as their graphic forms, so
// every byte survives.
std::string to_utf8(std::string_view cp437);

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view s);

// UTF-8 as code page 437; a character the code page lacks becomes '?'.
// Pre: valid_utf8(s).
std::string from_utf8(std::string_view s);

// Text from a file, as a message quotes it (code page 437, as messages
// are): at most kQuotedChars of its characters, the cut mark after them;
// control characters, and characters whose code page form is one, as
// escapes ("\x1b", "\u2190"), so no file can drive the terminal its
// message is shown on. outside_utf8 takes a sheet's UTF-8 (a byte that is
// no UTF-8 as "\xff"), outside_cp437 a file's bytes as they stand.
constexpr size_t kQuotedChars = 60;
std::string outside_utf8(std::string_view utf8);
std::string outside_cp437(std::string_view cp437);

}  // namespace records
