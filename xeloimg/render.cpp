/*
 * Draws an image for people, as terminal text or as one HTML page. Both take each page's cells
 * from designer_page and walk them row by row, joining neighbours of the same colours under one
 * escape sequence or one element. Field positions are laid over the cells from the image itself,
 * and describe gives the line about a field in both outputs. Texts stay plain until they enter the
 * HTML, where escape_html is applied once.
 */
#include "xeloimg/render.h"

#include <array>
#include <set>

#include "console/cp437.h"
#include "console/screen.h"
#include "core/text.h"

namespace xeloimg {
namespace {

// The highlight colour the menu program hands over by default.
constexpr int kHighlight = 15;
constexpr int kRows = 20, kCols = 80;
// Sets the height of a row and the offset of the field outlines alike, so the outlines stay on
// their rows.
constexpr int kCellHeight = 20;

// The sixteen colours of the text screen, as the VGA shows them.
constexpr std::array<const char*, 16> kRgb = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
// Their numbers among the terminal's eight (plus bright).
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool on_page(const Field& f, int page) {
  return f.line >= 20 * (page - 1) + 1 && f.line <= 20 * page;
}

// Which cells of the page's rows the fields cover.
std::array<std::array<bool, kCols>, kRows> field_cells(const Image& img, int page) {
  std::array<std::array<bool, kCols>, kRows> on{};
  for (const Field& f : img.fields) {
    if (!on_page(f, page)) continue;
    const int r = f.line - 20 * (page - 1) - 1;
    // A field that runs past the right edge is cut there, which keeps the index inside the row.
    for (int c = f.col - 1; c < f.col - 1 + f.len && c < kCols; ++c)
      on[static_cast<size_t>(r)][static_cast<size_t>(c)] = true;
  }
  return on;
}

// Bit 8 of the foreground selects the bright range from 90; the background has only the eight
// plain colours. White on blue, 15 and 1, gives 97 and 44, because kAnsi turns 7 into 7 and 1 into
// 4.
std::string sgr(int fg, int bg) {
  const int f = (fg & 8 ? 90 : 30) + kAnsi[static_cast<size_t>(fg & 7)];
  const int b = 40 + kAnsi[static_cast<size_t>(bg & 7)];
  return "\x1b[" + std::to_string(f) + ";" + std::to_string(b) + "m";
}

// Quotes are replaced too, because the result is also used inside a title attribute set in double
// quotes. Going character by character, it never escapes its own output.
std::string escape_html(std::string_view s) {
  std::string out;
  for (char ch : s) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// A cell's character for a page drawn in a browser or a terminal.
std::string cell_glyph(uint8_t byte) {
  // Byte 0 becomes a blank, so the cell still takes up its column.
  return to_utf8(std::string(1, static_cast<char>(byte == 0 ? ' ' : byte)));
}

// A text of the image in a line about it.
std::string text(const std::string& cp437) {
  return visible(to_utf8(cp437));
}

std::string shown(const std::string& s) {
  return "\"" + text(s) + "\"";
}

// Where a field stands, as the designer's status line counts it.
std::string place(const Field& f) {
  return "page " + std::to_string((f.line - 1) / kRows + 1) + ", row " +
         std::to_string((f.line - 1) % kRows + 1) + ", column " + std::to_string(f.col);
}

// Cuts the list by the field's length: at length 3 "YESNO " shows as "YES, NO". Blank slots are
// left out, and a length of 0 or less counts as 1 so that the loop moves on.
std::string list_text(const Field& f) {
  std::string out;
  const size_t w = static_cast<size_t>(f.len > 0 ? f.len : 1);
  for (size_t i = 0; i < f.high.size(); i += w) {
    const std::string slot = core::trim(f.high.substr(i, w));
    if (slot.empty()) continue;
    out += (out.empty() ? "" : ", ") + text(slot);
  }
  return out;
}

// Goes by check_kind alone, so a check that does not fit its prompts still shows under its own
// kind here, although the JSON calls it "other".
std::string check_text(const Field& f) {
  switch (check_kind(f)) {
    case CheckKind::kUnset:
      return "no check chosen";
    case CheckKind::kNone:
      return "no check";
    case CheckKind::kBounds:
      return "bounds " + shown(f.low) + " to " + shown(f.high);
    case CheckKind::kUnique:
      return "unique";
    case CheckKind::kList:
      return "list " + list_text(f);
    case CheckKind::kExternal:
      return "external file " + text(f.high);
    case CheckKind::kRange:
      return "range " + text(f.high);
    case CheckKind::kStamp:
      return "date/time stamp " + text(f.low);
    case CheckKind::kOther:
      return "low " + shown(f.low) + " high " + shown(f.high);
  }
  return "";
}

void html_head(std::string& h, const std::string& title, const std::set<uint8_t>& attrs) {
  h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" +
       escape_html(title) + "</title>\n<style>\n";
  h += "body{margin:16px;background:#fff;color:#000;font:14px sans-serif}\n";
  // A cell is one character of a monospaced font wide, so a run of cells is
  // its text; field outlines are placed in the same unit.
  h += ".screen{position:relative;width:80ch;white-space:pre;font:16px/" +
       std::to_string(kCellHeight) + "px 'DejaVu Sans Mono',monospace}\n";
  h += ".screen span{display:inline-block;height:" + std::to_string(kCellHeight) +
       "px;vertical-align:top}\n";
  h += ".fld{position:absolute;box-sizing:border-box;height:" + std::to_string(kCellHeight) +
       "px;border:2px solid #ffff55}\n.fld:hover{border-color:#ff55ff}\n";
  h += "h2{font-size:16px;margin:0 0 8px}\ntable{border-collapse:collapse;margin:8px 0 24px}\n";
  h += "td,th{border:1px solid #999;padding:2px 6px;text-align:left}\n";
  // One class per attribute in use. The low four bits are the text colour and the next three the
  // background: 31 gives .a31 with #ffffff on #0000aa.
  for (uint8_t a : attrs)
    h += ".a" + std::to_string(a) + "{color:" + kRgb[a & 15] + ";background:" + kRgb[(a >> 4) & 7] +
         "}\n";
  h += "</style></head><body>\n";
}

// One row of the page: an element per run of cells in the same colours.
void html_row(std::string& h, const console::Screen& s, int r) {
  for (int c = 1; c <= kCols;) {
    const uint8_t attr = s.at(r, c).attr;
    h += "<span class=\"a" + std::to_string(attr) + "\">";
    // The first cell always matches, as attr was taken from it, so each run moves c on by at least
    // one.
    for (; c <= kCols && s.at(r, c).attr == attr; ++c) h += escape_html(cell_glyph(s.at(r, c).ch));
    h += "</span>";
  }
}

// The screens must carry only attributes that html_head was given, or their classes would have no
// colours.
void html_grid(std::string& h, const Image& img, int page, const console::Screen& s) {
  h += "<div class=\"screen\">";
  // The outlines first: the rows are preformatted text, where a line end
  // after the last one would add a row.
  for (const Field& f : img.fields) {
    if (!on_page(f, page)) continue;
    // The row counts from 1, so row 5 is placed 80 pixels down.
    const int row = f.line - 20 * (page - 1);
    h += "<div class=\"fld\" style=\"left:" + std::to_string(f.col - 1) +
         "ch;top:" + std::to_string((row - 1) * kCellHeight) + "px;width:" + std::to_string(f.len) +
         "ch\" title=\"" + escape_html(describe(f)) + "\"></div>";
  }
  for (int r = 1; r <= kRows; ++r) {
    // The line end goes between rows, not after the last one.
    if (r > 1) h += "\n";
    html_row(h, s, r);
  }
  h += "</div>\n";
}

void html_table(std::string& h, const Image& img, int page) {
  h += "<table><tr><th>name</th><th>type</th><th>row</th><th>column</th><th>length</th>"
       "<th>worksheet</th><th>requirement</th><th>check</th><th>help</th></tr>\n";
  for (const Field& f : img.fields) {
    if (!on_page(f, page)) continue;
    // The order must follow the headings above. The cells hold plain text and are escaped together
    // in the loop below.
    const std::string cells[] = {text(f.name),
                                 text(f.type),
                                 std::to_string((f.line - 1) % kRows + 1),
                                 std::to_string(f.col),
                                 std::to_string(f.len),
                                 sheet_letters(f.sheet_col),
                                 cell_glyph(static_cast<uint8_t>(f.req)),
                                 check_text(f),
                                 text(f.help)};
    h += "<tr>";
    for (const auto& c : cells) h += "<td>" + escape_html(c) + "</td>";
    h += "</tr>\n";
  }
  h += "</table>\n";
}

}  // namespace

// Returns plain text, which html_grid escapes for its title. A requirement of byte 0 shows as a
// blank.
std::string describe(const Field& f) {
  std::string d = (f.name.empty() ? std::string("(no name)") : text(f.name)) + ": type " +
                  text(f.type) + ", " + place(f) + ", length " + std::to_string(f.len) +
                  ", worksheet column " +
                  (f.sheet_col ? sheet_letters(f.sheet_col) : std::string("none")) +
                  ", requirement " + cell_glyph(static_cast<uint8_t>(f.req)) + ", " + check_text(f);
  if (!f.help.empty()) d += ", help " + shown(f.help);
  return d;
}

std::string show_page(const Image& img, int page, bool colour) {
  const console::Screen s = designer_page(img, page);
  const auto fields = field_cells(img, page);
  std::string out = "Page " + std::to_string(page) + " of " + std::to_string(img.pages) + "\n";
  for (int r = 1; r <= kRows; ++r) {
    std::string line;
    int last = 0;  // the attribute of the cell before, 0 none yet
    for (int c = 1; c <= kCols; ++c) {
      const console::Cell& cell = s.at(r, c);
      if (colour) {
        const bool mark = fields[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
        // A field's mark changes only the text colour; the background stays that of the cell.
        const int fg = mark ? kHighlight : cell.attr & 15, bg = (cell.attr >> 4) & 7;
        // Packs both colours into one number, with 1 added so that it is never 0 and the first
        // cell always writes its sequence. Colours 15 on 1 give 242. A new sequence is written
        // only when the number changes.
        if (fg * 16 + bg + 1 != last) line += sgr(fg, bg);
        last = fg * 16 + bg + 1;
      }
      line += cell_glyph(cell.ch);
    }
    // In colour the line keeps its trailing blanks, which carry the background, and the reset
    // stops the colours from running on. Without colour they are trimmed.
    out += colour ? line + "\x1b[0m\n" : core::trim_right(line) + "\n";
  }
  for (const Field& f : img.fields)
    if (on_page(f, page)) out += "  " + describe(f) + "\n";
  return out;
}

// Goes over the pages twice, since the style rules in the head need the attributes of all pages
// before the first one is written. The screens are kept from the first pass, page p at index p -
// 1.
std::string html_page(const Image& img, const std::string& title) {
  std::vector<console::Screen> screens;
  std::set<uint8_t> attrs;
  for (int p = 1; p <= img.pages; ++p) {
    screens.push_back(designer_page(img, p));
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) attrs.insert(screens.back().at(r, c).attr);
  }
  std::string h;
  html_head(h, title, attrs);
  for (int p = 1; p <= img.pages; ++p) {
    h += "<h2>" + escape_html(title) + ": page " + std::to_string(p) + " of " +
         std::to_string(img.pages) + "</h2>\n";
    html_grid(h, img, p, screens[static_cast<size_t>(p - 1)]);
    html_table(h, img, p);
  }
  // With no pages both loops do nothing, and this heading is the whole body.
  if (img.pages == 0) h += "<h2>" + escape_html(title) + ": no pages</h2>\n";
  h += "</body></html>\n";
  return h;
}

}  // namespace xeloimg
