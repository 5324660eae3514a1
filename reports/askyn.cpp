/*
 * Repeats a one-character question until it gets Y, N or an abort, starting each try from the
 * default again.
 */
#include <string>

#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "reports/reports.h"

namespace reports {

int ASKYN(core::Context& c, const std::string& question, const std::string& dflt) {
  core::CLEARSCREEN(c);
  core::SHOWPROMPT(c, question, 14, 17);
  // One blank follows the question: 35 characters from column 17 end at 51, so the answer goes at
  // 53.
  const int col = 18 + static_cast<int>(question.size());
  for (;;) {
    std::string answer = dflt;
    dialogs::ASKTEXT(c, 14, col, 1, answer);
    // Tested before the answer, which may still hold the default.
    if (c.input_aborted) return 3;
    answer = core::trim(answer);
    if (answer.empty()) answer = dflt;
    if (answer == "Y") return 1;
    if (answer == "N") return 2;
    core::SHOWERR(c, 16);
  }
}

}  // namespace reports
