#include "fielddefs/dialog.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/constants.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/menus.h"
#include "fielddefs/ask.h"
#include "fielddefs/checks.h"
#include "fielddefs/fldfile.h"
#include "imagedef/convert.h"
#include "imagestore/image_store.h"

namespace fielddefs {

using namespace core;
namespace {

using dialogs::InrArgs;

constexpr int kDateMinLen = 10;
constexpr int kMaxColumn = 256;  // IV

// The prompts of one field, in the order the dialog walks them forward.
enum class Step { Show, Name, Type, Column, Requirement, Stamp, Check, End, Back };

// The mark of a type letter: "%" A, "!" I, "#" N, "&" D.
char mark_of(const std::string& type) {
  for (int i = 1; i <= 4; ++i)
    if (type_letters[static_cast<size_t>(i)] == type) return kMarkChars[static_cast<size_t>(i)];
  return ' ';
}

class Dialog {
 public:
  Dialog(Context& c, DialogMode mode) : c_(c), t_(c.ft), k_(c.ft.current_field), mode_(mode) {}

  DialogEnd run() {
    Step s = Step::Show;
    for (;;) {
      switch (s) {
        case Step::Show:
          show_field();
          s = Step::Name;
          break;
        case Step::Name:
          s = name_prompt();
          break;
        case Step::Type:
          s = type_prompt();
          break;
        case Step::Column:
          s = column_prompt();
          break;
        case Step::Requirement:
          s = requirement_prompt();
          break;
        case Step::Stamp:
          s = stamp_kind();
          break;
        case Step::Check:
          s = FIELDCHECK(c_) == CheckEnd::Done ? Step::End : Step::Requirement;
          break;
        case Step::End:
          end_of_field();
          return DialogEnd::Defined;
        case Step::Back:
          return DialogEnd::Back;
      }
    }
  }

 private:
  int row() const { return t_.field_line[k_] - c_.img.page_offset; }
  bool is_date() const { return t_.field_type[k_] == "D"; }

  // The field's own characters at their place.
  std::string characters() const {
    const std::string& line = c_.img.image_line[static_cast<size_t>(t_.field_line[k_])];
    const size_t col = static_cast<size_t>(t_.field_col[k_] - 1);
    return fit(col < line.size() ? std::string_view(line).substr(col) : "",
               static_cast<size_t>(t_.field_len[k_]));
  }

  // Step 1: the field blinks.
  void show_field() {
    CLEARROW(c_, 25);
    CLEARROW(c_, 21);
    SHOWAT(c_, characters(), row(), t_.field_col[k_], 32, 7);
  }

  // 0 when the name may be taken, else its message.
  int name_error(const std::string& name) const {
    if (!core::has_field_name_form(name)) return 11;
    if (core::is_reserved_word(name)) return 12;
    const int last = mode_.later_names_count ? t_.field_count : k_ - 1;
    for (int j = 1; j <= last && j <= kMaxFields; ++j)
      if (j != k_ && t_.field_name[j] == name) return 10;
    return 0;
  }

  // F2: the names of the field-name file; true with a name chosen.
  bool pick_name(std::string& answer) {
    const int n = fld_name_count(c_.dlg);
    if (n == 0) {
      SHOWERR(c_, 8);
      return false;
    }
    dialogs::DON(c_, 11);
    std::vector<std::string> list(c_.dlg.fld_names.begin(), c_.dlg.fld_names.begin() + n + 1);
    const int chosen = dialogs::CHOOSE(c_, list, n, 22, 0);
    if (chosen == 0) return false;
    answer = list[static_cast<size_t>(chosen)];
    return true;
  }

  // Step 2 and the checks of step 3.
  // The name the prompt offers when it starts: the field's present name
  // when it is changed by name, else nothing.
  std::string first_name() const { return mode_.ask_type ? t_.field_name[k_] : ""; }

