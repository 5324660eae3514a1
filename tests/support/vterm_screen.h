// A terminal emulator (libvterm) fed with what the program writes, and a
// comparison of what it shows with the grid the program holds, under the
// writer's renditions: smaller output must never mean a wrong screen.
#pragma once

#include <vterm.h>

#include <string>

#include "console/cp437.h"
#include "console/screen.h"
#include "terminal/writer.h"

namespace testsupport {

// Bytes go in through feed(), and differences() then compares the emulator's cells and cursor with
// the screen. Both the screen and the writer must be in the state that produced the last bytes
// fed, and resize() has to follow the writer's size, or the rows no longer line up.
class VtermScreen {
 public:
  VtermScreen(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Without its second buffer the emulator would ignore a switch to the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    // libvterm keeps the pointer to this table and to the object, so the table is a member and the
    // object must stay where it is.
    callbacks_.settermprop = &VtermScreen::on_prop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // Comes after the callbacks are set, so the cursor visibility the reset announces reaches
    // on_prop.
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

  // What differs between the emulator and the screen as the writer shows
  // it, one line per cell (at most a few), or empty when they agree.
  std::string differences(const console::Screen& s, const terminal::Writer& w) const {
    std::string out;
    int rows = 0, cols = 0, bad = 0;
    vterm_get_size(vt_, &rows, &cols);
    for (int t = 1; t <= rows && t <= console::kRows; ++t) {
      const int sr = w.shown_row(t);
      // A terminal row that shows no screen row has nothing to be compared with.
      if (sr == 0) continue;
      for (int c = 1; c <= console::kCols && c <= cols; ++c) {
        const console::Cell& want = s.at(sr, c);
        VTermScreenCell got{};
        vterm_screen_get_cell(screen_, VTermPos{t - 1, c - 1}, &got);
        const char32_t wc = want.ch == 0 ? U' ' : console::cp437_to_unicode(want.ch);
        const char32_t gc = got.chars[0] == 0 ? U' ' : got.chars[0];
        // Code 0 and the no-break space count as blanks on either side, since they look the same
        // as a space.
        const bool wb = wc == U' ' || wc == 0xA0, gb = gc == U' ' || gc == 0xA0;
        const bool same = (wb && gb) || wc == gc;
        const terminal::Look wl = terminal::look_of(want.attr, w.style());
        // Only blank or not matters to the comparison of looks, so 'x' stands for every other
        // character.
        if (same && terminal::looks_alike(wb ? ' ' : 'x', wl, gb ? ' ' : 'x', look(got))) continue;
        if (++bad <= 5)
          out += "row " + std::to_string(t) + " col " + std::to_string(c) + ": want U+" + hex(wc) +
                 " attr " + hex(want.attr) + ", shows U+" + hex(gc) + "\n";
      }
    }
    if (s.cursor_visible()) {
      VTermPos p{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
      // Stays 0 when no terminal row shows the cursor's row; the emulator's row is never -1, so
      // that too is reported.
      int t = 0;
      for (int r = 1; r <= console::kRows; ++r)
        if (w.shown_row(r) == s.cursor_row()) t = r;
      if (!cursor_visible_ || p.row != t - 1 || p.col != s.cursor_col() - 1)
        out += "cursor at " + std::to_string(p.row + 1) + "," + std::to_string(p.col + 1) +
               (cursor_visible_ ? "" : " hidden") + ", want " + std::to_string(t) + "," +
               std::to_string(s.cursor_col()) + "\n";
    }
    if (bad > 5) out += std::to_string(bad) + " cells differ\n";
    return out;
  }

 private:
  static std::string hex(unsigned v) {
    char b[16];
    snprintf(b, sizeof b, "%04X", v);
    return b;
  }
  int colour_index(const VTermColor& c, bool fg) const {
    // -1 is the default colour in a Look, so the two sides compare directly.
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // a colour the writer never asks for
  }
  terminal::Look look(const VTermScreenCell& cell) const {
    terminal::Look l;
    l.fg = static_cast<int8_t>(colour_index(cell.fg, true));
    l.bg = static_cast<int8_t>(colour_index(cell.bg, false));
    l.bold = cell.attrs.bold;
    l.blink = cell.attrs.blink;
    l.reverse = cell.attrs.reverse;
    // The emulator tells several underline styles apart; any of them counts.
    l.underline = cell.attrs.underline != 0;
    return l;
  }
  static int on_prop(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<VtermScreen*>(user)->cursor_visible_ = val->boolean;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

}  // namespace testsupport
