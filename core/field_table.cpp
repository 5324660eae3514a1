/*
 * Keeps the parallel arrays of the field table in step as entries are added, removed, sorted and
 * looked up. Entries move only through copy_entry and clear_entry, so a new attribute has to be
 * added to both or it stays behind when its field shifts. The live entries are 1..current_field,
 * and NEWFIELD and FIELDDEL adjust that count themselves.
 */
#include "core/field_table.h"

namespace core {

void FieldTable::clear_entry(int k) {
  field_name[k].clear();
  field_type[k].clear();
  field_line[k] = 0;
  field_col[k] = 0;
  field_len[k] = 0;
  field_sheet_col[k] = 0;
  field_req[k] = 0;
  field_low[k].clear();
  field_high[k].clear();
  field_help[k].clear();
}

void FieldTable::copy_entry(int to, int from) {
  field_name[to] = field_name[from];
  field_type[to] = field_type[from];
  field_line[to] = field_line[from];
  field_col[to] = field_col[from];
  field_len[to] = field_len[from];
  field_sheet_col[to] = field_sheet_col[from];
  field_req[to] = field_req[from];
  field_low[to] = field_low[from];
  field_high[to] = field_high[from];
  field_help[to] = field_help[from];
}

void FieldTable::clear_all() {
  for (int k = 0; k <= kMaxFields; ++k) {
    clear_entry(k);
    new_field_list[k] = 0;
  }
  field_count = 0;
  current_field = 0;
  dialog_count = 0;
}

void FieldTable::sort_by_place() {
  auto before = [this](int a, int b) {
    return field_line[a] < field_line[b] ||
           (field_line[a] == field_line[b] && field_col[a] < field_col[b]);
  };
  // Insertion through entry 0, which the table never uses.
  for (int k = 2; k <= current_field && k <= kMaxFields; ++k) {
    // An entry already in order costs one comparison; only a misplaced one is lifted into entry 0
    // and its predecessors shifted up. The comparison is strict, so equal places never swap.
    if (!before(k, k - 1)) continue;
    copy_entry(0, k);
    int i = k;
    for (; i > 1 && before(0, i - 1); --i) copy_entry(i, i - 1);
    copy_entry(i, 0);
  }
  clear_entry(0);
}

int FIELDAT(const FieldTable& t, int line, int col) {
  for (int k = 1; k <= t.current_field && k <= kMaxFields; ++k) {
    // A field at column 10 with length 5 covers columns 10 to 14; one of length 0 covers none.
    if (t.field_line[k] == line && col >= t.field_col[k] &&
        col <= t.field_col[k] + t.field_len[k] - 1) {
      return k;
    }
  }
  return 0;
}

void FIELDDEL(FieldTable& t, int k) {
  const int last = t.current_field;
  if (k < 1 || k > last || last > kMaxFields) return;
  for (int i = k; i < last; ++i) t.copy_entry(i, i + 1);
  t.clear_entry(last);
  --t.current_field;
}

int NEWFIELD(FieldTable& t, int line, int col, const std::string& type) {
  const int last = t.current_field;
  if (last >= kMaxFields) return 0;  // no room; callers refuse before this
  const int key = 100 * line + col;
  // The smallest key not below the new one, the first such in table order;
  // in an ordered table that is the first entry at or after the position.
  int place = last + 1;
  int best = 0;
  for (int k = 1; k <= last; ++k) {
    const int kk = 100 * t.field_line[k] + t.field_col[k];
    if (kk >= key && (place > last || kk < best)) {
      place = k;
      best = kk;
    }
  }
  // From the top down, so that no entry is overwritten before it has been copied.
  for (int i = last; i >= place; --i) t.copy_entry(i + 1, i);
  t.clear_entry(place);
  t.field_line[place] = static_cast<int16_t>(line);
  t.field_col[place] = static_cast<int16_t>(col);
  t.field_len[place] = 1;
  t.field_type[place] = type;
  t.current_field = last + 1;
  return place;
}

imagedef::Check check_at(const FieldTable& t, int k) {
  return imagedef::check_of(t.field_low[k], t.field_high[k], t.field_req[k]);
}

void set_check(FieldTable& t, int k, const imagedef::Check& check) {
  t.field_low[k] = imagedef::low_text(check);
  t.field_high[k] = imagedef::high_text(check);
}

}  // namespace core
