#include "terminal/writer.h"

#include <algorithm>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace terminal {

using console::kCols;
using console::kRows;
using console::Screen;

namespace {

// The PC's colour numbers in the terminal's (ANSI) order.
constexpr int8_t kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool is_blank(uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 255;
}

// Without UTF-8: the VT100 line-drawing letters that stand for code page
// 437's box characters 179..218 and a few others; 0 where there is none.
constexpr char kBoxAcs[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(sizeof kBoxAcs == 218 - 179 + 2);

char acs_letter(uint8_t b) {
  if (b >= 179 && b <= 218) return kBoxAcs[b - 179];
  switch (b) {
    case 176:
      return 'h';
    case 177:
    case 178:
      return 'a';
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
      return '0';
    case 248:
      return 'f';
    case 241:
      return 'g';
    case 242:
      return 'z';
    case 243:
      return 'y';
    case 227:
      return '{';
    case 156:
      return '}';
    case 7:
    case 249:
    case 250:
    case 254:
      return '~';
    case 4:
      return '`';
    case 24:
      return '-';
    case 25:
      return '.';
    case 26:
      return '+';
    case 27:
      return ',';
    default:
      return 0;
  }
}

// What a line-drawing letter looks like in plain ASCII.
char ascii_stand_in(char letter) {
  switch (letter) {
    case 'q':
      return '-';
    case 'x':
      return '|';
    case 0:
      return '?';
    case '~':
    case '`':
      return 'o';
    // The arrows of the legend keep their direction, as curses draws them.
    case '-':
      return '^';
    case '.':
      return 'v';
    case ',':
      return '<';
    case '+':
      return '>';
    case '0':
    case 'a':
    case 'h':
      return '#';
    default:
      return '+';
  }
}

// The parameters of an ECMA-48 "select graphic rendition", or false when the
// string is something else.
bool sgr_params(std::string_view s, std::string_view& params) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
  params = s.substr(2, s.size() - 3);
  for (char ch : params)
    if (!(ch >= '0' && ch <= '9') && ch != ';') return false;
  if (params.empty()) params = "0";
  return true;
}

// Whether a move of a bytes (0: none) is shorter than one of b bytes, or
// there is no move of b.
bool shorter(size_t a, size_t b) {
  return a != 0 && (b == 0 || a < b);
}

// The pieces as one sequence when each is a rendition, else one after another.
void append_renditions(const std::string_view* pieces, size_t n, std::string& out) {
  std::string_view p;
  bool all = n > 1;
  for (size_t i = 0; i < n && all; ++i) all = sgr_params(pieces[i], p);
  if (!all) {
    for (size_t i = 0; i < n; ++i) out += pieces[i];
    return;
  }
  out += "\x1b[";
  for (size_t i = 0; i < n; ++i) {
    sgr_params(pieces[i], p);
    if (i) out += ';';
    out += p;
  }
  out += 'm';
}

}  // namespace

Colours colours_for(const Caps& caps, const char* no_color) {
  if (no_color != nullptr && *no_color != '\0') return Colours::mono;
  if (caps.setaf.empty() || caps.setab.empty()) return Colours::mono;
  if (caps.colours >= 16) return Colours::sixteen;
  if (caps.colours >= 8) return Colours::eight;
  return Colours::mono;
}

Look look_of(uint8_t attr, const Style& style) {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  Look l;
  l.blink = (attr & 0x80) != 0;
  switch (style.colours) {
    case Colours::sixteen:
      l.fg = static_cast<int8_t>(kAnsi[fg & 7] + (fg & 8));
      l.bg = kAnsi[bg];
      break;
    case Colours::eight:
      l.fg = kAnsi[fg & 7];
      l.bg = kAnsi[bg];
      l.bold = (fg & 8) != 0;
      break;
    case Colours::mono:
      l.reverse = bg != ((style.normal >> 4) & 7);
      l.bold = !l.reverse && fg != (style.normal & 15);
      l.underline = l.blink;
      l.blink = false;
      break;
  }
  return l;
}

