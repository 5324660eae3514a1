// A secret typed at the terminal, such as a password: read without echo.
#pragma once

#include <optional>
#include <string>

namespace terminal {

// Whether standard input is a terminal.
bool input_is_terminal();

// A line of standard input without its line end. On a terminal the
// prompt goes to standard error and what is typed is not shown; nullopt
// at the end of the input.
std::optional<std::string> read_secret(const std::string& prompt);

}  // namespace terminal
