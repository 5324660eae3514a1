// Turns the changes of a console::Screen into the bytes a terminal needs,
// from the terminal's capabilities alone: no I/O, so tests feed the bytes to
// a terminal emulator and compare what it shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/keydecode.h"
#include "console/screen.h"

namespace terminal {

// What the terminal database says of one terminal; parameterised strings are
// expanded by the terminfo layer. An empty string: the terminal lacks it.
struct Caps {
  std::string cup, hpa, vpa, cuf, cub, cud, cuu, cuf1, cub1, cud1, cuu1, cr, home;
  std::string el, ech, clear, sgr0, bold, rev, smul, blink, setaf, setab;
  std::string civis, cnorm, sc, rc, bel, smcup, rmcup, smacs, rmacs, acsc, enacs;
  int colours = 0;
  bool bce = false;  // erasing paints the current background
  bool am = false, xenl = false;
  // Key sequences of the entry that the decoder's fixed tables read as
  // other keys (the entry is only loaded while the capabilities are read).
  std::vector<console::KeyOverride> key_overrides;
};

// Reads the entry of `term` from the terminal database. False with a reason
// when there is none or it cannot place the cursor.
bool load_caps(const char* term, Caps& caps, std::string& why);
// A parameterised capability with its parameters filled in.
std::string expand(const std::string& cap, int p1, int p2 = 0);

enum class Colours { mono, eight, sixteen };

// How attribute bytes are shown. Without colours the roles are told apart
// against the normal attribute: text on the normal background stays plain
// (other colours of it bold), any other background is reverse, blink is
// underlined.
struct Style {
  Colours colours = Colours::sixteen;
  uint8_t normal = 0x07;
  bool utf8 = true;
};

// The colours of a terminal: none when NO_COLOR is set (and not empty) or the
// terminal has fewer than 8.
Colours colours_for(const Caps& caps, const char* no_color);

// One cell's rendition. Colour numbers are the terminal's (ANSI order), -1
// the terminal's default.
struct Look {
  int8_t fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const Look&) const = default;
};

Look look_of(uint8_t attr, const Style& style);
// Whether two cells look alike on the terminal: a blank shows only its
// background.
bool looks_alike(uint8_t ch_a, const Look& a, uint8_t ch_b, const Look& b);

class Writer {
 public:
  Writer(Caps caps, Style style);

  // The terminal's size; what it shows is forgotten and drawn anew.
  void resize(int rows, int cols);
  // What the terminal shows is unknown (another program wrote to it).
  void forget();
  const Style& style() const { return style_; }
  void set_normal(uint8_t attr);

  // Whether the 80 x 25 screen fits: 80 columns and at least 24 rows.
  bool fits() const { return rows_ >= console::kRows - 1 && cols_ >= console::kCols; }

  // Appends the bytes that bring the terminal from what it shows to the
  // screen: changed cells only, the attributes kept from the last update,
  // the cheapest cursor moves. Takes the screen's changed spans.
  void update(console::Screen& screen, std::string& out);
  // A message in place of the screen, for a terminal too small for it.
  void message(const std::string& line1, const std::string& line2, std::string& out);

  // Screen row shown on terminal row t (1-based), 0 for none.
  int shown_row(int t) const;
  // The screen row left out on a terminal of 24 rows, else 0.
  int hidden_row() const { return hidden_; }

 private:
  struct Shown {
    uint8_t ch = ' ';
    Look look;
    bool known = false;
  };
  struct Glyph {
    char bytes[4];
    uint8_t len;
    bool acs;
  };
  // A parameterised capability expanded once per value, its length kept,
  // and the expansion itself once it is written: the same moves, counts and
  // colours come back with nearly every key, and most moves weighed are
  // never made.
  class Expansions {
   public:
    Expansions(const std::string& cap, int n1, int n2 = 1) : cap_(cap), n1_(n1), n2_(n2) {}
    // 0 where the terminal lacks it, or for values outside 0..n1-1 and
    // 0..n2-1.
    size_t length(int p1, int p2 = 0);
    // Empty where it has no length. Valid as long as this object.
    std::string_view at(int p1, int p2 = 0);

