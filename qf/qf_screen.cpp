/*
 * Draws the menu form and the key-test screen and turns key presses into edits, moves and exits.
 * run_menu loops: Menu draws its whole state, on_key changes it or returns an Act, and Start or
 * Fill in leaves only once collect has checked the fields and copied them out. Until then the
 * values live as strings in text_, while focus_ and cursor_ say where the next key goes. The key
 * test wraps the key input so that it can show raw bytes beside the decoded event.
 */
#include "qf/qf_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <utility>

#include "core/text.h"
#include "qf/qf_text.h"

namespace qf {
namespace {

using console::KeyEvent;
using console::make_attr;
namespace key = console::key;

// qf's own colours stay fixed, whatever colours are being chosen for xelo1.
constexpr uint8_t kLabelFocus = make_attr(15, 1);
constexpr uint8_t kField = make_attr(14, 0);
constexpr uint8_t kFieldFocus = make_attr(0, 3);
constexpr uint8_t kButton = make_attr(0, 7);
constexpr uint8_t kButtonFocus = make_attr(15, 3);

constexpr int kValueCol = 24;

enum class Kind { Text, Number, Button };

// One entry of the form. max limits typing only: load may put in a longer text, which can then be
// shortened but not added to.
struct FieldDef {
  const char* label;
  int row;
  int col;
  int width;  // on screen; buttons: the width of their label
  Kind kind;
  size_t max;  // characters a value may hold
  const char* hint;
};

// The order is relied on: ids index kFields and text_, the eight numbers from kMode to kPrompt are
// filled and read in one loop, and the buttons from kStart on come last, in the order of kPressed
// in on_key.
enum Id {
  kImage,
  kMode,
  kFunction,
  kNumber,
  kBg,
  kTextCol,
  kHigh,
  kErr,
  kPrompt,
  kPrinter,
  kData,
  kOptions,
  kQueue,
  kStart,
  kFillIn,
  kKeyTest,
  kQuit,
  kCount
};

constexpr FieldDef kFields[kCount] = {
    {"Image name", 3, kValueCol, 40, Kind::Text, 64, ""},
    {"Image mode", 4, kValueCol, 1, Kind::Number, 1,
     "1 new, 2 existing in memory, 3 existing paged"},
    {"Function", 5, kValueCol, 1, Kind::Number, 1,
     "1 paint, 2 change field attributes, 3 help texts"},
    {"Image number", 6, kValueCol, 1, Kind::Number, 1, "1 to 6"},
    {"Background colour", 8, kValueCol, 2, Kind::Number, 2, "0 to 15"},
    {"Text colour", 9, kValueCol, 2, Kind::Number, 2, "0 to 15"},
    {"Highlight colour", 10, kValueCol, 2, Kind::Number, 2, "0 to 15"},
    {"Error colour", 11, kValueCol, 2, Kind::Number, 2, "0 to 15"},
    {"Prompt colour", 12, kValueCol, 2, Kind::Number, 2, "0 to 15"},
    {"Printer device", 14, kValueCol, 40, Kind::Text, 255, ""},
    {"Data path", 15, kValueCol, 40, Kind::Text, 255, ""},
    {"Menu options", 16, kValueCol, 5, Kind::Number, 5, "0 to 32767"},
    {"Answer queue", 17, kValueCol, 54, Kind::Text, 2000, ""},
    {"[ Start ]", 19, kValueCol, 9, Kind::Button, 0, ""},
    {"[ Fill in ]", 19, 36, 11, Kind::Button, 0, ""},
    {"[ Key test ]", 19, 50, 12, Kind::Button, 0, ""},
    {"[ Quit ]", 19, 65, 8, Kind::Button, 0, ""},
};

constexpr const char* kTitleText = " QF - main menu for the XELO1 screen designer";
constexpr const char* kHelpText =
    "Tab/arrows: move  F10: start xelo1  F5: fill in  F2: key test  Esc/F3: quit";

enum class Act { None, Start, FillIn, Quit, KeyTest };

class Menu {
 public:
  Menu(console::Screen& s, const MenuValues& v, const std::vector<std::string>& notes,
       const std::string& message)
      : s_(s), notes_(notes), message_(message) {
    load(v);
    cursor_ = text_[focus_].size();
  }

