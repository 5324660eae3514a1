#include "fielddefs/scan.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/constants.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/menus.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"

namespace fielddefs {

using namespace core;
namespace {

using core::Context;
using core::Stage;

constexpr int kLastLine = 200;
constexpr int kDateMinLen = 10;

// With load_mode 3 the editor kept the table in step with the marks: the
// scan only checks it. Mode 2 rebuilds it like mode 1, but its lines live in
// the scratch file and its editor keeps the table as well.
bool checks_only(const Context& c) {
  return c.img.load_mode == 3;
}

struct Run {
  int kept = 0;  // current_field at the start, for the editor to get back
};

enum class Verdict { Go, TooMany, ShortDate };

struct Found {
  int line = 0;
  int col = 0;
  int len = 0;
  char mark = 0;
};

bool is_mark(char ch) {
  return core::MARKKIND(ch) >= 2;
}

std::string type_of(char mark) {
  return std::string(core::type_letters[core::MARKKIND(mark) - 1]);
}

void give_back_count(Context& c, const Run& run) {
  if (imagestore::keeps_fields(c)) c.ft.current_field = run.kept;
}

// Step 8: the editor again on page 1, from its entry.
Stage back_to_editor(Context& c, const Run& run) {
  c.img.page_offset = 0;
  if (c.img.load_mode == 1) imagestore::PADLINES(c);
  if (imagestore::pages_in_scratch(c)) imagestore::reload_page_alone(c);
  give_back_count(c, run);
  imagefile::SHOWPAGE(c);
  return Stage::EditorEntry;
}

// Step 4: one field found; stores it unless the table is only checked.
Verdict take_field(Context& c, const Found& f) {
  auto& t = c.ft;
  if (t.field_count >= kMaxFields) return Verdict::TooMany;
  ++t.field_count;
  const std::string type = type_of(f.mark);
  if (type == "D" && f.len < kDateMinLen) return Verdict::ShortDate;
  if (checks_only(c)) return Verdict::Go;
  const int k = t.field_count;
  t.field_line[k] = static_cast<int16_t>(f.line);
  t.field_col[k] = static_cast<int16_t>(f.col);
  t.field_len[k] = static_cast<int16_t>(f.len);
  t.field_type[k] = type;
  t.field_low[k].clear();
  t.field_high[k].clear();
  return Verdict::Go;
}

// Step 3: the runs of one line, left to right. A character that ends a
// field is looked at again, so two different marks side by side are two
// fields.
Verdict scan_line(Context& c, int n, Found& f) {
  const std::string& text = c.img.image_line[n];
  char open = 0;
  int start = 0;
  for (int col = 1; col <= core::kLineWidth + 1; ++col) {
    const char ch = col <= static_cast<int>(text.size()) && col <= core::kLineWidth
                        ? text[static_cast<size_t>(col - 1)]
                        : '\0';
    if (open != 0) {
      if (ch == open) continue;
      f = Found{n, start, col - start, open};
      const Verdict v = take_field(c, f);
      if (v != Verdict::Go) return v;
      open = 0;
    }
    if (is_mark(ch)) {
      open = ch;
      start = col;
    }
  }
  return Verdict::Go;
}

Stage too_many(Context& c, const Run& run) {
  core::SHOWERRTEXT(c, core::error_messages[14], 24, 1);
  int style = 1;
  dialogs::PAUSE(c, style, 1);
  return back_to_editor(c, run);
}

// Step 5: the editor goes on with the cursor on the refused field.
Stage short_date(Context& c, const Run& run, const Found& f) {
  c.img.page_offset = (f.line - 1) / 20 * 20;
  imagefile::SHOWPAGE(c);
  core::SHOWERRTEXT(c, core::error_messages[15], 21, 25);
  const int row = f.line - c.img.page_offset;
  core::SHOWAT(c, std::string(static_cast<size_t>(f.len), f.mark), row, f.col, 32, 7);
  int style = 1;
  dialogs::PAUSE(c, style, 1);
  c.img.cursor_row = row;
  c.img.cursor_col = f.col;
  imagestore::PADLINES(c);
  if (imagestore::pages_in_scratch(c)) imagestore::keep_page_only(c);
  imagefile::SHOWPAGE(c);
  give_back_count(c, run);
  // The editor's loop does not draw the legend rows the page cleared.
  imagefile::SHOWLEGEND(c);
  imagefile::SHOWKEYS(c);
  return Stage::EditorLoop;
}

// Steps 6 and 7: every line looked at.
Stage after_lines(Context& c, const Run& run) {
  if (checks_only(c)) {
    for (auto& line : c.img.image_line) line.clear();
    c.ft.current_field = run.kept;
    return Stage::NewFieldPass;
  }
  c.ft.current_field = 0;
  for (int r = 21; r <= 24; ++r) core::BLANKAT(c, r, 1, core::kLineWidth);
  if (c.ft.field_count == 0) {
    core::CLEARROW(c, 21);
    c.img.cursor_row = 1;
    c.img.cursor_col = 1;
    return back_to_editor(c, run);
  }
  return Stage::FieldWalk;
}

}  // namespace

Stage FIELDSCAN(Context& c) {
  Run run;
  c.img.page_offset = 0;
  if (checks_only(c) && c.ft.current_field == 0) {
    core::CLEARROW(c, 21);
    c.img.cursor_row = 1;
    c.img.cursor_col = 1;
    return back_to_editor(c, run);
  }
  run.kept = c.ft.current_field;
  c.ft.current_field = 0;
  imagefile::SHOWPAGE(c);
  core::SHOWPROMPT(c, "Looking for DATA fields. Please wait", 21, 19);
  c.ft.field_count = 0;

  const int last = std::min(c.img.scan_limit + 20, kLastLine);
  for (int n = 1; n <= last; ++n) {
    if (core::is_blank(c.img.image_line[n])) continue;
    Found f;
    switch (scan_line(c, n, f)) {
      case Verdict::TooMany:
        return too_many(c, run);
      case Verdict::ShortDate:
        return short_date(c, run, f);
      case Verdict::Go:
        break;
    }
  }
  return after_lines(c, run);
}

}  // namespace fielddefs
