/*
 * Lets the user pick from a row of choices, holds the screen until a key is pressed, and shows
 * two-line help texts on rows 23 and 24. CHOOSE hands its list to a Picker, whose loop highlights
 * the current choice, reads a key and moves, then blanks what it drew and returns an index from 1,
 * or 0 for Esc. The list keeps its choices at 1..count and their descriptions from count + 1 on;
 * index 0 is not shown. PAUSE can be answered from the answer queue, while a pick reads keys only.
 * A non-zero units digit in the menu options turns off both descriptions and help.
 */
#include "dialogs/menus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"
#include "core/screenio.h"
#include "core/text.h"

namespace dialogs {
namespace {

// Drawing and wiping a pick both use this width; if they differed, remains of a choice could stay
// on the row.
constexpr int kLineWidth = 79;

// The help lines of the prompts, two per topic.
constexpr std::array<std::string_view, 43> kHelpLines = {
    "",
    // 1
    "Enter a name for the FIELD that is blinking on the screen(Max 10 chars). Begin",
    "field name with a letter(A-Z). Examples are ID and NAME. F1/F2 provide help.",
    // 2
    "Enter the column letter in LOTUS 1-2-3 that you would like data entered ",
    "into.  Valid columns are A-IV.  This field's column must be unique.",
    // 3
    "If you would like input of data into this field to be MANDATORY, enter 'M'.",
    "Enter 'O' for optional, 'D' for display-only fields.",
    // 4
    "Enter 'N' for NO CHECK,'B' for BOUND CHECK,'E' for External ASCII file check,",
    "'L' for LIST check,'U' for unique field or 'R' to check a 1-2-3 range name.",
    // 5
    "Enter the lowest value and highest value possible for this field. For field",
    "bound, preface with '>'. For cell bound, preface with '!'. NONE for no bound.",
    // 6
    "Enter the name of the external ASCII file that is to be checked when data is",
    "entered into this field.  This filename must have an extention of .EXT.",
    // 7
    "Enter the name of the field you wish to change field attributes for.",
    "Enter 'DONE' when you have no more fields to change.",
    // 8
    "Enter a LIST of valid values which will be allowed for this field.",
    "Use this option for small table lookups.  Press <ESC> to end your LIST input.",
    // 9
    "Enter the customized help message you would like for this field.",
    "The customized field help can be up to 80 characters long.",
    // 10
    "Enter the name of the file that contains the field names and columns",
    "created by the CREATE/FIELDS option in the X.E.L.O. Add-In. Press F1 for list.",
    // 11
    "Enter the field name you wish to enter customized help for. Enter 'DONE'",
    "when you have no more fields to enter help for. Use RIGHT-ARROW for help.",
    // 12
    "Enter the Named Range in the worksheet you wish searched. X.E.L.O. will",
    "check your input for this field against all the cells defined in this range.",
    // 13
    "Enter the field type you wish for this field.  Choices are (A)lphanumeric,",
    "(N)umeric, (D)ate, and (I)nteger.",
    // 14
    "Choose one of these four (4) choices. Date/Time of edit will always be",
    "updated.  Date/Time of add will only be updated during ADD. <ESC> to exit.",
    // 15
    "If you'd like input of data into this field to be MANDATORY, enter 'M'.Enter",
    "'O' for optional, 'D' for display-only fields or 'S' for date/time stamp.",
    // 16, 17, 18
    "*",
    "*",
    "*",
    "*",
    "*",
    "*",
    // 19
    "    Press <PgUp> to display previous page, <PgDn> to display next page",
    "                               Press <ESC> to exit",
    // 20, 21
    "*",
    "*",
    "*",
    "*",
};

// The unsigned char parameter matters: toupper is undefined for the negative values a plain char
// above 127 can give.
unsigned char cap(unsigned char ch) {
  return static_cast<unsigned char>(std::toupper(ch));
}

// Only the units digit counts: 10 leaves descriptions on, 11 turns them off. DON makes the same
// test for the help lines.
bool descriptions_off(const core::Context& c) {
  return c.menu_options() % 10 > 0;
}

// The state of one pick: the window of choices on the row and the current one.
class Picker {
 public:
  Picker(core::Context& c, const std::vector<std::string>& list, int count, int row, int desc_row)
      : c_(c), list_(list), count_(count), row_(row), desc_row_(desc_row) {}

  int run();

