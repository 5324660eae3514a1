/*
 * Writes the designer's texts, blanks and bells to the screen. The role routines pick their
 * colours from the hand-over block at each call and pass through SHOWAT to console::PUTSTR, so a
 * changed colour word shows from the next write on. Blanking is done by writing spaces in normal
 * colours. The one state kept here is last_message, which SHOWERRKEEP sets and CLEARLASTMSG uses
 * to know how much to blank.
 */
#include "core/screenio.h"

#include <string>

#include "core/constants.h"

namespace core {

void SHOWAT(Context& c, std::string_view text, int row, int col, int fg, int bg) {
  console::PUTSTR(c.screen, text, row, col, fg, bg);
}

void SHOWTEXT(Context& c, std::string_view text, int row, int col) {
  SHOWAT(c, text, row, col, c.text_colour(), c.background_colour());
}

void SHOWINVERSE(Context& c, std::string_view text, int row, int col) {
  SHOWAT(c, text, row, col, c.background_colour(), c.text_colour());
}

void SHOWPROMPT(Context& c, std::string_view text, int row, int col) {
  SHOWAT(c, text, row, col, c.prompt_colour(), c.background_colour());
}

void SHOWERRTEXT(Context& c, std::string_view text, int row, int col) {
  SHOWAT(c, text, row, col, c.error_colour(), c.background_colour());
  BELL(c);
}

void SHOWERR(Context& c, int n) {
  // A number outside the table is dropped silently, without text or bell.
  if (n < 1 || n > 34) return;
  SHOWERRTEXT(c, error_messages[n], 25, 1);
}

void SHOWERRKEEP(Context& c, int n) {
  if (n < 1 || n > 34) return;
  SHOWERRTEXT(c, error_messages[n], 24, 1);
  c.last_message = std::string(error_messages[n]);
}

// Blanks as many columns as the message has characters; last_message itself keeps its text.
void CLEARLASTMSG(Context& c) {
  if (c.last_message.empty()) return;
  SHOWTEXT(c, std::string(c.last_message.size(), ' '), 24, 1);
}

void CLEARROW(Context& c, int row, int width) {
  if (width <= 0) width = row == 25 ? 79 : 80;
  SHOWTEXT(c, std::string(static_cast<size_t>(width), ' '), row, 1);
}

void BLANKAT(Context& c, int row, int col, int width) {
  // Must come before the cast, which would turn a negative width into an enormous length.
  if (width <= 0) return;
  SHOWTEXT(c, std::string(static_cast<size_t>(width), ' '), row, col);
}

void BELL(Context& c) {
  c.screen.bell();
}

void CLEARSCREEN(Context& c) {
  SHOWTEXT(c, " ", 1, 1);
  c.screen.clear(normal_attr(c));
}

void SHOWPROCESSING(Context& c) {
  CLEARSCREEN(c);
  SHOWPROMPT(c, "Processing ...", 12, 30);
}

int MARKKIND(char ch) {
  const auto pos = kMarkChars.find(ch);
  // "#" is found at index 3 and gives 4; "A" is not found and gives 0, which stays distinct from
  // the 1 of a blank.
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

int MARKKIND(std::string_view ch) {
  // Only the first character of a longer text counts.
  return ch.empty() ? 1 : MARKKIND(ch.front());
}

uint8_t normal_attr(const Context& c) {
  return console::make_attr(c.text_colour(), c.background_colour());
}

uint8_t inverse_attr(const Context& c) {
  return console::make_attr(c.background_colour(), c.text_colour());
}

}  // namespace core