bool looks_alike(uint8_t ch_a, const Look& a, uint8_t ch_b, const Look& b) {
  const bool blank_a = is_blank(ch_a), blank_b = is_blank(ch_b);
  if (blank_a != blank_b || (!blank_a && ch_a != ch_b)) return false;
  if (!blank_a) return a == b;
  return a.bg == b.bg && a.reverse == b.reverse && a.underline == b.underline &&
         (!a.reverse || a.fg == b.fg);
}

Writer::Writer(Caps caps, Style style)
    : caps_(std::move(caps)),
      style_(style),
      cup_(caps_.cup, kRows, kCols),
      vpa_(caps_.vpa, kRows),
      hpa_(caps_.hpa, kCols),
      cud_(caps_.cud, kRows),
      cuu_(caps_.cuu, kRows),
      cuf_(caps_.cuf, kCols),
      cub_(caps_.cub, kCols),
      ech_(caps_.ech, kCols + 1),
      setaf_(caps_.setaf, 16),
      setab_(caps_.setab, 16) {
  // The character-set part of the reset matters only where line drawing is
  // in use.
  const std::string& sgr0 = caps_.sgr0;
  const bool plain =
      style_.utf8 && sgr0.size() > 3 && sgr0.compare(sgr0.size() - 3, 3, "\x1b[m") == 0;
  reset_ = plain ? "\x1b[0m" : sgr0;
  reset_ends_acs_ = !plain && !caps_.rmacs.empty() && sgr0.find(caps_.rmacs) != std::string::npos;
  build_tables();
  forget();
}

uint16_t* Writer::Expansions::entry(int p1, int p2) {
  if (cap_.empty() || p1 < 0 || p1 >= n1_ || p2 < 0 || p2 >= n2_) return nullptr;
  if (index_.empty()) index_.assign(static_cast<size_t>(n1_ * n2_), 0);
  return &index_[static_cast<size_t>(p1 * n2_ + p2)];
}

size_t Writer::Expansions::length(int p1, int p2) {
  uint16_t* e = entry(p1, p2);
  if (e == nullptr) return 0;
  if (*e == 0) {
    const std::string s = expand(cap_, p1, p2);
    if (s.size() < kLength) {
      *e = static_cast<uint16_t>(kLength | s.size());
      return s.size();
    }
    kept_.push_back(keep(s));
    *e = static_cast<uint16_t>(kept_.size());
  }
  if (*e & kLength) return *e & ~kLength;
  return at(p1, p2).size();
}

std::string_view Writer::Expansions::at(int p1, int p2) {
  uint16_t* e = entry(p1, p2);
  if (e == nullptr) return {};
  if (*e == 0 || (*e & kLength)) {
    kept_.push_back(keep(expand(cap_, p1, p2)));
    *e = static_cast<uint16_t>(kept_.size());
  }
  const uint32_t k = kept_[*e - 1u];
  if (k & kLong) return *long_[k & ~kLong];
  return {chunks_[(k >> 24) - 1].get() + ((k >> 12) & 0xFFF), k & 0xFFF};
}

// Whether the last chunk, or a new one, holds n more bytes. Chunks grow
// from small ones: most capabilities have a few short values.
bool Writer::Expansions::room_for(size_t n) {
  if (!chunks_.empty() && used_ + n <= room_) return true;
  if (n >= kChunk || chunks_.size() == kMaxChunks) return false;
  room_ = std::max(chunks_.size() < 5 ? kFirstChunk << chunks_.size() : kChunk, n);
  chunks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
  used_ = 0;
  return true;
}

uint32_t Writer::Expansions::keep(const std::string& s) {
  if (!room_for(s.size())) {
    long_.push_back(std::make_unique<std::string>(s));
    return kLong | static_cast<uint32_t>(long_.size() - 1);
  }
  std::copy(s.begin(), s.end(), chunks_.back().get() + used_);
  const auto e = static_cast<uint32_t>(chunks_.size() << 24 | used_ << 12 | s.size());
  used_ += s.size();
  return e;
}

