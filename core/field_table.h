// The field table: one entry per DATA field, as parallel attributes indexed
// 1..256 (entry 0 unused), with the counters of the dialog and the editor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imagedef/check.h"

namespace core {

constexpr int kMaxFields = 256;
// The no-bound marker stored in field_low / field_high for "no check".
inline const std::string& kNoBound = imagedef::kNoCheck;

struct FieldTable {
  std::array<std::string, kMaxFields + 1> field_name{};
  std::array<std::string, kMaxFields + 1> field_type{};  // "A", "N", "D", "I"
  std::array<int16_t, kMaxFields + 1> field_line{};
  std::array<int16_t, kMaxFields + 1> field_col{};
  std::array<int16_t, kMaxFields + 1> field_len{};
  std::array<int16_t, kMaxFields + 1> field_sheet_col{};
  std::array<int16_t, kMaxFields + 1> field_req{};  // character code, 0 unset
  std::array<std::string, kMaxFields + 1> field_low{};
  std::array<std::string, kMaxFields + 1> field_high{};
  std::array<std::string, kMaxFields + 1> field_help{};
  std::array<int16_t, kMaxFields + 1> new_field_list{};  // never shifted
  int field_count = 0;
  int current_field = 0;
  // While a field's dialog has current_field on the field asked, the number
  // of entries the table holds; 0 when current_field counts them itself.
  int dialog_count = 0;

  // Empties entry k (texts "", numbers 0).
  void clear_entry(int k);
  // Copies every attribute but new_field_list from entry from to entry to.
  void copy_entry(int to, int from);
  // Empties every entry, new_field_list included (RESTART).
  void clear_all();
  // Puts entries 1..current_field back in reading order (by line, then
  // column; equal places keep their order), every attribute but
  // new_field_list going along: a moved block can carry fields past others.
  void sort_by_place();
};

// Entry k's check, read from its field_low and field_high; and set there.
imagedef::Check check_at(const FieldTable& t, int k);
void set_check(FieldTable& t, int k, const imagedef::Check& check);

// The entry among 1..current_field on image line `line` whose columns cover
// `col`; the first in table order; 0 when none does.
int FIELDAT(const FieldTable& t, int line, int col);
// Removes entry k, closing the gap; current_field decreases by one.
void FIELDDEL(FieldTable& t, int k);
// Makes a one-character field of type `type` at (line, col), in reading
// order by the key 100 x line + column; returns its entry number. The caller
// has checked that fewer than 256 entries exist.
int NEWFIELD(FieldTable& t, int line, int col, const std::string& type);

}  // namespace core