  Step name_prompt() {
    std::string answer = first_name();
    for (;;) {
      SHOWINVERSE(c_, "FIELD NAME:", 21, 1);
      dialogs::DON(c_, 1);
      InrArgs a = question(c_, 21, 12, 10, answer);
      a.req = "M";
      ask(c_, a);
      if (a.result == dialogs::kInrF1) {
        // The prompt starts afresh after the file, not from a refused name.
        FLDFILE(c_);
        answer = first_name();
        continue;
      }
      if (a.result == dialogs::kInrF1 + 1) {
        if (!pick_name(a.answer)) continue;
        a.result = dialogs::kInrDone;
      }
      if (a.result == dialogs::kInrEmpty || (a.result == dialogs::kInrDone && a.answer.empty()))
        continue;
      if (!finished(a.result)) {
        SHOWTEXT(c_, characters(), row(), t_.field_col[k_]);
        return Step::Back;
      }
      answer = a.answer;
      if (const int msg = name_error(answer); msg != 0) {
        SHOWERR(c_, msg);
        if (msg != 11) t_.field_name[k_].clear();
        continue;
      }
      t_.field_name[k_] = answer;
      CLEARROW(c_, 21);
      SHOWTEXT(c_, "FIELD NAME:" + answer, 21, 1);
      CLEARROW(c_, 24);
      return mode_.ask_type ? Step::Type : Step::Column;
    }
  }

  // The field's columns on its line take the mark of the new type; a line
  // kept in the scratch file is changed there too, where the next page
  // switch reads it from.
  void remark(const std::string& type) {
    const int n = t_.field_line[k_];
    const bool scratch = imagestore::pages_in_scratch(c_);
    if (scratch) imagestore::READLINE(c_, n);
    std::string& line = c_.img.image_line[static_cast<size_t>(n)];
    const size_t col = static_cast<size_t>(t_.field_col[k_] - 1);
    const size_t len = static_cast<size_t>(t_.field_len[k_]);
    if (line.size() < col + len) line.resize(col + len, ' ');
    line.replace(col, len, len, mark_of(type));
    if (scratch) imagestore::SAVELINE(c_, n);
    // The field still blinks while its dialog goes on: with its new marks.
    SHOWAT(c_, characters(), row(), t_.field_col[k_], 32, 7);
  }

  // Step 5: only when a field is changed by name. A new type drops the old
  // check, which was made for values of the old type.
  Step type_prompt() {
    std::string answer = t_.field_type[k_];
    CLEARROW(c_, 25);
    for (;;) {
      SHOWINVERSE(c_, "FIELD TYPE(A/N/D/I):", 21, 23);
      dialogs::DON(c_, 13);
      InrArgs a = question(c_, 21, 44, 1, answer);
      a.req = "M";
      ask(c_, a);
      if (aborted(a.result)) return Step::Show;
      answer = trim(a.answer);
      if (!answer.empty() && answer != t_.field_type[k_]) {
        if (answer != "A" && answer != "I" && answer != "N" && answer != "D") {
          SHOWERR(c_, 31);
          continue;
        }
        if (answer == "D" && t_.field_len[k_] < kDateMinLen) {
          SHOWERR(c_, 15);
          continue;
        }
        remark(answer);
        t_.field_type[k_] = answer;
        t_.field_low[k_].clear();
        t_.field_high[k_].clear();
      }
      BLANKAT(c_, 21, 23, 40);
      return Step::Column;
    }
  }

  bool column_taken(int col) const {
    for (int j = 1; j <= t_.field_count && j <= kMaxFields; ++j)
      if (j != k_ && t_.field_sheet_col[j] == col) return true;
    return false;
  }

  // The column offered: the field's own, else the next free one after the
  // previous field's, going on from A after IV so that no column beyond IV
  // is offered; a field-name file's column for this name wins.
  std::string proposal() const {
    if (t_.field_sheet_col[k_] != 0) return imagedef::colnam(t_.field_sheet_col[k_]);
    const int start = k_ == 1 ? 1 : t_.field_sheet_col[k_ - 1] + 1;
    int col = (start - 1) % kMaxColumn + 1;
    for (int tries = 1; tries < kMaxColumn && column_taken(col); ++tries)
      col = col % kMaxColumn + 1;
    if (const int e = fld_entry_of(c_.dlg, t_.field_name[k_]); e != 0)
      return imagedef::colnam(c_.dlg.fld_cols[static_cast<size_t>(e)]);
    return imagedef::colnam(col);
  }

