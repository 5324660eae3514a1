// XELODOC, the help viewer: the pages of "xelodoc1.seq" on the whole screen.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "core/screenio.h"
#include "dialogs/fis.h"
#include "fileaccess/go.h"
#include "host/programs.h"

namespace dialogs {
namespace {

constexpr std::string_view kHelpFile = "xelodoc1.seq";
constexpr int kHelpFileNo = 2;
constexpr int kMaxPages = 10;
constexpr int kMaxLines = 205;

struct HelpText {
  std::vector<int> first{0}, last{0};  // by page, from 1
  std::vector<std::string> line{""};   // by line number, from 1
  int pages() const { return static_cast<int>(first.size()) - 1; }
};

// A whole number in lo..hi read from the file, or false.
bool read_count(dos::Dos& dos, int lo, int hi, int& out) {
  double v = 0;
  if (dos.read_number(kHelpFileNo, v) != dos::kOk) return false;
  if (v != std::floor(v) || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// The tables in the file's order: page count, page ranges, line count, lines.
// Every count and line number is checked before it is used.
bool read_tables(dos::Dos& dos, HelpText& h) {
  int pages = 0, lines = 0;
  if (!read_count(dos, 1, kMaxPages, pages)) return false;
  for (int p = 1; p <= pages; ++p) {
    int a = 0, b = 0;
    if (!read_count(dos, 1, kMaxLines, a) || !read_count(dos, 1, kMaxLines, b)) return false;
    h.first.push_back(a);
    h.last.push_back(b);
  }
  if (!read_count(dos, 1, kMaxLines, lines)) return false;
  for (int i = 1; i <= lines; ++i) {
    std::string s;
    if (dos.read_item(kHelpFileNo, s) != dos::kOk) return false;
    h.line.push_back(s);
  }
  for (int p = 1; p <= pages; ++p)
    if (h.first[p] > h.last[p] || h.last[p] > lines) return false;
  return true;
}

// Empty when the help file was read, else what is wrong with it.
std::string_view load(core::Context& c, HelpText& h) {
  int err = fileaccess::go(c, std::string(kHelpFile), kHelpFileNo, 0, "I");
  // A data directory of a new user has no help file: the one installed
  // with the programs serves then.
  if (err == dos::kErrFileNotFound && !c.program_dir.empty())
    err = c.dos.open_resource(kHelpFileNo, host::resource_file(c.program_dir, kHelpFile));
  if (err == dos::kErrFileNotFound) return "Help file xelodoc1.seq not found";
  if (err != 0) return "Help file xelodoc1.seq cannot be read";
  const bool ok = read_tables(c.dos, h);
  c.dos.close(kHelpFileNo);
  return ok ? std::string_view() : "Help file xelodoc1.seq is not in order";
}

int number_of(std::string_view s) {
  std::string t(s);
  size_t i = t.find_first_not_of(' ');
  int v = 0;
  bool neg = false;
  if (i != std::string::npos && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 1000; ++i) v = v * 10 + (t[i] - '0');
  return neg ? -v : v;
}

void draw_page(core::Context& c, const HelpText& h, int page) {
  core::CLEARSCREEN(c);
  int row = 1, col = 1;
  bool inverse = false;
  for (int n = h.first[page]; n <= h.last[page]; ++n) {
    std::string_view s = h.line[static_cast<size_t>(n)];
    const char mark = s.empty() ? '\0' : s[0];
    if (mark == '%') {
      row = number_of(s.substr(1));
      continue;
    }
    if (mark == '#') {
      col = number_of(s.substr(1));
      continue;
    }
    if (mark == '!' || mark == '@') {
      inverse = mark == '@';
      s.remove_prefix(1);
    }
    if (inverse)
      console::PUTSTR(c.screen, s, row, col, c.background_colour(), c.text_colour());
    else
      console::PUTSTR(c.screen, s, row, col, c.text_colour(), c.background_colour());
    ++row;
  }
}

void show_problem(core::Context& c, std::string_view why) {
  core::CLEARSCREEN(c);
  const std::string_view more = "Press any key to continue";
  core::SHOWTEXT(c, why, 12, static_cast<int>(41 - why.size() / 2));
  core::SHOWTEXT(c, more, 14, static_cast<int>(41 - more.size() / 2));
  core::BELL(c);
  console::GETKEY(c.keys);
  core::CLEARSCREEN(c);
}

}  // namespace

void XELODOC(core::Context& c) {
  c.screen.show_cursor(false);
  HelpText h;
  if (const std::string_view why = load(c, h); !why.empty()) {
    show_problem(c, why);
    return;
  }
  int page = 1;
  draw_page(c, h, page);
  for (;;) {
    const console::KeyEvent k = console::GETKEY(c.keys);
    if (k == console::key::Esc) {
      core::CLEARSCREEN(c);
      return;
    }
    if (k == console::key::PgDn || k == console::key::PgUp) {
      const int next = page + (k == console::key::PgDn ? 1 : -1);
      if (next < 1 || next > h.pages()) {
        core::BELL(c);
      } else {
        page = next;
        draw_page(c, h, page);
      }
    } else if (k.kind == 1) {
      core::BELL(c);
    }
  }
}

}  // namespace dialogs
