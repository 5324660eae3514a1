// IDD, the definition listing, and the screen print of the painted pages.
#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "dialogs/menus.h"
#include "fileaccess/go.h"
#include "imagedef/check.h"
#include "imagedef/convert.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"
#include "reports/reports.h"

namespace reports {

using core::Context;
namespace {

constexpr int kListingFile = 8;
constexpr int kPrintFile = 3;
constexpr int kPageLines = 20;
constexpr int kPauseAt = 17;  // lines counted on a screen page before the pause

// text placed from print position col (counted from 1) of the line.
void place(std::string& line, int col, const std::string& text) {
  if (line.size() < static_cast<size_t>(col - 1)) line.resize(static_cast<size_t>(col - 1), ' ');
  line += text;
}

// A bound side as the listing shows it.
std::string bound_text(const imagedef::Bound& b) {
  switch (b.form) {
    case imagedef::Bound::Form::kField:
      return "Field:(" + b.operand() + ")";
    case imagedef::Bound::Form::kCell:
      return "Cell:(" + b.operand() + ")";
    default:
      return b.text;
  }
}

std::string list_text(const imagedef::Check& check, int len) {
  std::string text = "List: ";
  for (const auto& entry : check.entries(len)) text += entry + " ";
  return text;
}

// The text at position 38; empty for no check (the line then ends in a blank).
// A stamp field shows its kind and nothing else; an unset check shows as
// bounds on nothing, as the scan left it.
std::string attribute_text(const core::FieldTable& t, int k) {
  const imagedef::Check check = core::check_at(t, k);
  const bool stamp = t.field_req[k] == 'S';
  switch (check.kind) {
    case imagedef::CheckKind::kStamp:
      return imagedef::stamp_words(check.stamp);
    case imagedef::CheckKind::kExternal:
      return "Verify: " + check.text;
    case imagedef::CheckKind::kRange:
      return "Range name: " + check.text;
    case imagedef::CheckKind::kDisplay:
      return "Display field";
    case imagedef::CheckKind::kUnique:
      return "Unique";
    case imagedef::CheckKind::kList:
      return list_text(check, t.field_len[k]);
    case imagedef::CheckKind::kNone:
    case imagedef::CheckKind::kOther:
      return "";
    case imagedef::CheckKind::kUnset:
      if (stamp) return "";
      break;
    case imagedef::CheckKind::kBounds:
      break;
  }
  return "Bound: " + bound_text(check.low) + " to " + bound_text(check.high);
}

// Lines a field adds to the page counter. The header counts 6 and a bound 2
// although fewer lines are printed; a list counts its field line and its
// blank line, and a line longer than the screen the rows it takes there, so
// that a page cannot run past the screen.
int counted_lines(const core::FieldTable& t, int k, const std::vector<std::string>& printed) {
  const imagedef::CheckKind kind = core::check_at(t, k).kind;
  const bool two = kind == imagedef::CheckKind::kList || kind == imagedef::CheckKind::kBounds ||
                   (kind == imagedef::CheckKind::kUnset && t.field_req[k] != 'S');
  int n = two ? 2 : 1;
  if (!core::is_blank(t.field_help[k])) ++n;
  int rows = 0;
  for (const auto& l : printed) rows += std::max(1, static_cast<int>((l.size() + 79) / 80));
  return std::max(n, rows);
}

// A report failure ends the report, never the run: it is shown on row 25
// until a key is pressed, and the report step goes on.
void show_report_failure(Context& c, int err) {
  std::string text = "Report not completed, error" + imagefile::number_form(err);
  const std::string& said = c.dos.device_message();
  if (err == dos::kErrDeviceFault && !said.empty()) text += "- " + said;
  core::CLEARROW(c, 25);
  core::SHOWERRTEXT(c, core::fit(text, 79), 25, 1);
  console::GETKEY(c.keys);
}

// Opens the device as fileno, falling back to the screen; true when the
// report goes to the screen. A printer file that an earlier report of this
// save wrote is written on, so that report is kept.
bool open_report(Context& c, const std::string& device, int fileno, bool append) {
  if (fileaccess::go(c, device, fileno, 0, append ? "A" : "O") == 0)
    return core::upper(core::trim(device)) == "SCRN:";
  c.dos.close(fileno);
  fileaccess::go(c, "SCRN:", fileno, 0, "O");
  return true;
}

// Writes the lines; false (after the failure is shown) when a write failed.
bool print_lines(Context& c, int fileno, const std::vector<std::string>& lines) {
  for (const auto& l : lines)
    if (const int e = c.dos.write_line(fileno, l)) {
      c.dos.close(fileno);
      show_report_failure(c, e);
      return false;
    }
  return true;
}

// The listing's fields; false when it stopped (a failure or Esc).
bool list_fields(Context& c, bool paging) {
  const core::FieldTable& t = c.ft;
  const int n = std::min(c.img.field_total[static_cast<size_t>(c.image_slot())], core::kMaxFields);
  int counter = 0;
  for (int k = 1; k <= n; ++k) {
    if (counter == 0) {
      if (!print_lines(c, kListingFile, listing_header(c.image_name(), n, c.img.page_count)))
        return false;
      counter = 6;
    }
    const std::vector<std::string> lines = field_listing(t, k);
    if (!print_lines(c, kListingFile, lines)) return false;
    counter += counted_lines(t, k, lines);
    if (paging && counter >= kPauseAt) {
      int style = 1;
      const int r = dialogs::PAUSE(c, style, 2);
      core::CLEARSCREEN(c);
      if (r == dialogs::kInrEsc) return true;
      counter = 0;
    }
  }
  if (paging && counter != 0) {
    int style = 1;
    dialogs::PAUSE(c, style, 1);
  }
  return true;
}

// A page of the screen print shown on the screen stays until a key; false
// when the user left with Esc.
bool page_read(Context& c) {
  int style = 1;
  const int r = dialogs::PAUSE(c, style, 2);
  core::CLEARSCREEN(c);
  return r != dialogs::kInrEsc;
}

}  // namespace

std::vector<std::string> listing_header(const std::string& name, int fields, int pages) {
  std::string cols = "Fld# Field Name";
  place(cols, 17, "Col");
  place(cols, 22, "Len");
  place(cols, 27, "Type");
  place(cols, 32, "Req");
  place(cols, 38, "Attributes");
  return {"Image: " + name,
          "#Fields: " + std::to_string(fields) + " #Pages: " + std::to_string(pages) + " V1.0",
          cols};
}

std::vector<std::string> field_listing(const core::FieldTable& t, int k) {
  std::string line = core::trim_right(imagefile::number_form(k));
  place(line, 6, t.field_name[k]);
  place(line, 17, imagedef::colnam(t.field_sheet_col[k]));
  place(line, 21, imagefile::number_form(t.field_len[k]));
  place(line, 27, t.field_type[k].substr(0, 1));
  place(line, 32, std::string(1, static_cast<char>(t.field_req[k])));
  const std::string attr = attribute_text(t, k);
  if (attr.empty())
    line += " ";
  else
    place(line, 38, attr);
  std::vector<std::string> lines = {line};
  if (core::check_at(t, k).kind == imagedef::CheckKind::kList) lines.push_back(" ");
  if (!core::is_blank(t.field_help[k])) lines.push_back(t.field_help[k]);
  return lines;
}

void IDD(Context& c, int destination, bool append) {
  const bool printer = destination == 1;
  std::string device = "SCRN:";
  if (printer) {
    device = c.hb.get_text(core::Item::printer_device);
    if (core::upper(core::trim(device)) == "PRT1:") device = "LPT1:";
  }
  // A printer listing that falls back to the screen pauses as the screen
  // listing does: otherwise the next question would wipe it unread.
  const bool on_screen = open_report(c, device, kListingFile, append);
  core::CLEARSCREEN(c);
  if (!list_fields(c, on_screen)) return;
  if (const int e = c.dos.close(kListingFile)) show_report_failure(c, e);
}

void screen_print(Context& c, bool append) {
  const bool on_screen =
      open_report(c, c.hb.get_text(core::Item::printer_device), kPrintFile, append);
  if (on_screen) core::CLEARSCREEN(c);  // the question would run into the first page
  const bool paged = imagestore::pages_in_scratch(c);
  for (int i = 1; i <= kPageLines * c.img.used_pages; ++i) {
    if (paged) imagestore::READLINE(c, i);
    std::string text = c.img.image_line[static_cast<size_t>(i)];
    if (paged) imagestore::WRITELINE(c, i);
    if (text.size() < 80) text += " ";
    std::vector<std::string> lines = {text};
    if (i % kPageLines == 0) lines.push_back(std::string(80, '*'));
    if (!print_lines(c, kPrintFile, lines)) return;
    if (on_screen && i % kPageLines == 0 && !page_read(c)) break;
  }
  if (const int e = c.dos.close(kPrintFile)) show_report_failure(c, e);
}

}  // namespace reports
