// The drawing layer on a table of screen changes: the bytes written, fed to a
// terminal emulator, give the screen, and are no more than each case allows.
#include "terminal/writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/screen.h"
#include "tests/support/vterm_screen.h"

namespace {

using console::make_attr;
using console::PUTSTR;
using console::Screen;
using terminal::Colours;
using terminal::Writer;

constexpr uint8_t kNormal = make_attr(7, 1);

// A painter-like screen: text on a blue page, the legend, the status numbers
// and the function-key row, the cursor on row 5. Each change starts after a
// first key typed there.
void paint_editor(Screen& s) {
  s.clear(kNormal);
  for (int r = 1; r <= 20; r += 3)
    PUTSTR(s, "Customer name:  %%%%%%%%%%   Date: &&&&&&&&", r, 3, 7, 1);
  PUTSTR(s, "Press <ESC>      # - Numeric       ! - Integer  Page  Cursor", 22, 1, 15, 1);
  PUTSTR(s, "when finished    % - Alphanumeric  & - Date     Nbr   Row  Col", 23, 1, 15, 1);
  PUTSTR(s, "1    5    10 ", 24, 52, 14, 1);
  for (int i = 1; i <= 10; ++i) {
    PUTSTR(s, std::to_string(i), 25, 8 * i - 7, 7, 1);
    PUTSTR(s, "Label", 25, 8 * i - 5, 1, 7);
  }
  s.mark_legend(25);
  s.set_cursor(5, 10);
  s.show_cursor(true);
}

// Control bytes made readable for a failure message.
std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes)
    out += b == 27  ? std::string("\\E")
           : b < 32 ? "^" + std::string(1, static_cast<char>(b + 64))
                    : std::string(1, static_cast<char>(b));
  return out;
}

terminal::Caps caps_of(const char* term) {
  terminal::Caps caps;
  std::string why;
  EXPECT_TRUE(terminal::load_caps(term, caps, why)) << why;
  return caps;
}

struct Rig {
  Rig(const char* term, Colours colours, int rows = 25, int cols = 80)
      : writer(caps_of(term), terminal::Style{colours, kNormal, true}), vt(rows, cols) {
    writer.resize(rows, cols);
  }
  // Draws and returns the bytes, fed to the emulator.
  std::string draw() {
    std::string out;
    writer.update(screen, out);
    vt.feed(out);
    return out;
  }
  Screen screen;
  Writer writer;
  testsupport::VtermScreen vt;
};

struct Change {
  const char* name;
  std::function<void(Rig&)> apply;
  size_t bound;  // bytes on xterm-256color
};

const Change kChanges[] = {
    {"nothing", [](Rig&) {}, 0},
    {"one typed cell",
     [](Rig& r) {
       r.screen.put(5, 11, 'B', kNormal);
       r.screen.set_cursor(5, 12);
     },
     1},
    {"a cell and a status digit",
     [](Rig& r) {
       r.screen.put(5, 11, 'B', kNormal);
       PUTSTR(r.screen, "12 ", 24, 62, 14, 1);
       r.screen.set_cursor(5, 12);
     },
     20},
    {"a cursor move and its status digit",
     [](Rig& r) {
       PUTSTR(r.screen, "6  ", 24, 57, 14, 1);
       r.screen.set_cursor(6, 11);
     },
     22},
    {"a colour change",
     [](Rig& r) {
       PUTSTR(r.screen, "Customer", 4, 3, 1, 7);
       r.screen.set_cursor(5, 10);
     },
     30},
    {"a blinking word", [](Rig& r) { PUTSTR(r.screen, "WAIT", 21, 1, 12, 1 + 8); }, 40},
    {"a whole page",
     [](Rig& r) {
       for (int row = 1; row <= 20; ++row)
         PUTSTR(r.screen, std::string(80, static_cast<char>('a' + row % 26)), row, 1, 7, 1);
       r.screen.set_cursor(1, 1);
     },
     1800},
    {"a cleared row", [](Rig& r) { PUTSTR(r.screen, std::string(80, ' '), 22, 1, 7, 1); }, 16},
    {"box characters", [](Rig& r) { PUTSTR(r.screen, "\xC9\xCD\xBB\xB3\xDB", 2, 70, 15, 1); }, 40},
    {"a message over the function keys",
     [](Rig& r) {
       PUTSTR(r.screen, std::string(79, ' '), 25, 1, 7, 1);
       PUTSTR(r.screen, "Field len too long", 25, 1, 12, 1);
     },
     60},
    {"the cursor hidden", [](Rig& r) { r.screen.show_cursor(false); }, 6},
    {"a bell", [](Rig& r) { r.screen.bell(); }, 1},
    {"a resize",
     [](Rig& r) {
       r.writer.resize(30, 100);
       r.vt.resize(30, 100);
     },
     1536},
};

struct Terminal {
  const char* term;
  Colours colours;
  bool bounded;
};

