#include "entry/form.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "console/keys.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "entry/form_screen.h"
#include "entry/record_list.h"
#include "imagefile/convert.h"
#include "imagefile/legend.h"
#include "records/checks.h"
#include "records/record.h"
#include "records/row_guard.h"
#include "records/row_list.h"

namespace entry {
namespace {

using records::bad_value;
using records::changed_fields;
using records::check_leaving;
using records::check_record;
using records::describe;
using records::drop_unchanged;
using records::failed_words;
using records::Field;
using records::Moment;
using records::record_of;
using records::RecordCheck;
using records::stored_words;
using records::StoreResult;
using records::StoreWait;
using records::taken_words;
using records::takes;
using records::unchanged_words;
using records::Verdict;

using console::KeyEvent;
namespace key = console::key;

enum class Move {
  kStay,
  kNext,
  kPrev,
  kPageUp,
  kPageDown,
  kStore,
  kLeave,
  kDelete,
  kFind,
  kPrevRecord,
  kNextRecord
};

constexpr char kStayAtEnd[] = "/C:-1/";
constexpr int kQuestionRow = 23;  // a question that must not hide row 25's words
constexpr int kDeleteKey = 8;     // F8
// After a refusal: the first character typed starts the value afresh.
constexpr char kRefused[] = "/C:-1//R";
// A value carried from the last store is kept by Enter or overtyped as a
// refused one is.
constexpr const char* kCarried = kRefused;
constexpr int kRepeatKey = 2;  // F2

// The keys that open another record, as INR hands them back.
constexpr int kInrF3Find = dialogs::kInrF1 + 2;
constexpr int kInrF5Previous = dialogs::kInrF1 + 4;
constexpr int kInrF6Next = dialogs::kInrF1 + 5;

class Form {
 public:
  explicit Form(FormRun& r) : r_(r), c_(r.c), f_(r.fields), start_row_(r.edit_row) {}
  FormEnd run();

 private:
  // At least one page, even when the image counts none, so that page 1 is always valid.
  int page_count() const { return std::max(1, c_.img.page_count); }
  int first_typed_on(int page) const;
  int next_typed(int from) const;
  int prev_typed(int from) const;
  int typed_after_page(int page) const;
  int typed_before_page(int page) const;

  void go_to(int i);
  void to_page(int page);
  void show_page(int page);
  void draw_field(size_t i);
  void draw_rows();
  void draw_counts(size_t left, size_t right);
  void draw_legend();
  void say(const std::string& text, bool error);

  dialogs::InrArgs inr_args(size_t i, std::string answer, std::string options) const;
  Move edit(size_t i);
  Move leaving(size_t i, const std::string& buffer, Move move);
  Move on_page();
  void keep(size_t i, const std::string& buffer, bool refused);
  void refuse(const std::string& message);
  bool normalise(size_t i, std::string& value);
  bool leave_check(size_t i);
  void help(size_t i);
  void untypeable(char32_t ch);
  Move repeat(size_t i, const std::string& buffer, bool untouched);
  bool carried(size_t i) const;
  std::vector<std::string> carried_values();

  bool store(FormEnd& end);
  bool give_up(bool& shown);
  bool checked(std::vector<std::string>& values);
  bool ask_leave();
  bool differs() const;
  void new_record();
  void start_record(std::vector<std::string> loaded);
  std::vector<std::string> stored_values() const;

  // Another stored record opened: F3 Find, F5 and F6 Browse.
  void find();
  void browse(bool forward);
  bool open_record(int row);

  StoreWait store_wait(bool& shown);
  bool ask_yes(const std::string& question, int row);
  bool delete_record();
  void offer_reload();