void Writer::build_tables() {
  for (int a = 0; a < 256; ++a) looks_[a] = look_of(static_cast<uint8_t>(a), style_);
  for (int b = 0; b < 256; ++b) {
    Glyph& g = glyphs_[b];
    g.acs = false;
    if (style_.utf8) {
      g.len = static_cast<uint8_t>(console::encode_utf8(
          b == 0 ? U' ' : console::cp437_to_unicode(static_cast<uint8_t>(b)), g.bytes));
      continue;
    }
    g.len = 1;
    if (b >= 32 && b < 127) {
      g.bytes[0] = static_cast<char>(b);
      continue;
    }
    const char letter = acs_letter(static_cast<uint8_t>(b));
    size_t at = letter ? caps_.acsc.find(letter) : std::string::npos;
    while (at != std::string::npos && at % 2 != 0) at = caps_.acsc.find(letter, at + 1);
    if (at != std::string::npos && at + 1 < caps_.acsc.size() && !caps_.smacs.empty()) {
      g.bytes[0] = caps_.acsc[at + 1];
      g.acs = true;
    } else {
      g.bytes[0] = is_blank(static_cast<uint8_t>(b)) ? ' ' : ascii_stand_in(letter);
    }
  }
}

void Writer::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  forget();
}

void Writer::forget() {
  fresh_ = true;
  sgr_known_ = false;
  acs_ = -1;
  row_ = col_ = -1;
  cursor_shown_ = -1;
  map_.fill(0);
  hidden_ = 0;
}

void Writer::set_normal(uint8_t attr) {
  if (attr == style_.normal) return;
  style_.normal = attr;
  build_tables();
  if (style_.colours == Colours::mono) forget();
}

int Writer::shown_row(int t) const {
  return t >= 1 && t <= kRows ? map_[t - 1] : 0;
}

// One row short: a blank row of 21..25 gives way, else the function-key
// legend, else the row unchanged the longest; never the cursor's row.
int Writer::choose_hidden(const Screen& s) const {
  const int cursor = s.cursor_visible() ? s.cursor_row() : 0;
  for (int r = 21; r <= kRows; ++r) {
    bool blank = r != cursor;
    for (int c = 1; c <= kCols && blank; ++c) blank = is_blank(s.at(r, c).ch);
    if (blank) return r;
  }
  if (s.legend_row() == kRows && cursor != kRows) return kRows;
  int oldest = 0;
  for (int r = 21; r <= kRows; ++r)
    if (r != cursor && (oldest == 0 || s.row_version(r) < s.row_version(oldest))) oldest = r;
  return oldest;
}

void Writer::start_fresh(const Screen& s, std::string& out) {
  // The clear paints the commonest background where the terminal erases in
  // the current colours and shows exactly the screen.
  Look base;
  if (caps_.bce && cols_ == kCols && rows_ <= kRows) {
    std::array<int, 256> count{};
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) ++count[s.at(r, c).attr];
    base = looks_[std::max_element(count.begin(), count.end()) - count.begin()];
    base.underline = base.reverse = false;
  }
  // Some terminals (vt100, the Linux console) draw lines from the
  // alternate set only once it is named as the line-drawing set.
  if (!style_.utf8) out += caps_.enacs;
  out += caps_.sgr0;
  sgr_ = Look{};
  sgr_known_ = true;
  acs_ = caps_.rmacs.empty() || caps_.sgr0.find(caps_.rmacs) != std::string::npos ? 0 : -1;
  set_look(base, out);
  out += caps_.clear;
  row_ = col_ = 0;
  for (auto& row : shown_) row.fill(Shown{' ', base, true});
  fresh_ = false;
}