  void draw() const;
  Act on_key(KeyEvent k);
  // Reads the fields into v; false with message_ set when one is wrong.
  bool collect(MenuValues& v);
  bool refuse(std::string why) {
    message_ = std::move(why);
    return false;
  }

 private:
  void load(const MenuValues& v);
  void draw_field(int id) const;
  Act move_focus(int step);
  void focus_button(int step);
  bool edit(KeyEvent k);
  bool type_char(uint8_t c);

  console::Screen& s_;
  // Buttons have an entry too, which stays empty, so moving the focus to one sets cursor_ to 0.
  std::array<std::string, kCount> text_{};
  std::vector<std::string> notes_;
  std::string message_;
  int focus_ = kImage;
  size_t cursor_ = 0;
};

void Menu::load(const MenuValues& v) {
  text_[kImage] = v.image_name;
  // Same order as the ids from kMode to kPrompt; collect lists its targets in this order too.
  const int nums[] = {v.image_mode,   v.function_code,     v.image_number,  v.colours.background,
                      v.colours.text, v.colours.highlight, v.colours.error, v.colours.prompt};
  for (int i = 0; i < 8; ++i) text_[kMode + i] = std::to_string(nums[i]);
  text_[kPrinter] = v.printer_device;
  text_[kData] = v.data_path;
  text_[kOptions] = std::to_string(v.menu_options);
  text_[kQueue] = v.answer_queue;
}

bool Menu::collect(MenuValues& v) {
  // Starting from v keeps what the form does not show, such as home_path. Working on a copy leaves
  // v untouched when a field is refused halfway through.
  MenuValues n = v;
  n.image_name = text_[kImage];
  int* nums[] = {&n.image_mode,   &n.function_code,     &n.image_number,  &n.colours.background,
                 &n.colours.text, &n.colours.highlight, &n.colours.error, &n.colours.prompt};
  for (int i = 0; i < 8; ++i)
    if (!core::parse_int(text_[kMode + i], *nums[i]))
      return refuse(std::string(kFields[kMode + i].label) + " must be a number");
  if (!core::parse_int(text_[kOptions], n.menu_options))
    return refuse("Menu options must be a number");
  n.printer_device = text_[kPrinter];
  n.data_path = text_[kData];
  n.answer_queue = text_[kQueue];
  if (const std::string why = validate(n); !why.empty()) return refuse(why);
  v = n;
  return true;
}

void Menu::draw_field(int id) const {
  const FieldDef& f = kFields[id];
  const bool focused = id == focus_;
  if (f.kind == Kind::Button) {
    text_at(s_, f.row, f.col, f.label, focused ? kButtonFocus : kButton);
    return;
  }
  text_at(s_, f.row, 3, f.label, focused ? kLabelFocus : kNormal);
  const std::string& t = text_[id];
  const size_t w = static_cast<size_t>(f.width);
  // A text wider than its field scrolls so the cursor stays in view; a
  // number always fits, the cursor resting on its last digit when full.
  const bool scrolls = f.kind == Kind::Text && focused && cursor_ >= w;
  // With a width of 40 and the cursor at 45, the text is shown from position 6, which puts the
  // cursor in the last cell.
  const size_t first = scrolls ? cursor_ - w + 1 : 0;
  // A text that goes on past the field ends in the cut mark, unless the
  // cursor may stand in that cell.
  const std::string from = t.substr(std::min(first, t.size()));
  const bool mark = !focused || f.kind == Kind::Number;
  const std::string shown = core::fit(mark ? core::fit_mark(from, w) : from, w);
  text_at(s_, f.row, f.col, shown, focused ? kFieldFocus : kField);
  text_at(s_, f.row, f.col + f.width + 3, f.hint, kNormal);
  // The limit matters for a full number: in a field one cell wide the cursor stands at 1 after the
  // digit, and is drawn on cell 0 instead.
  if (focused) s_.set_cursor(f.row, f.col + static_cast<int>(std::min(cursor_ - first, w - 1)));
}

void Menu::draw() const {
  s_.clear(kNormal);
  fill_row(s_, 1, kTitle);
  text_at(s_, 1, 1, kTitleText, kTitle);
  for (int id = 0; id < kCount; ++id) draw_field(id);
  for (size_t i = 0; i < notes_.size() && i < 3; ++i)
    text_at(s_, 21 + static_cast<int>(i), 3, core::fit_mark(notes_[i], 76), kNote);
  text_at(s_, 24, 1, kHelpText, kHelp);
  text_at(s_, 25, 1, core::fit_mark(message_, 79), kError);
  s_.show_cursor(kFields[focus_].kind != Kind::Button);
}

Act Menu::move_focus(int step) {
  // Adding kCount keeps the sum from going negative: a step of -1 from the first field gives 16,
  // the Quit button, and a step of 1 from there gives 0.
  focus_ = (focus_ + step + kCount) % kCount;
  cursor_ = text_[focus_].size();
  return Act::None;
}

void Menu::focus_button(int step) {
  const int first = kStart, n = kCount - kStart;
  // Wraps among the four buttons only: left from Start is (0 - 1 + 4) % 4 = 3, which is Quit.
  // cursor_ needs no change, being 0 on a button.
  focus_ = first + (focus_ - first + step + n) % n;
}

bool Menu::type_char(uint8_t c) {
  const FieldDef& f = kFields[focus_];
  std::string& t = text_[focus_];
  if (f.kind == Kind::Number) {
    if (c < '0' || c > '9') return false;
    if (f.max == 1) {  // a one-digit choice is replaced
      t.clear();
      cursor_ = 0;
    }
  }
  // A full field refuses the character, and on_key rings the bell. A colour of 12 takes no third
  // digit, while an image mode of 1 was just cleared and so accepts a 3.
  if (t.size() >= f.max) return false;
  t.insert(cursor_++, 1, static_cast<char>(c));
  return true;
}

// Editing keys in a text or number field; false when the key is refused.
bool Menu::edit(KeyEvent k) {
  std::string& t = text_[focus_];
  // Refusing these keys at the ends of the text is what keeps the --cursor_ steps below from
  // wrapping round, as cursor_ is unsigned, and Del from erasing past the end.
  const bool at_start = cursor_ == 0, at_end = cursor_ >= t.size();
  if ((k == key::Left || k == key::Backspace) && at_start) return false;
  if ((k == key::Right || k == key::Del) && at_end) return false;
  if (k == key::Left)
    --cursor_;
  else if (k == key::Right)
    ++cursor_;
  else if (k == key::Home)
    cursor_ = 0;
  else if (k == key::End)
    cursor_ = t.size();
  else if (k == key::Backspace)
    t.erase(--cursor_, 1);
  else if (k == key::Del)
    t.erase(cursor_, 1);
  else if (k.kind == 1)
    return type_char(static_cast<uint8_t>(k.code));
  else
    return false;
  return true;
}

Act Menu::on_key(KeyEvent k) {
  // A message lasts until the next key, so one set by collect is seen in the draw that follows it.
  message_.clear();
  const Kind kind = kFields[focus_].kind;
  if (k == key::F(10)) return Act::Start;
  if (k == key::F(5)) return Act::FillIn;
  if (k == key::F(2)) return Act::KeyTest;
  if (k == key::Esc || k == key::F(3) || k == key::CtrlC) return Act::Quit;
  if (k == key::Tab || k == key::Down) return move_focus(1);
  if (k == key::ShiftTab || k == key::Up) return move_focus(-1);
  // K is a shortcut only where it cannot be typed as text. This has to come before edit, which
  // would refuse the letter in a number field.
  if (kind != Kind::Text && (k == key::Ch('K') || k == key::Ch('k'))) return Act::KeyTest;
  if (kind == Kind::Button) {
    if (k == key::Enter) {
      // Indexed by the distance from kStart, so it must follow the order of the button ids.
      static constexpr Act kPressed[] = {Act::Start, Act::FillIn, Act::KeyTest, Act::Quit};
      return kPressed[focus_ - kStart];
    }
    if (k == key::Left || k == key::Right) {
      focus_button(k == key::Left ? -1 : 1);
      return Act::None;
    }
  } else if (k == key::Enter) {
    return move_focus(1);
  } else if (edit(k)) {
    return Act::None;
  }
  s_.bell();
  return Act::None;
}

}  // namespace

MenuExit run_menu(console::Screen& s, console::KeyInput& in, MenuValues& v,
                  const std::vector<std::string>& notes, const std::string& message) {
  // The fields live in this object for the whole loop, so what was typed survives a key test or a
  // refused start. v is written only by a collect that succeeds.
  Menu m(s, v, notes, message);
  for (;;) {
    m.draw();
    const Act act = m.on_key(console::GETKEY(in));
    switch (act) {
      case Act::None:
        break;
      case Act::Quit:
        s.show_cursor(false);
        return MenuExit::Quit;
      case Act::KeyTest:
        run_keytest(s, in);
        break;
      case Act::Start:
      case Act::FillIn:
        // On refusal collect has set the message and the loop goes on; the next draw shows it with
        // the fields and the focus as they were.
        if (m.collect(v)) {
          s.show_cursor(false);
          return act == Act::Start ? MenuExit::Start : MenuExit::FillIn;
        }
        s.bell();
        break;
    }
  }
}

namespace {

// Remembers the PC key behind each event, so the screen can show both.
class Recorder : public console::KeyInput {
 public:
  explicit Recorder(console::KeyInput& in) : in_(in) {}
  // Keeps the key while passing it on. Should GETKEY read more than one PC key for an event, last
  // holds the final one.
  console::PcKey read_key() override { return last = in_.read_key(); }
  console::PcKey last;

