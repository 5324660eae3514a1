#include "dialogs/inr.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"
#include "core/field_table.h"
#include "core/text.h"
#include "imagedef/values.h"

namespace dialogs {
namespace {

constexpr unsigned char kBlock = 219;

using core::trim;
using core::upper;

struct Options {
  bool auto_finish = false;   // "/A"
  bool bell_at_end = false;   // "/N"
  bool hidden = false;        // "/B"
  bool check_only = false;    // "/X"
  bool right_leaves = false;  // "/T:"
  int offset = 0;             // "/C:n/"; -1 after the last character
  // The data-entry program's own; the designer passes none of them.
  bool home_end_move = false;  // "/H": Home and End move to the answer's ends
  bool replace = false;        // "/R": a character typed first replaces the answer
  bool date_unread = false;    // "/D": a date is left to the caller to read
};

// The number of a "/C:" option: up to the next "/", or to the end of the
// string when that "/" is missing; anything that is not a whole number
// counts as 0.
int cursor_offset(std::string_view opts, size_t at) {
  const size_t end = opts.find('/', at);
  const std::string_view num = opts.substr(at, end == opts.npos ? opts.npos : end - at);
  const std::string t = trim(num.substr(0, 6));  // more digits than any field has
  size_t i = t.empty() || t[0] != '-' ? 0 : 1;
  if (i == t.size()) return 0;
  for (size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return 0;
  const int v = std::stoi(t);
  return v < -1 ? 0 : v;
}

Options read_options(std::string_view s) {
  Options o;
  o.auto_finish = s.find("/A") != s.npos;
  o.bell_at_end = s.find("/N") != s.npos;
  o.hidden = s.find("/B") != s.npos;
  o.check_only = s.find("/X") != s.npos;
  o.right_leaves = s.find("/T:") != s.npos;
  o.home_end_move = s.find("/H") != s.npos;
  o.replace = s.find("/R") != s.npos;
  o.date_unread = s.find("/D") != s.npos;
  for (size_t at = s.find("/C:"); at != s.npos; at = s.find("/C:", at + 3))
    o.offset = cursor_offset(s, at + 3);
  return o;
}

bool is_bound(const std::string& low) {
  return !low.empty() && low != core::kNoBound;
}

// Takes the first entry of the answer queue. A last entry without its ";"
// is taken whole, so a badly closed queue still empties.
std::string take_queue_entry(core::Context& c) {
  std::string q = c.hb.get_text(core::Item::answer_queue);
  const size_t semi = q.find(';');
  std::string entry = q.substr(0, semi);
  c.hb.set_text(core::Item::answer_queue, semi == q.npos ? std::string() : q.substr(semi + 1));
  return entry;
}

class LineEditor {
 public:
  LineEditor(core::Context& c, int row, int col, int width, const std::string& type,
             const std::string& req, std::string& low, std::string& high, int fg, int bg,
             std::string& answer, const Options& o)
      : c_(c),
        row_(row),
        col_(col),
        w_(width),
        type_(type),
        req_(req),
        low_(low),
        high_(high),
        fg_(fg),
        bg_(bg),
        answer_(answer),
        o_(o) {}

  int run();

 private:
  int dispatch(console::KeyEvent k, bool& done);
  int control_key(int code, bool& done);
  int extended_key(int code, bool& done);
  int type_char(unsigned char ch, bool& done);
  int right_arrow(bool& done);
  int after_past_end(bool& done);
  void step_left();
  void step_right();
  void move_to(int p);
  void clear();
  void del();
  int leave(int code, bool& done);
  int finish(int f, bool& done);
  int validate();
  int check_number(bool integer);
  int check_date();
  void finish_drawing();
  std::string padded(const std::string& s) const;

  void screen_pos(int p, int& r, int& cc) const;
  int first_row_cells() const { return std::min(w_, console::kCols - col_ + 1); }
  void draw_from(int p);
  void draw_text(const std::string& s, int p);

  core::Context& c_;
  int row_, col_, w_;
  const std::string& type_;
  const std::string& req_;
  std::string& low_;
  std::string& high_;
  int fg_, bg_;
  std::string& answer_;
  const Options& o_;

  std::string buf_;  // the answer padded to the width
  int n_ = 0;        // significant characters at the front of buf_
  int pos_ = 1;      // 1 .. w + 1; w + 1 is past the end
  bool insert_ = false;
  bool replace_ = false;  // "/R" until the first key
};

// Screen cell of buffer position p; past the end shows on the last cell.
void LineEditor::screen_pos(int p, int& r, int& cc) const {
  const int q = std::max(0, std::min(p, w_) - 1);
  const int abs = (col_ - 1) + q;
  r = row_ + abs / console::kCols;
  cc = abs % console::kCols + 1;
}

void LineEditor::draw_text(const std::string& s, int p) {
  if (o_.check_only || s.empty()) return;
  int r = 0, cc = 0;
  screen_pos(p, r, cc);
  std::string shown = s;
  if (o_.hidden)
    for (size_t i = 0; i < shown.size(); ++i)
      if (p + static_cast<int>(i) <= n_) shown[i] = static_cast<char>(kBlock);
  console::PUTSTR(c_.screen, shown, r, cc, fg_, bg_);
}

void LineEditor::draw_from(int p) {
  if (p > w_) return;
  draw_text(buf_.substr(static_cast<size_t>(p - 1)), p);
}

int LineEditor::run() {
  n_ = std::min(static_cast<int>(answer_.size()), w_);
  buf_ = answer_.substr(0, static_cast<size_t>(n_));
  buf_.resize(static_cast<size_t>(w_), ' ');
  const int off = o_.offset == -1 ? n_ : o_.offset;
  pos_ = std::clamp(off, 0, w_) + 1;
  replace_ = o_.replace;
  bool done = false;
  if (o_.check_only) {
    pos_ = n_ + 1;
    return finish(0, done);
  }
  // The first row only: a continuation row is drawn when the cursor gets there.
  draw_text(buf_.substr(0, static_cast<size_t>(first_row_cells())), 1);
  int result = 0;
  while (!done) {
    int r = 0, cc = 0;
    screen_pos(pos_, r, cc);
    c_.screen.set_cursor(r, cc);
    const console::KeyEvent k = console::READKEY(c_.screen, c_.keys);
    result = dispatch(k, done);
  }
  return result;
}

int LineEditor::dispatch(console::KeyEvent k, bool& done) {
  // Only the first key decides: a character starts the answer afresh,
  // any other key keeps it for correction.
  if (replace_ && k.kind == 1) clear();
  replace_ = false;
  switch (k.kind) {
    case 1:
      return type_char(static_cast<unsigned char>(k.code), done);
    case 2:
      return control_key(k.code, done);
    case 3:
      return extended_key(k.code, done);
    default:
      return 0;
  }
}

int LineEditor::control_key(int code, bool& done) {
  switch (code) {
    case 1:
      return leave(kInrEsc, done);
    case 2:
      return finish(0, done);
    case 3:
      insert_ = false;
      if (pos_ == 1) return 0;
      step_left();
      del();
      return 0;
    case 4:
      return finish(kInrTab, done);
    case 33:
      return leave(kInrCtrlC, done);
    default:
      return 0;
  }
}

int LineEditor::extended_key(int code, bool& done) {
  if (code >= 9 && code <= 18) return leave(kInrF1 + code - 9, done);
  switch (code) {
    case 1:
    case 21: {
      insert_ = false;
      answer_ = buf_.substr(0, static_cast<size_t>(n_));
      done = true;
      finish_drawing();
      return kInrUp;
    }
    case 2:
      insert_ = false;
      if (pos_ == 1) return leave(kInrLeftEdge, done);
      step_left();
      return 0;
    case 3:
      return right_arrow(done);
    case 4:
      return finish(kInrTab, done);
    case 5:
      if (o_.hidden)
        del();
      else
        insert_ = !insert_;
      return 0;
    case 6:
      del();
      return 0;
    case 7:
      if (!o_.home_end_move) return leave(kInrHome, done);
      move_to(1);
      return 0;
    case 8:
      if (!o_.home_end_move) return finish(kInrEnd, done);
      move_to(std::min(n_, w_) + 1);
      return 0;
    case 19:
      return leave(kInrPgUp, done);
    case 20:
      return leave(kInrPgDn, done);
    case 26:
      return leave(kInrAltF5, done);
    default:
      return 0;
  }
}

void LineEditor::step_left() {
  --pos_;
}

// A jump within the field: the continuation row shows the answer's rest
// once the cursor stands on it.
void LineEditor::move_to(int p) {
  insert_ = false;
  pos_ = p;
  int r = 0, cc = 0;
  screen_pos(pos_, r, cc);
  if (r > row_) draw_from(std::max(pos_ - cc + 1, 1));
}

// The answer emptied, its cells blank, the cursor on the first.
void LineEditor::clear() {
  buf_.assign(static_cast<size_t>(w_), ' ');
  n_ = 0;
  pos_ = 1;
  insert_ = false;
  draw_text(buf_.substr(0, static_cast<size_t>(first_row_cells())), 1);
}

// Moving off column 80 onto the next row draws the rest of the answer there.
void LineEditor::step_right() {
  int r = 0, cc = 0;
  screen_pos(pos_, r, cc);
  ++pos_;
  if (cc == console::kCols && pos_ <= w_) draw_from(pos_);
}

int LineEditor::right_arrow(bool& done) {
  insert_ = false;
  if (o_.right_leaves) return leave(kInrRight, done);
  if (pos_ > w_) return 0;
  if (pos_ > n_) n_ = pos_;
  step_right();
  return after_past_end(done);
}

int LineEditor::after_past_end(bool& done) {
  if (pos_ <= w_) return 0;
  if (o_.bell_at_end) c_.screen.bell();
  if (o_.auto_finish) return finish(0, done);
  return 0;
}

int LineEditor::type_char(unsigned char ch, bool& done) {
  if (w_ < 1) return 0;
  const size_t p = static_cast<size_t>(pos_ - 1);
  if (insert_ && pos_ <= n_) {
    if (n_ < w_) ++n_;
    buf_.insert(p, 1, static_cast<char>(ch));
    buf_.resize(static_cast<size_t>(w_));
    draw_from(pos_);
    step_right();
    return after_past_end(done);
  }
  insert_ = false;
  const int at = std::min(pos_, w_);
  buf_[static_cast<size_t>(at - 1)] = static_cast<char>(ch);
  n_ = std::max(n_, at);
  draw_text(buf_.substr(static_cast<size_t>(at - 1), 1), at);
  if (pos_ <= w_) step_right();
  return after_past_end(done);
}

void LineEditor::del() {
  if (pos_ > n_) return;
  buf_.erase(static_cast<size_t>(pos_ - 1), 1);
  buf_ += ' ';
  --n_;
  // The freed last character of the answer must show as a blank again,
  // also in hidden mode.
  draw_from(pos_);
}

int LineEditor::leave(int code, bool& done) {
  done = true;
  answer_ = buf_;
  return code;
}

// The end step: validate, apply the finishing code, show the final answer.
int LineEditor::finish(int f, bool& done) {
  done = true;
  insert_ = false;
  answer_ = trim(buf_.substr(0, static_cast<size_t>(n_)));
  n_ = static_cast<int>(answer_.size());
  int result = validate();
  if (result == 0 && (f == kInrTab || f == kInrEnd)) result = f;
  finish_drawing();
  return result;
}

int LineEditor::validate() {
  if (answer_.empty()) {
    const char r = req_.empty() ? ' ' : req_[0];
    return r == 'M' || r == 'K' ? kInrEmpty : 0;
  }
  switch (type_.empty() ? ' ' : type_[0]) {
    case 'A':
      if (!is_bound(low_)) return 0;
      return imagedef::within_bounds('A', answer_, low_, high_, imagedef::kTwoDigitCentury) ==
                     imagedef::BoundVerdict::kInside
                 ? 0
                 : kInrOutOfBounds;
    case 'D':
      return o_.date_unread ? 0 : check_date();
    case 'F': {
      const std::string u = upper(answer_);
      return u == "Y" || u == "N" ? 0 : kInrNotFlag;
    }
    case 'I':
      return check_number(true);
    case 'N':
      return check_number(false);
    default:
      return 0;
  }
}

int LineEditor::check_date() {
  constexpr int century = imagedef::kTwoDigitCentury;
  const long long day = imagedef::day_number(answer_, century);
  if (day == 0) return kInrBadDate;
  if (!is_bound(low_)) return 0;
  // The bounds as the date check leaves them for the caller: LOW trimmed,
  // and once the answer is not before it, HIGH trimmed or, when empty,
  // LOW's date.
  low_ = trim(low_);
  const long long low_day = imagedef::day_number(low_, century);
  if (low_day != 0 && day >= low_day) {
    high_ = trim(high_);
    if (high_.empty()) high_ = imagedef::date_text(low_day);
  }
  switch (imagedef::within_bounds('D', answer_, low_, high_, century)) {
    case imagedef::BoundVerdict::kInside:
      return 0;
    case imagedef::BoundVerdict::kOutside:
      return kInrOutOfBounds;
    case imagedef::BoundVerdict::kBadBoundDate:
      break;
  }
  return kInrBadBoundDate;
}

int LineEditor::check_number(bool integer) {
  if (!imagedef::number_answer(answer_, integer)) return kInrBadNumber;
  int places = 0;
  if (type_.size() > 2 && std::isdigit(static_cast<unsigned char>(type_.back())))
    places = type_.back() - '0';
  bool rounded = false;
  const std::string text = imagedef::number_text(places, imagedef::value_of(answer_), rounded);
  answer_ = text.substr(0, static_cast<size_t>(std::max(w_, 0)));
  n_ = static_cast<int>(answer_.size());
  draw_text(padded(answer_), 1);
  pos_ = n_ + 1;
  // A rounded number is kept, but an integer is whole already.
  if (rounded && !integer) return kInrRounded;
  if (!is_bound(low_)) return 0;
  return imagedef::within_bounds('N', answer_, low_, high_, imagedef::kTwoDigitCentury) ==
                 imagedef::BoundVerdict::kInside
             ? 0
             : kInrOutOfBounds;
}

std::string LineEditor::padded(const std::string& s) const {
  std::string p = s;
  if (static_cast<int>(p.size()) < w_) p.resize(static_cast<size_t>(w_), ' ');
  return p;
}

// The answer padded to the width is drawn, so the rest of the field shows
// blanks; it comes back without blanks at either end.
void LineEditor::finish_drawing() {
  if (o_.hidden) return;
  draw_text(padded(answer_), 1);
  answer_ = trim(answer_);
}

// An answer taken from the queue is shown within the field's cells only.
void show_queued(core::Context& c, int row, int col, int width, const std::string& entry,
                 bool hidden, int fg, int bg) {
  const int room = col + width <= console::kCols + 1 ? width : console::kCols + 1 - col;
  std::string shown = entry.substr(0, static_cast<size_t>(std::max(room, 0)));
  if (hidden) std::fill(shown.begin(), shown.end(), static_cast<char>(kBlock));
  console::PUTSTR(c.screen, shown, row, col, fg, bg);
}

}  // namespace

void INR(core::Context& c, int& row, int& col, int& width, std::string& type, std::string& req,
         std::string& low, std::string& high, int& fg, int& bg, int& spare, std::string& answer,
         std::string& options, int& result) {
  result = 0;
  if (!c.hb.get_text(core::Item::answer_queue).empty()) {
    std::string entry = take_queue_entry(c);
    if (entry == "?") entry.clear();
    if (entry.empty() || entry.back() != '*') {
      answer = entry;
      show_queued(c, row, col, width, entry, options.find("/B") != options.npos, fg, bg);
      return;
    }
    entry.pop_back();
    answer = entry;
    options += "/C:-1/";
  }
  const Options o = read_options(options);
  const int r = std::clamp(row, 1, console::kRows);
  const int cl = std::clamp(col, 1, console::kCols);
  LineEditor ed(c, r, cl, std::max(width, 0), type, req, low, high, fg, bg, answer, o);
  result = ed.run();
}

}  // namespace dialogs
