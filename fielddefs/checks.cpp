#include "fielddefs/checks.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/constants.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/datenum.h"
#include "dialogs/fis.h"
#include "dialogs/menus.h"
#include "fielddefs/ask.h"
#include "fileaccess/go.h"
#include "imagedef/convert.h"

namespace fielddefs {

using namespace core;
namespace {

using dialogs::InrArgs;

constexpr std::string_view kCheckLabel = "FIELD CHECK(N/B/E/L/U/R):";
constexpr std::string_view kCheckLetters = "NBELUR";
constexpr int kListCol = 32;

// Where a check leads: the check prompt again, or the end of the field.
enum class Next { Prompt, Done };

// A number as the bound step takes it; NUMCHK has passed it, so only "-" or
// "." alone can be no number, and they count as 0.
double number_of(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

class Checker {
 public:
  explicit Checker(Context& c) : c_(c), k_(c.ft.current_field) {}

  // Step 1: the check letter; false when the user left the prompt.
  bool letter(std::string& answer) {
    answer = "N";
    for (;;) {
      SHOWINVERSE(c_, kCheckLabel, 22, 1);
      BLANKAT(c_, 22, 26, kLineWidth - 25);
      dialogs::DON(c_, 4);
      InrArgs a = question(c_, 22, 26, 1, answer);
      ask(c_, a);
      if (aborted(a.result)) {
        leave_prompt(c_, 22, 1, 27);
        return false;
      }
      answer = trim(a.answer);
      if (!answer.empty() && kCheckLetters.find(answer[0]) == std::string_view::npos) {
        SHOWERR(c_, 13);
        continue;
      }
      SHOWTEXT(c_, std::string(kCheckLabel) + answer, 22, 1);
      set(imagedef::Check::none());
      return true;
    }
  }

  // Step 2: what the letter asks for.
  Next by_letter(const std::string& letter) {
    switch (letter.empty() ? 'N' : letter[0]) {
      case 'U':
        set(imagedef::Check::unique());
        return Next::Done;
      case 'E':
        return external(letter);
      case 'R':
        return range();
      case 'B':
        dialogs::DON(c_, 5);
        return bounds();
      case 'L':
        dialogs::DON(c_, 8);
        return list();
      default:
        return Next::Done;
    }
  }

 private:
  std::string& low() { return c_.ft.field_low[k_]; }
  void set(const imagedef::Check& check) { core::set_check(c_.ft, k_, check); }
  std::string& high() { return c_.ft.field_high[k_]; }
  const std::string& type() const { return c_.ft.field_type[k_]; }
  int len() const { return c_.ft.field_len[k_]; }

  int bound_width() const { return core::bound_width(type(), len()); }

  bool names_other_field(const std::string& name) const {
    for (int j = 1; j <= c_.ft.field_count && j <= kMaxFields; ++j)
      if (j != k_ && c_.ft.field_name[j] == name) return true;
    return false;
  }

  // A bound answer by its form: 0 when it is good (number set for a date or
  // a number, `flag` set for NONE, a field or a cell), else the message.
  // `result` is INR's: an empty date ended with Enter takes the day kept
  // from the last date, ended with Tab it is refused.
  int classify(std::string& answer, int result, double& number, bool& flag) {
    if (answer == "NONE") {
      flag = true;
      return 0;
    }
    if (!answer.empty() && answer[0] == '>') {
      if (answer.size() == 1 || !names_other_field(answer.substr(1))) return 5;
      flag = true;
      return 0;
    }
    if (!answer.empty() && answer[0] == '!') {
      std::string code;
      imagedef::CELCOD(answer.substr(1), code);
      if (code.empty()) return 33;
      flag = true;
      return 0;
    }
    if (type() == "D") {
      int err = result;
      dialogs::JUL(answer, c_.dlg.check_day, err);
      if (err != 0) return 18;
      number = c_.dlg.check_day;
      return 0;
    }
    if (type() == "A") return 0;
    int verdict = 0;
    imagedef::NUMCHK(answer, type(), verdict);
    if (verdict != 0) return 19;
    number = number_of(answer);
    return 0;
  }

  void show_low() { SHOWTEXT(c_, "LOW:" + low() + std::string(20, ' '), 22, 26); }

  // One side of the bounds until it is good; false when the user left it.
  bool side(bool is_high, double& number, bool& flag) {
    const int w = bound_width();
    const int label = is_high ? w + 31 : 26;
    for (;;) {
      if (is_high) {
        SHOWINVERSE(c_, "HIGH:", 22, label);
      } else {
        flag = false;
        SHOWINVERSE(c_, "LOW:", 22, label);
        BLANKAT(c_, 22, 30, 49);
      }
      InrArgs a = question(c_, 22, is_high ? w + 36 : 30, w, "");
      ask(c_, a);
      if (aborted(a.result)) {
        BLANKAT(c_, 22, label, is_high ? 30 : 53);
        return false;
      }
      const int msg = finished(a.result) ? classify(a.answer, a.result, number, flag) : 32;
      if (msg != 0) {
        SHOWERR(c_, msg);
        continue;
      }
      if (is_high) {
        high() = a.answer;
        BLANKAT(c_, 22, label, 23);
        SHOWTEXT(c_, "HIGH:" + high(), 22, label);
      } else {
        low() = a.answer;
        show_low();
      }
      return true;
    }
  }

  bool high_before_low(double low_number, double high_number) const {
    if (type() == "A") return c_.ft.field_high[k_] < c_.ft.field_low[k_];
    return high_number < low_number;
  }

  // Steps 3 and 4.
  Next bounds() {
    bool flag = false;
    double low_number = 0, high_number = 0;
    for (;;) {
      if (!side(false, low_number, flag)) return Next::Prompt;
      for (;;) {
        if (!side(true, high_number, flag)) break;
        if (flag || !high_before_low(low_number, high_number)) return Next::Done;
        SHOWERR(c_, 21);
        show_low();
      }
    }
  }

  int slot_col(int i) const { return kListCol + (i - 1) * (len() + 1); }

  // Step 5: the list, slot by slot; Esc ends it after the first slot.
  Next list() {
    if (len() > core::kLongestList) {
      SHOWERR(c_, 22);
      return Next::Prompt;
    }
    const size_t w = static_cast<size_t>(len());
    const int n = core::list_entries(len());
    for (;;) {
      SHOWINVERSE(c_, "LIST:", 22, 26);
      set(imagedef::Check::list(imagedef::blank_slots(n + 1, len())));
      for (int i = 1; i <= n; ++i) SHOWINVERSE(c_, std::string(w, ' '), 22, slot_col(i));
      int i = 1;
      while (i <= n) {
        const size_t at = static_cast<size_t>(i - 1) * w;
        InrArgs a = question(c_, 22, slot_col(i), len(), high().substr(at, w));
        a.type = type();
        a.req = "M";
        a.fg = c_.background_colour();
        a.bg = c_.text_colour();
        ask(c_, a);
        switch (a.result) {
          case dialogs::kInrUp:
          case dialogs::kInrLeftEdge:
            if (--i == 0) return Next::Prompt;
            continue;
          case dialogs::kInrEmpty:
            BELL(c_);
            continue;
          case dialogs::kInrBadDate:
            SHOWERR(c_, 18);
            continue;
          case dialogs::kInrBadNumber:
            SHOWERR(c_, 19);
            continue;
          case dialogs::kInrEsc:
            high().resize(static_cast<size_t>(i) * w);
            if (i > 1) {
              high().replace(at, w, fit(a.answer, w));
              return Next::Done;
            }
            break;  // Esc on the first slot: the list starts afresh
          default:
            high().replace(at, w, fit(a.answer, w));
            ++i;
            continue;
        }
        BELL(c_);
        break;
      }
      if (i > n) return Next::Done;
    }
  }

  // The warning for a file that is not there: true keeps the name.
  bool keep_missing_file() {
    for (;;) {
      SHOWERR(c_, 29);
      InrArgs a = question(c_, 25, 43, 1, "Y");
      ask(c_, a);
      const std::string yes = trim(a.answer);
      if (aborted(a.result) || yes == "N") return false;
      if (yes == "Y" || yes.empty()) return true;
      SHOWERRTEXT(c_, error_messages[16], 25, 60);
    }
  }

  // Step 6: the external check file.
  Next external(std::string answer) {
    constexpr std::string_view label = "EXTERNAL FILENAME:";
    CLEARROW(c_, 22);
    SHOWINVERSE(c_, label, 22, 1);
    dialogs::DON(c_, 6);
    for (;;) {
      int result = 0;
      dialogs::FIS(c_, answer, 22, 20, "V", result);
      CLEARROW(c_, 25);
      if (aborted(result)) return Next::Prompt;
      if (result >= 41 && result <= 43) {
        SHOWERR(c_, result - 40);
        continue;
      }
      std::string name = answer + ".EXT";
      if (dialogs::CHECK(c_, name) == 53 && !keep_missing_file()) {
        SHOWINVERSE(c_, label, 22, 1);
        continue;
      }
      fileaccess::MAPPATH(c_, name);
      set(imagedef::Check::external(name));
      return Next::Done;
    }
  }

  // Step 7: the range name. An answer left blank by a leaving key is as
  // empty as one ended with Enter: a check on no range could never pass.
  Next range() {
    CLEARROW(c_, 22);
    SHOWINVERSE(c_, "RANGE NAME IN WORKSHEET TO CHECK:", 22, 1);
    dialogs::DON(c_, 12);
    for (;;) {
      InrArgs a = question(c_, 22, 35, core::kRangeNameWidth, "");
      a.req = "M";
      ask(c_, a);
      if (aborted(a.result)) return Next::Prompt;
      const std::string name = trim(a.answer);
      if (name.empty()) {
        SHOWERR(c_, 27);
        continue;
      }
      set(imagedef::Check::range(name));
      return Next::Done;
    }
  }

  Context& c_;
  int k_;
};

}  // namespace

CheckEnd FIELDCHECK(Context& c) {
  Checker check(c);
  std::string letter;
  for (;;) {
    if (!check.letter(letter)) return CheckEnd::Back;
    if (check.by_letter(letter) == Next::Done) return CheckEnd::Done;
  }
}

}  // namespace fielddefs