  // Step 6.
  Step column_prompt() {
    for (;;) {
      SHOWINVERSE(c_, "COLUMN:", 21, 27);
      dialogs::DON(c_, 2);
      InrArgs a = question(c_, 21, 35, 2, proposal());
      ask(c_, a);
      if (aborted(a.result)) {
        leave_prompt(c_, 21, 27, 15);
        return mode_.ask_type ? Step::Type : Step::Show;
      }
      const int col = finished(a.result) ? imagedef::colnum(a.answer) : 0;
      if (col == 0 || column_taken(col)) {
        SHOWERR(c_, col == 0 ? 7 : 28);
        continue;
      }
      SHOWTEXT(c_, "COLUMN: " + a.answer, 21, 27);
      t_.field_sheet_col[k_] = static_cast<int16_t>(col);
      return Step::Requirement;
    }
  }

  // Step 7; after Esc at the stamp kinds the answer offered is "S" again,
  // which field_req already holds.
  Step requirement_prompt() {
    const std::string label = is_date() ? "REQUIREMENTS(M/O/D/S):" : "REQUIREMENTS(M/O/D):";
    const int req = t_.field_req[k_];
    std::string answer = req == 0 ? "O" : req == 'S' && !is_date() ? "" : std::string(1, char(req));
    for (;;) {
      SHOWINVERSE(c_, label, 21, 41);
      dialogs::DON(c_, is_date() ? 15 : 3);
      InrArgs a = question(c_, 21, is_date() ? 64 : 62, 1, answer);
      ask(c_, a);
      if (aborted(a.result)) {
        leave_prompt(c_, 21, 30, 49);
        return Step::Column;
      }
      answer = trim(a.answer);
      const bool stamp = answer == "S" && is_date();
      if (answer != "M" && answer != "O" && answer != "D" && !stamp) {
        SHOWERR(c_, is_date() ? 24 : 34);
        continue;
      }
      if (stamp && t_.field_req[k_] != 'S') t_.field_low[k_].clear();
      t_.field_req[k_] = static_cast<int16_t>(answer[0]);
      SHOWTEXT(c_, label + " " + answer, 21, 41);
      return stamp ? Step::Stamp : Step::Check;
    }
  }

  // Step 8: a stamp has no check.
  Step stamp_kind() {
    CLEARROW(c_, 25);
    dialogs::DON(c_, 14);
    const int kind = DATTYP(c_);
    if (kind == 0) {
      leave_prompt(c_, 22, 1, kLineWidth);
      return Step::Requirement;
    }
    core::set_check(t_, k_, imagedef::Check::stamp_of(kind));
    return Step::End;
  }

  // Step 10: the field shows its name.
  void end_of_field() {
    for (int r = 21; r <= 24; ++r) BLANKAT(c_, r, 1, kLineWidth);
    SHOWINVERSE(c_, fit(t_.field_name[k_], static_cast<size_t>(t_.field_len[k_])), row(),
                t_.field_col[k_]);
  }

  Context& c_;
  FieldTable& t_;
  int k_;
  DialogMode mode_;
};

}  // namespace

DialogEnd FIELDDIALOG(Context& c, DialogMode mode) {
  // Left set when a hang-up ends the wait for a key: the work kept then is
  // the whole table.
  c.ft.dialog_count = mode.held;
  const DialogEnd end = Dialog(c, mode).run();
  c.ft.dialog_count = 0;
  return end;
}

int DATTYP(Context& c) {
  static const std::vector<std::string> kinds = {"", "1-Date of edit", "2-Time of edit",
                                                 "3-Date of add", "4-Time of add"};
  return dialogs::CHOOSE(c, kinds, 4, 22, 0);
}

}  // namespace fielddefs
