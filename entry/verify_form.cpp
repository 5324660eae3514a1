/*
 * Runs an interactive second keying of a sheet's records: each typed field stays empty until the
 * user enters it, and the entry is then compared with the stored value. One loop picks a record,
 * edits one field at a time and ends the record either by storing or by leaving. Leaving a field
 * normalises its value, compares it and, on a difference, asks which value stands; F10 goes on to
 * the checks of the whole record, the edit of the row if a value changed, and the verification
 * entry. The sheet and the verifications are read again before each record, so records already
 * verified drop out and work can resume after a stop. The running counts live in the caller's
 * VerifyRun.
 */
#include "entry/verify_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "console/keys.h"
#include "core/screenio.h"
#include "core/text.h"
#include "dialogs/inr.h"
#include "entry/form_screen.h"
#include "records/charset.h"
#include "records/compare.h"
#include "records/record.h"
#include "records/sheets.h"
#include "records/verify.h"

namespace entry {
namespace {

using console::KeyEvent;
using records::Choice;
using records::Field;
using records::SheetRow;
using records::StoreResult;
using records::Verdict;
namespace key = console::key;

// What a key pressed in a field, or on a page without one, asks of the loop in run(). kStay edits
// the same place again, and is also the answer when a value was refused or must be retyped.
enum class Step { kStay, kNext, kPrev, kPageUp, kPageDown, kStore, kLeave };
// After F10: the form stays on the record, or the next record comes.
enum class Stored { kStay, kNext };

constexpr char kStayAtEnd[] = "/C:-1/";
constexpr char kRefused[] = "/C:-1//R";  // the first character typed starts afresh
constexpr int kQuestionRow = 23;

// Holds one record at a time. The vectors from cells_ to retype_ run parallel to the field list,
// one entry per field index. While row_ is 0 the field being edited is the key field, and leaving
// it looks a record up instead of comparing a value.
class Verifier {
 public:
  explicit Verifier(VerifyRun& r)
      : r_(r), c_(r.c), f_(r.fields), key_(records::key_field(r.fields)) {}
  void run();

 private:
  // The records and what was verified, read anew.
  std::string load();
  std::vector<int> left(size_t& keyed) const;
  bool begin_record();
  void blank(bool lookup);
  bool open(int row);
  bool look_up(size_t i, const std::string& value);

  void go_to(int i);
  void to_page(int page);
  void show_page(int page);
  void draw_rows();
  void draw_legend();
  void say(const std::string& text, bool error);
  void refuse(const std::string& message);

  Step edit(size_t i);
  Step on_page();
  Step leaving(size_t i, const std::string& buffer, Step step);
  void keep(size_t i, const std::string& buffer);
  bool compared(size_t i);
  char choose(size_t i);
  bool leave_check(size_t i);
  bool ask_yes(const std::string& question, int row);
  bool ask_leave();

  Stored store();
  bool all_compared();
  std::vector<records::VerifiedField> differences() const;
  bool verified_meanwhile();
  bool store_changes(const std::vector<std::string>& values, const std::vector<std::string>& stamps,
                     bool& changed, bool& kept);
  records::Verification verification(const std::string& digest) const;
  std::string keep_verification(bool changed);
  std::string stored_of(size_t i, const std::string& form) const;