void Writer::update(Screen& screen, std::string& out) {
  if (!fits()) return;
  std::array<int, kRows> map{};
  const int shown_rows = std::min(rows_, kRows);
  hidden_ = shown_rows < kRows ? choose_hidden(screen) : 0;
  for (int r = 1, t = 0; r <= kRows && t < shown_rows; ++r)
    if (r != hidden_) map[t++] = r;
  // Outside the span that changed a row shows the screen already, but for
  // a last cell left unwritten (ragged_).
  std::array<int, kRows + 1> lo{}, hi{};
  for (int r = 1; r <= kRows; ++r)
    if (!screen.take_dirty(r, lo[r], hi[r])) lo[r] = hi[r] = 0;
  const bool all = fresh_;
  if (fresh_) start_fresh(screen, out);
  target_row_ = target_col_ = -1;
  for (int t = 0; t < shown_rows; ++t)
    if (screen.cursor_visible() && map[t] == screen.cursor_row()) {
      target_row_ = t;
      target_col_ = screen.cursor_col() - 1;
    }
  mark_ = Mark{};
  note_position(out);
  for (int t = 0; t < shown_rows; ++t) {
    const bool moved = map[t] != map_[t];
    map_[t] = map[t];
    const int r = map[t];
    if (all || moved || (ragged_[t] && hi[r] > 0))
      draw_row(screen, t, 0, kCols, out);
    else if (hi[r] > 0)
      draw_row(screen, t, lo[r] - 1, hi[r], out);
  }
  place_cursor(out);
  if (bells_seen_ >= 0 && screen.bells() != bells_seen_) out += caps_.bel;
  bells_seen_ = screen.bells();
}

// Columns from..to-1 of terminal row t (0-based); the rest of the row shows
// the screen already.
void Writer::draw_row(const Screen& s, int t, int from, int to, std::string& out) {
  const int sr = map_[t];
  ragged_[t] = false;
  for (int c = from; c < to; ++c) {
    const console::Cell& cell = s.at(sr, c + 1);
    const Shown& sh = shown_[t][c];
    if (sh.known && looks_alike(sh.ch, sh.look, cell.ch, looks_[cell.attr])) continue;
    if (const int n = erase_run(s, t, c, out)) {
      c += n - 1;
      continue;
    }
    if (row_ == t && col_ >= 0 && col_ < c) {
      const int bridge = bridge_cost(s, t, col_, c);
      if (bridge >= 0 && static_cast<size_t>(bridge) <= cheapest_move(t, c).size())
        while (col_ < c) put_cell(s, t, col_, out);
    }
    move_to(t, c, out);
    put_cell(s, t, c, out);
  }
}

// A run of blanks in one look from column c, erased in place (to the end
// of the row, or so many cells) when that is shorter than writing them.
// Returns the cells it took, 0 when writing is shorter.
int Writer::erase_run(const Screen& s, int t, int c, std::string& out) {
  const int sr = map_[t];
  const console::Cell& first = s.at(sr, c + 1);
  const Look l = looks_[first.attr];
  if (!is_blank(first.ch) || l.reverse || l.underline) return 0;
  int end = c, last_changed = c;
  for (; end < kCols; ++end) {
    const console::Cell& cell = s.at(sr, end + 1);
    if (!looks_alike(cell.ch, looks_[cell.attr], ' ', l)) break;
    const Shown& sh = shown_[t][end];
    if (!sh.known || !looks_alike(sh.ch, sh.look, ' ', l)) last_changed = end;
  }
  const bool to_end = end == kCols;
  const bool painted = l.bg < 0 || caps_.bce;  // erased cells take the background
  const bool clear_to_end =
      to_end && !caps_.el.empty() && (l.bg < 0 || (caps_.bce && cols_ == kCols));
  // The erase weighed by its length; its bytes are asked for only when used.
  const size_t length = clear_to_end ? caps_.el.size() : painted ? ech_.length(end - c) : 0;
  if (length == 0) return 0;
  // Erasing leaves the cursor at the run's start: what moving past it costs.
  const size_t past = to_end ? 0 : 4;
  if (length + past >= static_cast<size_t>(last_changed - c + 1)) return 0;
  move_to(t, c, out);
  if (!sgr_known_ || !looks_alike(' ', sgr_, ' ', l)) set_look(l, out);
  out += clear_to_end ? std::string_view(caps_.el) : ech_.at(end - c);
  for (int k = c; k < end; ++k) shown_[t][k] = Shown{' ', sgr_, true};
  return end - c;
}