 private:
  // An index outside the list reads as an empty text, so a list without descriptions needs no
  // special case. The empty string is static because a reference to it is returned.
  const std::string& entry(int i) const {
    static const std::string none;
    return i >= 0 && static_cast<size_t>(i) < list_.size() ? list_[static_cast<size_t>(i)] : none;
  }
  // Screen column, counted from 1, of a choice inside the window. With w_ = 10 and first_ = 8,
  // choice 8 starts at column 1 and choice 10 at column 21.
  int column(int i) const { return (i - first_) * w_ + 1; }
  void draw_window();
  void draw_choice(int i, bool lit);
  void highlight();
  void move_left();
  void move_right();
  bool by_letter(unsigned char ch);
  void wipe();

  core::Context& c_;
  // Held by reference, so the caller's list must outlive the Picker.
  const std::vector<std::string>& list_;
  int count_, row_, desc_row_;
  // w_ is the cell width, the longest choice plus two blanks; p_ is how many cells fit in one
  // window. run sets both before anything is drawn.
  int w_ = 2, p_ = 1;
  // While the loop runs, first_ <= cur_ <= last_ holds, with last_ the smaller of first_ + p_ - 1
  // and count_. Each move must keep this, since column() is only meaningful inside the window.
  int first_ = 1, last_ = 1, cur_ = 1;
};

// Builds the whole row in normal colours and writes it at once, which also clears the old window
// and its highlight. The caller has to highlight the current choice again afterwards.
void Picker::draw_window() {
  std::string line(kLineWidth, ' ');
  for (int i = first_; i <= last_; ++i) {
    const size_t at = static_cast<size_t>(column(i) - 1);
    if (at >= line.size()) break;
    // The replaced and the inserted lengths are cut to the same room, so the line keeps its 79
    // characters.
    line.replace(at, std::min(entry(i).size(), line.size() - at), entry(i), 0, line.size() - at);
  }
  console::PUTSTR(c_.screen, line, row_, 1, c_.prompt_colour(), c_.background_colour());
}

void Picker::draw_choice(int i, bool lit) {
  // A choice wider than the row is cut at its end, never wrapped.
  const std::string text = entry(i).substr(0, static_cast<size_t>(kLineWidth - column(i) + 1));
  if (lit)
    console::PUTSTR(c_.screen, text, row_, column(i), c_.background_colour(),
                    c_.highlight_colour());
  else
    console::PUTSTR(c_.screen, text, row_, column(i), c_.prompt_colour(), c_.background_colour());
}

// Does not unlight the previous choice: the moves do that first, by redrawing either that choice
// or the whole window. The description of choice i is entry count_ + i, so with 5 choices the
// second one's is entry 7.
void Picker::highlight() {
  draw_choice(cur_, true);
  if (desc_row_ > 0 && !descriptions_off(c_))
    console::PUTSTR(c_.screen, core::fit(entry(count_ + cur_), kLineWidth), desc_row_, 1,
                    c_.background_colour(), c_.highlight_colour());
}

void Picker::move_left() {
  if (cur_ == 1) {
    core::BELL(c_);
    return;
  }
  if (cur_ == first_) {
    // After a jump by letter the window can start anywhere, hence the clamp. With p_ = 7 and
    // first_ = 5 the window becomes 1..7 and the current choice 4, still inside it.
    first_ = std::max(1, first_ - p_);
    last_ = std::min(first_ + p_ - 1, count_);
    --cur_;
    draw_window();
  } else {
    draw_choice(cur_, false);
    --cur_;
  }
}

void Picker::move_right() {
  if (cur_ == count_) {
    core::BELL(c_);
    return;
  }
  if (cur_ == last_) {
    // Here last_ is below count_, so the window is full and the new first_ is exactly the old
    // last_ + 1, the choice cur_ moves to.
    first_ += p_;
    last_ = std::min(first_ + p_ - 1, count_);
    ++cur_;
    draw_window();
  } else {
    draw_choice(cur_, false);
    ++cur_;
  }
}

// Jumps to the next choice beginning with ch; true when it is the only one,
// so it is taken at once.
bool Picker::by_letter(unsigned char ch) {
  int found = 0, matches = 0;
  for (int step = 1; step <= count_; ++step) {
    // The search starts after the current choice, wraps round and tests the current one last. With
    // 5 choices and cur_ = 4 the order is 5, 1, 2, 3, 4, so repeating a letter steps through its
    // matches.
    const int i = (cur_ - 1 + step) % count_ + 1;
    const std::string& e = entry(i);
    if (e.empty() || cap(static_cast<unsigned char>(e[0])) != cap(ch)) continue;
    if (found == 0) found = i;
    // Counting goes on after the first hit, because only a single match in the whole list lets run
    // finish without Enter.
    ++matches;
  }
  if (found == 0) {
    core::BELL(c_);
    return false;
  }
  if (found >= first_ && found <= last_) {
    draw_choice(cur_, false);
    cur_ = found;
  } else {
    // A match outside the window becomes the first choice of a new one, so the window need not
    // start at a multiple of p_.
    cur_ = first_ = found;
    last_ = std::min(found + p_ - 1, count_);
    draw_window();
  }
  highlight();
  return matches == 1;
}

void Picker::wipe() {
  const std::string blank(kLineWidth, ' ');
  console::PUTSTR(c_.screen, blank, row_, 1, c_.prompt_colour(), c_.background_colour());
  // Tests the row alone, so the description row is blanked even when descriptions are turned off.
  if (desc_row_ > 0)
    console::PUTSTR(c_.screen, blank, desc_row_, 1, c_.prompt_colour(), c_.background_colour());
}

int Picker::run() {
  size_t longest = 0;
  for (int i = 1; i <= count_; ++i) longest = std::max(longest, entry(i).size());
  w_ = static_cast<int>(longest) + 2;
  // A longest choice of 8 gives w_ = 10 and 7 choices per window. The minimum of 1 keeps the
  // window from being empty when a single choice is wider than the row.
  p_ = std::max(1, kLineWidth / w_);
  c_.screen.show_cursor(false);
  last_ = std::min(p_, count_);
  draw_window();
  for (;;) {
    highlight();
    const console::KeyEvent k = console::GETKEY(c_.keys);
    if (k == console::key::Left) {
      move_left();
    } else if (k == console::key::Right) {
      move_right();
    } else if (k.kind == 1) {
      if (by_letter(static_cast<unsigned char>(k.code))) break;
    } else if (k == console::key::Enter || k == console::key::Esc) {
      // Zero is the answer for Esc and no valid position, so it may only be set when the loop ends
      // and nothing more is highlighted.
      if (k == console::key::Esc) cur_ = 0;
      break;
    } else {
      core::BELL(c_);
    }
  }
  wipe();
  return cur_;
}

}  // namespace

int CHOOSE(core::Context& c, const std::vector<std::string>& list, int count, int row,
           int desc_row) {
  // An empty list gives the same answer as Esc and never reaches the letter search, which divides
  // by the count.
  if (count <= 0) return 0;
  Picker p(c, list, count, row, desc_row);
  return p.run();
}

int PAUSE(core::Context& c, int& style, int mode) {
  const std::string q = c.hb.get_text(core::Item::answer_queue);
  // A first entry starting with "?" answers the pause: it is removed up to its ";" and nothing is
  // drawn, with style left as it was. Any other entry stays queued for a later reader, and the
  // pause waits for a real key.
  if (!q.empty() && q[0] == '?') {
    const size_t semi = q.find(';');
    c.hb.set_text(core::Item::answer_queue, semi == q.npos ? std::string() : q.substr(semi + 1));
    return 0;
  }
  const int fg = c.text_colour(), bg = c.background_colour();
  console::PUTSTR(c.screen, std::string(kLineWidth, ' '), 25, 1, fg, bg);
  style = 1;
  int row = 25;
  // In mode 2 the bottom row carries the Esc hint, so the continue prompt moves up to row 24.
  if (mode == 2) {
    console::PUTSTR(c.screen, "Hit <ESC> to exit", 25, 31, fg, bg);
    row = 24;
  }
  console::PUTSTR(c.screen, std::string(80, ' '), row, 1, fg, bg);
  console::PUTSTR(c.screen, "Hit RETURN(\x11\xC4\xD9) to continue", row, 26, fg, bg);
  for (;;) {
    const console::KeyEvent k = console::GETKEY(c.keys);
    if (k == console::key::Enter) {
      console::PUTSTR(c.screen, std::string(kLineWidth, ' '), 25, 1, fg, bg);
      return 0;
    }
    // Other control keys of kind 2 leave as Esc does; Enter was handled above, and Backspace and
    // Tab are ignored. The 34 returned equals kInrEsc. In other modes only Enter ends the wait.
    if (mode == 2 && k.kind == 2 && k != console::key::Backspace && k != console::key::Tab) {
      console::PUTSTR(c.screen, std::string(80, ' '), 24, 1, fg, bg);
      console::PUTSTR(c.screen, std::string(kLineWidth, ' '), 25, 1, fg, bg);
      return 34;
    }
  }
}

void DON(core::Context& c, int topic) {
  if (topic < 1 || topic > 21 || c.menu_options() % 10 > 0) return;
  // A highlight colour of 7 is kept as the background; any other is replaced by 2.
  const int bg = c.highlight_colour() == 7 ? 7 : 2;
  const int fg = c.background_colour();
  console::PUTSTR(c.screen, core::fit(kHelpLines[2 * topic - 1], 80), 23, 1, fg, bg);
  console::PUTSTR(c.screen, core::fit(kHelpLines[2 * topic], 80), 24, 1, fg, bg);
}

}  // namespace dialogs
