#include "xeloimg/render.h"

#include <array>

#include "core/text.h"
#include "xeloimg/limits.h"

namespace xeloimg {
namespace {

// The colours the menu program hands over by default: the designer draws a
// page's lines in the text colour on the background.
constexpr int kHighlight = 15, kText = 7, kBackground = 1;
constexpr int kPageAttr = kBackground * 16 + kText;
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

bool on_page(const FieldDef& f, int page) {
  return f.line >= 20 * (page - 1) + 1 && f.line <= 20 * page;
}

// Which cells of the page's rows the fields cover.
std::array<std::array<bool, kCols>, kRows> field_cells(const ImageDef& img, int page) {
  std::array<std::array<bool, kCols>, kRows> on{};
  for (const FieldDef& f : img.fields) {
    if (!on_page(f, page)) continue;
    const int r = f.line - 20 * (page - 1) - 1;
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

// Row r (1..20) of a page as the designer shows it: its line's 80
// characters.
std::string page_row(const ImageDef& img, int page, int r) {
  const size_t i = static_cast<size_t>(kRows * (page - 1) + r - 1);
  return core::fit(i < img.lines.size() ? img.lines[i] : "", kCols);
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
std::string place(const FieldDef& f) {
  return "page " + std::to_string((f.line - 1) / kRows + 1) + ", row " +
         std::to_string((f.line - 1) % kRows + 1) + ", column " + std::to_string(f.col);
}

std::string list_text(const FieldDef& f) {
  std::string out;
  for (const std::string& entry : f.check.entries(f.len))
    out += (out.empty() ? "" : ", ") + text(entry);
  return out;
}

std::string check_text(const FieldDef& f) {
  const std::string low = imagedef::low_text(f.check), high = imagedef::high_text(f.check);
  const std::string kind = read_kind(f);
  if (kind == "unset") return "no check chosen";
  if (kind == "none") return "no check";
  if (kind == "bounds") return "bounds " + shown(low) + " to " + shown(high);
  if (kind == "unique") return "unique";
  if (kind == "list") return "list " + list_text(f);
  if (kind == "external") return "external file " + text(high);
  if (kind == "range") return "range " + text(high);
  if (kind == "stamp") return "date/time stamp " + text(low);
  if (f.check.kind == imagedef::CheckKind::kDisplay && high.empty()) return "display field";
  return "low " + shown(low) + " high " + shown(high);
}

// The page's colours get their class when there is a page to draw.
void html_head(std::string& h, const std::string& title, bool pages) {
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
  if (pages)
    h += ".a" + std::to_string(kPageAttr) + "{color:" + kRgb[kText] +
         ";background:" + kRgb[kBackground] + "}\n";
  h += "</style></head><body>\n";
}

// One row of the page: its cells in the page's colours, one element.
void html_row(std::string& h, const std::string& row) {
  h += "<span class=\"a" + std::to_string(kPageAttr) + "\">";
  for (char ch : row) h += escape_html(cell_glyph(static_cast<uint8_t>(ch)));
  h += "</span>";
}

void html_grid(std::string& h, const ImageDef& img, int page) {
  h += "<div class=\"screen\">";
  // The outlines first: the rows are preformatted text, where a line end
  // after the last one would add a row.
  for (const FieldDef& f : img.fields) {
    if (!on_page(f, page)) continue;
    const int row = f.line - 20 * (page - 1);
    h += "<div class=\"fld\" style=\"left:" + std::to_string(f.col - 1) +
         "ch;top:" + std::to_string((row - 1) * kCellHeight) + "px;width:" + std::to_string(f.len) +
         "ch\" title=\"" + escape_html(describe(f)) + "\"></div>";
  }
  for (int r = 1; r <= kRows; ++r) {
    if (r > 1) h += "\n";
    html_row(h, page_row(img, page, r));
  }
  h += "</div>\n";
}

void html_table(std::string& h, const ImageDef& img, int page) {
  h += "<table><tr><th>name</th><th>type</th><th>row</th><th>column</th><th>length</th>"
       "<th>worksheet</th><th>requirement</th><th>check</th><th>help</th></tr>\n";
  for (const FieldDef& f : img.fields) {
    if (!on_page(f, page)) continue;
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

std::string describe(const FieldDef& f) {
  std::string d = (f.name.empty() ? std::string("(no name)") : text(f.name)) + ": type " +
                  text(f.type) + ", " + place(f) + ", length " + std::to_string(f.len) +
                  ", worksheet column " +
                  (f.sheet_col ? sheet_letters(f.sheet_col) : std::string("none")) +
                  ", requirement " + cell_glyph(static_cast<uint8_t>(f.req)) + ", " + check_text(f);
  if (!f.help.empty()) d += ", help " + shown(f.help);
  return d;
}

std::string show_page(const ImageDef& img, int page, bool colour) {
  const auto fields = field_cells(img, page);
  std::string out = "Page " + std::to_string(page) + " of " + std::to_string(img.pages) + "\n";
  for (int r = 1; r <= kRows; ++r) {
    const std::string row = page_row(img, page, r);
    std::string line;
    int last = 0;  // the attribute of the cell before, 0 none yet
    for (int c = 1; c <= kCols; ++c) {
      if (colour) {
        const bool mark = fields[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
        const int fg = mark ? kHighlight : kText;
        if (fg * 16 + kBackground + 1 != last) line += sgr(fg, kBackground);
        last = fg * 16 + kBackground + 1;
      }
      line += cell_glyph(static_cast<uint8_t>(row[static_cast<size_t>(c - 1)]));
    }
    out += colour ? line + "\x1b[0m\n" : core::trim_right(line) + "\n";
  }
  for (const FieldDef& f : img.fields)
    if (on_page(f, page)) out += "  " + describe(f) + "\n";
  return out;
}

std::string html_page(const ImageDef& img, const std::string& title) {
  std::string h;
  html_head(h, title, img.pages > 0);
  for (int p = 1; p <= img.pages; ++p) {
    h += "<h2>" + escape_html(title) + ": page " + std::to_string(p) + " of " +
         std::to_string(img.pages) + "</h2>\n";
    html_grid(h, img, p);
    html_table(h, img, p);
  }
  if (img.pages == 0) h += "<h2>" + escape_html(title) + ": no pages</h2>\n";
  h += "</body></html>\n";
  return h;
}

}  // namespace xeloimg
