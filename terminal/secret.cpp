/*
 * Reads one line from standard input with the terminal's echo off, then restores the saved
 * settings; piped input gets no prompt and no mode change.
 */
#include "terminal/secret.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace terminal {

bool input_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> read_secret(const std::string& prompt) {
  termios old{};
  const bool tty = input_is_terminal() && ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Still echoes the Enter key's newline, so later output starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  // Comes before the end-of-input return, so that path restores echo too.
  if (tty) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  if (!got) return std::nullopt;
  // getline drops only the line feed: "abc\r\n" arrives as "abc\r" and becomes "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace terminal