   private:
    // Per value: 0 not yet expanded, kLength and the length, or the place
    // among the kept ones + 1.
    static constexpr uint16_t kLength = 0x8000;
    // A kept one: kLong and the place among the long ones, or the chunk
    // (from 1), the offset in it and the length, 12 bits each.
    static constexpr uint32_t kLong = 1u << 31;
    static constexpr size_t kFirstChunk = 128, kChunk = 4096, kMaxChunks = 127;
    uint16_t* entry(int p1, int p2);
    uint32_t keep(const std::string& s);
    bool room_for(size_t n);

    std::string cap_;
    int n1_, n2_;
    std::vector<uint16_t> index_;
    std::vector<uint32_t> kept_;
    std::vector<std::unique_ptr<char[]>> chunks_;  // never move what they hold
    size_t used_ = 0, room_ = 0;                   // of the last chunk
    std::vector<std::unique_ptr<std::string>> long_;
  };
  // A piece of a cursor move, written so many times: a capability, or an
  // expansion fetched only when the move is made.
  struct Step {
    const std::string* text = nullptr;
    Expansions* of = nullptr;
    int p1 = 0, p2 = 0;
    size_t len = 0;
    int times = 0;
    size_t size() const { return len * static_cast<size_t>(times); }
  };
  struct Move {
    std::array<Step, 3> steps{};
    size_t size() const { return steps[0].size() + steps[1].size() + steps[2].size(); }
  };
  static Step fixed(const std::string& text, int times = 1);
  static Step expanded(Expansions& of, int p1, int p2 = 0);

  void build_tables();
  int choose_hidden(const console::Screen& s) const;
  void start_fresh(const console::Screen& s, std::string& out);
  void draw_row(const console::Screen& s, int t, int from, int to, std::string& out);
  int erase_run(const console::Screen& s, int t, int c, std::string& out);
  int bridge_cost(const console::Screen& s, int t, int from, int to) const;
  void put_cell(const console::Screen& s, int t, int c, std::string& out);
  void set_look(const Look& l, std::string& out);
  void set_acs(bool on, std::string& out);
  void move_to(int row, int col, std::string& out);
  Move cheapest_move(int row, int col);
  static void append(const Move& m, std::string& out);
  static Step axis_move(Expansions& absolute, int to, const std::string& one, Expansions& counted,
                        int n);
  void note_position(const std::string& out);
  void place_cursor(std::string& out);

  Caps caps_;
  Style style_;
  Expansions cup_, vpa_, hpa_, cud_, cuu_, cuf_, cub_, ech_, setaf_, setab_;
  std::string reset_;  // the attribute reset, without the character set's where that can go
  bool reset_ends_acs_ = false;
  std::array<Look, 256> looks_{};
  std::array<Glyph, 256> glyphs_{};
  int rows_ = console::kRows, cols_ = console::kCols;
  bool fresh_ = true;
  std::array<std::array<Shown, console::kCols>, console::kRows> shown_{};
  std::array<int, console::kRows> map_{};  // terminal row -> screen row
  // Terminal rows whose last cell was left unwritten, since writing it
  // would scroll: drawn whole when they change, as that cell may differ
  // outside the changed span.
  std::array<bool, console::kRows> ragged_{};
  int hidden_ = 0;
  Look sgr_;
  bool sgr_known_ = false;
  int acs_ = -1;                           // alternate characters: 0 off, 1 on, -1 unknown
  int row_ = -1, col_ = -1;                // cursor, 0-based; -1 unknown
  int target_row_ = -1, target_col_ = -1;  // the screen's cursor, when shown
  int cursor_shown_ = -1;
  int bells_seen_ = -1;
  // Where the cursor stood at the designer's cursor during the last update.
  struct Mark {
    size_t at = 0;
    Look sgr;
    bool sgr_known = false;
    int acs = -1;
    bool set = false;
  } mark_;
};

}  // namespace terminal
