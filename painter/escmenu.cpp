#include "painter/escmenu.h"

#include <string>
#include <vector>

#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/menus.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"

namespace painter {
namespace {

using core::Context;
using core::Stage;

const std::vector<std::string> kMenu = {
    "",
    "SAVE",
    "CONTINUE",
    "RESTART",
    "QUIT",
    "SAVE allows you to store what you have done in this module and move onward",
    "CONTINUE allows you to resume what you were doing before you hit the <ESC> key",
    "RESTART allows you to clear out what you have previously done in this module",
    "QUIT allows you to exit this module as if you had never entered it",
};

// Finds the last line with text; page_offset holds it until a branch resets it.
void processing_pass(Context& c) {
  imagefile::CLEARSTATUS(c);
  core::CLEARROW(c, 25);
  core::SHOWPROMPT(c, "Processing ...", 21, 30);
  c.img.used_pages = 0;
  const bool scratch = imagestore::pages_in_scratch(c);
  const int fc = c.function_code();
  if (scratch) imagestore::PARKPAGE(c);
  c.img.page_offset = 0;
  for (int i = 1; i <= 200; ++i) {
    auto& line = c.img.image_line[i];
    if (scratch)
      imagestore::READLINE(c, i);
    else if (core::is_blank(line))
      line.clear();
    if (!core::is_blank(line)) c.img.page_offset = i;
    if (!scratch) continue;
    if (fc != 2 && fc != 3)
      imagestore::SAVELINE(c, i);
    else
      imagestore::WRITELINE(c, i);
  }
}

int CQRS(Context& c) {
  core::BLANKAT(c, 22, 1, 80);
  core::BLANKAT(c, 23, 1, 80);
  return dialogs::CHOOSE(c, kMenu, 4, 21, 24);
}

// The menu until a branch is taken; no choice, or SAVE on an image without
// text, shows it again without a second pass.
Stage menu(Context& c) {
  for (;;) {
    const int choice = CQRS(c);
    imagefile::CLEARSTATUS(c);
    switch (choice) {
      case 1:
        if (c.img.page_offset == 0) {
          core::SHOWERR(c, 26);
          core::BLANKAT(c, 23, 1, 80);
          continue;
        }
        return Stage::FieldScan;
      case 2:
        return continue_painting(c);
      case 3:
        return Stage::Restart;
      case 4:
        return Stage::Quit;
      default:
        continue;
    }
  }
}

}  // namespace

Stage continue_painting(Context& c) {
  if (c.img.load_mode == 1) imagestore::PADLINES(c);
  c.img.page_offset = 0;
  // The pass kept every line in memory; only the page stays there.
  if (imagestore::pages_in_scratch(c)) imagestore::reload_page_alone(c);
  imagefile::SHOWPAGE(c);
  // The loop does not redraw the legend the pass blanked.
  imagefile::SHOWLEGEND(c);
  imagefile::SHOWKEYS(c);
  return Stage::EditorLoop;
}

Stage esc_menu(Context& c) {
  processing_pass(c);
  return menu(c);
}

}  // namespace painter