// Bytes that rewrite the unchanged cells from..to-1 in the present look, or
// -1 when one of them needs another look or character set.
int Writer::bridge_cost(const Screen& s, int t, int from, int to) const {
  if (!sgr_known_) return -1;
  int cost = 0;
  for (int c = from; c < to; ++c) {
    const console::Cell& cell = s.at(map_[t], c + 1);
    const Glyph& g = glyphs_[cell.ch];
    if (!looks_alike(cell.ch, looks_[cell.attr], cell.ch, sgr_)) return -1;
    if (g.acs != (acs_ == 1)) return -1;
    cost += g.len;
  }
  return cost;
}

void Writer::put_cell(const Screen& s, int t, int c, std::string& out) {
  const console::Cell& cell = s.at(map_[t], c + 1);
  // The terminal would scroll after the last cell of its last row.
  if (t == rows_ - 1 && c == cols_ - 1 && caps_.am && !caps_.xenl) {
    ragged_[t] = true;
    return;
  }
  const Look& l = looks_[cell.attr];
  // A blank needs only its background.
  if (!(is_blank(cell.ch) && sgr_known_ && looks_alike(' ', sgr_, ' ', l))) set_look(l, out);
  const Glyph& g = glyphs_[cell.ch];
  set_acs(g.acs, out);
  out.append(g.bytes, g.len);
  shown_[t][c] = Shown{cell.ch, sgr_, true};
  if (++col_ >= cols_) row_ = col_ = -1;  // where a full row leaves the cursor differs
  note_position(out);
}

void Writer::set_look(const Look& l, std::string& out) {
  if (sgr_known_ && sgr_ == l) return;
  const bool reset = !sgr_known_ || (sgr_.bold && !l.bold) || (sgr_.blink && !l.blink) ||
                     (sgr_.reverse && !l.reverse) || (sgr_.underline && !l.underline) ||
                     (l.fg < 0 && sgr_.fg >= 0) || (l.bg < 0 && sgr_.bg >= 0);
  const Look base = reset ? Look{} : sgr_;
  std::string_view pieces[7];
  size_t n = 0;
  if (reset) {
    pieces[n++] = reset_;
    if (reset_ends_acs_) acs_ = 0;
  }
  if (l.bold && !base.bold) pieces[n++] = caps_.bold;
  if (l.blink && !base.blink) pieces[n++] = caps_.blink;
  if (l.reverse && !base.reverse) pieces[n++] = caps_.rev;
  if (l.underline && !base.underline) pieces[n++] = caps_.smul;
  if (l.fg >= 0 && l.fg != base.fg) pieces[n++] = setaf_.at(l.fg);
  if (l.bg >= 0 && l.bg != base.bg) pieces[n++] = setab_.at(l.bg);
  append_renditions(pieces, n, out);
  sgr_ = l;
  sgr_known_ = true;
}

void Writer::set_acs(bool on, std::string& out) {
  if (acs_ == (on ? 1 : 0)) return;
  if (!on && acs_ < 0 && caps_.rmacs.empty()) return;
  out += on ? caps_.smacs : caps_.rmacs;
  acs_ = on ? 1 : 0;
}

void Writer::move_to(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  append(cheapest_move(row, col), out);
  row_ = row;
  col_ = col;
  note_position(out);
}

Writer::Step Writer::fixed(const std::string& text, int times) {
  return Step{&text, nullptr, 0, 0, text.size(), times};
}

Writer::Step Writer::expanded(Expansions& of, int p1, int p2) {
  return Step{nullptr, &of, p1, p2, of.length(p1, p2), 1};
}

void Writer::append(const Move& m, std::string& out) {
  for (const Step& step : m.steps) {
    if (step.times == 0) continue;
    const std::string_view s = step.of ? step.of->at(step.p1, step.p2) : *step.text;
    for (int i = 0; i < step.times; ++i) out += s;
  }
}

