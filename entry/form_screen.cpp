/*
 * Draws the form's fields, message row and key legend, prepares a field's input arguments and
 * finds the next field to type. Drawing goes through the context passed in, and no state is kept
 * here. A page is drawn image first and fields after, each field filtering itself by page. The
 * searches work on positions in the field table, so its order is the typing order.
 */
#include "entry/form_screen.h"

#include <cstdio>

#include "core/screenio.h"
#include "core/text.h"
#include "imagefile/legend.h"

namespace entry {
namespace {

// Home and End within the value; a date is the record layer's to read.
constexpr char kFieldKeys[] = "/H";
constexpr char kDateUnread[] = "/D";
constexpr char kAutoAdvance[] = "/A";

}  // namespace

void draw_field(core::Context& c, const records::Field& f, const std::string& value, int page) {
  if (f.page() != page) return;
  const std::string text = core::fit(value, static_cast<size_t>(f.len));
  if (f.typed())
    core::SHOWAT(c, text, f.row(), f.col, c.background_colour(), c.text_colour());
  else
    core::SHOWAT(c, text, f.row(), f.col, c.highlight_colour(), c.background_colour());
}

void draw_page(core::Context& c, const std::vector<records::Field>& fields,
               const std::vector<std::string>& values, int page) {
  // Each page takes 20 rows of the image, so page 3 starts at offset 40; the offset must be set
  // before the page is shown.
  c.img.page_offset = 20 * (page - 1);
  imagefile::SHOWPAGE(c);
  // Stops at the shorter list, so a field without a value is not drawn.
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i)
    draw_field(c, fields[i], values[i], page);
}

void say_on_row(core::Context& c, const std::string& text, bool error) {
  core::CLEARROW(c, kMessageRow);
  if (text.empty()) return;
  const std::string shown = core::fit_mark(text, kMessageWidth);
  if (error)
    core::SHOWERRTEXT(c, shown, kMessageRow, 1);
  else
    core::SHOWPROMPT(c, shown, kMessageRow, 1);
}

std::string untypeable_words(char32_t ch) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  return std::string(code) + " cannot be typed: the image's characters are code page 437";
}

void draw_keys(core::Context& c,
               const std::vector<std::pair<std::string_view, std::string_view>>& keys) {
  core::CLEARROW(c, 24);
  // Three blanks between the keys, two where three would not fit.
  size_t width = 0;
  for (const auto& [k, words] : keys) width += k.size() + 1 + words.size();
  // Six keys with 66 columns of text need 66 + 15 = 81, past 80, so the gap drops to 2.
  const int gap = width + 3 * (keys.size() - 1) <= 80 ? 3 : 2;
  int col = 1;
  for (const auto& [k, words] : keys) {
    core::SHOWINVERSE(c, std::string(k), 24, col);
    col += static_cast<int>(k.size()) + 1;
    core::SHOWTEXT(c, std::string(words), 24, col);
    col += static_cast<int>(words.size()) + gap;
  }
  c.screen.mark_legend(24);
}

dialogs::InrArgs field_inr(const core::Context& c, const records::Field& f, std::string answer,
                           std::string options, bool auto_advance) {
  dialogs::InrArgs a;
  a.row = f.row();
  a.col = f.col;
  a.width = f.len;
  a.type = std::string(1, f.type);
  a.req = "O";  // the requirement and every check are this program's own
  // The same swapped colours as draw_field gives a typed field, so it looks alike before and
  // during typing.
  a.fg = c.background_colour();
  a.bg = c.text_colour();
  a.answer = std::move(answer);
  a.options = kFieldKeys + std::move(options);
  if (f.type == 'D') a.options += kDateUnread;
  if (auto_advance) a.options += kAutoAdvance;
  return a;
}

}  // namespace entry

namespace entry {

int next_typed(const std::vector<records::Field>& fields, int from) {
  const int n = static_cast<int>(fields.size());
  // The last step, k = n, comes back to a valid `from` itself; an empty table skips the loop and
  // returns `from` unchanged.
  for (int k = 1; k <= n; ++k) {
    const int i = (from + k) % n;
    if (fields[static_cast<size_t>(i)].typed()) return i;
  }
  return from;
}

int prev_typed(const std::vector<records::Field>& fields, int from) {
  const int n = static_cast<int>(fields.size());
  for (int k = 1; k <= n; ++k) {
    // C++ keeps the sign in a remainder, hence the added n: from 0 with n = 5 gives -1, then 4,
    // the last field.
    const int i = ((from - k) % n + n) % n;
    if (fields[static_cast<size_t>(i)].typed()) return i;
  }
  return from;
}

int first_typed_on(const std::vector<records::Field>& fields, int page) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].typed() && fields[i].page() == page) return static_cast<int>(i);
  return -1;
}

}  // namespace entry
