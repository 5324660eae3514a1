// What the server reads of a request's text and writes into a page: the
// form body and its percent escapes, the cookies, and the escapes of HTML
// and JSON. Pure, so the parts a client controls are tested and fuzzed
// without a socket.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// %XX as its byte and, when plus_is_space, + as a blank; nullopt at a
// percent sign without two hex digits after it.
std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space);

// An application/x-www-form-urlencoded body: name=value pairs joined by &.
// nullopt when a pair has a bad escape, no "=", an empty name, or a name
// or value holding a control character other than a tab (a value's line
// ends aside, which a text box never sends anyway).
std::optional<FormFields> parse_form(std::string_view body);
// The value of the first field of that name.
const std::string* form_value(const FormFields& f, std::string_view name);

// A Cookie header's name=value pairs, separated by ";" and blanks. nullopt
// when a pair has no "=" or the header holds a control character.
std::optional<FormFields> parse_cookies(std::string_view header);

std::string escape_html(std::string_view s);
// s as a JSON string, quotes included; s is UTF-8.
std::string json_string(std::string_view s);

// Text of code page 437 as UTF-8, and back. to_cp437 gives nullopt when the
// text is no well-formed UTF-8 or holds a character code page 437 lacks
// or a control character.
std::string utf8_of(std::string_view cp437);
std::optional<std::string> to_cp437(std::string_view utf8);

}  // namespace web