// The shortest move along one axis: to the absolute place, the one-step
// move repeated, or the counted move n steps.
Writer::Step Writer::axis_move(Expansions& absolute, int to, const std::string& one,
                               Expansions& counted, int n) {
  Step best = expanded(absolute, to);
  if (n <= 4 && shorter(one.size() * static_cast<size_t>(n), best.size())) best = fixed(one, n);
  if (const Step p = expanded(counted, n); shorter(p.size(), best.size())) best = p;
  return best;
}

// The shortest of an absolute move and the relative and one-axis moves
// from where the cursor stands, found from the lengths of the expansions.
// A line feed keeps the column: output is not post-processed.
Writer::Move Writer::cheapest_move(int row, int col) {
  Move best{{expanded(cup_, row, col)}};
  if (row == 0 && col == 0 && shorter(caps_.home.size(), best.size()))
    best = Move{{fixed(caps_.home)}};
  if (row_ < 0 || col_ < 0) return best;
  Move rel;
  if (row != row_) {
    rel.steps[0] = row > row_ ? axis_move(vpa_, row, caps_.cud1, cud_, row - row_)
                              : axis_move(vpa_, row, caps_.cuu1, cuu_, row_ - row);
    if (rel.steps[0].size() == 0) return best;
  }
  if (col != col_) {
    Step& h = rel.steps[1];
    h = col > col_ ? axis_move(hpa_, col, caps_.cuf1, cuf_, col - col_)
                   : axis_move(hpa_, col, caps_.cub1, cub_, col_ - col);
    if (!caps_.cr.empty()) {
      Step right;
      if (col > 0)
        right = col <= 4 && caps_.cuf1.size() == 1 ? fixed(caps_.cuf1, col) : expanded(cuf_, col);
      const size_t p = caps_.cr.size() + right.size();
      if ((col == 0 || p > caps_.cr.size()) && shorter(p, h.size())) {
        h = fixed(caps_.cr);
        rel.steps[2] = right;
      }
    }
    if (rel.steps[1].size() + rel.steps[2].size() == 0) return best;
  }
  return rel.size() < best.size() ? rel : best;
}

void Writer::note_position(const std::string& out) {
  if (target_row_ < 0 || row_ != target_row_ || col_ != target_col_) return;
  mark_ = Mark{out.size(), sgr_, sgr_known_, acs_, true};
}

// The cursor to the screen's, by a saved position when the cursor passed
// there and saving is shorter than moving back.
void Writer::place_cursor(std::string& out) {
  const int want = target_row_ >= 0 ? 1 : 0;
  if (want && (row_ != target_row_ || col_ != target_col_)) {
    const Move move = cheapest_move(target_row_, target_col_);
    // Saving the cursor this way saves the rendition with it.
    const bool saves_all = caps_.sc ==
                               "\x1b"
                               "7" &&
                           caps_.rc ==
                               "\x1b"
                               "8";
    if (mark_.set && saves_all && caps_.sc.size() + caps_.rc.size() < move.size()) {
      out.insert(mark_.at, caps_.sc);
      out += caps_.rc;
      sgr_ = mark_.sgr;
      sgr_known_ = mark_.sgr_known;
      acs_ = mark_.acs;
    } else {
      append(move, out);
    }
    row_ = target_row_;
    col_ = target_col_;
  }
  if (want != cursor_shown_) {
    out += want ? caps_.cnorm : caps_.civis;
    cursor_shown_ = want;
  }
}

void Writer::message(const std::string& line1, const std::string& line2, std::string& out) {
  forget();
  out += caps_.sgr0 + caps_.clear + line1.substr(0, static_cast<size_t>(std::max(cols_, 0)));
  if (rows_ > 1) {
    out += cup_.at(1, 0);
    out += line2.substr(0, static_cast<size_t>(cols_));
  }
  out += caps_.civis;
}

}  // namespace terminal