const Terminal kTerminals[] = {
    {"xterm-256color", Colours::sixteen, true},
    {"xterm-256color", Colours::mono, false},  // NO_COLOR
    {"linux", Colours::eight, false},
    {"vt100", Colours::mono, false},
};

TEST(Writer, EachChangeShowsTheScreenWithinItsBound) {
  for (const auto& term : kTerminals) {
    for (const auto& ch : kChanges) {
      SCOPED_TRACE(std::string(term.term) + (term.colours == Colours::mono ? " mono: " : ": ") +
                   ch.name);
      Rig rig(term.term, term.colours);
      paint_editor(rig.screen);
      const std::string first = rig.draw();
      ASSERT_EQ(rig.vt.differences(rig.screen, rig.writer), "");
      if (term.bounded) {
        EXPECT_LE(first.size(), 1536u) << "the first full screen";
      }
      // The first key typed, after which the terminal is in its usual state.
      rig.screen.put(5, 10, 'A', kNormal);
      PUTSTR(rig.screen, "11 ", 24, 62, 14, 1);
      rig.screen.set_cursor(5, 11);
      rig.draw();
      const int bells = rig.screen.bells();
      ch.apply(rig);
      const bool rang = rig.screen.bells() != bells;
      const std::string bytes = rig.draw();
      EXPECT_EQ(rig.vt.differences(rig.screen, rig.writer), "");
      EXPECT_EQ(bytes.find('\a') != std::string::npos, rang) << shown(bytes);
      if (term.bounded) {
        EXPECT_LE(bytes.size(), ch.bound) << shown(bytes);
      }
      EXPECT_EQ(rig.draw(), "") << "a second update with nothing new";
    }
  }
}

// One row short, the rows 21..25 that stay: a blank row gives way first, then
// the function-key legend, then the row unchanged longest; the cursor's row
// always stays.
TEST(Writer, TwentyFourRowsLeaveOutTheRowThatMattersLeast) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> apply;
    int hidden;
  };
  const Case cases[] = {
      {"row 21 blank", [](Screen&) {}, 21},
      {"a block message on row 21", [](Screen& s) { PUTSTR(s, "Block marked", 21, 1, 1, 7); }, 25},
      {"a message on row 25 as well",
       [](Screen& s) {
         PUTSTR(s, "Block marked", 21, 1, 1, 7);
         PUTSTR(s, "Field len too long", 25, 1, 12, 1);
       },
       22},
      {"row 21 blank again",
       [](Screen& s) {
         PUTSTR(s, "Block marked", 21, 1, 1, 7);
         PUTSTR(s, "Field len too long", 25, 1, 12, 1);
         PUTSTR(s, std::string(80, ' '), 21, 1, 7, 1);
         s.set_cursor(5, 10);
       },
       21},
      {"a prompt with the cursor on a blank row 25",
       [](Screen& s) {
         PUTSTR(s, "Block marked", 21, 1, 1, 7);
         PUTSTR(s, std::string(79, ' '), 25, 1, 7, 1);
         s.set_cursor(25, 1);
       },
       22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig("xterm-256color", Colours::sixteen, 24, 80);
    paint_editor(rig.screen);
    rig.draw();
    c.apply(rig.screen);
    rig.draw();
    EXPECT_EQ(rig.writer.hidden_row(), c.hidden);
    EXPECT_EQ(rig.vt.differences(rig.screen, rig.writer), "");
    for (int t = 1; t <= 20; ++t) EXPECT_EQ(rig.writer.shown_row(t), t);
  }
}

