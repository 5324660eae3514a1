// A field's check as one typed value, read from the two texts the field
// table keeps (field_low, field_high) and printed back to them, and the
// form those texts take in the image file. The one place that knows the
// tags and the markers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace imagedef {

// The no-check marker: field_low and field_high of a field without a check.
inline const std::string kNoCheck(1, '\x02');

// One side of a bound check, as the field table holds it.
struct Bound {
  enum class Form { kNone, kValue, kField, kCell };
  Form form = Form::kValue;
  std::string text;  // "NONE" (any letter case), ">QTY", "!B3", "12", as held
  std::string code;  // kCell: the cell code stored after the marker

  // kField: the other field's name; kCell: the reference after the "!";
  // kValue: the value.
  std::string operand() const;
};

// A side from the text the field table holds (as the dialog typed it).
Bound bound_of(std::string_view text);
// A side as the file stores it, and back.
Bound stored_bound(std::string_view stored);
std::string stored_text(const Bound& b);

enum class CheckKind {
  kUnset,     // both texts empty, as the scan leaves them
  kNone,      // the no-check marker on both sides
  kDisplay,   // a display field
  kBounds,    // LOW and HIGH
  kList,      // one of a list's entries
  kExternal,  // in an external ASCII file
  kUnique,    // not yet in the sheet's column
  kRange,     // in a named range of the worksheet
  kStamp,     // a date or time stamp (requirement S)
  kOther,     // any other pair, kept as it stands
};

// Stamp kinds, as the designer numbers them.
enum Stamp { kDateOfEdit = 1, kTimeOfEdit = 2, kDateOfAdd = 3, kTimeOfAdd = 4 };

struct Check {
  CheckKind kind = CheckKind::kUnset;
  Bound low, high;        // kBounds
  std::string text;       // the HIGH text of every other kind: the list's slots,
                          // the file or range name; kUnique, kDisplay, kStamp:
                          // what stands there (empty as the dialog leaves it)
  std::string other_low;  // kOther: the LOW text
  int stamp = 0;          // kStamp: 1..4 (other_low: the kind with blanks about it)

  static Check none();
  static Check unique();
  static Check list(std::string slots);
  static Check external(std::string file);
  static Check range(std::string name);
  static Check bounds(std::string_view low, std::string_view high);
  static Check stamp_of(int kind);

  // kList: the slots of `len` characters, without their trailing blanks,
  // the empty ones left out.
  std::vector<std::string> entries(int len) const;
  // Whether its texts carry the bound markers in the file.
  bool marked() const { return kind == CheckKind::kBounds; }
};

// The check of a field from its two texts and its requirement code.
Check check_of(std::string_view low, std::string_view high, int req);
// The texts the field table holds: check_of(low, high, req) prints back to
// exactly low and high.
std::string low_text(const Check& c);
std::string high_text(const Check& c);
// The texts as the file stores them, and the check they stand for (the
// markers taken off every value, as earlier writers put them on all).
std::string stored_low(const Check& c);
std::string stored_high(const Check& c);
// The same without a copy: a view of the check's own text where it is
// stored as it stands, else of what is built in scratch.
std::string_view stored_low(const Check& c, std::string& scratch);
std::string_view stored_high(const Check& c, std::string& scratch);
Check stored_check(std::string_view low, std::string_view high, int req);
// The same into c, a Check as constructed, with no copy of the check.
void read_stored_check(std::string_view low, std::string_view high, int req, Check& c);

// The texts of field_low that name a check (the tags and the no-check
// marker): a field with another LOW has bounds, but for a stamp.
bool is_tag(std::string_view low);
// A pair read as bounds that no bound prompt gives: a LOW that begins as
// the tags do, or a side holding the no-check marker (a check left half
// asked). Tools keep such a pair as it stands rather than as bounds.
bool odd_bounds(const Check& c);
// One value as a bound is stored (the markers put on), and as the reader
// takes any stored value (the markers taken off).
std::string stored_value(const std::string& text);
std::string read_value(std::string_view stored);
// Whether the reader takes a stored value otherwise than it stands
// (read_value(stored) != stored).
bool carries_marker(std::string_view stored);

// The stamp kind's words; "" for a kind outside 1..4.
std::string stamp_words(int kind);
// A list's slots for `count` entries of `len` characters, all blank.
std::string blank_slots(int count, int len);

}  // namespace imagedef
