// The clerk's characters (code page 437, as the screen and the image hold
// them) against the worksheet's (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace entry {

// Code page 437 text as UTF-8; control bytes as their graphic forms, so
// every byte survives.
std::string to_utf8(std::string_view cp437);

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view s);

// UTF-8 as code page 437; a character the code page lacks becomes '?'.
// Pre: valid_utf8(s).
std::string from_utf8(std::string_view s);

}  // namespace entry