TEST(Writer, WithoutColoursTheRolesAreToldApartFromNormalText) {
  const terminal::Style mono{Colours::mono, kNormal, true};
  struct Case {
    const char* role;
    uint8_t attr;
    bool bold, reverse, underline;
  } cases[] = {
      {"normal text", kNormal, false, false, false},
      {"highlight", make_attr(15, 1), true, false, false},
      {"prompt", make_attr(14, 1), true, false, false},
      {"inverse (labels, blocks, field names)", make_attr(1, 7), false, true, false},
      {"menu bar", make_attr(0, 3), false, true, false},
      {"blinking", static_cast<uint8_t>(make_attr(12, 1) | 0x80), true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    const terminal::Look l = terminal::look_of(c.attr, mono);
    EXPECT_EQ(l.bold, c.bold);
    EXPECT_EQ(l.reverse, c.reverse);
    EXPECT_EQ(l.underline, c.underline);
    EXPECT_FALSE(l.blink);
    EXPECT_EQ(l.fg, -1);
    EXPECT_EQ(l.bg, -1);
  }
}

TEST(Writer, TerminalsThatCannotPlaceTheCursorAreRefused) {
  for (const char* term : {"dumb", "no-such-terminal-type", ""}) {
    SCOPED_TRACE(term);
    terminal::Caps caps;
    std::string why;
    EXPECT_FALSE(terminal::load_caps(term, caps, why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(Writer, NoColorChoosesTheMonochromeRendition) {
  const terminal::Caps caps = caps_of("xterm-256color");
  EXPECT_EQ(terminal::colours_for(caps, nullptr), Colours::sixteen);
  EXPECT_EQ(terminal::colours_for(caps, ""), Colours::sixteen);
  EXPECT_EQ(terminal::colours_for(caps, "1"), Colours::mono);
  EXPECT_EQ(terminal::colours_for(caps_of("vt100"), nullptr), Colours::mono);
  EXPECT_EQ(terminal::colours_for(caps_of("linux"), nullptr), Colours::eight);
}

}  // namespace

namespace {

// Without UTF-8 the bytes stay 7-bit: box characters come from the
// terminal's line-drawing set, others have a plain stand-in.
TEST(Writer, WithoutUtf8TheLineDrawingSetStandsInForTheBoxes) {
  const terminal::Caps caps = caps_of("xterm-256color");
  Writer w(caps, terminal::Style{Colours::sixteen, kNormal, false});
  Screen s;
  paint_editor(s);
  PUTSTR(s, "\xC9\xCD\xBB \xE9", 2, 70, 15, 1);
  std::string out;
  w.update(s, out);
  for (unsigned char b : out) ASSERT_LT(b, 128) << shown(out);
  EXPECT_NE(out.find(caps.smacs + "lqk"), std::string::npos) << shown(out);
  EXPECT_NE(out.find(caps.rmacs), std::string::npos);
  EXPECT_NE(out.find(caps.rmacs + "?"), std::string::npos) << shown(out);
}

// A terminal whose line-drawing set lacks arrows and blocks (vt100) gets
// stand-ins that still say what they stand for: the legend's arrows point.
TEST(Writer, WithoutArrowsInTheLineDrawingSetTheStandInsPoint) {
  const struct {
    uint8_t ch;
    char shown;
  } cases[] = {{24, '^'}, {25, 'v'}, {26, '>'}, {27, '<'}, {219, '#'}, {223, '#'}, {196, 'q'}};
  const terminal::Caps caps = caps_of("vt100");
  for (const auto& t : cases) {
    Writer w(caps, terminal::Style{Colours::mono, kNormal, false});
    Screen s;
    s.put(5, 40, t.ch, kNormal);
    std::string out;
    w.update(s, out);
    EXPECT_NE(out.find(t.shown), std::string::npos) << int{t.ch} << ": " << shown(out);
    EXPECT_EQ(out.find('+'), std::string::npos) << int{t.ch} << ": " << shown(out);
  }
}

// The vt100 and the Linux console switch to line drawing with SO only after
// the alternate set has been named; without that a box shows as q and x.
TEST(Writer, TheLineDrawingSetIsNamedBeforeItIsUsed) {
  for (const char* term : {"vt100", "linux"}) {
    const terminal::Caps caps = caps_of(term);
    ASSERT_FALSE(caps.enacs.empty()) << term;
    Writer w(caps, terminal::Style{Colours::mono, kNormal, false});
    Screen s;
    PUTSTR(s, "\xDA\xC4\xBF", 3, 10, 7, 0);
    std::string out;
    w.update(s, out);
    const auto named = out.find(caps.enacs), used = out.find(caps.smacs + "lqk");
    ASSERT_NE(used, std::string::npos) << term << ": " << shown(out);
    EXPECT_LT(named, used) << term << ": " << shown(out);
  }
}

}  // namespace

namespace {

// Expansions are kept once written; long ones (here a cursor move behind
// hundreds of harmless save-and-restore pairs) and a great many of them
// must come back whole, the later ones past what the chunks can hold.
TEST(Writer, LongExpansionsAreKeptWhole) {
  terminal::Caps caps = caps_of("xterm-256color");
  std::string pairs;
  for (int i = 0; i < 150; ++i)
    pairs +=
        "\x1b"
        "7\x1b"
        "8";
  caps.cup = pairs + caps.cup;
  caps.setaf = pairs + pairs + pairs + pairs + pairs + pairs + pairs + caps.setaf;
  Writer w(caps, terminal::Style{Colours::sixteen, kNormal, true});
  testsupport::VtermScreen vt(25, 80);
  Screen s;
  paint_editor(s);
  auto draw = [&] {
    std::string out;
    w.update(s, out);
    vt.feed(out);
    return vt.differences(s, w);
  };
  ASSERT_EQ(draw(), "");
  // Every place, each time from where a whole row written leaves the
  // cursor unknown, so that only the absolute move gets there.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      PUTSTR(s, std::string(80, static_cast<char>('a' + c % 2)), 21, 1, 7, 1);
      s.set_cursor(r, c);
      ASSERT_EQ(draw(), "") << r << "," << c;
    }
  for (int fg = 0; fg < 16; ++fg) PUTSTR(s, "colour", 1 + fg, 70, fg, 1);
  EXPECT_EQ(draw(), "");
}

}  // namespace