 private:
  console::KeyInput& in_;
};

constexpr int kFirstLine = 4, kLastLine = 24;

void draw_keytest(console::Screen& s, const std::deque<std::string>& lines) {
  s.clear(kNormal);
  fill_row(s, 1, kTitle);
  text_at(s, 1, 1, " QF key test - every key pressed, one per line", kTitle);
  text_at(s, 2, 1, " kind 1 character, 2 control key, 3 extended key.   Esc twice to leave.",
          kHelp);
  text_at(s, 3, 1, "   no  (kind,code) name               ascii  scan", kLabelFocus);
  int row = kFirstLine;
  for (const auto& l : lines) text_at(s, row++, 1, l, kNormal);
  text_at(s, 25, 1, "Esc twice to leave (one Esc is shown like any other key)", kNote);
}

}  // namespace

std::string keytest_line(int n, console::KeyEvent e, console::PcKey raw) {
  char pair[24], buf[96];
  std::snprintf(pair, sizeof pair, "(%d,%d)", e.kind, e.code);
  std::snprintf(buf, sizeof buf, "%5d  %-11s %-18s %5d %5d", n, pair, console::key_name(e).c_str(),
                raw.ascii, raw.scan);
  return buf;
}

void run_keytest(console::Screen& s, console::KeyInput& in) {
  Recorder rec(in);
  std::deque<std::string> lines;
  bool last_was_esc = false;
  s.show_cursor(false);
  for (int n = 1;; ++n) {
    draw_keytest(s, lines);
    const KeyEvent e = console::GETKEY(rec);
    // The second Esc leaves without being listed. The two must be adjacent: Esc, A, Esc only lists
    // three keys, because A resets last_was_esc.
    if (e == key::Esc && last_was_esc) return;
    last_was_esc = e == key::Esc;
    lines.push_back(keytest_line(n, e, rec.last));
    // Rows 4 to 24 hold 21 lines, so the 22nd key pushes out the oldest; the numbering in n goes
    // on regardless.
    if (lines.size() > static_cast<size_t>(kLastLine - kFirstLine + 1)) lines.pop_front();
  }
}

}  // namespace qf
