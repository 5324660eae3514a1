// The prompts every dialog asks through: INR with requirement "O", no
// bounds, and the caller's second text as INR's option string.
#include <algorithm>
#include <cctype>

#include "dialogs/inr.h"
#include "dialogs/menus.h"

namespace dialogs {
namespace {

// INR edits the copies held in a, so answer and second change only through the two assignments
// after the call. The caller gets INR's code unchanged.
int ask(core::Context& c, int row, int col, int width, const std::string& type, std::string& answer,
        std::string& second, int fg, int bg) {
  InrArgs a{.row = row,
            .col = col,
            .width = width,
            .type = type,
            .req = "O",
            .low = {},
            .high = {},
            .fg = fg,
            .bg = bg,
            .spare = 7,
            .answer = answer,
            .options = second,
            .result = 0};
  INR(c, a);
  answer = a.answer;
  second = a.options;
  // Runs for every result, so text left behind by Esc is upper-cased too. The lambda takes
  // unsigned char because toupper is undefined for the negative values that bytes above 127 have
  // where char is signed.
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  // Written on each call, so a flag from an earlier prompt does not linger. A refused answer, such
  // as one with code 3, counts as not aborted.
  c.input_aborted = a.result == kInrUp || a.result == kInrLeftEdge || a.result == kInrEsc ? 1 : 0;
  return a.result;
}

}  // namespace

int ASKFIELD(core::Context& c, int row, int col, int width, const std::string& type,
             std::string& answer, std::string& second) {
  return ask(c, row, col, width, type, answer, second, c.text_colour(), c.background_colour());
}

int ASKINVERSE(core::Context& c, int row, int col, int width, const std::string& type,
               std::string& answer, std::string& second) {
  return ask(c, row, col, width, type, answer, second, c.background_colour(), c.text_colour());
}

int ASKTEXT(core::Context& c, int row, int col, int width, std::string& answer) {
  std::string second;
  return ASKFIELD(c, row, col, width, "A", answer, second);
}

int ASKINT(core::Context& c, int row, int col, int width, std::string& answer, bool empty_first) {
  if (empty_first) answer.clear();
  std::string second;
  return ASKFIELD(c, row, col, width, "I", answer, second);
}

void PAUSETOP(core::Context& c) {
  c.screen.set_cursor(1, 1);
  // PAUSE takes style by reference, so it needs a variable here. Its result is dropped, as mode 1
  // has no Esc to report.
  int style = 1;
  PAUSE(c, style, 1);
}

}  // namespace dialogs
