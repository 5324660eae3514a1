/*
 * Shows records on a full screen with a search line and lets the user pick one. run draws, reads a
 * key and acts on it until a record is opened or the list is left. shown_ holds the window of
 * records on screen and cursor_ the place in it; moving past an edge fetches only the missing
 * records from the RowList, before or after the outermost row. Each change of the search text
 * starts a new search and loads the window afresh.
 */
#include "entry/record_list.h"

#include <climits>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/screenio.h"
#include "core/text.h"

namespace entry {
namespace {

using console::KeyEvent;
using records::ListedRow;
namespace key = console::key;

constexpr int kLines = 22;  // rows 1-22
constexpr int kSearchRow = 23;
constexpr int kLegendRow = 24;
constexpr int kMessageRow = 25;
constexpr int kRowWidth = 7;  // a row number up to 9,999,999
constexpr char kFind[] = "Find: ";
// The width less the six characters of "Find: " and one for the cursor: 73 characters fill columns
// 7 to 79, and the cursor then stands in 80.
constexpr int kSearchWidth = 80 - 6 - 1;

class RecordList {
 public:
  RecordList(core::Context& c, records::RowList& l) : c_(c), list_(l) {}
  int run();

 private:
  void to_end();
  void to_start();
  void down(int n);
  void up(int n);
  void searched();
  void draw();
  void draw_legend();
  bool typed(KeyEvent k);