  FormRun& r_;
  core::Context& c_;
  const std::vector<Field>& f_;
  const int start_row_;  // the row the command line named: its store ends the form
  std::vector<std::string> values_, loaded_;
  std::vector<bool> changed_;      // at the store: the fields of an edited row it writes
  std::vector<std::string> last_;  // the last record stored, empty before the first
  std::vector<bool> carried_;      // the fields the record took from last_
  int current_ = -1;               // -1: on a page with no field to type
  int page_ = 0;
  std::string reentry_;  // INR options for the next edit of the field
  // The message is remembered because changing the page or asking a question overwrites its row
  // and it must be put back.
  std::string message_;
  bool message_error_ = false;
};

int Form::first_typed_on(int page) const {
  return entry::first_typed_on(f_, page);
}

int Form::next_typed(int from) const {
  return entry::next_typed(f_, from);
}

int Form::prev_typed(int from) const {
  return entry::prev_typed(f_, from);
}

// Used when the page has no typed field and so no current one to move on from. If no later page
// has one, it wraps to the first typed field of the form.
int Form::typed_after_page(int page) const {
  for (size_t i = 0; i < f_.size(); ++i)
    if (f_[i].typed() && f_[i].page() > page) return static_cast<int>(i);
  return next_typed(static_cast<int>(f_.size()) - 1);
}

int Form::typed_before_page(int page) const {
  // The index is unsigned, so it is tested before it is lowered; a test for i >= 0 would never end
  // the loop.
  for (size_t i = f_.size(); i-- > 0;)
    if (f_[i].typed() && f_[i].page() < page) return static_cast<int>(i);
  // Searching back from 0 starts at the last field, so this wraps to the last typed one.
  return prev_typed(0);
}

// current_ is set before drawing because row 21 describes the current field. The whole page is
// redrawn only when it changes.
void Form::go_to(int i) {
  current_ = i;
  const int page = f_[static_cast<size_t>(i)].page();
  if (page != page_)
    show_page(page);
  else
    draw_rows();
}

// Paging does not wrap: beyond either end it only beeps. A page with nothing to type can still be
// viewed, and current_ = -1 then makes the main loop wait in on_page.
void Form::to_page(int page) {
  if (page < 1 || page > page_count()) {
    core::BELL(c_);
    return;
  }
  const int i = first_typed_on(page);
  if (i >= 0) return go_to(i);
  current_ = -1;
  show_page(page);
}

void Form::show_page(int page) {
  page_ = page;
  draw_page(c_, f_, values_, page);
  draw_rows();
  draw_legend();
  say(message_, message_error_);
}

// An empty field shows as blanks in the input colour, so the clerk sees
// where and how wide to type; a field not typed shows in the highlight.
void Form::draw_field(size_t i) {
  entry::draw_field(c_, f_[i], values_[i], page_);
}

void Form::draw_rows() {
  core::CLEARROW(c_, 21);
  const std::string what = current_ >= 0
                               ? describe(f_[static_cast<size_t>(current_)])
                               : "Page " + std::to_string(page_) + " has no field to type.";
  core::SHOWTEXT(c_, core::fit_mark(what, 80), 21, 1);
  core::CLEARROW(c_, 22);
  const std::string record =
      r_.edit_row > 0
          ? "Editing row " + std::to_string(r_.edit_row) + " of " + r_.sheet.name()
          : "New record: row " + std::to_string(r_.sheet.next_row()) + " of " + r_.sheet.name();
  std::string right;
  if (r_.auto_advance) right = "Auto-advance";
  if (page_count() > 1)
    right += (right.empty() ? "" : "   ") + std::string("Page ") + std::to_string(page_) + " of " +
             std::to_string(page_count());
  const size_t room = std::min<size_t>(64, 78 - right.size());
  const std::string left = core::fit_mark(record, room);
  core::SHOWPROMPT(c_, left, 22, 1);
  if (!right.empty()) core::SHOWPROMPT(c_, right, 22, 81 - static_cast<int>(right.size()));
  draw_counts(left.size(), right.size());
}

// What the run did so far, once it did anything, before the page's words.
void Form::draw_counts(size_t left, size_t right) {
  if (!r_.counts.any()) return;
  const size_t end = right > 0 ? 80 - right - 3 : 80;  // its last column
  const size_t room = end > left + 3 ? end - left - 3 : 0;
  std::string words = core::count_words(r_.counts);
  if (words.size() > room) words = core::count_words(r_.counts, false);
  if (room < words.size() / 2) return;
  const std::string shown = core::fit_mark(words, room);
  core::SHOWPROMPT(c_, shown, 22, static_cast<int>(end + 1 - shown.size()));
}

void Form::draw_legend() {
  std::vector<std::pair<std::string_view, std::string_view>> keys = {
      {"F1", "Help"}, {"F3", "Find"}, {"F5/F6", "Browse"}, {"F10", "Store"}};
  if (r_.edit_row > 0) keys.push_back({"F8", "Delete"});
  keys.push_back({"Esc", "Leave"});
  if (page_count() > 1) keys.push_back({"PgUp/PgDn", "Pages"});
  draw_keys(c_, keys);
}

void Form::say(const std::string& text, bool error) {
  message_ = text;
  message_error_ = error;
  say_on_row(c_, text, error);
}

dialogs::InrArgs Form::inr_args(size_t i, std::string answer, std::string options) const {
  return field_inr(c_, f_[i], std::move(answer), std::move(options), r_.auto_advance);
}

Move Form::edit(size_t i) {
  if (reentry_.empty() && carried(i)) reentry_ = kCarried;
  dialogs::InrArgs a = inr_args(i, values_[i], reentry_);
  // A refused value not yet touched stays refused through help or a
  // question: the first character still replaces it.
  const bool refused = reentry_ == kRefused;
  const std::string before = values_[i];
  reentry_.clear();
  dialogs::INR(c_, a);
  const bool untouched = refused && core::trim_right(a.answer) == core::trim_right(before);
  switch (a.result) {
    case dialogs::kInrDone:
    case dialogs::kInrTab:
      return leaving(i, a.answer, Move::kNext);
    case dialogs::kInrUp:
      return leaving(i, a.answer, Move::kPrev);
    case dialogs::kInrPgUp:
      return leaving(i, a.answer, Move::kPageUp);
    case dialogs::kInrPgDn:
      return leaving(i, a.answer, Move::kPageDown);
    case dialogs::kInrF1 + 9:
      return leaving(i, a.answer, Move::kStore);
    case dialogs::kInrF1 + kDeleteKey - 1:
      keep(i, a.answer, untouched);
      return Move::kDelete;
    case dialogs::kInrBadNumber:
    case dialogs::kInrBadDate:
      keep(i, a.answer, true);
      refuse(bad_value(f_[i], core::trim(a.answer)));
      return Move::kStay;
    case dialogs::kInrF1:
      keep(i, a.answer, untouched);
      help(i);
      return Move::kStay;
    case dialogs::kInrF1 + kRepeatKey - 1:
      return repeat(i, a.answer, untouched);
    case dialogs::kInrF1 + 3:  // F4: the field emptied
      values_[i].clear();
      draw_field(i);
      return Move::kStay;
    case dialogs::kInrEsc:
    case dialogs::kInrCtrlC:
      keep(i, a.answer, untouched);
      return ask_leave() ? Move::kLeave : Move::kStay;
    case kInrF3Find:
      keep(i, a.answer, untouched);
      return Move::kFind;
    case kInrF5Previous:
    case kInrF6Next:
      keep(i, a.answer, untouched);
      return a.result == kInrF6Next ? Move::kNextRecord : Move::kPrevRecord;
    default:
      keep(i, a.answer, untouched);
      return Move::kStay;
  }
}

// Every way out of a field validates and normalises the value first.
Move Form::leaving(size_t i, const std::string& buffer, Move move) {
  std::string value = buffer;
  // This also puts the normalised value into values_, which is where leave_check reads it.
  if (!normalise(i, value)) return Move::kStay;
  if (move == Move::kStore) return move;  // the store checks every field
  return leave_check(i) ? move : Move::kStay;
}

void Form::keep(size_t i, const std::string& buffer, bool refused) {
  values_[i] = core::trim_right(buffer);
  reentry_ = refused ? kRefused : kStayAtEnd;
}

// The bell and the words; the value stays for correction, or for a fresh
// start with the first character typed.
void Form::refuse(const std::string& message) {
  core::BELL(c_);
  say(message, true);
  reentry_ = kRefused;
}

bool Form::normalise(size_t i, std::string& value) {
  std::string normal = value;
  const Verdict v = records::normalise(f_[i], normal);
  values_[i] = normal;
  draw_field(i);
  if (v.ok) {
    value = normal;
    return true;
  }
  refuse(v.message);
  return false;
}

bool Form::leave_check(size_t i) {
  const Verdict v = check_leaving(f_, i, values_, r_.sheet, r_.edit_row);
  if (!v.ok) {
    refuse(v.message);
    return false;
  }
  say("", false);
  return true;
}

void Form::help(size_t i) {
  const Field& f = f_[i];
  say(f.help.empty() ? takes(f) : f.help, false);
}

Move Form::on_page() {
  c_.screen.set_cursor(21, 1);
  const KeyEvent k = console::READKEY(c_.screen, c_.keys);
  if (k == key::Enter || k == key::Tab || k == key::Down) return Move::kNext;
  if (k == key::Up || k == key::ShiftTab) return Move::kPrev;
  if (k == key::PgUp) return Move::kPageUp;
  if (k == key::PgDn) return Move::kPageDown;
  if (k == key::F(10)) return Move::kStore;
  if (k == key::F(kDeleteKey)) return Move::kDelete;
  if (k == key::F(3)) return Move::kFind;
  if (k == key::F(5)) return Move::kPrevRecord;
  if (k == key::F(6)) return Move::kNextRecord;
  if (k == key::F(1)) {
    say("This page has no field to type: PgUp and PgDn show the others.", false);
    return Move::kStay;
  }
  if (k == key::Esc || k == key::CtrlC) return ask_leave() ? Move::kLeave : Move::kStay;
  core::BELL(c_);
  return Move::kStay;
}

// As the store tells it: a value shown in its normal form is no change.
bool Form::differs() const {
  const std::vector<bool> changed = changed_fields(f_, values_, loaded_);
  for (size_t i = 0; i < f_.size(); ++i)
    if (f_[i].typed() && changed[i]) return true;
  return false;
}

// One key answers: Y leaves; N, Enter or Esc stays.
bool Form::ask_leave() {
  if (!differs()) return true;
  const std::string q = "Leave without storing this record (Y/N)? ";
  core::CLEARROW(c_, kMessageRow);
  core::SHOWPROMPT(c_, q, kMessageRow, 1);
  for (;;) {
    c_.screen.set_cursor(kMessageRow, static_cast<int>(q.size()) + 1);
    const KeyEvent k = console::READKEY(c_.screen, c_.keys);
    const int ch = k.kind == 1 ? std::toupper(k.code) : 0;
    if (ch == 'Y') return true;
    if (ch == 'N' || k == key::Enter || k == key::Esc) {
      say(message_, message_error_);
      return false;
    }
    core::BELL(c_);
  }
}

// Every field again, in data-entry order: the first that fails gets the
// cursor. Each is shown normalised as it is checked.
bool Form::checked(std::vector<std::string>& values) {
  const RecordCheck r = check_record(f_, values, r_.sheet, r_.edit_row);
  const size_t last = r.field < 0 ? f_.size() : static_cast<size_t>(r.field) + 1;
  for (size_t i = 0; i < last; ++i) {
    if (!f_[i].typed()) continue;
    values_[i] = values[i];
    draw_field(i);
  }
  if (r.field < 0) return true;
  const std::string message = r_.edit_row > 0 && !changed_[static_cast<size_t>(r.field)]
                                  ? unchanged_words(r.message)
                                  : r.message;
  if (r.value) {
    refuse(message);
    go_to(r.field);
    return false;
  }
  go_to(r.field);
  refuse(message);
  return false;
}

bool Form::store(FormEnd& end) {
  std::vector<std::string> values = values_, stamps(f_.size());
  // Told before the checks normalise: a value left as loaded keeps its bytes.
  changed_ = changed_fields(f_, values_, loaded_);
  stamp(f_, r_.now(), r_.edit_row, values, stamps);
  if (!checked(values)) return false;
  bool shown = false;
  const StoreWait wait = store_wait(shown);
  records::Record rec = record_of(f_, values, stamps);
  if (r_.edit_row > 0) drop_unchanged(changed_, rec);
  const StoreResult res = r_.sheet.store(rec, r_.edit_row, wait);
  switch (res.outcome) {
    case StoreResult::Outcome::kStored:
      last_ = values;
      if (r_.edit_row > 0)
        ++r_.counts.edited;
      else
        r_.counts.stored_rows.push_back(res.row);
      if (start_row_ > 0) {
        end = FormEnd::kStored;
        return true;
      }
      r_.edit_row = 0;  // an opened record: a new one follows
      message_ = stored_words(res, r_.sheet.name());
      message_error_ = false;
      new_record();
      return true;
    case StoreResult::Outcome::kTaken: {
      if (res.column < 0 || res.column >= static_cast<int>(f_.size())) break;
      const auto i = static_cast<size_t>(res.column);
      go_to(res.column);
      refuse(taken_words(f_[i], values_[i]));
      return false;
    }
    case StoreResult::Outcome::kChanged:
      core::BELL(c_);
      say(res.words, true);
      offer_reload();
      return false;
    case StoreResult::Outcome::kFailed:
      break;
  }
  core::BELL(c_);
  say(failed_words(res), true);
  return false;
}

// While the server's answer is awaited the record stays on the screen; the
// keys typed meanwhile are Esc, or refused.
bool Form::give_up(bool& shown) {
  if (!shown) {
    say("Waiting for the server's answer ... Esc gives up waiting.", false);
    if (r_.flush) r_.flush();
    shown = true;
  }
  for (auto k = c_.keys.typed_key(); k; k = c_.keys.typed_key()) {
    const KeyEvent e = console::classify(*k);
    if (e == key::Esc) return true;
    core::BELL(c_);
    if (r_.flush) r_.flush();
  }
  return false;
}

void Form::new_record() {
  start_record(carried_values());
}

// The form filled with loaded, the cursor on the first field typed.
void Form::start_record(std::vector<std::string> loaded) {
  carried_.resize(f_.size());
  loaded_ = std::move(loaded);
  values_ = loaded_;
  current_ = next_typed(static_cast<int>(f_.size()) - 1);
  show_page(f_[static_cast<size_t>(current_)].page());
}

StoreWait Form::store_wait(bool& shown) {
  StoreWait wait;
  wait.clerk = [this](bool waiting) {
    if (!waiting) return;
    say("Waiting for another clerk's store to end ...", false);
    if (r_.flush) r_.flush();
  };
  wait.server = [this, &shown] { return give_up(shown); };
  return wait;
}

// The delete of the opened record, and what follows another clerk's
// change: the clerk's own keys.

// Y or N in one key; Esc is N.
bool Form::ask_yes(const std::string& question, int row) {
  const std::string q = core::fit_mark(question, kMessageWidth - 1);
  for (;;) {
    core::CLEARROW(c_, row);
    core::SHOWPROMPT(c_, q, row, 1);
    c_.screen.set_cursor(row, static_cast<int>(q.size()) + 1);
    const KeyEvent k = console::READKEY(c_.screen, c_.keys);
    const bool is_char = k.kind == 1;
    if (is_char && (k.code == 'Y' || k.code == 'y')) return true;
    if ((is_char && (k.code == 'N' || k.code == 'n')) || k == key::Esc) return false;
    core::BELL(c_);
  }
}

bool Form::delete_record() {
  const int row = r_.edit_row;
  std::string refusal = row > 0 ? records::delete_refusal(f_, row)
                                : "F8 deletes a stored record: open it first (F3, F5/F6).";
  if (!refusal.empty()) {
    core::BELL(c_);
    say(refusal, true);
    return false;
  }
  const bool yes = ask_yes(records::delete_question(row, r_.logged), kMessageRow);
  say(message_, message_error_);
  if (!yes) return false;
  bool shown = false;
  const StoreResult res = r_.sheet.delete_row(row, store_wait(shown));
  if (res.outcome == StoreResult::Outcome::kStored) {
    ++r_.counts.deleted;
    if (start_row_ > 0) return true;
    r_.edit_row = 0;  // as after a store: a new record follows
    message_ = "Row " + std::to_string(row) + " deleted; a new record follows.";
    message_error_ = false;
    new_record();
    return false;
  }
  core::BELL(c_);
  say(failed_words(res), true);
  if (res.outcome == StoreResult::Outcome::kChanged) offer_reload();
  return false;
}

// The row as it stands now under the clerk's own changes, named on row 25.
void Form::offer_reload() {
  const std::string n = std::to_string(r_.edit_row);
  const bool yes = ask_yes("Reload row " + n + ", keeping your changes (Y/N)? ", kQuestionRow);
  core::CLEARROW(c_, kQuestionRow);
  if (!yes) return;
  if (std::string why = r_.sheet.reload_edit_row(); !why.empty()) {
    core::BELL(c_);
    say(why, true);
    return;
  }
  const std::vector<std::string> stored = r_.sheet.edit_values();
  std::vector<std::string> fresh(f_.size()), mine = values_;
  for (size_t i = 0; i < f_.size() && i < stored.size(); ++i)
    fresh[i] = form_value(f_[i].kind, stored[i]);
  std::string kept;
  values_ = fresh;
  for (size_t i = 0; i < f_.size(); ++i) {
    if (core::trim(mine[i]) == core::trim(loaded_[i])) continue;
    values_[i] = mine[i];
    kept += (kept.empty() ? "" : ", ") + f_[i].name;
  }
  loaded_ = std::move(fresh);
  message_ = "Row " + n + " reloaded as it stands now; " +
             (kept.empty() ? "you had changed no field." : "your changes kept: " + kept + ".");
  message_error_ = false;
  show_page(page_);
}

// A character the image cannot hold: never typed, but never unseen.
void Form::untypeable(char32_t ch) {
  // Said while INR waits in the field: the cursor goes back there.
  const int row = c_.screen.cursor_row(), col = c_.screen.cursor_col();
  core::BELL(c_);
  say(untypeable_words(ch), true);
  c_.screen.set_cursor(row, col);
}

// The values of the row being edited, as the form shows them.
std::vector<std::string> Form::stored_values() const {
  std::vector<std::string> loaded(f_.size());
  const std::vector<std::string> stored = r_.sheet.edit_values();
  for (size_t i = 0; i < f_.size() && i < stored.size(); ++i)
    loaded[i] = form_value(f_[i].kind, stored[i]);
  return loaded;
}

// F2 and --carry: the values of the clerk's last store in this run.

// F2: the value the field had in the last record stored, to keep or edit.
Move Form::repeat(size_t i, const std::string& buffer, bool untouched) {
  keep(i, buffer, untouched);
  if (last_.empty()) {
    core::BELL(c_);
    say("No record is stored yet in this session: F2 has no value to repeat.", true);
    return Move::kStay;
  }
  values_[i] = last_[i];
  reentry_ = kStayAtEnd;
  draw_field(i);
  return Move::kStay;
}

// A field still holding what it took from the last store.
bool Form::carried(size_t i) const {
  return carried_[i] && values_[i] == loaded_[i];
}

// A new record: the fields of --carry as the last store held them.
std::vector<std::string> Form::carried_values() {
  std::vector<std::string> v(f_.size());
  carried_.assign(f_.size(), false);
  if (last_.empty()) return v;
  for (size_t i : r_.carry) {
    if (i >= f_.size()) continue;
    v[i] = last_[i];
    carried_[i] = !v[i].empty();
  }
  return v;
}

FormEnd Form::run() {
  struct Told {
    console::KeyInput& keys;
    ~Told() { keys.on_untypeable = nullptr; }
  } told{c_.keys};
  c_.keys.on_untypeable = [this](char32_t ch) { untypeable(ch); };
  start_record(r_.edit_row > 0 ? stored_values() : std::vector<std::string>(f_.size()));
  for (;;) {
    const Move m = current_ >= 0 ? edit(static_cast<size_t>(current_)) : on_page();
    switch (m) {
      case Move::kStay:
        break;
      case Move::kNext:
        go_to(current_ >= 0 ? next_typed(current_) : typed_after_page(page_));
        break;
      case Move::kPrev:
        go_to(current_ >= 0 ? prev_typed(current_) : typed_before_page(page_));
        break;
      case Move::kPageUp:
        to_page(page_ - 1);
        break;
      case Move::kPageDown:
        to_page(page_ + 1);
        break;
      case Move::kStore: {
        FormEnd end = FormEnd::kLeft;
        if (store(end) && end == FormEnd::kStored) return end;
        break;
      }
      case Move::kDelete:
        if (delete_record()) return FormEnd::kStored;
        break;
      case Move::kLeave:
        return FormEnd::kLeft;
      case Move::kFind:
        find();
        break;
      case Move::kPrevRecord:
      case Move::kNextRecord:
        browse(m == Move::kNextRecord);
        break;
    }
  }
}

void Form::find() {
  std::string why;
  const auto list = records::open_row_list(r_.sheet, records::columns_of(f_), why);
  if (!list) {
    core::BELL(c_);
    say(why, true);
    return;
  }
  const int row = run_record_list(c_, *list);
  show_page(page_);
  if (row > 0 && (!differs() || ask_leave())) open_record(row);
}

// In row order over every stored record; from a new record back to the
// last one stored.
void Form::browse(bool forward) {
  std::string why;
  const int row =
      forward && r_.edit_row == 0
          ? 0
          : records::neighbour_row(r_.sheet, r_.edit_row > 0 ? r_.edit_row : INT_MAX, forward, why);
  if (row == 0) {
    core::BELL(c_);
    if (!why.empty()) say(why, true);
    return;
  }
  if (differs() && !ask_leave()) return;
  open_record(row);
}

bool Form::open_record(int row) {
  if (std::string why = r_.sheet.open_row(row); !why.empty()) {
    core::BELL(c_);
    say(why, true);
    return false;
  }
  r_.edit_row = row;
  message_.clear();
  message_error_ = false;
  reentry_.clear();
  start_record(stored_values());
  return true;
}

}  // namespace

// The form object lives for this call only, and returns kStored only after an edited row is
// stored; a session of new rows ends with kLeft.
FormEnd run_form(FormRun& run) {
  Form f(run);
  return f.run();
}

}  // namespace entry
