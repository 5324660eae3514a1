/*
 * Takes one field of an existing image by name and works on it. FIELDCHANGE asks through
 * FIELDNAMEASK until a name matches, then runs the field dialog on that field or reads its help
 * text, and returns a stage that leads back here. The function code decides the prompt wording,
 * the answer column and the branch taken. Between dialogs current_field serves as the field count;
 * change_field lends it to the dialog and sets it to a count again afterwards. Only the page shown
 * is in memory, so going to a field on a different page reloads and redraws the screen.
 */
#include "fielddefs/fieldchange.h"

#include <algorithm>
#include <string>

#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "dialogs/menus.h"
#include "fielddefs/ask.h"
#include "fielddefs/dialog.h"
#include "fielddefs/fieldpage.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"

namespace fielddefs {

using core::Context;
using core::Stage;
namespace {

constexpr int kBlinkFg = 32, kBlinkBg = 7;  // attribute 0x90

bool help_function(const Context& c) {
  return c.function_code() == 3;
}

// The number of fields of the image being worked on.
int field_total(const Context& c) {
  // The cap at kMaxFields keeps the loops over 1..count inside the field table.
  return std::min(static_cast<int>(c.img.field_total[c.image_slot()]), core::kMaxFields);
}

void show_change_prompt(Context& c) {
  if (help_function(c)) {
    dialogs::DON(c, 11);
    core::SHOWPROMPT(c, "FIELD(OR 'DONE'): ", 21, 1);
  } else {
    dialogs::DON(c, 7);
    core::SHOWPROMPT(c, "FIELD TO CHANGE(OR 'DONE'): ", 21, 1);
  }
}

bool browse_key(int result) {
  return result == dialogs::kInrRight || result == dialogs::kInrLeftEdge ||
         result == dialogs::kInrPgUp || result == dialogs::kInrPgDn;
}

// The field a browsing key leads to from f, wrapping at both ends.
int browse(int result, int f, int count) {
  // Stepping past an end lands on the far end, not on the remainder: with 45 fields PgDn from 30
  // gives 1 and PgUp from 20 gives 45. Before the first browsing key f is 0, so Right starts at
  // field 1 and Left at the last.
  switch (result) {
    case dialogs::kInrRight:
      return f + 1 > count ? 1 : f + 1;
    case dialogs::kInrLeftEdge:
      return f - 1 <= 0 ? count : f - 1;
    case dialogs::kInrPgUp:
      return f - 20 <= 0 ? count : f - 20;
    default:  // PgDn
      return f + 20 > count ? 1 : f + 20;
  }
}

// The customised help text of field f; every way out leads back to the
// change prompt.
void enter_help_text(Context& c, int f) {
  for (;;) {
    dialogs::DON(c, 9);
    core::CLEARROW(c, 21);
    core::SHOWPROMPT(c, "INPUT HELP TEXT:", 21, 1);
    core::CLEARROW(c, 22);
    dialogs::InrArgs a = question(c, 22, 1, 80, c.ft.field_help[f]);
    dialogs::INR(c, a);
    // An aborted entry leaves the stored text alone; an ending that is neither finished nor
    // aborted shows error 32 and asks again.
    if (finished(a.result)) c.ft.field_help[f] = a.answer;
    if (finished(a.result) || aborted(a.result)) break;
    core::SHOWERR(c, 32);
  }
  core::CLEARROW(c, 22);
  core::CLEARROW(c, 25);
}

// The dialog of field f as the change of a field by name runs it.
void change_field(Context& c, int f) {
  // The count is put aside here and passed as held, because current_field names the field edited
  // while the dialog runs.
  const int kept = c.ft.current_field;
  c.ft.current_field = f;
  show_field_page(c, f, kept);
  const DialogEnd end = FIELDDIALOG(c, DialogMode{.ask_type = true, .held = kept});
  if (end == DialogEnd::Defined) {
    c.ft.current_field = kept;
    return;
  }
  // After backing out, the count is taken from the image's own total and the screen returns to the
  // first page; a defined field keeps its page.
  c.ft.current_field = field_total(c);
  show_page_alone(c, 0);
}

}  // namespace

int FIELDNAMEASK(Context& c, int col, bool show, int& f) {
  f = 0;
  dialogs::InrArgs a = question(c, 21, col, 10, "");
  a.options = "/T:/";
  const int count = field_total(c);
  for (;;) {
    dialogs::INR(c, a);
    core::CLEARROW(c, 25);
    if (a.result == kNameEsc || a.result == kNameUp) return a.result;
    if (browse_key(a.result)) {
      // An image without fields has nothing to browse.
      if (count == 0) {
        core::BELL(c);
        continue;
      }
      f = browse(a.result, f, count);
      a.answer = c.ft.field_name[f];
      if (show) SHOWFIELD(c, f);
      // Added once however long the user browses. The closing slash of "/T:/" opens the new
      // option, giving "/T:/C:-1/".
      if (a.options.find("/C:-1/") == std::string::npos) a.options += "C:-1/";
      continue;
    }
    const std::string answer = core::upper(core::trim(a.answer));
    // Tested before the names, so the word ends the prompt even if a field is called that.
    if (answer == "DONE") return kNameDone;
    for (int k = 1; k <= count; ++k) {
      if (c.ft.field_name[k] == answer) {
        f = k;
        return kNameFound;
      }
    }
    return kNameMissing;
  }
}

void SHOWFIELD(Context& c, int f) {
  // SHOWFIELD runs in the middle of a name entry, so the cursor is put back at the end.
  const int row = c.screen.cursor_row(), col = c.screen.cursor_col();
  const int line = c.ft.field_line[f];
  if (line < 1 || line > 200) return;
  const int page = (line - 1) / 20 * 20;
  if (page != c.img.page_offset) {
    show_page_alone(c, page);
    // A page change redraws the screen, so the prompt has to be written again.
    show_change_prompt(c);
  }
  imagefile::SHOWFIELDNAMES(c);
  imagestore::READLINE(c, line);
  const std::string text = core::fit(c.img.image_line[line], core::kLineWidth);
  const int start = c.ft.field_col[f], len = c.ft.field_len[f];
  // The start must lie within the line or substr would throw; a length running past the end is
  // merely cut.
  if (start >= 1 && len >= 1 && start <= core::kLineWidth)
    core::SHOWAT(c, text.substr(start - 1, len), line - page, start, kBlinkFg, kBlinkBg);
  c.screen.set_cursor(row, col);
}

Stage FIELDCHANGE(Context& c) {
  imagefile::SHOWFIELDNAMES(c);
  int f = 0;
  for (;;) {
    show_change_prompt(c);
    // The answer begins right after the prompt of show_change_prompt, which is 18 or 28 characters
    // long; new wording there needs new columns here.
    const int r = FIELDNAMEASK(c, help_function(c) ? 19 : 29, true, f);
    if (r == kNameEsc) return Stage::Quit;
    if (r == kNameDone) return Stage::Reports;
    if (r == kNameFound) break;
    if (r == kNameUp)
      core::BELL(c);
    else
      core::SHOWERR(c, 5);
  }
  if (help_function(c)) {
    // A typed name, unlike a browsed one, has not been shown on the image yet.
    SHOWFIELD(c, f);
    core::CLEARROW(c, 25);
    enter_help_text(c, f);
  } else {
    change_field(c, f);
  }
  return Stage::FieldChange;
}

}  // namespace fielddefs