  core::Context& c_;
  records::RowList& list_;
  std::vector<ListedRow> shown_;  // a screenful at most, in row order
  int cursor_ = 0;                // index in shown_
  std::string text_;              // the search line
};

void RecordList::to_end() {
  shown_ = list_.before(INT_MAX, kLines);
  // -1 when nothing is listed; code that indexes with cursor_ must first see that shown_ is not
  // empty.
  cursor_ = static_cast<int>(shown_.size()) - 1;
}

void RecordList::to_start() {
  shown_ = list_.after(0, kLines);
  cursor_ = 0;
}

// The cursor n records on; at the last line the records scroll up.
void RecordList::down(int n) {
  if (shown_.empty()) return core::BELL(c_);
  const int last = static_cast<int>(shown_.size()) - 1;
  // Moves inside the window first and fetches only the rest. With 22 lines, the cursor at 20 and n
  // 22, one step is within and 21 records are asked for.
  const int within = std::min(n, last - cursor_);
  cursor_ += within;
  if (within == n) return;
  std::vector<ListedRow> more = list_.after(shown_.back().row, n - within);
  // The bell rings only when nothing moved at all; a shorter move than asked is silent.
  if (more.empty() && within == 0) return core::BELL(c_);
  for (ListedRow& r : more) shown_.push_back(std::move(r));
  const auto drop = static_cast<int>(shown_.size()) - kLines;
  if (drop > 0) shown_.erase(shown_.begin(), shown_.begin() + drop);
  // Dropping lines from the top shifts the indexes, so the cursor goes back by as many. At 21 with
  // 5 more records, 5 are dropped and it stays at 21, now on the last new one.
  cursor_ = std::min(cursor_ + static_cast<int>(more.size()) - std::max(drop, 0),
                     static_cast<int>(shown_.size()) - 1);
}

void RecordList::up(int n) {
  if (shown_.empty()) return core::BELL(c_);
  const int within = std::min(n, cursor_);
  cursor_ -= within;
  if (within == n) return;
  std::vector<ListedRow> more = list_.before(shown_.front().row, n - within);
  if (more.empty() && within == 0) return core::BELL(c_);
  // cursor_ is 0 by now, so putting the earlier records in front leaves it on the first of them.
  // The surplus is then cut from the bottom.
  shown_.insert(shown_.begin(), more.begin(), more.end());
  if (static_cast<int>(shown_.size()) > kLines) shown_.resize(kLines);
}

void RecordList::searched() {
  list_.search(text_);
  to_end();
}

void RecordList::draw() {
  for (int i = 0; i < kLines; ++i) {
    core::CLEARROW(c_, i + 1);
    if (i >= static_cast<int>(shown_.size())) continue;
    const std::string line =
        core::fit_mark(records::list_line(shown_[static_cast<size_t>(i)], kRowWidth), 80);
    if (i == cursor_)
      core::SHOWINVERSE(c_, line + std::string(80 - std::min<size_t>(line.size(), 80), ' '), i + 1);
    else
      core::SHOWTEXT(c_, line, i + 1);
  }
  core::CLEARROW(c_, kSearchRow);
  core::SHOWPROMPT(c_, kFind, kSearchRow, 1);
  core::SHOWTEXT(c_, text_, kSearchRow, 7);
  core::CLEARROW(c_, kMessageRow);
  // An error goes first, since an empty list after a failure does not show that no record matches.
  if (!list_.error().empty())
    core::SHOWERRTEXT(c_, core::fit_mark(list_.error(), 79), kMessageRow, 1);
  else if (shown_.empty())
    core::SHOWPROMPT(c_,
                     text_.empty() ? "No record is stored yet."
                                   : core::fit_mark("No record holds \"" + text_ + "\".", 79),
                     kMessageRow, 1);
  c_.screen.set_cursor(kSearchRow, 7 + static_cast<int>(text_.size()));
}

void RecordList::draw_legend() {
  core::CLEARROW(c_, kLegendRow);
  const std::pair<const char*, const char*> keys[] = {
      {"Enter", "Open"}, {"Esc", "Back"}, {"Up/Down/PgUp/PgDn/Home/End", "Move"}};
  int col = 1;
  for (const auto& [k, words] : keys) {
    core::SHOWINVERSE(c_, k, kLegendRow, col);
    // One blank parts a key from its words and three part the pairs: "Enter" at 1 puts "Open" at 7
    // and the next key at 14.
    col += static_cast<int>(std::string_view(k).size()) + 1;
    core::SHOWTEXT(c_, words, kLegendRow, col);
    col += static_cast<int>(std::string_view(words).size()) + 3;
  }
  c_.screen.mark_legend(kLegendRow);
}

// A character or Backspace changes the search; false: no such key.
bool RecordList::typed(KeyEvent k) {
  if (k == key::Backspace) {
    if (text_.empty()) {
      core::BELL(c_);
      // The key counts as handled though nothing changed; false would make run ring the bell a
      // second time.
      return true;
    }
    text_.pop_back();
  } else if (k.kind == 1 && k.code >= 32) {
    if (static_cast<int>(text_.size()) >= kSearchWidth) {
      core::BELL(c_);
      return true;
    }
    text_ += static_cast<char>(k.code);
  } else {
    return false;
  }
  searched();
  return true;
}

int RecordList::run() {
  core::CLEARSCREEN(c_);
  draw_legend();
  // Fills shown_ before the first draw and puts the cursor on the last record.
  searched();
  for (;;) {
    draw();
    const KeyEvent k = console::READKEY(c_.screen, c_.keys);
    if (k == key::Esc || k == key::CtrlC) return 0;
    if (k == key::Enter) {
      if (!shown_.empty()) return shown_[static_cast<size_t>(cursor_)].row;
      core::BELL(c_);
    } else if (k == key::Down) {
      down(1);
    } else if (k == key::Up) {
      up(1);
    } else if (k == key::PgDn) {
      down(kLines);
    } else if (k == key::PgUp) {
      up(kLines);
    } else if (k == key::Home) {
      to_start();
    } else if (k == key::End) {
      // typed comes last, so the keys with a meaning of their own never reach the search text.
      to_end();
    } else if (!typed(k)) {
      core::BELL(c_);
    }
  }
}

}  // namespace

// Gives back the chosen record's row number, or 0 when the user leaves with Esc or Ctrl-C.
int run_record_list(core::Context& c, records::RowList& list) {
  RecordList l(c, list);
  return l.run();
}

}  // namespace entry