  VerifyRun& r_;
  core::Context& c_;
  const std::vector<Field>& f_;
  const std::optional<size_t> key_;
  std::vector<SheetRow> rows_;
  records::Verifications vs_;
  int row_ = 0;                      // the record opened, 0: none yet (its key awaited)
  // Compared again just before storing, and handed on when the verification is kept, so that an
  // entry made by someone else in between is noticed.
  uint64_t known_ = 0;               // the number of its latest verification when opened
  std::vector<std::string> cells_;   // the opened record as the sheet stores it
  std::vector<std::string> loaded_;  // and as the form shows it
  std::vector<std::string> values_;  // what the form holds: the verifier's values
  // Held in stored form, not as shown on the form. Empty means the field still has to be compared,
  // and all_compared() refuses the store while a typed field is in that state.
  std::vector<std::optional<std::string>> accepted_;  // each field's value once compared
  // Set once, at the first difference, and not replaced by a later retype, so the log of
  // differences keeps what was typed blind.
  std::vector<std::optional<std::string>> second_;    // the verifier's value that differed
  std::vector<bool> retype_;                          // R chosen: the next value is kept
  size_t left_ = 0;                                   // records not verified when this one began
  // Index of the field being typed, or -1 on a page that has no field to type; run() then reads
  // keys through on_page().
  int current_ = -1;
  int page_ = 0;
  // reentry_ serves the next edit() only. message_ outlives the record: store() leaves its result
  // there and show_page() puts it up on the next record's form.
  std::string reentry_, message_;
  bool message_error_ = false;
};

// Replaces rows_ and vs_ together, since left() and look_up() judge each row against the
// verifications. Returns "" or the reason the reading failed.
std::string Verifier::load() {
  if (std::string why = records::read_sheet_rows(r_.place, records::columns_of(f_), rows_);
      !why.empty())
    return why;
  return records::read_verifications(r_.place, vs_);
}

// In row order; with a unique field, the records whose key is empty last
// (keyed: those before them).
std::vector<int> Verifier::left(size_t& keyed_count) const {
  std::vector<int> keyed, rest;
  for (const SheetRow& r : rows_) {
    // A row counts as verified only while its entry still holds for its present cells, so a row
    // edited after its verification is offered again.
    if (!records::holds_record(r) || records::still_verified(f_, r, vs_)) continue;
    // A row too short to have the key's cell is treated like one with an empty key: it can't be
    // found by typing, so it is opened by its row.
    if (key_ && *key_ < r.cells.size() && !core::trim(r.cells[*key_]).empty())
      keyed.push_back(r.row);
    else if (r.row >= r_.from)
      rest.push_back(r.row);
  }
  keyed_count = keyed.size();
  keyed.insert(keyed.end(), rest.begin(), rest.end());
  return keyed;
}

// The next record: its key typed first where the image has one, else the
// first not verified. false when none is left.
bool Verifier::begin_record() {
  // Reading before each record picks up the row just stored and what others verified since. A
  // failed reading returns false, which ends the loop in run().
  if (std::string why = load(); !why.empty()) {
    say(why, true);
    return false;
  }
  size_t keyed = 0;
  const std::vector<int> rows = left(keyed);
  left_ = rows.size();
  // Clears row_ as well, so that nothing of the previous record, its accepted key included,
  // reaches open().
  blank(true);
  // As long as one unverified record has a key, the verifier chooses by typing it; rows without a
  // key are opened only when keyed is 0.
  if (keyed > 0) {
    current_ = static_cast<int>(*key_);
    show_page(f_[*key_].page());
    return true;
  }
  // A row that can't be opened is passed over with its reason shown, and the next one is tried.
  for (int row : rows)
    if (open(row)) return true;
  return false;
}

// With lookup true the form also returns to waiting for a key, as row_ becomes 0. message_ is left
// alone, so the outcome of the last record can still be shown.
void Verifier::blank(bool lookup) {
  row_ = lookup ? 0 : row_;
  values_.assign(f_.size(), "");
  accepted_.assign(f_.size(), std::nullopt);
  second_.assign(f_.size(), std::nullopt);
  retype_.assign(f_.size(), false);
  reentry_.clear();
}

// The record's typed fields stay empty until the verifier types them; the
// display-only fields and the stamps show what is stored.
bool Verifier::open(int row) {
  if (std::string why = r_.sheet.open_row(row); !why.empty()) {
    say(why, true);
    return false;
  }
  // Copied before blank() wipes them: when look_up() calls, they hold the key just typed, which
  // the verifier shouldn't have to type twice.
  const std::vector<std::string> mine = values_;
  const std::vector<std::optional<std::string>> taken = accepted_;
  blank(false);
  row_ = row;
  cells_ = r_.sheet.edit_values();
  cells_.resize(f_.size());
  loaded_.assign(f_.size(), "");
  for (size_t i = 0; i < f_.size(); ++i) {
    // loaded_ is filled for every field but reaches the form only where the field is not typed;
    // for typed ones it waits for choose() and the comparison on storing.
    loaded_[i] = records::form_value(f_[i].kind, cells_[i]);
    if (!f_[i].typed()) values_[i] = loaded_[i];
  }
  // True only when look_up() led here. A record opened by row comes after blank(true), so its key
  // field starts empty and is typed and compared like the others.
  if (key_ && taken.size() == f_.size() && taken[*key_]) {
    values_[*key_] = mine[*key_];
    accepted_[*key_] = taken[*key_];
  }
  const auto v = vs_.find(row);
  known_ = v == vs_.end() ? 0 : v->second.number;
  // Starting from the last index makes next_typed() wrap round to the first field to type.
  int first = next_typed(f_, static_cast<int>(f_.size()) - 1);
  // Steps past a key already accepted. The bound on k ends the search when the key is the only
  // typed field and every step returns to it.
  for (int k = 0; accepted_[static_cast<size_t>(first)] && k < static_cast<int>(f_.size()); ++k)
    first = next_typed(f_, first);
  current_ = first;
  show_page(f_[static_cast<size_t>(first)].page());
  return true;
}

// The record whose key the verifier typed, compared as the key's type
// compares; the sheet read again before a value is said to be held by none.
bool Verifier::look_up(size_t i, const std::string& value) {
  const Field& f = f_[i];
  const std::string want = records::to_utf8(stored_of(i, value));
  // An empty key would match the records whose key is empty, which are opened by row instead.
  if (core::trim(want).empty()) {
    refuse("Type the record's " + f.name + ": its value opens the record to verify.");
    return false;
  }
  // The first pass searches the rows read when the record began; only if it finds nothing is the
  // sheet read again and searched once more, so a record added meanwhile is found.
  for (int pass = 0; pass < 2; ++pass) {
    for (const SheetRow& r : rows_) {
      if (!records::holds_record(r) || i >= r.cells.size()) continue;
      if (!records::same_value(f, r.cells[i], want)) continue;
      const bool again = records::still_verified(f_, r, vs_);
      // Must be set before open(), which carries the key over only if it finds it accepted.
      accepted_[i] = stored_of(i, value);
      // The notice about a second verification follows open(), because open() draws the page and
      // would put the older message over it.
      if (!open(r.row)) return false;
      if (again)
        say("Row " + std::to_string(r.row) + " was verified already: this verifies it again.",
            false);
      return true;
    }
    if (pass == 0) {
      if (std::string why = load(); !why.empty()) return refuse(why), false;
    }
  }
  refuse("No record holds " + f.name + " " + core::trim(value) +
         ": type it again, or Esc to leave.");
  return false;
}

void Verifier::go_to(int i) {
  current_ = i;
  const int page = f_[static_cast<size_t>(i)].page();
  if (page != page_)
    show_page(page);
  else
    draw_rows();
}

void Verifier::to_page(int page) {
  // Paging is refused while a key is awaited, so the key field stays current until a record is
  // open.
  if (page < 1 || page > std::max(1, c_.img.page_count) || row_ == 0) {
    core::BELL(c_);
    return;
  }
  const int i = first_typed_on(f_, page);
  if (i >= 0) return go_to(i);
  current_ = -1;
  show_page(page);
}

void Verifier::show_page(int page) {
  page_ = page;
  draw_page(c_, f_, values_, page);
  draw_rows();
  draw_legend();
  say(message_, message_error_);
}

// Row 21 describes the current field, row 22 the record and the page. Row 22 without an open
// record names the key field, which is sound because row_ is 0 here only when begin_record() found
// a keyed record.
void Verifier::draw_rows() {
  core::CLEARROW(c_, 21);
  const std::string what = current_ >= 0
                               ? records::describe(f_[static_cast<size_t>(current_)])
                               : "Page " + std::to_string(page_) + " has no field to type.";
  core::SHOWTEXT(c_, core::fit_mark(what, 80), 21, 1);
  core::CLEARROW(c_, 22);
  const size_t n = left_;
  const std::string count = std::to_string(n) + (n == 1 ? " record" : " records") + " left";
  const std::string record =
      row_ > 0 ? "Verifying row " + std::to_string(row_) + " of " + r_.sheet.name() + ": " + count
               : "Verifying " + r_.sheet.name() + ": type " + f_[*key_].name +
                     " to open a record; " + count;
  std::string right;
  if (c_.img.page_count > 1)
    right = "Page " + std::to_string(page_) + " of " + std::to_string(c_.img.page_count);
  // Keeps two columns free before the page note. "Page 1 of 2" is 11 characters, so the record
  // text may fill columns 1 to 67 and the note takes 70 to 80.
  const std::string shown = core::fit_mark(record, 78 - right.size());
  core::SHOWPROMPT(c_, shown, 22, 1);
  if (!right.empty()) core::SHOWPROMPT(c_, right, 22, 81 - static_cast<int>(right.size()));
}

void Verifier::draw_legend() {
  std::vector<std::pair<std::string_view, std::string_view>> keys = {
      {"F1", "Help"}, {"F10", "Verified"}, {"Esc", "Leave"}};
  if (c_.img.page_count > 1) keys.push_back({"PgUp/PgDn", "Pages"});
  draw_keys(c_, keys);
}

void Verifier::say(const std::string& text, bool error) {
  message_ = text;
  message_error_ = error;
  say_on_row(c_, text, error);
}

// Sounds the bell, shows the reason and makes the next edit of the field start afresh at the first
// character. Callers that move to another field call go_to() first, since a page redraw there
// shows the old message again.
void Verifier::refuse(const std::string& message) {
  core::BELL(c_);
  say(message, true);
  reentry_ = kRefused;
}

Step Verifier::edit(size_t i) {
  dialogs::InrArgs a = field_inr(c_, f_[i], values_[i], reentry_, r_.auto_advance);
  // Cleared as the edit begins, so a re-entry mode set by keep() or refuse() applies once and not
  // to the next field.
  reentry_.clear();
  dialogs::INR(c_, a);
  switch (a.result) {
    case dialogs::kInrDone:
    case dialogs::kInrTab:
      return leaving(i, a.answer, Step::kNext);
    case dialogs::kInrUp:
      return leaving(i, a.answer, Step::kPrev);
    case dialogs::kInrPgUp:
      return leaving(i, a.answer, Step::kPageUp);
    case dialogs::kInrPgDn:
      return leaving(i, a.answer, Step::kPageDown);
    case dialogs::kInrF1 + 9:
      return leaving(i, a.answer, Step::kStore);
    case dialogs::kInrBadNumber:
    case dialogs::kInrBadDate:
      // The order matters: keep() saves the text and sets its own re-entry mode, which refuse()
      // then replaces.
      keep(i, a.answer);
      refuse(records::bad_value(f_[i], core::trim(a.answer)));
      return Step::kStay;
    case dialogs::kInrF1:
      keep(i, a.answer);
      say(f_[i].help.empty() ? records::takes(f_[i]) : f_[i].help, false);
      return Step::kStay;
    case dialogs::kInrF1 + 3:  // F4: the field emptied
      // accepted_ is not touched: leaving the field compares the empty value with what was
      // accepted, and a difference is judged again.
      values_[i].clear();
      draw_field(c_, f_[i], values_[i], page_);
      return Step::kStay;
    case dialogs::kInrEsc:
    case dialogs::kInrCtrlC:
      // Saved before the question, because ask_leave() looks in values_ for anything typed, and
      // because the text must still be there when the answer is no.
      keep(i, a.answer);
      return ask_leave() ? Step::kLeave : Step::kStay;
    default:
      // F2, F3, F5, F6 and F8 would show or change another record.
      keep(i, a.answer);
      core::BELL(c_);
      say("Verifying: the record is typed blind, F2, F3, F5, F6 and F8 are off.", true);
      return Step::kStay;
  }
}

Step Verifier::on_page() {
  c_.screen.set_cursor(21, 1);
  const KeyEvent k = console::READKEY(c_.screen, c_.keys);
  if (k == key::Enter || k == key::Tab || k == key::Down || k == key::PgDn) return Step::kNext;
  if (k == key::Up || k == key::ShiftTab || k == key::PgUp) return Step::kPrev;
  if (k == key::F(10)) return Step::kStore;
  if (k == key::Esc || k == key::CtrlC) return ask_leave() ? Step::kLeave : Step::kStay;
  core::BELL(c_);
  return Step::kStay;
}

void Verifier::keep(size_t i, const std::string& buffer) {
  values_[i] = core::trim_right(buffer);
  reentry_ = kStayAtEnd;
}

// Brings a form value to the shape the sheet stores, so that 7/19/61 typed can be compared with
// 1961-07-19 in the cell.
std::string Verifier::stored_of(size_t i, const std::string& form) const {
  return records::stored_form(f_[i].kind, core::trim(form), f_[i].years);
}

// Every way out of a field normalises and compares the value; the key of
// a record not yet opened opens it.
Step Verifier::leaving(size_t i, const std::string& buffer, Step step) {
  std::string value = buffer;
  // normalise() may rewrite value, so the form is updated from it before the verdict is looked at;
  // a refused value stays visible for correction.
  const Verdict v = records::normalise(f_[i], value);
  values_[i] = value;
  draw_field(c_, f_[i], value, page_);
  if (!v.ok) return refuse(v.message), Step::kStay;
  // Whatever key left the field, the step is dropped here: open() has already placed the cursor,
  // or the key was refused. F10 therefore can't reach store() without a record.
  if (row_ == 0) {
    look_up(i, value);
    return Step::kStay;
  }
  if (!compared(i)) return Step::kStay;
  if (step == Step::kStore) return step;  // the store checks every field
  return leave_check(i) ? step : Step::kStay;
}

// The value typed against the stored one, as the field's type compares:
// where they differ the verifier says which is right. false: typed again.
bool Verifier::compared(size_t i) {
  const Field& f = f_[i];
  const std::string mine = stored_of(i, values_[i]);
  // Passing through a field again with an equal value asks nothing, even if that value differs
  // from the stored one and was chosen earlier.
  if (accepted_[i] && records::same_value(f, *accepted_[i], mine)) return true;
  // After R the next value is taken without another question, whatever it is. The flag is used up
  // here, so a later change to the field is compared as usual.
  if (retype_[i] || records::same_value(f, cells_[i], mine)) {
    retype_[i] = false;
    accepted_[i] = mine;
    return true;
  }
  if (!second_[i]) second_[i] = mine;
  const char answer = choose(i);
  if (answer == 'R') {
    retype_[i] = true;
    // Without this, store() could take the field as compared before it is typed again.
    accepted_[i].reset();
    values_[i].clear();
    draw_field(c_, f, values_[i], page_);
    say("Type " + f.name + " again, looking at the paper.", false);
    return false;
  }
  if (answer == '1') {
    // Answer 1 puts the stored value on the form in its form shape; answer 2 leaves the typed one.
    // Either way what is now in values_ becomes the accepted value.
    values_[i] = loaded_[i];
    draw_field(c_, f, values_[i], page_);
  }
  accepted_[i] = stored_of(i, values_[i]);
  return true;
}

// Rows 21 to 25: the field, the two values, and one key answers.
char Verifier::choose(size_t i) {
  const std::string prompt = "1 stored, 2 typed, R retype";
  for (int row = 21; row <= 25; ++row) core::CLEARROW(c_, row);
  core::SHOWTEXT(
      c_, core::fit_mark(f_[i].name + ": the value typed differs from the stored one", 80), 21, 1);
  core::SHOWPROMPT(c_, core::fit_mark("Stored: " + loaded_[i], 80), 22, 1);
  core::SHOWPROMPT(c_, core::fit_mark("Typed:  " + values_[i], 80), 23, 1);
  core::SHOWPROMPT(c_, prompt, kMessageRow, 1);
  char answer = 0;
  while (answer == 0) {
    c_.screen.set_cursor(kMessageRow, static_cast<int>(prompt.size()) + 2);
    const KeyEvent k = console::READKEY(c_.screen, c_.keys);
    const int ch = k.kind == 1 ? std::toupper(k.code) : 0;
    if (ch == '1' || ch == '2' || ch == 'R')
      answer = static_cast<char>(ch);
    else
      core::BELL(c_);
  }
  // draw_rows() clears rows 21 and 22 only, so the typed value would otherwise remain on row 23.
  core::CLEARROW(c_, kQuestionRow);
  draw_rows();
  draw_legend();
  say("", false);
  return answer;
}

// The checks of the field on the value kept, the verifier's own values
// beside it.
bool Verifier::leave_check(size_t i) {
  const Verdict v = records::check_leaving(f_, i, values_, r_.sheet, row_);
  if (!v.ok) return refuse(v.message), false;
  say("", false);
  return true;
}

// Y or N in one key; Esc is N.
bool Verifier::ask_yes(const std::string& question, int row) {
  const std::string q = core::fit_mark(question, kMessageWidth - 1);
  for (;;) {
    core::CLEARROW(c_, row);
    core::SHOWPROMPT(c_, q, row, 1);
    c_.screen.set_cursor(row, static_cast<int>(q.size()) + 1);
    const KeyEvent k = console::READKEY(c_.screen, c_.keys);
    const int ch = k.kind == 1 ? std::toupper(k.code) : 0;
    if (ch == 'Y') return true;
    if (ch == 'N' || k == key::Esc) return false;
    core::BELL(c_);
  }
}

// Leaves at once when no typed field holds a value; display-only values put there by open() don't
// count. Otherwise it asks, then brings back the message the question covered.
bool Verifier::ask_leave() {
  bool typed = false;
  for (size_t i = 0; i < f_.size(); ++i) typed = typed || (f_[i].typed() && !values_[i].empty());
  if (!typed) return true;
  const bool yes = ask_yes("Leave without storing this verification (Y/N)? ", kMessageRow);
  say(message_, message_error_);
  return yes;
}

// Moves to the first typed field not yet compared, so F10 pressed early leads the verifier to what
// is missing. An empty stored value counts too: the field has to be left once for its emptiness to
// be compared.
bool Verifier::all_compared() {
  for (size_t i = 0; i < f_.size(); ++i) {
    if (!f_[i].typed() || accepted_[i]) continue;
    go_to(static_cast<int>(i));
    refuse("Type " + f_[i].name + " too: every field is compared before the record is verified.");
    return false;
  }
  return true;
}

// Each field that differed: the stored value, the verifier's, and which
// the value kept in the end is.
std::vector<records::VerifiedField> Verifier::differences() const {
  std::vector<records::VerifiedField> out;
  for (size_t i = 0; i < f_.size(); ++i) {
    if (!second_[i]) continue;
    const std::string kept = stored_of(i, values_[i]);
    // Judged by the final value, not by the key pressed: Smithy typed against Smithers gives
    // kFirst if the retype is Smithers, and kNeither if it is Smythe. The stored value is tried
    // first.
    const Choice c = records::same_value(f_[i], kept, cells_[i])     ? Choice::kFirst
                     : records::same_value(f_[i], kept, *second_[i]) ? Choice::kSecond
                                                                     : Choice::kNeither;
    out.push_back({records::to_utf8(f_[i].name), records::to_utf8(cells_[i]),
                   records::to_utf8(*second_[i]), c, records::to_utf8(kept)});
  }
  return out;
}

// Another verifier's verification of the row since it was opened.
bool Verifier::verified_meanwhile() {
  records::Verifications now;
  if (std::string why = records::read_verifications(r_.place, now); !why.empty())
    return refuse(why), true;
  const auto it = now.find(row_);
  // With known_ at 3, a latest number of 3 means nothing happened since, and 4 means another
  // verification was kept.
  if (it == now.end() || it->second.number <= known_) return false;
  core::BELL(c_);
  // Set without say(), as the caller goes on to the next record and its page shows the message.
  message_ = "Row " + std::to_string(row_) + " was verified meanwhile, by " + it->second.verifier +
             " at " + it->second.time + ": nothing is stored.";
  message_error_ = true;
  return true;
}

// The values the verifier replaced, stored as an edit of the row with its
// lines in the change log. false when the sheet refused.
bool Verifier::store_changes(const std::vector<std::string>& values,
                             const std::vector<std::string>& stamps, bool& changed, bool& kept) {
  const std::vector<bool> which = records::changed_fields(f_, values_, loaded_);
  changed = false;
  // Only typed fields count. A new stamp alone doesn't make the row an edit, so a verification
  // that agrees leaves the row untouched.
  for (size_t i = 0; i < f_.size(); ++i) changed = changed || (f_[i].typed() && which[i]);
  if (!changed) return true;  // the row stays as it is
  records::Record rec = records::record_of(f_, values, stamps);
  records::drop_unchanged(which, rec);
  rec.verification = true;
  // A table keeps the verification in the edit's own statement.
  std::optional<records::Verification> v;
  records::VerificationToKeep keep;
  if (records::is_connection_string(r_.place.sheet)) {
    v = verification("");
    keep = {&*v, known_, {}};
    // One flag per field, in field order, telling which are stamps.
    for (const Field& f : f_) keep.stamps.push_back(f.stamp != 0);
    // rec.keep points to a local that in turn points into v, so both must live until store() below
    // has returned.
    rec.keep = &keep;
  }
  records::StoreWait wait;
  wait.clerk = [this](bool waiting) {
    if (!waiting) return;
    say("Waiting for another clerk's store to end ...", false);
    // Shows the waiting message now, since the store is still holding up the form; flush is
    // optional.
    if (r_.flush) r_.flush();
  };
  const StoreResult res = r_.sheet.store(rec, row_, wait);
  // The number starts at 0 in verification(), so another value after the store shows that the
  // store has kept the entry. If it is still 0, store() calls keep_verification().
  kept = v && v->number != 0;
  if (res.outcome == StoreResult::Outcome::kStored) return true;
  core::BELL(c_);
  // The column is checked against the field list before it is used as an index; otherwise the
  // result is only reported and the cursor stays.
  if (res.outcome == StoreResult::Outcome::kTaken && res.column >= 0 &&
      res.column < static_cast<int>(f_.size())) {
    const auto i = static_cast<size_t>(res.column);
    go_to(res.column);
    refuse(records::taken_words(f_[i], values_[i]));
  } else {
    say(res.outcome == StoreResult::Outcome::kChanged ? res.words : records::failed_words(res),
        true);
  }
  return false;
}

// The verification kept after the sheet's change, its digest of the row as
// it stands now. "" or why not.
std::string Verifier::keep_verification(bool changed) {
  // Read again because the digest must cover the cells now in the sheet, with any values and
  // stamps just written. A digest of the older cells would not match, and the record would be
  // offered again.
  std::vector<SheetRow> rows;
  if (std::string why = records::read_sheet_rows(r_.place, records::columns_of(f_), rows);
      !why.empty())
    return why;
  const auto r =
      std::find_if(rows.begin(), rows.end(), [this](const SheetRow& s) { return s.row == row_; });
  if (r == rows.end()) return "row " + std::to_string(row_) + " is no longer in the sheet";
  records::Verification v = verification(records::record_digest(f_, r->cells));
  if (std::string why = records::keep_verification(r_.place, v, known_); !why.empty())
    return (changed ? "The record is stored, but " : "") + why;
  return "";
}

records::Verification Verifier::verification(const std::string& digest) const {
  return {row_, digest, r_.verifier, records::log_time(r_.now()), differences(), 0};
}

// kStay keeps the record and the typed values for correction; kNext drops them and lets
// begin_record() choose. The checks come before the question and the write, so a refused value
// changes nothing in the sheet.
Stored Verifier::store() {
  if (!all_compared()) return Stored::kStay;
  // The stamps go into copies, so a store that is refused leaves the form's own values as they
  // were.
  std::vector<std::string> values = values_, stamps(f_.size());
  records::stamp(f_, r_.now(), row_, values, stamps);
  const records::RecordCheck rc = records::check_record(f_, values, r_.sheet, row_);
  if (rc.field >= 0) {
    go_to(rc.field);
    refuse(rc.message);
    return Stored::kStay;
  }
  long typed = 0, differ = 0;
  for (size_t i = 0; i < f_.size(); ++i) {
    typed += f_[i].typed() ? 1 : 0;
    differ += second_[i] ? 1 : 0;
  }
  if (differ * 3 > typed) {
    const bool yes = ask_yes("Most fields differ: is this the right record (Y/N)? ", kQuestionRow);
    core::CLEARROW(c_, kQuestionRow);
    if (!yes) {
      message_ =
          "Nothing is stored." + std::string(key_ ? " Type the key of the right record." : "");
      message_error_ = false;
      // With a key, the next round clears the form and waits for the right one. Without a key the
      // same row would come up again, so the form stays with its values.
      if (key_) return Stored::kNext;
      say(message_, false);
      return Stored::kStay;
    }
  }
  // Comes after the question, whose answer may take any time, and right before the first write.
  if (verified_meanwhile()) return Stored::kNext;
  bool changed = false, kept = false;
  if (!store_changes(values, stamps, changed, kept)) return Stored::kStay;
  // Asked for only if the edit hasn't kept the entry already, so one verification isn't entered
  // twice.
  const std::string why = kept ? "" : keep_verification(changed);
  if (!why.empty()) {
    core::BELL(c_);
    message_ = why;
    message_error_ = true;
    // The row is not counted as verified; with no entry for it, the next reading offers it again.
    return Stored::kNext;
  }
  ++r_.verified;
  if (changed) ++r_.edited;
  message_ = "Row " + std::to_string(row_) + " verified" +
             (changed ? ", the values chosen stored." : ", as it was stored.");
  message_error_ = false;
  return Stored::kNext;
}

void Verifier::run() {
  // Removes the handler however run() ends, the return on kLeave included. The handler captures
  // this, and the key input belongs to the context, which outlives the Verifier.
  struct Told {
    console::KeyInput& keys;
    ~Told() { keys.on_untypeable = nullptr; }
  } told{c_.keys};
  c_.keys.on_untypeable = [this](char32_t ch) {
    // The message is written elsewhere on the screen, so the cursor is put back where the verifier
    // was typing.
    const int row = c_.screen.cursor_row(), col = c_.screen.cursor_col();
    core::BELL(c_);
    say(untypeable_words(ch), true);
    c_.screen.set_cursor(row, col);
  };
  while (begin_record()) {
    for (bool next = false; !next;) {
      const Step m = current_ >= 0 ? edit(static_cast<size_t>(current_)) : on_page();
      switch (m) {
        case Step::kStay:
          break;
        case Step::kNext:
          // From a page without a field the search starts at the last index, which wraps to the
          // first field to type.
          go_to(next_typed(f_, current_ >= 0 ? current_ : static_cast<int>(f_.size()) - 1));
          break;
        case Step::kPrev:
          go_to(prev_typed(f_, current_ >= 0 ? current_ : 0));
          break;
        case Step::kPageUp:
          to_page(page_ - 1);
          break;
        case Step::kPageDown:
          to_page(page_ + 1);
          break;
        case Step::kStore:
          next = store() == Stored::kNext;
          break;
        case Step::kLeave:
          // Leaves run() itself, not just the inner loop, so the closing screen is skipped.
          return;
      }
    }
  }
  // Nothing left: said until a key is typed.
  current_ = -1;
  row_ = 0;
  // Draws the form empty, so the last record isn't left on show. page_ is still 0 if no record was
  // ever opened, hence the minimum of 1.
  draw_page(c_, f_, std::vector<std::string>(f_.size()), std::max(1, page_));
  for (int row = 21; row <= 24; ++row) core::CLEARROW(c_, row);
  // An error such as a failed reading is left in place, since the closing sentence would hide why
  // the work ended.
  if (!message_error_)
    say((message_.empty() ? "" : message_ + " ") + "No record is left to verify: any key leaves.",
        false);
  c_.screen.set_cursor(kMessageRow, 1);
  console::READKEY(c_.screen, c_.keys);
}

}  // namespace

// The caller's run must stay alive throughout the call: the Verifier works on it by reference, and
// the counts are found there afterwards.
void run_verify(VerifyRun& run) {
  Verifier v(run);
  v.run();
}

// For one record verified unchanged in P.CSV this gives "1 record verified (0 edited) in P.CSV".
std::string verify_line(const VerifyRun& run) {
  return std::to_string(run.verified) + (run.verified == 1 ? " record" : " records") +
         " verified (" + std::to_string(run.edited) + " edited) in " + run.sheet.name();
}

}  // namespace entry
